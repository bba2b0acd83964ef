/*
 * Drives ValidatorListModel through its public calls and checks their results. It covers loading
 * list files, job lists and raw bytes into records; choosing, sorting and filtering views; reading
 * cells, row labels and column kinds; writing saved view text, copied rows and spreadsheet tables;
 * the offline number check; and statistics. Each test writes its lists through the fixture's
 * ValidatorListFiles::Folder and loads them into the fixture's model, which gtest creates anew for
 * every test. Order of calls matters in several tests: the shown file is compared with disk when a
 * view is shown, or when ReadFileMatches is answered and then taken. Prepared views and orders
 * change nothing until TakeView. Helpers in the anonymous namespaces turn what the model shows or
 * writes into strings and vectors, so a whole state compares in one expectation.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FWException.h"
#include "FWStringUtils.h"
#include "FWUnprivilegedRun.h"
#include "ValidatorListFiles.h"
#include "ValidatorListModel.h"

namespace {

// One line per row of the current view: label, Result, Country, Phone Number.
std::vector<std::string> Grid(const ValidatorListModel& model) {
  std::vector<std::string> rows;
  // Only columns 0 to 2 are read, so the grid text stays the same however many list-field or
  // offline-check columns a list adds after them.
  for (int32_t row = 0; row < model.GetNumberRows(); ++row) {
    rows.push_back(model.GetRowLabelValue(row) + "|" + model.GetValue(row, 0) + "|" +
                   model.GetValue(row, 1) + "|" + model.GetValue(row, 2));
  }
  return rows;
}

class ValidatorListModelTest : public testing::Test {
 protected:
  // ASSERT_TRUE inside a helper only leaves the helper on failure; the calling test keeps running,
  // so later expectations may fail as a consequence.
  void LoadList(const std::string& path) {
    FWNotification error;
    ASSERT_TRUE(model.Load(path, error)) << error.GetMessage();
  }

  // Write creates or overwrites a file and returns its path; Path only names one, which is how
  // missing.txt stays missing.
  ValidatorListFiles::Folder files;
  // Shared by all steps of one test; each LoadList replaces its whole list, as
  // ReloadingReplacesEverything checks.
  ValidatorListModel model;
};

}  // namespace

TEST_F(ValidatorListModelTest, BeforeAnyList) {
  EXPECT_EQ(0, model.GetNumberRows());
  EXPECT_EQ(3, model.GetNumberCols());
  EXPECT_EQ("Result", model.GetColLabelValue(0));
  EXPECT_EQ("Country", model.GetColLabelValue(1));
  EXPECT_EQ("Phone Number", model.GetColLabelValue(2));
  // Labels asked for past either end of the three columns answer <unknown> rather than failing.
  EXPECT_EQ("<unknown>", model.GetColLabelValue(3));
  EXPECT_EQ("<unknown>", model.GetColLabelValue(-1));
  EXPECT_EQ("", model.GetStatisticsText());
  EXPECT_EQ("", model.GetViewText());
  // With no list, any row reads as an empty cell and an empty label.
  EXPECT_EQ("", model.GetValue(0, 0));
  EXPECT_EQ("", model.GetRowLabelValue(0));
  EXPECT_TRUE(model.IsEmptyCell(0, 2));
}

TEST_F(ValidatorListModelTest, ViewsOfFiveNumbersWhereTheFourthRepeatsTheSecond) {
  // The fourth line repeats the second, so record 3 (row label 4) is marked Duplicate at load, and
  // the other four wait for online validation.
  LoadList(files.Write("five.txt", "555-0001\n555-0002\n555-0003\n555-0002\n555-0005\n"));
  EXPECT_EQ((std::vector<std::string>{"1|Need Online Validate||555-0001",
                                      "2|Need Online Validate||555-0002",
                                      "3|Need Online Validate||555-0003", "4|Duplicate||555-0002",
                                      "5|Need Online Validate||555-0005"}),
            Grid(model));

  model.ShowView(ValidatorView::Duplicates);
  EXPECT_EQ((std::vector<std::string>{"4|Duplicate||555-0002"}), Grid(model));
  // The list has no separator, so the saved view uses commas and has no header line: the number,
  // the word DUPLICATE and five empty result fields.
  EXPECT_EQ("555-0002,DUPLICATE,,,,,", model.GetViewText());

  model.ShowView(ValidatorView::NeedValidate);
  EXPECT_EQ((std::vector<std::string>{
                "1|Need Online Validate||555-0001", "2|Need Online Validate||555-0002",
                "3|Need Online Validate||555-0003", "5|Need Online Validate||555-0005"}),
            Grid(model));
  // GetViewRows gives 0-based record indexes while labels count from 1; record 3, the duplicate,
  // is left out.
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 4}), model.GetViewRows());

  model.ShowView(ValidatorView::BadNumbers);
  // No number is bad before an offline check, so this view has no rows and its saved text is
  // empty.
  EXPECT_EQ(0, model.GetNumberRows());
  EXPECT_EQ("", model.GetViewText());

  model.ShowView(ValidatorView::All);
  EXPECT_EQ(5, model.GetNumberRows());
}

TEST_F(ValidatorListModelTest, CellsOfAListWithHeaderAndCountries) {
  // The list's country texts 'uk' and 'DEU' are shown as GB and DE; the third line has a country
  // but an empty phone field.
  LoadList(files.Write("list.csv", "Country;Phone\r\nuk;+44 20 1\r\nDEU;+49 30 2\r\nAT;\r\n"));
  EXPECT_EQ((std::vector<std::string>{"1|Need Online Validate|GB|+44 20 1",
                                      "2|Need Online Validate|DE|+49 30 2",
                                      "3|Need Online Validate|AT|"}),
            Grid(model));
  // The empty phone field reads as an empty cell, while the country cell AT of the same row does
  // not.
  EXPECT_TRUE(model.IsEmptyCell(2, 2));
  EXPECT_FALSE(model.IsEmptyCell(2, 1));
  // The list's own country field, as written, follows the three columns.
  EXPECT_EQ("uk", model.GetValue(0, 3));
  // The grid has four columns here, the three standard ones and the list's Country field, so
  // column 4 lies past the end.
  EXPECT_EQ("", model.GetValue(0, 4));
  EXPECT_EQ("", model.GetValue(0, -1));
  EXPECT_EQ("", model.GetValue(3, 0)) << "past the last row";
  EXPECT_EQ("", model.GetValue(-1, 0));
  EXPECT_EQ("", model.GetRowLabelValue(3));
  EXPECT_EQ("", model.GetRowLabelValue(-1));
}

// A loaded list keeps a few bytes a record and reads a record's texts again
// from its line: they must be those of the record read with the list.
TEST_F(ValidatorListModelTest, ARecordReadAgainFromItsLineIsTheRecordReadWithTheList) {
  // 150 digits are more than the hundred bytes a record keeps, so the reread must shorten the
  // number just as reading the list does.
  const std::string longNumber(150, '7');
  const std::pair<const char*, std::string> cases[] = {
      {"one number a line", "555-0001\n555-0002\n555-0001\n"},
      {"countries normalised, quoted fields",
       "Phone;Country;Locale\n\"555;1\";Germany;de\n\"5\"\"6\";276;en\n556;XX;\n556;;de\n"},
      {"fields missing from a line", "Phone,Country,Locale\n1,DE\n2\n1,DE\n"},
      {"a number longer than a record holds", "Phone;Country\n" + longNumber + ";AT\n"},
      {"a later CR LF keeps its CR", "555\n556\r\n556\n"},
      {"a quoted line break", "Phone,Name\n1,\"a\nb\"\n2,c\n"},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const std::string path = files.Write("list.csv", bytes);
    LoadList(path);
    // ValidatorListLayout reads the same file on its own and gives the records the model is
    // expected to recover from their lines.
    ValidatorListLayout layout;
    layout.Analyze(path);
    ValidatorListLayout::Records records;
    layout.ReadNumbers(path, records);
    ASSERT_EQ(records.size(), model.GetRecordCount());
    for (size_t i = 0; i < records.size(); ++i) {
      // Record rebuilds a record from its line; number, country code, locale and status must all
      // equal those read with the list.
      const ValidatorPhoneNumber again = model.Record(i);
      EXPECT_EQ(records[i].Number(), again.Number()) << i;
      EXPECT_EQ(records[i].CountryCode(), again.CountryCode()) << i;
      EXPECT_EQ(records[i].Locale(), again.Locale()) << i;
      EXPECT_EQ(records[i].status, again.status) << i;
      EXPECT_EQ(records[i].status, model.RecordStatus(i)) << i;
    }
    // An index one past the last record yields a record with an empty number instead of an error.
    EXPECT_TRUE(model.Record(records.size()).Number().empty());
  }
}

TEST_F(ValidatorListModelTest, ResultTexts) {
  struct Case {
    int32_t status;
    const char* text;
  };
  // The ends of the 100 to 299 span and single values past it are checked; 999 maps to an empty
  // text.
  const Case cases[] = {{100, "Need Online Validate"},
                        {200, "Need Online Validate"},
                        {299, "Need Online Validate"},
                        {311, "INTERNAL_ERROR"},
                        {316, "Duplicate"},
                        {400, "Invalid"},
                        {999, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(c.text, ValidatorListModel::ResultText(c.status));
  }
}

TEST_F(ValidatorListModelTest, StatisticsOfAHundredNumbersWithThreeRepeats) {
  std::string list = "Phone;Country\r\n";
  for (int i = 0; i < 100; ++i) {
    // i from 97 to 99 gives 47, 48 and 49, so 1047, 1048 and 1049 appear twice and only the last
    // three lines are duplicates.
    int number = i < 97 ? i : i - 50;  // the last three repeat earlier numbers
    list += "+49 30 " + std::to_string(1000 + number) + ";DE\r\n";
  }
  // 15 header bytes plus 100 lines of 16 bytes each ('+49 30 ', four digits, ';DE' and CR LF) make
  // 1615.
  ASSERT_EQ(1615u, list.size());
  LoadList(files.Write("hundred.csv", list));
  // LineCount 101 includes the header; CharCount 1514 equals ByteCount less LineCount here;
  // PhoneColumn and CountryColumn count fields from 1.
  EXPECT_EQ(
      "FileType:  \ttext/csv; charset=us-ascii\n"
      "LineBreak:  \tDOS\n"
      "CSV-Header:\ttrue\n"
      "ByteCount:  \t1615\n"
      "CharCount:  \t1514\n"
      "LineCount:  \t101\n"
      "Separator:  \t;\n"
      "PhoneColumn:  \t1\n"
      "CountryColumn:\t2\n"
      "Bad Addresses:\t0 Lines\n"
      "Duplicates:\t3 Lines\n"
      "Need Validate:\t97 Lines\n",
      model.GetStatisticsText());
  EXPECT_EQ(100, model.GetNumberRows());
  EXPECT_EQ("100", model.GetRowLabelValue(99)) << "labels count the numbers, not the header";
}

TEST_F(ValidatorListModelTest, StatisticsOfAnEmptyFile) {
  // An empty file still counts as a loaded list: HasList is true, the path is kept, and the
  // statistics carry no separator or column lines.
  const std::string path = files.Write("empty.txt", "");
  LoadList(path);
  EXPECT_EQ(
      "FileType:  \ttext/plain; charset=us-ascii\n"
      "LineBreak:  \tUnix\n"
      "CSV-Header:\tfalse\n"
      "ByteCount:  \t0\n"
      "CharCount:  \t0\n"
      "LineCount:  \t0\n"
      "Bad Addresses:\t0 Lines\n"
      "Duplicates:\t0 Lines\n"
      "Need Validate:\t0 Lines\n",
      model.GetStatisticsText());
  EXPECT_EQ(0, model.GetNumberRows());
  EXPECT_EQ(0u, model.GetRecordCount());
  EXPECT_EQ(path, model.GetFilePath());
  EXPECT_TRUE(model.HasList());
}

namespace {

// What a test sees of a loaded list.
std::string Snapshot(const ValidatorListModel& model) {
  // Path, statistics, each row's label, Result and phone, and the view text: any change a failed
  // load made to the model shows up in this string.
  std::string text = model.GetFilePath() + "\n" + model.GetStatisticsText();
  for (int32_t row = 0; row < model.GetNumberRows(); ++row) {
    text += model.GetRowLabelValue(row) + "|" + model.GetValue(row, 0) + "|" +
            model.GetValue(row, 2) + "\n";
  }
  return text + model.GetViewText();
}

}  // namespace

TEST_F(ValidatorListModelTest, AListThatCannotBeReadLeavesTheLoadedListAsItWas) {
  // A directory named folder.txt makes the open fail with a directory error instead of a
  // missing-file one.
  std::filesystem::create_directory(files.Path("folder.txt"));
  struct Case {
    const char* name;
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {"missing", files.Path("missing.txt"), "No such file or directory"},
      {"a folder", files.Path("folder.txt"), "Is a directory"},
  };
  LoadList(files.Write("list.txt", "555-0001\n555-0002\n555-0001\n"));
  // The duplicates view is chosen before the failing loads, so the snapshot also checks that the
  // chosen view survives them.
  model.ShowView(ValidatorView::Duplicates);
  const std::string before = Snapshot(model);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FWNotification error;
    EXPECT_FALSE(model.Load(c.path, error));
    // The message joins the path, the read mode and the reason text in parentheses.
    EXPECT_EQ("Cannot open file " + c.path + " mode=read (" + c.reason + ")", error.GetMessage());
    EXPECT_EQ(before, Snapshot(model));
  }
}

TEST_F(ValidatorListModelTest, AListOfMoreRecordsThanTheModelHoldsFailsToLoad) {
  // A model of at most three records stands for one of kMostRecords: a list
  // that big is not written for a test.
  struct Case {
    const char* name;
    std::string bytes;
    const char* failure;  // empty: the list loads
  };
  const Case cases[] = {
      {"three lines", "555-0001\n555-0002\n555-0003\n", ""},
      {"a header and three lines", "Phone\n555-0001\n555-0002\n555-0003\n", ""},
      {"four lines", "555-0001\n555-0002\n555-0003\n555-0004\n",
       "Size exceeded (4 data lines, more than the 3 a list may have)"},
      {"a header and four lines", "Phone\n555-0001\n555-0002\n555-0003\n555-0004\n",
       "Size exceeded (4 data lines, more than the 3 a list may have)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A model built with 3 keeps at most three records; a header line does not count toward the
    // limit, as the second case loads.
    ValidatorListModel small(3);
    FWNotification error;
    // A one-record list loaded first gives a state that a load refused for size must leave
    // unchanged.
    ASSERT_TRUE(small.Load(files.Write("list.txt", "555-0009\n"), error));
    const std::string before = Snapshot(small);
    const std::string path = files.Write("list.txt", c.bytes);
    std::string failure;
    // A list too big raises FWException instead of answering false, so the message is caught; a
    // list that fits must answer true.
    try {
      EXPECT_TRUE(small.Load(path, error));
    } catch (const FWException& raised) {
      failure = raised.GetMessage();
    }
    EXPECT_EQ(c.failure, failure);
    if (failure.empty()) {
      // The lists that fit have exactly three data lines, hence three rows.
      EXPECT_EQ(3, small.GetNumberRows());
    } else {
      EXPECT_EQ(before, Snapshot(small));
    }
  }
}

TEST_F(ValidatorListModelTest, AListWithoutReadPermissionLeavesTheLoadedListAsItWas) {
  FWFileTestSupport::TempFolder open;
  // The folder gets 0755 so another user can enter it and read list.txt (0644), while secret.txt
  // (0600) is readable only by its owner.
  ASSERT_EQ(0, chmod(open.Path().c_str(), 0755));
  const std::string readable = open / "list.txt";
  const std::string secret = open / "secret.txt";
  FWFileTestSupport::WriteBytes(readable, "555-0001\n");
  FWFileTestSupport::WriteBytes(secret, "555-0002\n");
  ASSERT_EQ(0, chmod(readable.c_str(), 0644));
  ASSERT_EQ(0, chmod(secret.c_str(), 0600));
  // The text holds the refusal for secret.txt, then the path and the single row of the list loaded
  // before, showing the refused load kept that list.
  EXPECT_EQ("Cannot open file " + secret + " mode=read (Permission denied)\n" + readable +
                "\n1|555-0001\n",
            FWFileTestSupport::RunAsNobody([&]() -> std::string {
              ValidatorListModel nobodys;
              FWNotification error;
              if (!nobodys.Load(readable, error)) return "first load failed";
              if (nobodys.Load(secret, error)) return "the secret list loaded";
              std::string text = error.GetMessage() + "\n" + nobodys.GetFilePath() + "\n";
              for (int32_t row = 0; row < nobodys.GetNumberRows(); ++row) {
                text += nobodys.GetRowLabelValue(row) + "|" + nobodys.GetValue(row, 2) + "\n";
              }
              return text;
            }));
}

TEST_F(ValidatorListModelTest, NoListNoViewToWrite) {
  bool wrote = false;
  EXPECT_FALSE(model.HasList());
  // Without a list WriteViewText answers false and never calls the writer, so wrote stays false.
  EXPECT_FALSE(model.WriteViewText([&wrote](std::string_view) { return wrote = true; }));
  EXPECT_FALSE(wrote);
  LoadList(files.Write("empty.txt", ""));
  // An empty list still counts as a list, so writing answers true; only the answer is checked
  // here.
  EXPECT_TRUE(model.WriteViewText([&wrote](std::string_view) { return wrote = true; }));
}

TEST_F(ValidatorListModelTest, StatisticsOfAnEightBitListWithLocale) {
  // 11 header bytes plus 10 data bytes give ByteCount 21; a byte in the second line makes the
  // statistics report non-Unicode characters, drop the charset and leave CharCount at 0.
  LoadList(files.Write("list.txt", "Tel\tLocale\nM\xFCller\tde\n"));
  // The TAB separator is written as <TAB>, and the Locale header is found as column 2.
  EXPECT_EQ(
      "FileType:  \ttext/csv\n"
      "CharsetMessage:  \tfile contains non-Unicode characters\n"
      "LineBreak:  \tUnix\n"
      "CSV-Header:\ttrue\n"
      "ByteCount:  \t21\n"
      "CharCount:  \t0\n"
      "LineCount:  \t2\n"
      "Separator:  \t<TAB>\n"
      "PhoneColumn:  \t1\n"
      "LocaleColumn:  \t2\n"
      "Bad Addresses:\t0 Lines\n"
      "Duplicates:\t0 Lines\n"
      "Need Validate:\t1 Lines\n",
      model.GetStatisticsText());
}

TEST_F(ValidatorListModelTest, RowLabelsCountDataLinesAfterAHeader) {
  LoadList(files.Write("list.txt", "Phone\n1\n2\n1\n"));
  model.ShowView(ValidatorView::Duplicates);
  // Row labels count data lines only: the repeat is on the file's fourth line but is labelled 3.
  EXPECT_EQ((std::vector<std::string>{"3|Duplicate||1"}), Grid(model));
  // With a header but no separator, the saved view starts with the header line plus the six result
  // column names, joined by commas.
  EXPECT_EQ(
      "Phone,Status,Line Type,Format National,Format International,Country,Location\n"
      "1,DUPLICATE,,,,,",
      model.GetViewText());
}

namespace {

// A list with a header, DOS line breaks and a repeat, as it was checked, and
// what becomes of its file while it is shown.
const char kShownList[] =
    "Phone;Country\r\n+49 30 1111111;DE\r\n+49 30 2222222;DE\r\n+49 30 2222222;DE\r\n"
    "+1 201 555 0123;US\r\n";
// One way the shown file is altered on disk; every entry leaves it different from kShownList, so
// each must stop the view from matching.
struct DiskChange {
  const char* what;
  std::optional<std::string> bytes;  // none: the file is deleted
};
const DiskChange kDiskChanges[] = {
    {"rewritten shorter", std::string("Phone;Country\r\n+1 999;US\r\n")},
    {"rewritten with as many lines",
     std::string("Phone;Country\r\n+49 30 9999999;DE\r\n+49 30 2222222;DE\r\n"
                 "+49 30 2222222;DE\r\n+1 201 555 0123;US\r\n")},
    {"longer", std::string(kShownList) + "+49 30 6666666;DE\r\n"},
    {"cut short in a line", std::string(kShownList).substr(0, 40)},
    {"emptied", std::string()},
    {"with other line breaks",
     std::string("Phone;Country\n+49 30 1111111;DE\n+49 30 2222222;DE\n+49 30 2222222;DE\n"
                 "+1 201 555 0123;US\n")},
    {"deleted", std::nullopt},
};
// All four views, so each disk change is tried with every selector.
constexpr ValidatorView kViews[] = {ValidatorView::All, ValidatorView::BadNumbers,
                                    ValidatorView::Duplicates, ValidatorView::NeedValidate};

// The text the model writes for the view, and whether it wrote at all.
std::pair<bool, std::string> WrittenView(const ValidatorListModel& model) {
  std::string text;
  // The writer appends each piece and answers true, so writing runs to its end; the flag tells a
  // view written empty from one not written.
  const bool written = model.WriteViewText([&text](std::string_view piece) {
    text += piece;
    return true;
  });
  return {written, text};
}

// The lines the model copies for every row of the current view.
std::string CopiedRows(const ValidatorListModel& model) {
  // Indexes 0 to n-1 of the current view; WriteRowsText takes view rows, not record indexes.
  std::vector<uint32_t> rows(static_cast<size_t>(model.GetNumberRows()));
  for (size_t row = 0; row < rows.size(); ++row) rows[row] = static_cast<uint32_t>(row);
  std::string text;
  EXPECT_TRUE(model.WriteRowsText(rows, [&text](std::string_view piece) {
    text += piece;
    return true;
  }));
  return text;
}

}  // namespace

TEST_F(ValidatorListModelTest, AListChangedOnDiskKeepsItsRowsInEveryViewButIsNotWritten) {
  for (const DiskChange& change : kDiskChanges) {
    for (const ValidatorView view : kViews) {
      SCOPED_TRACE(std::string(change.what) + ", view " + std::to_string(static_cast<int>(view)));
      // What the view shows, and copies, of the list as it was checked.
      const std::string path = files.Write("list.csv", kShownList);
      // A separate model loaded from the unchanged bytes gives the rows, copied lines and view
      // text expected of the fixture model.
      ValidatorListModel checked;
      FWNotification error;
      ASSERT_TRUE(checked.Load(path, error));
      checked.ShowView(view);
      const std::vector<std::string> rows = Grid(checked);
      const std::string lines = CopiedRows(checked);
      const std::string viewText = checked.GetViewText();

      // The fixture model loads the same bytes and the file is altered before any view change, so
      // ShowView is where the difference is found.
      LoadList(path);
      if (change.bytes.has_value()) {
        files.Write("list.csv", *change.bytes);
      } else {
        std::filesystem::remove(path);
      }
      model.ShowView(view);
      EXPECT_EQ(rows, Grid(model));
      // Copying rows still gives the lines read at load, not those now on disk.
      EXPECT_EQ(lines, CopiedRows(model));
      EXPECT_FALSE(model.ViewMatchesFile());
      // A view that no longer matches is not written at all: the answer is false and no piece
      // reaches the writer.
      EXPECT_EQ(std::make_pair(false, std::string()), WrittenView(model));
      EXPECT_EQ("", model.GetViewText());

      // Back as it was, the view is written again without reloading.
      files.Write("list.csv", kShownList);
      // ShowView compares again; once the exact bytes are back, writing resumes with the original
      // text and no reload is needed.
      model.ShowView(view);
      EXPECT_TRUE(model.ViewMatchesFile());
      EXPECT_EQ(std::make_pair(true, viewText), WrittenView(model));
      EXPECT_EQ(rows, Grid(model));
    }
  }
}

TEST_F(ValidatorListModelTest, TheFileIsReadAgainBeforeSavingWithoutAViewChange) {
  const std::string path = files.Write("list.csv", kShownList);
  LoadList(path);
  model.ShowView(ValidatorView::Duplicates);
  const std::vector<std::string> rows = Grid(model);
  for (const DiskChange& change : kDiskChanges) {
    SCOPED_TRACE(change.what);
    if (change.bytes.has_value()) {
      files.Write("list.csv", *change.bytes);
    } else {
      std::filesystem::remove(path);
    }
    bool matches = true;
    // ReadFileMatches compares the file and reports through matches; with no progress given it
    // runs to the end and answers true.
    ASSERT_TRUE(model.ReadFileMatches(matches, {}));
    EXPECT_FALSE(matches);
    // Reading changes nothing until the answer is taken.
    EXPECT_TRUE(model.ViewMatchesFile());
    // TakeFileMatches applies the answer: after a false one, writing answers false while the grid
    // keeps its rows.
    model.TakeFileMatches(matches);
    EXPECT_EQ(std::make_pair(false, std::string()), WrittenView(model));
    EXPECT_EQ(rows, Grid(model));

    files.Write("list.csv", kShownList);
    ASSERT_TRUE(model.ReadFileMatches(matches, {}));
    EXPECT_TRUE(matches);
    model.TakeFileMatches(matches);
    EXPECT_TRUE(WrittenView(model).first);
  }

  // Cancelled, it answers nothing.
  bool matches = false;
  // A progress answering false stops the reading, and ReadFileMatches then answers false.
  EXPECT_FALSE(model.ReadFileMatches(matches, [](uint64_t, uint64_t) { return false; }));
}

TEST_F(ValidatorListModelTest, AJobListIsReadAgainBeforeSavingFromTheFilesBesideIt) {
  // The configuration beside the job gives a Unix line break, a ';' separator and the phone in
  // field 2 for data.txt.
  files.Write("data.jcf", "#S1#\nLineBreak=\"Unix\"\nSeparator=\";\"\nPhoneColumn=\"2\"\n");
  files.Write("data.txt", "x;1\ny;2\nz;2\n");
  LoadList(files.Write("data.job", "1\n2\n2\n"));
  bool matches = false;
  // A .job list is compared with data.txt read by that configuration, not with the job file
  // itself.
  ASSERT_TRUE(model.ReadFileMatches(matches, {}));
  EXPECT_TRUE(matches);
  // As many lines, other fields: the view text held is not that of the file.
  files.Write("data.txt", "x;1\ny;2\nw;2\n");
  ASSERT_TRUE(model.ReadFileMatches(matches, {}));
  EXPECT_FALSE(matches);
}

TEST_F(ValidatorListModelTest, ALoadShowsTheViewAskedForFromTheTextJustRead) {
  const std::string path = files.Write("list.csv", kShownList);
  FWNotification error;
  // Load can be told the view to show, so the Duplicates view is built from the bytes just read
  // without a separate ShowView.
  ASSERT_EQ(ValidatorListModel::LoadResult::Loaded,
            model.Load(path, error, {}, ValidatorView::Duplicates));
  // Label 3: the repeated +49 30 2222222 is the third data line after the header.
  EXPECT_EQ((std::vector<std::string>{"3|Duplicate|DE|+49 30 2222222"}), Grid(model));
  // The saved text keeps CR LF and the semicolon, and repeats the list's own Phone and Country
  // fields before the result columns.
  EXPECT_EQ(
      "Phone;Country;Status;Line Type;Format National;Format International;Country;Location\r\n"
      "+49 30 2222222;DE;DUPLICATE;;;;;",
      model.GetViewText());

  // This configuration gives only the line break; data.txt has one field a line, so the view text
  // uses commas and has no header.
  files.Write("data.jcf", "#S1#\nLineBreak=\"Unix\"\n");
  files.Write("data.txt", "1\n2\n2\n");
  ASSERT_EQ(ValidatorListModel::LoadResult::Loaded,
            model.Load(files.Write("data.job", "1\n2\n2\n"), error, {}, ValidatorView::Duplicates));
  EXPECT_EQ((std::vector<std::string>{"3|Duplicate||2"}), Grid(model));
  EXPECT_EQ("2,DUPLICATE,,,,,", model.GetViewText());
}

TEST_F(ValidatorListModelTest, WritingTheViewGivesItsTextEachTime) {
  std::string path = files.Write("list.txt", "Phone\n1\n2\n1\n");
  LoadList(path);
  const auto written = [this] {
    std::string text;
    model.WriteViewText([&text](std::string_view piece) {
      text += piece;
      return true;
    });
    return text;
  };
  const std::string all =
      "Phone,Status,Line Type,Format National,Format International,Country,Location\n"
      "1,UNKNOWN,,,,,\n2,UNKNOWN,,,,,\n1,DUPLICATE,,,,,";
  // UNKNOWN in the saved text is the status shown as Need Online Validate in the grid.
  EXPECT_EQ(all, written());
  // Saving again, after an edit on disk too, writes the text as it was read.
  files.Write("list.txt", "Phone\n7\n");
  // No view change came after the edit, so the text held from the load is written again unchanged.
  EXPECT_EQ(all, written());
  EXPECT_EQ(all, model.GetViewText());

  // A view chosen while the file has other lines writes nothing.
  model.ShowView(ValidatorView::Duplicates);
  EXPECT_EQ("", written());
}

TEST_F(ValidatorListModelTest, AnEmptyViewMatchesTheFileOnlyWhileItsLinesDo) {
  std::string path = files.Write("list.txt", "Phone\n1\n2\n");
  LoadList(path);
  model.ShowView(ValidatorView::Duplicates);
  // With the header alone in the view, the view still matches while the file's lines are those
  // read.
  EXPECT_TRUE(model.ViewMatchesFile());
  EXPECT_EQ("Phone,Status,Line Type,Format National,Format International,Country,Location",
            model.GetViewText());

  files.Write("list.txt", "Phone\n1\n");
  // The file now has one data line fewer, so the next view change finds the difference and the
  // view text is empty.
  model.ShowView(ValidatorView::Duplicates);
  EXPECT_FALSE(model.ViewMatchesFile());
  EXPECT_EQ("", model.GetViewText());

  // A list without records and without header has an empty view text that
  // is right.
  LoadList(files.Write("empty.txt", ""));
  model.ShowView(ValidatorView::BadNumbers);
  // An empty file is compared as empty and matches, so an empty text is the correct view.
  EXPECT_TRUE(model.ViewMatchesFile());
  EXPECT_EQ("", model.GetViewText());
}

TEST_F(ValidatorListModelTest, ReloadingReplacesEverything) {
  LoadList(files.Write("a.txt", "Phone;Country\n1;DE\n1;DE\n"));
  model.ShowView(ValidatorView::Duplicates);
  // Loading b.txt drops a.txt's records, its header and its chosen view: the view is All again and
  // its text has no header.
  LoadList(files.Write("b.txt", "7\n"));
  EXPECT_EQ((std::vector<std::string>{"1|Need Online Validate||7"}), Grid(model));
  EXPECT_EQ(1u, model.GetRecordCount());
  EXPECT_EQ("7,UNKNOWN,,,,,", model.GetViewText());
}

TEST_F(ValidatorListModelTest, AJobFileTakesItsViewFromTheFilesBesideIt) {
  std::string job = files.Write("data.job", "a\nb\nb\n");
  LoadList(job);
  // Without a configuration the view text is empty and is not saved; the
  // rows show the records all the same.
  EXPECT_EQ((std::vector<std::string>{"1|Need Online Validate||a", "2|Need Online Validate||b",
                                      "3|Duplicate||b"}),
            Grid(model));
  // With no configuration beside the job, the view is not held to match any file.
  EXPECT_FALSE(model.ViewMatchesFile());
  // The statistics still count the job's repeated 'b' as one duplicate line.
  EXPECT_NE(std::string::npos, model.GetStatisticsText().find("Duplicates:\t1 Lines\n"));

  files.Write("data.jcf",
              "#S1#\nLineBreak=\"Unix\"\nHeader=\"true\"\nSeparator=\";\"\nPhoneColumn=\"2\"\n");
  files.Write("data.txt", "Name;Phone\nx;1\ny;2\nz;2\n");
  // After the configuration and data.txt exist, the next view change builds the saved text from
  // data.txt.
  model.ShowView(ValidatorView::Duplicates);
  // The row shows 'b' from the job file itself, while the saved line 'z;2' comes from data.txt.
  EXPECT_EQ((std::vector<std::string>{"3|Duplicate||b"}), Grid(model));
  EXPECT_EQ(
      "Name;Phone;Status;Line Type;Format National;Format International;Country;Location\n"
      "z;2;DUPLICATE;;;;;",
      model.GetViewText());
}

TEST_F(ValidatorListModelTest, AnEmptyLineOfAJobListIsSavedAsTheResultFieldsAlone) {
  // With a separator, an empty line has no fields at all.
  std::string job = files.Write("data.job", "1\n\n2\n");
  files.Write("data.jcf", "#S1#\nLineBreak=\"Unix\"\nSeparator=\";\"\n");
  files.Write("data.txt", "1\n\n2\n");
  LoadList(job);
  // The middle line is written as the result fields alone, without a leading separator for the
  // missing phone field.
  EXPECT_EQ("1;UNKNOWN;;;;;\nUNKNOWN;;;;;\n2;UNKNOWN;;;;;", model.GetViewText());
}

TEST_F(ValidatorListModelTest, CountMatches) {
  LoadList(files.Write("list.txt", "1\n2\n1\n1\n"));
  // Record indexes come back: the second and third '1' are the duplicates, every record has a
  // status, and none is bad before an offline check.
  EXPECT_EQ((std::vector<uint32_t>{2, 3}),
            model.CountMatches(ValidatorPhoneNumberDuplicateSelector()));
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3}),
            model.CountMatches(ValidatorPhoneNumberStatusSelector()));
  EXPECT_TRUE(model.CountMatches(ValidatorPhoneNumberBadAddressSelector()).empty());
}

TEST_F(ValidatorListModelTest, TheViewKeepsTheListAsItWasWhenTheViewWasChosen) {
  std::string path = files.Write("list.txt", "1\n2\n2\n");
  LoadList(path);
  // Rewriting the file after the load changes neither the view text nor the row labels.
  files.Write("list.txt", "changed\n");
  EXPECT_EQ("1,UNKNOWN,,,,,\n2,UNKNOWN,,,,,\n2,DUPLICATE,,,,,", model.GetViewText());
  EXPECT_EQ("1", model.GetRowLabelValue(0));

  // Reloading reads 'changed'; restoring the old bytes afterwards again leaves the loaded text and
  // cells alone.
  LoadList(path);
  files.Write("list.txt", "1\n2\n2\n");
  EXPECT_EQ("changed,UNKNOWN,,,,,", model.GetViewText());
  EXPECT_EQ("changed", model.GetValue(0, 2));
}

TEST_F(ValidatorListModelTest, ABytesListBuildsEveryViewFromItsBytesNotFromAFile) {
  // A file and even a job configuration under the name must not be read.
  const std::string job = files.Write("piped.job", "other\n");
  files.Write("piped.jcf", "#S1#\nPhoneColumn=\"2\"\n");
  files.Write("piped.txt", "x;9\n");
  // LoadBytes takes a name and the bytes themselves; a .job name makes it read no file, neither
  // the name nor the .jcf and .txt beside it.
  model.LoadBytes(job, "1\n2\n2\n");
  EXPECT_EQ((std::vector<std::string>{"1|Need Online Validate||1", "2|Need Online Validate||2",
                                      "3|Duplicate||2"}),
            Grid(model));
  model.ShowView(ValidatorView::Duplicates);
  EXPECT_EQ((std::vector<std::string>{"3|Duplicate||2"}), Grid(model));
  EXPECT_EQ("2,DUPLICATE,,,,,", model.GetViewText());

  // Loading a file afterwards reads the file again.
  LoadList(files.Write("list.txt", "7\n"));
  model.ShowView(ValidatorView::All);
  EXPECT_EQ("7,UNKNOWN,,,,,", model.GetViewText());
}

// Numbers of several regions as lists hold them, checked offline.
const char kOfflineList[] =
    "Phone;Country;Locale\n"
    "+49 151 23456789;DE;de_DE\n"  // a German mobile number, with a locale
    "030 1234567;Germany;\n"       // a Berlin number in national form
    "030 12;DE;\n"                 // too short
    "0151 234567891234;DE;\n"      // too long for a mobile number
    "n/a;DE;\n"                    // letters
    "+44 20 7946 0018;;\n"         // international form without a country
    "020 7946 0018;Atlantis;\n"    // national form with an unknown country text
    "n/a;DE;\n"                    // a duplicate of an invalid number
    "(201) 555-0123;USA;\n";       // a US number

TEST_F(ValidatorListModelTest, TheOfflineCheckMarksInvalidNumbersAndFillsTheResultColumns) {
  LoadList(files.Write("offline.csv", kOfflineList));
  // CheckOffline with no progress runs to the end and answers true.
  ASSERT_TRUE(model.CheckOffline());

  // The view shown before the check keeps its rows, with the new results.
  EXPECT_EQ(9, model.GetNumberRows());
  // The third list line turns from Need Online Validate to Invalid in the view that was shown
  // before the check.
  EXPECT_EQ("3|Invalid|DE|030 12", Grid(model)[2]);
  model.ShowView(ValidatorView::BadNumbers);
  // Too short, too long, letters and an unknown country text are bad; the repeated 'n/a' stays
  // Duplicate rather than Invalid.
  EXPECT_EQ((std::vector<std::string>{"3|Invalid|DE|030 12", "4|Invalid|DE|0151 234567891234",
                                      "5|Invalid|DE|n/a", "7|Invalid|Atlantis|020 7946 0018"}),
            Grid(model));
  // 4 bad, 1 duplicate and 4 to validate make the 9 checked lines; no two different spellings
  // share a number here.
  EXPECT_TRUE(model.GetStatisticsText().ends_with(
      "Bad Addresses:\t4 Lines\nDuplicates:\t1 Lines\nNeed Validate:\t4 Lines\n"
      "Checked Offline:\t9 Lines\nSame Number:\t0 Lines\n"))
      << model.GetStatisticsText();

  model.ShowView(ValidatorView::All);
  // Valid numbers get status, line type, national and international forms, region and location;
  // invalid ones and the duplicate keep those five fields empty.
  EXPECT_EQ(
      "Phone;Country;Locale;Status;Line Type;Format National;Format International;Country;"
      "Location\n"
      "+49 151 23456789;DE;de_DE;UNKNOWN;MOBILE;01512 3456789;+49 1512 3456789;DE;Germany\n"
      "030 1234567;Germany;;UNKNOWN;FIXED_LINE;030 1234567;+49 30 1234567;DE;Berlin\n"
      "030 12;DE;;INVALID;;;;;\n"
      "0151 234567891234;DE;;INVALID;;;;;\n"
      "n/a;DE;;INVALID;;;;;\n"
      "+44 20 7946 0018;;;UNKNOWN;FIXED_LINE;020 7946 0018;+44 20 7946 0018;GB;London\n"
      "020 7946 0018;Atlantis;;INVALID;;;;;\n"
      "n/a;DE;;DUPLICATE;;;;;\n"
      "(201) 555-0123;USA;;UNKNOWN;FIXED_LINE_OR_MOBILE;(201) 555-0123;+1 201-555-0123;US;"
      "New Jersey",
      model.GetViewText());
}

TEST_F(ValidatorListModelTest, ACancelledOfflineCheckChangesNothing) {
  LoadList(files.Write("offline.csv", kOfflineList));
  const std::string statistics = model.GetStatisticsText();
  // A progress answering false at once cancels the check; statistics, IsCheckedOffline and the
  // empty bad view show that nothing was kept.
  EXPECT_FALSE(model.CheckOffline([](size_t, size_t) { return false; }));
  EXPECT_EQ(statistics, model.GetStatisticsText());
  EXPECT_FALSE(model.IsCheckedOffline());
  model.ShowView(ValidatorView::BadNumbers);
  EXPECT_EQ(0, model.GetNumberRows());

  // A new list drops the results of the last one.
  ASSERT_TRUE(model.CheckOffline());
  // Reloading a checked list gives the unchecked statistics again.
  LoadList(files.Write("offline.csv", kOfflineList));
  EXPECT_EQ(statistics, model.GetStatisticsText());
  EXPECT_FALSE(model.IsCheckedOffline());
}

TEST_F(ValidatorListModelTest, AfterTheOfflineCheckTheGridHasThreeMoreColumns) {
  LoadList(files.Write("offline.csv", kOfflineList));
  // Result, Country, Phone Number and the list's Country and Locale; then
  // the check's three.
  ASSERT_EQ(5, model.GetNumberCols());
  ASSERT_TRUE(model.CheckOffline());
  // The check appends its three columns after the two list fields.
  ASSERT_EQ(8, model.GetNumberCols());
  EXPECT_EQ("Line Type", model.GetColLabelValue(5));
  EXPECT_EQ("International Format", model.GetColLabelValue(6));
  EXPECT_EQ("Location", model.GetColLabelValue(7));
  EXPECT_EQ("<unknown>", model.GetColLabelValue(8));
  // Line Type, International Format and Location of each row; the rows are
  // asked for out of order, so that no row shows another's texts.
  struct Case {
    int32_t row;
    const char* texts;
  };
  const Case cases[] = {
      {8, "FIXED_LINE_OR_MOBILE|+1 201-555-0123|New Jersey"},
      {0, "MOBILE|+49 1512 3456789|Germany"},
      {2, "||"},  // invalid
      {1, "FIXED_LINE|+49 30 1234567|Berlin"},
      {7, "||"},  // a duplicate of an invalid number
      {5, "FIXED_LINE|+44 20 7946 0018|London"},
      {9, "||"},  // past the last row
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.texts, model.GetValue(c.row, 5) + "|" + model.GetValue(c.row, 6) + "|" +
                           model.GetValue(c.row, 7))
        << c.row;
  }
  // Column 8 lies past the last column and reads empty.
  EXPECT_EQ("", model.GetValue(0, 8));
  // Rows of another view show the texts of their own records.
  model.ShowView(ValidatorView::NeedValidate);
  // In the need-validate view rows 0 to 3 are records 0, 1, 5 and 8, so row 3 is the US number.
  EXPECT_EQ("+1 201-555-0123", model.GetValue(3, 6));

  // A new list has no check's columns until it is checked.
  LoadList(files.Write("other.txt", "+49 30 7654321\n"));
  // other.txt has no separator and so no list-field columns; after the check column 3 is Line Type
  // and column 4 the international form.
  EXPECT_EQ(3, model.GetNumberCols());
  EXPECT_EQ("<unknown>", model.GetColLabelValue(3));
  EXPECT_EQ("", model.GetValue(0, 4));
  ASSERT_TRUE(model.CheckOffline());
  EXPECT_EQ("+49 30 7654321", model.GetValue(0, 4));
}

TEST_F(ValidatorListModelTest, TheTextOfSomeRowsIsTheirPartOfTheSavedView) {
  // The first data field is unquoted on disk, the second quoted because it holds the separator.
  LoadList(files.Write("list.csv", "Name;Phone\r\n\xC3\x84rzte;1\r\n\"a;b\";2\r\nc;1\r\nd;4\r\n"));
  const std::string header =
      "Name;Phone;Status;Line Type;Format National;Format International;Country;Location";
  struct Case {
    ValidatorView view;
    std::vector<uint32_t> rows;
    std::string text;
  };
  const Case cases[] = {
      {ValidatorView::All, {1, 3}, header + "\r\n\"a;b\";2;UNKNOWN;;;;;\r\nd;4;UNKNOWN;;;;;"},
      {ValidatorView::All, {0}, header + "\r\n\"\xC3\x84rzte\";1;UNKNOWN;;;;;"},
      {ValidatorView::All, {}, header},
      // Rows count within the view; rows past its end are left out.
      {ValidatorView::Duplicates, {0, 1}, header + "\r\nc;1;DUPLICATE;;;;;"},
  };
  for (const Case& c : cases) {
    model.ShowView(c.view);
    std::string text;
    EXPECT_TRUE(model.WriteRowsText(c.rows, [&text](std::string_view piece) {
      text += piece;
      return true;
    }));
    // The first field, unquoted in the list, is written in double quotes in the copied text.
    EXPECT_EQ(c.text, text);
  }
  // All rows of a view: the view text itself.
  model.ShowView(ValidatorView::All);
  std::string all;
  model.WriteRowsText({0, 1, 2, 3}, [&all](std::string_view piece) {
    all += piece;
    return true;
  });
  // Rows 0 to 3 of the All view, in order, give exactly the saved view text.
  EXPECT_EQ(model.GetViewText(), all);

  // No list: nothing.
  EXPECT_FALSE(ValidatorListModel().WriteRowsText({0}, [](std::string_view) {
    ADD_FAILURE() << "written";
    return true;
  }));
  // A view chosen while the file has other lines: the lines the rows came
  // from.
  files.Write("list.csv", "Name;Phone\r\n1\r\n");
  // The file now holds other lines; ShowView finds the difference, yet copying still gives the
  // lines read at load.
  model.ShowView(ValidatorView::All);
  std::string copied;
  EXPECT_TRUE(model.WriteRowsText({0}, [&copied](std::string_view piece) {
    copied += piece;
    return true;
  }));
  EXPECT_EQ(header + "\r\n\"\xC3\x84rzte\";1;UNKNOWN;;;;;", copied);
}

TEST_F(ValidatorListModelTest, TheTextOfSomeRowsOfAJobListComesFromTheFilesBesideIt) {
  files.Write("data.jcf",
              "#S1#\nLineBreak=\"Unix\"\nHeader=\"true\"\nSeparator=\";\"\n"
              "PhoneColumn=\"2\"\n");
  files.Write("data.txt", "Name;Phone\nx;1\ny;2\nz;2\n");
  LoadList(files.Write("data.job", "1\n2\n2\n"));
  std::string text;
  // View rows 0 and 2 are the job's first and third records, whose lines in data.txt are 'x;1' and
  // 'z;2' after its header.
  EXPECT_TRUE(model.WriteRowsText({0, 2}, [&text](std::string_view piece) {
    text += piece;
    return true;
  }));
  EXPECT_EQ(
      "Name;Phone;Status;Line Type;Format National;Format International;Country;Location\n"
      "x;1;UNKNOWN;;;;;\nz;2;DUPLICATE;;;;;",
      text);
}

namespace {

// What WriteRowsTable writes for rows; "<none>" when it answers false.
std::string TableOf(const ValidatorListModel& model, const std::vector<uint32_t>& rows) {
  std::string text;
  const bool written = model.WriteRowsTable(rows, [&text](std::string_view piece) {
    text += piece;
    return true;
  });
  return written ? text : "<none>";
}

// The leading TAB ends the list's last header field, then come the six result column names.
const std::string kTableHeader =
    "\tStatus\tLine Type\tFormat National\tFormat International\tCountry\tLocation\n";

}  // namespace

// Rows as a spreadsheet pastes them into cells: the fields of the list's
// line, split as the list is read, then the six result columns, separated by
// TAB; a field with a TAB, a line break or a double quote in double quotes.
TEST_F(ValidatorListModelTest, SomeRowsAsATableForASpreadsheet) {
  struct Case {
    const char* what;
    std::string list;
    ValidatorView view;
    std::vector<uint32_t> rows;
    std::string table;
  };
  // 'a;b' needs no quotes once cells are TAB-separated; a doubled quote stays doubled inside
  // quotes; the quoted CR LF comes out as LF; a TAB in a field forces quotes.
  const Case cases[] = {
      {"a header and fields that need quotes",
       "Name;Phone\r\n\"a;b\";1\r\n\"say \"\"hi\"\"\";2\r\n\"two\r\nlines\";3\r\n"
       "tab\there;4\r\n\xC3\x84rzte;1\r\n",
       ValidatorView::All,
       {0, 1, 2, 3, 4},
       "Name\tPhone" + kTableHeader +
           "a;b\t1\tUNKNOWN\t\t\t\t\t\n"
           "\"say \"\"hi\"\"\"\t2\tUNKNOWN\t\t\t\t\t\n"
           "\"two\nlines\"\t3\tUNKNOWN\t\t\t\t\t\n"
           "\"tab\there\"\t4\tUNKNOWN\t\t\t\t\t\n"
           "\xC3\x84rzte\t1\tDUPLICATE\t\t\t\t\t\n"},
      {"rows in the order given, going back in the list",
       "Phone,Country\n1,DE\n2,AT\n3,CH\n",
       ValidatorView::All,
       {2, 0, 1},
       "Phone\tCountry" + kTableHeader +
           "3\tCH\tUNKNOWN\t\t\t\t\t\n1\tDE\tUNKNOWN\t\t\t\t\t\n2\tAT\tUNKNOWN\t\t\t\t\t\n"},
      {"no header: no header line",
       "555-0001\n555-0002\n555-0001\n",
       ValidatorView::All,
       {2},
       "555-0001\tDUPLICATE\t\t\t\t\t\n"},
      {"rows count within the view",
       "555-0001\n555-0002\n555-0001\n",
       ValidatorView::Duplicates,
       {0, 5},
       "555-0001\tDUPLICATE\t\t\t\t\t\n"},
      {"no rows", "Phone;Country\n1;DE\n", ValidatorView::All, {}, "Phone\tCountry" + kTableHeader},
  };
  // Each case loads into the same model, replacing the previous case's list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadList(files.Write("list.csv", c.list));
    model.ShowView(c.view);
    EXPECT_EQ(c.table, TableOf(model, c.rows));
  }
  // A model with no list answers false.
  EXPECT_EQ("<none>", TableOf(ValidatorListModel(), {0}));
}

// After the offline check the result columns carry its texts, as a saved
// view has them.
TEST_F(ValidatorListModelTest, ATableOfCheckedRowsCarriesTheResultTexts) {
  LoadList(files.Write("list.txt", "+49 151 23456789\n030 12\n"));
  ASSERT_TRUE(model.CheckOffline());
  model.ShowView(ValidatorView::All);
  // After the check, the valid row carries line type and formats while the invalid row keeps its
  // five fields empty.
  const std::string table = TableOf(model, {0, 1});
  EXPECT_EQ(
      "+49 151 23456789\tUNKNOWN\tMOBILE\t01512 3456789\t+49 1512 3456789\tDE\tGermany\n"
      "030 12\tINVALID\t\t\t\t\t\n",
      table);
}

TEST_F(ValidatorListModelTest, ATableOfAJobListComesFromTheFilesBesideIt) {
  files.Write("data.jcf",
              "#S1#\nLineBreak=\"Unix\"\nHeader=\"true\"\nSeparator=\";\"\n"
              "PhoneColumn=\"2\"\n");
  files.Write("data.txt", "Name;Phone\nx;1\ny;2\nz;2\n");
  LoadList(files.Write("data.job", "1\n2\n2\n"));
  // Rows come in the order asked for, row 2 before row 0, with their fields split from data.txt.
  EXPECT_EQ("Name\tPhone" + kTableHeader + "z\t2\tDUPLICATE\t\t\t\t\t\nx\t1\tUNKNOWN\t\t\t\t\t\n",
            TableOf(model, {2, 0}));
  // Files beside it that no longer match its records: nothing.
  files.Write("data.txt", "Name;Phone\nx;1\n");
  // data.txt now holds fewer records than the job, so WriteRowsTable answers false.
  EXPECT_EQ("<none>", TableOf(model, {0}));
}

// ---- Work on another thread: reports, cancelling, taking over ----

namespace {

// Five numbers where the fourth repeats the second.
const std::string kFive = "555-0001\n555-0002\n555-0003\n555-0002\n555-0005\n";
// Three numbers where the third repeats the first, loaded over kFive in the thread tests.
const std::string kThree = "555-0007\n555-0008\n555-0007\n";

// The selector behind a view, for calls such as PrepareView and ApplySelector that take one
// directly.
const ValidatorPhoneNumberSelector& SelectorOf(ValidatorView view) {
  return ValidatorViewInfoOf(view).selector;
}

// What a model shows and would save.
struct Shown {
  std::vector<std::string> grid;
  std::string statistics;
  std::string filePath;
  std::string viewText;
  // The defaulted comparison takes all four members, so one EXPECT_EQ checks a whole state.
  bool operator==(const Shown&) const = default;
};

Shown WhatIsShown(const ValidatorListModel& model) {
  std::string text;
  // WriteViewText rather than GetViewText, so a view that would not be written shows as empty
  // text.
  model.WriteViewText([&text](std::string_view piece) {
    text.append(piece);
    return true;
  });
  return {Grid(model), model.GetStatisticsText(), model.GetFilePath(), text};
}

// A progress that records its reports and answers false from report
// `cancelAt` on (counting from 1; 0 never).
struct Reports {
  explicit Reports(size_t cancelAt = 0) : cancelAt(cancelAt) {}
  ValidatorListModel::Progress Progress() {
    // The lambda captures this, so a Reports must outlive every call made with its progress.
    return [this](uint64_t read, uint64_t size) {
      seen.emplace_back(read, size);
      // The report is stored before the answer, so with cancelAt 1 the first report is both stored
      // and refused; after a cancel seen.size() equals cancelAt.
      return cancelAt == 0 || seen.size() < cancelAt;
    };
  }
  size_t cancelAt;
  std::vector<std::pair<uint64_t, uint64_t>> seen;
};

}  // namespace

TEST_F(ValidatorListModelTest, ALoadReportsTheBytesReadAndLoadsAsWithoutReports) {
  const std::string path = files.Write("five.txt", kFive);
  Reports reports;
  FWNotification error;
  // Load with a progress answers LoadResult::Loaded when it completes.
  EXPECT_EQ(ValidatorListModel::LoadResult::Loaded, model.Load(path, error, reports.Progress()));
  // A small file is read in one piece; the check reports all of it read.
  ASSERT_FALSE(reports.seen.empty());
  for (const auto& report : reports.seen) {
    // Each report gives both read and size as the file's byte count.
    EXPECT_EQ(report, std::make_pair(uint64_t{kFive.size()}, uint64_t{kFive.size()}));
  }
  ValidatorListModel plain;
  ASSERT_TRUE(plain.Load(path, error));
  // The load with reports must end in the same state as a plain load of the same file.
  EXPECT_EQ(WhatIsShown(plain), WhatIsShown(model));
}

TEST_F(ValidatorListModelTest, ALoadCancelledAtAnyReportLeavesTheModelAsItWas) {
  LoadList(files.Write("five.txt", kFive));
  model.ShowView(ValidatorView::Duplicates);
  const Shown before = WhatIsShown(model);
  const std::string other = files.Write("three.txt", kThree);
  Reports full;
  FWNotification error;
  ValidatorListModel apart;
  // A separate model loaded with full reports counts how many reports a whole load makes.
  ASSERT_EQ(ValidatorListModel::LoadResult::Loaded, apart.Load(other, error, full.Progress()));
  // The first report comes from the reading, the others from the check.
  ASSERT_GE(full.seen.size(), 3u);
  // Cancelling at each report in turn, from the first to the last, must each time leave the
  // fixture model as it was.
  for (size_t cancelAt = 1; cancelAt <= full.seen.size(); ++cancelAt) {
    SCOPED_TRACE(cancelAt);
    Reports reports(cancelAt);
    EXPECT_EQ(ValidatorListModel::LoadResult::Cancelled,
              model.Load(other, error, reports.Progress()));
    // No report comes after the one that refused.
    EXPECT_EQ(reports.seen.size(), cancelAt);
    EXPECT_EQ(WhatIsShown(model), before);
  }
  // An empty Reports never cancels, so this load completes and equals the separately loaded model.
  EXPECT_EQ(ValidatorListModel::LoadResult::Loaded, model.Load(other, error, Reports().Progress()));
  EXPECT_EQ(WhatIsShown(model), WhatIsShown(apart));
}

TEST_F(ValidatorListModelTest, ALoadThatCannotReadTheFileFailsWithoutReports) {
  LoadList(files.Write("five.txt", kFive));
  const Shown before = WhatIsShown(model);
  Reports reports;
  FWNotification error;
  EXPECT_EQ(ValidatorListModel::LoadResult::Failed,
            model.Load(files.Path("missing.txt"), error, reports.Progress()));
  EXPECT_NE(error.GetMessage().find("missing.txt"), std::string::npos) << error.GetMessage();
  // A file that cannot be opened fails before any report is made.
  EXPECT_TRUE(reports.seen.empty());
  EXPECT_EQ(WhatIsShown(model), before);
}

TEST_F(ValidatorListModelTest, ALoadedListIsTakenOverBySwappingWithTheModelItWasLoadedInto) {
  LoadList(files.Write("five.txt", kFive));
  const Shown five = WhatIsShown(model);
  ValidatorListModel loaded;
  FWNotification error;
  ASSERT_TRUE(loaded.Load(files.Write("three.txt", kThree), error));
  const Shown three = WhatIsShown(loaded);
  // Swap exchanges every shown part, path included, so a list loaded into a spare model is taken
  // over in one step.
  model.Swap(loaded);
  EXPECT_EQ(WhatIsShown(model), three);
  EXPECT_EQ(WhatIsShown(loaded), five);
}

TEST_F(ValidatorListModelTest, APreparedViewShowsOnceTakenAndHandsBackTheViewItReplaced) {
  LoadList(files.Write("five.txt", kFive));
  const Shown all = WhatIsShown(model);
  ValidatorListModel::PreparedView prepared;
  // PrepareView builds the duplicates view into prepared while the model keeps showing All.
  ASSERT_TRUE(model.PrepareView(SelectorOf(ValidatorView::Duplicates), prepared, {}));
  EXPECT_EQ(WhatIsShown(model), all);
  // TakeView swaps: the model shows the prepared view and prepared receives the All view, which
  // the second TakeView puts back.
  model.TakeView(prepared);
  EXPECT_EQ(Grid(model), std::vector<std::string>{"4|Duplicate||555-0002"});
  model.TakeView(prepared);
  EXPECT_EQ(WhatIsShown(model), all);
}

TEST_F(ValidatorListModelTest, AViewPreparationCancelledAtAnyReportChangesNothing) {
  // Both a plain list and a job list, whose view text is read from data.txt beside it.
  for (const bool job : {false, true}) {
    SCOPED_TRACE(job ? "a job list" : "a list");
    if (job) {
      files.Write(
          "data.jcf",
          "#S1#\nLineBreak=\"Unix\"\nHeader=\"true\"\nSeparator=\";\"\nPhoneColumn=\"2\"\n");
      files.Write("data.txt", "Name;Phone\nx;1\ny;2\nz;2\n");
    }
    LoadList(job ? files.Write("data.job", "a\nb\nb\n") : files.Write("five.txt", kFive));
    const Shown before = WhatIsShown(model);
    Reports full;
    ValidatorListModel::PreparedView unused;
    // A first preparation without cancelling counts the reports; its prepared view is never taken.
    ASSERT_TRUE(model.PrepareView(SelectorOf(ValidatorView::Duplicates), unused, full.Progress()));
    ASSERT_FALSE(full.seen.empty());
    for (size_t cancelAt = 1; cancelAt <= full.seen.size(); ++cancelAt) {
      SCOPED_TRACE(cancelAt);
      Reports reports(cancelAt);
      ValidatorListModel::PreparedView prepared;
      // Each cancelled preparation answers false and leaves what is shown and what would be saved
      // unchanged.
      EXPECT_FALSE(
          model.PrepareView(SelectorOf(ValidatorView::Duplicates), prepared, reports.Progress()));
      EXPECT_EQ(WhatIsShown(model), before);
    }
  }
}

TEST_F(ValidatorListModelTest, CountsAndTheLinesASavedViewHas) {
  struct Case {
    const char* name;
    std::string bytes;
    ValidatorListModel::Counts counts;
    uint64_t allLines, duplicateLines, badLines;
  };
  // A view's line count includes the header: the header list has 3 lines in All, header plus the
  // repeat in Duplicates, and the header alone in BadNumbers.
  const Case cases[] = {
      {"five.txt", kFive, {5, 0, 1, 4}, 5, 1, 0},
      // The header line counts as a line of the list and of every saved view.
      {"header.csv", "Phone;Country\r\n555-1234;DE\r\n555-1234;DE\r\n", {3, 0, 1, 1}, 3, 2, 1},
      {"empty.txt", "", {0, 0, 0, 0}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadList(files.Write(c.name, c.bytes));
    const ValidatorListModel::Counts& counts = model.GetCounts();
    EXPECT_EQ(counts.lines, c.counts.lines);
    EXPECT_EQ(counts.bad, c.counts.bad);
    EXPECT_EQ(counts.duplicates, c.counts.duplicates);
    EXPECT_EQ(counts.needValidation, c.counts.needValidation);
    EXPECT_EQ(model.ViewLineCount(), c.allLines);
    model.ShowView(ValidatorView::Duplicates);
    EXPECT_EQ(model.ViewLineCount(), c.duplicateLines);
    model.ShowView(ValidatorView::BadNumbers);
    EXPECT_EQ(model.ViewLineCount(), c.badLines);
  }
}

// One number in several spellings is one number to pay for: after the offline
// check, every later spelling with the same locale is a duplicate.
TEST_F(ValidatorListModelTest, TheOfflineCheckMakesEveryLaterSpellingOfANumberADuplicate) {
  struct Case {
    const char* what;
    std::string lines;                // after the header Phone;Country;Locale
    std::vector<std::string> status;  // of each line after the check
  };
  const Case cases[] = {
      {"international with spaces, hyphens and dots",
       "+49 30 901820;;\n+49-30-901820;;\n+49.30.901820;;\n",
       {"UNKNOWN", "DUPLICATE", "DUPLICATE"}},
      {"national with the record's country, and E.164",
       "030 901820;DE;\n+4930901820;;\n030/901820;Germany;\n",
       {"UNKNOWN", "DUPLICATE", "DUPLICATE"}},
      {"an international number whose country column names another country",
       "030 901820;DE;\n+49 30 901820;AT;\n",
       {"UNKNOWN", "DUPLICATE"}},
      {"the same digits under two countries are two numbers",
       "0512 123456;DE;\n0512 123456;AT;\n+43 512 123456;;\n",
       {"UNKNOWN", "UNKNOWN", "DUPLICATE"}},
      {"the same number with two locales is asked for twice",
       "+49 30 901820;;de_DE\n030 901820;DE;fr_FR\n030 901820;DE;de_DE\n",
       {"UNKNOWN", "UNKNOWN", "DUPLICATE"}},
      {"long locales that differ only after their eighth byte",
       "+49 30 901820;;de_DE.UTF-8\n030 901820;DE;de_DE.UTF-7\n"
       "030/901820;DE;de_DE.UTF-8\n",
       {"UNKNOWN", "UNKNOWN", "DUPLICATE"}},
      {"an invalid number and its repeat stay invalid",
       "030 12;DE;\n+49 30 12;;\n",
       {"INVALID", "INVALID"}},
      {"a repeat of the same text stays a duplicate by its key",
       "+49 30 901820;;\n+49 30 901820;;\n030 901820;DE;\n",
       {"UNKNOWN", "DUPLICATE", "DUPLICATE"}},
      {"numbers of several regions",
       "(201) 555-0123;US;\n+1 201-555-0123;;\n+44 20 7946 0018;;\n020 7946 0018;GB;\n",
       {"UNKNOWN", "DUPLICATE", "UNKNOWN", "DUPLICATE"}},
  };
  // Each case reloads same.csv, so records and any earlier check results belong to this case
  // alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadList(files.Write("same.csv", "Phone;Country;Locale\n" + c.lines));
    ASSERT_TRUE(model.CheckOffline());
    std::vector<std::string> status;
    for (size_t record = 0; record < model.GetRecordCount(); ++record) {
      // StatusName gives the saved words, UNKNOWN, DUPLICATE or INVALID, that the cases list.
      status.emplace_back(ValidatorPhoneNumber::StatusName(model.RecordStatus(record)));
    }
    EXPECT_EQ(status, c.status);
  }
}

TEST_F(ValidatorListModelTest, SameNumbersAreCountedAndLeaveTheNeedValidateView) {
  LoadList(files.Write("same.csv",
                       "Phone;Country\n+49 30 901820;\n030 901820;DE\n+49-30-901820;AT\n"
                       "030/901820;Germany\n+44 20 7946 0018;\n"));
  ASSERT_TRUE(model.CheckOffline());
  EXPECT_TRUE(model.GetStatisticsText().ends_with(
      "Bad Addresses:\t0 Lines\nDuplicates:\t3 Lines\nNeed Validate:\t2 Lines\n"
      "Checked Offline:\t5 Lines\nSame Number:\t3 Lines\n"))
      << model.GetStatisticsText();
  // Checked again, the list is as the first check left it.
  const std::string statistics = model.GetStatisticsText();
  // A second check finds every later spelling already a duplicate, so the statistics stay as the
  // first check left them.
  ASSERT_TRUE(model.CheckOffline());
  EXPECT_EQ(statistics, model.GetStatisticsText());
  model.ShowView(ValidatorView::NeedValidate);
  // Only the first spelling and the UK number remain to validate.
  EXPECT_EQ(
      "Phone;Country;Status;Line Type;Format National;Format International;Country;Location\n"
      "+49 30 901820;;UNKNOWN;FIXED_LINE;030 901820;+49 30 901820;DE;Berlin\n"
      "+44 20 7946 0018;;UNKNOWN;FIXED_LINE;020 7946 0018;+44 20 7946 0018;GB;London",
      model.GetViewText());
  model.ShowView(ValidatorView::Duplicates);
  // Each duplicate spelling carries the results of the first one, Berlin included.
  EXPECT_EQ(
      "Phone;Country;Status;Line Type;Format National;Format International;Country;Location\n"
      "030 901820;DE;DUPLICATE;FIXED_LINE;030 901820;+49 30 901820;DE;Berlin\n"
      "+49-30-901820;AT;DUPLICATE;FIXED_LINE;030 901820;+49 30 901820;DE;Berlin\n"
      "030/901820;Germany;DUPLICATE;FIXED_LINE;030 901820;+49 30 901820;DE;Berlin",
      model.GetViewText());
}

// Repeats take the results of their first records, whether the list has
// fewer repeats than first records or more; the counts follow the records.
TEST_F(ValidatorListModelTest, RepeatsCarryTheResultsOfTheirFirstRecords) {
  // A valid number, an invalid one and another spelling of the first; each round then repeats the
  // first two texts exactly.
  const std::string firsts = "+49 30 901820;\n12;DE\n030 901820;DE\n";
  for (size_t rounds : {1, 3}) {
    SCOPED_TRACE(rounds);
    std::string repeats;
    for (size_t round = 0; round < rounds; ++round) repeats += "+49 30 901820;\n12;DE\n";
    LoadList(files.Write("repeats.csv", "Phone;Country\n" + firsts + repeats));
    ASSERT_TRUE(model.CheckOffline());
    // One round gives 1 + 2 = 3 duplicates and 3 + 2 = 5 checked lines; three rounds give 7 and 9.
    // Only '12;DE' is bad and only the first number needs validation.
    const std::string duplicates = std::to_string(1 + 2 * rounds);
    EXPECT_TRUE(model.GetStatisticsText().ends_with(
        "Bad Addresses:\t1 Lines\nDuplicates:\t" + duplicates +
        " Lines\nNeed Validate:\t1 Lines\nChecked Offline:\t" + std::to_string(3 + 2 * rounds) +
        " Lines\nSame Number:\t1 Lines\n"))
        << model.GetStatisticsText();
    model.ShowView(ValidatorView::Duplicates);
    std::string expected =
        "Phone;Country;Status;Line Type;Format National;Format International;Country;Location\n"
        "030 901820;DE;DUPLICATE;FIXED_LINE;030 901820;+49 30 901820;DE;Berlin";
    for (size_t round = 0; round < rounds; ++round) {
      // Repeats of the valid number carry its line type and formats; repeats of '12' keep empty
      // result fields.
      expected +=
          "\n+49 30 901820;;DUPLICATE;FIXED_LINE;030 901820;+49 30 901820;DE;Berlin\n"
          "12;DE;DUPLICATE;;;;;";
    }
    EXPECT_EQ(expected, model.GetViewText());
  }
}

TEST_F(ValidatorListModelTest, TheListsOwnFieldsFollowTheThreeColumns) {
  struct Case {
    const char* what;
    const char* name;
    std::string list;
    std::vector<std::string> labels;  // after Result, Country, Phone Number
    std::vector<std::string> row;     // the first row's cells of those columns
  };
  const Case cases[] = {
      {"a header names the fields; the country as written",
       "named.csv",
       "Phone;Country;Name;City\n+49 30 1;Germany;Anna;Berlin\n+1 201 2;840;Bob;Newark\n",
       {"Country", "Name", "City"},
       {"Germany", "Anna", "Berlin"}},
      {"the phone number's field is left out wherever it is",
       "middle.tsv",
       "Name\tTelephone\tCountry Code\nSofia\t+39 06 1\tIT\n",
       {"Name", "Country Code"},
       {"Sofia", "IT"}},
      {"quoted fields are shown unquoted",
       "quoted.csv",
       "Phone,\"Name, Given\",City\n+49 30 1,\"Becker, Anna\",\"Berlin \"\"Mitte\"\"\"\n",
       {"Name, Given", "City"},
       {"Becker, Anna", "Berlin \"Mitte\""}},
      {"a field the header leaves unnamed is numbered",
       "unnamed.csv",
       "Phone;;City\n+49 30 1;x;Berlin\n",
       {"Column 2", "City"},
       {"x", "Berlin"}},
      {"without a header every field is numbered by its place in the line",
       "plain.csv",
       "+49 30 1;DE;Anna\n+49 30 2;AT;Bob\n",
       {"Column 1", "Column 2", "Column 3"},
       {"+49 30 1", "DE", "Anna"}},
      {"a list without separator: its line is the number",
       "one.txt",
       "+49 30 1\n+49 30 2\n",
       {},
       {}},
      {"the header alone", "header.csv", "Phone;Name\n", {"Name"}, {}},
      {"an empty list", "empty.csv", "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadList(files.Write(c.name, c.list));
    // The grid has the three standard columns plus one per list field other than the phone.
    ASSERT_EQ(model.GetNumberCols(), 3 + static_cast<int32_t>(c.labels.size()));
    std::vector<std::string> labels;
    std::vector<std::string> row;
    for (int32_t column = 3; column < model.GetNumberCols(); ++column) {
      EXPECT_EQ(model.KindOfColumn(column), ValidatorListModel::ColumnKind::ListField);
      labels.push_back(model.GetColLabelValue(column));
      // A list with no data rows still has the header's field columns but no cells to read.
      if (model.GetNumberRows() > 0) row.push_back(model.GetValue(0, column));
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(row, c.row);
    // The column just past the last has kind None.
    EXPECT_EQ(model.KindOfColumn(model.GetNumberCols()), ValidatorListModel::ColumnKind::None);
  }
}

TEST_F(ValidatorListModelTest, FieldColumnsComeBeforeTheOfflineCheckOnesAndFollowEachRow) {
  LoadList(files.Write("list.csv",
                       "Phone;Country;City\n+49 30 1234567;DE;Berlin\n+49 30 1234567;DE;Mitte\n"
                       "+44 20 7946 0018;GB;London\n"));
  ASSERT_TRUE(model.CheckOffline());
  using Kind = ValidatorListModel::ColumnKind;
  // Three standard columns, the list's Country and City fields, then the check's three columns.
  const std::vector<Kind> kinds = {
      Kind::Result,    Kind::Country,  Kind::PhoneNumber,         Kind::ListField,
      Kind::ListField, Kind::LineType, Kind::InternationalFormat, Kind::Location};
  ASSERT_EQ(model.GetNumberCols(), static_cast<int32_t>(kinds.size()));
  for (int32_t column = 0; column < model.GetNumberCols(); ++column) {
    EXPECT_EQ(model.KindOfColumn(column), kinds[static_cast<size_t>(column)]) << column;
  }
  // ListFieldOf gives the list field behind a grid column; City, at position 2 counting from 0, is
  // column 4, and the check column 5 has none.
  EXPECT_EQ(model.ListFieldOf(4)->position, 2u);
  EXPECT_EQ(model.ListFieldOf(5), nullptr);
  // Rows asked for out of order, in another view: each shows its own line.
  model.ShowView(ValidatorView::Duplicates);
  // Only the second Berlin number is a duplicate, so row 0 of this view shows its own City, Mitte.
  ASSERT_EQ(model.GetNumberRows(), 1);
  EXPECT_EQ(model.GetValue(0, 4), "Mitte");
  model.ShowView(ValidatorView::All);
  // Asked out of order, row 2 gives London and its country GB, and row 0 Berlin.
  EXPECT_EQ(model.GetValue(2, 4) + "|" + model.GetValue(0, 4) + "|" + model.GetValue(2, 3),
            "London|Berlin|GB");
  EXPECT_EQ(model.GetValue(2, 5), "FIXED_LINE");
}

TEST_F(ValidatorListModelTest, AJobListShowsTheFieldsOfItsOwnLines) {
  // The records come from the job file itself, and so do their fields; the
  // files beside it give only the saved view.
  files.Write("data.jcf", "#S1#\nHeader=\"true\"\nSeparator=\",\"\nPhoneColumn=\"1\"\n");
  files.Write("data.txt", "Phone,Note\n1,other\n2,other\n");
  LoadList(files.Write("data.job", "Phone,Note\n1,first\n2,second\n"));
  // Three standard columns and Note, from the job file's own header rather than data.txt's.
  ASSERT_EQ(model.GetNumberCols(), 4);
  EXPECT_EQ(model.GetColLabelValue(3), "Note");
  EXPECT_EQ(model.GetValue(1, 3), "second");
  EXPECT_EQ(model.LineOfRow(1), 3u);
}

TEST_F(ValidatorListModelTest, LinesOfTheFileAndTheRowsThatShowThem) {
  struct Case {
    const char* what;
    const char* name;
    std::string list;
    ValidatorView view;
    std::vector<uint64_t> rowLines;  // LineOfRow of each row
    // A line with the row showing it, -1 when the view does not show its
    // record, -2 when it holds none.
    std::vector<std::pair<uint64_t, int32_t>> rowsOfLines;
  };
  const Case cases[] = {
      {"with a header line, which holds no record",
       "header.csv",
       "Phone;Name\n1;a\n2;b\n1;c\n",
       ValidatorView::All,
       {2, 3, 4},
       {{0, -2}, {1, -2}, {2, 0}, {4, 2}, {5, -2}}},
      {"without one",
       "plain.txt",
       "1\n2\n1\n",
       ValidatorView::All,
       {1, 2, 3},
       {{1, 0}, {3, 2}, {4, -2}}},
      {"in a view of some rows",
       "duplicates.csv",
       "Phone;Name\n1;a\n2;b\n1;c\n",
       ValidatorView::Duplicates,
       {4},
       {{2, -1}, {4, 0}}},
      {"a line break inside quotes ends no line",
       "quoted.csv",
       "Phone;Note\n1;\"two\nlines\"\n2;x\n",
       ValidatorView::All,
       {2, 3},
       {{3, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadList(files.Write(c.name, c.list));
    model.ShowView(c.view);
    std::vector<uint64_t> rowLines;
    for (int32_t row = 0; row < model.GetNumberRows(); ++row) {
      rowLines.push_back(model.LineOfRow(row));
    }
    EXPECT_EQ(rowLines, c.rowLines);
    EXPECT_EQ(model.LineOfRow(model.GetNumberRows()), 0u);
    for (const auto& [line, expected] : c.rowsOfLines) {
      SCOPED_TRACE(line);
      // RecordOfLine answers nothing for the header or a line past the end; RowOfRecord answers
      // nothing for a record the view leaves out.
      const std::optional<size_t> record = model.RecordOfLine(line);
      ASSERT_EQ(record.has_value(), expected != -2);
      if (!record) continue;
      const std::optional<int32_t> row = model.RowOfRecord(*record);
      EXPECT_EQ(row.value_or(-1), expected);
    }
  }
}

namespace {

// The view's order with a sort and a filter.
ValidatorViewOrder Order(int32_t column, bool descending, std::string filter = {}) {
  ValidatorViewOrder order;
  order.sortColumn = column;
  order.descending = descending;
  order.filter = std::move(filter);
  return order;
}

// The view's text as saving writes it.
std::string SavedText(const ValidatorListModel& model) {
  std::string text;
  model.WriteViewText([&text](std::string_view piece) {
    text += piece;
    return true;
  });
  return text;
}

// A list with a header whose numbers are written in several ways; lines 2
// and 5 have the same number in other spellings, line 4 repeats line 1.
const char kSpelledList[] =
    "Country;Phone\n"
    "DE;+49 30 2222222\n"    // 1
    "at;(01) 555 1234\n"     // 2
    "uk;+44 20 7946 0018\n"  // 3
    "DE;+49 30 2222222\n"    // 4, a duplicate of 1
    "AT;01-555-1234\n";      // 5

}  // namespace

TEST_F(ValidatorListModelTest, SortingIsStableAndOrdersPhoneNumbersByTheirDigits) {
  LoadList(files.Write("list.csv", kSpelledList));
  struct Case {
    ValidatorViewOrder order;
    std::vector<std::string> labels;  // the rows' line numbers
  };
  const Case cases[] = {
      // By digits: 01555..., 4420..., 4930... twice; equal ones in list order.
      {Order(2, false), {"2", "5", "3", "1", "4"}},
      {Order(2, true), {"1", "4", "3", "2", "5"}},
      // Countries: AT, AT, DE, DE, GB.
      {Order(1, false), {"2", "5", "1", "4", "3"}},
      {Order(1, true), {"3", "1", "4", "2", "5"}},
      // Results: Duplicate before Need Online Validate.
      {Order(0, false), {"4", "1", "2", "3", "5"}},
      {Order(ValidatorViewOrder::kListOrder, false), {"1", "2", "3", "4", "5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.order.sortColumn) + (c.order.descending ? " down" : " up"));
    // ApplySelector sets view and order at once; GetViewOrder must then give back the order
    // applied.
    model.ApplySelector(ValidatorViewInfoOf(ValidatorView::All).selector, c.order);
    std::vector<std::string> labels;
    for (int32_t row = 0; row < model.GetNumberRows(); ++row) {
      labels.push_back(model.GetRowLabelValue(row));
    }
    EXPECT_EQ(c.labels, labels);
    EXPECT_EQ(c.order, model.GetViewOrder());
  }
}

// A number longer than a record keeps is shown, sorted and filtered as the
// record keeps it: its first hundred bytes.
TEST_F(ValidatorListModelTest, ANumberTooLongForARecordIsFilteredAsTheRecordKeepsIt) {
  // The first number is 100 ones and a 9, the second 100 ones; a record keeps 100 bytes, so both
  // hold the same text.
  const std::string digits(100, '1');
  LoadList(files.Write("list.csv", "Phone;Country\n" + digits + "9;DE\n" + digits + ";AT\n"));
  const ValidatorPhoneNumberSelector& all = ValidatorViewInfoOf(ValidatorView::All).selector;
  // '19' occurs only past the kept bytes, so no row matches.
  model.ApplySelector(all, Order(ValidatorViewOrder::kListOrder, false, "19"));
  EXPECT_EQ(0, model.GetNumberRows());
  // '11' matches both rows, here sorted by phone.
  model.ApplySelector(all, Order(2, false, "11"));
  EXPECT_EQ(2, model.GetNumberRows());
}

TEST_F(ValidatorListModelTest, TheFilterKeepsRowsWithACellThatContainsTheTextIgnoringCase) {
  LoadList(files.Write("list.csv", kSpelledList));
  const ValidatorPhoneNumberSelector& all = ValidatorViewInfoOf(ValidatorView::All).selector;
  struct Case {
    std::string filter;
    std::vector<uint32_t> records;
  };
  const Case cases[] = {
      {"555", {1, 4}},           // Phone Number
      {"gb", {2}},               // Country as shown, not as written ("uk")
      {"dupl", {3}},             // Result
      {"ONLINE", {0, 1, 2, 4}},  // Result, in any case
      {"uk", {2}},               // the country as written, in the list's own column
      {"", {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    model.ApplySelector(all, Order(ValidatorViewOrder::kListOrder, false, c.filter));
    EXPECT_EQ(c.records, model.GetViewRows());
    // The count before filtering stays 5: the filter narrows the rows, not the view's records.
    EXPECT_EQ(5u, model.GetUnfilteredRowCount());
  }
  // The Results as the window shows them, such as translated.
  model.SetShownTexts({{"Duplicate", "Doppelt"}});
  model.ApplySelector(all, Order(ValidatorViewOrder::kListOrder, false, "doppelt"));
  EXPECT_EQ((std::vector<uint32_t>{3}), model.GetViewRows());
  model.ApplySelector(all, Order(ValidatorViewOrder::kListOrder, false, "duplicate"));
  EXPECT_EQ((std::vector<uint32_t>{}), model.GetViewRows());

  // The offline check's line types likewise.
  ASSERT_TRUE(model.CheckOffline());
  model.ApplySelector(all, Order(ValidatorViewOrder::kListOrder, false, ""));
  // The check appends three columns at the end; Line Type is the first of them.
  const int32_t lineType = model.GetNumberCols() - 3;
  std::vector<uint32_t> fixedLines;
  for (int32_t row = 0; row < model.GetNumberRows(); ++row) {
    if (model.GetValue(row, lineType) == "FIXED_LINE")
      fixedLines.push_back(model.GetViewRows()[row]);
  }
  ASSERT_FALSE(fixedLines.empty());
  model.SetShownTexts({{"FIXED_LINE", "Festnetz"}});
  model.ApplySelector(all, Order(ValidatorViewOrder::kListOrder, false, "festnetz"));
  EXPECT_EQ(fixedLines, model.GetViewRows());
  model.ApplySelector(all, Order(ValidatorViewOrder::kListOrder, false, "fixed_line"));
  EXPECT_EQ((std::vector<uint32_t>{}), model.GetViewRows());
}

// The filter and Find pass over the rows whose lines lack the text without
// reading their records again: a country code the country table gave, or
// one with quotes taken off, is still found.
TEST_F(ValidatorListModelTest, TheFilterFindsCountryCodesTheLinesDoNotSpell) {
  LoadList(files.Write("list.csv",
                       "Country;Phone\n"
                       "Germany;+49 30 1111111\n"
                       "276;+49 30 2222222\n"
                       "Xy;+49 30 3333333\n"
                       "\"Ger\"\"many\";+49 30 4444444\n"));
  const ValidatorPhoneNumberSelector& all = ValidatorViewInfoOf(ValidatorView::All).selector;
  struct Case {
    std::string filter;
    std::vector<uint32_t> records;
  };
  const Case cases[] = {
      {"de", {0, 1}},  // Germany and 276 are DE
      {"XY", {2}},     // a code the table does not know, as written
      {"r\"m", {3}},   // the country without its quotes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    model.ApplySelector(all, Order(ValidatorViewOrder::kListOrder, false, c.filter));
    EXPECT_EQ(c.records, model.GetViewRows());
  }
  model.ApplySelector(all, Order(ValidatorViewOrder::kListOrder, false, ""));
  int32_t row = -1;
  // FindRow searches the same cells as the filter, so 'DE' is found on row 1, written 276 in the
  // list.
  ASSERT_TRUE(model.FindRow("DE", 1, true, row));
  EXPECT_EQ(1, row);
}

TEST_F(ValidatorListModelTest, TheSortAndTheFilterStayWhenTheViewChanges) {
  LoadList(files.Write("list.csv", kSpelledList));
  ValidatorListModel::PreparedView prepared;
  // Sorted by phone descending and keeping rows with a '+': records 0, 3 and 2, where 0 and 3 have
  // equal numbers and stay in list order.
  ASSERT_TRUE(model.PrepareOrder(ValidatorViewInfoOf(ValidatorView::All).selector,
                                 Order(2, true, "+"), prepared, {}));
  model.TakeView(prepared);
  EXPECT_EQ((std::vector<uint32_t>{0, 3, 2}), model.GetViewRows());
  ASSERT_TRUE(
      model.PrepareView(ValidatorViewInfoOf(ValidatorView::NeedValidate).selector, prepared, {}));
  model.TakeView(prepared);
  EXPECT_EQ((std::vector<uint32_t>{0, 2}), model.GetViewRows());
  model.ShowView(ValidatorView::All);
  EXPECT_EQ((std::vector<uint32_t>{0, 3, 2}), model.GetViewRows());
  model.ShowView(ValidatorView::NeedValidate);
  // Records 0, 1, 2 and 4 need validation before the filter hides record 1 and 4.
  EXPECT_EQ(4u, model.GetUnfilteredRowCount());
  EXPECT_EQ(Order(2, true, "+"), model.GetViewOrder());
  // A list loaded anew shows its rows in the list's order.
  LoadList(files.Write("other.csv", kSpelledList));
  // A fresh load resets the order to the default list order without a filter.
  EXPECT_EQ(ValidatorViewOrder(), model.GetViewOrder());
  EXPECT_EQ(5, model.GetNumberRows());
}

TEST_F(ValidatorListModelTest, ASortedFilteredViewIsSavedInTheOrderShown) {
  const std::string header =
      "Country;Phone;Status;Line Type;Format National;Format International;Country;Location";
  LoadList(files.Write("list.csv", kSpelledList));
  const std::string listOrder = SavedText(model);
  const ValidatorPhoneNumberSelector& all = ValidatorViewInfoOf(ValidatorView::All).selector;

  model.ApplySelector(all, Order(2, false, "1"));
  EXPECT_EQ(header +
                "\nat;(01) 555 1234;UNKNOWN;;;;;"
                "\nAT;01-555-1234;UNKNOWN;;;;;"
                "\nuk;+44 20 7946 0018;UNKNOWN;;;;;",
            SavedText(model));
  // The saved lines are the rows shown, one for one.
  const FWStringUtils::StringList lines = FWStringUtils::Split(SavedText(model), "\n");
  ASSERT_EQ(lines.size(), static_cast<size_t>(model.GetNumberRows()) + 1);
  for (int32_t row = 0; row < model.GetNumberRows(); ++row) {
    EXPECT_NE(std::string::npos, lines[row + 1].find(model.GetValue(row, 2))) << lines[row + 1];
  }
  // Copy: the selected rows, in the order shown.
  std::string copied;
  model.WriteRowsText({0, 2}, [&copied](std::string_view piece) {
    copied += piece;
    return true;
  });
  EXPECT_EQ(header + "\nat;(01) 555 1234;UNKNOWN;;;;;\nuk;+44 20 7946 0018;UNKNOWN;;;;;", copied);

  // Without sort and filter, byte for byte the text of the list's order.
  model.ApplySelector(all, ValidatorViewOrder());
  EXPECT_EQ(listOrder, SavedText(model));
  EXPECT_EQ(listOrder, model.GetViewText());
}

TEST_F(ValidatorListModelTest, ASortedViewOfAJobListIsSavedInTheOrderShown) {
  const std::string job = files.Write("data.job", "1\n2\n3\n");
  files.Write("data.jcf", "#S1#\nLineBreak=\"Unix\"\nHeader=\"false\"\n");
  files.Write("data.txt", "one\ntwo\nthree\n");
  LoadList(job);
  ValidatorListModel::PreparedView prepared;
  // Sorted by phone descending, the job rows come as 3, 2, 1, and saving writes their data.txt
  // lines in that order.
  ASSERT_TRUE(model.PrepareOrder(ValidatorViewInfoOf(ValidatorView::All).selector, Order(2, true),
                                 prepared, {}));
  model.TakeView(prepared);
  EXPECT_EQ("three,UNKNOWN,,,,,\ntwo,UNKNOWN,,,,,\none,UNKNOWN,,,,,", model.GetViewText());
}

TEST_F(ValidatorListModelTest, FindLooksFromARowOnAndRoundTheView) {
  LoadList(files.Write("list.csv", kSpelledList));
  struct Case {
    std::string text;
    int32_t from;
    bool forward;
    int32_t row;
  };
  // 'de' is found from row 0 itself, from row 1 at row 3, and from row 4 wraps to 0; back from 2
  // gives 0, from 4 gives 3; text found nowhere or empty answers true with -1.
  const Case cases[] = {
      {"de", 0, true, 0},        {"de", 1, true, 3},       {"de", 4, true, 0},
      {"de", 2, false, 0},       {"de", 4, false, 3},      {"555", 3, false, 1},
      {"DUPLICATE", 0, true, 3}, {"nowhere", 2, true, -1}, {"", 0, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " from " + std::to_string(c.from));
    int32_t row = 99;
    EXPECT_TRUE(model.FindRow(c.text, c.from, c.forward, row));
    EXPECT_EQ(c.row, row);
  }
  // In the view as sorted.
  model.ApplySelector(ValidatorViewInfoOf(ValidatorView::All).selector, Order(1, false));
  int32_t row = -1;
  EXPECT_TRUE(model.FindRow("gb", 0, true, row));
  EXPECT_EQ(4, row);
  // Cancelled: no answer.
  EXPECT_FALSE(model.FindRow("gb", 0, true, row, [](uint64_t, uint64_t) { return false; }));
}

TEST_F(ValidatorListModelTest, AnOrderPreparationCancelledChangesNothing) {
  LoadList(files.Write("list.csv", kSpelledList));
  ValidatorListModel::PreparedView prepared;
  EXPECT_FALSE(model.PrepareOrder(ValidatorViewInfoOf(ValidatorView::All).selector,
                                  Order(2, false, "5"), prepared,
                                  [](uint64_t, uint64_t) { return false; }));
  // The cancelled preparation leaves the rows in list order and the default order in place.
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4}), model.GetViewRows());
  EXPECT_EQ(ValidatorViewOrder(), model.GetViewOrder());
}

TEST_F(ValidatorListModelTest, StatisticsAloneAreThoseOfTheLoadedList) {
  // A list read in pieces, a list that must be read whole, a job list and
  // an empty one give the statistics, counts and job configuration a load
  // gives.
  // The big list's numbers are valid, not valid, and written in another
  // spelling in a later piece, so that the offline check's figures count
  // every kind.
  std::string big = "Phone;Country;Name\r\n";
  // (size_t{3} << 20) is 3 MiB; every seventh line reuses number i/2, every fifth is in national
  // form, every eleventh gets five more digits.
  for (int i = 0; big.size() < (size_t{3} << 20); ++i) {
    const int number = 1000000 + (i % 7 == 6 ? i / 2 : i);
    big += (i % 5 == 4 ? "030 " + std::to_string(number - 20000)
                       : "+49 30 " + std::to_string(number)) +
           (i % 11 == 0 ? "99999;DE;n\r\n" : ";DE;n\r\n");
  }
  // The UTF-16 list comes from ValidatorListFiles::Utf16; the ragged list's last line lacks its
  // Country field.
  const std::string lists[] = {
      files.Write("big.csv", big),
      files.Write("utf16.txt",
                  ValidatorListFiles::Utf16(u"Phone\n+41 44 1\n+41 44 1\n", true, true)),
      files.Write("ragged.csv", "Phone;Country\n+1 650 1;US\n+1 650 1\n"),
      files.Write("empty.csv", ""),
  };
  for (const std::string& path : lists) {
    SCOPED_TRACE(path);
    LoadList(path);
    ValidatorListModel statistics;
    FWNotification error;
    // LoadStatistics reads the file for statistics and counts only; they must equal those of a
    // full load, job configuration included.
    ASSERT_TRUE(statistics.LoadStatistics(path, error)) << error.GetMessage();
    EXPECT_EQ(model.GetStatisticsText(), statistics.GetStatisticsText());
    EXPECT_EQ(model.GetJobConfiguration(), statistics.GetJobConfiguration());
    EXPECT_EQ(model.GetCounts().lines, statistics.GetCounts().lines);
    EXPECT_EQ(model.GetCounts().duplicates, statistics.GetCounts().duplicates);
    EXPECT_EQ(model.GetCounts().needValidation, statistics.GetCounts().needValidation);
    EXPECT_EQ(path, statistics.GetFilePath());

    // The third argument asks LoadStatistics for the offline check's figures as well, compared
    // with the checked full model.
    model.CheckOffline();
    ValidatorListModel checked;
    ASSERT_TRUE(checked.LoadStatistics(path, error, true)) << error.GetMessage();
    EXPECT_EQ(model.GetStatisticsText(), checked.GetStatisticsText());
  }

  // A list that cannot be read fails as a load does, and changes nothing.
  ValidatorListModel statistics;
  FWNotification loadError;
  FWNotification statisticsError;
  // Both calls must fail on the same missing file with the same message.
  EXPECT_FALSE(model.Load(files.Path("missing.csv"), loadError));
  EXPECT_FALSE(statistics.LoadStatistics(files.Path("missing.csv"), statisticsError));
  EXPECT_EQ(loadError.GetMessage(), statisticsError.GetMessage());
  EXPECT_FALSE(statistics.HasList());
}

TEST_F(ValidatorListModelTest, EachRecordAnswersTheLineItCameFrom) {
  // Lines over several blocks of the list's line index, with a header, CR LF
  // line breaks and a quoted field that holds one.
  std::string list = "Phone;Country;Note\r\n";
  std::vector<std::string> lines;
  // i % 1700 makes later numbers repeat earlier ones, and every 400th line starting at the eighth
  // holds a quoted line break.
  for (int i = 0; i < 2500; ++i) {
    lines.push_back("+49 30 " + std::to_string(1000 + i % 1700) + ";DE;" +
                    (i % 400 == 7 ? "\"two\nlines\"" : std::string(i % 13, 'n')));
    list += lines.back() + "\r\n";
  }
  LoadList(files.Write("lines.csv", list));
  for (size_t i = 0; i < lines.size(); ++i) {
    // RecordLine gives the line without its CR LF; the quoted break stays inside it.
    ASSERT_EQ(lines[i], model.RecordLine(i)) << "record " << i;
  }
  EXPECT_EQ("", model.RecordLine(lines.size()));

  // Without a header; a list given as bytes.
  model.LoadBytes("-", "555-0001\n\"555-0002\"\n\n555-0004");
  EXPECT_EQ("555-0001", model.RecordLine(0));
  // Quotes around the field stay in the line as written.
  EXPECT_EQ("\"555-0002\"", model.RecordLine(1));
  EXPECT_EQ("", model.RecordLine(2));
  EXPECT_EQ("555-0004", model.RecordLine(3));
}

TEST_F(ValidatorListModelTest, AViewWrittenInPiecesIsTheViewOfTheListLoadedWhole) {
  // Lists of several pieces with and without a header, with quoted fields
  // that hold line breaks; one without a header whose only repeat is in its
  // last piece; and a small one whose first piece has no rows of some views.
  std::string withHeader = "Phone;Country;Note\r\n";
  std::string withoutHeader;
  std::string lateRepeat;
  // Every ninth line reuses number i/4 so repeats fall in later pieces; every 50th holds a quoted
  // CR LF with the separator.
  for (int i = 0; withHeader.size() < (size_t{3} << 20); ++i) {
    const std::string line = "+49 30 " + std::to_string(1000000 + (i % 9 == 8 ? i / 4 : i)) +
                             ";DE;" + (i % 50 == 0 ? "\"a\r\nb; c\"" : "n") + "\r\n";
    withHeader += line;
    withoutHeader += line;
    lateRepeat += "+49 30 " + std::to_string(1000000 + i) + ";DE\n";
  }
  // The last line of lateRepeat repeats its first.
  lateRepeat += "+49 30 1000000;DE\n";
  const std::string lists[] = {
      files.Write("header.csv", withHeader),
      files.Write("plain.csv", withoutHeader),
      files.Write("late.csv", lateRepeat),
      files.Write("small.csv", "555-0001\n555-0002\n555-0001\n"),
  };
  for (const std::string& path : lists) {
    LoadList(path);
    ValidatorListModel inPieces;
    FWNotification error;
    ASSERT_TRUE(inPieces.LoadStatistics(path, error));
    // All four lists, even the small one, are read in pieces after LoadStatistics.
    ASSERT_TRUE(inPieces.IsReadInPieces());
    for (const ValidatorViewInfo& view : ValidatorViews()) {
      SCOPED_TRACE(path + " " + std::string(view.word));
      model.ShowView(view.view);
      std::string text;
      // For each view, the text written in pieces must equal the full model's view text.
      EXPECT_TRUE(inPieces.WriteViewInPieces(view.view, [&text](std::string_view piece) {
        text += piece;
        return true;
      }));
      EXPECT_EQ(model.GetViewText(), text);
    }
  }

  // Writing stops when the writer answers false.
  ValidatorListModel inPieces;
  FWNotification error;
  ASSERT_TRUE(inPieces.LoadStatistics(lists[0], error));
  size_t pieces = 0;
  // A writer answering false at once stops writing after exactly one piece, and the call answers
  // false.
  EXPECT_FALSE(inPieces.WriteViewInPieces(ValidatorView::All, [&pieces](std::string_view) {
    ++pieces;
    return false;
  }));
  EXPECT_EQ(1u, pieces);
}

TEST_F(ValidatorListModelTest, ABigListChangedOnDiskWhileShownIsFoundAtTheViewChangeAndNotSaved) {
  // A list of several of the pieces the file is compared in, changed in
  // place after loading: truncated, cut in a line break, changed late in
  // the file, given a byte-order mark or another encoding. The rows stay;
  // the view is not saved; unchanged, it is.
  std::string list = "Phone;Country\r\n";
  // Lines are added until the list reaches 5 MiB; 1000000 plus size modulo 7919 gives numbers that
  // vary and repeat.
  while (list.size() < (size_t{5} << 20)) {
    list += "+49 30 " + std::to_string(1000000 + list.size() % 7919) + ";DE\r\n";
  }
  // The last CR LF before the middle; truncating to one byte past it keeps the CR and cuts its LF.
  const size_t lineBreak = list.rfind("\r\n", list.size() / 2);
  std::string changedLate = list;
  // Each number is 1000000 plus less than 7919, so the tenth byte from the end is a '0' digit of
  // the last number and setting it to '9' changes it.
  changedLate[changedLate.size() - 10] = '9';
  const struct {
    const char* what;
    std::function<void(const std::string& path)> change;
    bool matches;
  } cases[] = {
      {"unchanged", [](const std::string&) {}, true},
      {"truncated to half",
       [&](const std::string& path) { std::filesystem::resize_file(path, list.size() / 2); },
       false},
      {"truncated in a line break",
       [&](const std::string& path) { std::filesystem::resize_file(path, lineBreak + 1); }, false},
      {"truncated to nothing",
       [](const std::string& path) { std::filesystem::resize_file(path, 0); }, false},
      {"changed late", [&](const std::string&) { files.Write("big.csv", changedLate); }, false},
      {"longer", [&](const std::string&) { files.Write("big.csv", list + "+1 201;US\r\n"); },
       false},
      {"with a byte-order mark",
       [&](const std::string&) { files.Write("big.csv", "\xEF\xBB\xBF" + list); }, false},
      {"in UTF-16",
       [&](const std::string&) {
         files.Write("big.csv", ValidatorListFiles::Utf16(u"Phone\r\n+1 201\r\n", true, true));
       },
       false},
  };
  for (const auto& diskCase : cases) {
    SCOPED_TRACE(diskCase.what);
    const std::string path = files.Write("big.csv", list);
    LoadList(path);
    const std::string firstRow = model.GetValue(0, 2);
    diskCase.change(path);
    // The change is found at this view change, when ShowView compares the file before showing
    // duplicates.
    model.ShowView(ValidatorView::Duplicates);
    EXPECT_EQ(diskCase.matches, model.ViewMatchesFile());
    EXPECT_EQ(diskCase.matches, WrittenView(model).first);
    model.ShowView(ValidatorView::All);
    // Back in All, the first row still shows the number read at load.
    EXPECT_EQ(firstRow, model.GetValue(0, 2));
    // matches starts opposite to the expected answer, so ReadFileMatches must set it.
    bool matches = !diskCase.matches;
    EXPECT_TRUE(model.ReadFileMatches(matches, {}));
    EXPECT_EQ(diskCase.matches, matches);
  }
}
