#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "ValidatorViewOrder.h"

namespace {

// Sorts texts as a view's rows: keys from key, records being the texts'
// positions; answers the positions in sorted order.
std::vector<uint32_t> SortedPositions(const std::vector<std::string>& texts, bool descending,
                                      uint64_t (*key)(std::string_view),
                                      std::string (*whole)(std::string_view)) {
  ValidatorSortBuffer rows(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) rows[i] = {key(texts[i]), static_cast<uint32_t>(i)};
  ValidatorSortRows(rows, descending, [&](uint32_t record) { return whole(texts[record]); });
  std::vector<uint32_t> positions;
  for (const ValidatorSortRow& row : rows) positions.push_back(row.record);
  return positions;
}

std::string Same(std::string_view text) { return std::string(text); }

}  // namespace

TEST(ValidatorViewOrder, AHeaderClickSortsAscendingThenDescendingThenInTheListsOrder) {
  ValidatorViewOrder order;
  order.filter = "kept";
  const ValidatorViewOrder first = order.NextSortBy(2);
  EXPECT_EQ(2, first.sortColumn);
  EXPECT_FALSE(first.descending);
  const ValidatorViewOrder second = first.NextSortBy(2);
  EXPECT_EQ(2, second.sortColumn);
  EXPECT_TRUE(second.descending);
  const ValidatorViewOrder third = second.NextSortBy(2);
  EXPECT_FALSE(third.IsSorted());
  EXPECT_EQ("kept", third.filter);
  // Another column starts ascending.
  const ValidatorViewOrder other = second.NextSortBy(0);
  EXPECT_EQ(0, other.sortColumn);
  EXPECT_FALSE(other.descending);
}

TEST(ValidatorTextMatch, ATextContainsTheNeedleIgnoringCase) {
  struct Case {
    std::string needle;
    std::string text;
    bool in;
  };
  const Case cases[] = {
      {"", "anything", true},
      {"", "", true},
      {"dup", "Duplicate", true},
      {"DUP", "duplicate", true},
      {"cate", "Duplicate", true},
      {"plx", "Duplicate", false},
      {"duplicates", "Duplicate", false},
      {"49 30", "+49 30 1111111", true},
      {"4930", "+49 30 1111111", false},
      {"de", "DE", true},
      // Beyond ASCII, with Unicode case folding.
      {"\xC3\xA4rzte", "\xC3\x84RZTE", true},      // "ärzte" in "ÄRZTE"
      {"\xC3\x84rzte", "die \xC3\xA4rzte", true},  // "Ärzte" in "die ärzte"
      {"\xC3\xA4rzte", "Arzte", false},            // no ä in ASCII text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.needle + " in " + c.text);
    EXPECT_EQ(c.in, ValidatorTextMatch(c.needle).In(c.text));
  }
  // Text that is not UTF-8 (an 8-bit list) is compared as its bytes.
  EXPECT_TRUE(ValidatorTextMatch("RZ").In("\xE4rzte"));
  EXPECT_FALSE(ValidatorTextMatch("\xC3\xA4").In("\xE4rzte"));
}

TEST(ValidatorSortKeys, PhoneNumbersSortByTheirDigitsAlone) {
  const std::vector<std::string> numbers = {
      "+49 30 2222222",             // 0
      "(030) 111",                  // 1: digits 030111
      "+1 201-555",                 // 2: 1201555
      "0049-30-2222222",            // 3
      "49302222222",                // 4: the same digits as 0
      "",                           // 5: no digits, first
      "+49 30 2222222 1234567890",  // 6: more than fifteen digits
      "+49 30 2222222 1234567889",  // 7
  };
  const auto digits = [](std::string_view number) { return ValidatorSortKeys::Digits(number); };
  EXPECT_EQ((std::vector<uint32_t>{5, 3, 1, 2, 0, 4, 7, 6}),
            SortedPositions(numbers, false, ValidatorSortKeys::DigitsKey, digits));
  // Descending keeps equal ones in the list's order too.
  EXPECT_EQ((std::vector<uint32_t>{6, 7, 0, 4, 2, 1, 3, 5}),
            SortedPositions(numbers, true, ValidatorSortKeys::DigitsKey, digits));
}

TEST(ValidatorSortKeys, TextsSortIgnoringCaseAndLongOnesByTheWholeText) {
  const std::vector<std::string> texts = {
      "de",                // 0
      "AT",                // 1
      "DE",                // 2: equal to 0 but for case
      "Deutschland-Ost",   // 3: longer than a key
      "Deutschland-Nord",  // 4
      "",                  // 5
      "Deutschlan",        // 6
      "\xC3\x84gypten",    // 7: beyond ASCII, after every ASCII letter
  };
  EXPECT_EQ((std::vector<uint32_t>{5, 1, 0, 2, 6, 4, 3, 7}),
            SortedPositions(texts, false, ValidatorSortKeys::TextKey, Same));
  EXPECT_EQ((std::vector<uint32_t>{7, 3, 4, 6, 0, 2, 1, 5}),
            SortedPositions(texts, true, ValidatorSortKeys::TextKey, Same));
}

TEST(ValidatorSortRows, ABigViewSortedInPartsIsStableAsOneSortedWhole) {
  // Few values, so that many rows are equal, and enough rows for parts on
  // all cores.
  std::mt19937 random(7);
  std::vector<std::string> texts(300000);
  for (std::string& text : texts) text = "value " + std::to_string(random() % 50);
  for (bool descending : {false, true}) {
    const std::vector<uint32_t> sorted =
        SortedPositions(texts, descending, ValidatorSortKeys::TextKey, Same);
    std::vector<uint32_t> expected(texts.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
      return descending ? texts[b] < texts[a] : texts[a] < texts[b];
    });
    EXPECT_TRUE(sorted == expected) << (descending ? "descending" : "ascending");
  }
}
