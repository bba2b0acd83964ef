/*
 * Drives the tarnwick-cli command line in process through RunTarnwickCli, with string streams for
 * standard input, output and error, and checks its exit status and exact bytes. The fixture writes
 * a small semicolon list with DOS line breaks into a temporary folder before each test. The tests
 * run the stats, jobconfig, view and rows commands on it, with --offline and -o, reading from a
 * file, a named pipe or standard input. File errors must exit with 1 and usage errors with 2, each
 * with its message on error output. A few tests start the built program through the shell to check
 * that bytes and exit status pass through.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <thread>

#include "FWFileTestSupport.h"
#include "GeocoderModuleAt.h"
#include "TarnwickCli.h"
#include "ValidatorOfflineCheck.h"

using FWFileTestSupport::ReadBytes;
using FWFileTestSupport::TempFolder;
using FWFileTestSupport::WriteBytes;

namespace {

// What one run gives: the exit status and everything written to standard output and error.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// Runs the command line with string streams, so tests compare the exact bytes written, line breaks
// included.
Result RunCli(const std::vector<std::string>& arguments, std::istream& in) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunTarnwickCli(arguments, in, out, err);
  return {status, out.str(), err.str()};
}

// Standard input is empty unless a test gives its text.
Result RunCli(const std::vector<std::string>& arguments, const std::string& input = "") {
  std::istringstream in(input);
  return RunCli(arguments, in);
}

// Runs the command line with a named pipe in the place of "LIST", while
// another thread writes the bytes into the pipe.
Result RunCliOnPipe(std::vector<std::string> arguments, const std::string& pipe,
                    const std::string& bytes) {
  // Opening a FIFO blocks until its other end opens too, so the bytes are written from a thread
  // while RunCli reads. Joining before the pipe is removed makes sure the writer is done with it,
  // and pipe and bytes, captured by reference, outlive the thread.
  if (mkfifo(pipe.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + pipe);
  std::replace(arguments.begin(), arguments.end(), std::string("LIST"), pipe);
  std::thread writer([&] { WriteBytes(pipe, bytes); });
  const Result result = RunCli(arguments);
  writer.join();
  std::filesystem::remove(pipe);
  return result;
}

// Standard input whose reading fails.
class FailingBuffer : public std::streambuf {
 protected:
  // Any read through this buffer throws. An istream catches that and sets badbit, so an istream on
  // it fails on its first read.
  int_type underflow() override { throw std::runtime_error("device failure"); }
};

// A semicolon list with a header, DOS line breaks and one repeated number.
const char kList[] =
    "Phone;Country\r\n"
    "555-1234;DE\r\n"
    "555-9876;US\r\n"
    "555-1234;DE\r\n";

class TarnwickCliTest : public testing::Test {
 protected:
  void SetUp() override { WriteBytes(list, kList); }

  TempFolder temp;
  // Declared after temp, whose folder it names. Members are set up in declaration order, so
  // swapping the two would use temp before it exists.
  std::string list = temp / "list.csv";
};

}  // namespace

// ByteCount 54 is 15 for the header line and 13 for each of the three data lines, CR LF included.
// The third line repeats the first number, so one line is a duplicate and two distinct numbers
// need validating.
TEST_F(TarnwickCliTest, StatsPrintsTheStatisticsText) {
  const Result result = RunCli({"stats", list});
  EXPECT_EQ(0, result.status);
  EXPECT_EQ("", result.err);
  EXPECT_EQ(
      "FileType:  \ttext/csv; charset=us-ascii\n"
      "LineBreak:  \tDOS\n"
      "CSV-Header:\ttrue\n"
      "ByteCount:  \t54\n"
      "CharCount:  \t50\n"
      "LineCount:  \t4\n"
      "Separator:  \t;\n"
      "PhoneColumn:  \t1\n"
      "CountryColumn:\t2\n"
      "Bad Addresses:\t0 Lines\n"
      "Duplicates:\t1 Lines\n"
      "Need Validate:\t2 Lines\n",
      result.out);
}

// The configuration holds the same findings as key="value" lines, with the country, locale and
// mode settings among the lines starting with '#'.
TEST_F(TarnwickCliTest, JobconfigPrintsTheConfigurationText) {
  const Result result = RunCli({"jobconfig", list});
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(
      "#S1#\n"
      "FileType=\"text/csv; charset=us-ascii\"\n"
      "LineBreak=\"DOS\"\n"
      "Header=\"true\"\n"
      "ByteCount=\"54\"\n"
      "CharCount=\"50\"\n"
      "LineCount=\"4\"\n"
      "#CountryCode=\"US\"\n"
      "#Locale=\"en\"\n"
      "#Mode=\"e\"\n"
      "Separator=\";\"\n"
      "PhoneColumn=\"1\"\n"
      "CountryCodeColumn=\"2\"\n"
      "#LocaleColumn=\"-1\"\n",
      result.out);
}

// The view's labels are the list's own two followed by six result columns, and each row gets its
// status and five empty result fields. Rows keep the list's DOS line breaks, and the last row has
// none after it.
TEST_F(TarnwickCliTest, ViewWritesTheViewTextOfEachView) {
  const char kLabels[] =
      "Phone;Country;Status;Line Type;Format National;"
      "Format International;Country;Location";
  struct Case {
    const char* view;
    std::string text;
  };
  const Case cases[] = {
      {"all", std::string(kLabels) + "\r\n555-1234;DE;UNKNOWN;;;;;\r\n555-9876;US;UNKNOWN;;;;;" +
                  "\r\n555-1234;DE;DUPLICATE;;;;;"},
      {"bad", kLabels},
      {"duplicates", std::string(kLabels) + "\r\n555-1234;DE;DUPLICATE;;;;;"},
      {"validate",
       std::string(kLabels) + "\r\n555-1234;DE;UNKNOWN;;;;;\r\n555-9876;US;UNKNOWN;;;;;"},
  };
  // Each view is written three ways that must agree: to standard output by default, to standard
  // output by "-o -", and to a file, in which case nothing goes to standard output.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    const Result toStdout = RunCli({"view", c.view, list});
    EXPECT_EQ(0, toStdout.status);
    EXPECT_EQ(c.text, toStdout.out);
    EXPECT_EQ(c.text, RunCli({"view", c.view, list, "-o", "-"}).out);

    const std::string out = temp / (std::string(c.view) + ".csv");
    const Result toFile = RunCli({"view", c.view, list, "-o", out});
    EXPECT_EQ(0, toFile.status);
    EXPECT_EQ("", toFile.out);
    EXPECT_EQ(c.text, ReadBytes(out));
  }
}

// A view saved as its list is read falls back to loading the list whole for
// a list that cannot be read in pieces: its file holds the same text as the
// view written to standard output.
TEST_F(TarnwickCliTest, AViewOfAListLoadedWholeIsSavedAsWritten) {
  // The first list has a data line with no Country field. The second is UTF-16 text whose 20
  // bytes, NULs included, are given by length.
  const struct {
    const char* name;
    std::string bytes;
  } lists[] = {
      {"lines that split otherwise", "Phone;Country\n+1 650 1;US\n+1 650 2\n+1 650 1;US\n"},
      {"UTF-16", std::string("\xFF\xFEP\0h\0\n\0+\0001\0\n\0+\0001\0\n\0", 20)},
  };
  for (const auto& listCase : lists) {
    SCOPED_TRACE(listCase.name);
    const std::string path = temp / "whole.csv";
    WriteBytes(path, listCase.bytes);
    const Result written = RunCli({"view", "all", path});
    ASSERT_EQ(0, written.status);
    EXPECT_EQ(0, RunCli({"view", "all", path, "-o", temp / "saved.csv"}).status);
    // The file saved with -o must hold exactly what the same view wrote to standard output.
    EXPECT_EQ(written.out, ReadBytes(temp / "saved.csv"));
  }
}

// A saved view opened again reads as the list it came from: the Country of
// its result labels names no column, so its numbers keep their countries.
TEST_F(TarnwickCliTest, ASavedViewOpenedAgainReadsAsItsList) {
  struct Case {
    const char* name;
    std::string list;  // empty: the example of that name
  };
  const Case cases[] = {
      {"customers.csv", ""},
      {"numbers.csv", "Phone,Country\n(212) 555-0147,US\n+49 30 1234567,DE\nn/a,DE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty list names an example file of the source tree instead of a file written here.
    std::string source = temp / c.name;
    if (c.list.empty()) {
      source = TARNWICK_SOURCE_DIR "/examples/" + std::string(c.name);
    } else {
      WriteBytes(source, c.list);
    }
    const std::string saved = temp / "saved.csv";
    ASSERT_EQ(0, RunCli({"view", "all", source, "-o", saved}).status);

    const std::string stats = RunCli({"stats", saved}).out;
    // The saved view, though it has more columns, must still be found to have its phone in column
    // 1 and its country in column 2.
    EXPECT_NE(std::string::npos, stats.find("PhoneColumn:  \t1\nCountryColumn:\t2\n")) << stats;
    EXPECT_EQ(RunCli({"rows", "all", source}).out, RunCli({"rows", "all", saved}).out);
    // The offline check finds the same numbers bad.
    const std::string checked = RunCli({"stats", "--offline", source}).out;
    const std::string savedChecked = RunCli({"stats", "--offline", saved}).out;
    // Only the tail from "Bad Addresses:" on is compared, as earlier statistics such as the byte
    // count differ between a list and its saved view with the added columns.
    EXPECT_EQ(checked.substr(checked.find("Bad Addresses:")),
              savedChecked.substr(savedChecked.find("Bad Addresses:")));
  }
}

// Each grid row is the line's number, its status, its country and its phone, separated by tabs.
// Numbering counts data lines from 1, the header not included.
TEST_F(TarnwickCliTest, RowsPrintTheGridOfTheView) {
  EXPECT_EQ(
      "1\tNeed Online Validate\tDE\t555-1234\n"
      "2\tNeed Online Validate\tUS\t555-9876\n"
      "3\tDuplicate\tDE\t555-1234\n",
      RunCli({"rows", "all", list}).out);
  EXPECT_EQ("3\tDuplicate\tDE\t555-1234\n", RunCli({"rows", "duplicates", list}).out);
  EXPECT_EQ("", RunCli({"rows", "bad", list}).out);
}

// A .job list is read with the .jcf beside it for its configuration; the .txt beside it holds the
// same text here.
TEST_F(TarnwickCliTest, AJobListTakesItsViewFromTheConfigurationAndTextBesideIt) {
  const std::string data =
      "Phone,Country\r\n+31 20 555 0123,NL\r\n+32 2 555 0789,BE\r\n+31 20 555 0123,NL\r\n";
  WriteBytes(temp / "job.job", data);
  WriteBytes(temp / "job.txt", data);
  WriteBytes(temp / "job.jcf",
             "#S1#\nLineBreak=\"DOS\"\nHeader=\"true\"\nSeparator=\",\"\n"
             "PhoneColumn=\"1\"\nCountryCodeColumn=\"2\"\n");
  const std::string duplicates =
      "Phone,Country,Status,Line Type,Format National,Format International,Country,Location\r\n"
      "+31 20 555 0123,NL,DUPLICATE,,,,,";
  // Only the second occurrence of the repeated NL number is a duplicate.
  EXPECT_EQ(duplicates, RunCli({"view", "duplicates", temp / "job.job"}).out);
  EXPECT_EQ(0, RunCli({"view", "duplicates", temp / "job.job", "-o", temp / "saved.csv"}).status);
  EXPECT_EQ(duplicates, ReadBytes(temp / "saved.csv"));

  std::filesystem::remove(temp / "job.jcf");
  // Without its .jcf the job list is still read with status 0, but no column is known. Each of the
  // three data lines becomes a row of four empty fields, and view all writes nothing.
  const Result withoutConfiguration = RunCli({"rows", "all", temp / "job.job"});
  EXPECT_EQ(0, withoutConfiguration.status);
  EXPECT_EQ("\t\t\t\n\t\t\t\n\t\t\t\n", withoutConfiguration.out);
  EXPECT_EQ("", RunCli({"view", "all", temp / "job.job"}).out);
}

// A zero-byte list is no error: rows prints nothing and stats exits with 0.
TEST_F(TarnwickCliTest, AnEmptyListIsAValidEmptyList) {
  WriteBytes(temp / "empty.txt", "");
  const Result result = RunCli({"rows", "all", temp / "empty.txt"});
  EXPECT_EQ(0, result.status);
  EXPECT_EQ("", result.out);
  EXPECT_EQ(0, RunCli({"stats", temp / "empty.txt"}).status);
}

// Each command is run on the list as a regular file, then through a named pipe, then on standard
// input as "-", and the three must write the same bytes.
TEST_F(TarnwickCliTest, APipeOrStandardInputIsReadOnceAndProcessedAsTheFileWouldBe) {
  const std::vector<std::vector<std::string>> commands = {
      {"stats", "LIST"},
      {"jobconfig", "LIST"},
      {"view", "all", "LIST"},
      {"view", "duplicates", "LIST", "-o", "OUT"},
      {"rows", "duplicates", "LIST"},
  };
  const std::string out = temp / "out.csv";
  // What the command gives for the list as a regular file, and the file it writes.
  const auto run = [&](std::vector<std::string> arguments, const auto& runWithList) {
    std::replace(arguments.begin(), arguments.end(), std::string("OUT"), out);
    std::filesystem::remove(out);
    Result result = runWithList(arguments);
    if (std::filesystem::exists(out)) result.out += "|written: " + ReadBytes(out);
    return result;
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(testing::PrintToString(command));
    const Result expected = run(command, [&](std::vector<std::string> arguments) {
      std::replace(arguments.begin(), arguments.end(), std::string("LIST"), list);
      return RunCli(arguments);
    });
    ASSERT_EQ(0, expected.status);
    // Ensures the pipe and input runs are compared against real output, not against an empty one.
    ASSERT_NE("", expected.out);

    const Result fromPipe = run(command, [&](const std::vector<std::string>& arguments) {
      return RunCliOnPipe(arguments, temp / "pipe.csv", kList);
    });
    EXPECT_EQ(0, fromPipe.status);
    EXPECT_EQ("", fromPipe.err);
    EXPECT_EQ(expected.out, fromPipe.out);

    const Result fromInput = run(command, [&](std::vector<std::string> arguments) {
      std::replace(arguments.begin(), arguments.end(), std::string("LIST"), std::string("-"));
      return RunCli(arguments, kList);
    });
    EXPECT_EQ(0, fromInput.status);
    EXPECT_EQ("", fromInput.err);
    EXPECT_EQ(expected.out, fromInput.out);
  }
}

// A .job list needs its .jcf and .txt from beside it, which a pipe does not have. Each command
// therefore exits with 1 and one message naming the pipe.
TEST_F(TarnwickCliTest, AJobListFromAPipeIsAFileError) {
  const std::string pipe = temp / "piped.job";
  ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"stats", pipe}, {"jobconfig", pipe}, {"view", "all", pipe}, {"rows", "bad", pipe}}) {
    SCOPED_TRACE(arguments[0]);
    const Result result = RunCli(arguments);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("tarnwick-cli: " + pipe +
                  ": a job list cannot be read from a pipe: its .jcf and .txt are read from "
                  "beside it\n",
              result.err);
  }
}

TEST_F(TarnwickCliTest, StandardInputThatCannotBeReadIsAFileError) {
  // Standard input that throws on its first read must become a file error with status 1 and a
  // message naming "-".
  FailingBuffer buffer;
  std::istream in(&buffer);
  const Result result = RunCli({"stats", "-"}, in);
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("", result.out);
  EXPECT_EQ("tarnwick-cli: -: standard input cannot be read\n", result.err);
}

TEST_F(TarnwickCliTest, UnreadableListsAreFileErrorsNamingPathAndReason) {
  std::filesystem::create_directory(temp / "folder");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::string missing = temp / "missing.csv";
  const std::string folder = temp / "folder";
  // Each message names the path, the mode and the system's reason.
  const Case cases[] = {
      {"missing",
       {"stats", missing},
       "tarnwick-cli: Cannot open file " + missing + " mode=read (No such file or directory)\n"},
      {"folder",
       {"view", "all", folder},
       "tarnwick-cli: Cannot open file " + folder + " mode=read (Is a directory)\n"},
      {"missing job list",
       {"jobconfig", missing},
       "tarnwick-cli: Cannot open file " + missing + " mode=read (No such file or directory)\n"},
      // A view is saved as the list is read; the list's fault is told
      // first, as when it is read before the saving.
      {"missing, view saved",
       {"view", "all", missing, "-o", temp / "out.csv"},
       "tarnwick-cli: Cannot open file " + missing + " mode=read (No such file or directory)\n"},
      {"missing, view saved where it cannot be",
       {"view", "all", missing, "-o", temp / "missing/out.csv"},
       "tarnwick-cli: Cannot open file " + missing + " mode=read (No such file or directory)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result result = RunCli(c.arguments);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ(c.message, result.err);
  }
  // No case may leave the -o file behind, even when its folder exists.
  EXPECT_FALSE(std::filesystem::exists(temp / "out.csv"));
}

TEST_F(TarnwickCliTest, AFailedWriteKeepsOutUntouchedAndLeavesNoTemporaryFile) {
  std::filesystem::create_directory(temp / "folder");
  WriteBytes(temp / "kept.csv", "the user's data");
  // One output lies in a folder that does not exist and the other is a folder itself, so both
  // writes fail.
  const std::string outputs[] = {temp / "missing/out.csv", temp / "folder"};
  for (const std::string& out : outputs) {
    SCOPED_TRACE(out);
    const Result result = RunCli({"view", "all", list, "-o", out});
    EXPECT_EQ(1, result.status);
    EXPECT_TRUE(result.err.starts_with("tarnwick-cli: ")) << result.err;
    EXPECT_NE(std::string::npos, result.err.find(out)) << result.err;
    EXPECT_EQ(1, std::count(result.err.begin(), result.err.end(), '\n'));
  }
  EXPECT_EQ("the user's data", ReadBytes(temp / "kept.csv"));
  EXPECT_TRUE(std::filesystem::is_directory(temp / "folder"));
  // Three entries, list.csv, kept.csv and folder, mean the failed writes left no file of their
  // own, temporary or not, in the folder.
  EXPECT_EQ(3, std::distance(std::filesystem::directory_iterator(temp.Path()),
                             std::filesystem::directory_iterator()));
}

TEST_F(TarnwickCliTest, UsageErrors) {
  // Each of these must exit with 2 and print the usage. The cases are: no command, an unknown
  // command, missing or extra lists, view names in another case or unknown, rows without a view,
  // -o without a path or given twice, -o on stats, an unknown option, --offline on jobconfig, and
  // --offline twice.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate", list},
      {"stats"},
      {"stats", list, list},
      {"view", "All", list},
      {"view", "everything", list},
      {"rows", list},
      {"view", "all", list, "-o"},
      {"view", "all", list, "-o", "a", "-o", "b"},
      {"stats", list, "-o", "out.csv"},
      {"stats", "--verbose", list},
      {"jobconfig", "--offline", list},
      {"stats", "--offline", "--offline", list},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const Result result = RunCli(arguments);
    EXPECT_EQ(2, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_TRUE(result.err.starts_with("tarnwick-cli: ")) << result.err;
    EXPECT_NE(std::string::npos, result.err.find("usage: tarnwick-cli")) << result.err;
  }
}

TEST_F(TarnwickCliTest, HelpAndVersion) {
  const Result help = RunCli({"--help"});
  EXPECT_EQ(0, help.status);
  // Help goes to standard output with status 0 and lists the --offline option.
  EXPECT_TRUE(help.out.starts_with("usage: tarnwick-cli stats [--offline] LIST\n")) << help.out;
  EXPECT_NE(std::string::npos, help.out.find("  --offline  check the numbers")) << help.out;
  EXPECT_EQ("", help.err);

  const Result version = RunCli({"--version"});
  EXPECT_EQ(0, version.status);
  // Offline results depend on the phone-number library's metadata.
  EXPECT_EQ("Tarnwick 1.0.1.2\nlibphonenumber " +
                std::string(ValidatorOfflineCheck::LibraryVersion()) + " (offline check)\n",
            version.out);
}

TEST_F(TarnwickCliTest, TheProgramPassesBytesAndExitStatusThrough) {
  const std::string program = TARNWICK_BINARY_DIR "/tarnwick-cli";
  const std::string out = temp / "out.txt";
  // Runs through the shell with both streams redirected into one file. The status decodes to the
  // exit code, or to -1 when the program did not exit normally, such as on a signal.
  const auto exitStatus = [&](const std::string& arguments) {
    const int status = std::system((program + " " + arguments + " >" + out + " 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(0, exitStatus("view duplicates " + list));
  EXPECT_EQ(
      "Phone;Country;Status;Line Type;Format National;Format International;Country;"
      "Location\r\n555-1234;DE;DUPLICATE;;;;;",
      ReadBytes(out));
  // The exit code is 1 for a file that is not there and 2 for an unknown view, as with the
  // in-process runs.
  EXPECT_EQ(1, exitStatus("stats " + (temp / "none")));
  EXPECT_EQ(2, exitStatus("view nothing " + list));
}

TEST_F(TarnwickCliTest, TheProgramReadsTheListFromStandardInputAsDash) {
  const std::string program = TARNWICK_BINARY_DIR "/tarnwick-cli";
  const std::string out = temp / "out.txt";
  // The list arrives through a shell pipe, named by "-" on the command line.
  const std::string command = "cat " + list + " | " + program + " view duplicates - >" + out;
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ(
      "Phone;Country;Status;Line Type;Format National;Format International;Country;"
      "Location\r\n555-1234;DE;DUPLICATE;;;;;",
      ReadBytes(out));
}

TEST_F(TarnwickCliTest, OfflineChecksTheNumbersAfterLoading) {
  // Overwrites the fixture's list with one using LF line breaks, so the view written below has LF
  // breaks too.
  WriteBytes(list,
             "Phone;Country\n"
             "+49 30 1234567;DE\n"
             "n/a;DE\n"
             "+49 30 1234567;DE\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
  };
  // With --offline the first number gets its formats and place, "n/a" is invalid, and the repeat
  // stays a duplicate but still carries the first one's results.
  const Case cases[] = {
      {{"view", "--offline", "all", list},
       "Phone;Country;Status;Line Type;Format National;Format International;Country;Location\n"
       "+49 30 1234567;DE;UNKNOWN;FIXED_LINE;030 1234567;+49 30 1234567;DE;Berlin\n"
       "n/a;DE;INVALID;;;;;\n"
       "+49 30 1234567;DE;DUPLICATE;FIXED_LINE;030 1234567;+49 30 1234567;DE;Berlin"},
      {{"rows", "bad", "--offline", list}, "2\tInvalid\tDE\tn/a\n"},
      // Without the option nothing is checked.
      {{"rows", "bad", list}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const Result result = RunCli(c.arguments);
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(c.out, result.out);
  }
  const Result stats = RunCli({"stats", "--offline", list});
  // Offline stats end with two more counters, Checked Offline and Same Number, after the usual
  // three.
  EXPECT_TRUE(
      stats.out.ends_with("Bad Addresses:\t1 Lines\nDuplicates:\t1 Lines\n"
                          "Need Validate:\t1 Lines\nChecked Offline:\t3 Lines\n"
                          "Same Number:\t0 Lines\n"))
      << stats.out;
}

// Without its geocoder module the offline check cannot run: every command
// that asks for it says so, and nothing is written; the other commands work.
TEST_F(TarnwickCliTest, OfflineWithoutTheGeocoderModuleIsAFileError) {
  const std::string module = temp / "libtarnwick-geocoder.so";
  const std::string output = temp / "out.csv";
  const std::string message =
      "tarnwick-cli: the offline check is unavailable: its geocoder module is missing (not found "
      "at " +
      module + ")\n";
  // While missing holds a GeocoderModuleAt for a path where no module was written, every offline
  // command must fail. The reset at the end lets the same offline stats succeed.
  std::optional<GeocoderModuleAt> missing(module);
  const std::vector<std::string> commands[] = {
      {"stats", "--offline", list},
      {"view", "--offline", "all", list},
      {"view", "--offline", "bad", list, "-o", output},
      {"rows", "--offline", "validate", list},
      // Standard input is not read.
      {"view", "--offline", "all", "-"},
  };
  for (const std::vector<std::string>& arguments : commands) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    // Standard input throws if read, so the "-" case would end with the input's message instead if
    // the module were looked for after reading.
    FailingBuffer failing;
    std::istream in(&failing);
    const Result result = RunCli(arguments, in);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(message, result.err);
    EXPECT_EQ("", result.out);
    EXPECT_FALSE(std::filesystem::exists(output));
  }
  EXPECT_EQ(0, RunCli({"view", "bad", list, "-o", output}).status);
  EXPECT_TRUE(std::filesystem::exists(output));
  missing.reset();
  EXPECT_EQ(0, RunCli({"stats", "--offline", list}).status);
}

// The program looks for its module beside itself: a copy of it in a folder
// of its own has none.
TEST_F(TarnwickCliTest, TheProgramWithoutItsModuleSaysWhatIsMissing) {
  const std::string program = temp / "tarnwick-cli";
  // A copy of the program in a folder of its own finds no module next to it. The message must name
  // the path it looked at, under a modules folder beside the copy.
  std::filesystem::copy_file(TARNWICK_BINARY_DIR "/tarnwick-cli", program);
  const std::string out = temp / "out.txt";
  const std::string err = temp / "err.txt";
  const int status =
      std::system((program + " view --offline all " + list + " >" + out + " 2>" + err).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(1, WEXITSTATUS(status));
  EXPECT_EQ("", ReadBytes(out));
  const std::string message = ReadBytes(err);
  EXPECT_TRUE(message.starts_with(
      "tarnwick-cli: the offline check is unavailable: its geocoder module is missing (not found "
      "at "))
      << message;
  EXPECT_NE(std::string::npos, message.find(temp / "modules/libtarnwick-geocoder.so")) << message;
}
