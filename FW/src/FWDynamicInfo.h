#pragma once
// Runtime variables: named texts looked up by name, and the expansion of
// templates whose bracketed placeholders ("[ProductName]") name variables or
// hold a prefix-notation expression ("[Expand.+;$A;1]").
//
// FWDynamicInfo is the abstract variable source; FWDynamicVariables holds its
// variables in a map; FWRuntimeInfo answers LocalTime and passes every other
// name on to the product information. Lookup, Expand and Evaluate are const
// and may run on several threads at once as long as nobody changes the
// variables meanwhile. Expansion never fails.

#include <map>
#include <string>
#include <string_view>
#include <utility>

class FWDynamicInfo {
 public:
  virtual ~FWDynamicInfo() = default;

  // found, and the value (empty when not found).
  virtual std::pair<bool, std::string> Lookup(const std::string& name) const = 0;

  // The template with each "[name]" replaced by the variable's value and each
  // "[Expand.expression]" by the expression's value. A placeholder naming no
  // variable stays as it is, brackets included; brackets do not nest.
  std::string Expand(std::string_view text) const;

  // The value of an expression: terms separated by ';' in prefix notation.
  // Operators: + - * / (numbers, else + concatenates and the others give the
  // empty text; division by 0 gives 2147483647), GT LT GE LE EQ NE ("1" or
  // "0" from comparing the texts), IF (condition, then, else), ReplaceAll
  // (text, search, replacement), Encode, EncodeURI, Decode, EncodeXML,
  // DecodeXML, EncodeJSON, DecodeJSON. Any other term is a literal, and
  // "$name" the value of a variable. Missing operands are empty.
  std::string Evaluate(std::string_view expression) const;

 protected:
  FWDynamicInfo() = default;
  FWDynamicInfo(const FWDynamicInfo&) = default;
  FWDynamicInfo& operator=(const FWDynamicInfo&) = default;
};

// Variables held in a map; names are compared byte-wise, case-sensitively.
class FWDynamicVariables : public FWDynamicInfo {
 public:
  std::pair<bool, std::string> Lookup(const std::string& name) const override;

  // The variable's value for writing, created empty when missing.
  std::string& Value(const std::string& name) { return variables[name]; }

 private:
  std::map<std::string, std::string> variables;
};

// LocalTime (the current time in the user's locale and date-and-time format)
// plus every variable of the product information.
class FWRuntimeInfo : public FWDynamicInfo {
 public:
  // productInformation answers every name but LocalTime; it must outlive this
  // object.
  explicit FWRuntimeInfo(const FWDynamicInfo& productInformation)
      : productInformation(productInformation) {}

  // The program's instance over FWVersion::Instance, created on first use.
  static const FWRuntimeInfo& Instance();

  std::pair<bool, std::string> Lookup(const std::string& name) const override;

 private:
  const FWDynamicInfo& productInformation;
};
