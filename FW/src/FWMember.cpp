#include "FWMember.h"

#include "FWClass.h"

FWMember::FWMember(FWString name, FWClass* owner, FWString typeName, FWVariable<int> storage,
                   FWVariable<bool> flag)
    : name(std::move(name)),
      flag(flag),
      storage(storage),
      typeName(std::move(typeName)),
      owner(owner) {}

std::unique_ptr<FWObject> FWMember::NewInstance() const { FW_THROW(FWEBadCast, "FWMember"); }

std::unique_ptr<FWObject> FWMember::Clone() const { FW_THROW(FWEBadCast, "FWMember"); }

void FWMember::Assign(const FWObject& other) {
  const FWMember& o = FWObjectCast<FWMember>(other, "FWMember");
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

bool FWMember::Equals(const FWObject& other) const {
  const FWMember& o = FWObjectCast<FWMember>(other, "FWMember");
  return FWObject::Equals(o) && caption == o.caption && description == o.description &&
         name == o.name && flag.Equal(o.flag) && storage.Equal(o.storage) &&
         typeName == o.typeName && owner == o.owner;
}

const FWObject* FWMember::CastFrom(const FWObject* object) const {
  return dynamic_cast<const FWMember*>(object);
}

FWObject* FWMember::CastFrom(FWObject* object) const { return dynamic_cast<FWMember*>(object); }

bool FWMember::IsPersisted() const {
  return storage.IsNull() || storage.GetValue() == kStoragePersisted;
}

std::string FWMember::OwnerName() const { return owner != nullptr ? owner->name : std::string(); }

FWDummyMember::FWDummyMember(FWString name)
    : FWMember(std::move(name), nullptr, FWString(), FWVariable<int>(), FWVariable<bool>()) {}

std::string FWDummyMember::ToString(const FWObject&, const FWStringConverter&) const {
  return std::string();
}

FWVariant FWDummyMember::GetValue(const FWObject&) const { return FWVariant(); }

void FWDummyMember::FromString(FWObject&, std::string_view, const FWStringConverter&) const {}

void FWDummyMember::SetValue(FWObject&, const FWVariant&) const {}

void FWDummyMember::GetValueInto(const FWObject&, FWBaseType&) const {}

bool FWDummyMember::IsNull(const FWObject&) const { return true; }

void FWDummyMember::SetValueFrom(FWObject&, const FWBaseType&) const {}
