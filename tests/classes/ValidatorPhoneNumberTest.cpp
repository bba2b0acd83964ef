/*
 * Exercises ValidatorPhoneNumber records: status codes mapped to names and categories, the
 * classification methods and selectors built on status, the key that Init derives from normalised
 * mode, number, country and locale, truncation of long texts, SameEntry, and copies and moves of
 * records with short and long texts. Init normalises country values such as "deu" and "276" to
 * "DE", so the country table is loaded once before any test of the suite runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "ValidatorCountries.h"
#include "ValidatorPhoneNumber.h"
#include "ValidatorSelectors.h"

namespace {

// Writes each key byte as two lowercase hex digits, high nibble first, so a key can be compared
// with a printed digest; a byte 0x4c gives "4c".
std::string Hex(const ValidatorPhoneNumber::Key& key) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : key) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

// Sets only status, which is all the classification checks below look at.
ValidatorPhoneNumber Record(int32_t status) {
  ValidatorPhoneNumber record;
  record.status = status;
  return record;
}

class ValidatorPhoneNumberTest : public testing::Test {
 protected:
  // Runs once before the first test of the suite, ahead of every Init call that normalises a
  // country.
  static void SetUpTestSuite() { LoadCountryTable(); }
};

}  // namespace

TEST_F(ValidatorPhoneNumberTest, StatusTable) {
  using Category = ValidatorStatusCategory;
  struct Case {
    int32_t code;
    const char* name;
    Category category;
  };
  // Besides every named code, 0, 105 (a gap between named codes), 999 and a negative code must
  // each give an empty name and Category::None.
  const Case cases[] = {
      {100, "UNKNOWN", Category::NeedsValidation},
      {101, "VALID_UNKNOWN_HLR", Category::NeedsValidation},
      {102, "VALID_UNKNOWN_DIR", Category::NeedsValidation},
      {103, "VALID_UNKNOWN_HLR_FALLBACK", Category::NeedsValidation},
      {104, "VALID_UNKNOWN_NANPA", Category::NeedsValidation},
      {114, "DELAYED", Category::NeedsValidation},
      {118, "RATE_LIMIT_EXCEEDED", Category::NeedsValidation},
      {119, "API_KEY_INVALID_OR_DEPLETED", Category::NeedsValidation},
      {200, "VALID_CONFIRMED", Category::Valid},
      {207, "VALID_UNCONFIRMED", Category::Valid},
      {311, "INTERNAL_ERROR", Category::DuplicateOrError},
      {316, "DUPLICATE", Category::DuplicateOrError},
      {400, "INVALID", Category::Invalid},
      {0, "", Category::None},
      {105, "", Category::None},
      {999, "", Category::None},
      {-100, "", Category::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.name, ValidatorPhoneNumber::StatusName(c.code));
    EXPECT_EQ(c.category, ValidatorPhoneNumber::StatusCategory(c.code));
  }
  // Pins the numeric values of two enumerators, so reordering the enum fails here.
  EXPECT_EQ(4, static_cast<int>(Category::Valid));
  EXPECT_EQ(0, static_cast<int>(Category::None));
}

TEST_F(ValidatorPhoneNumberTest, ClassificationAndSelectors) {
  struct Case {
    int32_t status;
    bool bad;
    bool duplicate;
    bool needsValidation;
  };
  // 311 and 400 count as bad, only 316 as a duplicate, and only the 1xx codes need online
  // validation; the unnamed 999 and 0 are none of these.
  const Case cases[] = {
      {100, false, false, true},  {119, false, false, true}, {200, false, false, false},
      {311, true, false, false},  {316, false, true, false}, {400, true, false, false},
      {999, false, false, false}, {0, false, false, false},
  };
  const ValidatorPhoneNumberBadAddressSelector bad;
  const ValidatorPhoneNumberDuplicateSelector duplicate;
  // Built without categories, this selector accepts every record, even ones with unnamed statuses.
  const ValidatorPhoneNumberStatusSelector all;
  const ValidatorPhoneNumberStatusSelector needsValidation(
      {ValidatorStatusCategory::NeedsValidation});
  const ValidatorPhoneNumberStatusSelector validOrInvalid(
      {ValidatorStatusCategory::Valid, ValidatorStatusCategory::Invalid});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    ValidatorPhoneNumber record = Record(c.status);
    EXPECT_EQ(c.bad, record.IsBad());
    EXPECT_EQ(c.duplicate, record.IsDuplicate());
    EXPECT_EQ(c.needsValidation, record.NeedsOnlineValidation());
    EXPECT_EQ(c.bad, bad(record));
    EXPECT_EQ(c.duplicate, duplicate(record));
    EXPECT_TRUE(all(record));
    EXPECT_EQ(c.needsValidation, needsValidation(record));
    // Of these statuses only 200 (Valid) and 400 (Invalid) fall in the two chosen categories.
    EXPECT_EQ(c.status == 200 || c.status == 400, validOrInvalid(record));
  }
}

TEST_F(ValidatorPhoneNumberTest, KeyIsSha1OfModeNumberCountryAndLocale) {
  ValidatorPhoneNumber record;
  // An empty mode is written into the key text as "e".
  record.Init("", "555-1234", "DE", "");
  // SHA-1 of "e,555-1234,DE,".
  EXPECT_EQ("4ca44240b3e8ea2b5e4d0d0fa1ab3d2e62766075", Hex(record.key));
  record.Init("Express", "555-1234", "deu", "");
  // SHA-1 of "x,555-1234,DE,": the key is taken after normalising.
  EXPECT_EQ("1d1b1b28e70b8c598569e53e92620e921e754c3e", Hex(record.key));
}

TEST_F(ValidatorPhoneNumberTest, InitFillsTheRecord) {
  ValidatorPhoneNumber record;
  // The preset status shows that Init resets it to 100, UNKNOWN.
  record.status = ValidatorPhoneNumber::kStatusDuplicate;
  record.Init("standard", "+49 30 1234567", "276", "de_DE");
  EXPECT_EQ(100, record.status);
  EXPECT_FALSE(record.express);
  EXPECT_EQ("+49 30 1234567", record.Number());
  EXPECT_EQ("DE", record.CountryCode());
  EXPECT_EQ("de_DE", record.Locale());

  record.Init("", "1", "Deutschland", "");
  EXPECT_EQ("Deutschland", record.CountryCode()) << "an unknown country stays as given";
  // With a leading zero the value is not matched as 276 and is kept as given.
  record.Init("", "1", "0276", "");
  EXPECT_EQ("0276", record.CountryCode());
}

TEST_F(ValidatorPhoneNumberTest, InitTruncatesNumberAndLocale) {
  ValidatorPhoneNumber record;
  std::string number(150, '5');
  std::string locale = "abcdefghijklmnopqrstuvwxy";
  // The 150-digit number is cut to 97 digits plus "...", 100 characters in all; the 25-letter
  // locale is cut to 17 letters plus "...", 20 in all.
  record.Init("", number, "", locale);
  EXPECT_EQ(std::string(97, '5') + "...", record.Number());
  EXPECT_EQ("abcdefghijklmnopq...", record.Locale());

  record.Init("", std::string(100, '7'), "", std::string(20, 'l'));
  EXPECT_EQ(std::string(100, '7'), record.Number()) << "exactly the maximum is kept";
  EXPECT_EQ(std::string(20, 'l'), record.Locale());
}

TEST_F(ValidatorPhoneNumberTest, ModeDecidesExpressAndTheKey) {
  struct Case {
    const char* mode;
    bool express;
  };
  const Case cases[] = {{"X", true},  {"x", true},         {"Express", true}, {"EXPRESS", true},
                        {"e", false}, {"standard", false}, {"", false},       {"xpress", false}};
  ValidatorPhoneNumber standard;
  standard.Init("", "555-1234", "", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ValidatorPhoneNumber record;
    record.Init(c.mode, "555-1234", "", "");
    EXPECT_EQ(c.express, record.express);
    // The mode letter is part of the key text, so the key differs from the standard one exactly
    // when the record is express.
    EXPECT_EQ(!c.express, record.key == standard.key);
  }
}

TEST_F(ValidatorPhoneNumberTest, SameEntryComparesTheTextsByteForByte) {
  ValidatorPhoneNumber a;
  ValidatorPhoneNumber b;
  a.Init("", "555-1234", "DE", "");
  // "276" normalises to "DE", so the two records compare as the same entry.
  b.Init("", "555-1234", "276", "");
  EXPECT_TRUE(a.SameEntry(b));
  b.Init("", "555-1234 ", "DE", "");
  EXPECT_FALSE(a.SameEntry(b));
  b.Init("", "5551234", "DE", "");
  EXPECT_FALSE(a.SameEntry(b));
  b.Init("", "555-1234", "AT", "");
  EXPECT_FALSE(a.SameEntry(b));

  // The texts of the key are joined with commas, so these two entries share
  // a key; they are still different entries.
  a.Init("", "1,2", "DE", "");
  // Both join to "e,1,2,DE,", which gives them equal keys although their numbers and countries
  // differ.
  b.Init("", "1", "2,DE", "");
  EXPECT_EQ(a.key, b.key);
  EXPECT_FALSE(a.SameEntry(b));
}

TEST_F(ValidatorPhoneNumberTest, CopiesAndMovesKeepShortAndLongTexts) {
  struct Case {
    const char* name;
    std::string number;
    std::string country;
    std::string locale;
  };
  // The case names put the inline room at 28 bytes, so the 28-digit number is the largest kept in
  // the record and 29 digits is the smallest that is not.
  const Case cases[] = {
      {"empty", "", "", ""},
      {"short texts stay in the record", "+49 301 1234567", "DE", "de"},
      {"long texts go to the heap", std::string(90, '9'), "Deutschland", "de_DE_something"},
      {"exactly the inline room", std::string(28, '1'), "DE", "de"},
      {"one byte more", std::string(29, '1'), "DE", "de"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ValidatorPhoneNumber original;
    original.Init("x", c.number, c.country, c.locale);
    const std::string country(original.CountryCode());

    ValidatorPhoneNumber copy(original);
    EXPECT_EQ(c.number, copy.Number());
    EXPECT_EQ(country, copy.CountryCode());
    EXPECT_EQ(c.locale, copy.Locale());
    EXPECT_EQ(original.key, copy.key);
    EXPECT_TRUE(copy.express);
    EXPECT_TRUE(copy.SameEntry(original));

    ValidatorPhoneNumber assigned;
    assigned.Init("", "other", "AT", "");
    assigned = copy;
    // Self-assignment through *& must leave the record whole.
    assigned = *&assigned;
    EXPECT_TRUE(assigned.SameEntry(original));
    EXPECT_EQ(c.number, assigned.Number());

    ValidatorPhoneNumber moved(std::move(copy));
    EXPECT_TRUE(moved.SameEntry(original));
    // Reading the moved-from copy checks that its texts are left empty.
    EXPECT_EQ("", copy.Number()) << "a moved-from record has empty texts";
    EXPECT_EQ("", copy.CountryCode());
    EXPECT_EQ("", copy.Locale());

    ValidatorPhoneNumber moveAssigned;
    moveAssigned = std::move(moved);
    EXPECT_TRUE(moveAssigned.SameEntry(original));
    EXPECT_EQ(c.locale, moveAssigned.Locale());

    // Re-initialising replaces long texts by short ones and back.
    moveAssigned.Init("", "1", "DE", "");
    // Swapping to a one-character number and back to the case's texts shows Init can replace texts
    // of either length on a record that already holds some.
    EXPECT_EQ("1", moveAssigned.Number());
    moveAssigned.Init("x", c.number, c.country, c.locale);
    EXPECT_TRUE(moveAssigned.SameEntry(original));
  }
}

TEST_F(ValidatorPhoneNumberTest, RecordStaysCompact) {
  // A record is held for every line of a list; a million-line list must fit
  // in memory several times over.
  EXPECT_LE(sizeof(ValidatorPhoneNumber), 56u);
}
