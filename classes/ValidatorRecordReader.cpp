/*
 * Turns one list line into its number, country code and locale texts, and then into a record, a
 * duplicate key, or both. A line comes either as a whole string, split and unquoted here, or from
 * a cursor that may already split it. Both paths end in TextsOfFields, which takes the layout's
 * columns and uses the layout's defaults where a column is absent. CountryCodeOf caches each
 * country text's code, so texts that repeat are not normalised again.
 */
#include "ValidatorRecordReader.h"

#include <algorithm>

#include "ValidatorCountries.h"
#include "ValidatorListLayout.h"
#include "ValidatorText.h"

ValidatorRecordReader::ValidatorRecordReader(const ValidatorListLayout& layout)
    : layout(&layout),
      fieldsRead(static_cast<size_t>(
          std::max({layout.phoneColumn, layout.countryCodeColumn, layout.localeColumn, -1}) + 1)),
      express(ValidatorPhoneNumber::IsExpressMode(layout.mode)) {}

void ValidatorRecordReader::Read(std::string_view line, ValidatorPhoneNumber& record) {
  const Texts texts = TextsOf(line);
  record.InitNormalized(layout->mode, texts.number, texts.countryCode, texts.locale);
}

void ValidatorRecordReader::ReadTexts(std::string_view line, ValidatorPhoneNumber& record) {
  const Texts texts = TextsOf(line);
  record.InitTexts(layout->mode, texts.number, texts.countryCode, texts.locale);
}

size_t ValidatorRecordReader::ReadTextsAt(ValidatorLineCursor& cursor,
                                          ValidatorPhoneNumber& record) {
  size_t lineFields = 0;
  const Texts texts = TextsAt(cursor, lineFields);
  record.InitTexts(layout->mode, texts.number, texts.countryCode, texts.locale);
  return lineFields;
}

size_t ValidatorRecordReader::ReadTextsAt(ValidatorLineCursor& cursor, ValidatorPhoneNumber& record,
                                          ValidatorEntryKey& key) {
  size_t lineFields = 0;
  const Texts texts = TextsAt(cursor, lineFields);
  record.InitTexts(layout->mode, texts.number, texts.countryCode, texts.locale);
  key = KeyOf(texts, record);
  return lineFields;
}

ValidatorEntryKey ValidatorRecordReader::ReadKeyAt(ValidatorLineCursor& cursor) {
  size_t lineFields = 0;
  const Texts texts = TextsAt(cursor, lineFields);
  // Only a too-long text fills longTexts, so that the key is hashed from the truncated copy a
  // record holds and matches the key Read would give. Otherwise longTexts stays stale, which KeyOf
  // does not look at.
  if (!ValidatorPhoneNumber::FitTexts(texts.number, texts.locale)) {
    longTexts.InitTexts(layout->mode, texts.number, texts.countryCode, texts.locale);
  }
  return KeyOf(texts, longTexts);
}

ValidatorEntryKey ValidatorRecordReader::KeyOf(const Texts& texts,
                                               const ValidatorPhoneNumber& record) const {
  // The texts are hashed where they were read, unless the record holds them
  // truncated.
  if (!ValidatorPhoneNumber::FitTexts(texts.number, texts.locale)) {
    return ValidatorEntryKey::Of(record);
  }
  return ValidatorEntryKey::Of(express, texts.number, texts.countryCode, texts.locale);
}

ValidatorRecordReader::Texts ValidatorRecordReader::TextsAt(ValidatorLineCursor& cursor,
                                                            size_t& lineFields) {
  // Lines with quotes, or lists without a separator, are split here from the whole line, so
  // lineFields stays 0.
  if (cursor.List().quotes || layout->separator == 0) return TextsOf(cursor.Next());
  cursor.NextFields(layout->separator, fields);
  lineFields = fields.size();
  return TextsOfFields(false);
}

ValidatorRecordReader::Texts ValidatorRecordReader::TextsOf(std::string_view line) {
  // A list without separator has one field a line: the number.
  if (layout->separator == 0) return {line, CountryCodeOf(layout->countryCode), layout->locale};
  ValidatorText::SplitFields(line, layout->separator, fields, fieldsRead);
  return TextsOfFields(true);
}

ValidatorRecordReader::Texts ValidatorRecordReader::TextsOfFields(bool unquote) {
  return {
      FieldOr(layout->phoneColumn, numberField, {}, unquote),
      CountryCodeOf(FieldOr(layout->countryCodeColumn, countryField, layout->countryCode, unquote)),
      FieldOr(layout->localeColumn, localeField, layout->locale, unquote)};
}

std::string_view ValidatorRecordReader::CountryCodeOf(std::string_view text) {
  uint64_t shortText = 0;
  ShortCountry* slot = nullptr;
  // Up to eight bytes are packed into a number and scaled, and the top six bits pick one of the 64
  // slots. A hit must also match the size, because "ab" and "ab" followed by a zero byte pack the
  // same.
  if (text.size() <= sizeof shortText) {
    for (size_t i = 0; i < text.size(); ++i) {
      shortText |= uint64_t{static_cast<uint8_t>(text[i])} << (8 * i);
    }
    slot = &shortCountries[(shortText * 0x9E3779B97F4A7C15) >> 58];
    if (slot->text == shortText && slot->textSize == text.size()) {
      return std::string_view(slot->code.data(), slot->codeSize);
    }
  }
  auto found = countryCodes.find(text);
  if (found == countryCodes.end()) {
    std::string code = NormalizeCountryCode(text);
    if (code.empty()) code = text;
    // Past kMostCountryTexts texts, new codes are not cached. The answer then lives in
    // uncachedCode, which the next uncached text overwrites.
    if (countryCodes.size() >= kMostCountryTexts) return uncachedCode = std::move(code);
    found = countryCodes.emplace(text, std::move(code)).first;
  }
  const std::string& code = found->second;
  // A code longer than eight bytes does not fit a slot, so its text keeps going through the map.
  if (slot != nullptr && code.size() <= slot->code.size()) {
    slot->text = shortText;
    slot->textSize = static_cast<uint8_t>(text.size());
    slot->codeSize = static_cast<uint8_t>(code.size());
    std::copy(code.begin(), code.end(), slot->code.begin());
  }
  return code;
}

std::string_view ValidatorRecordReader::FieldOr(int32_t column, std::string& buffer,
                                                std::string_view fallback, bool unquote) {
  // A negative column means the layout has no such field; a line shorter than the column also
  // takes the fallback.
  if (column < 0 || static_cast<size_t>(column) >= fields.size()) return fallback;
  const std::string_view field = fields[static_cast<size_t>(column)];
  return unquote ? ValidatorText::UnquoteField(field, buffer) : field;
}
