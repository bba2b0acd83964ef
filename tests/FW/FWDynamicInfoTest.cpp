/*
 * Tests the variable store, placeholder expansion and prefix-notation expression evaluator of
 * FWDynamicVariables, then FWRuntimeInfo, which answers from such a store and adds LocalTime. Most
 * tests share the fixture's variables: Expand replaces bracketed names from them, and Evaluate
 * reads semicolon-separated terms, operators first, where $Name fetches one. Each table-driven
 * test runs every case under SCOPED_TRACE so a failure names its case.
 */
#include "FWDynamicInfo.h"

#include <gtest/gtest.h>

#include <ctime>

#include "FWStringConverter.h"
#include "FWVersion.h"

namespace {

// One table row: a label shown on failure, the text passed in and the exact result expected.
struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

class FWDynamicInfoTest : public ::testing::Test {
 protected:
  // Five supplies a number, Empty checks that an empty value still replaces its placeholder, and
  // Bracketed holds placeholder syntax to show values are inserted as they are.
  FWDynamicInfoTest() {
    variables.Value("ProductName") = "Tarnwick";
    variables.Value("Five") = "5";
    variables.Value("Empty") = "";
    variables.Value("Bracketed") = "[ProductName]";
    // Entities end with ';', which separates terms, so they come in variables.
    variables.Value("Xml") = "&lt;&amp;&gt;";
    variables.Value("Nbsp") = "a&nbsp;b";
  }

  FWDynamicVariables variables;
};

}  // namespace

// Lookup pairs a found flag with the value, so an absent name and an empty one differ; Value
// returns a writable reference, which is why = and += change the stored text.
TEST(FWDynamicVariables, LookupAndValue) {
  FWDynamicVariables variables;
  EXPECT_EQ(std::make_pair(false, std::string()), variables.Lookup("Name"));

  variables.Value("Name") = "x";
  EXPECT_EQ(std::make_pair(true, std::string("x")), variables.Lookup("Name"));
  EXPECT_EQ(std::make_pair(false, std::string()), variables.Lookup("name"));

  variables.Value("Name") += "y";
  EXPECT_EQ("xy", variables.Lookup("Name").second);

  // Value creates a missing entry, empty.
  variables.Value("Created");
  EXPECT_EQ(std::make_pair(true, std::string()), variables.Lookup("Created"));
}

// Only known names in single brackets are replaced; unknown, unclosed, empty or nested ones are
// copied as written. A placeholder starting with Expand. is handed to Evaluate, so [Expand.+;2;3]
// becomes 5, and inserted values are not expanded again.
TEST_F(FWDynamicInfoTest, Expand) {
  const Case cases[] = {
      {"no placeholder", "plain text", "plain text"},
      {"variable", "About [ProductName]", "About Tarnwick"},
      {"unknown name stays with brackets", "a [Unknown] b", "a [Unknown] b"},
      {"names are case-sensitive", "[productname]", "[productname]"},
      {"opening bracket without closing", "x [ProductName", "x [ProductName"},
      {"closing bracket alone", "a]b", "a]b"},
      {"empty value", "<[Empty]>", "<>"},
      {"empty placeholder stays", "[]", "[]"},
      {"brackets do not nest", "[[ProductName]]", "[[ProductName]]"},
      {"adjacent placeholders", "[Five][ProductName]", "5Tarnwick"},
      {"values are not expanded again", "[Bracketed]", "[ProductName]"},
      {"expression", "[FileName] [Expand.+;2;3]", "[FileName] 5"},
      {"prefix is case-sensitive", "[expand.+;2;3]", "[expand.+;2;3]"},
      {"empty expression", "a[Expand.]b", "ab"},
      {"expression with variable", "[Expand.*;$Five;$Five]", "25"},
      {"empty template", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, variables.Expand(c.input));
  }
}

// An operand is a number when it starts with a digit and is read to its first non-digit, so 12abc
// plus 1 gives 13, while -1 is text and joins 1 as -11. If either operand of + is not a number the
// texts are concatenated, whereas -, * and / give empty. Too-large input clamps to the largest
// signed 64-bit value, but a sum past it wraps.
TEST_F(FWDynamicInfoTest, EvaluateArithmetic) {
  const Case cases[] = {
      {"sum", "+;2;3", "5"},
      {"letters are concatenated", "+;a;b", "ab"},
      {"number and letter are concatenated", "+;1;b", "1b"},
      {"difference of letters is empty", "-;a;b", ""},
      {"negative difference", "-;3;5", "-2"},
      {"product", "*;6;7", "42"},
      {"product of letters is empty", "*;a;2", ""},
      {"truncated quotient", "/;7;2", "3"},
      {"division by zero", "/;7;0", "2147483647"},
      {"quotient of letters is empty", "/;a;0", ""},
      {"number is read to its first non-digit", "+;12abc;1", "13"},
      {"leading minus is not a number", "+;-1;1", "-11"},
      {"variable", "+;$Five;1", "6"},
      {"unknown variable is empty", "+;$Missing;x", "x"},
      {"large value saturates", "+;99999999999999999999;0", "9223372036854775807"},
      {"sum beyond the largest value wraps", "+;9223372036854775807;1", "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, variables.Evaluate(c.input));
  }
}

// Comparisons order the texts by unsigned bytes and give 1 or 0, so GT;10;9 is 0 because 1 sorts
// before 9. IF treats an empty condition, or one whose number is zero such as 00 or 0x, as false;
// -0 is not a number, so it is true.
TEST_F(FWDynamicInfoTest, EvaluateComparisonsAndCondition) {
  const Case cases[] = {
      {"texts are compared, not numbers", "GT;10;9", "0"},
      {"less than", "LT;10;9", "1"},
      {"greater or equal on equal texts", "GE;a;a", "1"},
      {"less or equal", "LE;b;a", "0"},
      {"bytes compare unsigned", "GT;\xC3\xA9;z", "1"},
      {"equality of texts", "EQ;1;01", "0"},
      {"inequality of texts", "NE;1;01", "1"},
      {"equal", "EQ;$Five;5", "1"},
      {"true condition", "IF;1;yes;no", "yes"},
      {"zero", "IF;0;yes;no", "no"},
      {"zero with leading zeros", "IF;00;yes;no", "no"},
      {"number whose value is zero", "IF;0x;yes;no", "no"},
      {"empty condition", "IF;;yes;no", "no"},
      {"text condition", "IF;a;yes;no", "yes"},
      {"negative text is not a number", "IF;-0;yes;no", "yes"},
      {"nested condition", "IF;GT;$Five;3;big;small", "big"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, variables.Evaluate(c.input));
  }
}

// Encode escapes all but letters and digits as lower-case %xx, EncodeURI also keeps .-_~, Decode
// turns + into a space and leaves an incomplete %4 as written, and an unknown XML entity empties
// the whole result.
TEST_F(FWDynamicInfoTest, EvaluateTextOperators) {
  const Case cases[] = {
      {"replace all", "ReplaceAll;a.b.c;.;_", "a_b_c"},
      {"replace with empty search", "ReplaceAll;abc;;x", "abc"},
      {"replace with nothing", "ReplaceAll;a b c; ;", "abc"},
      {"encode keeps only letters and digits", "Encode;a b/~.", "a%20b%2f%7e%2e"},
      {"uri encode keeps .-_~", "EncodeURI;a b/~.-_", "a%20b%2f~.-_"},
      {"decode", "Decode;a+b%41%4", "a bA%4"},
      {"encode xml", "EncodeXML;<a href=\"x\">", "&lt;a href=&quot;x&quot;&gt;"},
      {"decode xml", "DecodeXML;$Xml", "<&>"},
      {"decode xml with unknown entity", "DecodeXML;$Nbsp", ""},
      {"encode json", "EncodeJSON;a\"b", "\"a\\\"b\""},
      {"decode json", "DecodeJSON;\"a\\nb\"", "a\nb"},
      {"encoder of a variable", "EncodeURI;$ProductName", "Tarnwick"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, variables.Evaluate(c.input));
  }
}

// Each operator takes the following terms, or whole nested expressions, as its operands:
// +;*;2;3;-;10;4 is 6 plus 6, giving 12. Only the first complete expression is read, so +;1;2;3
// gives 3, and a missing operand counts as empty. A term naming an operator is always read as one,
// so in ReplaceAll;a-b;-;+ the search string is the empty result of -, and a-b comes back
// unchanged.
TEST_F(FWDynamicInfoTest, EvaluateReadsPrefixNotation) {
  const Case cases[] = {
      {"nested operands", "+;*;2;3;-;10;4", "12"},
      {"operator as second operand", "-;10;+;1;2", "7"},
      {"literal alone", "abc", "abc"},
      {"terms after a complete expression are ignored", "+;1;2;3", "3"},
      {"second literal ignored", "1;2", "1"},
      {"missing second operand is empty", "+;1", "1"},
      {"missing operands of the difference", "-;5", ""},
      {"operator alone", "+", ""},
      {"missing else branch", "IF;0;yes", ""},
      {"missing operands inside", "+;x;-;5", "x"},
      {"empty terms are literals", "+;;", ""},
      {"empty expression", "", ""},
      {"operators are case-sensitive", "gt;b;a", "gt"},
      {"an operator name is never a literal", "ReplaceAll;a-b;-;+", "a-b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, variables.Evaluate(c.input));
  }
}

// The innermost +;1 gives 1 and each enclosing + adds an empty missing operand by concatenation,
// so 1 comes out of all 100000 levels.
TEST_F(FWDynamicInfoTest, DeeplyNestedExpression) {
  std::string expression;
  for (int i = 0; i < 100000; ++i) expression += "+;";
  expression += "1";
  EXPECT_EQ("1", variables.Evaluate(expression));
}

// LocalTime is computed by the runtime object, not written into the variables it wraps, and its
// name is matched case-sensitively.
TEST_F(FWDynamicInfoTest, RuntimeInfoAddsLocalTime) {
  const FWRuntimeInfo runtime(variables);
  EXPECT_EQ(std::make_pair(true, std::string("Tarnwick")), runtime.Lookup("ProductName"));
  EXPECT_EQ(std::make_pair(false, std::string()), runtime.Lookup("Unknown"));
  EXPECT_EQ(std::make_pair(false, std::string()), variables.Lookup("LocalTime"));
  EXPECT_EQ("[localtime]", runtime.Expand("[localtime]"));

  // Reading the clock before and after the lookup lets either formatted second pass, since the
  // time can change during the call.
  const FWStringConverter& locale = FWStringConverter::UserLocale();
  const time_t before = std::time(nullptr);
  const auto [found, value] = runtime.Lookup("LocalTime");
  const time_t after = std::time(nullptr);
  EXPECT_TRUE(found);
  EXPECT_TRUE(value == locale.FormatDateTime(before) || value == locale.FormatDateTime(after))
      << value;

  const std::string expanded = runtime.Expand("[ProductName] at [LocalTime]");
  EXPECT_TRUE(expanded.starts_with("Tarnwick at ")) << expanded;
  EXPECT_NE("Tarnwick at [LocalTime]", expanded);
}

// Instance returns one shared object each time, whose names come from FWVersion::Instance and
// which also offers LocalTime.
TEST(FWRuntimeInfo, InstanceAnswersFromTheProductInformation) {
  const FWRuntimeInfo& runtime = FWRuntimeInfo::Instance();
  EXPECT_EQ(&runtime, &FWRuntimeInfo::Instance());
  EXPECT_EQ(FWVersion::Instance().Lookup("ProductName"), runtime.Lookup("ProductName"));
  EXPECT_TRUE(runtime.Lookup("ProductName").first);
  EXPECT_TRUE(runtime.Lookup("LocalTime").first);
}
