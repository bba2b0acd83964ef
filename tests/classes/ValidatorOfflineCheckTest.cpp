/*
 * Tests ValidatorOfflineCheck against the phone-number library, from single checks up to whole
 * lists. Check(number, countryCode) gives a compact ValidatorOfflineResult, and RegionCode and
 * Texts turn it into a region and texts. Texts needs the geocoder module, which is loaded on
 * demand, can be released, and is pointed elsewhere by GeocoderModuleAt. CheckAll and CheckRecords
 * spread a list over threads, report progress on the calling thread, return nothing once progress
 * returns false, and rethrow failures. The lists come from deterministic helpers seeded with a
 * fixed value, so every run checks the same entries.
 */
#include <dlfcn.h>
#include <link.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FWException.h"
#include "FWFileTestSupport.h"
#include "GeocoderModuleAt.h"
#include "Latch.h"
#include "RefusedThreads.h"
#include "ValidatorOfflineCheck.h"
#include "ValidatorPhoneNumber.h"

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;
using LineType = ValidatorOfflineResult::LineType;

// An invalid number's expected texts are all empty. The test relies on this and takes validity
// from whether lineType is empty.
struct NumberCase {
  const char* name;
  const char* number;
  const char* countryCode;
  // lineType, nationalFormat, internationalFormat, region, location; all
  // empty for an invalid number.
  ValidatorOfflineTexts texts;
};

// The cases mix national and international forms, an extension, empty, unknown and lower-case
// country codes, and numbers whose own region differs from the country given.
const NumberCase kNumberCases[] = {
    {"German mobile",
     "0151 23456789",
     "DE",
     {"MOBILE", "01512 3456789", "+49 1512 3456789", "DE", "Germany"}},
    {"German fixed line",
     "030 1234567",
     "DE",
     {"FIXED_LINE", "030 1234567", "+49 30 1234567", "DE", "Berlin"}},
    {"German toll free",
     "0800 1234567",
     "DE",
     {"TOLL_FREE", "0800 1234567", "+49 800 1234567", "DE", "Germany"}},
    {"German premium rate",
     "0900 1234567",
     "DE",
     {"PREMIUM_RATE", "0900 1 234567", "+49 900 1 234567", "DE", "Germany"}},
    {"US number",
     "(650) 253-0000",
     "US",
     {"FIXED_LINE_OR_MOBILE", "(650) 253-0000", "+1 650-253-0000", "US", "Mountain View, CA"}},
    {"British mobile",
     "07400 123456",
     "GB",
     {"MOBILE", "07400 123456", "+44 7400 123456", "GB", "United Kingdom"}},
    {"British fixed line",
     "020 7946 0018",
     "GB",
     {"FIXED_LINE", "020 7946 0018", "+44 20 7946 0018", "GB", "London"}},
    {"French fixed line",
     "01 23 45 67 89",
     "FR",
     {"FIXED_LINE", "01 23 45 67 89", "+33 1 23 45 67 89", "FR", "France"}},
    {"French mobile",
     "06 12 34 56 78",
     "FR",
     {"MOBILE", "06 12 34 56 78", "+33 6 12 34 56 78", "FR", "France"}},
    {"Swiss fixed line",
     "044 668 18 00",
     "CH",
     {"FIXED_LINE", "044 668 18 00", "+41 44 668 18 00", "CH", "Zurich"}},
    {"Swiss mobile in international form",
     "+41 78 123 45 67",
     "CH",
     {"MOBILE", "078 123 45 67", "+41 78 123 45 67", "CH", "Switzerland"}},
    {"Austrian mobile",
     "+43 664 1234567",
     "AT",
     {"MOBILE", "0664 1234567", "+43 664 1234567", "AT", "Austria"}},
    {"Dutch mobile",
     "06 12345678",
     "NL",
     {"MOBILE", "06 12345678", "+31 6 12345678", "NL", "Netherlands"}},
    {"Italian fixed line keeps its leading zero",
     "+39 06 1234 5678",
     "",
     {"FIXED_LINE", "06 1234 5678", "+39 06 1234 5678", "IT", "Rome"}},
    {"international freephone has no region of its own",
     "+800 1234 5678",
     "",
     {"TOLL_FREE", "1234 5678", "+800 1234 5678", "001", ""}},
    {"German number after the international prefix",
     "0049 30 1234567",
     "DE",
     {"FIXED_LINE", "030 1234567", "+49 30 1234567", "DE", "Berlin"}},
    {"separators and spaces around the digits",
     "+ 49 (30) 123-4567",
     "",
     {"FIXED_LINE", "030 1234567", "+49 30 1234567", "DE", "Berlin"}},
    {"surrounding spaces",
     " 030 1234567 ",
     "DE",
     {"FIXED_LINE", "030 1234567", "+49 30 1234567", "DE", "Berlin"}},
    {"extension",
     "+49 30 1234567 ext. 12",
     "DE",
     {"FIXED_LINE", "030 1234567 ext. 12", "+49 30 1234567 ext. 12", "DE", "Berlin"}},
    {"German fixed line too short", "030 12", "DE", {}},
    {"German mobile too long", "0151 234567891234", "DE", {}},
    {"Dutch fixed line too long", "020 1234 5678", "NL", {}},
    {"international form too short", "+49 30 12", "", {}},
    {"two digits", "12", "DE", {}},
    {"letters", "n/a", "DE", {}},
    {"empty", "", "DE", {}},
    {"national number of another region", "030-1234567", "US", {}},
    {"international form without a country",
     "+49 30 1234567",
     "",
     {"FIXED_LINE", "030 1234567", "+49 30 1234567", "DE", "Berlin"}},
    {"international form of another region than the country",
     "+41 44 668 18 00",
     "DE",
     {"FIXED_LINE", "044 668 18 00", "+41 44 668 18 00", "CH", "Zurich"}},
    {"national form with an unknown country text", "030 1234567", "Atlantis", {}},
    {"international form with an unknown country text",
     "+44 20 7946 0018",
     "Atlantis",
     {"FIXED_LINE", "020 7946 0018", "+44 20 7946 0018", "GB", "London"}},
    {"country codes are upper-case", "030 1234567", "de", {}},
};

// Puts the five texts into one vector so a mismatch shows every field at once.
std::vector<std::string> Fields(const ValidatorOfflineTexts& texts) {
  return {texts.lineType, texts.nationalFormat, texts.internationalFormat, texts.region,
          texts.location};
}

// The entries of a list, and the input of CheckAll over them.
using Entries = std::vector<std::pair<std::string, std::string>>;

// The lambda captures entries by reference and returns views into its strings, so the Entries must
// outlive every call of the returned Input.
ValidatorOfflineCheck::Input InputOf(const Entries& entries) {
  return [&entries](size_t index) -> std::pair<std::string_view, std::string_view> {
    return {entries[index].first, entries[index].second};
  };
}

// count entries mixing numbers in international and national form, junk and
// repeats, with known, unknown and missing country codes; spaces and other
// separators at random places.
Entries MakeEntries(size_t count) {
  // "" and "Atlantis" stand for a missing and an unknown country code. Check maps both to the
  // library's unknown region, as the library comparison below does.
  static const char* const kCountryCodes[] = {"DE", "AT", "CH", "US", "GB",
                                              "FR", "",   "NL", "IT", "Atlantis"};
  // "" and " " appear twice, so each is picked with probability 2/9 and the others 1/9.
  static const char* const kSeparators[] = {"", "", " ", " ", "  ", "-", "/", "(", ")"};
  // The fixed seed gives the same entries for the same count in every run and every call.
  std::mt19937 random(11);
  auto below = [&random](size_t limit) { return static_cast<size_t>(random() % limit); };
  Entries entries;
  while (entries.size() < count) {
    // About one entry in ten after the first repeats a random earlier one. The emptiness test
    // keeps below(0) from taking a remainder by zero.
    if (!entries.empty() && below(10) == 0) {
      entries.push_back(entries[below(entries.size())]);
      continue;
    }
    // Half of the numbers start with "+", a quarter with "0" and a quarter with neither.
    std::string number = below(2) == 0 ? "+" : below(2) == 0 ? "0" : "";
    // 2 + below(13) gives 2 to 14 digits, each preceded by a random separator, which may be empty.
    for (size_t digits = 2 + below(13); digits > 0; --digits) {
      number += kSeparators[below(std::size(kSeparators))];
      number += static_cast<char>('0' + below(10));
    }
    // One number in twenty ends in a letter.
    if (below(20) == 0) number += "x";
    entries.emplace_back(number, kCountryCodes[below(std::size(kCountryCodes))]);
  }
  return entries;
}

using Records = std::vector<ValidatorPhoneNumber>;

// The records of a list of the entries: every repeat of an earlier entry is
// a DUPLICATE, as reading a list marks it.
Records RecordsOf(const Entries& entries) {
  // Each record is built from only its number and country code, with empty texts around them.
  Records records(entries.size());
  std::set<ValidatorPhoneNumber::Key> seen;
  for (size_t i = 0; i < entries.size(); ++i) {
    records[i].Init("", entries[i].first, entries[i].second, "");
    // insert fails for a key seen before, so only later occurrences are marked duplicate and the
    // first keeps its status.
    if (!seen.insert(records[i].key).second) {
      records[i].status = ValidatorPhoneNumber::kStatusDuplicate;
    }
  }
  return records;
}

// What checking every record itself gives.
std::vector<ValidatorOfflineResult> EachChecked(const Records& records) {
  std::vector<ValidatorOfflineResult> results;
  // Expected results are computed one record at a time on the calling thread, duplicates included.
  for (const ValidatorPhoneNumber& record : records) {
    results.push_back(ValidatorOfflineCheck::Check(record.Number(), record.CountryCode()));
  }
  return results;
}

// count entries that repeat `distinct` entries of MakeEntries over and over.
Entries Repeating(size_t distinct, size_t count) {
  // MakeEntries may itself repeat entries, so fewer than `distinct` different texts can occur.
  const Entries originals = MakeEntries(distinct);
  Entries entries;
  // For distinct = 300 the step 7919 leaves 119, which shares no factor with 300. Indices
  // therefore run 0, 119, 238, 57, … through all 300 before any repeats.
  for (size_t i = 0; i < count; ++i) entries.push_back(originals[(i * 7919) % distinct]);
  return entries;
}

// Three spellings of each of count Berlin numbers, all first spellings
// before all second ones, then the repeats of every fifth entry.
Entries Spellings(size_t count) {
  Entries entries;
  // The same digits are written three ways: international without a country, national with DE, and
  // international with AT. The second and third spellings are therefore the same numbers as the
  // first.
  for (const auto& [prefix, countryCode] : std::vector<std::pair<std::string, std::string>>{
           {"+49 30 9", ""}, {"030 9", "DE"}, {"+49-30-9", "AT"}}) {
    for (size_t i = 0; i < count; ++i) {
      // Gives six digits with leading zeros, for example i = 42 makes "1000042" and then "000042".
      // This stays six digits only while count is below 1000000.
      const std::string digits = std::to_string(1000000 + i).substr(1);
      entries.emplace_back(prefix + digits, countryCode);
    }
  }
  // Repeats every fifth of the 3 × count spellings word for word. For count 2000 that adds 1200
  // exact repeats, which become DUPLICATE records rather than same numbers.
  for (size_t i = 0; i < 3 * count; i += 5) entries.push_back(entries[i]);
  return entries;
}

// Lists with fewer repeats than first records, and with more.
struct RepeatsCase {
  // Names the list in the SCOPED_TRACE output.
  const char* name;
  Entries entries;
};
std::vector<RepeatsCase> RepeatsCases() {
  // 5000 random entries have about a tenth repeated, while 300 originals over 5000 entries come
  // back about 16 times each.
  return {{"few repeats", MakeEntries(5000)}, {"many repeats", Repeating(300, 5000)}};
}

}  // namespace

TEST(ValidatorOfflineCheckTest, NumbersOfSeveralRegions) {
  for (const NumberCase& c : kNumberCases) {
    SCOPED_TRACE(c.name);
    const ValidatorOfflineResult result = ValidatorOfflineCheck::Check(c.number, c.countryCode);
    // Every number is checked, including invalid ones and those with unknown countries.
    EXPECT_TRUE(result.IsChecked());
    EXPECT_EQ(!c.texts.lineType.empty(), result.IsValid());
    // The international freephone case expects "001" as its region code.
    EXPECT_EQ(c.texts.region, ValidatorOfflineCheck::RegionCode(result));
    EXPECT_EQ(Fields(c.texts),
              Fields(ValidatorOfflineCheck::Texts(c.number, c.countryCode, result)));
  }
}

TEST(ValidatorOfflineCheckTest, ResultsAreCompactAndStartUnchecked) {
  // The result packs into 4 bytes, and a default-constructed one is neither checked nor valid.
  EXPECT_EQ(4u, sizeof(ValidatorOfflineResult));
  const ValidatorOfflineResult unchecked;
  EXPECT_FALSE(unchecked.IsChecked());
  EXPECT_FALSE(unchecked.IsValid());
  EXPECT_EQ("", ValidatorOfflineCheck::RegionCode(unchecked));
  // An unchecked result gives empty texts even for a number that would be valid.
  EXPECT_EQ(Fields({}), Fields(ValidatorOfflineCheck::Texts("030 1234567", "DE", unchecked)));
}

TEST(ValidatorOfflineCheckTest, LineTypeNamesAreTheLibrarys) {
  const std::vector<std::pair<LineType, const char*>> names = {
      {LineType::FixedLine, "FIXED_LINE"},
      {LineType::Mobile, "MOBILE"},
      {LineType::FixedLineOrMobile, "FIXED_LINE_OR_MOBILE"},
      {LineType::TollFree, "TOLL_FREE"},
      {LineType::PremiumRate, "PREMIUM_RATE"},
      {LineType::SharedCost, "SHARED_COST"},
      {LineType::Voip, "VOIP"},
      {LineType::PersonalNumber, "PERSONAL_NUMBER"},
      {LineType::Pager, "PAGER"},
      {LineType::Uan, "UAN"},
      {LineType::Voicemail, "VOICEMAIL"},
      {LineType::Unknown, "UNKNOWN"},
  };
  for (const auto& [type, name] : names) {
    // The names must equal the library's PhoneNumberType names for each of the 12 line types.
    EXPECT_EQ(name, ValidatorOfflineCheck::LineTypeName(type));
  }
}

// Check hands the library some numbers without their spaces; the outcome
// must be the library's own for the number as written.
TEST(ValidatorOfflineCheckTest, CheckAnswersWhatTheLibraryAnswers) {
  // Check hands the library some numbers without their spaces, and its outcome must still be the
  // library's own for the number as written.
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  for (const auto& [number, countryCode] : MakeEntries(3000)) {
    SCOPED_TRACE(number + " | " + countryCode);
    // The library wants a two-letter region, so "" and "Atlantis" are parsed with "ZZ", the
    // unknown region.
    const std::string region = countryCode.size() == 2 ? countryCode : "ZZ";
    PhoneNumber parsed;
    // A number is valid only if it parses without error and the library then calls it valid.
    const bool valid = util.Parse(number, region, &parsed) == PhoneNumberUtil::NO_PARSING_ERROR &&
                       util.IsValidNumber(parsed);
    const ValidatorOfflineResult result = ValidatorOfflineCheck::Check(number, countryCode);
    // ASSERT stops at the first disagreement on validity, since the field comparisons after it
    // would mean nothing.
    ASSERT_EQ(valid, result.IsValid());
    if (!valid) continue;
    std::string regionOfNumber;
    util.GetRegionCodeForNumber(parsed, &regionOfNumber);
    EXPECT_EQ(regionOfNumber, ValidatorOfflineCheck::RegionCode(result));
    // Compared as int, so the values of LineType must equal those of the library's
    // PhoneNumberType.
    EXPECT_EQ(static_cast<int>(util.GetNumberType(parsed)), static_cast<int>(result.lineType));
    std::string international;
    util.Format(parsed, PhoneNumberUtil::INTERNATIONAL, &international);
    EXPECT_EQ(international,
              ValidatorOfflineCheck::Texts(number, countryCode, result).internationalFormat);
  }
}

TEST(ValidatorOfflineCheckTest, ResultsDoNotDependOnTheNumberOfThreads) {
  const Entries entries = MakeEntries(5000);
  // An empty progress function is passed, and the last argument is the number of threads.
  const auto oneThread = ValidatorOfflineCheck::CheckAll(entries.size(), InputOf(entries), {}, 1);
  const auto fourThreads = ValidatorOfflineCheck::CheckAll(entries.size(), InputOf(entries), {}, 4);
  ASSERT_TRUE(oneThread.has_value());
  ASSERT_TRUE(fourThreads.has_value());
  ASSERT_EQ(entries.size(), oneThread->size());
  // Four threads must give the very same results, in list order, as one.
  EXPECT_TRUE(*oneThread == *fourThreads);
  size_t valid = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Each result of the list check must equal the single Check of its entry.
    ASSERT_EQ(ValidatorOfflineCheck::Check(entries[i].first, entries[i].second), (*oneThread)[i])
        << i;
    valid += (*oneThread)[i].IsValid();
  }
  // The generated list must contain both valid and invalid numbers, or the comparison above would
  // prove little.
  EXPECT_GT(valid, 0u);
  EXPECT_LT(valid, entries.size());
}

// Each region's patterns are compiled when its numbers are first checked,
// here by several threads at once.
TEST(ValidatorOfflineCheckTest, RegionsFirstCheckedOnSeveralThreadsAtOnce) {
  // Two entries per supported region that has an example number give many regions that threads
  // meet for the first time at once.
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  std::set<std::string> regions;
  util.GetSupportedRegions(&regions);
  Entries entries;
  for (const std::string& region : regions) {
    PhoneNumber example;
    if (!util.GetExampleNumber(region, &example)) continue;
    for (PhoneNumberUtil::PhoneNumberFormat format :
         {PhoneNumberUtil::NATIONAL, PhoneNumberUtil::INTERNATIONAL}) {
      std::string text;
      util.Format(example, format, &text);
      entries.emplace_back(text, region);
    }
  }
  const auto results = ValidatorOfflineCheck::CheckAll(entries.size(), InputOf(entries), {}, 4);
  ASSERT_TRUE(results.has_value());
  size_t valid = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    ASSERT_EQ(ValidatorOfflineCheck::Check(entries[i].first, entries[i].second), (*results)[i])
        << entries[i].first << " " << entries[i].second;
    valid += (*results)[i].IsValid();
  }
  // More than 90% of the library's own example numbers, written in its own forms, must come out
  // valid.
  EXPECT_GT(valid, entries.size() * 9 / 10);
}

TEST(ValidatorOfflineCheckTest, ProgressIsToldOnTheCallingThreadUpToTheEnd) {
  const Entries entries = MakeEntries(3000);
  const ValidatorOfflineCheck::Input entryAt = InputOf(entries);
  // One entry waits until progress has been told once, so that it is told
  // while the check runs.
  Latch toldOnce;
  // Entry 2000 blocks until progress has been called once. This forces a progress call while
  // entries are still unchecked, which the calls.front() expectation below needs.
  const auto input = [&](size_t index) {
    if (index == 2000) toldOnce.Wait();
    return entryAt(index);
  };
  std::vector<std::pair<size_t, size_t>> calls;
  const std::thread::id caller = std::this_thread::get_id();
  const auto progress = [&](size_t checked, size_t total) {
    // Every progress call must come on the thread that called CheckAll.
    EXPECT_EQ(caller, std::this_thread::get_id());
    calls.emplace_back(checked, total);
    // Opening again on later calls has no further effect on the test.
    toldOnce.Open();
    return true;
  };
  const auto results = ValidatorOfflineCheck::CheckAll(entries.size(), input, progress, 2);
  ASSERT_TRUE(results.has_value());
  EXPECT_EQ(entries.size(), results->size());
  // The expectations require at least one early call plus the final one, checked counts that never
  // decrease, a total that is always the list size, and a last call of (size, size).
  ASSERT_GE(calls.size(), 2u);
  EXPECT_LT(calls.front().first, entries.size());
  for (size_t i = 1; i < calls.size(); ++i) EXPECT_LE(calls[i - 1].first, calls[i].first);
  for (const auto& call : calls) EXPECT_EQ(entries.size(), call.second);
  EXPECT_EQ(std::make_pair(entries.size(), entries.size()), calls.back());
}

TEST(ValidatorOfflineCheckTest, CancelMidwayAnswersNothing) {
  const Entries entries = MakeEntries(3000);
  const ValidatorOfflineCheck::Input entryAt = InputOf(entries);
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    // One entry waits until the check is cancelled, which it then is midway.
    Latch cancelled;
    // Entry 2000 waits until progress has returned false, so the cancel arrives while entries
    // remain unchecked.
    const auto input = [&](size_t index) {
      if (index == 2000) cancelled.Wait();
      return entryAt(index);
    };
    std::vector<size_t> told;
    const auto progress = [&](size_t checked, size_t) {
      told.push_back(checked);
      cancelled.Open();
      return false;
    };
    // A cancelled check returns an empty optional.
    EXPECT_FALSE(ValidatorOfflineCheck::CheckAll(entries.size(), input, progress, threads));
    // After the first false, progress must not be called again.
    ASSERT_EQ(1u, told.size()) << "not told again once cancelled";
    EXPECT_LT(told.front(), entries.size());
  }
}

TEST(ValidatorOfflineCheckTest, CancelAtTheEndAnswersNothing) {
  const Entries entries = MakeEntries(10);
  // Even a cancel on the last progress call, once every entry is checked, returns no results.
  EXPECT_FALSE(ValidatorOfflineCheck::CheckAll(entries.size(), InputOf(entries),
                                               [](size_t, size_t) { return false; }));
}

TEST(ValidatorOfflineCheckTest, EmptyListGivesNoResults) {
  std::vector<std::pair<size_t, size_t>> calls;
  const auto results = ValidatorOfflineCheck::CheckAll(
      0, [](size_t) { return std::pair<std::string_view, std::string_view>(); },
      [&calls](size_t checked, size_t total) {
        calls.emplace_back(checked, total);
        return true;
      });
  // An empty list still gets results, with none in them, after exactly one progress call of (0,
  // 0).
  ASSERT_TRUE(results.has_value());
  EXPECT_TRUE(results->empty());
  EXPECT_EQ((std::vector<std::pair<size_t, size_t>>{{0, 0}}), calls);
}

TEST(ValidatorOfflineCheckTest, FailureOfTheInputIsThrownToTheCaller) {
  const Entries entries = MakeEntries(5000);
  const ValidatorOfflineCheck::Input entryAt = InputOf(entries);
  const auto input = [&entryAt](size_t index) {
    // The exception thrown for entry 3000, read with two threads, must come out of CheckAll on the
    // caller.
    if (index == 3000) throw std::runtime_error("no such record");
    return entryAt(index);
  };
  EXPECT_THROW(ValidatorOfflineCheck::CheckAll(entries.size(), input, {}, 2), std::runtime_error);
}

// The threads that the system refuses leave their numbers to the others, or
// to the calling thread.
TEST(ValidatorOfflineCheckTest, RefusedThreadsCheckTheSameNumbers) {
  // The one-thread run gives the results every refused-thread run must match.
  const Entries entries = MakeEntries(5000);
  const auto expected = ValidatorOfflineCheck::CheckAll(entries.size(), InputOf(entries), {}, 1);
  ASSERT_TRUE(expected.has_value());
  for (size_t allowed : {0, 1}) {
    SCOPED_TRACE("threads allowed: " + std::to_string(allowed));
    // While refused lives, only `allowed` threads are allowed. With 4 asked for, Refused() must
    // then report refusals.
    RefusedThreads refused(allowed);
    std::pair<size_t, size_t> lastCall;
    const auto results = ValidatorOfflineCheck::CheckAll(
        entries.size(), InputOf(entries),
        [&lastCall](size_t checked, size_t total) {
          lastCall = {checked, total};
          return true;
        },
        4);
    EXPECT_GT(refused.Refused(), 0u);
    ASSERT_TRUE(results.has_value());
    EXPECT_TRUE(*expected == *results);
    // The last progress call must still reach (size, size) when the work falls to fewer threads or
    // the caller alone.
    EXPECT_EQ(std::make_pair(entries.size(), entries.size()), lastCall);
  }
}

TEST(ValidatorOfflineCheckTest, FailureOfProgressIsThrownToTheCaller) {
  const Entries entries = MakeEntries(3000);
  const ValidatorOfflineCheck::Input entryAt = InputOf(entries);
  for (size_t allowed : {0, 4}) {
    SCOPED_TRACE("threads allowed: " + std::to_string(allowed));
    RefusedThreads refused(allowed);
    // With threads, one entry waits until progress was told, so that it is
    // told while they run.
    Latch told;
    const auto input = [&](size_t index) {
      // With no threads allowed, only the caller reads entries, and waiting here there could block
      // before progress is ever called.
      if (allowed > 0 && index == 2000) told.Wait();
      return entryAt(index);
    };
    const auto progress = [&told](size_t, size_t) -> bool {
      told.Open();
      throw std::runtime_error("progress");
    };
    // A throwing progress function must end CheckAll with that exception, with and without
    // threads.
    EXPECT_THROW(ValidatorOfflineCheck::CheckAll(entries.size(), input, progress, 2),
                 std::runtime_error);
  }
}

TEST(ValidatorOfflineCheckTest, UnavailableReasonSaysWhatIsMissing) {
  FWFileTestSupport::TempFolder folder;
  const std::string missing = folder / "libtarnwick-geocoder.so";
  const std::string notALibrary = folder / "not-a-library.so";
  FWFileTestSupport::WriteBytes(notALibrary, "no ELF file");
  // A library of the phone-number library's own, which is loaded but has no
  // function of the module.
  Dl_info phoneLibrary{};
  // dladdr finds the shared object holding GetInstance. Its path is a loadable library that lacks
  // the module's functions.
  ASSERT_NE(0, dladdr(reinterpret_cast<void*>(&PhoneNumberUtil::GetInstance), &phoneLibrary));
  const std::string otherLibrary = phoneLibrary.dli_fname;

  struct Case {
    const char* name;
    std::string path;
    std::string reason;  // the start of the answer
  };
  const Case cases[] = {
      {"the module beside the program", "", ""},
      {"missing", missing, "its geocoder module is missing (not found at " + missing + ")"},
      {"not a library", notALibrary, "its geocoder module cannot be loaded: " + notALibrary},
      {"another library", otherLibrary, "its geocoder module cannot be used: " + otherLibrary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // While module lives, the module is looked for at c.path. An empty path means beside the
    // program.
    const GeocoderModuleAt module(c.path);
    const std::string reason = ValidatorOfflineCheck::UnavailableReason();
    // Only the start is compared, since text may follow it. An empty reason means the module is
    // available.
    EXPECT_EQ(c.reason, reason.substr(0, c.reason.size()));
    EXPECT_EQ(c.reason.empty(), reason.empty()) << reason;
    // Asking twice must give the same reason.
    EXPECT_EQ(reason, ValidatorOfflineCheck::UnavailableReason()) << "the same once more";
  }
}

TEST(ValidatorOfflineCheckTest, TextsOfAValidNumberNeedTheModule) {
  // The check itself needs no module; only Texts of a valid number loads it.
  const ValidatorOfflineResult result = ValidatorOfflineCheck::Check("030 1234567", "DE");
  {
    const GeocoderModuleAt module("/nonexistent/libtarnwick-geocoder.so");
    try {
      ValidatorOfflineCheck::Texts("030 1234567", "DE", result);
      ADD_FAILURE() << "no exception";
    } catch (const FWException& e) {
      // A missing module makes Texts throw an FWException whose message wraps the unavailable
      // reason.
      EXPECT_EQ(
          "geocoder load operation failed (its geocoder module is missing (not found at "
          "/nonexistent/libtarnwick-geocoder.so))",
          e.GetMessage());
    }
    // An invalid number has no texts to give.
    EXPECT_EQ(Fields({}), Fields(ValidatorOfflineCheck::Texts(
                              "12", "DE", ValidatorOfflineCheck::Check("12", "DE"))));
  }
  // Beside the program again, the module is found.
  EXPECT_EQ("Berlin", ValidatorOfflineCheck::Texts("030 1234567", "DE", result).location);
}

// Whether a library whose path holds name is loaded in the process.
bool LibraryLoaded(const std::string& name) {
  // dl_iterate_phdr calls the lambda for each loaded object with this struct. Returning 0 keeps it
  // going, a null name counts as empty, and any path containing name matches.
  struct Search {
    const std::string& name;
    bool found;
  } search{name, false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        Search& search = *static_cast<Search*>(data);
        const std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
        search.found = search.found || path.find(search.name) != std::string::npos;
        return 0;
      },
      &search);
  return search.found;
}

TEST(ValidatorOfflineCheckTest, AReleasedModuleIsUnloadedAndLoadedAgainWhenNeeded) {
  const ValidatorOfflineResult result = ValidatorOfflineCheck::Check("030 1234567", "DE");
  ASSERT_EQ("", ValidatorOfflineCheck::UnavailableReason());
  EXPECT_TRUE(LibraryLoaded("libtarnwick-geocoder"));
  // Releasing unloads the library from the process, and a second release has nothing left to
  // unload.
  ValidatorOfflineCheck::ReleaseGeocoderModule();
  EXPECT_FALSE(LibraryLoaded("libtarnwick-geocoder"));
  ValidatorOfflineCheck::ReleaseGeocoderModule();  // nothing to unload
  // Texts loads the module again when it is next needed.
  EXPECT_EQ("Berlin", ValidatorOfflineCheck::Texts("030 1234567", "DE", result).location);
  EXPECT_TRUE(LibraryLoaded("libtarnwick-geocoder"));

  // A module that could not be loaded is looked for again, too.
  const GeocoderModuleAt module("/nonexistent/libtarnwick-geocoder.so");
  // A module that could not be loaded is looked for again after a release, and fails with the same
  // reason.
  const std::string reason = ValidatorOfflineCheck::UnavailableReason();
  EXPECT_FALSE(reason.empty());
  ValidatorOfflineCheck::ReleaseGeocoderModule();
  EXPECT_EQ(reason, ValidatorOfflineCheck::UnavailableReason());
}

TEST(ValidatorOfflineCheckTest, LibraryVersionIsTheUpstreamOne) {
  // The version must be three dot-separated numbers.
  EXPECT_THAT(std::string(ValidatorOfflineCheck::LibraryVersion()),
              testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+"));
}

TEST(ValidatorOfflineCheckTest, RecordsGetTheResultsOfTheirNumbers) {
  for (const RepeatsCase& c : RepeatsCases()) {
    SCOPED_TRACE(c.name);
    const Records records = RecordsOf(c.entries);
    const std::vector<ValidatorOfflineResult> expected = EachChecked(records);
    for (unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(threads);
      std::pair<size_t, size_t> lastCall;
      // With duplicates marked, each record's result must equal its own single check, for 1 and 4
      // threads, and progress must end at (size, size).
      const auto checked = ValidatorOfflineCheck::CheckRecords(
          records,
          [&lastCall](size_t checked, size_t total) {
            lastCall = {checked, total};
            return true;
          },
          threads);
      ASSERT_TRUE(checked.has_value());
      EXPECT_EQ(records.size(), checked->results.size());
      EXPECT_TRUE(expected == checked->results);
      EXPECT_EQ(std::make_pair(records.size(), records.size()), lastCall);
    }
  }
}

// Whichever threads check the list, its later spellings of a number are
// found alike, in list order; repeats of the same text are not among them.
TEST(ValidatorOfflineCheckTest, SameNumbersDoNotDependOnTheThreads) {
  constexpr size_t kNumbers = 2000;
  const Records records = RecordsOf(Spellings(kNumbers));
  const auto alone = ValidatorOfflineCheck::CheckRecords(records, {}, 1);
  ASSERT_TRUE(alone.has_value());
  // Only the second and third spellings of each of the 2000 numbers count, giving 4000 indices.
  // The exact repeats are not among them, and the indices are in list order.
  EXPECT_EQ(2 * kNumbers, alone->sameNumbers.size());
  EXPECT_TRUE(std::ranges::is_sorted(alone->sameNumbers));
  // With 0, 2 or 100 threads allowed out of 4 asked for, the same numbers must come out identical
  // to the single-thread run.
  for (size_t allowed : {0, 2, 100}) {
    SCOPED_TRACE("threads allowed: " + std::to_string(allowed));
    RefusedThreads refused(allowed);
    const auto checked = ValidatorOfflineCheck::CheckRecords(records, {}, 4);
    ASSERT_TRUE(checked.has_value());
    EXPECT_EQ(alone->sameNumbers, checked->sameNumbers);
  }
}

TEST(ValidatorOfflineCheckTest, CancelledRecordsAnswerNothing) {
  for (const RepeatsCase& c : RepeatsCases()) {
    SCOPED_TRACE(c.name);
    const Records records = RecordsOf(c.entries);
    size_t calls = 0;
    // A cancel on the first progress call gives no results and no further progress calls.
    EXPECT_FALSE(
        ValidatorOfflineCheck::CheckRecords(records, [&calls](size_t, size_t) {
          ++calls;
          return false;
        }));
    EXPECT_EQ(1u, calls);
  }
  // value() throws on an empty optional, so an empty record list must give results, with none in
  // them.
  EXPECT_TRUE(ValidatorOfflineCheck::CheckRecords({}).value().results.empty());
}
