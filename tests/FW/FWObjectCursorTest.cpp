/*
 * Tests FWListCursor, the list form of FWObjectCursor, first against an in-memory context and then
 * against an INI file through FWParsedContext. The fixture gives the cursor the Order class and a
 * MemoryContext it owns, keeps a raw pointer to inspect saves, and subscribes a recorder so each
 * test can slice out the notification codes one call publishes. Denial messages name the
 * operation, a state number, position/count and the class. The tests show 1 while closed, 0 while
 * browsing, 2 while inserting and 3 while updating. The public flags canUpdate, canDelete,
 * canInsert, canNavigate, acceptInvalid, cancelOnLeave and postOnLeave change which calls are
 * refused and how an open edit is left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FWClass.h"
#include "FWException.h"
#include "FWFileTestSupport.h"
#include "FWIniParser.h"
#include "FWNotificationRecorder.h"
#include "FWObjectCursor.h"
#include "FWParsedContext.h"
#include "FWPersistenceTestClasses.h"

namespace {

using FWFileTestSupport::ReadBytes;
using FWFileTestSupport::TempFolder;
using FWFileTestSupport::WriteBytes;
using FWPersistenceTest::Line;
using FWPersistenceTest::Order;
using FWPersistenceTest::PriorityOrder;
using Codes = std::vector<int>;

// A context that keeps clones of the saved objects in memory and counts the
// saves.
class MemoryContext : public FWContext {
 public:
  // readOnly defaults to false. Only the read-only test passes true.
  explicit MemoryContext(bool readOnly = false) : readOnly(readOnly) {}

  bool IsReadOnly() const override { return readOnly; }
  // Hands out clones, so the cursor's objects are never the stored ones; edits reach stored only
  // through a save.
  void LoadObjects(FWObjectList& objects) override {
    objects = FWPersistenceTest::CloneList(stored);
  }
  void SaveObjects(const FWObjectList& objects) override {
    // Each save replaces the whole stored list and counts one. Tests check that saves is still 0
    // to prove a cancel or a refused post wrote nothing.
    stored = FWPersistenceTest::CloneList(objects);
    ++saves;
  }
  // Copies the first stored object into the given one, so at least one object must be stored
  // before this is called.
  void LoadObject(FWObject& object) override { object.Assign(*stored.front()); }
  // Saving a single object leaves it as the only stored object.
  void SaveObject(const FWObject& object) override {
    stored.clear();
    stored.push_back(object.Clone());
    ++saves;
  }

  FWObjectList stored;
  int saves = 0;

 private:
  bool readOnly;
};

// Customer and priority are both set, so orders built here pass validation.
std::unique_ptr<Order> MakeOrder(const std::string& customer, int priority) {
  auto order = std::make_unique<Order>();
  order->SetCustomer(FWString(customer));
  order->SetPriority(priority);
  return order;
}

// The customers of a list, in order.
std::vector<std::string> Customers(const FWObjectList& objects) {
  std::vector<std::string> customers;
  for (const auto& object : objects) {
    customers.push_back(dynamic_cast<const Order&>(*object).GetCustomer());
  }
  return customers;
}

// Throws std::bad_cast unless the object is an Order.
Order& AsOrder(FWObject* object) { return dynamic_cast<Order&>(*object); }

class FWObjectCursorTest : public ::testing::Test {
 protected:
  // Classes are registered before FindClass looks up "Order". The context is moved into the
  // cursor, which owns it from then on, while the raw pointer kept in context stays usable for as
  // long as the cursor lives.
  void SetUp() override {
    FWPersistenceTest::RegisterPersistenceTestClasses();
    orderClass = FWClassRegistry::FindClass("Order");
    cursor.SetClass(orderClass);
    auto memory = std::make_unique<MemoryContext>();
    context = memory.get();
    cursor.SetContext(std::move(memory));
    Subscribe(&cursor, &recorder);
  }

  // Opens the cursor on stored orders with these customers.
  void OpenWith(const std::vector<std::string>& customers) {
    // Every order gets priority 1, so all of them are valid and can be posted unchanged.
    for (const std::string& customer : customers) context->stored.push_back(MakeOrder(customer, 1));
    cursor.Open();
  }

  // The codes published by action.
  Codes EventsOf(const std::function<void()>& action) {
    // Only the codes added during action are returned. For example, with 2 codes recorded before
    // and 4 after, the result is the last 2.
    const size_t before = recorder.Codes().size();
    action();
    const Codes codes = recorder.Codes();
    return Codes(codes.begin() + static_cast<std::ptrdiff_t>(before), codes.end());
  }

  // The message of the FWEOperationDenied that action throws.
  std::string DenialOf(const std::function<void()>& action) {
    // Any other exception passes through. If nothing is thrown, the test fails and an empty string
    // is returned, which also makes the caller's comparison fail.
    try {
      action();
    } catch (const FWEOperationDenied& e) {
      return e.GetMessage();
    }
    ADD_FAILURE() << "not denied";
    return {};
  }

  FWClass* orderClass = nullptr;
  FWListCursor cursor;
  MemoryContext* context = nullptr;  // owned by the cursor
  FWNotificationRecorder recorder;
};

// ---- Denials ----

TEST_F(FWObjectCursorTest, DeniesEverythingButOpenWhileClosed) {
  // Each case names a call and the exact operation word expected in its denial message.
  struct Case {
    const char* name;
    std::function<void()> action;
  };
  const Case cases[] = {
      {"GetCount", [&] { cursor.GetCount(); }},
      {"GetCurrentObject", [&] { cursor.GetCurrentObject(); }},
      {"Insert", [&] { cursor.Insert(nullptr); }},
      {"Update", [&] { cursor.Update(); }},
      {"Delete", [&] { cursor.Delete(); }},
      {"Post", [&] { cursor.Post(); }},
      {"Cancel", [&] { cursor.Cancel(); }},
      {"PostInsert", [&] { cursor.PostInsert(); }},
      {"PostUpdate", [&] { cursor.PostUpdate(); }},
      {"CancelInsert", [&] { cursor.CancelInsert(); }},
      {"CancelUpdate", [&] { cursor.CancelUpdate(); }},
      {"Navigate", [&] { cursor.Navigate(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "State: 1 at 0/0 Order" means closed, at position 0 of a count of 0, with class Order.
    EXPECT_EQ(std::string(c.name) + " denied (State: 1 at 0/0 Order)", DenialOf(c.action));
  }
  // Refused calls have no effect: the cursor is still at its end and nothing was published.
  EXPECT_TRUE(cursor.IsAtEnd());
  EXPECT_TRUE(recorder.Codes().empty());
}

TEST_F(FWObjectCursorTest, NamesNoClassInTheReasonWithoutOne) {
  cursor.SetClass(nullptr);
  // Without a class, the parenthesis ends after the position.
  EXPECT_EQ("GetCount denied (State: 1 at 0/0)", DenialOf([&] { cursor.GetCount(); }));
}

TEST_F(FWObjectCursorTest, DeniesWhatBrowsingDoesNotAllow) {
  OpenWith({"Ann", "Bob"});
  struct Case {
    const char* name;
    std::function<void()> action;
  };
  const Case cases[] = {
      {"Open", [&] { cursor.Open(); }},
      {"Post", [&] { cursor.Post(); }},
      {"Cancel", [&] { cursor.Cancel(); }},
      {"PostInsert", [&] { cursor.PostInsert(); }},
      {"PostUpdate", [&] { cursor.PostUpdate(); }},
      {"CancelInsert", [&] { cursor.CancelInsert(); }},
      {"CancelUpdate", [&] { cursor.CancelUpdate(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // After opening on two orders, the state is 0 (browsing) at position 0 of 2. A second Open and
    // every post or cancel form are refused while no edit is open.
    EXPECT_EQ(std::string(c.name) + " denied (State: 0 at 0/2 Order)", DenialOf(c.action));
  }
}

TEST_F(FWObjectCursorTest, DeniesLeavingAnEditWithoutALeaveOption) {
  OpenWith({"Ann"});
  // Update opens an edit (state 3). With neither leave option set, moving off it or starting
  // another edit is refused.
  cursor.Update();
  EXPECT_EQ("Navigate denied (State: 3 at 0/1 Order)", DenialOf([&] { cursor.Navigate(); }));
  EXPECT_EQ("Insert denied (State: 3 at 0/1 Order)", DenialOf([&] { cursor.Insert(nullptr); }));
  EXPECT_EQ("Update denied (State: 3 at 0/1 Order)", DenialOf([&] { cursor.Update(); }));
  // Append leaves the current object first.
  EXPECT_EQ("Navigate denied (State: 3 at 0/1 Order)",
            DenialOf([&] { cursor.Append(MakeOrder("Bob", 1)); }));
}

TEST_F(FWObjectCursorTest, DeniesPostsAndCancelsOfTheOtherEdit) {
  OpenWith({"Ann"});
  cursor.Update();
  EXPECT_EQ("PostInsert denied (State: 3 at 0/1 Order)", DenialOf([&] { cursor.PostInsert(); }));
  EXPECT_EQ("CancelInsert denied (State: 3 at 0/1 Order)",
            DenialOf([&] { cursor.CancelInsert(); }));
  cursor.Cancel();
  // Insert(nullptr) creates a new object of the class at the current position. The count becomes 2
  // while state 2 (inserting) holds.
  cursor.Insert(nullptr);
  EXPECT_EQ("PostUpdate denied (State: 2 at 0/2 Order)", DenialOf([&] { cursor.PostUpdate(); }));
  EXPECT_EQ("CancelUpdate denied (State: 2 at 0/2 Order)",
            DenialOf([&] { cursor.CancelUpdate(); }));
}

TEST_F(FWObjectCursorTest, DeniesObjectsOfAnotherClass) {
  OpenWith({});
  // A Line is rejected by the class check, while a PriorityOrder is accepted where an Order is
  // wanted.
  EXPECT_FALSE(cursor.CanInsert(std::make_unique<Line>().get()));
  EXPECT_EQ("Insert denied (State: 0 at 0/0 Order)",
            DenialOf([&] { cursor.Insert(std::make_unique<Line>()); }));
  EXPECT_TRUE(cursor.CanInsert(std::make_unique<PriorityOrder>().get()));
}

TEST_F(FWObjectCursorTest, DeniesChangesInAReadOnlyContext) {
  auto readOnly = std::make_unique<MemoryContext>(true);
  readOnly->stored.push_back(MakeOrder("Ann", 1));
  cursor.SetContext(std::move(readOnly));
  cursor.Open();
  EXPECT_FALSE(cursor.CanEdit());
  EXPECT_FALSE(cursor.CanDelete());
  // On a non-empty list Edit means Update, so the denial names Update. Reading the current object
  // is still allowed.
  EXPECT_EQ("Update denied (State: 0 at 0/1 Order)", DenialOf([&] { cursor.Edit(); }));
  EXPECT_EQ("Delete denied (State: 0 at 0/1 Order)", DenialOf([&] { cursor.Delete(); }));
  EXPECT_EQ("Insert denied (State: 0 at 0/1 Order)", DenialOf([&] { cursor.Insert(nullptr); }));
  EXPECT_EQ("Ann", AsOrder(cursor.GetCurrentObject()).GetCustomer());
}

TEST_F(FWObjectCursorTest, DeniesWhatTheOptionsForbid) {
  OpenWith({"Ann"});
  // With all four options off, each operation is refused even though the context is writable.
  cursor.canUpdate = false;
  cursor.canDelete = false;
  cursor.canInsert = false;
  cursor.canNavigate = false;
  EXPECT_EQ("Update denied (State: 0 at 0/1 Order)", DenialOf([&] { cursor.Update(); }));
  EXPECT_EQ("Delete denied (State: 0 at 0/1 Order)", DenialOf([&] { cursor.Delete(); }));
  EXPECT_EQ("Insert denied (State: 0 at 0/1 Order)", DenialOf([&] { cursor.Insert(nullptr); }));
  EXPECT_EQ("Navigate denied (State: 0 at 0/1 Order)", DenialOf([&] { cursor.Navigate(); }));
}

// ---- Opening ----

TEST_F(FWObjectCursorTest, OpensOnTheFirstObject) {
  context->stored.push_back(MakeOrder("Ann", 1));
  context->stored.push_back(MakeOrder("Bob", 2));
  // Open publishes one before/after pair and lands on position 0 in browsing state.
  EXPECT_EQ((Codes{FWObjectCursor::kBeforeOpen, FWObjectCursor::kAfterOpen}),
            EventsOf([&] { cursor.Open(); }));
  EXPECT_EQ(FWObjectCursor::kBrowsing, cursor.GetState());
  EXPECT_EQ(2u, cursor.GetCount());
  EXPECT_EQ(0u, cursor.GetPosition());
  EXPECT_FALSE(cursor.IsAtEnd());
  EXPECT_EQ("Ann", AsOrder(cursor.GetCurrentObject()).GetCustomer());
  // The typed accessor returns the same object, and the const overload returns the same pointer.
  EXPECT_EQ("Ann", cursor.GetCurrent<Order>("Order").GetCustomer());
  const FWObjectCursor& constCursor = cursor;
  EXPECT_EQ(cursor.GetCurrentObject(), constCursor.GetCurrentObject());
}

TEST_F(FWObjectCursorTest, OpensAnEmptyListAtTheEnd) {
  OpenWith({});
  EXPECT_EQ(0u, cursor.GetCount());
  EXPECT_TRUE(cursor.IsAtEnd());
  // On an empty list the position 0 equals the count 0, so the cursor is at its end and reading
  // the current object is refused.
  EXPECT_FALSE(cursor.HasCurrent());
  EXPECT_EQ("GetCurrentObject denied (State: 0 at 0/0 Order)",
            DenialOf([&] { cursor.GetCurrentObject(); }));
}

TEST_F(FWObjectCursorTest, DropsObjectsOfOtherClassesAtOpen) {
  // The Line is dropped at Open, while the Order and the PriorityOrder are kept, giving 2. Ann
  // becomes the first object because the Line ahead of her is gone.
  context->stored.push_back(std::make_unique<Line>("Pen", 1));
  context->stored.push_back(MakeOrder("Ann", 1));
  context->stored.push_back(std::make_unique<PriorityOrder>());
  cursor.Open();
  EXPECT_EQ(2u, cursor.GetCount());
  EXPECT_EQ("Ann", AsOrder(cursor.GetCurrentObject()).GetCustomer());
}

TEST_F(FWObjectCursorTest, KeepsEveryObjectWithoutAClass) {
  cursor.SetClass(nullptr);
  context->stored.push_back(std::make_unique<Line>("Pen", 1));
  context->stored.push_back(MakeOrder("Ann", 1));
  cursor.Open();
  EXPECT_EQ(2u, cursor.GetCount());
  // Without a class there is nothing to create, but a given object is taken.
  EXPECT_FALSE(cursor.CanInsert(nullptr));
  EXPECT_TRUE(cursor.CanInsert(std::make_unique<Line>().get()));
}

TEST_F(FWObjectCursorTest, TypedAccessorRefusesAnotherClass) {
  cursor.SetClass(nullptr);
  context->stored.push_back(std::make_unique<Line>("Pen", 1));
  cursor.Open();
  try {
    // The cast fails because the current object is a Line. The message names the class string
    // passed to GetCurrent.
    cursor.GetCurrent<Order>("Order");
    FAIL() << "no FWEBadCast";
  } catch (const FWEBadCast& e) {
    EXPECT_EQ("Cannot cast to Order", e.GetMessage());
  }
}

// ---- Inserting ----

TEST_F(FWObjectCursorTest, EditOnAnEmptyListInsertsANewObject) {
  OpenWith({});
  // On an empty list Edit inserts a default Order. The count becomes 1 and nothing is saved until
  // it is posted.
  EXPECT_EQ((Codes{FWObjectCursor::kBeforeInsert, FWObjectCursor::kAfterInsert}),
            EventsOf([&] { cursor.Edit(); }));
  EXPECT_EQ(FWObjectCursor::kInserting, cursor.GetState());
  EXPECT_EQ(1u, cursor.GetCount());
  EXPECT_TRUE(cursor.GetCurrentObject()->Equals(Order()));
  EXPECT_EQ(0, context->saves);
}

TEST_F(FWObjectCursorTest, PostInsertValidatesThenSaves) {
  OpenWith({"Ann"});
  // Insert puts the object at the current position 0, ahead of Ann, so the saved order is Bob,
  // Ann.
  cursor.Insert(MakeOrder("Bob", 2));
  EXPECT_EQ(0u, cursor.GetPosition());
  // Validation runs before the post-insert pair and is followed by exactly one save.
  EXPECT_EQ((Codes{FWObjectCursor::kBeforeValidate, FWObjectCursor::kAfterValidate,
                   FWObjectCursor::kBeforePostInsert, FWObjectCursor::kAfterPostInsert}),
            EventsOf([&] { cursor.Post(); }));
  EXPECT_EQ(FWObjectCursor::kBrowsing, cursor.GetState());
  EXPECT_EQ((std::vector<std::string>{"Bob", "Ann"}), Customers(context->stored));
  EXPECT_EQ(1, context->saves);
}

TEST_F(FWObjectCursorTest, RefusesToPostAnInvalidObject) {
  OpenWith({});
  cursor.Edit();
  // A default Order has both fields empty, which yields two messages. Only the validate pair is
  // published, the cursor stays inserting and nothing is saved. After both fields are filled, the
  // same insert posts.
  const Codes events = EventsOf([&] {
    try {
      cursor.Post();
      FAIL() << "no FWECantPost";
    } catch (const FWECantPost& e) {
      EXPECT_EQ(
          "Cannot save invalid object (Customer must not be empty, Priority must not be empty)",
          e.GetMessage());
    }
  });
  EXPECT_EQ((Codes{FWObjectCursor::kBeforeValidate, FWObjectCursor::kAfterValidate}), events);
  EXPECT_EQ(FWObjectCursor::kInserting, cursor.GetState());
  EXPECT_EQ(2u, cursor.GetMessages().size());
  EXPECT_EQ(0, context->saves);

  AsOrder(cursor.GetCurrentObject()).SetCustomer("Ann");
  AsOrder(cursor.GetCurrentObject()).SetPriority(1);
  cursor.Post();
  EXPECT_EQ(std::vector<std::string>{"Ann"}, Customers(context->stored));
}

TEST_F(FWObjectCursorTest, PostsAnInvalidObjectWhenTold) {
  OpenWith({});
  // acceptInvalid lets the post save despite the two validation messages, and they remain readable
  // afterwards.
  cursor.acceptInvalid = true;
  cursor.Edit();
  cursor.Post();
  EXPECT_EQ(1u, context->stored.size());
  EXPECT_EQ(2u, cursor.GetMessages().size());
}

TEST_F(FWObjectCursorTest, CancelInsertRemovesTheObjectWithoutSaving) {
  OpenWith({"Ann", "Bob"});
  // The count rises to 3 during the insert. Cancel removes Cy and leaves Ann current at position
  // 0.
  cursor.Insert(MakeOrder("Cy", 1));
  EXPECT_EQ(3u, cursor.GetCount());
  EXPECT_EQ((Codes{FWObjectCursor::kBeforeCancelInsert, FWObjectCursor::kAfterCancelInsert}),
            EventsOf([&] { cursor.Cancel(); }));
  EXPECT_EQ(2u, cursor.GetCount());
  EXPECT_EQ("Ann", AsOrder(cursor.GetCurrentObject()).GetCustomer());
  EXPECT_EQ(0, context->saves);
}

TEST_F(FWObjectCursorTest, AppendInsertsPastTheLastObject) {
  OpenWith({"Ann", "Bob"});
  // Append publishes a navigate-to-end pair, then inserts at position 2, the old count. After the
  // post the cursor stays on Cy, so it is not at its end.
  EXPECT_EQ((Codes{FWObjectCursor::kBeforeNavigate, FWObjectCursor::kAfterMoveEnd,
                   FWObjectCursor::kBeforeInsert, FWObjectCursor::kAfterInsert}),
            EventsOf([&] { cursor.Append(MakeOrder("Cy", 1)); }));
  EXPECT_EQ(2u, cursor.GetPosition());
  cursor.Post();
  EXPECT_EQ((std::vector<std::string>{"Ann", "Bob", "Cy"}), Customers(context->stored));
  EXPECT_FALSE(cursor.IsAtEnd());
}

// ---- Updating ----

TEST_F(FWObjectCursorTest, PostUpdateAnnouncesItselfBeforeValidating) {
  OpenWith({"Ann"});
  // On a non-empty list Edit means Update. Posting an update announces itself before validating,
  // the reverse of an insert.
  EXPECT_EQ((Codes{FWObjectCursor::kBeforeUpdate, FWObjectCursor::kAfterUpdate}),
            EventsOf([&] { cursor.Edit(); }));
  EXPECT_EQ(FWObjectCursor::kUpdating, cursor.GetState());
  AsOrder(cursor.GetCurrentObject()).SetCustomer("Anne");
  EXPECT_EQ((Codes{FWObjectCursor::kBeforePostUpdate, FWObjectCursor::kBeforeValidate,
                   FWObjectCursor::kAfterValidate, FWObjectCursor::kAfterPostUpdate}),
            EventsOf([&] { cursor.Post(); }));
  EXPECT_EQ(std::vector<std::string>{"Anne"}, Customers(context->stored));
}

TEST_F(FWObjectCursorTest, RefusesToPostAnInvalidUpdate) {
  OpenWith({"Ann"});
  cursor.Update();
  AsOrder(cursor.GetCurrentObject()).SetCustomer("");
  // A blank customer fails validation. The cursor stays updating and nothing is saved.
  EXPECT_THROW(cursor.Post(), FWECantPost);
  EXPECT_EQ(FWObjectCursor::kUpdating, cursor.GetState());
  EXPECT_EQ(0, context->saves);
}

TEST_F(FWObjectCursorTest, CancelUpdateRestoresEveryField) {
  auto stored = MakeOrder("Ann", 1);
  stored->SetNote("first");
  stored->SetInternal("kept");
  stored->Lines().push_back(std::make_unique<Line>("Pen", 2));
  context->stored.push_back(std::move(stored));
  cursor.Open();
  // A clone taken before the edit, to compare with after the cancel.
  const std::unique_ptr<FWObject> before = cursor.GetCurrentObject()->Clone();

  cursor.Update();
  Order& order = AsOrder(cursor.GetCurrentObject());
  order.SetCustomer("Bob");
  order.SetNote("");
  // A default FWVariable leaves the priority empty.
  order.SetPriority(FWVariable<int>());
  order.SetInternal("changed");
  order.Lines().clear();
  // Cancel restores every field, including the note, the internal field, the priority and the
  // nested lines.
  EXPECT_EQ((Codes{FWObjectCursor::kBeforeCancelUpdate, FWObjectCursor::kAfterCancelUpdate}),
            EventsOf([&] { cursor.Cancel(); }));
  EXPECT_TRUE(cursor.GetCurrentObject()->Equals(*before));
  EXPECT_EQ(FWObjectCursor::kBrowsing, cursor.GetState());
  EXPECT_EQ(0, context->saves);
}

// ---- Deleting ----

TEST_F(FWObjectCursorTest, DeleteRemovesTheCurrentObjectAndSaves) {
  OpenWith({"Ann", "Bob"});
  // Delete saves at once and makes the next object (Bob) current. Deleting the last object leaves
  // the cursor at its end, where a further Delete is refused at 0/0.
  EXPECT_EQ((Codes{FWObjectCursor::kBeforeDelete, FWObjectCursor::kAfterDelete}),
            EventsOf([&] { cursor.Delete(); }));
  EXPECT_EQ(1u, cursor.GetCount());
  EXPECT_EQ("Bob", AsOrder(cursor.GetCurrentObject()).GetCustomer());
  EXPECT_EQ(std::vector<std::string>{"Bob"}, Customers(context->stored));

  cursor.Delete();
  EXPECT_TRUE(cursor.IsAtEnd());
  EXPECT_TRUE(context->stored.empty());
  EXPECT_EQ("Delete denied (State: 0 at 0/0 Order)", DenialOf([&] { cursor.Delete(); }));
}

TEST_F(FWObjectCursorTest, DeleteDuringAnInsertCancelsTheInsertOnly) {
  OpenWith({"Ann"});
  cursor.Insert(MakeOrder("Bob", 1));
  // Deleting an object that is being inserted only cancels the insert: there is no after-delete
  // event and no save.
  EXPECT_EQ((Codes{FWObjectCursor::kBeforeDelete, FWObjectCursor::kBeforeCancelInsert,
                   FWObjectCursor::kAfterCancelInsert}),
            EventsOf([&] { cursor.Delete(); }));
  EXPECT_EQ(1u, cursor.GetCount());
  EXPECT_EQ("Ann", AsOrder(cursor.GetCurrentObject()).GetCustomer());
  EXPECT_EQ(0, context->saves);
}

TEST_F(FWObjectCursorTest, DeleteDuringAnUpdateCancelsItFirst) {
  OpenWith({"Ann", "Bob"});
  cursor.Update();
  AsOrder(cursor.GetCurrentObject()).SetCustomer("changed");
  // Delete cancels the open update inside its own before/after pair, so the changed customer is
  // never saved.
  EXPECT_EQ((Codes{FWObjectCursor::kBeforeDelete, FWObjectCursor::kBeforeCancelUpdate,
                   FWObjectCursor::kAfterCancelUpdate, FWObjectCursor::kAfterDelete}),
            EventsOf([&] { cursor.Delete(); }));
  EXPECT_EQ(std::vector<std::string>{"Bob"}, Customers(context->stored));
  EXPECT_EQ(FWObjectCursor::kBrowsing, cursor.GetState());
}

// ---- Leaving an edit ----

TEST_F(FWObjectCursorTest, CancelOnLeaveCancelsTheOpenEdit) {
  OpenWith({"Ann"});
  // With cancelOnLeave, Navigate cancels the open update. A second Insert cancels the insert of
  // Bob, so only Cy is posted, at position 0, ahead of Ann.
  cursor.cancelOnLeave = true;
  cursor.Update();
  AsOrder(cursor.GetCurrentObject()).SetCustomer("changed");
  EXPECT_EQ((Codes{FWObjectCursor::kBeforeNavigate, FWObjectCursor::kBeforeCancelUpdate,
                   FWObjectCursor::kAfterCancelUpdate}),
            EventsOf([&] { cursor.Navigate(); }));
  EXPECT_EQ("Ann", AsOrder(cursor.GetCurrentObject()).GetCustomer());

  cursor.Insert(MakeOrder("Bob", 1));
  cursor.Insert(MakeOrder("Cy", 1));  // cancels the insert of Bob
  cursor.Post();
  EXPECT_EQ((std::vector<std::string>{"Cy", "Ann"}), Customers(context->stored));
}

TEST_F(FWObjectCursorTest, PostOnLeavePostsAValidEditAndRefusesAnInvalidOne) {
  OpenWith({"Ann"});
  // With postOnLeave, Navigate posts a valid edit. An invalid edit blocks leaving (CanNavigate is
  // false) until cancelOnLeave is also set, which cancels it instead. Only the first post saved.
  cursor.postOnLeave = true;
  cursor.Update();
  AsOrder(cursor.GetCurrentObject()).SetCustomer("Anne");
  cursor.Navigate();
  EXPECT_EQ(FWObjectCursor::kBrowsing, cursor.GetState());
  EXPECT_EQ(std::vector<std::string>{"Anne"}, Customers(context->stored));

  cursor.Update();
  AsOrder(cursor.GetCurrentObject()).SetCustomer("");
  EXPECT_FALSE(cursor.CanNavigate());
  EXPECT_EQ("Navigate denied (State: 3 at 0/1 Order)", DenialOf([&] { cursor.Navigate(); }));
  // With cancelOnLeave as well, the invalid edit is cancelled instead.
  cursor.cancelOnLeave = true;
  cursor.Navigate();
  EXPECT_EQ("Anne", AsOrder(cursor.GetCurrentObject()).GetCustomer());
  EXPECT_EQ(1, context->saves);
}

// ---- Requests ----

TEST_F(FWObjectCursorTest, RequestsAreDeniedWhenTheOperationIsAllowed) {
  // A request is refused while the operation itself is allowed.
  OpenWith({"Ann"});
  EXPECT_EQ("RequestDelete denied (State: 0 at 0/1 Order)",
            DenialOf([&] { cursor.RequestDelete(); }));
  EXPECT_EQ("RequestInsert denied (State: 0 at 0/1 Order)",
            DenialOf([&] { cursor.RequestInsert(); }));
  EXPECT_EQ("RequestUpdate denied (State: 0 at 0/1 Order)",
            DenialOf([&] { cursor.RequestUpdate(); }));
}

TEST_F(FWObjectCursorTest, RequestsArePublishedWhenTheOperationIsNotAllowed) {
  OpenWith({"Ann"});
  cursor.canDelete = false;
  cursor.canInsert = false;
  cursor.canUpdate = false;
  // When the operation is not allowed, each request publishes one event with an empty message,
  // sent by the cursor.
  EXPECT_EQ(Codes{FWObjectCursor::kRequestDelete}, EventsOf([&] { cursor.RequestDelete(); }));
  EXPECT_EQ(Codes{FWObjectCursor::kRequestInsert}, EventsOf([&] { cursor.RequestInsert(); }));
  EXPECT_EQ(Codes{FWObjectCursor::kRequestUpdate}, EventsOf([&] { cursor.RequestUpdate(); }));
  const FWNotification request = recorder.Entries().back().notification;
  EXPECT_EQ(FWNotification::Event, request.GetSeverity());
  EXPECT_EQ("", request.GetMessage());
  EXPECT_EQ(&cursor, recorder.Entries().back().publisher);
}

// ---- The index ----

TEST(FWObjectIndexTest, KeepsPositionsInStepWithInsertsAndRemovals) {
  // Add records key at position. Inserted(1) shifts positions from 1 up by one: 11 goes to 2, and
  // 12 goes from 2 to 3 and from 1 to 2, kept in the order added. Removed(2) then drops the
  // entries at 2 (11 and one 12) and shifts 3 down to 2.
  FWObjectIndex<unsigned> index;
  index.Add(10, 0);
  index.Add(11, 1);
  index.Add(12, 2);
  index.Add(12, 1);
  index.Inserted(1);
  EXPECT_EQ(std::vector<unsigned>{0}, index.Find(10));
  EXPECT_EQ(std::vector<unsigned>{2}, index.Find(11));
  EXPECT_EQ((std::vector<unsigned>{3, 2}), index.Find(12));
  index.Removed(2);
  EXPECT_EQ(std::vector<unsigned>{0}, index.Find(10));
  EXPECT_TRUE(index.Find(11).empty());
  EXPECT_EQ(std::vector<unsigned>{2}, index.Find(12));
  EXPECT_EQ(2u, index.Size());
}

TEST_F(FWObjectCursorTest, TellsTheIndexOfInsertsAndRemovals) {
  OpenWith({"Ann", "Bob"});
  // Ann is key 1 at position 0 and Bob is key 2 at position 1. Inserting Cy at position 0 shifts
  // both up. The cancel shifts them back, and deleting Ann drops key 1 and moves key 2 to 0.
  cursor.GetIndex().Add(1, 0);
  cursor.GetIndex().Add(2, 1);
  cursor.Insert(MakeOrder("Cy", 1));
  EXPECT_EQ(std::vector<unsigned>{1}, cursor.GetIndex().Find(1));
  EXPECT_EQ(std::vector<unsigned>{2}, cursor.GetIndex().Find(2));
  cursor.Cancel();
  EXPECT_EQ(std::vector<unsigned>{0}, cursor.GetIndex().Find(1));
  cursor.Delete();
  EXPECT_TRUE(cursor.GetIndex().Find(1).empty());
  EXPECT_EQ(std::vector<unsigned>{0}, cursor.GetIndex().Find(2));
}

// ---- Storage steps ----

// Opens the list cursor's storage steps to the test.
class SteppingCursor : public FWListCursor {
 public:
  using FWListCursor::MoveBy;
  using FWListCursor::MoveTo;
  using FWListCursor::ReplaceCurrent;
};

// No class is set here. MoveBy clamps the position to 0..count: 0+2 gives 2, 2+5 clamps to 3 (past
// the last object), 3-9 clamps to 0. MoveTo(1) then lands on Bob.
TEST(FWListCursorTest, MovesWithinTheListOnly) {
  FWPersistenceTest::RegisterPersistenceTestClasses();
  SteppingCursor cursor;
  auto memory = std::make_unique<MemoryContext>();
  for (const char* customer : {"Ann", "Bob", "Cy"})
    memory->stored.push_back(MakeOrder(customer, 1));
  cursor.SetContext(std::move(memory));
  cursor.Open();

  struct Step {
    const char* name;
    std::function<void()> move;
    size_t position;
    const char* customer;  // null: past the last
  };
  const Step steps[] = {
      {"Forward", [&] { cursor.MoveBy(2); }, 2, "Cy"},
      {"PastTheEnd", [&] { cursor.MoveBy(5); }, 3, nullptr},
      {"BeforeTheStart", [&] { cursor.MoveBy(-9); }, 0, "Ann"},
      {"To", [&] { cursor.MoveTo(1); }, 1, "Bob"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.move();
    EXPECT_EQ(step.position, cursor.GetPosition());
    if (step.customer == nullptr) {
      EXPECT_TRUE(cursor.IsAtEnd());
    } else {
      EXPECT_EQ(step.customer, AsOrder(cursor.GetCurrentObject()).GetCustomer());
    }
  }

  // ReplaceCurrent swaps the object at position 1 without changing the count.
  cursor.ReplaceCurrent(MakeOrder("Bea", 1));
  EXPECT_EQ("Bea", AsOrder(cursor.GetCurrentObject()).GetCustomer());
  EXPECT_EQ(3u, cursor.GetCount());
}

// ---- Over an INI file ----

class FWObjectCursorFileTest : public ::testing::Test {
 protected:
  // The parser writes and accepts version "1.0". The path does not have to exist yet, so a missing
  // file opens empty.
  void SetUp() override {
    FWPersistenceTest::RegisterPersistenceTestClasses();
    cursor.SetClass(FWClassRegistry::FindClass("Order"));
    auto parsed = std::make_unique<FWParsedContext>(std::make_unique<FWIniParser>("1.0"));
    parsed->SetPath(path, false);
    cursor.SetContext(std::move(parsed));
  }

  TempFolder folder;
  // The folder is declared first, so it exists before path is built from it.
  const std::string path = folder / "orders.ini";
  FWListCursor cursor;
};

TEST_F(FWObjectCursorFileTest, OpensAMissingFileEmptyAndPostWritesIt) {
  cursor.Open();
  EXPECT_TRUE(cursor.IsAtEnd());
  cursor.Edit();
  AsOrder(cursor.GetCurrentObject()).SetCustomer("Ann");
  AsOrder(cursor.GetCurrentObject()).SetPriority(1);
  cursor.Post();
  // The post writes the whole list, with quoted values, under the version line.
  EXPECT_EQ("FileVersion=1.0\n\n[Order]\n\nCustomer=\"Ann\"\nPriority=\"1\"\n", ReadBytes(path));

  cursor.Update();
  AsOrder(cursor.GetCurrentObject()).Lines().push_back(std::make_unique<Line>("Pen", 2));
  cursor.Post();
  // The second cursor has no class and needs the file to exist. Equality with the edited order
  // shows that the added line was written and read back.
  FWListCursor reopened;
  auto parsed = std::make_unique<FWParsedContext>(std::make_unique<FWIniParser>("1.0"));
  parsed->SetPath(path, true);
  reopened.SetContext(std::move(parsed));
  reopened.Open();
  EXPECT_TRUE(reopened.GetCurrentObject()->Equals(*cursor.GetCurrentObject()));
}

TEST_F(FWObjectCursorFileTest, ALoadFailureLeavesTheCursorClosed) {
  // Version 2.0 is refused. The parse failure is wrapped as a load failure, and the cursor stays
  // closed. After a valid file is written, the same cursor opens, and the unquoted value is
  // accepted.
  WriteBytes(path, "FileVersion=2.0\n");
  try {
    cursor.Open();
    FAIL() << "opened";
  } catch (const FWEOperationFailed& e) {
    EXPECT_EQ("load operation failed (parse operation failed (version not supported))",
              e.GetMessage());
  }
  EXPECT_EQ(FWObjectCursor::kClosed, cursor.GetState());
  WriteBytes(path, "FileVersion=1.0\n[Order]\nCustomer=Ann\n");
  cursor.Open();
  EXPECT_EQ(1u, cursor.GetCount());
}

TEST_F(FWObjectCursorFileTest, ASaveFailureKeepsTheEditOpen) {
  auto parsed = std::make_unique<FWParsedContext>(std::make_unique<FWIniParser>("1.0"));
  // The folder does not exist, so writing fails during Post. The insert stays open and can still
  // be cancelled, which leaves the list empty.
  const std::string missing = folder / "missing/orders.ini";
  parsed->SetPath(missing, false);
  cursor.SetContext(std::move(parsed));
  cursor.Open();
  cursor.Insert(MakeOrder("Ann", 1));
  try {
    cursor.Post();
    FAIL() << "posted";
  } catch (const FWEOperationFailed& e) {
    EXPECT_EQ("save operation failed (Cannot open file " + missing +
                  " mode=write (No such file or directory))",
              e.GetMessage());
  }
  EXPECT_EQ(FWObjectCursor::kInserting, cursor.GetState());
  cursor.Cancel();
  EXPECT_TRUE(cursor.IsAtEnd());
}

}  // namespace
