// Two records share an entry key exactly when they share a SHA-1 key: the
// duplicate test of big lists must find the repeats the records' keys tell.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ValidatorCountries.h"
#include "ValidatorEntryKey.h"
#include "ValidatorListLayout.h"
#include "ValidatorPhoneNumber.h"
#include "ValidatorRecordReader.h"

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

// Reading a list hashes each line's texts where they were read: the keys
// are those of the records read from the lines, with and without quotes,
// with commas in a field and with texts too long for a record.
TEST_F(ValidatorEntryKeyTest, TheKeyReadFromALineIsTheKeyOfItsRecord) {
  const std::string longNumber(130, '4');
  const std::vector<std::string> lists = {
      "Phone;Country;Locale\n+49 30 1;DE;de\n+49 30 1;deu;\n1,2;DE;x\n" + longNumber + ";AT;" +
          std::string(30, 'l') + "\n+1 650;Germany;en-US\n",
      "Phone;Country\n\"+49 30 1\";DE\n\"1;2\";\"2,DE\"\n\"" + longNumber + "\";uk\n",
      "+41 44 668 18 00\n044 668 18 00\n",
  };
  for (const std::string& text : lists) {
    SCOPED_TRACE(text);
    ValidatorListLayout layout;
    const ValidatorListText list = layout.AnalyzeBytes(text);
    ValidatorRecordReader keyReader(layout);
    ValidatorRecordReader recordReader(layout);
    const size_t first = layout.header ? 1 : 0;
    ValidatorLineCursor keys(list, first);
    ValidatorLineCursor records(list, first);
    for (size_t line = first; line < list.LineCount(); ++line) {
      ValidatorPhoneNumber record;
      ValidatorEntryKey keyWithRecord;
      recordReader.ReadTextsAt(records, record, keyWithRecord);
      const ValidatorEntryKey expected = ValidatorEntryKey::Of(record);
      EXPECT_EQ(expected, keyReader.ReadKeyAt(keys)) << "line " << line;
      EXPECT_EQ(expected, keyWithRecord) << "line " << line;
    }
  }
}
