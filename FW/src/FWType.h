#pragma once
// The nullable value types of the object model. Every reflected member is read
// and written through them (FWMember.h):
//   FWVariable<int>   "FWInteger", a nullable 32-bit integer
//   FWVariable<bool>  a nullable flag (used inside the member descriptors)
//   FWString          "FWString", a byte string that is null when empty
//   FWVariant         owns one value of any of these types, or none
// Each converts to and from text through a string converter and compares
// with a value of its own type.
//
// Thread rules: plain values; each holder owns its copy.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class FWStringConverter;

class FWBaseType {
 public:
  FWBaseType() = default;
  FWBaseType(const FWBaseType&) = default;
  FWBaseType& operator=(const FWBaseType&) = default;
  virtual ~FWBaseType() = default;

  virtual void SetNull() = 0;
  // A new copy, owned by the caller.
  virtual std::unique_ptr<FWBaseType> Clone() const = 0;
  // The text form; a null value gives the empty text.
  virtual std::string ToString(const FWStringConverter& converter) const = 0;
  virtual bool IsNull() const = 0;
  virtual void FromString(std::string_view text, const FWStringConverter& converter) = 0;
  virtual bool Less(const FWBaseType& other) const = 0;
  virtual bool LessEqual(const FWBaseType& other) const = 0;
  virtual bool Greater(const FWBaseType& other) const = 0;
  virtual bool GreaterEqual(const FWBaseType& other) const = 0;
  virtual bool Equal(const FWBaseType& other) const = 0;
  virtual bool NotEqual(const FWBaseType& other) const = 0;
};

// A nullable int or bool. Compared with a value of any other type, every
// comparison (NotEqual too) is false. Ordering comparisons are false when
// either side is null; Equal holds for two nulls, NotEqual for one null.
//   int:  ToString gives decimal digits; FromString of an empty text makes
//         the value null, any other text gives what strtol with base 0 gives
//         (0 for text without a number), limited to 32 bits.
//   bool: ToString gives "true" or "false"; FromString of an empty text
//         makes the value null, any other text is true exactly when its
//         first character is one of "tTyY1".
template <class T>
class FWVariable : public FWBaseType {
 public:
  FWVariable() = default;
  // Implicit, so that a T converts to a non-null value.
  FWVariable(T value) : isNull(false), value(value) {}

  T GetValue() const { return value; }  // meaningful when not null
  void SetValue(T newValue) {
    value = newValue;
    isNull = false;
  }

  void SetNull() override { isNull = true; }
  std::unique_ptr<FWBaseType> Clone() const override {
    return std::make_unique<FWVariable<T>>(*this);
  }
  std::string ToString(const FWStringConverter& converter) const override;
  bool IsNull() const override { return isNull; }
  void FromString(std::string_view text, const FWStringConverter& converter) override;
  bool Less(const FWBaseType& other) const override;
  bool LessEqual(const FWBaseType& other) const override;
  bool Greater(const FWBaseType& other) const override;
  bool GreaterEqual(const FWBaseType& other) const override;
  bool Equal(const FWBaseType& other) const override;
  bool NotEqual(const FWBaseType& other) const override;

 private:
  bool isNull = true;
  T value{};
};

template <>
std::string FWVariable<int>::ToString(const FWStringConverter& converter) const;
template <>
void FWVariable<int>::FromString(std::string_view text, const FWStringConverter& converter);
template <>
std::string FWVariable<bool>::ToString(const FWStringConverter& converter) const;
template <>
void FWVariable<bool>::FromString(std::string_view text, const FWStringConverter& converter);

extern template class FWVariable<int>;
extern template class FWVariable<bool>;

// A byte string, null exactly when empty. Compared with a value of another
// type, every comparison throws FWEBadCast ("FWString"); otherwise the
// comparison is byte-wise, so the empty string is below every other string.
class FWString : public FWBaseType, public std::string {
 public:
  FWString() = default;
  // Implicit, as between texts.
  FWString(std::string text) : std::string(std::move(text)) {}
  FWString(const char* text) : std::string(text) {}

  void SetNull() override { clear(); }
  std::unique_ptr<FWBaseType> Clone() const override { return std::make_unique<FWString>(*this); }
  // The string itself; the converter is not used.
  std::string ToString(const FWStringConverter& converter) const override;
  bool IsNull() const override { return empty(); }
  void FromString(std::string_view text, const FWStringConverter& converter) override;
  bool Less(const FWBaseType& other) const override;
  bool LessEqual(const FWBaseType& other) const override;
  bool Greater(const FWBaseType& other) const override;
  bool GreaterEqual(const FWBaseType& other) const override;
  bool Equal(const FWBaseType& other) const override;
  bool NotEqual(const FWBaseType& other) const override;

 private:
  const std::string& Other(const FWBaseType& other) const;
};

// Owns one value of any value type, or none. Copying clones the held value.
// It is null when it holds nothing or a null value.
//
// Comparisons need another FWVariant (otherwise false) and compare the held
// values by the held type's rules when both hold values of the same type;
// values of different types compare false. Ordering comparisons are false
// when either side holds nothing. An empty variant is Equal to a variant that
// holds nothing or a null value, and NotEqual to one holding a non-null
// value; a variant holding a value, even a null one, is neither Equal nor
// NotEqual to one holding nothing.
class FWVariant : public FWBaseType {
 public:
  FWVariant() = default;
  // Holds a clone of value (reflection builds variants from member values).
  explicit FWVariant(const FWBaseType& value) : held(value.Clone()) {}
  FWVariant(const FWVariant& other);
  FWVariant& operator=(const FWVariant& other);
  FWVariant(FWVariant&&) = default;
  FWVariant& operator=(FWVariant&&) = default;

  // The held value, or null.
  const FWBaseType* GetHeld() const { return held.get(); }

  // The held value as T:
  //   FWString         the held string, or the empty string when the variant
  //                    holds nothing or another type;
  //   FWVariable<int>  the held integer, a null one when the variant holds
  //                    nothing; another type throws FWEBadCast ("FWInteger").
  template <class T>
  T As() const;

  // Destroys the held value.
  void SetNull() override { held.reset(); }
  // A new variant holding a clone of the held value (or nothing).
  std::unique_ptr<FWBaseType> Clone() const override { return std::make_unique<FWVariant>(*this); }
  // The held value's text, or the empty text.
  std::string ToString(const FWStringConverter& converter) const override;
  bool IsNull() const override { return held == nullptr || held->IsNull(); }
  // Forwards to the held value; with none, throws FWECastFromNull.
  void FromString(std::string_view text, const FWStringConverter& converter) override;
  bool Less(const FWBaseType& other) const override;
  bool LessEqual(const FWBaseType& other) const override;
  bool Greater(const FWBaseType& other) const override;
  bool GreaterEqual(const FWBaseType& other) const override;
  bool Equal(const FWBaseType& other) const override;
  bool NotEqual(const FWBaseType& other) const override;

 private:
  // The other variant's held value when both hold values of the same type.
  const FWBaseType* Comparable(const FWBaseType& other) const;

  std::unique_ptr<FWBaseType> held;
};

template <>
FWString FWVariant::As<FWString>() const;
template <>
FWVariable<int> FWVariant::As<FWVariable<int>>() const;
