#pragma once
// Object cursors: record-at-a-time, transactional access to a list of
// reflective objects (FWObject.h) kept in a storage context (FWContext.h).
//
// A cursor is closed until Open loads the list; it then browses, standing on
// one object (or past the last one). Insert adds a new object and Update
// starts changing the current one in place; Post validates the object and
// saves the whole list, Cancel restores the state from before the edit.
// Leaving an object that is being edited (Navigate, or Insert during an edit)
// posts or cancels the edit as the options postOnLeave and cancelOnLeave say,
// or is refused.
//
// Every operation that the state does not allow throws FWEOperationDenied
// naming the operation, with the reason "State: <state> at <position>/<count>"
// followed by a blank and the object class's name when one is set. Each
// operation publishes an event notification (FWPublishSubscribe.h) before
// and after its work; the codes are listed in FWObjectCursor::Event.
//
//   FWObjectCursor            the state machine over abstract storage steps
//   FWListCursor              keeps the objects in an in-memory list
//   FWObjectIndex<unsigned>   keys mapped to list positions, kept in step
//                             with the cursor's inserts and removals
//
// Ownership: a cursor owns its context, its list's objects and the backup of
// the object being edited. Thread rules: a cursor is used by one thread; its
// events reach subscribers synchronously on that thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FWContext.h"
#include "FWObject.h"
#include "FWPublishSubscribe.h"

class FWClass;

// Keys mapped to positions in a cursor's list. When an object is inserted at
// position p every position at or above p grows by one; when the object at p
// is removed its entries go and every position above p shrinks by one.
template <class Key>
class FWObjectIndex {
 public:
  void Add(const Key& key, unsigned position) { entries.emplace(key, position); }
  // The positions stored for key, in the order they were added.
  std::vector<unsigned> Find(const Key& key) const {
    std::vector<unsigned> positions;
    for (auto [it, end] = entries.equal_range(key); it != end; ++it)
      positions.push_back(it->second);
    return positions;
  }
  size_t Size() const { return entries.size(); }

  void Inserted(unsigned position) {
    for (auto& entry : entries) {
      if (entry.second >= position) ++entry.second;
    }
  }
  void Removed(unsigned position) {
    for (auto it = entries.begin(); it != entries.end();) {
      if (it->second == position) {
        it = entries.erase(it);
        continue;
      }
      if (it->second > position) --it->second;
      ++it;
    }
  }

 private:
  std::multimap<Key, unsigned> entries;
};

class FWObjectCursor : public FWPublisher {
 public:
  enum State : int32_t { kBrowsing = 0, kClosed = 1, kInserting = 2, kUpdating = 3 };

  // The codes of the event notifications. Each "Before" code is published
  // when the operation starts, after its permission check, and its partner
  // (14 below it) when the operation has done its work.
  enum Event : int32_t {
    kAfterCancelInsert = 0,
    kAfterCancelUpdate = 1,
    kAfterDelete = 6,
    kAfterInsert = 7,
    kAfterMoveEnd = 8,  // Append has moved past the last object
    kAfterOpen = 9,
    kAfterPostInsert = 10,
    kAfterPostUpdate = 11,
    kAfterUpdate = 12,
    kAfterValidate = 13,
    kBeforeCancelInsert = 14,
    kBeforeCancelUpdate = 15,
    kBeforeDelete = 20,
    kBeforeInsert = 21,
    kBeforeNavigate = 22,
    kBeforeOpen = 23,
    kBeforePostInsert = 24,  // after the validity check, before the save
    kBeforePostUpdate = 25,  // before the validity check
    kBeforeUpdate = 26,
    kBeforeValidate = 27,
    kRequestDelete = 28,
    kRequestInsert = 29,
    kRequestUpdate = 33,
  };

  FWObjectCursor();
  ~FWObjectCursor() override;

  // The class that objects must belong to; null accepts any object, but
  // then Insert needs an object to insert.
  void SetClass(FWClass* cls) { objectClass = cls; }
  FWClass* GetClass() const { return objectClass; }
  // The storage; deletes the previous one.
  void SetContext(std::unique_ptr<FWContext> newContext);
  FWContext* GetContext() const { return context.get(); }

  // Closed: loads the list and stands on its first object.
  void Open();
  // The number of objects; refused while closed.
  size_t GetCount();
  // The current object; refused when there is none.
  FWObject* GetCurrentObject();
  const FWObject* GetCurrentObject() const;
  // The current object as a T; FWEBadCast naming className when it is of
  // another class.
  template <class T>
  T& GetCurrent(const std::string& className) {
    return FWObjectCast<T>(*GetCurrentObject(), className);
  }

  // Moves past the last object and inserts object there (see Insert).
  virtual void Append(std::unique_ptr<FWObject> object);
  // An insert or an update is open.
  virtual bool IsEditing() const;
  virtual bool CanDelete() const;
  // CanUpdate when there is a current object, else CanInsert of a new one.
  virtual bool CanEdit();
  // Whether Insert(object) is allowed; with a null object, whether a new
  // object of the class can be inserted. Leaving an invalid edit with
  // postOnLeave validates it.
  virtual bool CanInsert(const FWObject* object);
  virtual bool CanNavigate();
  // While editing: validates the object and answers whether it may be posted.
  virtual bool IsValid();
  virtual bool HasCurrent() const;
  virtual bool CanUpdate() const;
  // Removes the current object and saves the list. During an insert it
  // cancels the insert instead; during an update it cancels the update first.
  virtual void Delete();
  // Update when there is a current object, else Insert of a new one.
  virtual void Edit();
  // Inserts object (null: a new object of the class) before the current one;
  // the new object becomes current and stays in the list while it is edited.
  // An open edit is posted or cancelled first as the options say.
  virtual void Insert(std::unique_ptr<FWObject> object);
  // Refused while the operation itself is allowed; otherwise publishes the
  // request event for a subscriber that may arrange for it.
  virtual void RequestDelete();
  virtual void RequestInsert();
  virtual void RequestUpdate();
  // Starts changing the current object in place (GetCurrentObject).
  virtual void Update();

  void Post();
  void Cancel();
  // Validates the inserted object and saves the list; FWECantPost when it is
  // invalid and acceptInvalid is false.
  void PostInsert();
  void PostUpdate();
  // Removes the inserted object without saving.
  void CancelInsert();
  // Gives the current object back the state it had when Update started.
  void CancelUpdate();
  // Prepares to leave the current object: posts a valid open edit with
  // postOnLeave, cancels an open edit with cancelOnLeave.
  void Navigate();
  // Collects the current object's validation messages (GetMessages).
  void Validate();
  // Closed, or the position is past the last object.
  bool IsAtEnd() const;

  State GetState() const { return state; }
  size_t GetPosition() const { return position; }
  const FWNotificationList& GetMessages() const { return messages; }
  FWObjectIndex<unsigned>& GetIndex() { return index; }

  // Options.
  bool canDelete = true;
  bool cancelOnLeave = false;
  bool postOnLeave = false;
  bool canInsert = true;
  bool canNavigate = true;
  bool acceptInvalid = false;  // posting is allowed when validation complains
  bool canUpdate = true;

 protected:
  // Storage steps, implemented by the storage the cursor keeps.
  // The current node becomes the first one; position is the caller's.
  virtual void MoveFirst() = 0;
  // Deletes the current object and its node without saving.
  virtual void RemoveCurrentUnsaved() = 0;
  // Deletes the current object and its node, then saves the list.
  virtual void RemoveCurrent() = 0;
  // The current node becomes the end; position is the caller's.
  virtual void MoveEnd() = 0;
  virtual size_t Count() const = 0;
  // The current object; null when past the last.
  virtual FWObject* Current() const = 0;
  // Inserts object before the current node; the new node becomes current.
  virtual void InsertNode(std::unique_ptr<FWObject> object) = 0;
  // Moves n steps and keeps position in step, stopping at the first object
  // and past the last one.
  virtual void MoveBy(std::ptrdiff_t steps) = 0;
  // Loads the objects of the class from the context and stands on the first.
  virtual void Load() = 0;
  virtual void Save() = 0;
  // Deletes the current object and puts object in its node.
  virtual void ReplaceCurrent(std::unique_ptr<FWObject> object) = 0;
  void MoveTo(size_t target);

  FWContext& Context() const;
  bool ContextIsReadOnly() const { return context == nullptr || context->IsReadOnly(); }

  State state = kClosed;
  size_t position = 0;
  size_t count = 0;
  bool countValid = false;

 private:
  [[noreturn]] void Deny(const std::string& operation) const;
  // An edit is open that leaving the current object would end.
  bool LeavingEndsEdit();
  // Posts or cancels an open edit as the options say.
  void LeaveEdit();
  void PublishEvent(Event event) { Publish(FWNotification(event)); }

  FWClass* objectClass = nullptr;  // not owned
  std::unique_ptr<FWContext> context;
  std::unique_ptr<FWObject> backup;  // the object before the open edit
  FWNotificationList messages;
  FWObjectIndex<unsigned> index;
};

class FWListCursor : public FWObjectCursor {
 public:
  FWListCursor();
  ~FWListCursor() override;

 protected:
  void MoveFirst() override;
  void RemoveCurrentUnsaved() override;
  void RemoveCurrent() override;
  void MoveEnd() override;
  size_t Count() const override;
  FWObject* Current() const override;
  void InsertNode(std::unique_ptr<FWObject> object) override;
  void MoveBy(std::ptrdiff_t steps) override;
  void Load() override;
  void Save() override;
  void ReplaceCurrent(std::unique_ptr<FWObject> object) override;

 private:
  FWObjectList objects;
  FWObjectList::iterator current;  // objects.end() when past the last
};
