// Fuzz target for the expansion of templates: any text, with any nesting of
// brackets and any numbers in "[Expand.…]" expressions, expands over a set of
// variables and over the product information without a crash, and a text
// without a bracket expands to itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FWDynamicInfo.h"
#include "FWVersion.h"

namespace {

const FWDynamicVariables& Variables() {
  static const FWDynamicVariables variables = [] {
    FWDynamicVariables v;
    v.Value("A") = "12";
    v.Value("B") = "text";
    v.Value("Big") = "99999999999999999999999999";
    v.Value("Min") = "-9223372036854775808";
    v.Value("Nested") = "[A][Expand.+;$A;1]";
    v.Value("") = "empty name";
    return v;
  }();
  return variables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string expanded = Variables().Expand(text);
  if (text.find('[') == std::string_view::npos && expanded != text) __builtin_trap();
  Variables().Evaluate(text);
  FWVersion::Instance().Expand(text);
  // A list's file name is expanded after the product's file name, as the
  // window title is built.
  FWVersion::Instance().Expand("[FileName] - " + std::string(text));
  return 0;
}
