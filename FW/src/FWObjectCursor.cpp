/*
 * Runs the cursor's state machine (closed, browsing, inserting, updating) over abstract storage
 * steps, and FWListCursor supplies those steps with a std::list and an iterator into it.
 * Operations first check permission through a Can query or the state and call Deny when refused.
 * They then publish the Before event, do their work through the storage steps, update state,
 * backup, count and index, and publish the After event. The count field caches Count() while
 * countValid is true, and Load, Insert, CancelInsert and Delete keep it in step. This class tracks
 * position, while only the storage steps move the list iterator.
 */
#include "FWObjectCursor.h"

#include <algorithm>
#include <iterator>

#include "FWClass.h"
#include "FWException.h"
#include "FWStringUtils.h"

namespace {

// The validation messages of an invalid object, for FWECantPost.
std::string JoinMessages(const FWNotificationList& messages) {
  // The texts are joined with ", " so that FWECantPost names every complaint in one string.
  FWStringUtils::StringList texts;
  for (const FWNotification& message : messages) texts.push_back(message.GetMessage());
  return FWStringUtils::Join(texts, ", ");
}

}  // namespace

// ---- FWObjectCursor ----

FWObjectCursor::FWObjectCursor() = default;

FWObjectCursor::~FWObjectCursor() = default;

void FWObjectCursor::SetContext(std::unique_ptr<FWContext> newContext) {
  context = std::move(newContext);
}

FWContext& FWObjectCursor::Context() const {
  FW_CHECK(context != nullptr);
  return *context;
}

// The reason uses the count field as it stands. For example, "State: 3 at 2/5" means updating the
// third of five objects, followed by a blank and the class name when a class is set.
void FWObjectCursor::Deny(const std::string& operation) const {
  std::string reason =
      FWStringUtils::Format("State: %d at %zu/%zu", static_cast<int>(state), position, count);
  if (objectClass != nullptr) reason += " " + objectClass->name;
  FW_THROW(FWEOperationDenied, operation, reason);
}

// ---- Queries ----

bool FWObjectCursor::IsEditing() const { return state == kInserting || state == kUpdating; }

// The state is tested first, so a closed cursor never asks the storage for its current object.
bool FWObjectCursor::HasCurrent() const { return state != kClosed && Current() != nullptr; }

bool FWObjectCursor::IsAtEnd() const {
  // The cached count is used when valid, else the storage is asked. With 4 objects, the cursor is
  // at the end only at position 4, past the last one.
  return state == kClosed || (countValid ? count : Count()) == position;
}

bool FWObjectCursor::LeavingEndsEdit() {
  // IsValid runs Validate, so this query refreshes messages and publishes the validate events
  // whenever postOnLeave is tested, that is, when cancelOnLeave is false.
  return IsEditing() && (cancelOnLeave || (postOnLeave && IsValid()));
}

bool FWObjectCursor::CanDelete() const { return canDelete && HasCurrent() && !ContextIsReadOnly(); }

bool FWObjectCursor::CanEdit() { return HasCurrent() ? CanUpdate() : CanInsert(nullptr); }

bool FWObjectCursor::CanInsert(const FWObject* object) {
  // With an object given, it must belong to the cursor's class when one is set. Without one, a
  // class is needed to create the new object.
  const bool classFits = object != nullptr ? objectClass == nullptr || IsKindOf(objectClass, object)
                                           : objectClass != nullptr;
  return classFits && canInsert && (state == kBrowsing || LeavingEndsEdit()) &&
         !ContextIsReadOnly();
}

bool FWObjectCursor::CanNavigate() {
  // Allowed while browsing, or when leaving would post or cancel the open edit.
  return canNavigate && (state == kBrowsing || LeavingEndsEdit());
}

bool FWObjectCursor::IsValid() {
  // Outside an edit this answers false without validating.
  if (!IsEditing()) return false;
  Validate();
  return messages.empty() || acceptInvalid;
}

bool FWObjectCursor::CanUpdate() const {
  return canUpdate && state == kBrowsing && Current() != nullptr && !ContextIsReadOnly();
}

// ---- Opening and reading ----

void FWObjectCursor::Open() {
  // Open is allowed only from closed, so a second Open is refused.
  if (state != kClosed) Deny("Open");
  PublishEvent(kBeforeOpen);
  // State changes only after Load, so a Load that throws leaves the cursor closed with countValid
  // false.
  countValid = false;
  Load();
  // MoveFirst leaves the position to the caller, so it is reset here to match the first object.
  position = 0;
  state = kBrowsing;
  PublishEvent(kAfterOpen);
}

size_t FWObjectCursor::GetCount() {
  if (state == kClosed) Deny("GetCount");
  return countValid ? count : Count();
}

FWObject* FWObjectCursor::GetCurrentObject() {
  if (!HasCurrent()) Deny("GetCurrentObject");
  return Current();
}

const FWObject* FWObjectCursor::GetCurrentObject() const {
  if (!HasCurrent()) Deny("GetCurrentObject");
  return Current();
}

void FWObjectCursor::Validate() {
  PublishEvent(kBeforeValidate);
  // The list is cleared first so that messages from an earlier validation never linger. With no
  // current object it stays empty.
  messages.clear();
  if (HasCurrent()) Current()->Validate(messages);
  PublishEvent(kAfterValidate);
}

void FWObjectCursor::MoveTo(size_t target) {
  // The target is turned into a relative step; for example, from position 5 to 2 is MoveBy(-3).
  // MoveBy clamps targets beyond the end.
  MoveBy(static_cast<std::ptrdiff_t>(target) - static_cast<std::ptrdiff_t>(position));
}

// ---- Moving ----

void FWObjectCursor::LeaveEdit() {
  if (!IsEditing()) return;
  // An invalid edit with postOnLeave falls through to cancelOnLeave. With neither option, the edit
  // stays open.
  if (postOnLeave && IsValid()) {
    Post();
  } else if (cancelOnLeave) {
    Cancel();
  }
}

void FWObjectCursor::Navigate() {
  // Permission is checked before the Before event, so a refused move publishes nothing.
  if (!CanNavigate()) Deny("Navigate");
  PublishEvent(kBeforeNavigate);
  // This only prepares to leave; moving is left to the caller.
  LeaveEdit();
}

void FWObjectCursor::Append(std::unique_ptr<FWObject> object) {
  Navigate();
  // MoveEnd leaves the position to the caller. It is therefore set here to the count, for example
  // 5 for five objects, so that Insert lands past the last one.
  MoveEnd();
  position = countValid ? count : Count();
  PublishEvent(kAfterMoveEnd);
  Insert(std::move(object));
}

// ---- Editing ----

void FWObjectCursor::Edit() {
  if (HasCurrent()) {
    Update();
  } else {
    Insert(nullptr);
  }
}

void FWObjectCursor::Insert(std::unique_ptr<FWObject> object) {
  // This is checked before LeaveEdit, so a refused insert leaves an open edit untouched.
  if (!CanInsert(object.get())) Deny("Insert");
  PublishEvent(kBeforeInsert);
  LeaveEdit();
  if (object == nullptr) {
    FW_CHECK(objectClass != nullptr);
    object = objectClass->CreateObject();
    FW_CHECK(object != nullptr);
  }
  // InsertNode places the object before the current node, at the current position, so the position
  // needs no change.
  InsertNode(std::move(object));
  if (countValid) ++count;
  backup = Current()->Clone();
  state = kInserting;
  // Entries at or above the new object's position move up by one. For example, inserting at 2
  // turns stored positions 2 and 4 into 3 and 5, while 1 stays.
  index.Inserted(static_cast<unsigned>(position));
  PublishEvent(kAfterInsert);
}

void FWObjectCursor::Update() {
  if (!CanUpdate()) Deny("Update");
  PublishEvent(kBeforeUpdate);
  FW_CHECK(Current() != nullptr);
  // This clone, taken before any change, is what CancelUpdate restores.
  backup = Current()->Clone();
  state = kUpdating;
  PublishEvent(kAfterUpdate);
}

void FWObjectCursor::Post() {
  if (state == kInserting) {
    PostInsert();
  } else if (state == kUpdating) {
    PostUpdate();
  } else {
    Deny("Post");
  }
}

void FWObjectCursor::PostInsert() {
  if (state != kInserting) Deny("PostInsert");
  // An invalid object throws with the state still kInserting, so the edit stays open to be fixed
  // or cancelled.
  if (!IsValid()) FW_THROW(FWECantPost, JoinMessages(messages));
  PublishEvent(kBeforePostInsert);
  // Save writes the whole list. If it throws, state and backup are kept and the edit remains open.
  Save();
  backup.reset();
  state = kBrowsing;
  PublishEvent(kAfterPostInsert);
}

void FWObjectCursor::PostUpdate() {
  if (state != kUpdating) Deny("PostUpdate");
  PublishEvent(kBeforePostUpdate);
  if (!IsValid()) FW_THROW(FWECantPost, JoinMessages(messages));
  Save();
  backup.reset();
  state = kBrowsing;
  PublishEvent(kAfterPostUpdate);
}

void FWObjectCursor::Cancel() {
  if (state == kInserting) {
    CancelInsert();
  } else if (state == kUpdating) {
    CancelUpdate();
  } else {
    Deny("Cancel");
  }
}

void FWObjectCursor::CancelInsert() {
  if (state != kInserting) Deny("CancelInsert");
  PublishEvent(kBeforeCancelInsert);
  // The inserted object was never saved, so the stored list needs no rewrite.
  RemoveCurrentUnsaved();
  if (countValid) --count;
  backup.reset();
  // The removed object's entries go and positions above it shrink, undoing the shift that Insert
  // made.
  index.Removed(static_cast<unsigned>(position));
  state = kBrowsing;
  PublishEvent(kAfterCancelInsert);
}

void FWObjectCursor::CancelUpdate() {
  if (state != kUpdating) Deny("CancelUpdate");
  PublishEvent(kBeforeCancelUpdate);
  FW_CHECK(Current() != nullptr && backup != nullptr);
  // Assign copies the backup into the existing object, so pointers to the current object stay
  // valid.
  Current()->Assign(*backup);
  backup.reset();
  state = kBrowsing;
  PublishEvent(kAfterCancelUpdate);
}

void FWObjectCursor::Delete() {
  if (!CanDelete()) Deny("Delete");
  PublishEvent(kBeforeDelete);
  // An unsaved insert is undone rather than deleted, and kAfterDelete is not published.
  if (state == kInserting) {
    CancelInsert();
    return;
  }
  // Cancelling an open update releases its backup and returns to browsing before the removal.
  if (state == kUpdating) CancelUpdate();
  // The object is gone from the list even when saving the rest fails.
  countValid = false;
  // If RemoveCurrent throws while saving, countValid stays false, so later queries ask Count()
  // instead of using the old count.
  RemoveCurrent();
  count = Count();
  countValid = true;
  // The position is unchanged: in FWListCursor, the removed node's successor becomes current at
  // the same position.
  index.Removed(static_cast<unsigned>(position));
  PublishEvent(kAfterDelete);
}

void FWObjectCursor::RequestDelete() {
  // The check is refused when the operation is allowed, so the request event reaches subscribers
  // only when a direct Delete would be denied.
  if (CanDelete()) Deny("RequestDelete");
  PublishEvent(kRequestDelete);
}

void FWObjectCursor::RequestInsert() {
  if (CanInsert(nullptr)) Deny("RequestInsert");
  PublishEvent(kRequestInsert);
}

void FWObjectCursor::RequestUpdate() {
  if (CanUpdate()) Deny("RequestUpdate");
  PublishEvent(kRequestUpdate);
}

// ---- FWListCursor ----

FWListCursor::FWListCursor() : current(objects.end()) {}

FWListCursor::~FWListCursor() = default;

void FWListCursor::MoveFirst() { current = objects.begin(); }

void FWListCursor::MoveEnd() { current = objects.end(); }

size_t FWListCursor::Count() const { return objects.size(); }

FWObject* FWListCursor::Current() const {
  // The end iterator stands for the position past the last object.
  return current == objects.end() ? nullptr : current->get();
}

void FWListCursor::RemoveCurrentUnsaved() {
  FW_CHECK(current != objects.end());
  // erase answers the following node, so the next object, or the end, becomes current at the same
  // position.
  current = objects.erase(current);
}

void FWListCursor::RemoveCurrent() {
  RemoveCurrentUnsaved();
  Save();
}

void FWListCursor::InsertNode(std::unique_ptr<FWObject> object) {
  // insert answers the new node, which becomes current in front of the old current one.
  current = objects.insert(current, std::move(object));
}

void FWListCursor::MoveBy(std::ptrdiff_t steps) {
  const auto from = static_cast<std::ptrdiff_t>(position);
  // The target is clamped to 0..size so the position and the iterator stay in step. For example,
  // at 3 of 5 objects, +10 goes to 5 (past the last) and -7 goes to 0.
  const std::ptrdiff_t to =
      std::clamp(from + steps, std::ptrdiff_t{0}, static_cast<std::ptrdiff_t>(objects.size()));
  // A list iterator advances node by node, so a move costs time in proportion to its distance.
  std::advance(current, to - from);
  position = static_cast<size_t>(to);
}

void FWListCursor::Load() {
  Context().LoadObjects(objects);
  if (GetClass() != nullptr) {
    // Only objects with a registered class of the cursor's class are kept. With no class set,
    // every loaded object stays.
    objects.remove_if([this](const std::unique_ptr<FWObject>& object) {
      return object->GetClass() == nullptr || !IsKindOf(GetClass(), object.get());
    });
  }
  count = objects.size();
  countValid = true;
  MoveFirst();
}

void FWListCursor::Save() { Context().SaveObjects(objects); }

void FWListCursor::ReplaceCurrent(std::unique_ptr<FWObject> object) {
  FW_CHECK(current != objects.end() && object != nullptr);
  *current = std::move(object);
}
