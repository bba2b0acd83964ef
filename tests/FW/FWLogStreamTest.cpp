/*
 * Tests FWLogStream, which turns each message into lines made of a time stamp, an optional
 * severity prefix and the text, and sends them to a bounded memory log, a file, or both. Most
 * tests use a date format with no conversions, so the stamp is fixed and whole lines compare
 * exactly. File tests run in a temporary folder and check appending, rotation to a file with a
 * trailing ~ once a size or age limit is reached, and what happens when the file cannot be opened.
 * A stream with neither destination set records nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "FWFileTestSupport.h"
#include "FWLogStream.h"
#include "FWStringConverter.h"

using FWFileTestSupport::ReadBytes;
using FWFileTestSupport::TempFolder;
using FWFileTestSupport::WriteBytes;

namespace {

// A date format without conversions gives a fixed time stamp, so whole lines
// can be compared.
constexpr char kStamp[] = "STAMP";
// Must match the date format of the stream under test, so that the age of an existing file's first
// line can be read back from its stamp.
constexpr char kTimeStampFormat[] = "%b %d, %Y, %H:%M:%S";
// Large enough that no test's memory log gets trimmed.
constexpr size_t kLargeLimit = 1 << 20;

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Noon of the local day that lies days before today.
int64_t LocalNoonDaysAgo(int days) {
  const time_t now = std::time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  // mktime normalizes the result, so a day of the month at zero or below rolls back into earlier
  // months.
  local.tm_mday -= days;
  local.tm_hour = 12;
  local.tm_min = 0;
  local.tm_sec = 0;
  // A value of -1 lets mktime decide whether daylight saving applies on that date.
  local.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&local));
}

class FWLogStreamTest : public testing::Test {
 protected:
  // Every fixture stream starts with the literal stamp, so expected lines read "STAMP ...".
  FWLogStreamTest() { log.SetDateFormat(kStamp); }

  // Declared first, so the folder exists when path is computed and is destroyed only after the
  // log.
  TempFolder folder;
  const std::string path = folder / "program.log";
  FWLogStream log;
};

}  // namespace

TEST_F(FWLogStreamTest, SeverityPrefixes) {
  struct Case {
    int32_t severity;
    const char* expected;
  };
  // Only FatalError, Error, Warning, Debug and Trace have prefixes. Exception, Event and values
  // outside the listed severities give an empty prefix.
  const std::vector<Case> cases = {
      {FWNotification::FatalError, "FATAL ERROR"},
      {FWNotification::Error, "ERROR"},
      {FWNotification::Warning, "WARNING"},
      {FWNotification::Exception, ""},
      {FWNotification::Debug, "DEBUG"},
      {FWNotification::Trace, "TRACE"},
      {FWNotification::Event, ""},
      {-1, ""},
      {7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.severity);
    EXPECT_EQ(c.expected, FWLogStream::SeverityPrefix(c.severity));
  }
}

TEST_F(FWLogStreamTest, NotificationLines) {
  struct Case {
    const char* name;
    std::string message;
    int32_t severity;
    std::string expected;
  };
  // A message splits at CR LF, a lone CR or LF, and each piece gets its own stamp and prefix. One
  // trailing LF adds no line. Control and non-ASCII bytes appear as two hex digits in angle
  // brackets.
  const std::vector<Case> cases = {
      {"two lines separated by CR LF", "first\r\nsecond", FWNotification::Error,
       "STAMP ERROR: first\nSTAMP ERROR: second\n"},
      {"lone CR breaks the line", "first\rsecond", FWNotification::Warning,
       "STAMP WARNING: first\nSTAMP WARNING: second\n"},
      {"fatal error prefix", "stop", FWNotification::FatalError, "STAMP FATAL ERROR: stop\n"},
      {"exception has no prefix", "thrown", FWNotification::Exception, "STAMP thrown\n"},
      {"event has no prefix", "", FWNotification::Event, "STAMP \n"},
      {"control byte escaped", std::string("bell\x07!"), FWNotification::Debug,
       "STAMP DEBUG: bell<07>!\n"},
      {"non-ASCII bytes escaped", "caf\xC3\xA9", FWNotification::Trace,
       "STAMP TRACE: caf<C3><A9>\n"},
      {"one trailing LF dropped", "done\n", FWNotification::Error, "STAMP ERROR: done\n"},
      {"second trailing LF kept as an empty line", "done\n\n", FWNotification::Error,
       "STAMP ERROR: done\nSTAMP ERROR: \n"},
  };
  log.SetMemoryLimit(kLargeLimit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lines pile up across the cases, so each case checks only what it appended.
    const std::string before = log.GetMemoryLog();
    log.Log(FWNotification(c.message, 10000, c.severity));
    EXPECT_EQ(before + c.expected, log.GetMemoryLog());
  }
}

TEST_F(FWLogStreamTest, PlainTextHasNoPrefix) {
  log.SetMemoryLimit(kLargeLimit);
  // Plain text splits into lines like a notification does but gets no severity prefix.
  log.Log("opened\r\nsocket");
  EXPECT_EQ("STAMP opened\nSTAMP socket\n", log.GetMemoryLog());
}

TEST_F(FWLogStreamTest, EmptyDateFormatUsesTheConvertersFormat) {
  FWStringConverter converter(FWStringConverter::Mode::Fixed);
  converter.SetDateTimeFormat("CONVERTER");
  log.SetConverter(&converter);
  // An empty date format falls back to the converter's date-time format. The converter is detached
  // again before it goes out of scope.
  log.SetDateFormat("");
  log.SetMemoryLimit(kLargeLimit);
  log.Log("text");
  log.SetConverter(nullptr);
  EXPECT_EQ("CONVERTER text\n", log.GetMemoryLog());
}

TEST_F(FWLogStreamTest, TimeStampIsTheCurrentLocalTime) {
  log.SetDateFormat("%Y");
  log.SetMemoryLimit(kLargeLimit);
  const time_t now = std::time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  log.Log("year");
  const std::string line = log.GetMemoryLog();
  // The year may have turned meanwhile.
  EXPECT_TRUE(line == std::to_string(local.tm_year + 1900) + " year\n" ||
              line == std::to_string(local.tm_year + 1901) + " year\n")
      << line;
}

TEST_F(FWLogStreamTest, UnconfiguredStreamHasNoEffect) {
  // Without a file path or a memory limit, nothing is recorded and the change flag stays clear.
  log.Log(FWNotification("lost", 10000, FWNotification::Error));
  log.Log("lost");
  EXPECT_EQ("", log.GetMemoryLog());
  EXPECT_FALSE(log.TakeMemoryChanged());
}

TEST_F(FWLogStreamTest, MemoryLogKeepsWholeLinesNearTheLimit) {
  struct Case {
    const char* name;
    size_t limit;
    std::vector<std::string> lines;
    std::string expected;
  };
  // Each line "S xxxx\n" is 7 bytes.
  const std::vector<Case> cases = {
      {"up to twice the limit is kept", 10, {"aaaa", "bbbb"}, "S aaaa\nS bbbb\n"},
      {"beyond twice the limit drops leading lines", 10, {"aaaa", "bbbb", "cccc"}, "S cccc\n"},
      {"cut at the first line end within the last limit bytes",
       16,
       {"aaaa", "bbbb", "cccc", "dddd", "eeee"},
       "S dddd\nS eeee\n"},
      {"a line longer than the limit is dropped whole", 3, {"aaaa"}, ""},
  };
  // Traces for 7-byte lines: with limit 10, two lines make 14 bytes, which is within 20, so both
  // stay. A third makes 21, so the log is cut after the first line end in the last 10 bytes,
  // leaving "S cccc". With limit 16, 35 bytes exceed 32, and the first line end in the last 16
  // bytes closes cccc. With limit 3, the only line end is the final byte, so nothing remains.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FWLogStream memory;
    memory.SetDateFormat("S");
    memory.SetMemoryLimit(c.limit);
    for (const std::string& line : c.lines) memory.Log(line);
    EXPECT_EQ(c.expected, memory.GetMemoryLog());
  }
}

TEST_F(FWLogStreamTest, MemoryChangedIsSetByEachLineAndTakenOnce) {
  log.SetMemoryLimit(kLargeLimit);
  // The flag starts clear, is set by a logged line and is cleared by the first read.
  EXPECT_FALSE(log.TakeMemoryChanged());
  log.Log("one");
  EXPECT_TRUE(log.TakeMemoryChanged());
  EXPECT_FALSE(log.TakeMemoryChanged());
}

TEST_F(FWLogStreamTest, MemoryLimitZeroStopsTheMemoryLog) {
  log.SetMemoryLimit(kLargeLimit);
  log.Log("kept");
  // A zero limit keeps the lines already in memory but adds no new ones.
  log.SetMemoryLimit(0);
  log.Log("lost");
  EXPECT_EQ("STAMP kept\n", log.GetMemoryLog());
}

TEST_F(FWLogStreamTest, FileReceivesTheLines) {
  ASSERT_TRUE(log.SetFilePath(path));
  log.Log(FWNotification("first\r\nsecond", 10000, FWNotification::Error));
  log.Log("third");
  EXPECT_EQ("STAMP ERROR: first\nSTAMP ERROR: second\nSTAMP third\n", ReadBytes(path));
  // No memory limit was set, so only the file gets the lines.
  EXPECT_EQ("", log.GetMemoryLog());
}

TEST_F(FWLogStreamTest, FileAndMemoryBothReceiveTheLines) {
  ASSERT_TRUE(log.SetFilePath(path));
  log.SetMemoryLimit(kLargeLimit);
  log.Log("both");
  EXPECT_EQ("STAMP both\n", ReadBytes(path));
  EXPECT_EQ("STAMP both\n", log.GetMemoryLog());
}

TEST_F(FWLogStreamTest, ExistingFileIsAppendedTo) {
  WriteBytes(path, "earlier\n");
  ASSERT_TRUE(log.SetFilePath(path));
  log.Log("later");
  EXPECT_EQ("earlier\nSTAMP later\n", ReadBytes(path));
}

TEST_F(FWLogStreamTest, FileThatCannotBeOpenedLeavesOnlyTheMemoryLog) {
  struct Case {
    const char* name;
    std::string path;
  };
  // A missing folder is not created, and a folder cannot be opened as a log file. In both cases
  // SetFilePath returns false and the memory log goes on working.
  const std::vector<Case> cases = {
      {"missing folder", folder / "missing/program.log"},
      {"a folder", folder.Path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FWLogStream memory;
    memory.SetDateFormat(kStamp);
    memory.SetMemoryLimit(kLargeLimit);
    EXPECT_FALSE(memory.SetFilePath(c.path));
    memory.Log("kept in memory");
    EXPECT_EQ("STAMP kept in memory\n", memory.GetMemoryLog());
  }
  EXPECT_FALSE(Exists(folder / "missing"));
}

TEST_F(FWLogStreamTest, ClosingTheFileStopsWritingToIt) {
  ASSERT_TRUE(log.SetFilePath(path));
  log.Log("written");
  // An empty path closes the file and returns false, and later lines are not written to the old
  // file.
  EXPECT_FALSE(log.SetFilePath(""));
  log.Log("lost");
  EXPECT_EQ("STAMP written\n", ReadBytes(path));
}

TEST_F(FWLogStreamTest, RotatesWhenTheSizeIsReached) {
  // Each line "S 0123456789\n" is 13 bytes.
  WriteBytes(path + "~", "stale rotated file\n");
  log.SetDateFormat("S");
  log.SetMaximumSize(26);
  ASSERT_TRUE(log.SetFilePath(path));
  log.Log("1111111111");
  log.Log("2222222222");
  // Two lines make 26 bytes, which reaches the limit. The stale ~ file is still there, because
  // rotation happens only when the next line comes.
  EXPECT_EQ("stale rotated file\n", ReadBytes(path + "~"));
  log.Log("3333333333");
  log.Log("4444444444");
  // The third line found the file at the limit, so the file replaced the old ~ file, and the third
  // and fourth lines (26 bytes together) went to a new file.
  EXPECT_EQ("S 1111111111\nS 2222222222\n", ReadBytes(path + "~"));
  EXPECT_EQ("S 3333333333\nS 4444444444\n", ReadBytes(path));
}

TEST_F(FWLogStreamTest, SizeOfAnExistingFileCounts) {
  // The existing 31 bytes already exceed 20, so the first new line moves them to the ~ file.
  WriteBytes(path, std::string(30, 'x') + "\n");
  log.SetMaximumSize(20);
  ASSERT_TRUE(log.SetFilePath(path));
  log.Log("new");
  EXPECT_EQ(std::string(30, 'x') + "\n", ReadBytes(path + "~"));
  EXPECT_EQ("STAMP new\n", ReadBytes(path));
}

TEST_F(FWLogStreamTest, SizeLimitOffNeverRotates) {
  log.SetDateFormat("S");
  // A maximum size of 0 turns size rotation off, so no ~ file appears however much is written.
  log.SetMaximumSize(0);
  ASSERT_TRUE(log.SetFilePath(path));
  for (int i = 0; i < 3; ++i) log.Log("line");
  EXPECT_EQ("S line\nS line\nS line\n", ReadBytes(path));
  EXPECT_FALSE(Exists(path + "~"));
}

TEST_F(FWLogStreamTest, RotatesWhenTheFirstTimeStampIsOldEnough) {
  struct Case {
    const char* name;
    int fileAgeDays;
    int32_t maximumAge;
    bool rotated;
  };
  // A file rotates when its first time stamp is at least maximumAge days old, and a limit of 0
  // turns this off. The stamp lies at local noon, well inside its day.
  const std::vector<Case> cases = {
      {"age reached", 3, 3, true},      {"age exceeded", 3, 2, true},
      {"age not reached", 3, 4, false}, {"file begun today", 0, 1, false},
      {"age limit off", 30, 0, false},
  };
  FWStringConverter converter(FWStringConverter::Mode::Fixed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder caseFolder;
    const std::string casePath = caseFolder / "program.log";
    // Looks like a line the stream itself wrote that many days ago, in the same date format.
    const std::string earlier =
        converter.FormatTime(LocalNoonDaysAgo(c.fileAgeDays), kTimeStampFormat) +
        " ERROR: 10 pipes at 5 pm\n";
    WriteBytes(casePath, earlier);

    FWLogStream aged;
    aged.SetConverter(&converter);
    aged.SetDateFormat(kTimeStampFormat);
    aged.SetMaximumAge(c.maximumAge);
    ASSERT_TRUE(aged.SetFilePath(casePath));
    aged.Log("now");

    const std::string current = ReadBytes(casePath);
    EXPECT_EQ(c.rotated, Exists(casePath + "~"));
    if (c.rotated) {
      EXPECT_EQ(earlier, ReadBytes(casePath + "~"));
      // After rotation the old line is only in the ~ file, and the current file starts afresh.
      EXPECT_FALSE(current.starts_with(earlier)) << current;
    } else {
      EXPECT_TRUE(current.starts_with(earlier)) << current;
    }
    EXPECT_TRUE(current.ends_with(" now\n")) << current;
  }
}

TEST_F(FWLogStreamTest, UnreadableFirstTimeStampCountsAsToday) {
  // Text without digits reads as midnight at the start of 1970 in local time,
  // which is after the epoch west of Greenwich.
  for (const char* zone : {"UTC0", "EST5EDT", "JST-9"}) {
    SCOPED_TRACE(zone);
    // Each zone puts the 1970 midnight at a different offset from the epoch. In every one of them
    // the unreadable stamp must not count as a day old.
    FWFileTestSupport::ScopedEnvironment timeZone("TZ", zone);
    TempFolder caseFolder;
    const std::string casePath = caseFolder / "program.log";
    WriteBytes(casePath, "no time stamp here\n");
    FWLogStream aged;
    aged.SetDateFormat(kTimeStampFormat);
    aged.SetMaximumAge(1);
    ASSERT_TRUE(aged.SetFilePath(casePath));
    aged.Log("now");
    EXPECT_FALSE(Exists(casePath + "~"));
    EXPECT_TRUE(ReadBytes(casePath).starts_with("no time stamp here\n"));
  }
}

TEST_F(FWLogStreamTest, ConcurrentWritersLoseNoLine) {
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 200;
  ASSERT_TRUE(log.SetFilePath(path));
  log.SetMemoryLimit(kLargeLimit);
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread logs 200 lines. The count of line ends shows no line was lost or merged, and the
    // file matching the memory log shows both got the lines in the same order.
    writers.emplace_back([this, t] {
      for (int i = 0; i < kLinesEach; ++i) log.Log("writer " + std::to_string(t));
    });
  }
  for (std::thread& writer : writers) writer.join();
  const std::string memory = log.GetMemoryLog();
  EXPECT_EQ(kThreads * kLinesEach, std::count(memory.begin(), memory.end(), '\n'));
  EXPECT_EQ(memory, ReadBytes(path));
}

TEST_F(FWLogStreamTest, ProgramStreamIsUnconfigured) {
  // Instance returns the same stream on each call. Nothing configures it here, so logging leaves
  // its memory log empty.
  FWLogStream& stream = FWLogStream::Instance();
  EXPECT_EQ(&stream, &FWLogStream::Instance());
  stream.Log("nothing happens");
  EXPECT_EQ("", stream.GetMemoryLog());
}
