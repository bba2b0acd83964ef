/*
 * Checks the matcher returned by ValidatorNumberMatcher::Instance() against the phone-number
 * library. Match(number, region) either gives a ValidatorNumberMatch, which counts as an answer
 * even when the number is not parsed, or gives nothing, which leaves the number to the library.
 * One test counts how many numbers of a realistic list the matcher answers itself. Another walks
 * generated cases of every territory through NumberMatcherDifferential::Difference. The last two
 * tests pin exact answers and the inputs that must be handed over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NumberMatcherDifferential.h"
#include "ValidatorListLayout.h"
#include "ValidatorNumberMatcher.h"

namespace {

using LineType = ValidatorOfflineResult::LineType;
using NumberMatcherDifferential::Difference;
using NumberMatcherDifferential::NumberCases;

// Every test goes through this one shared instance, so they all exercise the same matcher that
// Instance() returns.
const ValidatorNumberMatcher& Matcher() { return ValidatorNumberMatcher::Instance(); }

// The numbers compared for each region and non-geographical calling code.
constexpr size_t kNumbersPerTerritory = 2000;

}  // namespace

// The realistic list the benchmarks use, made smaller by its own script at
// build time: the matcher answers nearly every number itself, so that the
// check does not fall back to the library's slow path unnoticed (such as
// with metadata it cannot read).
TEST(ValidatorNumberMatcherTest, AnswersNearlyEveryNumberOfARealisticListItself) {
  // Analyze runs before ReadNumbers over the same text, so the reading uses the layout found in
  // it.
  ValidatorListLayout layout;
  layout.Analyze(TARNWICK_REALISTIC_LIST);
  std::vector<ValidatorPhoneNumber> records;
  layout.ReadNumbers(TARNWICK_REALISTIC_LIST, records);
  // The list must hold exactly 20000 records; if it does not, the share computed below would not
  // mean the same thing.
  ASSERT_EQ(records.size(), 20000u);
  size_t answered = 0;
  for (const ValidatorPhoneNumber& record : records) {
    // has_value adds 1 for each number the matcher answered and 0 for each it handed to the
    // library.
    answered += Matcher().Match(record.Number(), record.CountryCode()).has_value();
  }
  RecordProperty("answered", static_cast<int>(answered));
  // Integer form of answered/size >= 99%, which avoids floating point. With 20000 records, at
  // least 19800 must be answered.
  EXPECT_GE(answered * 100, records.size() * 99) << answered << " of " << records.size();
}

// Every region's example numbers, mutated, and random digit strings: the
// matcher answers what the library answers, or leaves the number to it.
TEST(ValidatorNumberMatcherTest, AnswersWhatTheLibraryAnswers) {
  // handedOver counts numbers Difference reports as not handled. Only the others are compared and
  // counted as valid or failed.
  size_t compared = 0;
  size_t handedOver = 0;
  size_t valid = 0;
  size_t failures = 0;
  for (const std::string& territory : NumberMatcherDifferential::Territories()) {
    // Each territory's case source is read kNumbersPerTerritory times. The cases are a mix of
    // mutated example numbers and random digit strings.
    NumberCases cases(territory, 2026);
    for (size_t i = 0; i < kNumbersPerTerritory; ++i) {
      const NumberMatcherDifferential::NumberCase c = cases.Next();
      bool handled = false;
      // handled comes back false when the matcher leaves the number to the library. Such a number
      // adds to handedOver only.
      const std::string difference = Difference(c.number, c.region, &handled);
      if (!handled) {
        ++handedOver;
        continue;
      }
      ++compared;
      // Match is dereferenced only after Difference reported the number handled. valid is used
      // below to check the spread of valid and invalid numbers.
      valid += Matcher().Match(c.number, c.region)->IsValid();
      // ++failures runs only when there is a difference, so every mismatch is counted but only the
      // first 20 are printed.
      if (!difference.empty() && ++failures <= 20) ADD_FAILURE() << difference;
    }
  }
  // All mismatches, printed or not, make this fail.
  EXPECT_EQ(0u, failures);
  RecordProperty("compared", static_cast<int>(compared));
  // The mutations keep most numbers in the forms the matcher handles, and
  // make about half of them invalid.
  EXPECT_GT(compared, 50 * handedOver);
  // Besides needing more than 50 times as many compared as handed-over numbers, valid must lie
  // strictly between a third and two thirds of compared. For example, with 1000 compared, valid
  // must be 334 to 666.
  EXPECT_GT(valid, compared / 3);
  EXPECT_LT(valid, compared * 2 / 3);
}

// callingCode 0 marks a number the matcher answers as not parsed. The parsed flag is expected from
// that, and nationalNumber is then "".
TEST(ValidatorNumberMatcherTest, KnownAnswers) {
  struct Case {
    const char* name;
    const char* number;
    const char* region;
    int callingCode;  // 0: not parsed
    const char* nationalNumber;
    LineType type;
    const char* numberRegion;  // of a valid number; "" for a non-geographical one
  };
  const Case cases[] = {
      {"national form", "030 1234567", "DE", 49, "301234567", LineType::FixedLine, "DE"},
      {"international form", "+49 (30) 123-4567", "US", 49, "301234567", LineType::FixedLine, "DE"},
      {"international prefix of the default region", "0049 30 1234567", "DE", 49, "301234567",
       LineType::FixedLine, "DE"},
      {"international prefix of another region", "011 49 30 1234567", "US", 49, "301234567",
       LineType::FixedLine, "DE"},
      {"calling code without a plus sign", "49 30 1234567", "DE", 49, "301234567",
       LineType::FixedLine, "DE"},
      {"national prefix transformed", "011 15 2345-6789", "AR", 54, "91123456789", LineType::Mobile,
       "AR"},
      {"area code from the national prefix's rule", "460-1234", "AG", 1, "2684601234",
       LineType::FixedLine, "AG"},
      {"region by leading digits", "+1 268 464 1234", "", 1, "2684641234", LineType::Mobile, "AG"},
      {"region by number type", "+1 650 253 0000", "", 1, "6502530000", LineType::FixedLineOrMobile,
       "US"},
      {"leading zero kept", "+39 06 1234 5678", "", 39, "0612345678", LineType::FixedLine, "IT"},
      {"non-geographical", "+800 1234 5678", "DE", 800, "12345678", LineType::TollFree, ""},
      {"dots, slashes and square brackets", "[030].123/45.67", "DE", 49, "301234567",
       LineType::FixedLine, "DE"},
      {"parsed but invalid", "030 12", "DE", 49, "3012", LineType::Unknown, ""},
      {"two digits alone", "12", "DE", 49, "12", LineType::Unknown, ""},
      {"two digits with a separator", "1 2", "DE", 0, "", LineType::Unknown, ""},
      {"national form without a region", "030 1234567", "ZZ", 0, "", LineType::Unknown, ""},
      {"unknown calling code", "+999 1234567", "", 0, "", LineType::Unknown, ""},
      {"too short after the plus sign", "+49", "DE", 0, "", LineType::Unknown, ""},
      {"too long", "030 1234567890123456789", "DE", 0, "", LineType::Unknown, ""},
      {"nothing", "", "DE", 0, "", LineType::Unknown, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ValidatorNumberMatch> match = Matcher().Match(c.number, c.region);
    // Every case here, even an unparsed one, must be answered by the matcher rather than handed
    // over.
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(c.callingCode != 0, match->parsed);
    EXPECT_EQ(c.callingCode, match->callingCode);
    EXPECT_EQ(c.nationalNumber, match->NationalSignificantNumber());
    EXPECT_EQ(c.type, match->lineType);
    EXPECT_EQ(std::string(c.numberRegion),
              std::string(match->region.data(), match->region[0] != 0 ? 2 : 0));
    // Each known answer must also agree with what the library says about the same input.
    EXPECT_EQ("", Difference(c.number, c.region));
  }
}

// Letters, extensions, tabs, non-breaking spaces, wide digits, misplaced plus signs, URI prefixes
// and 101 digits all make Match return nothing.
TEST(ValidatorNumberMatcherTest, OtherFormsAreLeftToTheLibrary) {
  const std::vector<std::string> numbers = {
      "1-800-FLOWERS",
      "+49 30 1234567 ext. 12",
      "+49 30 1234567 x12",
      "030\t1234567",
      "030\xC2\xA0"
      "1234567",
      "\xEF\xBC\x90\xEF\xBC\x93\xEF\xBC\x90 1234567",  // wide digits
      "++49 30 1234567",
      "49+30 1234567",
      "+49 30 + 1234567",
      "tel:+49-30-1234567",
      "030 1234567#",
      "030~1234567",
      std::string(101, '1'),
  };
  for (const std::string& number : numbers) {
    EXPECT_FALSE(Matcher().Match(number, "DE").has_value()) << number;
  }
  // 100 digits are still answered while 101 are not, so the matcher's length limit lies between
  // the two.
  EXPECT_TRUE(Matcher().Match(std::string(100, '1'), "DE").has_value());
}
