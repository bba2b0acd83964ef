#pragma once
// ValidatorRecordReader: the record of one data line of a list, read with the
// list's layout: the number, country and locale from the line's fields (the
// layout's defaults where the line has no such field), the country
// normalised to its code. Reading a list fills every record so; a loaded
// list keeps only a few bytes a record and reads its texts again from the
// line when they are shown, sorted or saved.
//
// One reader serves one thread going through many lines: it keeps the codes
// of the country texts it has seen, since they repeat throughout a list.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ValidatorEntryKey.h"
#include "ValidatorPhoneNumber.h"

class ValidatorLineCursor;
class ValidatorListLayout;

class ValidatorRecordReader {
 public:
  // For lines of a list with layout, which must outlive the reader.
  explicit ValidatorRecordReader(const ValidatorListLayout& layout);

  // Fills record from line, status UNKNOWN, with its key (see
  // ValidatorPhoneNumber::InitNormalized).
  void Read(std::string_view line, ValidatorPhoneNumber& record);
  // Read without the key, for the texts alone.
  void ReadTexts(std::string_view line, ValidatorPhoneNumber& record);
  // ReadTexts of the cursor's line, moving the cursor on. For a list without
  // double quotes that has a separator, whose lines are split whole on the
  // way, answers how many fields the line has; else 0.
  size_t ReadTextsAt(ValidatorLineCursor& cursor, ValidatorPhoneNumber& record);
  // ReadTextsAt that also answers the key of the record's entry.
  size_t ReadTextsAt(ValidatorLineCursor& cursor, ValidatorPhoneNumber& record,
                     ValidatorEntryKey& key);
  // The key of the entry of the cursor's line, moving the cursor on; no
  // record is filled.
  ValidatorEntryKey ReadKeyAt(ValidatorLineCursor& cursor);

  // The number, country code and locale of a line as read, before a record
  // truncates the long ones (ValidatorPhoneNumber::FitTexts): in the line
  // or in the reader's buffers, until the next read.
  struct Texts {
    std::string_view number;
    std::string_view countryCode;
    std::string_view locale;
  };
  Texts TextsOf(std::string_view line);

 private:
  // The texts of the cursor's line, moving the cursor on; lineFields as
  // ReadTextsAt answers it.
  Texts TextsAt(ValidatorLineCursor& cursor, size_t& lineFields);
  // The key of the entry of a record with the texts read, which record
  // holds, truncated, when they are too long for it.
  ValidatorEntryKey KeyOf(const Texts& texts, const ValidatorPhoneNumber& record) const;
  // The texts of a line split into fields, which are unquoted or not.
  Texts TextsOfFields(bool unquote);
  // NormalizeCountryCode(text), or the text itself when that is empty.
  std::string_view CountryCodeOf(std::string_view text);
  // The field at column, unquoted into buffer or not, or fallback when the
  // line has no such field.
  std::string_view FieldOr(int32_t column, std::string& buffer, std::string_view fallback,
                           bool unquote);

  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  // A list of ever new country texts does not grow the memory without end.
  static constexpr size_t kMostCountryTexts = 4096;

  const ValidatorListLayout* layout;
  // Only the fields up to the last column read are split off.
  size_t fieldsRead;
  bool express;
  // The texts of a line too long for a record, as a record holds them.
  ValidatorPhoneNumber longTexts;
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> countryCodes;
  std::string uncachedCode;
  // The codes of country texts of up to eight bytes, each in a slot chosen
  // by the text's bytes read as a number: most lines find theirs there
  // without hashing the text.
  struct ShortCountry {
    uint64_t text = 0;
    uint8_t textSize = UINT8_MAX;  // none
    uint8_t codeSize = 0;
    std::array<char, sizeof text> code{};
  };
  std::array<ShortCountry, 64> shortCountries;
  std::vector<std::string_view> fields;
  std::string numberField;
  std::string countryField;
  std::string localeField;
};
