#pragma once
// FWMemberObject: the descriptor of a member that holds other reflective
// objects (a sub-object or a collection). Begin and End give accessors
// (FWIterator.h) over the objects held by that member of a given object, so
// INI persistence can write them (get and increment from Begin until IsSame
// as End) and fill them (insert at End) without knowing the container.
// FWDummyMemberObject is a search key carrying only a name; its accessors
// are NullAccessors.
//
// Descriptors belong to their class (FWClass.h). Thread rules: as FWMember.

#include <memory>
#include <string>

#include "FWIterator.h"
#include "FWMemberDescription.h"
#include "FWObject.h"
#include "FWType.h"

class FWClass;

class FWMemberObject : public FWObject, public FWMemberDescription {
 public:
  FWMemberObject(FWString name, FWClass* owner, FWString typeName, FWVariable<int> storage,
                 FWVariable<bool> flag);

  // A descriptor cannot be instantiated or cloned generically: both throw
  // FWEBadCast ("FWMemberObject").
  std::unique_ptr<FWObject> NewInstance() const override;
  std::unique_ptr<FWObject> Clone() const override;
  // Copy and compare every field; another class throws FWEBadCast
  // ("FWMemberObject").
  void Assign(const FWObject& other) override;
  bool Equals(const FWObject& other) const override;
  const FWObject* CastFrom(const FWObject* object) const override;
  FWObject* CastFrom(FWObject* object) const override;

  // Accessors, owned by the caller, at the first object held by this member
  // of object and past the last one.
  virtual std::unique_ptr<VirtualAccessor> Begin(FWObject& object) const = 0;
  virtual std::unique_ptr<VirtualAccessor> End(FWObject& object) const = 0;
};

class FWDummyMemberObject : public FWMemberObject {
 public:
  explicit FWDummyMemberObject(FWString name);

  std::unique_ptr<VirtualAccessor> Begin(FWObject& object) const override;
  std::unique_ptr<VirtualAccessor> End(FWObject& object) const override;
};
