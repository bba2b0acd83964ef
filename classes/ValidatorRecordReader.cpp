#include "ValidatorRecordReader.h"

#include <algorithm>

#include "ValidatorCountries.h"
#include "ValidatorListLayout.h"
#include "ValidatorText.h"

ValidatorRecordReader::ValidatorRecordReader(const ValidatorListLayout& layout)
    : layout(&layout),
      fieldsRead(static_cast<size_t>(
          std::max({layout.phoneColumn, layout.countryCodeColumn, layout.localeColumn, -1}) + 1)) {}

void ValidatorRecordReader::Read(std::string_view line, ValidatorPhoneNumber& record) {
  const Texts texts = TextsOf(line);
  record.InitNormalized(layout->mode, texts.number, texts.countryCode, texts.locale);
}

void ValidatorRecordReader::ReadTexts(std::string_view line, ValidatorPhoneNumber& record) {
  const Texts texts = TextsOf(line);
  record.InitTexts(layout->mode, texts.number, texts.countryCode, texts.locale);
}

ValidatorRecordReader::Texts ValidatorRecordReader::TextsOf(std::string_view line) {
  // A list without separator has one field a line: the number.
  if (layout->separator == 0) return {line, CountryCodeOf(layout->countryCode), layout->locale};
  ValidatorText::SplitFields(line, layout->separator, fields, fieldsRead);
  return {FieldOr(layout->phoneColumn, numberField, {}),
          CountryCodeOf(FieldOr(layout->countryCodeColumn, countryField, layout->countryCode)),
          FieldOr(layout->localeColumn, localeField, layout->locale)};
}

std::string_view ValidatorRecordReader::CountryCodeOf(std::string_view text) {
  auto found = countryCodes.find(text);
  if (found != countryCodes.end()) return found->second;
  std::string code = NormalizeCountryCode(text);
  if (code.empty()) code = text;
  if (countryCodes.size() >= kMostCountryTexts) return uncachedCode = std::move(code);
  return countryCodes.emplace(text, std::move(code)).first->second;
}

std::string_view ValidatorRecordReader::FieldOr(int32_t column, std::string& buffer,
                                                std::string_view fallback) {
  if (column < 0 || static_cast<size_t>(column) >= fields.size()) return fallback;
  return ValidatorText::UnquoteField(fields[static_cast<size_t>(column)], buffer);
}
