#pragma once
// FWObject: the root of the reflective object model. A persistent class
// derives from it, overrides NewInstance, Clone, Assign, Equals, both
// CastFrom forms and GetClass, and registers an FWTypedClass descriptor with
// its members (FWClass.h); INI persistence and object cursors then create,
// read, write and compare its objects through the descriptor alone.
//
// The usual overrides of a class T registered as "T":
//   NewInstance   return std::make_unique<T>();
//   Clone         return std::make_unique<T>(*this);
//   Assign        const T& o = FWObjectCast<T>(other, "T"); if (&o != this) copy the fields
//   Equals        const T& o = FWObjectCast<T>(other, "T");
//                 return FWObject::Equals(o) && every field in declaration order is equal;
//   CastFrom      return dynamic_cast<const T*>(object);  (and the non-const form)
//   GetClass      return FWTypedClass<T>::Instance();
//
// Thread rules: an object is used by one thread at a time.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "FWException.h"
#include "FWNotification.h"

class FWClass;

using FWNotificationList = std::vector<FWNotification>;

class FWObject {
 public:
  FWObject() = default;
  FWObject(const FWObject&) = default;
  FWObject& operator=(const FWObject&) = default;
  virtual ~FWObject() = default;

  // A new default-constructed object of the same class.
  virtual std::unique_ptr<FWObject> NewInstance() const = 0;
  // A new copy of this object.
  virtual std::unique_ptr<FWObject> Clone() const = 0;
  // Copies other's state into this object; throws FWEBadCast when other is of
  // another class.
  virtual void Assign(const FWObject& other);
  // Compares the state; throws FWEBadCast when other is of another class.
  virtual bool Equals(const FWObject& other) const;
  // The object as this object's class, or null.
  virtual const FWObject* CastFrom(const FWObject* object) const;
  virtual FWObject* CastFrom(FWObject* object) const;
  // Discards contained parts; called on every object the INI reader creates
  // before it reads the object's members.
  virtual void Clear();
  // The registered descriptor of the object's class, or null.
  virtual FWClass* GetClass() const;
  // Adds a notification for each thing that makes the object invalid.
  virtual void Validate(FWNotificationList& messages) const;
};

// A list of reflective objects; the list owns them.
using FWObjectList = std::list<std::unique_ptr<FWObject>>;

// The object as a T, or FWEBadCast naming className when it is another class.
template <class T>
const T& FWObjectCast(const FWObject& object, const std::string& className) {
  const T* result = dynamic_cast<const T*>(&object);
  if (result == nullptr) FW_THROW(FWEBadCast, className);
  return *result;
}

template <class T>
T& FWObjectCast(FWObject& object, const std::string& className) {
  T* result = dynamic_cast<T*>(&object);
  if (result == nullptr) FW_THROW(FWEBadCast, className);
  return *result;
}
