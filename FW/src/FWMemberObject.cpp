#include "FWMemberObject.h"

#include "FWMember.h"

FWMemberObject::FWMemberObject(FWString name, FWClass* owner, FWString typeName,
                               FWVariable<int> storage, FWVariable<bool> flag)
    : name(std::move(name)),
      flag(flag),
      storage(storage),
      typeName(std::move(typeName)),
      owner(owner) {}

std::unique_ptr<FWObject> FWMemberObject::NewInstance() const {
  FW_THROW(FWEBadCast, "FWMemberObject");
}

std::unique_ptr<FWObject> FWMemberObject::Clone() const { FW_THROW(FWEBadCast, "FWMemberObject"); }

void FWMemberObject::Assign(const FWObject& other) {
  const FWMemberObject& o = FWObjectCast<FWMemberObject>(other, "FWMemberObject");
  if (&o == this) return;
  FWObject::Assign(o);
  caption = o.caption;
  description = o.description;
  name = o.name;
  flag = o.flag;
  storage = o.storage;
  typeName = o.typeName;
  owner = o.owner;
}

bool FWMemberObject::Equals(const FWObject& other) const {
  const FWMemberObject& o = FWObjectCast<FWMemberObject>(other, "FWMemberObject");
  return FWObject::Equals(o) && caption == o.caption && description == o.description &&
         name == o.name && flag.Equal(o.flag) && storage.Equal(o.storage) &&
         typeName == o.typeName && owner == o.owner;
}

const FWObject* FWMemberObject::CastFrom(const FWObject* object) const {
  return dynamic_cast<const FWMemberObject*>(object);
}

FWObject* FWMemberObject::CastFrom(FWObject* object) const {
  return dynamic_cast<FWMemberObject*>(object);
}

bool FWMemberObject::IsPersisted() const {
  return storage.IsNull() || storage.GetValue() == FWMember::kStoragePersisted;
}

FWDummyMemberObject::FWDummyMemberObject(FWString name)
    : FWMemberObject(std::move(name), nullptr, FWString(), FWVariable<int>(), FWVariable<bool>()) {}

std::unique_ptr<VirtualAccessor> FWDummyMemberObject::Begin(FWObject&) const {
  return std::make_unique<NullAccessor>();
}

std::unique_ptr<VirtualAccessor> FWDummyMemberObject::End(FWObject&) const {
  return std::make_unique<NullAccessor>();
}
