/*
 * Maps country texts to two-letter codes through one process-wide table. LoadCountryTable fills it
 * once from the embedded CSV, and NormalizeCountryCode then reads it by the text's length. Call
 * LoadCountryTable first: before that, every lookup except a two-letter code answers empty.
 */
#include "ValidatorCountries.h"

#include <mutex>

#include "ValidatorCountryTableData.h"
#include "ValidatorText.h"

namespace {

ValidatorCountryTable& ProcessTable() {
  static ValidatorCountryTable table;
  return table;
}

}  // namespace

// Keeps only rows with exactly four fields: alpha-2, alpha-3, a number from 1 to 999 and a
// non-empty name. Lines starting with // are skipped, and a later row overwrites an earlier row's
// keys.
void ValidatorCountryTable::AddRows(std::string_view csv) {
  std::string text = FWStringUtils::NormalizeLineBreaks(FWStringUtils::ToUtf8(csv));
  for (const std::string& line : FWStringUtils::Split(text, "\n")) {
    if (line.empty() || line.starts_with("//")) continue;
    FWStringUtils::StringList fields = FWStringUtils::SplitQuoted(line, ',');
    if (fields.size() != 4) continue;
    const std::string& iso2 = fields[0];
    const std::string& iso3 = fields[1];
    uint32_t number = ValidatorText::ParseUnsigned(fields[2]);
    const std::string& name = fields[3];
    if (iso2.size() != 2 || iso3.size() != 3 || number < 1 || number > 999 || name.empty()) {
      continue;
    }
    countryByIso3[iso3] = iso2;
    countryByNumber[number] = iso2;
    countryByName[name] = iso2;
  }
}

std::string_view ValidatorEmbeddedCountryTable() {
  return std::string_view(reinterpret_cast<const char*>(kValidatorCountryTableData),
                          kValidatorCountryTableSize);
}

void LoadCountryTable() {
  static std::once_flag loaded;
  std::call_once(loaded, [] { ProcessTable().AddRows(ValidatorEmbeddedCountryTable()); });
}

const ValidatorCountryTable& ValidatorCountries() { return ProcessTable(); }

std::string NormalizeCountryCode(std::string_view text) {
  const ValidatorCountryTable& table = ProcessTable();
  // Two letters are only upper-cased, with UK becoming GB; they are never checked against the
  // table.
  if (text.size() == 2) {
    std::string code = FWStringUtils::ToUpper(text);
    return code == "UK" ? "GB" : code;
  }
  if (text.size() == 3) {
    // A zero answer, as for "deu", falls through to an upper-cased alpha-3 lookup.
    uint32_t number = ValidatorText::ParseUnsigned(text);
    if (number != 0) {
      auto found = table.countryByNumber.find(number);
      return found != table.countryByNumber.end() ? found->second : std::string();
    }
    auto found = table.countryByIso3.find(FWStringUtils::ToUpper(text));
    return found != table.countryByIso3.end() ? found->second : std::string();
  }
  // Any other length must match a name exactly, case included.
  auto found = table.countryByName.find(text);
  return found != table.countryByName.end() ? found->second : std::string();
}
