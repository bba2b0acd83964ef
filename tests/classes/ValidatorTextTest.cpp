// The allocation-free text operations must answer exactly what the
// FWStringUtils functions they stand for answer. Each is compared with its
// reference on named cases and on many pseudo-random texts made of the bytes
// that matter (quotes, separators, CR, LF, NUL, high bytes).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "FWStringUtils.h"
#include "ValidatorText.h"

namespace {

using FWStringUtils::StringList;

// Named edge shapes: empty text, runs of line breaks, a break inside quotes, a quote never closed,
// trailing separators, doubled quotes, embedded NULs, high bytes and CR. The NUL case is built
// with length 5, since a plain literal would end at its first NUL.
const std::vector<std::string> kNamedTexts = {
    "",
    "a",
    "\n",
    "\n\n",
    "a\n",
    "a\nb",
    "a\n\nb\n\n\n",
    "\na",
    "\"a\nb\"\nc",
    "\"open\nnever closed",
    "a,b,",
    ",",
    "\"b,c\",d",
    "\"x\"\"y\",z",
    "\"\"\"\"",
    "a;\"1;2\";\"\"",
    "\"",
    "\"\"",
    "x\"y\"z,w",
    std::string("n\0l,\0", 5),
    "tab\tsep\t",
    "caf\xC3\xA9;\xFF",
    "\r\n\r",
};

// Builds 3000 texts of 0 to 23 bytes drawn from the alphabet. The fixed seed gives the same texts
// on every run, so a failure seen once reproduces.
std::vector<std::string> RandomTexts() {
  const std::string alphabet = "ab,;\t\"\n\r \x01\xC3\xA9";
  std::mt19937 random(20240521);
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) {
    std::string text(random() % 24, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    texts.push_back(text);
  }
  return texts;
}

std::vector<std::string> AllTexts() {
  std::vector<std::string> texts = kNamedTexts;
  for (std::string& text : RandomTexts()) texts.push_back(std::move(text));
  return texts;
}

// Trailing empty entries are dropped here and on the tested side alike, so the count of empty
// pieces either side makes after the last line break does not matter.
StringList ReferenceLines(const std::string& text) {
  StringList lines = FWStringUtils::SplitQuoted(text, '\n');
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace

// LineEnd answers where the line from start ends, at its line break or at the text's end, and
// start then steps past that break. HasQuote is asked again for each line of the same text.
TEST(ValidatorText, LineEndsMatchQuotedSplit) {
  for (const std::string& text : AllTexts()) {
    SCOPED_TRACE(testing::PrintToString(text));
    StringList got;
    for (size_t start = 0; start < text.size();) {
      const size_t end = ValidatorText::LineEnd(text, start, ValidatorText::HasQuote(text));
      ASSERT_LE(start, end);
      ASSERT_LE(end, text.size());
      got.push_back(text.substr(start, end - start));
      // For "a\n\nb\n\n\n" start goes 0, 2, 3, 5, 6 and then 7 ends the loop, giving "a", "", "b",
      // "", "". These trim to the reference's three lines.
      start = end + 1;
    }
    // The reference has no empty lines at the end.
    while (!got.empty() && got.back().empty()) got.pop_back();
    EXPECT_EQ(ReferenceLines(text), got);
  }
}

TEST(ValidatorText, FieldsMatchQuotedSplit) {
  const std::string separators = ",;\t\" \x01";
  for (const std::string& text : AllTexts()) {
    for (char separator : separators) {
      SCOPED_TRACE(testing::PrintToString(text) + " split at " + testing::PrintToString(separator));
      StringList expected = FWStringUtils::SplitQuoted(text, separator);
      EXPECT_EQ(expected.size(), ValidatorText::CountFields(text, separator));

      // Both start with content, so a SplitFields that appends instead of replacing, or leftover
      // bytes in buffer, show up as mismatches.
      std::vector<std::string_view> fields = {"stale"};
      ValidatorText::SplitFields(text, separator, fields);
      StringList got;
      std::string buffer = "stale";
      for (std::string_view field : fields) {
        got.emplace_back(ValidatorText::UnquoteField(field, buffer));
      }
      EXPECT_EQ(expected, got);

      // With a limit, only the first limit fields of the full split are kept, or all of them when
      // there are fewer: a one-field text with limit 2 gives one field.
      for (size_t limit : {0, 1, 2}) {
        ValidatorText::SplitFields(text, separator, fields, limit);
        ASSERT_EQ(std::min(limit, expected.size()), fields.size()) << "limit " << limit;
        for (size_t i = 0; i < fields.size(); ++i) {
          EXPECT_EQ(expected[i], ValidatorText::UnquoteField(fields[i], buffer));
        }
      }
    }
  }
}

// Lines longer than a word, with their separators and line breaks on every
// side of a word's bounds, and the texts of the other tests without quotes.
TEST(ValidatorText, UnquotedLinesSplitAsLineEndsAndSplitFieldsSplitThem) {
  std::vector<std::string> texts;
  for (const std::string& text : AllTexts()) {
    if (!ValidatorText::HasQuote(text)) texts.push_back(text);
  }
  // Without the quote or CR in this alphabet every random text stays unquoted, which is what
  // calling LineEnd with false assumes.
  const std::string alphabet = "ab,;\t\n\xC3\xA9";
  std::mt19937 random(20261215);
  for (int i = 0; i < 2000; ++i) {
    std::string text(random() % 70, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    for (char separator : std::string(",;\t\x01")) {
      SCOPED_TRACE(testing::PrintToString(text) + " split at " + testing::PrintToString(separator));
      std::vector<std::string_view> expected;
      std::vector<std::string_view> got = {"stale"};
      // start follows the reference, LineEnd then SplitFields on the line alone. position is moved
      // by SplitUnquotedLine itself and must land where the next line starts, clamped to the size:
      // for "a,b" start becomes 4 and position 3.
      for (size_t start = 0, position = 0; start < text.size();) {
        const size_t end = ValidatorText::LineEnd(text, start, false);
        ValidatorText::SplitFields(std::string_view(text).substr(start, end - start), separator,
                                   expected);
        start = end + 1;
        ValidatorText::SplitUnquotedLine(text, position, separator, got);
        ASSERT_EQ(expected, got);
        ASSERT_EQ(std::min(start, text.size()), position);
      }
    }
  }
}

TEST(ValidatorText, CsvFieldsMatchCsvQuote) {
  const std::string separators = ",;\t\n\"";
  for (const std::string& text : AllTexts()) {
    for (char separator : separators) {
      SCOPED_TRACE(testing::PrintToString(text) + " joined with " +
                   testing::PrintToString(separator));
      std::string got = "x";
      // got starts as "x" so that an AppendCsvField which overwrites instead of appending fails.
      ValidatorText::AppendCsvField(got, text, separator);
      EXPECT_EQ("x" + FWStringUtils::JoinCsv({text}, separator), got);
    }
  }
}

TEST(ValidatorText, PlainCsvIsWrittenAsItIs) {
  const std::string separators = ",;\t\n\"";
  size_t plainLines = 0;
  for (const std::string& text : AllTexts()) {
    for (char separator : separators) {
      SCOPED_TRACE(testing::PrintToString(text) + " with " + testing::PrintToString(separator));
      EXPECT_EQ(FWStringUtils::JoinCsv({text}, separator) == text,
                ValidatorText::IsPlainCsvField(text, separator));
      // For a line called plain, splitting it and joining it again must give back the text; LF is
      // skipped as a separator for this check.
      if (separator == '\n' || !ValidatorText::IsPlainCsvLine(text, separator)) continue;
      ++plainLines;
      EXPECT_EQ(text,
                FWStringUtils::JoinCsv(FWStringUtils::SplitQuoted(text, separator), separator));
    }
  }
  // Guards against the line check passing only because hardly any line was plain.
  EXPECT_GT(plainLines, 100u);
  EXPECT_FALSE(ValidatorText::IsPlainCsvLine("", ';'));
  EXPECT_TRUE(ValidatorText::IsPlainCsvLine("a\tb", '\t'));
  EXPECT_FALSE(ValidatorText::IsPlainCsvLine("a\tb", ';'));
  EXPECT_FALSE(ValidatorText::IsPlainCsvLine("a\"b", '"'));
}

TEST(ValidatorText, NormalizingInPlaceMatchesNormalizeLineBreaks) {
  for (std::string text : AllTexts()) {
    SCOPED_TRACE(testing::PrintToString(text));
    std::string expected = FWStringUtils::NormalizeLineBreaks(text);
    ValidatorText::NormalizeLineBreaksInPlace(text);
    EXPECT_EQ(expected, text);
  }
}

// The cases pin the conversion. White space and one sign are taken, and digits end at the first
// non-digit. A minus negates modulo 2^32, so "-2" gives 4294967294, and any magnitude beyond 32
// bits, negative too, gives 4294967295.
TEST(ValidatorText, ParseUnsignedFollowsTheCLibraryOn32Bits) {
  struct Case {
    const char* name;
    std::string text;
    uint32_t expected;
  };
  const Case cases[] = {
      {"digits", "276", 276},
      {"leading zeros", "0276", 276},
      {"stops at a non-digit", "12ab", 12},
      {"no digits", "DEU", 0},
      {"empty", "", 0},
      {"leading white space", " \t40", 40},
      {"plus sign", "+7", 7},
      {"minus sign wraps around", "-1", 4294967295u},
      {"minus two", "-2", 4294967294u},
      {"largest value", "4294967295", 4294967295u},
      {"beyond the range saturates", "4294967296", 4294967295u},
      {"far beyond the range", "99999999999999999999999", 4294967295u},
      {"negative beyond the range saturates", "-4294967296", 4294967295u},
      {"sign without digits", "-", 0},
      {"NUL ends the number", std::string("1\0002", 3), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, ValidatorText::ParseUnsigned(c.text));
  }
}
