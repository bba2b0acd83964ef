// Two records share an entry key exactly when they share a SHA-1 key: the
// duplicate test of big lists must find the repeats the records' keys tell.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ValidatorCountries.h"
#include "ValidatorEntryKey.h"
#include "ValidatorPhoneNumber.h"

namespace {

struct Texts {
  std::string mode;
  std::string number;
  std::string country;
  std::string locale;
};

ValidatorPhoneNumber RecordOf(const Texts& texts) {
  ValidatorPhoneNumber record;
  record.Init(texts.mode, texts.number, texts.country, texts.locale);
  return record;
}

class ValidatorEntryKeyTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { LoadCountryTable(); }
};

}  // namespace

TEST_F(ValidatorEntryKeyTest, RecordsShareAnEntryKeyExactlyWhenTheyShareTheirKey) {
  const std::string longNumber(150, '7');
  const std::vector<std::pair<Texts, Texts>> pairs = {
      {{"", "555-1234", "DE", ""}, {"", "555-1234", "DE", ""}},
      {{"", "555-1234", "DE", ""}, {"", "555-1234", "276", ""}},
      {{"", "555-1234", "DE", ""}, {"", "555-1234 ", "DE", ""}},
      {{"", "555-1234", "DE", ""}, {"", "5551234", "DE", ""}},
      {{"", "555-1234", "DE", ""}, {"x", "555-1234", "DE", ""}},
      {{"", "555-1234", "DE", ""}, {"", "555-1234", "DE", "de"}},
      {{"", "1,2", "DE", ""}, {"", "1", "2,DE", ""}},
      {{"", "", "", ""}, {"", "", "", ""}},
      {{"", "", "", ""}, {"", std::string(1, '\0'), "", ""}},
      {{"", "+49 30 1234567 89", "DE", "de-DE"}, {"", "+49 30 1234567 88", "DE", "de-DE"}},
      {{"", "+49 30 1234567 89", "DE", "de-DE"}, {"", "+49 30 1234567 89", "DE", "de-DF"}},
      {{"", longNumber, "DE", ""}, {"", longNumber + "8", "DE", ""}},
      {{"", longNumber, "DE", ""}, {"", longNumber.substr(1) + "8", "DE", ""}},
  };
  for (const auto& [first, second] : pairs) {
    SCOPED_TRACE(first.number + "|" + first.country + " against " + second.number + "|" +
                 second.country);
    const ValidatorPhoneNumber a = RecordOf(first);
    const ValidatorPhoneNumber b = RecordOf(second);
    EXPECT_EQ(a.key == b.key, ValidatorEntryKey::Of(a) == ValidatorEntryKey::Of(b));
    EXPECT_EQ(ValidatorEntryKey::Of(a), ValidatorEntryKey::Of(RecordOf(first)));
  }
}
