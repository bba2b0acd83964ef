/*
 * Keeps the registry of class descriptors and builds each descriptor's flat view of its own and
 * inherited members. The registry is a vector kept sorted by name ignoring case, so FindClass and
 * FindMember both binary-search it with a dummy descriptor carrying only the wanted name. A
 * class's inherited view is a cached vector of raw pointers into its own member lists and those of
 * its bases, which are reached by passing baseName to FindClass. Any change to a member list or to
 * the registry clears the caches of every registered class, because one class's cache may point
 * into another class's list.
 */
#include "FWClass.h"

#include <algorithm>

#include "FWStringUtils.h"

namespace {

// Built on first call, so registrations made from static initialisers in other files find it
// ready.
std::vector<std::unique_ptr<FWClass>>& Registry() {
  static std::vector<std::unique_ptr<FWClass>> registry;
  return registry;
}

// The one order used both to sort the registry and member vectors and to search them; FindByName
// depends on the two agreeing.
template <class Descriptor>
bool NameLess(const Descriptor* a, const Descriptor* b) {
  return FWStringUtils::LessIgnoreCase(a->name, b->name);
}

// The entry of a vector sorted by name whose name equals key's ignoring case,
// found as the lower bound of key; or null.
template <class Pointer, class Descriptor>
auto FindByName(const std::vector<Pointer>& sorted, const Descriptor& key)
    -> decltype(&*sorted[0]) {
  // The lower bound is the first entry not less than the key, so among entries that differ only in
  // case it is the first one.
  auto found = std::lower_bound(sorted.begin(), sorted.end(), key,
                                [](const Pointer& entry, const Descriptor& wanted) {
                                  return FWStringUtils::LessIgnoreCase(entry->name, wanted.name);
                                });
  // The entry matches only when the key is not less than it either, meaning the two are equal
  // ignoring case.
  if (found == sorted.end() || FWStringUtils::LessIgnoreCase(key.name, (*found)->name)) {
    return nullptr;
  }
  // Turns either a unique_ptr element or a raw pointer element into a plain pointer.
  return &**found;
}

// The descriptors declared by cls and by each registered base class in turn,
// sorted by name; declared ones come before inherited ones of the same name.
template <class Descriptor, class Lists>
std::vector<Descriptor*> CollectInherited(const FWClass* cls, Lists listsOf) {
  std::vector<Descriptor*> result;
  std::vector<const FWClass*> visited;
  // A class that names itself, or a cycle of base names, ends the walk.
  while (cls != nullptr && std::find(visited.begin(), visited.end(), cls) == visited.end()) {
    visited.push_back(cls);
    // The declared descriptors are pushed before the base's, so after the stable sort a class's
    // own name shadows a base name spelled the same.
    for (const auto& descriptor : listsOf(*cls)) result.push_back(descriptor.get());
    // A base name that is not registered yields null and ends the walk.
    cls = FWClassRegistry::FindClass(cls->baseName);
  }
  // Example: B derives from A, B declares Name and Size, A declares Size. The result is Name, B's
  // Size, A's Size, and FindMember("size") returns B's.
  std::stable_sort(result.begin(), result.end(), NameLess<Descriptor>);
  return result;
}

template <class Descriptor>
std::unique_ptr<Descriptor> CloneAs(const Descriptor& original, const std::string& className) {
  // Clone returns a plain FWObject, which is then checked to be a Descriptor.
  std::unique_ptr<FWObject> copy = original.Clone();
  Descriptor& typed = FWObjectCast<Descriptor>(*copy, className);
  // The pointer is handed from the FWObject owner to a Descriptor owner for the same object; if
  // the cast throws, copy still owns the clone and deletes it.
  copy.release();
  return std::unique_ptr<Descriptor>(&typed);
}

}  // namespace

// FWClass

FWClass::FWClass(FWString name, FWString baseName, FWString description, FWString caption)
    : name(std::move(name)),
      baseName(std::move(baseName)),
      description(std::move(description)),
      caption(std::move(caption)) {}

FWClass::~FWClass() = default;

std::unique_ptr<FWObject> FWClass::NewInstance() const { FW_THROW(FWEBadCast, "FWClass"); }

std::unique_ptr<FWObject> FWClass::Clone() const { FW_THROW(FWEBadCast, "FWClass"); }

void FWClass::Assign(const FWObject& other) {
  const FWClass& o = FWObjectCast<FWClass>(other, "FWClass");
  if (&o == this) return;
  // Every clone is made before any field changes, so a throwing Clone leaves this class as it was.
  std::vector<std::unique_ptr<FWMember>> newMembers;
  for (const auto& member : o.members) newMembers.push_back(CloneAs(*member, "FWMember"));
  std::vector<std::unique_ptr<FWMemberObject>> newMemberObjects;
  for (const auto& memberObject : o.memberObjects) {
    newMemberObjects.push_back(CloneAs(*memberObject, "FWMemberObject"));
  }
  FWObject::Assign(o);
  name = o.name;
  baseName = o.baseName;
  description = o.description;
  caption = o.caption;
  members = std::move(newMembers);
  memberObjects = std::move(newMemberObjects);
  // The old member lists are gone, and any class cache pointing into them would dangle, so every
  // cache is cleared.
  ResetMemberCache();
  FWClassRegistry::ResetMemberCaches();
}

bool FWClass::Equals(const FWObject& other) const {
  const FWClass& o = FWObjectCast<FWClass>(other, "FWClass");
  if (!FWObject::Equals(o) || name != o.name || baseName != o.baseName ||
      description != o.description || caption != o.caption || members.size() != o.members.size() ||
      memberObjects.size() != o.memberObjects.size()) {
    return false;
  }
  // Members are compared by position, so equal members added in a different order make the classes
  // unequal.
  for (size_t i = 0; i < members.size(); ++i) {
    if (!members[i]->Equals(*o.members[i])) return false;
  }
  for (size_t i = 0; i < memberObjects.size(); ++i) {
    if (!memberObjects[i]->Equals(*o.memberObjects[i])) return false;
  }
  return true;
}

const FWObject* FWClass::CastFrom(const FWObject* object) const {
  // Null for any object that is not an FWClass.
  return dynamic_cast<const FWClass*>(object);
}

FWObject* FWClass::CastFrom(FWObject* object) const { return dynamic_cast<FWClass*>(object); }

void FWClass::Clear() {
  // Deletes only the member lists and keeps the texts; derived caches pointed into these lists,
  // hence the registry-wide reset.
  members.clear();
  memberObjects.clear();
  ResetMemberCache();
  FWClassRegistry::ResetMemberCaches();
}

void FWClass::Validate(FWNotificationList& messages) const {
  for (const auto& member : members) member->Validate(messages);
  for (const auto& memberObject : memberObjects) memberObject->Validate(messages);
}

FWMember& FWClass::AddMember(std::unique_ptr<FWMember> member) {
  FW_CHECK(member != nullptr);
  members.push_back(std::move(member));
  // Derived classes hold this class's members in their caches too.
  FWClassRegistry::ResetMemberCaches();
  ResetMemberCache();
  return *members.back();
}

FWMemberObject& FWClass::AddMemberObject(std::unique_ptr<FWMemberObject> memberObject) {
  FW_CHECK(memberObject != nullptr);
  memberObjects.push_back(std::move(memberObject));
  // Derived classes hold this class's members in their caches too.
  FWClassRegistry::ResetMemberCaches();
  ResetMemberCache();
  return *memberObjects.back();
}

const std::vector<FWMember*>& FWClass::AllMembers() const {
  // An empty vector means "not built", so when a class and its bases have no members the walk is
  // repeated on every call. The method is const but fills the mutable cache.
  if (allMembers.empty()) {
    allMembers = CollectInherited<FWMember>(
        this, [](const FWClass& cls) -> const auto& { return cls.members; });
  }
  return allMembers;
}

const std::vector<FWMemberObject*>& FWClass::AllMemberObjects() const {
  if (allMemberObjects.empty()) {
    allMemberObjects = CollectInherited<FWMemberObject>(
        this, [](const FWClass& cls) -> const auto& { return cls.memberObjects; });
  }
  return allMemberObjects;
}

FWMember* FWClass::FindMember(std::string_view memberName) const {
  // The search key is a temporary dummy member carrying only the name.
  return FindByName(AllMembers(), FWDummyMember(FWString(std::string(memberName))));
}

FWMemberObject* FWClass::FindMemberObject(std::string_view memberName) const {
  return FindByName(AllMemberObjects(), FWDummyMemberObject(FWString(std::string(memberName))));
}

void FWClass::ResetMemberCache() const {
  allMembers.clear();
  allMemberObjects.clear();
}

// FWDummyClass

FWDummyClass::FWDummyClass(FWString name)
    : FWClass(std::move(name), FWString(), FWString(), FWString()) {}

// A dummy is only a search key, so it has no instance to create.
std::unique_ptr<FWObject> FWDummyClass::CreateObject() const { return nullptr; }

// FWClassRegistry

FWClass& FWClassRegistry::Register(std::unique_ptr<FWClass> descriptor) {
  // Also rejects names that differ only in case, such as "point" after "Point".
  FW_CHECK(descriptor != nullptr && FindClass(descriptor->name) == nullptr);
  auto& registry = Registry();
  registry.push_back(std::move(descriptor));
  // The reference is taken before sorting; sorting moves the unique_ptrs but not the descriptors,
  // so the reference stays valid.
  FWClass& result = *registry.back();
  std::sort(registry.begin(), registry.end(),
            [](const auto& a, const auto& b) { return NameLess(a.get(), b.get()); });
  // A class registered after a derived class has been walked adds members.
  ResetMemberCaches();
  return result;
}

FWClass* FWClassRegistry::FindClass(std::string_view name) {
  return FindByName(Registry(), FWDummyClass(FWString(std::string(name))));
}

const std::vector<std::unique_ptr<FWClass>>& FWClassRegistry::Classes() { return Registry(); }

void FWClassRegistry::ResetMemberCaches() {
  for (const auto& descriptor : Registry()) descriptor->ResetMemberCache();
}

// IsKindOf

bool IsKindOf(const FWClass* target, const FWClass* cls) {
  if (cls == nullptr) FW_THROW(FWECastFromNull);
  std::vector<const FWClass*> visited;
  // Example: C derives from B, which derives from A; IsKindOf(A, C) steps C, B, A and returns
  // true.
  while (cls != target) {
    // A cycle of base names ends the walk.
    if (std::find(visited.begin(), visited.end(), cls) != visited.end()) return false;
    visited.push_back(cls);
    cls = FWClassRegistry::FindClass(cls->baseName);
    // An unregistered base name ends the chain without a match.
    if (cls == nullptr) return false;
  }
  return true;
}

bool IsKindOf(const FWClass* target, const FWObject* object) {
  if (object == nullptr) FW_THROW(FWECastFromNull);
  // GetClass may give null, which the overload above turns into FWECastFromNull.
  return IsKindOf(target, object->GetClass());
}
