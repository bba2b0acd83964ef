/*
 * Implements the behaviour shared by all value-member descriptors. Generic creation and cloning
 * throw FWEBadCast, while assignment and equality cover the FWObject part and every description
 * field. FWDummyMember gives every typed operation an inert body, so a name-only key can stand
 * where a descriptor is expected.
 */
#include "FWMember.h"

#include "FWClass.h"

FWMember::FWMember(FWString name, FWClass* owner, FWString typeName, FWVariable<int> storage,
                   FWVariable<bool> flag)
    : FWMemberDescription(std::move(name), owner, std::move(typeName), storage, flag) {}

std::unique_ptr<FWObject> FWMember::NewInstance() const { FW_THROW(FWEBadCast, "FWMember"); }

std::unique_ptr<FWObject> FWMember::Clone() const { FW_THROW(FWEBadCast, "FWMember"); }

void FWMember::Assign(const FWObject& other) {
  const FWMember& o = FWObjectCast<FWMember>(other, "FWMember");
  // The cast throws first for another class; self-assignment then returns early.
  if (&o == this) return;
  FWObject::Assign(o);
  FWMemberDescription::operator=(o);
}

bool FWMember::Equals(const FWObject& other) const {
  const FWMember& o = FWObjectCast<FWMember>(other, "FWMember");
  return FWObject::Equals(o) && SameDescription(o);
}

const FWObject* FWMember::CastFrom(const FWObject* object) const {
  return dynamic_cast<const FWMember*>(object);
}

FWObject* FWMember::CastFrom(FWObject* object) const { return dynamic_cast<FWMember*>(object); }

// A dummy has no owner, so this yields the empty string.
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

// Null, matching the empty text and empty variant a dummy reads as.
bool FWDummyMember::IsNull(const FWObject&) const { return true; }

void FWDummyMember::SetValueFrom(FWObject&, const FWBaseType&) const {}
