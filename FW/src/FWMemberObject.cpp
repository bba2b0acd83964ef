/*
 * Implements the behaviour shared by descriptors of members that hold objects, as FWMember does
 * for values. Generic creation and cloning throw FWEBadCast, while assignment and equality cover
 * the FWObject part and all description fields. Concrete descriptors supply Begin and End over
 * their container.
 */
#include "FWMemberObject.h"

FWMemberObject::FWMemberObject(FWString name, FWClass* owner, FWString typeName,
                               FWVariable<int> storage, FWVariable<bool> flag)
    : FWMemberDescription(std::move(name), owner, std::move(typeName), storage, flag) {}

std::unique_ptr<FWObject> FWMemberObject::NewInstance() const {
  FW_THROW(FWEBadCast, "FWMemberObject");
}

std::unique_ptr<FWObject> FWMemberObject::Clone() const { FW_THROW(FWEBadCast, "FWMemberObject"); }

void FWMemberObject::Assign(const FWObject& other) {
  const FWMemberObject& o = FWObjectCast<FWMemberObject>(other, "FWMemberObject");
  if (&o == this) return;
  FWObject::Assign(o);
  FWMemberDescription::operator=(o);
}

bool FWMemberObject::Equals(const FWObject& other) const {
  const FWMemberObject& o = FWObjectCast<FWMemberObject>(other, "FWMemberObject");
  return FWObject::Equals(o) && SameDescription(o);
}

const FWObject* FWMemberObject::CastFrom(const FWObject* object) const {
  return dynamic_cast<const FWMemberObject*>(object);
}

FWObject* FWMemberObject::CastFrom(FWObject* object) const {
  return dynamic_cast<FWMemberObject*>(object);
}

FWDummyMemberObject::FWDummyMemberObject(FWString name)
    : FWMemberObject(std::move(name), nullptr, FWString(), FWVariable<int>(), FWVariable<bool>()) {}

// Begin and End both give NullAccessors, and any two NullAccessors are IsSame. A walk from Begin
// therefore stops before calling get or increment, both of which would throw, while insert at End
// throws.
std::unique_ptr<VirtualAccessor> FWDummyMemberObject::Begin(FWObject&) const {
  return std::make_unique<NullAccessor>();
}

std::unique_ptr<VirtualAccessor> FWDummyMemberObject::End(FWObject&) const {
  return std::make_unique<NullAccessor>();
}
