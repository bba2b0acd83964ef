/*
 * Expands text templates whose bracketed placeholders name variables or hold prefix expressions,
 * and evaluates those expressions. Expand finds each bracket pair and passes its inner text to the
 * subclass's Lookup, or, after the "Expand." prefix, to Evaluate. Evaluate splits the expression
 * on ';', walks the terms from the right with a stack, and calls Apply for each operator. Every
 * value is a text, and a text counts as a number only when it starts with a digit.
 * FWDynamicVariables answers lookups from a map, and FWRuntimeInfo from the current time and the
 * version information.
 */
#include "FWDynamicInfo.h"

#include <array>
#include <ctime>
#include <vector>

#include "FWEncoders.h"
#include "FWStringConverter.h"
#include "FWStringUtils.h"
#include "FWURL.h"
#include "FWVersion.h"

namespace {

constexpr std::string_view kExpandPrefix = "Expand.";

using Operands = std::array<std::string, 3>;

struct Operator {
  std::string_view name;
  int operandCount;
};

// Each operator pops exactly operandCount entries; names match case-sensitively, so "if" is a
// literal.
constexpr Operator kOperators[] = {
    {"+", 2},         {"-", 2},          {"*", 2},          {"/", 2},          {"GT", 2},
    {"LT", 2},        {"GE", 2},         {"LE", 2},         {"EQ", 2},         {"NE", 2},
    {"IF", 3},        {"ReplaceAll", 3}, {"Encode", 1},     {"EncodeURI", 1},  {"Decode", 1},
    {"EncodeXML", 1}, {"DecodeXML", 1},  {"EncodeJSON", 1}, {"DecodeJSON", 1},
};

// The operator a term names, or null for a literal.
const Operator* FindOperator(std::string_view term) {
  for (const Operator& op : kOperators) {
    if (op.name == term) return &op;
  }
  return nullptr;
}

// A number is a text that starts with a decimal digit.
bool IsNumber(const std::string& value) {
  // "-5" and "" are not numbers, so arithmetic operands are never negative; "12" is a number.
  return !value.empty() && value[0] >= '0' && value[0] <= '9';
}

int64_t NumberValue(const std::string& value) {
  return FWStringConverter::Default().ParseInteger(value, 10);
}

std::string NumberText(int64_t value) { return FWStringConverter::Default().FormatInteger(value); }

std::string TruthText(bool value) { return value ? "1" : "0"; }

// The operands of + - * / are not negative, so only + and * can overflow;
// they wrap around.
std::string Arithmetic(std::string_view name, const std::string& a, const std::string& b) {
  // Examples: "a" + "1" gives "a1", and "a" * "2" gives the empty text.
  if (!IsNumber(a) || !IsNumber(b)) return name == "+" ? a + b : std::string();
  const int64_t x = NumberValue(a);
  const int64_t y = NumberValue(b);
  switch (name[0]) {
    case '+':
      // The sum is taken in unsigned arithmetic so that it wraps instead of overflowing a signed
      // value.
      return NumberText(static_cast<int64_t>(static_cast<uint64_t>(x) + static_cast<uint64_t>(y)));
    case '-':
      // "5" - "7" gives "-2", which no longer counts as a number for a later operator.
      return NumberText(x - y);
    case '*':
      return NumberText(static_cast<int64_t>(static_cast<uint64_t>(x) * static_cast<uint64_t>(y)));
    default:
      // Integer division truncates: "7" / "2" gives "3".
      return NumberText(y == 0 ? 2147483647 : x / y);
  }
}

std::string Apply(std::string_view name, const Operands& operands) {
  const std::string& a = operands[0];
  const std::string& b = operands[1];
  // Only the arithmetic operators have one-character names.
  if (name.size() == 1) return Arithmetic(name, a, b);
  // Comparisons are by bytes, not by value: "10" LT "9" gives "1".
  if (name == "GT") return TruthText(a.compare(b) > 0);
  if (name == "LT") return TruthText(a.compare(b) < 0);
  if (name == "GE") return TruthText(a.compare(b) >= 0);
  if (name == "LE") return TruthText(a.compare(b) <= 0);
  if (name == "EQ") return TruthText(a == b);
  if (name == "NE") return TruthText(a != b);
  if (name == "IF") {
    // "0" and "00" are false; "abc" is true.
    const bool isFalse = a.empty() || (IsNumber(a) && NumberValue(a) == 0);
    return isFalse ? operands[2] : b;
  }
  if (name == "ReplaceAll") {
    // An empty search text returns the text unchanged.
    return b.empty() ? a : FWStringUtils::Replace(a, b, operands[2], true);
  }
  if (name == "Encode") return FWURL::Encode(a, "");
  if (name == "EncodeURI") return FWURL::EncodeComponent(a);
  if (name == "Decode") return FWURL::Decode(a);
  if (name == "EncodeXML") return FWEncoders::EncodeXML(a);
  if (name == "DecodeXML") return FWEncoders::DecodeXML(a);
  if (name == "EncodeJSON") return FWEncoders::EncodeJSON(a);
  return FWEncoders::DecodeJSON(a);
}

}  // namespace

std::string FWDynamicInfo::Expand(std::string_view text) const {
  std::string result;
  size_t position = 0;
  while (true) {
    const size_t open = text.find('[', position);
    // A '[' with no later ']' is copied out with the rest of the text.
    const size_t close = open == std::string_view::npos ? open : text.find(']', open + 1);
    if (close == std::string_view::npos) {
      result += text.substr(position);
      return result;
    }
    result += text.substr(position, open - position);
    const std::string_view inner = text.substr(open + 1, close - open - 1);
    if (inner.starts_with(kExpandPrefix)) {
      result += Evaluate(inner.substr(kExpandPrefix.size()));
    } else {
      const auto [found, value] = Lookup(std::string(inner));
      // Example: "Hi [Name]" with Name set to "Bo" gives "Hi Bo"; an unknown name keeps "[Name]".
      result += found ? value : text.substr(open, close - open + 1);
    }
    // Scanning resumes after the ']', so brackets inside a substituted value are not expanded.
    position = close + 1;
  }
}

// Prefix notation read from the right: a literal pushes its value, an operator
// pops its operands (empty ones when the stack runs out) and pushes its result.
// This gives the value that reading the operands from the left would, and
// needs no recursion however deeply the operators nest. Terms beyond the first
// complete expression are left below it and ignored.
std::string FWDynamicInfo::Evaluate(std::string_view expression) const {
  const FWStringUtils::StringList terms = FWStringUtils::Split(expression, ";");
  std::vector<std::string> stack;
  // Trace of "+;$A;1" with A = "2": push "1", push "2", then "+" pops "2" as its first operand and
  // "1" as its second, and pushes "3".
  for (auto term = terms.rbegin(); term != terms.rend(); ++term) {
    const Operator* op = FindOperator(*term);
    if (op == nullptr) {
      // "$name" for an unknown variable pushes the empty text.
      stack.push_back(term->starts_with('$') ? Lookup(term->substr(1)).second : *term);
      continue;
    }
    Operands operands;
    // The first entry popped is the leftmost operand.
    for (int i = 0; i < op->operandCount && !stack.empty(); ++i) {
      operands[i] = std::move(stack.back());
      stack.pop_back();
    }
    stack.push_back(Apply(op->name, operands));
  }
  return stack.empty() ? std::string() : std::move(stack.back());
}

std::pair<bool, std::string> FWDynamicVariables::Lookup(const std::string& name) const {
  const auto entry = variables.find(name);
  if (entry == variables.end()) return {false, std::string()};
  return {true, entry->second};
}

const FWRuntimeInfo& FWRuntimeInfo::Instance() {
  // Created once on first call and shared by every caller.
  static const FWRuntimeInfo instance(FWVersion::Instance());
  return instance;
}

std::pair<bool, std::string> FWRuntimeInfo::Lookup(const std::string& name) const {
  if (name == "LocalTime") {
    // The time is read anew on each lookup.
    return {true, FWStringConverter::UserLocale().FormatDateTime(std::time(nullptr))};
  }
  return productInformation.Lookup(name);
}
