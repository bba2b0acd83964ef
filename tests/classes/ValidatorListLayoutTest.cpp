/*
 * Exercises ValidatorListLayout across a list's handling. Analyze works out encoding, line break,
 * separator, header and the phone, country and locale columns. ReadNumbers turns lines into
 * records and marks repeated entries. JobConfiguration and LoadJobConfiguration write and read
 * that layout as key-value text, and ViewText rebuilds the file's lines with result columns for
 * the records a selector picks. Lower layers are checked too: the line cursors of
 * ValidatorListText, reading on several threads or in pieces with ScanFile, which must give what
 * reading the whole file gives, and progress reports while reading. Each test first writes its
 * lists into the fixture's folder, and the country table is loaded once because reading normalises
 * country fields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "FWStringUtils.h"
#include "ValidatorCountries.h"
#include "ValidatorListFiles.h"
#include "ValidatorListLayout.h"
#include "ValidatorParallel.h"
#include "ValidatorText.h"

namespace {

using ValidatorListFiles::Utf16;
using ValidatorListFiles::Utf32;
using Records = ValidatorListLayout::Records;

// kAll picks every record for a view and kDuplicates only the records marked as repeats, as the
// view tests expect.
const ValidatorPhoneNumberStatusSelector kAll;
const ValidatorPhoneNumberDuplicateSelector kDuplicates;

class ValidatorListLayoutTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { LoadCountryTable(); }

  // Every call writes the same list.txt, so a later call replaces the file an earlier layout
  // analysed.
  ValidatorListLayout AnalyzeBytes(const std::string& bytes) {
    ValidatorListLayout layout;
    layout.Analyze(files.Write("list.txt", bytes));
    return layout;
  }

  // The view text of a list file, after reading its records as loading does.
  std::string View(const std::string& path, const ValidatorPhoneNumberSelector& selector) {
    Records records = ValidatorListFiles::ReadRecords(path);
    ValidatorListLayout layout;
    return layout.ViewText(records, selector, path);
  }

  std::string ViewOf(const std::string& bytes, const ValidatorPhoneNumberSelector& selector) {
    return View(files.Write("view.csv", bytes), selector);
  }

  static std::vector<std::string> Numbers(const Records& records) {
    std::vector<std::string> numbers;
    for (const ValidatorPhoneNumber& record : records)
      numbers.push_back(std::string(record.Number()));
    return numbers;
  }
  static std::vector<int32_t> Statuses(const Records& records) {
    std::vector<int32_t> statuses;
    for (const ValidatorPhoneNumber& record : records) statuses.push_back(record.status);
    return statuses;
  }

  // Write stores bytes under a name and returns the path; Path gives a path without writing, which
  // the tests use for missing files.
  ValidatorListFiles::Folder files;
};

// Column fields are 0-based with -1 for none; a separator of 0 means the lines are not split into
// fields.
struct AnalyzeCase {
  const char* name;
  std::string bytes;
  std::string fileType;
  std::string lineBreak;
  char separator;
  bool header;
  int32_t phoneColumn;
  int32_t countryCodeColumn;
  int32_t localeColumn;
  int32_t lineCount;
};

}  // namespace

// JobConfiguration of a layout that was never analysed is a fixed message instead of key-value
// text.
TEST_F(ValidatorListLayoutTest, FreshLayout) {
  ValidatorListLayout layout;
  EXPECT_EQ(-1, layout.phoneColumn);
  EXPECT_EQ(-1, layout.countryCodeColumn);
  EXPECT_EQ(-1, layout.localeColumn);
  EXPECT_FALSE(layout.analysed);
  EXPECT_EQ(0, layout.separator);
  EXPECT_EQ("no file loaded", layout.JobConfiguration());
}

TEST_F(ValidatorListLayoutTest, AnalyzeFindsTheLayout) {
  // fileType is text/csv when a separator or a header was found and text/plain otherwise. The
  // charset is us-ascii for ASCII-only text, even behind a UTF-8 mark, and utf-8 for other valid
  // UTF-8. It is utf-16 or utf-32 with a mark or in big-endian order, and utf-16le or utf-32le for
  // little-endian text without a mark. 8-bit text gets no charset, and binary data is
  // application/octet-stream.
  const std::string us = "text/plain; charset=us-ascii";
  const std::string usCsv = "text/csv; charset=us-ascii";
  // Column names are compared ignoring case, spaces and underscores, so TEL, Tele_fon and Country
  // Code count, while a hyphen spoils Phone-Number and Land names nothing. A Fax column serves as
  // phone column only when there is no phone column. Among several phone or country columns the
  // last one wins: Phone;Mobile;Phone gives 2, and two Country fields give 5 or 6.
  const AnalyzeCase cases[] = {
      {"empty file", "", us, "\n", 0, false, -1, -1, -1, 0},
      {"header and two numbers, empty last line", "Phone;Country\n555-1234;US\n555-9876;DE\n\n",
       usCsv, "\n", ';', true, 0, 1, -1, 3},
      {"no header", "555-1234;US\n555-9876;DE\n", usCsv, "\n", ';', false, -1, -1, -1, 2},
      {"one column with header", "Phone Number\n555-1234\n555-9876\n", usCsv, "\n", 0, true, 0, -1,
       -1, 3},
      {"one column without header", "555-1234\n555-9876\n", us, "\n", 0, false, -1, -1, -1, 2},
      {"keys ignore case, spaces and underscores", "TEL;Country Code;Locale\n1;DE;de\n", usCsv,
       "\n", ';', true, 0, 1, 2, 2},
      {"Tele_fon and COUNTRYNAME", "Tele_fon;COUNTRYNAME\n1;2\n", usCsv, "\n", ';', true, 0, 1, -1,
       2},
      {"spaces around phone", " phone ;country\n1;2\n", usCsv, "\n", ';', true, 0, 1, -1, 2},
      {"other punctuation names nothing", "Phone-Number;Land\n1;2\n", usCsv, "\n", ';', false, -1,
       -1, -1, 2},
      {"a named phone column beats a fax column", "Fax;Phone\n1;2\n", usCsv, "\n", ';', true, 1, -1,
       -1, 2},
      {"a fax column stands in for the phone column", "Name;Fax\n1;2\n", usCsv, "\n", ';', true, 1,
       -1, -1, 2},
      {"the last phone column wins", "Phone;Mobile;Phone\n1;2;3\n", usCsv, "\n", ';', true, 2, -1,
       -1, 2},
      // The six result labels at the end of a saved view's header name no
      // column: its Country is the list's; anywhere else they read as before.
      {"a saved view",
       "Phone;Country;Status;Line Type;Format National;Format International;Country;Location\n"
       "1;DE;UNKNOWN;;;;;\n",
       usCsv, "\n", ';', true, 0, 1, -1, 2},
      {"a view saved from a saved view",
       "Tel;Land;Status;Line Type;Format National;Format International;Country;Location;"
       "Status;Line Type;Format National;Format International;Country;Location\n"
       "1;DE;UNKNOWN;;;;;;UNKNOWN;;;;;\n",
       usCsv, "\n", ';', true, 0, -1, -1, 2},
      {"only the result labels still make a header",
       "Status,Line Type,Format National,Format International,Country,Location\n1,2,3,4,5,6\n",
       usCsv, "\n", ',', true, -1, -1, -1, 2},
      {"result labels before the last field name columns",
       "Status;Line Type;Format National;Format International;Country;Location;Phone\n"
       "1;2;3;4;5;6;7\n",
       usCsv, "\n", ';', true, 6, 4, -1, 2},
      {"five of the labels are no saved view",
       "Phone;Country;Line Type;Format National;Format International;Country;Location\n"
       "1;2;3;4;5;6;7\n",
       usCsv, "\n", ';', true, 0, 5, -1, 2},
      {"the labels in other letters are no saved view",
       "Phone;Country;status;line type;format national;format international;country;location\n"
       "1;2;3;4;5;6;7;8\n",
       usCsv, "\n", ';', true, 0, 6, -1, 2},
      {"an empty line inside rejects every separator", "1;2\n\n3;4\n", us, "\n", 0, false, -1, -1,
       -1, 3},
      {"a comma inside quotes does not split", "\"Smith, John\",555-1234\n\"Doe, Jane\",555-9876\n",
       usCsv, "\n", ',', false, -1, -1, -1, 2},
      {"an LF inside an open quote does not end the line", "\"a\nb\";1\nc;2\n", usCsv, "\n", ';',
       false, -1, -1, -1, 2},
      {"semicolon when commas do not split every line alike", "a,b;c\nd;e\n", usCsv, "\n", ';',
       false, -1, -1, -1, 2},
      {"comma when both split every line alike", "a,b;c\nd,e;f\n", usCsv, "\n", ',', false, -1, -1,
       -1, 2},
      {"tab separated with a locale column", "Phone\tCountry\tLocale\n1\tDE\tde\n", usCsv, "\n",
       '\t', true, 0, 1, 2, 2},
      {"a space is never a separator", "a b\nc d\n", us, "\n", 0, false, -1, -1, -1, 2},
      {"one field per line is no separator", "a;\nb\n", us, "\n", 0, false, -1, -1, -1, 2},
      {"Mac line breaks", "Phone\r555\r556\r", usCsv, "\r", 0, true, 0, -1, -1, 3},
      {"DOS line breaks", "Phone;Country\r\n1;DE\r\n", usCsv, "\r\n", ';', true, 0, 1, -1, 2},
      {"UTF-8 with BOM, ASCII only",
       "\xEF\xBB\xBF"
       "555\n556\n",
       us, "\n", 0, false, -1, -1, -1, 2},
      {"UTF-8 with BOM and an accented letter",
       "\xEF\xBB\xBF"
       "M\xC3\xBCller\n",
       "text/plain; charset=utf-8", "\n", 0, false, -1, -1, -1, 1},
      {"UTF-8 without BOM", "Phone;Name\n1;M\xC3\xBCller\n", "text/csv; charset=utf-8", "\n", ';',
       true, 0, -1, -1, 2},
      {"UTF-16 LE with BOM", Utf16(u"555\n556\n", true, true), "text/plain; charset=utf-16", "\n",
       0, false, -1, -1, -1, 2},
      {"UTF-16 LE without BOM", Utf16(u"555\n556\n", true, false), "text/plain; charset=utf-16le",
       "\n", 0, false, -1, -1, -1, 2},
      {"UTF-16 BE without BOM", Utf16(u"555\n556\n", false, false), "text/plain; charset=utf-16",
       "\n", 0, false, -1, -1, -1, 2},
      {"UTF-16 LE without BOM, separated", Utf16(u"a;b\nc;d\n", true, false),
       "text/csv; charset=utf-16le", "\n", ';', false, -1, -1, -1, 2},
      {"UTF-16 BE with BOM and CR LF", Utf16(u"Phone;Country\r\n1;DE\r\n", false, true),
       "text/csv; charset=utf-16", "\r", ';', true, 0, 1, -1, 2},
      {"UTF-16 LE with BOM and CR LF", Utf16(u"Phone;Country\r\n1;\u00C4\r\n", true, true),
       "text/csv; charset=utf-16", "\r", ';', true, 0, 1, -1, 2},
      {"UTF-32 LE with BOM", Utf32(U"555\n556\n", true, true), "text/plain; charset=utf-32", "\n",
       0, false, -1, -1, -1, 2},
      {"UTF-32 BE without BOM", Utf32(U"555\n556\n", false, false), "text/plain; charset=utf-32",
       "\n", 0, false, -1, -1, -1, 2},
      {"UTF-32 LE without BOM", Utf32(U"a\tb\nc\td\n", true, false), "text/csv; charset=utf-32le",
       "\n", '\t', false, -1, -1, -1, 2},
      {"Windows-1252",
       "M\xFCller;1\nSch\xE4"
       "fer;2\n",
       "text/csv", "\n", ';', false, -1, -1, -1, 2},
      {"Windows-1252 one column", "M\xFCller\n", "text/plain", "\n", 0, false, -1, -1, -1, 1},
      {"binary", std::string("ab\0\xFF\n1;2\n", 9), "application/octet-stream", "\n", 0, false, -1,
       -1, -1, 0},
      {"first line break LF, later CR LF", "555\n556\r\n557\r\n", us, "\n", 0, false, -1, -1, -1,
       3},
  };
  // A separator must split every line into the same count of at least two fields, with quotes
  // respected. An empty line inside the list rules out every separator, and when comma and
  // semicolon both qualify the comma is taken. The first line break found sets lineBreak.
  // lineCount leaves out trailing empty lines, so a header and two numbers followed by an empty
  // line give 3.
  for (const AnalyzeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ValidatorListLayout layout = AnalyzeBytes(c.bytes);
    EXPECT_TRUE(layout.analysed);
    EXPECT_EQ(c.fileType, layout.fileType);
    // For the UTF-16 lists with CR LF the expected lineBreak is a lone CR, unlike the 8-bit DOS
    // case; binary data yields no lines at all.
    EXPECT_EQ(c.lineBreak, layout.lineBreak);
    EXPECT_EQ(c.separator, layout.separator);
    EXPECT_EQ(c.header, layout.header);
    // The six result labels are set aside only when all six, spelled exactly so, end the header;
    // then none of them names a column, their Country included, and with two such blocks in a row
    // neither does. Alone they still make a header, and anywhere else they read as ordinary names.
    EXPECT_EQ(c.phoneColumn, layout.phoneColumn);
    EXPECT_EQ(c.countryCodeColumn, layout.countryCodeColumn);
    EXPECT_EQ(c.localeColumn, layout.localeColumn);
    EXPECT_EQ(c.lineCount, layout.lineCount);
    // byteCount is always the size on disk, byte-order mark included; Analyze leaves the list
    // defaults country, locale and mode empty.
    EXPECT_EQ(c.bytes.size(), layout.byteCount);
    EXPECT_EQ("", layout.countryCode);
    EXPECT_EQ("", layout.locale);
    EXPECT_EQ("", layout.mode);
  }
}

TEST_F(ValidatorListLayoutTest, AnalyzeCountsBytesAndUtf16Units) {
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t charCount;
  };
  // charCount counts UTF-16 units of the text once its byte-order mark is dropped and each CR LF
  // has become one break: a\r\nb\r\n gives 4, one character beyond the basic plane gives 2. Text
  // that is not valid UTF-8 counts 0.
  const Case cases[] = {
      {"UTF-8 BOM bytes count, not characters",
       "\xEF\xBB\xBF"
       "M\xC3\xBCller",
       6},
      {"CR LF counts as one unit after normalising", "a\r\nb\r\n", 4},
      {"UTF-16 with BOM", Utf16(u"a;b", true, true), 3},
      {"a surrogate pair is two units", Utf16(u"\U0001F600", false, false), 2},
      {"not UTF-8", "M\xFCller", 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ValidatorListLayout layout = AnalyzeBytes(c.bytes);
    EXPECT_EQ(c.bytes.size(), layout.byteCount);
    EXPECT_EQ(c.charCount, layout.charCount);
  }
}

TEST_F(ValidatorListLayoutTest, AnalyzeOfAMissingFileOrFolderIsAnEmptyList) {
  // Path of an empty name is the folder itself. Both it and a missing file analyse as an empty
  // ASCII list, and the separator and header set beforehand are reset.
  for (const std::string& path : {files.Path("missing.txt"), files.Path("")}) {
    SCOPED_TRACE(path);
    ValidatorListLayout layout;
    layout.countryCode = "DE";
    layout.separator = ';';
    layout.header = true;
    layout.Analyze(path);
    EXPECT_TRUE(layout.analysed);
    EXPECT_EQ(0u, layout.byteCount);
    EXPECT_EQ(0u, layout.charCount);
    EXPECT_EQ(0, layout.lineCount);
    EXPECT_EQ("text/plain; charset=us-ascii", layout.fileType);
    EXPECT_EQ("\n", layout.lineBreak);
    EXPECT_EQ(0, layout.separator);
    EXPECT_FALSE(layout.header);
    EXPECT_EQ(-1, layout.phoneColumn);
    EXPECT_EQ("DE", layout.countryCode) << "analysis leaves the list defaults alone";
  }
}

TEST_F(ValidatorListLayoutTest, ReadNumbersMarksRepeatsAsDuplicates) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> numbers;
    std::vector<int32_t> statuses;
  };
  // Status 100 marks the first record of an entry and 316 each later one. An entry is the number
  // text as read, the normalised country (DE and 276 agree) and the locale, so a trailing space, a
  // hyphen or another locale starts a new entry. Without a phone column every number is empty and
  // entries differ by country alone. Without a separator a line is taken whole, quotes included;
  // with one, fields are unquoted and doubled quotes become one. Since the first break is LF, a
  // later CR LF leaves its CR in the number.
  const Case cases[] = {
      {"same number twice", "555-1234\n555-1234\n", {"555-1234", "555-1234"}, {100, 316}},
      {"DE and 276 are the same country",
       "Phone;Country\n555-1234;DE\n555-1234;276\n",
       {"555-1234", "555-1234"},
       {100, 316}},
      {"DE and AT differ",
       "Phone;Country\n555-1234;DE\n555-1234;AT\n",
       {"555-1234", "555-1234"},
       {100, 100}},
      {"a trailing space differs",
       "555-1234\n555-1234 \n555-1234\n",
       {"555-1234", "555-1234 ", "555-1234"},
       {100, 100, 316}},
      {"a hyphen differs", "555-1234\n5551234\n", {"555-1234", "5551234"}, {100, 100}},
      {"locales differ", "Phone;Locale\n1;de\n1;en\n1;de\n", {"1", "1", "1"}, {100, 100, 316}},
      {"header only", "Phone\n", {}, {}},
      {"no phone column: every number is empty",
       "Name;Country\na;DE\nb;DE\nc;AT\n",
       {"", "", ""},
       {100, 316, 100}},
      {"without separator the line is taken as it is",
       "\"555\";x\n 555\n",
       {"\"555\";x", " 555"},
       {100, 100}},
      {"fields are unquoted",
       "Phone;Country\n\"555;1\";DE\n\"5\"\"6\";DE\n",
       {"555;1", "5\"6"},
       {100, 100}},
      {"a later CR LF keeps its CR", "555\n556\r\n556\n", {"555", "556\r", "556"}, {100, 100, 100}},
      {"UTF-16 with CR LF", Utf16(u"555\r\n555\r\n", true, true), {"555", "555"}, {100, 316}},
      {"binary data is read line by line",
       std::string("\0\xFF\n\0\xFF\n\n", 7),
       {std::string("\0\xFF", 2), std::string("\0\xFF", 2)},
       {100, 316}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Binary data analyses to zero lines, yet ReadNumbers still splits it at LF and drops the
    // trailing empty line.
    const std::string path = files.Write("list.txt", c.bytes);
    ValidatorListLayout layout;
    layout.Analyze(path);
    Records records;
    const ValidatorRecordSet firsts = layout.ReadNumbers(path, records);
    EXPECT_EQ(c.numbers, Numbers(records));
    EXPECT_EQ(c.statuses, Statuses(records));
    // The records answered as the first of their entries are the others.
    ASSERT_EQ(records.size(), firsts.RecordCount());
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(!records[i].IsDuplicate(), firsts.Contains(i)) << i;
    }
  }
}

TEST_F(ValidatorListLayoutTest, ReadNumbersTakesColumnsOrTheListDefaults) {
  // A layout as a job configuration gives it: lines may have fewer fields.
  std::string path = files.Write("list.txt", "Phone;Country;Locale\n1;de;fr\n2\n3;;\n");
  // Set by hand, as a loaded job configuration would be, without Analyze. A line with fewer fields
  // takes the list defaults for the missing columns, while a present but empty field stays empty.
  // The country field is normalised (de to DE), the locale is kept as written, and mode x yields
  // records with express set.
  ValidatorListLayout layout;
  layout.lineBreak = "\n";
  layout.header = true;
  layout.separator = ';';
  layout.phoneColumn = 0;
  layout.countryCodeColumn = 1;
  layout.localeColumn = 2;
  layout.countryCode = "AT";
  layout.locale = "de_AT";
  layout.mode = "x";
  Records records;
  layout.ReadNumbers(path, records);
  ASSERT_EQ(3u, records.size());
  EXPECT_EQ("DE", records[0].CountryCode());
  EXPECT_EQ("fr", records[0].Locale());
  EXPECT_EQ("AT", records[1].CountryCode()) << "the line has no country field";
  EXPECT_EQ("de_AT", records[1].Locale());
  EXPECT_EQ("", records[2].CountryCode()) << "an empty field is a field";
  EXPECT_EQ("", records[2].Locale());
  EXPECT_TRUE(records[0].express);

  // One column: the list defaults apply to every line.
  path = files.Write("one.txt", "1\n2\n");
  // After Analyze of a one-column list, a default set later still applies to each line and is
  // normalised, uk becoming GB.
  ValidatorListLayout oneColumn;
  oneColumn.Analyze(path);
  oneColumn.countryCode = "uk";
  oneColumn.ReadNumbers(path, records);
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ("GB", records[1].CountryCode());
}

TEST_F(ValidatorListLayoutTest, ReadNumbersReusesTheRecordList) {
  std::string longList;
  // Phone0 to Phone49 each appear twice, so record 99 repeats record 49.
  for (int i = 0; i < 100; ++i) longList += "Phone" + std::to_string(i % 50) + ";DE;de\n";
  Records records = ValidatorListFiles::ReadRecords(files.Write("long.txt", longList));
  ASSERT_EQ(100u, records.size());
  EXPECT_EQ(316, records[99].status);

  std::string shortList;
  for (int i = 0; i < 10; ++i) shortList += "0" + std::to_string(i) + "\n";
  std::string path = files.Write("short.txt", shortList);
  ValidatorListLayout layout;
  layout.Analyze(path);
  // Reading a shorter list into the same vector shrinks it to ten records and resets each record's
  // country, locale and status, so no values are left over from the longer list.
  layout.ReadNumbers(path, records);
  ASSERT_EQ(10u, records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ("0" + std::to_string(i), records[i].Number());
    EXPECT_EQ("", records[i].CountryCode());
    EXPECT_EQ("", records[i].Locale());
    EXPECT_EQ(100, records[i].status);
  }

  path = files.Write("empty.txt", "");
  ValidatorListLayout empty;
  empty.Analyze(path);
  // An empty file leaves the vector empty.
  empty.ReadNumbers(path, records);
  EXPECT_TRUE(records.empty());
}

TEST_F(ValidatorListLayoutTest, ReadNumbersUpdatesTheCounts) {
  std::string path = files.Write("list.txt", "1\r\n2\r\n\r\n");
  ValidatorListLayout layout;
  layout.lineBreak = "\r\n";
  Records records;
  // Without Analyze, ReadNumbers still fills the counts: 8 bytes; 5 units, since each CR LF counts
  // once (1, break, 2, break, break); 2 lines, the trailing empty line dropped.
  layout.ReadNumbers(path, records);
  EXPECT_EQ(8u, layout.byteCount);
  EXPECT_EQ(5u, layout.charCount);
  EXPECT_EQ(2, layout.lineCount);
  EXPECT_EQ((std::vector<std::string>{"1", "2"}), Numbers(records));

  // A layout from a job configuration with a header, on an empty file.
  layout.header = true;
  // A header flag on a list with no lines gives 0 lines, not a negative count.
  layout.ReadNumbers(files.Path("missing.txt"), records);
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(0, layout.lineCount);
}

TEST_F(ValidatorListLayoutTest, JobConfigurationOfASemicolonListWithDosLineBreaks) {
  std::string path = files.Write("list.csv", "Phone;Country\r\n555-1234;DE\r\n555-9876;US\r\n");
  ValidatorListLayout layout;
  Records records;
  layout.Analyze(path);
  layout.ReadNumbers(path, records);
  // The text starts with the #S1# version line, and columns are written from 1, so phone column 0
  // appears as 1. Values the layout does not hold, such as country US, locale en, mode e and a
  // locale column of -1, are written behind #, which LoadJobConfiguration skips. CharCount 38 is
  // the 41 bytes less one per CR LF pair; LineCount 3 includes the header.
  EXPECT_EQ(
      "#S1#\n"
      "FileType=\"text/csv; charset=us-ascii\"\n"
      "LineBreak=\"DOS\"\n"
      "Header=\"true\"\n"
      "ByteCount=\"41\"\n"
      "CharCount=\"38\"\n"
      "LineCount=\"3\"\n"
      "#CountryCode=\"US\"\n"
      "#Locale=\"en\"\n"
      "#Mode=\"e\"\n"
      "Separator=\";\"\n"
      "PhoneColumn=\"1\"\n"
      "CountryCodeColumn=\"2\"\n"
      "#LocaleColumn=\"-1\"\n",
      layout.JobConfiguration());
}

TEST_F(ValidatorListLayoutTest, JobConfigurationOfOtherLayouts) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  // With no separator every column line is commented, the phone column as 0 and a comma as
  // separator. 8-bit text adds CharsetMessage and has CharCount 0. A TAB separator is written as
  // <TAB>, and Tel and Locale are written as columns 1 and 2.
  const Case cases[] = {
      {"one column without header", "555\n556\n",
       "#S1#\nFileType=\"text/plain; charset=us-ascii\"\nLineBreak=\"Unix\"\nHeader=\"false\"\n"
       "ByteCount=\"8\"\nCharCount=\"8\"\nLineCount=\"2\"\n#CountryCode=\"US\"\n#Locale=\"en\"\n"
       "#Mode=\"e\"\n#Separator=\",\"\n#PhoneColumn=\"0\"\n#CountryCodeColumn=\"-1\"\n"
       "#LocaleColumn=\"-1\"\n"},
      {"Windows-1252 with Mac line breaks", "Tel\tLocale\rM\xFCller\tde\r",
       "#S1#\nFileType=\"text/csv\"\nCharsetMessage=\"file contains non-Unicode characters\"\n"
       "LineBreak=\"Mac\"\nHeader=\"true\"\nByteCount=\"21\"\nCharCount=\"0\"\nLineCount=\"2\"\n"
       "#CountryCode=\"US\"\n#Locale=\"en\"\n#Mode=\"e\"\nSeparator=\"<TAB>\"\n"
       "PhoneColumn=\"1\"\n#CountryCodeColumn=\"-1\"\nLocaleColumn=\"2\"\n"},
      {"empty file", "",
       "#S1#\nFileType=\"text/plain; charset=us-ascii\"\nLineBreak=\"Unix\"\nHeader=\"false\"\n"
       "ByteCount=\"0\"\nCharCount=\"0\"\nLineCount=\"0\"\n#CountryCode=\"US\"\n#Locale=\"en\"\n"
       "#Mode=\"e\"\n#Separator=\",\"\n#PhoneColumn=\"0\"\n#CountryCodeColumn=\"-1\"\n"
       "#LocaleColumn=\"-1\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = files.Write("list.txt", c.bytes);
    ValidatorListLayout layout;
    Records records;
    layout.Analyze(path);
    layout.ReadNumbers(path, records);
    EXPECT_EQ(c.expected, layout.JobConfiguration());
  }
}

TEST_F(ValidatorListLayoutTest, JobConfigurationWritesTheListDefaults) {
  ValidatorListLayout layout;
  layout.analysed = true;
  layout.countryCode = "DE";
  layout.locale = "de";
  layout.mode = "x";
  layout.separator = ' ';
  layout.phoneColumn = 0;
  layout.countryCodeColumn = 3;
  layout.localeColumn = 4;
  // Once country, locale and mode are set they are written without #. A layout whose line break
  // was never set is written as Mac, no FileType line appears while fileType is empty, and a space
  // separator is written as a space.
  EXPECT_EQ(
      "#S1#\nLineBreak=\"Mac\"\nHeader=\"false\"\nByteCount=\"0\"\nCharCount=\"0\"\n"
      "LineCount=\"0\"\nCountryCode=\"DE\"\nLocale=\"de\"\nMode=\"x\"\nSeparator=\" \"\n"
      "PhoneColumn=\"1\"\nCountryCodeColumn=\"4\"\nLocaleColumn=\"5\"\n",
      layout.JobConfiguration());
  // Any other separator byte is written as itself.
  layout.separator = '|';
  EXPECT_NE(std::string::npos, layout.JobConfiguration().find("\nSeparator=\"|\"\n"));
}

TEST_F(ValidatorListLayoutTest, LoadJobConfiguration) {
  struct Case {
    const char* name;
    std::string content;
    ValidatorListLayout expected;
  };
  // A successful load sets analysed and puts the phone column at 0 unless a PhoneColumn key gives
  // another, so each expected layout starts from those values.
  auto layout = [](auto&& fill) {
    ValidatorListLayout expected;
    expected.analysed = true;
    expected.phoneColumn = 0;
    fill(expected);
    return expected;
  };
  // A #S1# first line makes column values 1-based, so 2 and 3 load as 1 and 2, while 0 stays 0;
  // without it they load as written. Non-numeric column text loads as 0. With CR LF lines the
  // first line is #S1# plus CR, which is not the version line, so PhoneColumn 2 stays 2, though
  // the values lose the CR. Only Header 1 or true set the header, and a LineBreak other than
  // exactly DOS or Mac gives LF.
  const Case cases[] = {
      {"versioned columns count from 1", "#S1#\nPhoneColumn=\"2\"\nCountryCodeColumn=\"3\"\n",
       layout([](ValidatorListLayout& l) {
         l.phoneColumn = 1;
         l.countryCodeColumn = 2;
       })},
      {"unversioned columns count from 0", "PhoneColumn=\"2\"\nLocaleColumn=\"4\"\n",
       layout([](ValidatorListLayout& l) {
         l.phoneColumn = 2;
         l.localeColumn = 4;
       })},
      {"column 0 is the first column in both", "#S1#\nPhoneColumn=\"0\"\n",
       layout([](ValidatorListLayout&) {})},
      {"a non-numeric column is 0", "PhoneColumn=\"B\"\nCountryCodeColumn=\"x\"\n",
       layout([](ValidatorListLayout& l) { l.countryCodeColumn = 0; })},
      {"separator TAB", "Separator=\"<TAB>\"\n",
       layout([](ValidatorListLayout& l) { l.separator = '\t'; })},
      {"separator semicolon", "Separator=\";\"\n",
       layout([](ValidatorListLayout& l) { l.separator = ';'; })},
      {"empty separator is none", "Separator=\"\"\n", layout([](ValidatorListLayout&) {})},
      {"separator takes the first byte", "Separator=\"ab\"\n",
       layout([](ValidatorListLayout& l) { l.separator = 'a'; })},
      {"header 1", "Header=\"1\"\n", layout([](ValidatorListLayout& l) { l.header = true; })},
      {"header true", "Header=\"true\"\n", layout([](ValidatorListLayout& l) { l.header = true; })},
      {"header TRUE is false", "Header=\"TRUE\"\n", layout([](ValidatorListLayout&) {})},
      {"header yes is false", "Header=yes\n", layout([](ValidatorListLayout&) {})},
      {"line break DOS", "LineBreak=\"DOS\"\n",
       layout([](ValidatorListLayout& l) { l.lineBreak = "\r\n"; })},
      {"line break Mac", "LineBreak=\"Mac\"\n",
       layout([](ValidatorListLayout& l) { l.lineBreak = "\r"; })},
      {"line break values are case-sensitive", "LineBreak=\"dos\"\n",
       layout([](ValidatorListLayout& l) { l.lineBreak = "\n"; })},
      {"a space before the equals sign hides the key", "CountryCode =\"DE\"\n",
       layout([](ValidatorListLayout&) {})},
      {"a space after the equals sign is trimmed", "CountryCode= \"DE\"\n",
       layout([](ValidatorListLayout& l) { l.countryCode = "DE"; })},
      {"CR LF lines: values read, file not versioned",
       "#S1#\r\nCountryCode=\"DE\"\r\nPhoneColumn=\"2\"\r\nLocale=\"de\"\r\nMode=\"x\"\r\n",
       layout([](ValidatorListLayout& l) {
         l.countryCode = "DE";
         l.phoneColumn = 2;
         l.locale = "de";
         l.mode = "x";
       })},
      {"commented lines are skipped", "#S1#\n#CountryCode=\"US\"\n#PhoneColumn=\"0\"\n",
       layout([](ValidatorListLayout&) {})},
      {"the last occurrence wins", "Mode=\"e\"\nMode=\"x\"\n",
       layout([](ValidatorListLayout& l) { l.mode = "x"; })},
      {"a value without quotes is taken as it is", "Locale=de_DE\n",
       layout([](ValidatorListLayout& l) { l.locale = "de_DE"; })},
      {"a line without equals sign is key and value", "Mode\n",
       layout([](ValidatorListLayout& l) { l.mode = "Mode"; })},
      {"unknown keys and counts are ignored",
       "FileType=\"text/csv\"\nByteCount=\"5\"\nLineCount=\"9\"\nOther=\"1\"\n",
       layout([](ValidatorListLayout&) {})},
      {"a huge column wraps as on 32 bits", "#S1#\nPhoneColumn=\"99999999999\"\n",
       layout([](ValidatorListLayout& l) { l.phoneColumn = -2; })},
  };
  // A space before = becomes part of the key, so that key is never recognised. Unquoted values are
  // taken as written, and a line without = serves as both key and value. The last occurrence of a
  // key wins, and FileType and the counts are not read back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ValidatorListLayout got;
    ASSERT_TRUE(got.LoadJobConfiguration(files.Write("list.jcf", c.content)));
    EXPECT_EQ(c.expected.analysed, got.analysed);
    EXPECT_EQ(c.expected.phoneColumn, got.phoneColumn);
    EXPECT_EQ(c.expected.countryCodeColumn, got.countryCodeColumn);
    EXPECT_EQ(c.expected.localeColumn, got.localeColumn);
    EXPECT_EQ(c.expected.separator, got.separator);
    EXPECT_EQ(c.expected.header, got.header);
    EXPECT_EQ(c.expected.lineBreak, got.lineBreak);
    EXPECT_EQ(c.expected.countryCode, got.countryCode);
    EXPECT_EQ(c.expected.locale, got.locale);
    EXPECT_EQ(c.expected.mode, got.mode);
  }
}

// With nothing to read, the call returns false and leaves the layout exactly as constructed.
TEST_F(ValidatorListLayoutTest, LoadJobConfigurationOfAnEmptyOrMissingFileChangesNothing) {
  for (const std::string& path : {files.Write("empty.jcf", ""), files.Path("missing.jcf")}) {
    SCOPED_TRACE(path);
    ValidatorListLayout layout;
    EXPECT_FALSE(layout.LoadJobConfiguration(path));
    EXPECT_FALSE(layout.analysed);
    EXPECT_EQ(-1, layout.phoneColumn);
  }
}

TEST_F(ValidatorListLayoutTest, JobConfigurationReadsBack) {
  std::string path = files.Write("list.csv", "Locale;Phone;Country\r\nde;1;DE\r\n");
  ValidatorListLayout written;
  written.Analyze(path);
  ValidatorListLayout read;
  // Writing columns from 1 under #S1# and reading them back 1-based restores them; the locale in
  // column 0 exercises the shift from 1 back to 0.
  ASSERT_TRUE(read.LoadJobConfiguration(files.Write("list.jcf", written.JobConfiguration())));
  EXPECT_EQ(written.separator, read.separator);
  EXPECT_EQ(written.header, read.header);
  EXPECT_EQ(written.lineBreak, read.lineBreak);
  EXPECT_EQ(written.phoneColumn, read.phoneColumn);
  EXPECT_EQ(written.countryCodeColumn, read.countryCodeColumn);
  EXPECT_EQ(written.localeColumn, read.localeColumn);
}

TEST_F(ValidatorListLayoutTest, ViewTextOfDuplicatesAndAll) {
  const std::string list = "Phone;Country\n555-1234;DE\n555-1234;DE\n";
  // The header gains the six labels, and each record line gains its status label and five empty
  // result fields. With kDuplicates only the repeat remains, though the header is kept, and no
  // line break follows the last line.
  EXPECT_EQ(
      "Phone;Country;Status;Line Type;Format National;Format International;Country;Location\n"
      "555-1234;DE;DUPLICATE;;;;;",
      ViewOf(list, kDuplicates));
  EXPECT_EQ(
      "Phone;Country;Status;Line Type;Format National;Format International;Country;Location\n"
      "555-1234;DE;UNKNOWN;;;;;\n"
      "555-1234;DE;DUPLICATE;;;;;",
      ViewOf(list, kAll));
}

TEST_F(ValidatorListLayoutTest, ViewTextCases) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  const std::string labels =
      "Status,Line Type,Format National,Format International,Country,Location";
  const std::string semicolonLabels =
      "Status;Line Type;Format National;Format International;Country;Location";
  // A list without a separator is viewed with commas. Fields unquoted on reading are quoted again
  // when they hold a quote, the output separator, a line break, a TAB or a non-ASCII byte; 8-bit
  // bytes are kept and UTF-16 comes out as UTF-8. Line breaks follow the list's own, with none
  // after the last line. A quoted first line is no header, and an empty line inside a list leaves
  // it without separator, so each line becomes one field.
  const Case cases[] = {
      {"one column without header", "555\n556\n", "555,UNKNOWN,,,,,\n556,UNKNOWN,,,,,"},
      {"one column with header", "Phone\n555\n", "Phone," + labels + "\n555,UNKNOWN,,,,,"},
      {"quotes of a one-column list are removed", "\"555\"\n\"5\"\"6\"\n\"5,7\"\n",
       "555,UNKNOWN,,,,,\n\"5\"\"6\",UNKNOWN,,,,,\n\"5,7\",UNKNOWN,,,,,"},
      {"a quoted first line names no column", "\"Phone\"\n1\n",
       "Phone,UNKNOWN,,,,,\n1,UNKNOWN,,,,,"},
      {"an accented letter or a TAB is quoted", "Phone;Name\n1;M\xC3\xBCller\n2;a\tb\n",
       "Phone;Name;Status;Line Type;Format National;Format International;Country;Location\n"
       "1;\"M\xC3\xBCller\";UNKNOWN;;;;;\n2;\"a\tb\";UNKNOWN;;;;;"},
      {"DOS line breaks between lines, none after the last", "Phone;Country\r\n1;DE\r\n2;DE\r\n",
       "Phone;Country;" + semicolonLabels + "\r\n1;DE;UNKNOWN;;;;;\r\n2;DE;UNKNOWN;;;;;"},
      {"without a phone column all numbers are empty, hence duplicates", "1;DE\n2;DE\n",
       "1;DE;UNKNOWN;;;;;\n2;DE;DUPLICATE;;;;;"},
      {"Mac line breaks", "1\r2\r", "1,UNKNOWN,,,,,\r2,UNKNOWN,,,,,"},
      {"UTF-16 is saved as UTF-8", Utf16(u"Phone;Name\r\n1;\u00C4\r\n", true, true),
       "Phone;Name;Status;Line Type;Format National;Format International;Country;Location\r"
       "1;\"\xC3\x84\";UNKNOWN;;;;;"},
      {"Windows-1252 keeps its bytes", "Phone;Name\n1;M\xFCller\n2;x\n",
       "Phone;Name;" + semicolonLabels + "\n1;\"M\xFCller\";UNKNOWN;;;;;\n2;x;UNKNOWN;;;;;"},
      {"an empty file", "", ""},
      {"a header only", "Phone;Country\n",
       "Phone;Country;Status;Line Type;Format National;Format International;Country;Location"},
      {"fields with quotes are re-quoted", "Phone,b\n\"x,y\",\"q\"\"r\"\n",
       "Phone,b," + labels + "\n\"x,y\",\"q\"\"r\",UNKNOWN,,,,,"},
      {"a tab-separated list keeps its separator", "Phone\tCountry\n1\tDE\n2\tAT\n",
       "Phone\tCountry\tStatus\tLine Type\tFormat National\tFormat International\tCountry\t"
       "Location\n1\tDE\tUNKNOWN\t\t\t\t\t\n2\tAT\tUNKNOWN\t\t\t\t\t"},
      {"an empty line leaves a list without separator, so it is one empty field",
       "Phone;Country\n1;DE\n\n2;AT\n",
       "Phone;Country,UNKNOWN,,,,,\n1;DE,UNKNOWN,,,,,\n,UNKNOWN,,,,,\n2;AT,UNKNOWN,,,,,"},
      {"quoted lines over two physical lines", "Phone;x\n\"a\nb\";1\nc;2\n",
       "Phone;x;" + semicolonLabels + "\n\"a\nb\";1;UNKNOWN;;;;;\nc;2;UNKNOWN;;;;;"},
  };
  // Without a header no column is named, so every record has an empty number and each after the
  // first is a duplicate.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, ViewOf(c.bytes, kAll));
  }
}

TEST_F(ValidatorListLayoutTest, ViewTextOfAViewWithoutRecords) {
  // A view without selected records keeps only the header line, or is empty when there is none.
  EXPECT_EQ("", ViewOf("1\n2\n", kDuplicates));
  EXPECT_EQ("Phone," + std::string("Status,Line Type,Format National,Format International,"
                                   "Country,Location"),
            ViewOf("Phone\n1\n2\n", kDuplicates));
}

TEST_F(ValidatorListLayoutTest, ViewTextIsEmptyWhenTheFileNoLongerMatches) {
  std::string path = files.Write("list.txt", "1\n2\n");
  Records records = ValidatorListFiles::ReadRecords(path);
  files.Write("list.txt", "1\n2\n3\n");
  ValidatorListLayout layout;
  // The records came from two lines but the file now has three, so no view is made, though the new
  // file's analysis stays in the layout.
  EXPECT_EQ("", layout.ViewText(records, kAll, path));
  EXPECT_EQ(3, layout.lineCount);
}

TEST_F(ValidatorListLayoutTest, ViewTextOfAJobFileComesFromItsConfigurationAndText) {
  // The records are read from the job file itself; its lines are matched
  // against the text file of the same base name, with the configured layout.
  std::string job = files.Write("data.job", "a\nb\nb\n");
  // Records a, b and b make the third a repeat, so kDuplicates shows only the third data line of
  // data.txt. Header, separator and line break come from data.jcf, and lineCount counts the four
  // lines of data.txt.
  files.Write("data.jcf", "#S1#\nLineBreak=\"DOS\"\nHeader=\"true\"\nSeparator=\";\"\n");
  files.Write("data.txt", "Phone;Country\r\n1;DE\r\n2;AT\r\n2;AT\r\n");
  Records records = ValidatorListFiles::ReadRecords(job);
  ValidatorListLayout layout;
  EXPECT_EQ(
      "Phone;Country;Status;Line Type;Format National;Format International;Country;Location\r\n"
      "2;AT;DUPLICATE;;;;;",
      layout.ViewText(records, kDuplicates, job));
  EXPECT_TRUE(layout.header);
  EXPECT_EQ(';', layout.separator);
  EXPECT_EQ(4, layout.lineCount);
}

TEST_F(ValidatorListLayoutTest, ViewTextOfAJobFileWithoutLineBreakJoinsWithNothing) {
  // Without a LineBreak key no break is known, so the view lines follow each other with nothing
  // between them.
  std::string job = files.Write("data.job", "a\nb\n");
  files.Write("data.jcf", "#S1#\nSeparator=\";\"\n");
  files.Write("data.txt", "1;DE\n2;AT\n");
  Records records = ValidatorListFiles::ReadRecords(job);
  ValidatorListLayout layout;
  EXPECT_EQ("1;DE;UNKNOWN;;;;;2;AT;UNKNOWN;;;;;", layout.ViewText(records, kAll, job));
}

TEST_F(ValidatorListLayoutTest, ViewTextOfAJobFileWithoutConfigurationIsEmpty) {
  // A job file is viewed only with a configuration that loads; a missing or empty .jcf gives an
  // empty view.
  std::string job = files.Write("data.job", "1\n2\n");
  files.Write("data.txt", "1\n2\n");
  Records records = ValidatorListFiles::ReadRecords(job);
  ValidatorListLayout layout;
  EXPECT_EQ("", layout.ViewText(records, kAll, job));
  files.Write("data.jcf", "");
  EXPECT_EQ("", layout.ViewText(records, kAll, job));
}

TEST_F(ValidatorListLayoutTest, OnlyALowerCaseJobExtensionMakesAJobFile) {
  // Only a lower-case .job extension on the file name counts. SiblingPath replaces the file name's
  // extension, or appends one when it has none; a dot in a folder name is no extension.
  EXPECT_TRUE(ValidatorListLayout::IsJobPath("/lists/data.job"));
  EXPECT_TRUE(ValidatorListLayout::IsJobPath("data.job"));
  EXPECT_FALSE(ValidatorListLayout::IsJobPath("/lists/data.JOB"));
  EXPECT_FALSE(ValidatorListLayout::IsJobPath("/lists/data.job.txt"));
  EXPECT_FALSE(ValidatorListLayout::IsJobPath("/lists.job/data"));
  EXPECT_EQ("/lists/data.jcf", ValidatorListLayout::SiblingPath("/lists/data.job", ".jcf"));
  EXPECT_EQ("/a.b/data.txt", ValidatorListLayout::SiblingPath("/a.b/data", ".txt"));
}

TEST_F(ValidatorListLayoutTest, ReadNumbersNormalisesMoreDistinctCountriesThanItRemembers) {
  std::string list = "Phone;Country\n";
  // The 5000 distinct unknown country texts are kept as written and exceed what normalisation
  // remembers, yet later names are still normalised, and the repeated Land 4999 line still counts
  // as a repeat of record 4999.
  for (int i = 0; i < 5000; ++i) list += "1;Land " + std::to_string(i) + "\n";
  list += "1;germany\n1;Land 4999\n1;uk\n";
  Records records = ValidatorListFiles::ReadRecords(files.Write("list.csv", list));
  ASSERT_EQ(5003u, records.size());
  EXPECT_EQ("Land 0", records[0].CountryCode());
  EXPECT_EQ("Land 4999", records[4999].CountryCode());
  EXPECT_EQ("DE", records[5000].CountryCode());
  EXPECT_EQ(316, records[5001].status);
  EXPECT_EQ("GB", records[5002].CountryCode());
}

// The lines of a text as the quote-aware split gives them.
std::vector<std::string> ReferenceLines(const std::string& text) {
  // Trailing empty lines are dropped, as list texts do when they count lines.
  FWStringUtils::StringList lines = FWStringUtils::SplitQuoted(text, '\n');
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return std::vector<std::string>(lines.begin(), lines.end());
}

// Every line of a list text, walked with one cursor and each also on its own.
std::vector<std::string> LinesOf(const ValidatorListText& list) {
  std::vector<std::string> lines;
  ValidatorLineCursor cursor(list, 0);
  for (size_t i = 0; i < list.LineCount(); ++i) {
    lines.emplace_back(cursor.Next());
    EXPECT_EQ(lines.back(), list.Line(i)) << "line " << i;
  }
  return lines;
}

TEST_F(ValidatorListLayoutTest, ListTextsSplitIntoLinesAsTheQuotedSplitDoes) {
  struct Case {
    const char* name;
    std::string text;
  };
  // A text longer than the pieces that are searched in parallel, with a
  // quoted line break where one piece ends and the next begins.
  std::string big;
  while (big.size() < (size_t{1} << 22) - 3) big += "+49 301 1234567;DE;Customer\n";
  // The fill stops within one line of 4 MiB less three bytes, so the quoted LF added next lies
  // close to that offset; the many short lines after it, every seventh one empty, make further
  // pieces.
  big += "\"multi\nline\" field\n\n";
  for (int i = 0; i < 150000; ++i) big += i % 7 == 0 ? "\n" : "\"a\";b\n";
  const Case cases[] = {
      {"empty", ""},
      {"one LF", "\n"},
      {"only LFs", "\n\n\n"},
      {"no LF at the end", "a\nb"},
      {"empty lines at the end", "a\n\n\n"},
      {"empty lines inside", "\n\na\n\nb\n"},
      {"a quoted LF", "\"a\nb\";c\nd\n"},
      {"an open quote at the end", "a\n\"b\n\n"},
      {"a big text", big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ValidatorListText list = ValidatorListText::Decode(c.text, false);
    // The lines must equal the quote-aware split's: empty lines inside kept and trailing ones
    // dropped.
    EXPECT_EQ(ReferenceLines(c.text), LinesOf(list));
  }
}

TEST_F(ValidatorListLayoutTest, ACursorSkipsForwardAcrossBlocks) {
  std::string text;
  // Every hundredth line holds a quoted LF, so the text has more LFs than its 5000 lines.
  for (int i = 0; i < 5000; ++i) text += std::to_string(i) + (i % 100 == 0 ? "\"\n\"\n" : "\n");
  const ValidatorListText list = ValidatorListText::Decode(text, false);
  const std::vector<std::string> reference = ReferenceLines(text);
  ASSERT_EQ(reference.size(), list.LineCount());
  ValidatorLineCursor cursor(list, 3);
  // Targets around 1024 and far ahead make the cursor cross blocks. SkipTo the line it already
  // stands on changes nothing, and LineNumber is the line Next returns.
  for (size_t target : {3u, 4u, 1023u, 1024u, 1025u, 3000u, 4999u}) {
    cursor.SkipTo(target);
    EXPECT_EQ(target, cursor.LineNumber());
    EXPECT_EQ(reference[target], cursor.Next());
  }
}

TEST_F(ValidatorListLayoutTest, ReadingOnManyThreadsGivesTheRecordsOfOne) {
  // More lines than one thread reads, with repeats far apart, quoted fields
  // and a locale column, checked against a plain first-seen rule.
  std::string bytes = "Phone;Country;Locale\n";
  // Countries alternate between DE and 276, which normalise alike; every eleventh line says en, so
  // those entries differ by locale; every fifth number is quoted.
  for (int i = 0; i < 70000; ++i) {
    const int n = i % 9 == 0 ? i / 3 : i;  // every ninth line repeats an earlier number
    bytes += (i % 5 == 0 ? "\"+49 " : "+49 ") + std::to_string(n) + (i % 5 == 0 ? "\";" : ";") +
             (i % 2 == 0 ? "DE" : "276") + ";" + (i % 11 == 0 ? "en" : "de") + "\n";
  }
  const std::string path = files.Write("many.csv", bytes);
  std::vector<Records> results;
  for (size_t threads : {1u, 4u}) {
    ValidatorListLayout layout;
    // threads sets how many threads ReadNumbers may use; the one-thread result is the reference.
    layout.threads = threads;
    layout.Analyze(path);
    Records records;
    layout.ReadNumbers(path, records);
    results.push_back(std::move(records));
  }
  ASSERT_EQ(70000u, results[0].size());
  ASSERT_EQ(results[0].size(), results[1].size());
  std::set<std::string> seen;
  for (size_t i = 0; i < results[0].size(); ++i) {
    const ValidatorPhoneNumber& one = results[0][i];
    const ValidatorPhoneNumber& many = results[1][i];
    ASSERT_TRUE(one.SameEntry(many)) << "record " << i;
    ASSERT_EQ(one.status, many.status) << "record " << i;
    // The reference key joins number, normalised country and locale, so the first sight of a key
    // must carry status 100 and every later one 316.
    const bool first = seen.insert(std::string(one.Number()) + "," +
                                   std::string(one.CountryCode()) + "," + std::string(one.Locale()))
                           .second;
    ASSERT_EQ(first ? 100 : 316, one.status) << "record " << i;
  }
}

TEST_F(ValidatorListLayoutTest, CountsPastFourGibibytesAreWrittenWhole) {
  // A list of 4.3 GB: its counts do not fit in 32 bits.
  ValidatorListLayout layout;
  layout.Analyze(files.Write("small.csv", "Phone;Country\n1;DE\n"));
  // These counts lie above 2^32, 4294967296, so they must be written as 64-bit numbers.
  layout.byteCount = 4'600'000'001;
  layout.charCount = 4'599'999'999;
  layout.lineCount = 5'000'000'000;
  const std::string text = layout.JobConfiguration();
  EXPECT_NE(std::string::npos, text.find("ByteCount=\"4600000001\"\n")) << text;
  EXPECT_NE(std::string::npos, text.find("CharCount=\"4599999999\"\n")) << text;
  EXPECT_NE(std::string::npos, text.find("LineCount=\"5000000000\"\n")) << text;
}

TEST_F(ValidatorListLayoutTest, CharCountsOfBigTextsMatchTheCountOfTheWhole) {
  // Texts longer than the pieces counted in parallel, with characters of
  // every UTF-8 length across the pieces' boundaries.
  std::string text;
  while (text.size() < (size_t{9} << 20)) text += "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80;\n";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"valid UTF-8", text},
      {"a stray continuation byte far from the start", text + "\x80"},
      {"a cut character at the end", text + "\xE2\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ValidatorListText list = ValidatorListText::Decode(c.text, false);
    // The counts of the pieces must add up to the count of the whole text, invalid endings
    // included.
    EXPECT_EQ(FWStringUtils::Utf16Length(c.text), list.CharCount());
  }
}

// Read with progress, a list comes in pieces, each reported with the bytes
// read so far and the file's size; a piece that is not full is the last.
TEST_F(ValidatorListLayoutTest, ReadingWithProgressReportsEachPiece) {
  constexpr uint64_t kPiece = ValidatorListLayout::kProgressBytes;
  struct Case {
    const char* name;
    uint64_t size;
    std::vector<uint64_t> reported;  // bytes read at each report
  };
  // An empty file still gets one report of 0 bytes; a file of kPiece + 5 bytes gets one report per
  // piece, the full piece and then the rest.
  const Case cases[] = {
      {"empty.txt", 0, {0}},
      {"small.txt", 12, {12}},
      {"big.txt", kPiece + 5, {kPiece, kPiece + 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content(c.size, '1');
    const std::string path = files.Write(c.name, content);
    std::vector<uint64_t> reported;
    FWNotification error;
    std::string bytes;
    ASSERT_TRUE(
        ValidatorListLayout::ReadListFile(error, path, bytes, [&](uint64_t read, uint64_t size) {
          EXPECT_EQ(size, c.size);
          reported.push_back(read);
          return true;
        }));
    EXPECT_EQ(reported, c.reported);
    EXPECT_TRUE(bytes == content);
  }
}

TEST_F(ValidatorListLayoutTest, ReadingWithProgressStopsWhenProgressSaysSo) {
  const std::string path = files.Write("list.txt", "555-0001\n");
  FWNotification error;
  std::string bytes;
  // A progress callback returning false stops the read by throwing ValidatorParallel::Stopped
  // instead of returning.
  EXPECT_THROW(ValidatorListLayout::ReadListFile(error, path, bytes,
                                                 [](uint64_t, uint64_t) { return false; }),
               ValidatorParallel::Stopped);
  // A file that cannot be read is no progress.
  bool reported = false;
  // A missing file returns false before any report, leaves bytes empty and puts the file name into
  // the error message.
  EXPECT_FALSE(ValidatorListLayout::ReadListFile(error, files.Path("missing.txt"), bytes,
                                                 [&reported](uint64_t, uint64_t) {
                                                   reported = true;
                                                   return true;
                                                 }));
  EXPECT_FALSE(reported);
  EXPECT_TRUE(bytes.empty());
  EXPECT_NE(error.GetMessage().find("missing.txt"), std::string::npos);
}

namespace {

// A list of about `size` bytes whose lines end in lineBreak, a number in
// every fifth line repeating an earlier one. Lines are of varied length. A
// semicolon list has quoted fields that hold a separator or a line break
// when asked; a one-column list has runs of empty lines between its lines.
// So the pieces a list is read in end at every kind of line.
std::string ListOfSize(size_t size, const std::string& lineBreak, bool separated, bool quoted) {
  std::string list = (separated ? "Phone;Country;Name" : "Phone") + lineBreak;
  for (size_t line = 0; list.size() < size; ++line) {
    const size_t number = line % 5 == 4 ? line / 3 : line;
    list += "+49 30 " + std::to_string(1000000 + number);
    if (separated) list += ";DE;" + std::string(line % 37, 'x');
    if (quoted && line % 11 == 0) list += " \"said \"\"hi\"\"" + lineBreak + "; ok\"";
    list += lineBreak;
    if (!separated && line % 97 == 0) list += lineBreak + lineBreak;
  }
  return list;
}

// The figures of a list read whole: its layout, and its records' numbers
// and statuses.
struct ReadList {
  // result starts at Scanned so that a whole read, which does not scan, compares as if it had.
  ValidatorListLayout::ScanResult result = ValidatorListLayout::ScanResult::Scanned;
  std::string jobConfiguration;
  std::vector<std::string> numbers;
  std::vector<int32_t> statuses;
};

ReadList ReadWhole(const std::string& path) {
  ValidatorListLayout layout;
  Records records;
  layout.Analyze(path);
  layout.ReadNumbers(path, records);
  ReadList read;
  read.jobConfiguration = layout.JobConfiguration();
  for (const ValidatorPhoneNumber& record : records) {
    read.numbers.emplace_back(record.Number());
    read.statuses.push_back(record.status);
  }
  return read;
}

// The records as each piece's work on its thread finds them, handed on to
// the piece's visit through the worker's own list.
ReadList ReadInPieces(const std::string& path) {
  ValidatorListLayout layout;
  // Reads of half a megabyte: the lists below make several pieces.
  layout.scanBytes = size_t{1} << 19;
  ReadList read;
  // One slot per worker: the work callback fills the slot of the worker that read a piece, and the
  // visit callback reads it back, checks the record count and appends numbers and statuses in the
  // order the visits come.
  std::vector<ReadList> ofWorker(layout.ScanWorkers());
  FWNotification error;
  // The first callback is the visit and the second the work on the worker's thread; matching a
  // whole read requires the visits to come in file order.
  read.result = layout.ScanFile(
      error, path,
      [&](size_t worker, const ValidatorListText&, size_t, Records& records) {
        ReadList& piece = ofWorker[worker];
        EXPECT_EQ(records.size(), piece.numbers.size());
        read.numbers.insert(read.numbers.end(), piece.numbers.begin(), piece.numbers.end());
        read.statuses.insert(read.statuses.end(), piece.statuses.begin(), piece.statuses.end());
      },
      [&](size_t worker, const ValidatorListText&, size_t, Records& records) {
        ReadList& piece = ofWorker[worker];
        piece.numbers.clear();
        piece.statuses.clear();
        for (const ValidatorPhoneNumber& record : records) {
          piece.numbers.emplace_back(record.Number());
          piece.statuses.push_back(record.status);
        }
      });
  read.jobConfiguration = layout.JobConfiguration();
  return read;
}

}  // namespace

TEST_F(ValidatorListLayoutTest, ScanFileReadsAListAsReadingItWholeDoes) {
  // Lists of several pieces, and small ones; lists whose line break falls
  // between two reads.
  std::string crSplit = ListOfSize((size_t{1} << 20) - 200, "\r\n", true, false);
  // The padding makes this line end at offset 2^20 - 1, so its CR is the last byte of the first
  // megabyte and its LF the first of the next, on a multiple of the 512 KiB read size. substr(20)
  // drops the second list's header, Phone;Country;Name with its CR LF.
  crSplit += "+1;DE;" + std::string((size_t{1} << 20) - 1 - crSplit.size() - 6, 'y') + "\r\n";
  crSplit += ListOfSize(size_t{1} << 19, "\r\n", true, false).substr(20);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"CR LF, several pieces", ListOfSize(size_t{5} << 20, "\r\n", true, false)},
      {"LF, quoted line breaks", ListOfSize(size_t{3} << 20, "\n", true, true)},
      {"CR LF, quoted line breaks", ListOfSize(size_t{3} << 20, "\r\n", true, true)},
      {"lone CR, quoted line breaks", ListOfSize(size_t{3} << 20, "\r", true, true)},
      {"one column, empty lines, CR LF", ListOfSize(size_t{3} << 20, "\r\n", false, false)},
      {"one column, empty lines, lone CR", ListOfSize(size_t{3} << 20, "\r", false, false)},
      {"CR LF split between reads", crSplit},
      {"byte-order mark, CRs in LF lines",
       "\xEF\xBB\xBFPhone,Country\n+33 1 23\r45,FR\n\xC3\xA9,FR\n+33 1 23\r45,FR\n\n\n"},
      {"8-bit, not UTF-8", "Telefon;Land\n+49 89 1;DE\nM\xFCnchen;DE\n+49 89 1;DE\n"},
      {"one column, no header", "+41 44 1\n044 1\n+41 44 1\n"},
      {"empty lines at the end", "Phone;Country\n+1 650 1;US\n+1 650 1;US\n\n\n"},
      {"no line break at the end", "Phone;Country\n+1 650 1;US\n+1 650 1;US"},
      {"one column named", "Phone\n+41 44 1\n\n"},
      {"quote left open", "Phone\n+1 650 1\n\"+1 650 1\n\n"},
  };
  for (const auto& listCase : cases) {
    SCOPED_TRACE(listCase.name);
    const std::string path = files.Write("pieces.csv", listCase.bytes);
    const ReadList whole = ReadWhole(path);
    const ReadList pieces = ReadInPieces(path);
    EXPECT_EQ(ValidatorListLayout::ScanResult::Scanned, pieces.result);
    EXPECT_EQ(whole.jobConfiguration, pieces.jobConfiguration);
    EXPECT_EQ(whole.numbers, pieces.numbers);
    EXPECT_EQ(whole.statuses, pieces.statuses);
  }
}

TEST_F(ValidatorListLayoutTest, ScanFileLeavesListsItCannotReadInPiecesToReadingWhole) {
  using ScanResult = ValidatorListLayout::ScanResult;
  const struct {
    const char* name;
    std::string bytes;
    ScanResult result;
  } cases[] = {
      {"UTF-16", Utf16(u"Phone\n+41 44 1\n", true, true), ScanResult::NotScannable},
      {"UTF-16 without mark", Utf16(u"Phone\n+41 44 1\n", true, false), ScanResult::NotScannable},
      {"binary", std::string("Phone;Country\n+1;US\n\0\0\0;x\n", 26), ScanResult::NotScannable},
      {"lines that split otherwise", "Phone;Country\n+1 650 1;US\n+1 650 2\n",
       ScanResult::NotScannable},
      {"a line of more fields", "Phone;Country\n+1 650 1;US\n+1 650 2;US;x\n",
       ScanResult::NotScannable},
      {"an empty line between", "Phone;Country\n+1 650 1;US\n\n+1 650 2;US\n",
       ScanResult::NotScannable},
      {"a last line without its break that splits otherwise",
       "Phone;Country\n+1 650 1;US\n+1 650 2", ScanResult::NotScannable},
      {"nothing but line breaks", "\n\n\n", ScanResult::NotScannable},
      {"empty", "", ScanResult::NotScannable},
  };
  for (const auto& listCase : cases) {
    SCOPED_TRACE(listCase.name);
    EXPECT_EQ(listCase.result, ReadInPieces(files.Write("other.txt", listCase.bytes)).result);
  }
  FWNotification error;
  ValidatorListLayout layout;
  // A file that cannot be opened gives Unreadable, a separate result, and leaves a message in
  // error.
  EXPECT_EQ(ScanResult::Unreadable,
            layout.ScanFile(error, files.Path("missing.txt"),
                            [](size_t, const ValidatorListText&, size_t, Records&) {}));
  EXPECT_FALSE(error.GetMessage().empty());
}

// The lines of a list without quotes are counted eight bytes at a time: the
// separator found is the one that counting each line's fields finds, on
// lines of every length, over blocks of lines checked in parallel, with a
// line that differs anywhere.
TEST_F(ValidatorListLayoutTest, TheSeparatorOfAListWithoutQuotesSplitsEachLineAlike) {
  // A fixed seed makes the 60 rounds repeat; the alphabet holds no quotes, so counting fields
  // needs no quote handling.
  std::mt19937 random(20261215);
  const std::string alphabet = "ab,;\t";
  for (int round = 0; round < 60; ++round) {
    const size_t lineCount = 1 + random() % 2500;
    const size_t width = 1 + random() % 30;
    std::string line(width, 'a');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    std::vector<std::string> lines(lineCount, line);
    // Often one line differs: it moves a byte, or loses or gains one.
    if (random() % 3 != 0) {
      std::string& other = lines[random() % lineCount];
      const size_t at = random() % other.size();
      switch (random() % 3) {
        case 0:
          other[at] = alphabet[random() % alphabet.size()];
          break;
        case 1:
          other.erase(at, 1);
          break;
        default:
          other.insert(at, 1, alphabet[random() % alphabet.size()]);
      }
    }
    std::string text;
    for (const std::string& each : lines) text += each + "\n";
    // Half the texts lack the final LF, so the last line must count without its break.
    if (random() % 2 == 0) text.pop_back();
    // The expected separator is the first in kSeparators whose field count on the first line is at
    // least two and equals that of every line, or 0 if none qualifies.
    char expected = 0;
    for (char candidate : ValidatorListLayout::kSeparators) {
      const size_t fields = ValidatorText::CountFields(lines[0], candidate);
      if (fields >= 2 && std::all_of(lines.begin(), lines.end(), [&](const std::string& each) {
            return ValidatorText::CountFields(each, candidate) == fields;
          })) {
        expected = candidate;
        break;
      }
    }
    SCOPED_TRACE(testing::PrintToString(line) + " on " + std::to_string(lineCount) + " lines");
    ValidatorListLayout layout;
    // AnalyzeBytes analyses the text in memory, without a file.
    layout.AnalyzeBytes(text);
    EXPECT_EQ(expected, layout.separator);
  }
}
