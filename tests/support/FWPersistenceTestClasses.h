/*
 * Order and PriorityOrder own their lines as unique pointers, so copying and assigning both go
 * through CloneList, and equality goes through ListsEqual. ListMemberObject reaches an Order's
 * list through the non-const Lines() accessor and hands out ListAccessor positions over it.
 * Reflective tests call RegisterPersistenceTestClasses first; it runs once, and later calls do
 * nothing.
 */
#pragma once
// Small reflective classes for the tests of INI persistence and object
// cursors, registered once per test program by RegisterPersistenceTestClasses:
//
//   "Order"          Customer, Note (FWString), Priority (FWInteger), Internal
//                    (FWString, not persisted) and the member object Lines,
//                    a list of Line objects
//   "PriorityOrder"  derives from Order and adds Escalation (FWInteger)
//   "Line"           Product (FWString), Quantity (FWInteger, default 1)
//
// An Order is invalid without a Customer and without a Priority.

#include <iterator>
#include <memory>
#include <string>

#include "FWClass.h"
#include "FWException.h"
#include "FWIterator.h"
#include "FWMemberObject.h"
#include "FWObject.h"
#include "FWType.h"

namespace FWPersistenceTest {

// An accessor over a list of owned objects.
class ListAccessor : public VirtualAccessor {
 public:
  // The accessor makes no bounds checks, so callers must keep it between begin and end and must
  // not read, step forward from or erase at end.
  ListAccessor(FWObjectList& list, FWObjectList::iterator position)
      : list(&list), position(position) {}

  std::unique_ptr<VirtualAccessor> Clone() const override {
    return std::make_unique<ListAccessor>(*list, position);
  }
  void decrement() override { --position; }
  // Erasing moves the accessor to the element after the removed one.
  void erase() override { position = list->erase(position); }
  FWObject* get() const override { return position->get(); }
  void increment() override { ++position; }
  void insert(std::unique_ptr<FWObject> object) override {
    list->insert(position, std::move(object));
  }
  bool IsSame(const VirtualAccessor& other) const override {
    const auto* o = dynamic_cast<const ListAccessor*>(&other);
    // Two accessors match only on the same list object and the same position.
    return o != nullptr && o->list == list && o->position == position;
  }

 private:
  FWObjectList* list;
  FWObjectList::iterator position;
};

// A member object of class C held as a list of owned objects.
template <class C>
class ListMemberObject : public FWMemberObject {
 public:
  using ListOf = FWObjectList& (C::*)();

  ListMemberObject(FWString name, FWClass* owner, FWString typeName, ListOf listOf)
      : FWMemberObject(std::move(name), owner, std::move(typeName),
                       FWVariable<int>(FWMember::kStoragePersisted), FWVariable<bool>(false)),
        listOf(listOf) {}

  std::unique_ptr<VirtualAccessor> Begin(FWObject& object) const override {
    FWObjectList& list = List(object);
    return std::make_unique<ListAccessor>(list, list.begin());
  }
  std::unique_ptr<VirtualAccessor> End(FWObject& object) const override {
    FWObjectList& list = List(object);
    return std::make_unique<ListAccessor>(list, list.end());
  }

 private:
  FWObjectList& List(FWObject& object) const {
    // owner is dereferenced without a check, so the member object must be built with a non-null
    // owner.
    return (FWObjectCast<C>(object, owner->name).*listOf)();
  }

  ListOf listOf;
};

// Each element is copied through its virtual Clone, so the copy keeps the dynamic types; an empty
// list gives an empty copy.
inline FWObjectList CloneList(const FWObjectList& list) {
  FWObjectList copy;
  for (const auto& object : list) copy.push_back(object->Clone());
  return copy;
}

inline bool ListsEqual(const FWObjectList& a, const FWObjectList& b) {
  // Checking sizes first lets the loop advance j in step with i without running past b's end.
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    // The types are compared before Equals runs, so a Line never meets an object of some other
    // class in Equals.
    if (typeid(**i) != typeid(**j) || !(*i)->Equals(**j)) return false;
  }
  return true;
}

class Line : public FWObject {
 public:
  Line() = default;
  Line(std::string product, int quantity) : product(std::move(product)), quantity(quantity) {}

  std::unique_ptr<FWObject> NewInstance() const override { return std::make_unique<Line>(); }
  std::unique_ptr<FWObject> Clone() const override { return std::make_unique<Line>(*this); }
  // Assigning an object to itself returns early and leaves the fields unchanged.
  void Assign(const FWObject& other) override {
    const Line& o = FWObjectCast<Line>(other, "Line");
    if (&o == this) return;
    product = o.product;
    quantity = o.quantity;
  }
  bool Equals(const FWObject& other) const override {
    const Line& o = FWObjectCast<Line>(other, "Line");
    return FWObject::Equals(o) && product.Equal(o.product) && quantity.Equal(o.quantity);
  }
  const FWObject* CastFrom(const FWObject* object) const override {
    return dynamic_cast<const Line*>(object);
  }
  FWObject* CastFrom(FWObject* object) const override { return dynamic_cast<Line*>(object); }
  FWClass* GetClass() const override { return FWTypedClass<Line>::Instance(); }

  FWString GetProduct() const { return product; }
  void SetProduct(const FWString& value) { product = value; }
  FWVariable<int> GetQuantity() const { return quantity; }
  void SetQuantity(const FWVariable<int>& value) { quantity = value; }

 private:
  FWString product;
  FWVariable<int> quantity{1};
};

class Order : public FWObject {
 public:
  Order() = default;
  // The list holds unique pointers and cannot be copied, so the copy gets its own clones of the
  // lines.
  Order(const Order& other)
      : FWObject(other),
        customer(other.customer),
        note(other.note),
        priority(other.priority),
        internal(other.internal),
        lines(CloneList(other.lines)) {}
  // Copy assignment is removed, which leaves Assign as the only way to copy into an existing
  // Order.
  Order& operator=(const Order&) = delete;

  std::unique_ptr<FWObject> NewInstance() const override { return std::make_unique<Order>(); }
  std::unique_ptr<FWObject> Clone() const override { return std::make_unique<Order>(*this); }
  void Assign(const FWObject& other) override {
    const Order& o = FWObjectCast<Order>(other, "Order");
    if (&o == this) return;
    customer = o.customer;
    note = o.note;
    priority = o.priority;
    internal = o.internal;
    // The old lines are released and replaced by clones of the other order's lines.
    lines = CloneList(o.lines);
  }
  bool Equals(const FWObject& other) const override {
    const Order& o = FWObjectCast<Order>(other, "Order");
    return FWObject::Equals(o) && customer.Equal(o.customer) && note.Equal(o.note) &&
           priority.Equal(o.priority) && internal.Equal(o.internal) && ListsEqual(lines, o.lines);
  }
  const FWObject* CastFrom(const FWObject* object) const override {
    return dynamic_cast<const Order*>(object);
  }
  FWObject* CastFrom(FWObject* object) const override { return dynamic_cast<Order*>(object); }
  // Only the lines are emptied; customer, note, priority and internal keep their values.
  void Clear() override { lines.clear(); }
  FWClass* GetClass() const override { return FWTypedClass<Order>::Instance(); }
  // One message is appended for each missing field: with both missing there are two, Customer
  // first.
  void Validate(FWNotificationList& messages) const override {
    if (customer.IsNull()) messages.push_back(FW_NOTIFICATION(FWEValueRequired, "Customer"));
    if (priority.IsNull()) messages.push_back(FW_NOTIFICATION(FWEValueRequired, "Priority"));
  }

  FWString GetCustomer() const { return customer; }
  void SetCustomer(const FWString& value) { customer = value; }
  FWString GetNote() const { return note; }
  void SetNote(const FWString& value) { note = value; }
  FWVariable<int> GetPriority() const { return priority; }
  void SetPriority(const FWVariable<int>& value) { priority = value; }
  FWString GetInternal() const { return internal; }
  void SetInternal(const FWString& value) { internal = value; }
  // This non-const overload is the one ListMemberObject calls through its member pointer.
  FWObjectList& Lines() { return lines; }
  const FWObjectList& Lines() const { return lines; }

 private:
  FWString customer;
  FWString note;
  FWVariable<int> priority;
  FWString internal;
  FWObjectList lines;
};

// Copying uses Order's copy constructor, so a cloned PriorityOrder also gets its own copies of the
// lines.
class PriorityOrder : public Order {
 public:
  std::unique_ptr<FWObject> NewInstance() const override {
    return std::make_unique<PriorityOrder>();
  }
  std::unique_ptr<FWObject> Clone() const override {
    return std::make_unique<PriorityOrder>(*this);
  }
  void Assign(const FWObject& other) override {
    const PriorityOrder& o = FWObjectCast<PriorityOrder>(other, "PriorityOrder");
    // The base Assign casts to Order, which accepts a PriorityOrder, and copies the shared fields
    // and lines before escalation is set.
    Order::Assign(o);
    escalation = o.escalation;
  }
  bool Equals(const FWObject& other) const override {
    const PriorityOrder& o = FWObjectCast<PriorityOrder>(other, "PriorityOrder");
    return Order::Equals(o) && escalation.Equal(o.escalation);
  }
  const FWObject* CastFrom(const FWObject* object) const override {
    return dynamic_cast<const PriorityOrder*>(object);
  }
  FWObject* CastFrom(FWObject* object) const override {
    return dynamic_cast<PriorityOrder*>(object);
  }
  FWClass* GetClass() const override { return FWTypedClass<PriorityOrder>::Instance(); }

  FWVariable<int> GetEscalation() const { return escalation; }
  void SetEscalation(const FWVariable<int>& value) { escalation = value; }

 private:
  FWVariable<int> escalation;
};

// Registers the three classes the first time it is called.
inline void RegisterPersistenceTestClasses() {
  // The static's initializer runs only on the first call, and C++ makes it run only once even when
  // several threads call at the same time.
  static const bool registered = [] {
    auto& line = FWClassRegistry::Register(
        std::make_unique<FWTypedClass<Line>>("Line", "FWObject", "an order line", ""));
    line.AddMember<FWString>("Product", "FWString", &Line::GetProduct, &Line::SetProduct);
    line.AddMember<FWVariable<int>>("Quantity", "FWInteger", &Line::GetQuantity,
                                    &Line::SetQuantity);

    // Order is registered before PriorityOrder, which names it as its base.
    auto& order = FWClassRegistry::Register(
        std::make_unique<FWTypedClass<Order>>("Order", "FWObject", "an order", ""));
    // Declared out of name order: files list members sorted by name.
    order.AddMember<FWVariable<int>>("Priority", "FWInteger", &Order::GetPriority,
                                     &Order::SetPriority);
    order.AddMember<FWString>("Note", "FWString", &Order::GetNote, &Order::SetNote);
    order.AddMember<FWString>("Customer", "FWString", &Order::GetCustomer, &Order::SetCustomer);
    order.AddMember<FWString>("Internal", "FWString", &Order::GetInternal, &Order::SetInternal)
        .storage = 1;
    // The static_cast selects the non-const Lines overload so that its type matches ListOf.
    order.AddMemberObject(std::make_unique<ListMemberObject<Order>>(
        "Lines", &order, "Line", static_cast<FWObjectList& (Order::*)()>(&Order::Lines)));

    auto& priorityOrder = FWClassRegistry::Register(std::make_unique<FWTypedClass<PriorityOrder>>(
        "PriorityOrder", "Order", "an urgent order", ""));
    priorityOrder.AddMember<FWVariable<int>>(
        "Escalation", "FWInteger", &PriorityOrder::GetEscalation, &PriorityOrder::SetEscalation);
    return true;
  }();
  (void)registered;
}

}  // namespace FWPersistenceTest
