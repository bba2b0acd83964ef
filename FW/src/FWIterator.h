#pragma once
// VirtualAccessor: a polymorphic iterator over the objects held by a member
// object (FWMemberObject.h), so reflection can walk and fill a contained
// collection without knowing its type. NullAccessor is the accessor of an
// empty, fixed collection: every moving or reading operation throws.
//
// The collection owns its objects; get returns a pointer into it. Clone
// returns a new accessor at the same position, owned by the caller.
//
// Thread rules: an accessor is used by the thread that uses its collection.

#include <memory>

#include "FWException.h"
#include "FWObject.h"

class VirtualAccessor {
 public:
  VirtualAccessor() = default;
  VirtualAccessor(const VirtualAccessor&) = delete;
  VirtualAccessor& operator=(const VirtualAccessor&) = delete;
  virtual ~VirtualAccessor() = default;

  virtual std::unique_ptr<VirtualAccessor> Clone() const = 0;
  // Moves to the previous object.
  virtual void decrement() = 0;
  // The "delete" operation: removes (and destroys) the object at this
  // position; the accessor then stands on the object that followed it.
  virtual void erase() = 0;
  // The object at this position.
  virtual FWObject* get() const = 0;
  // Moves to the next object.
  virtual void increment() = 0;
  // Adds the object before this position; the collection takes it over.
  virtual void insert(std::unique_ptr<FWObject> object) = 0;
  // Whether both accessors stand on the same position of the same collection.
  virtual bool IsSame(const VirtualAccessor& other) const = 0;
};

class NullAccessor : public VirtualAccessor {
 public:
  std::unique_ptr<VirtualAccessor> Clone() const override {
    return std::make_unique<NullAccessor>();
  }
  void decrement() override { FW_THROW(FWEOperationNotAvailable, "decrement"); }
  void erase() override { FW_THROW(FWEOperationNotAvailable, "delete"); }
  FWObject* get() const override { FW_THROW(FWEOperationNotAvailable, "get"); }
  void increment() override { FW_THROW(FWEOperationNotAvailable, "increment"); }
  void insert(std::unique_ptr<FWObject>) override { FW_THROW(FWEOperationNotAvailable, "insert"); }
  bool IsSame(const VirtualAccessor& other) const override {
    return dynamic_cast<const NullAccessor*>(&other) != nullptr;
  }
};
