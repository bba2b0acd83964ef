#pragma once
// FWMember: the descriptor of one value member of a reflective class. It
// reads and writes the member in any instance of the class, as text or as a
// value type (FWType.h), without the caller knowing the concrete class.
//   FWTypedClassMember<T, C>  member of type T (FWString or FWVariable<int>)
//                             of class C, accessed through a getter and a
//                             setter of C
//   FWDummyMember             a search key carrying only a name
//
// Descriptors belong to their class (FWClass.h). Thread rules: built once at
// start-up; then used by one thread (the main thread) at a time.

#include <memory>
#include <string>
#include <string_view>

#include "FWException.h"
#include "FWMemberDescription.h"
#include "FWObject.h"
#include "FWType.h"

class FWClass;
class FWStringConverter;

class FWMember : public FWObject, public FWMemberDescription {
 public:
  FWMember(FWString name, FWClass* owner, FWString typeName, FWVariable<int> storage,
           FWVariable<bool> flag);

  // A descriptor cannot be instantiated or cloned generically: both throw
  // FWEBadCast ("FWMember").
  std::unique_ptr<FWObject> NewInstance() const override;
  std::unique_ptr<FWObject> Clone() const override;
  // Copy and compare every field; another class throws FWEBadCast ("FWMember").
  void Assign(const FWObject& other) override;
  bool Equals(const FWObject& other) const override;
  const FWObject* CastFrom(const FWObject* object) const override;
  FWObject* CastFrom(FWObject* object) const override;

  // The typed operations on the member of object. An object of another class
  // throws FWEBadCast naming the member's class; a value of another type
  // (GetValueInto, SetValueFrom) throws FWEBadCast naming the member's type.
  virtual std::string ToString(const FWObject& object,
                               const FWStringConverter& converter) const = 0;
  // A variant holding a copy of the value.
  virtual FWVariant GetValue(const FWObject& object) const = 0;
  virtual void FromString(FWObject& object, std::string_view text,
                          const FWStringConverter& converter) const = 0;
  virtual void SetValue(FWObject& object, const FWVariant& value) const = 0;
  // Copies the value into value, which must be of the member's type.
  virtual void GetValueInto(const FWObject& object, FWBaseType& value) const = 0;
  virtual bool IsNull(const FWObject& object) const = 0;
  // Sets the member from value, which must be of the member's type.
  virtual void SetValueFrom(FWObject& object, const FWBaseType& value) const = 0;

 protected:
  // The registered name of the declaring class.
  std::string OwnerName() const;
};

template <class T, class C>
class FWTypedClassMember : public FWMember {
 public:
  using Getter = T (C::*)() const;
  using Setter = void (C::*)(const T&);

  FWTypedClassMember(FWString name, FWClass* owner, FWString typeName, FWVariable<int> storage,
                     FWVariable<bool> flag, Getter getter, Setter setter)
      : FWMember(std::move(name), owner, std::move(typeName), storage, flag),
        getter(getter),
        setter(setter) {
    FW_CHECK(getter != nullptr && setter != nullptr);
  }

  std::string ToString(const FWObject& object, const FWStringConverter& converter) const override {
    return (Target(object).*getter)().ToString(converter);
  }
  FWVariant GetValue(const FWObject& object) const override {
    return FWVariant((Target(object).*getter)());
  }
  void FromString(FWObject& object, std::string_view text,
                  const FWStringConverter& converter) const override {
    C& target = Target(object);
    T value;
    value.FromString(text, converter);
    (target.*setter)(value);
  }
  void SetValue(FWObject& object, const FWVariant& value) const override {
    C& target = Target(object);
    (target.*setter)(value.As<T>());
  }
  void GetValueInto(const FWObject& object, FWBaseType& value) const override {
    const C& target = Target(object);
    Value(value) = (target.*getter)();
  }
  bool IsNull(const FWObject& object) const override { return (Target(object).*getter)().IsNull(); }
  void SetValueFrom(FWObject& object, const FWBaseType& value) const override {
    C& target = Target(object);
    (target.*setter)(Value(value));
  }

 private:
  const C& Target(const FWObject& object) const {
    const C* target = dynamic_cast<const C*>(&object);
    if (target == nullptr) FW_THROW(FWEBadCast, OwnerName());
    return *target;
  }
  C& Target(FWObject& object) const {
    return const_cast<C&>(Target(static_cast<const FWObject&>(object)));
  }
  const T& Value(const FWBaseType& value) const {
    const T* typed = dynamic_cast<const T*>(&value);
    if (typed == nullptr) FW_THROW(FWEBadCast, typeName);
    return *typed;
  }
  T& Value(FWBaseType& value) const {
    return const_cast<T&>(Value(static_cast<const FWBaseType&>(value)));
  }

  Getter getter;
  Setter setter;
};

// A search key: reads as an empty, null value and ignores writes.
class FWDummyMember : public FWMember {
 public:
  explicit FWDummyMember(FWString name);

  std::string ToString(const FWObject& object, const FWStringConverter& converter) const override;
  FWVariant GetValue(const FWObject& object) const override;
  void FromString(FWObject& object, std::string_view text,
                  const FWStringConverter& converter) const override;
  void SetValue(FWObject& object, const FWVariant& value) const override;
  void GetValueInto(const FWObject& object, FWBaseType& value) const override;
  bool IsNull(const FWObject& object) const override;
  void SetValueFrom(FWObject& object, const FWBaseType& value) const override;
};
