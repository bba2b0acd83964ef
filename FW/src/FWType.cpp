/*
 * Implements conversion to and from text, and comparison, for the nullable value types; FWVariant
 * owns a cloned value and forwards to it. Each comparison checks the other operand's dynamic type
 * first. A mismatch gives false, except in FWString, which throws. FWVariant forwards only when
 * both held values share one dynamic type.
 */
#include "FWType.h"

#include <climits>
#include <cstdlib>
#include <typeinfo>

#include "FWException.h"
#include "FWStringConverter.h"

// FWVariable<T>

template <>
std::string FWVariable<int>::ToString(const FWStringConverter& converter) const {
  // Null gives empty text, which FromString turns back into null.
  return isNull ? std::string() : converter.FormatInteger(value, 10);
}

template <>
void FWVariable<int>::FromString(std::string_view text, const FWStringConverter&) {
  if (text.empty()) {
    SetNull();
    return;
  }
  // strtol needs a NUL-terminated buffer, which a string_view need not be.
  const std::string terminated(text);
  // Base 0 reads "0x1A" as 26, "010" as 8 and "12abc" as 12; text with no leading number gives 0,
  // and the unread rest is ignored.
  const long parsed = std::strtol(terminated.c_str(), nullptr, 0);
  // The value is 32 bits wide; out-of-range text saturates as strtol does.
  SetValue(static_cast<int>(parsed < INT_MIN ? INT_MIN : parsed > INT_MAX ? INT_MAX : parsed));
}

template <>
std::string FWVariable<bool>::ToString(const FWStringConverter&) const {
  if (isNull) return std::string();
  return value ? "true" : "false";
}

template <>
void FWVariable<bool>::FromString(std::string_view text, const FWStringConverter&) {
  if (text.empty()) {
    SetNull();
    return;
  }
  // Only the first character counts: "yes" gives true, while "no", "2" and " true" give false.
  SetValue(std::string_view("tTyY1").find(text.front()) != std::string_view::npos);
}

template <class T>
bool FWVariable<T>::Less(const FWBaseType& other) const {
  // A foreign type or a null on either side makes every ordering comparison false, so !Less does
  // not imply GreaterEqual.
  const auto* o = dynamic_cast<const FWVariable<T>*>(&other);
  return o != nullptr && !isNull && !o->isNull && value < o->value;
}

template <class T>
bool FWVariable<T>::LessEqual(const FWBaseType& other) const {
  const auto* o = dynamic_cast<const FWVariable<T>*>(&other);
  return o != nullptr && !isNull && !o->isNull && value <= o->value;
}

template <class T>
bool FWVariable<T>::Greater(const FWBaseType& other) const {
  const auto* o = dynamic_cast<const FWVariable<T>*>(&other);
  return o != nullptr && !isNull && !o->isNull && value > o->value;
}

template <class T>
bool FWVariable<T>::GreaterEqual(const FWBaseType& other) const {
  const auto* o = dynamic_cast<const FWVariable<T>*>(&other);
  return o != nullptr && !isNull && !o->isNull && value >= o->value;
}

template <class T>
bool FWVariable<T>::Equal(const FWBaseType& other) const {
  const auto* o = dynamic_cast<const FWVariable<T>*>(&other);
  if (o == nullptr) return false;
  // SetNull keeps the old value, so that value is ignored once either side is null.
  if (isNull || o->isNull) return isNull && o->isNull;
  return value == o->value;
}

template <class T>
bool FWVariable<T>::NotEqual(const FWBaseType& other) const {
  const auto* o = dynamic_cast<const FWVariable<T>*>(&other);
  if (o == nullptr) return false;
  // A foreign type makes NotEqual false too, so it is not the negation of Equal.
  if (isNull || o->isNull) return isNull != o->isNull;
  return value != o->value;
}

template class FWVariable<int>;
template class FWVariable<bool>;

// FWString

std::string FWString::ToString(const FWStringConverter&) const { return *this; }

void FWString::FromString(std::string_view text, const FWStringConverter&) { assign(text); }

const std::string& FWString::Other(const FWBaseType& other) const {
  const auto* o = dynamic_cast<const FWString*>(&other);
  // Unlike FWVariable, a foreign type throws rather than comparing false.
  if (o == nullptr) FW_THROW(FWEBadCast, "FWString");
  return *o;
}

bool FWString::Less(const FWBaseType& other) const {
  // Compares through the std::string base, byte-wise: "" < "a" < "ab" < "b".
  return static_cast<const std::string&>(*this) < Other(other);
}

bool FWString::LessEqual(const FWBaseType& other) const {
  return static_cast<const std::string&>(*this) <= Other(other);
}

bool FWString::Greater(const FWBaseType& other) const {
  return static_cast<const std::string&>(*this) > Other(other);
}

bool FWString::GreaterEqual(const FWBaseType& other) const {
  return static_cast<const std::string&>(*this) >= Other(other);
}

bool FWString::Equal(const FWBaseType& other) const {
  return static_cast<const std::string&>(*this) == Other(other);
}

bool FWString::NotEqual(const FWBaseType& other) const {
  return static_cast<const std::string&>(*this) != Other(other);
}

// FWVariant

FWVariant::FWVariant(const FWVariant& other)
    : FWBaseType(other), held(other.held ? other.held->Clone() : nullptr) {}

FWVariant& FWVariant::operator=(const FWVariant& other) {
  // Clones, so the two never share a value; an empty source empties this one.
  if (this != &other) held = other.held ? other.held->Clone() : nullptr;
  return *this;
}

template <>
FWString FWVariant::As<FWString>() const {
  // A missing or differently typed value yields an empty FWString, which also reads as null, with
  // no exception.
  const auto* text = dynamic_cast<const FWString*>(held.get());
  return text != nullptr ? *text : FWString();
}

template <>
FWVariable<int> FWVariant::As<FWVariable<int>>() const {
  // An empty variant yields a null integer; only a held value of another type throws.
  if (held == nullptr) return FWVariable<int>();
  const auto* integer = dynamic_cast<const FWVariable<int>*>(held.get());
  if (integer == nullptr) FW_THROW(FWEBadCast, "FWInteger");
  return *integer;
}

std::string FWVariant::ToString(const FWStringConverter& converter) const {
  return held ? held->ToString(converter) : std::string();
}

void FWVariant::FromString(std::string_view text, const FWStringConverter& converter) {
  // With nothing held there is no type to parse into.
  if (held == nullptr) FW_THROW(FWECastFromNull);
  held->FromString(text, converter);
}

const FWBaseType* FWVariant::Comparable(const FWBaseType& other) const {
  const auto* o = dynamic_cast<const FWVariant*>(&other);
  if (o == nullptr || held == nullptr || o->held == nullptr) return nullptr;
  const FWBaseType& mine = *held;
  const FWBaseType& theirs = *o->held;
  // typeid of a reference gives the dynamic type; a held int against a held bool yields null, so
  // every comparison is false.
  return typeid(mine) == typeid(theirs) ? o->held.get() : nullptr;
}

bool FWVariant::Less(const FWBaseType& other) const {
  const FWBaseType* theirs = Comparable(other);
  return theirs != nullptr && held->Less(*theirs);
}

bool FWVariant::LessEqual(const FWBaseType& other) const {
  const FWBaseType* theirs = Comparable(other);
  return theirs != nullptr && held->LessEqual(*theirs);
}

bool FWVariant::Greater(const FWBaseType& other) const {
  const FWBaseType* theirs = Comparable(other);
  return theirs != nullptr && held->Greater(*theirs);
}

bool FWVariant::GreaterEqual(const FWBaseType& other) const {
  const FWBaseType* theirs = Comparable(other);
  return theirs != nullptr && held->GreaterEqual(*theirs);
}

bool FWVariant::Equal(const FWBaseType& other) const {
  const auto* o = dynamic_cast<const FWVariant*>(&other);
  if (o == nullptr) return false;
  // Only this side's emptiness is tested: empty against a held null integer is Equal, but
  // reversed, Comparable finds nothing held and gives false.
  if (held == nullptr) return o->IsNull();
  const FWBaseType* theirs = Comparable(other);
  return theirs != nullptr && held->Equal(*theirs);
}

bool FWVariant::NotEqual(const FWBaseType& other) const {
  const auto* o = dynamic_cast<const FWVariant*>(&other);
  if (o == nullptr) return false;
  if (held == nullptr) return !o->IsNull();
  const FWBaseType* theirs = Comparable(other);
  return theirs != nullptr && held->NotEqual(*theirs);
}
