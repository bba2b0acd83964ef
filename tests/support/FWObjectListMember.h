/*
 * FWListMemberObject finds the object's list by casting it to C and applying the field pointer,
 * then hands out accessors at that list's begin and end. FWObjectListAccessor moves through,
 * reads, inserts into and erases from that list, throwing FWEOperationNotAvailable where a step
 * would leave the list's bounds. Each accessor holds a reference to the list, so it must not
 * outlive the object that owns the list.
 */
#pragma once
// Test-only reflection helpers for classes that hold other reflective objects
// in an FWObjectList field:
//   FWObjectListAccessor   a VirtualAccessor over an FWObjectList
//   FWListMemberObject<C>  a member object over the FWObjectList field of C
// Register one with
//   cls.AddMemberObject(std::make_unique<FWListMemberObject<Order>>("Lines", &cls, &Order::lines));

#include <list>
#include <memory>
#include <utility>

#include "FWClass.h"
#include "FWException.h"
#include "FWIterator.h"
#include "FWMemberObject.h"
#include "FWObject.h"

class FWObjectListAccessor : public VirtualAccessor {
 public:
  FWObjectListAccessor(FWObjectList& list, FWObjectList::iterator position)
      : list(list), position(position) {}

  std::unique_ptr<VirtualAccessor> Clone() const override {
    return std::make_unique<FWObjectListAccessor>(list, position);
  }
  void decrement() override {
    // Stepping back from the first element throws rather than moving before begin.
    if (position == list.begin()) FW_THROW(FWEOperationNotAvailable, "decrement");
    --position;
  }
  void erase() override {
    if (position == list.end()) FW_THROW(FWEOperationNotAvailable, "delete");
    // std::list::erase returns the next position, so the accessor lands on the following element,
    // or on end after erasing the last one.
    position = list.erase(position);
  }
  FWObject* get() const override {
    if (position == list.end()) FW_THROW(FWEOperationNotAvailable, "get");
    return position->get();
  }
  void increment() override {
    if (position == list.end()) FW_THROW(FWEOperationNotAvailable, "increment");
    ++position;
  }
  void insert(std::unique_ptr<FWObject> object) override {
    // The new object goes before position, and position stays on the same element because
    // std::list iterators survive insertion.
    list.insert(position, std::move(object));
  }
  bool IsSame(const VirtualAccessor& other) const override {
    const auto* o = dynamic_cast<const FWObjectListAccessor*>(&other);
    // Lists are compared by address, so accessors over two distinct lists with equal contents
    // never match.
    return o != nullptr && &o->list == &list && o->position == position;
  }

 private:
  FWObjectList& list;
  FWObjectList::iterator position;
};

template <class C>
class FWListMemberObject : public FWMemberObject {
 public:
  FWListMemberObject(FWString name, FWClass* owner, FWObjectList C::*field)
      : FWMemberObject(std::move(name), owner, FWString("FWObjectList"),
                       FWVariable<int>(FWMember::kStoragePersisted), FWVariable<bool>(false)),
        field(field) {}

  std::unique_ptr<VirtualAccessor> Begin(FWObject& object) const override {
    FWObjectList& list = List(object);
    return std::make_unique<FWObjectListAccessor>(list, list.begin());
  }
  std::unique_ptr<VirtualAccessor> End(FWObject& object) const override {
    FWObjectList& list = List(object);
    return std::make_unique<FWObjectListAccessor>(list, list.end());
  }

 private:
  FWObjectList& List(FWObject& object) const {
    // The owner's name is passed to the cast, or an empty string when there is no owner.
    return FWObjectCast<C>(object, owner != nullptr ? std::string(owner->name) : std::string()).*
           field;
  }

  FWObjectList C::*field;
};
