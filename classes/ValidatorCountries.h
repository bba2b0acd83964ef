#pragma once
// The country table: ISO 3166 codes and English names compiled into the
// program, and the normalisation of a list's country text to an alpha-2 code.
//
// The process-wide maps are filled once by LoadCountryTable (behind a
// once-only initialisation) and only read afterwards; before that they are
// empty and NormalizeCountryCode only upper-cases two-letter codes.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "FWStringUtils.h"

// Orders country names by their ASCII-lower-cased bytes.
struct ValidatorCountryNameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return FWStringUtils::LessIgnoreCase(a, b);
  }
};

struct ValidatorCountryTable {
  // Alpha-3 code (exact bytes) to alpha-2 code.
  std::map<std::string, std::string, std::less<>> countryByIso3;
  // Numeric code to alpha-2 code.
  std::map<uint32_t, std::string> countryByNumber;
  // Name, matched regardless of ASCII letter case, to alpha-2 code.
  std::map<std::string, std::string, ValidatorCountryNameLess> countryByName;

  // Adds the rows of a table in CSV form: "alpha-2,alpha-3,number,name" after
  // a header line. Rows without all three codes are skipped, as are empty
  // lines and lines beginning with "//"; a later row overwrites an earlier one
  // with the same key.
  void AddRows(std::string_view csv);
};

// The country table compiled into the program (resources/countries.csv).
std::string_view ValidatorEmbeddedCountryTable();

// Fills the process-wide maps from the embedded table, once.
void LoadCountryTable();
const ValidatorCountryTable& ValidatorCountries();

// The alpha-2 code for a country text, by its length: 2 bytes are upper-cased
// ("UK" becomes "GB"); 3 bytes are a numeric code or, when they read as 0, an
// alpha-3 code; anything else is a name. Empty when the table does not know
// the text.
std::string NormalizeCountryCode(std::string_view text);
