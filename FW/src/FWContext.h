#pragma once
// FWContext: the abstract storage of lists of reflective objects (FWObject.h)
// behind an object cursor (FWObjectCursor.h). A context loads and saves a
// whole list, or a single object, at a time; FWParsedContext is the
// implementation over a text file.
//
// Thread rules: a context is used by one thread at a time.

#include "FWObject.h"

class FWContext {
 public:
  FWContext() = default;
  virtual ~FWContext();
  FWContext(const FWContext&) = delete;
  FWContext& operator=(const FWContext&) = delete;

  // Whether objects stored here may not be changed; a cursor then refuses
  // every change.
  virtual bool IsReadOnly() const = 0;
  // Replaces the objects of the list (deleting them) with the stored ones.
  virtual void LoadObjects(FWObjectList& objects) = 0;
  // Stores the objects of the list in place of what was stored.
  virtual void SaveObjects(const FWObjectList& objects) = 0;
  // Sets object from the first stored object, or resets it to a default
  // instance of its class when none is stored.
  virtual void LoadObject(FWObject& object) = 0;
  // Stores object alone.
  virtual void SaveObject(const FWObject& object) = 0;
};
