#pragma once
// FWClass: the run-time descriptor of a reflective class (FWObject.h): its
// name, the name of its base class and its member descriptors. Registered
// descriptors live in a process-wide registry, found by name ignoring case.
//   FWTypedClass<T>  the descriptor of class T; creates default T objects and
//                    is what T::GetClass returns once it exists
//   FWDummyClass     a search key carrying only a name
//
// Registering a class T (once, at start-up; a second call must fail):
//   FW_CHECK(FWTypedClass<T>::Instance() == nullptr);
//   auto& c = FWClassRegistry::Register(
//       std::make_unique<FWTypedClass<T>>("T", "FWObject", "description", ""));
//   c.AddMember<FWString>("Name", "FWString", &T::GetName, &T::SetName).caption = "...";
//   c.AddMember<FWVariable<int>>("Size", "FWInteger", &T::GetSize, &T::SetSize);
//
// Thread rules: registration and lookups happen on the main thread; nothing
// here is locked. The registry owns its descriptors until exit.

#include <memory>
#include <string_view>
#include <vector>

#include "FWMember.h"
#include "FWMemberObject.h"
#include "FWObject.h"
#include "FWType.h"

class FWClass : public FWObject {
 public:
  FWClass(FWString name, FWString baseName, FWString description, FWString caption);
  ~FWClass() override;

  // A descriptor cannot be instantiated or cloned generically: both throw
  // FWEBadCast ("FWClass").
  std::unique_ptr<FWObject> NewInstance() const override;
  std::unique_ptr<FWObject> Clone() const override;
  // Copies the texts and replaces both member lists with clones of other's,
  // all or nothing; member descriptors cannot be cloned, so assigning from a
  // class that has members throws FWEBadCast and changes nothing.
  void Assign(const FWObject& other) override;
  // Compares the texts, the counts and the entries of both lists.
  bool Equals(const FWObject& other) const override;
  const FWObject* CastFrom(const FWObject* object) const override;
  FWObject* CastFrom(FWObject* object) const override;
  // Deletes all member descriptors.
  void Clear() override;
  // Passes messages on to every member and member object.
  void Validate(FWNotificationList& messages) const override;

  // A new default instance of the described class, or null when it has none.
  virtual std::unique_ptr<FWObject> CreateObject() const = 0;

  // Appends a descriptor declared by this class, which takes it over. The
  // member vectors of this class and of the registered classes, derived ones
  // included, are built again on next use.
  FWMember& AddMember(std::unique_ptr<FWMember> member);
  FWMemberObject& AddMemberObject(std::unique_ptr<FWMemberObject> memberObject);

  // The descriptors declared by this class, in the order they were added.
  const std::vector<std::unique_ptr<FWMember>>& GetMembers() const { return members; }
  const std::vector<std::unique_ptr<FWMemberObject>>& GetMemberObjects() const {
    return memberObjects;
  }
  // The descriptors of this class and of every registered base class, sorted
  // by name ignoring case; built on first use.
  const std::vector<FWMember*>& AllMembers() const;
  const std::vector<FWMemberObject*>& AllMemberObjects() const;

  // The member (object) of this class or a base class with that name,
  // ignoring case, or null.
  FWMember* FindMember(std::string_view memberName) const;
  FWMemberObject* FindMemberObject(std::string_view memberName) const;

  // Forgets AllMembers and AllMemberObjects, to be built again on next use.
  void ResetMemberCache() const;

  FWString name;  // the registry key
  FWString baseName;
  FWString description;
  FWString caption;

 private:
  std::vector<std::unique_ptr<FWMember>> members;
  std::vector<std::unique_ptr<FWMemberObject>> memberObjects;
  mutable std::vector<FWMember*> allMembers;
  mutable std::vector<FWMemberObject*> allMemberObjects;
};

template <class T>
class FWTypedClass : public FWClass {
 public:
  // Stores itself as the descriptor of T unless T has one already.
  FWTypedClass(FWString name, FWString baseName, FWString description, FWString caption)
      : FWClass(std::move(name), std::move(baseName), std::move(description), std::move(caption)) {
    if (descriptor == nullptr) descriptor = this;
  }
  ~FWTypedClass() override {
    if (descriptor == this) descriptor = nullptr;
  }

  // The descriptor of T, or null before it exists.
  static FWTypedClass<T>* Instance() { return descriptor; }

  std::unique_ptr<FWObject> CreateObject() const override { return std::make_unique<T>(); }

  // Adds a persisted member (storage 2, flag false) of type V read and written
  // through getter and setter.
  template <class V>
  FWTypedClassMember<V, T>& AddMember(FWString memberName, FWString typeName,
                                      typename FWTypedClassMember<V, T>::Getter getter,
                                      typename FWTypedClassMember<V, T>::Setter setter) {
    auto member = std::make_unique<FWTypedClassMember<V, T>>(
        std::move(memberName), this, std::move(typeName),
        FWVariable<int>(FWMember::kStoragePersisted), FWVariable<bool>(false), getter, setter);
    FWTypedClassMember<V, T>& result = *member;
    FWClass::AddMember(std::move(member));
    return result;
  }
  using FWClass::AddMember;

 private:
  inline static FWTypedClass<T>* descriptor = nullptr;
};

// A search key: describes nothing and creates nothing.
class FWDummyClass : public FWClass {
 public:
  explicit FWDummyClass(FWString name);
  std::unique_ptr<FWObject> CreateObject() const override;
};

// The process-wide registry of class descriptors, kept sorted by name
// ignoring case. Created on first use, destroyed at exit.
class FWClassRegistry {
 public:
  // Adds the descriptor and keeps it until exit. A name that is registered
  // already (ignoring case) throws FWEInternal.
  static FWClass& Register(std::unique_ptr<FWClass> descriptor);
  template <class C>
  static C& Register(std::unique_ptr<C> descriptor) {
    C& result = *descriptor;
    Register(std::unique_ptr<FWClass>(std::move(descriptor)));
    return result;
  }
  // The class with that name, ignoring case, or null.
  static FWClass* FindClass(std::string_view name);
  // Every registered class, sorted by name.
  static const std::vector<std::unique_ptr<FWClass>>& Classes();
  // Forgets the member vectors of every registered class (they point into
  // the member lists of base classes).
  static void ResetMemberCaches();
};

// Whether cls is target or derives from it through registered base names.
// A null cls throws FWECastFromNull.
bool IsKindOf(const FWClass* target, const FWClass* cls);
// The same for the object's class; a null object, or one without a class,
// throws FWECastFromNull.
bool IsKindOf(const FWClass* target, const FWObject* object);
