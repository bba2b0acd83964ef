/*
 * Unit tests for the framework's value types: integer and flag variables, strings, and the variant
 * wrapper. They check string conversion, null state, cloning and the six comparison operations.
 * Every conversion goes through one shared converter in fixed mode. Comparisons turns the six
 * comparison results into one letter code, so each table row states the whole expected outcome in
 * a single string. Exceptions are checked by type and message, and in one place also by the source
 * file recorded in them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "FWException.h"
#include "FWStringConverter.h"
#include "FWType.h"

namespace {

// Every FromString and ToString call in this file passes this one converter, so all expected texts
// below are the results in fixed mode.
const FWStringConverter converter(FWStringConverter::Mode::Fixed);

// The variable starts at 99 rather than null. A case that reads as 0 (such as "abc") therefore
// proves FromString overwrote the value, and the null result for the empty text proves FromString
// cleared it.
FWVariable<int> IntegerFrom(const std::string& text) {
  FWVariable<int> value(99);
  value.FromString(text, converter);
  return value;
}

// The variable starts at true, so any false or null result can only come from FromString.
FWVariable<bool> FlagFrom(const std::string& text) {
  FWVariable<bool> value(true);
  value.FromString(text, converter);
  return value;
}

// The six comparisons of a against b as "LlGgEN" letters, '-' for false.
std::string Comparisons(const FWBaseType& a, const FWBaseType& b) {
  // Letters are appended in a fixed order: Less, LessEqual, Greater, GreaterEqual, Equal,
  // NotEqual. A letter's position alone names its operation. For example, integers 1 against 2
  // give "Ll---N".
  std::string result;
  result += a.Less(b) ? 'L' : '-';
  result += a.LessEqual(b) ? 'l' : '-';
  result += a.Greater(b) ? 'G' : '-';
  result += a.GreaterEqual(b) ? 'g' : '-';
  result += a.Equal(b) ? 'E' : '-';
  result += a.NotEqual(b) ? 'N' : '-';
  return result;
}

}  // namespace

// The table fixes the expected parse rules. A "0x" prefix reads hexadecimal and a leading 0 reads
// octal ("012" gives 10). Reading stops at the first non-digit ("12abc" gives 12). Text without
// digits gives 0, not null. Leading blanks and a sign are accepted. Values out of range clamp to
// INT_MAX or INT_MIN. Only the empty text yields null.
TEST(FWVariable, IntegerFromString) {
  const struct {
    const char* text;
    bool isNull;
    int value;
  } cases[] = {
      {"", true, 0},
      {"0x1F", false, 31},
      {"012", false, 10},
      {"12abc", false, 12},
      {"abc", false, 0},
      {"  -42", false, -42},
      {"+7", false, 7},
      {"0x", false, 0},
      {"2147483647", false, INT_MAX},
      {"-2147483648", false, INT_MIN},
      {"99999999999", false, INT_MAX},
      {"-99999999999", false, INT_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const FWVariable<int> value = IntegerFrom(c.text);
    EXPECT_EQ(c.isNull, value.IsNull());
    // For null cases the value column is ignored and only IsNull is checked.
    if (!c.isNull) {
      EXPECT_EQ(c.value, value.GetValue());
    }
  }
}

// A default-constructed integer and one read from the empty text both write the empty text.
// INT_MIN is included because its magnitude does not fit in an int.
TEST(FWVariable, IntegerToString) {
  EXPECT_EQ("", FWVariable<int>().ToString(converter));
  EXPECT_EQ("0", FWVariable<int>(0).ToString(converter));
  EXPECT_EQ("1234567", FWVariable<int>(1234567).ToString(converter));
  EXPECT_EQ("-17", FWVariable<int>(-17).ToString(converter));
  EXPECT_EQ("-2147483648", FWVariable<int>(INT_MIN).ToString(converter));
  EXPECT_EQ("", IntegerFrom("").ToString(converter));
}

// Several spellings are accepted, with both upper and lower case letters ("Y", "n"). " 1" with a
// leading blank reads as false, not as true or null, unlike integers, which skip leading blanks.
// Output is "true", "false", or the empty text for null.
TEST(FWVariable, FlagFromAndToString) {
  const struct {
    const char* text;
    bool isNull;
    bool value;
    const char* output;
  } cases[] = {
      {"", true, false, ""},         {"Y", false, true, "true"},   {"yes", false, true, "true"},
      {"true", false, true, "true"}, {"T", false, true, "true"},   {"1", false, true, "true"},
      {"n", false, false, "false"},  {"0", false, false, "false"}, {"false", false, false, "false"},
      {" 1", false, false, "false"},
  };
  for (const auto& c : cases) {
    // Quotes in the trace make the empty and " 1" cases distinguishable in failure output.
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const FWVariable<bool> value = FlagFrom(c.text);
    EXPECT_EQ(c.isNull, value.IsNull());
    if (!c.isNull) {
      EXPECT_EQ(c.value, value.GetValue());
    }
    EXPECT_EQ(c.output, value.ToString(converter));
  }
}

// Variables of one type compare by value, and false orders before true. A null operand makes all
// four orderings false. Equal is then true only when both sides are null, and NotEqual is true
// otherwise. Operands of different types, such as integer against flag or against string, give all
// six false instead of throwing.
TEST(FWVariable, Comparisons) {
  const FWVariable<int> null;
  const FWVariable<int> one(1);
  const FWVariable<int> two(2);
  const FWVariable<bool> flag(true);
  const FWString text("1");
  const struct {
    const char* name;
    const FWBaseType& a;
    const FWBaseType& b;
    const char* expected;
  } cases[] = {
      {"one against two", one, two, "Ll---N"},
      {"two against one", two, one, "--Gg-N"},
      {"one against one", one, one, "-l-gE-"},
      {"null against null", null, null, "----E-"},
      {"null against one", null, one, "-----N"},
      {"one against null", one, null, "-----N"},
      {"integer against flag", one, flag, "------"},
      {"integer against string", one, text, "------"},
      {"false against true", FWVariable<bool>(false), flag, "Ll---N"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Comparisons(c.a, c.b));
  }
}

// Clone is taken before SetNull. The copy still writing "5" afterwards shows it is a separate
// object of the same dynamic type.
TEST(FWVariable, SetNullAndClone) {
  FWVariable<int> value(5);
  const std::unique_ptr<FWBaseType> copy = value.Clone();
  value.SetNull();

  EXPECT_TRUE(value.IsNull());
  // ASSERT ends the test here if the clone has the wrong type, so the dereference below is not
  // reached.
  ASSERT_NE(nullptr, dynamic_cast<FWVariable<int>*>(copy.get()));
  EXPECT_EQ("5", copy->ToString(converter));
}

// For strings, null means empty. "abc" is not null, and SetNull leaves the text equal to "".
// FromString keeps inner blanks as written.
TEST(FWString, IsNullWhenEmpty) {
  FWString text("abc");
  EXPECT_FALSE(text.IsNull());
  EXPECT_EQ("abc", text.ToString(converter));

  text.FromString("x y", converter);
  EXPECT_EQ("x y", text);
  text.SetNull();

  EXPECT_TRUE(text.IsNull());
  EXPECT_EQ("", text);
}

// Comparison is by bytes, so upper-case "B" sorts before "a" and bytes from 128 up sort after
// ASCII. Two empty strings are equal and also ordered both ways ("-l-gE-"). Two null integers
// differ: they compare only as equal.
TEST(FWString, ComparisonsAreByteWise) {
  const FWString empty;
  const FWString lower("a");
  const FWString upper("B");
  const FWString high("\xC3\xA4");  // a-umlaut: bytes from 128 up sort last
  const struct {
    const char* name;
    const FWString& a;
    const FWString& b;
    const char* expected;
  } cases[] = {
      {"empty below text", empty, lower, "Ll---N"},
      {"upper case below lower case", upper, lower, "Ll---N"},
      {"multi-byte above ASCII", high, lower, "--Gg-N"},
      {"equal", lower, lower, "-l-gE-"},
      {"two empty strings", empty, empty, "-l-gE-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Comparisons(c.a, c.b));
  }
}

// Unlike FWVariable, a string compared with another type throws FWEBadCast instead of returning
// false, even against an empty variant. The recorded file name uses a backslash separator.
TEST(FWString, ComparedWithAnotherTypeThrowsBadCast) {
  const FWString empty;
  const FWVariable<int> number(1);
  try {
    empty.Equal(number);
    // Reached only if Equal returned normally.
    ADD_FAILURE() << "no exception";
  } catch (const FWEBadCast& e) {
    EXPECT_EQ("Cannot cast to FWString", e.GetMessage());
    EXPECT_EQ("src\\FWType.cpp", e.GetFile());
  }
  EXPECT_THROW(empty.Less(FWVariant()), FWEBadCast);
  EXPECT_THROW(empty.NotEqual(number), FWEBadCast);
}

// The variant keeps its own copy. Changing the source string after wrapping it, or changing a
// variant after copying it, leaves the other side untouched. Assignment replaces the held value.
TEST(FWVariant, HoldsACopy) {
  FWString original("text");
  FWVariant variant(original);
  original = "changed";

  EXPECT_EQ("text", variant.ToString(converter));
  EXPECT_FALSE(variant.IsNull());

  FWVariant copy(variant);
  variant.FromString("new", converter);
  EXPECT_EQ("new", variant.ToString(converter));
  EXPECT_EQ("text", copy.ToString(converter));

  copy = variant;
  EXPECT_EQ("new", copy.ToString(converter));

  const std::unique_ptr<FWBaseType> clone = copy.Clone();
  ASSERT_NE(nullptr, dynamic_cast<FWVariant*>(clone.get()));
  EXPECT_EQ("new", clone->ToString(converter));
}

// An empty variant, one holding a null string and one holding a null integer all report null,
// while a held integer 0 does not. After SetNull, GetHeld returns nullptr, so the held object is
// gone.
TEST(FWVariant, Nullness) {
  EXPECT_TRUE(FWVariant().IsNull());
  EXPECT_EQ("", FWVariant().ToString(converter));
  EXPECT_TRUE(FWVariant(FWString()).IsNull());
  EXPECT_TRUE(FWVariant(FWVariable<int>()).IsNull());
  EXPECT_FALSE(FWVariant(FWVariable<int>(0)).IsNull());

  FWVariant variant(FWVariable<int>(3));
  variant.SetNull();
  EXPECT_TRUE(variant.IsNull());
  EXPECT_EQ(nullptr, variant.GetHeld());
}

// With nothing held there is no type to parse into, so FromString throws FWECastFromNull.
TEST(FWVariant, FromStringWhenEmptyThrowsCastFromNull) {
  FWVariant variant;
  try {
    variant.FromString("1", converter);
    ADD_FAILURE() << "no exception";
  } catch (const FWECastFromNull& e) {
    EXPECT_EQ("Illegal cast from null value", e.GetMessage());
  }
}

// Variant comparison is not symmetric. An empty variant on the left is equal to any held null
// value and not equal to a set one. Any held value on the left against an empty variant gives all
// six false. Different held types, and a variant against a plain FWString, also give all false.
TEST(FWVariant, Comparisons) {
  const FWVariant empty;
  const FWVariant nullText{FWString()};
  const FWVariant a{FWString("a")};
  const FWVariant b{FWString("b")};
  const FWVariant one{FWVariable<int>(1)};
  const FWVariant two{FWVariable<int>(2)};
  const FWVariant nullNumber{FWVariable<int>()};
  const FWString plain("a");
  const struct {
    const char* name;
    const FWBaseType& x;
    const FWBaseType& y;
    const char* expected;
  } cases[] = {
      {"texts", a, b, "Ll---N"},
      {"numbers", two, one, "--Gg-N"},
      {"equal texts", a, a, "-l-gE-"},
      {"empty and empty", empty, empty, "----E-"},
      {"empty and null text", empty, nullText, "----E-"},
      {"empty and text", empty, a, "-----N"},
      {"null text and empty", nullText, empty, "------"},
      {"text and empty", a, empty, "------"},
      {"empty and null number", empty, nullNumber, "----E-"},
      {"empty and number", empty, one, "-----N"},
      {"text and number", a, one, "------"},
      {"number and text", one, a, "------"},
      {"null number and number", nullNumber, one, "-----N"},
      {"variant and plain string", a, plain, "------"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Comparisons(c.x, c.y));
  }
}

// As<T> returns the held value when its type matches. For FWString, a type mismatch or an empty
// variant yields the empty string. For an integer, an empty variant yields a null value, but a
// held string throws FWEBadCast naming FWInteger.
TEST(FWVariant, ValueExtraction) {
  EXPECT_EQ("a", FWVariant(FWString("a")).As<FWString>());
  EXPECT_EQ("", FWVariant(FWVariable<int>(1)).As<FWString>());
  EXPECT_EQ("", FWVariant().As<FWString>());

  EXPECT_EQ(4, FWVariant(FWVariable<int>(4)).As<FWVariable<int>>().GetValue());
  EXPECT_TRUE(FWVariant().As<FWVariable<int>>().IsNull());
  try {
    FWVariant(FWString("4")).As<FWVariable<int>>();
    ADD_FAILURE() << "no exception";
  } catch (const FWEBadCast& e) {
    EXPECT_EQ("Cannot cast to FWInteger", e.GetMessage());
  }
}
