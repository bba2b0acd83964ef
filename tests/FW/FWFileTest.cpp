/*
 * Tests FWFile against real files in a fresh TempFolder per test, covering reading, writing, path
 * helpers, and file-system calls such as Delete, Rename, ReplaceContent, Stat, MakeDirectory and
 * SpecialFolder. Stream methods open the file lazily on first use and record failures in
 * GetLastError, while static calls report through an FWNotification; tests compare both the code
 * and the exact message text. Helpers make binary content, find a descriptor's close-on-exec flag
 * through /proc/self/fd, and set file times. A program-wide umask replacement counts calls. Some
 * cases rely on Linux special files (/dev/full, /proc/self/mem, /proc) or run code as nobody
 * through RunAsNobody.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FWException.h"
#include "FWFile.h"
#include "FWFileTestSupport.h"
#include "FWPlatform.h"
#include "FWUnprivilegedRun.h"

using FWFileTestSupport::ReadBytes;
using FWFileTestSupport::RunAsNobody;
using FWFileTestSupport::ScopedCurrentFolder;
using FWFileTestSupport::ScopedEnvironment;
using FWFileTestSupport::TempFolder;
using FWFileTestSupport::WriteBytes;

namespace {

// Bytes of every value, NUL included, over more than two read chunks.
std::string BinaryContent(size_t size) {
  std::string bytes(size, '\0');
  // Multiplying by 7, which shares no factor with 256, makes every 256 consecutive indices cover
  // all byte values; for example i=0 gives NUL and i=37 gives 259 % 256 = 3.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7) % 256);
  return bytes;
}

// The close-on-exec flag of the descriptor this process holds on a path.
std::optional<bool> CloseOnExecOf(const std::string& path) {
  // Each entry in /proc/self/fd is a link named by a descriptor number that points at the opened
  // path, so the path must be spelled exactly as the kernel reports it, absolute and without "."
  // or "..". The iterator's own descriptor points at this folder and never matches a file path.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    // A descriptor closed between listing and reading the link gives an error and is skipped, like
    // any descriptor on another path.
    if (error || target != path) continue;
    // The first matching descriptor is returned; with no match the result is nullopt, which is how
    // the tests tell that a file is closed.
    const int descriptor = std::stoi(entry.path().filename().string());
    return (fcntl(descriptor, F_GETFD) & FD_CLOEXEC) != 0;
  }
  return std::nullopt;
}

void SetTimes(const std::string& path, int64_t accessed, int64_t modified) {
  // Slot 0 is the access time and slot 1 the modification time, both in whole seconds; flag 0
  // makes utimensat follow symbolic links.
  const timespec times[2] = {{static_cast<time_t>(accessed), 0},
                             {static_cast<time_t>(modified), 0}};
  // A failing ASSERT here leaves only SetTimes, so the calling test goes on with the times
  // unchanged.
  ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0)) << path;
}

// Counts the calls of umask in this program, which takes the place of the C
// library's for the code under test as well.
std::atomic<int> umaskCalls = 0;

}  // namespace

// Defined with C linkage under the library's name, so it takes the place of the C library's umask.
// It forwards through the raw system call to avoid calling itself, and returns the previous mask
// just as umask does.
extern "C" mode_t umask(mode_t mask) noexcept {
  ++umaskCalls;
  return static_cast<mode_t>(syscall(SYS_umask, mask));
}

// The fixture gives each test its own TempFolder; `temp / "name"` yields the string path of an
// entry inside it.
class FWFileTest : public testing::Test {
 protected:
  TempFolder temp;
};

// ---- Reading ----

TEST_F(FWFileTest, ReadAllReturnsEveryByteIncludingNul) {
  // An odd size makes the last read chunk a partial one; the NUL bytes check that ReadAll does not
  // stop at a zero byte.
  const std::string content = BinaryContent(250003);
  WriteBytes(temp / "data.bin", content);

  FWFile file(temp / "data.bin", ModeRead, true);
  EXPECT_EQ(content, file.ReadAll(false));
  // ReadAll leaves the position at the end, so Tell equals the byte count.
  EXPECT_EQ(250003, file.Tell());
}

TEST_F(FWFileTest, ReadingEverythingGoesPastFourGibibytes) {
  // A sparse file of 4 GiB and a few bytes takes no room on the disk, but
  // reading it whole takes that much memory and half a minute; the
  // sanitizers' run leaves it to the normal one.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "runs in the build without sanitizers";
#endif
  // 4 GiB plus 5 is 4294967301 bytes, which is past 2^32, so a size kept in 32 bits would wrap to
  // 5 and the test would fail.
  constexpr uint64_t kSize = (uint64_t{4} << 30) + 5;
  // Free physical pages times page size gives the bytes of free memory now available.
  const uint64_t available = static_cast<uint64_t>(sysconf(_SC_AVPHYS_PAGES)) *
                             static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  if (available < 2 * kSize) GTEST_SKIP() << "needs " << 2 * kSize << " bytes of free memory";
  const std::string path = temp / "big.bin";
  {
    std::ofstream out(path, std::ios::binary);
    // Seeking to kSize - 5 and writing the 5 bytes of "tail\n" makes the file exactly kSize bytes
    // long, with a hole in front that is not stored on disk.
    out.seekp(static_cast<std::streamoff>(kSize - 5));
    out << "tail\n";
  }
  FWFile file(path, ModeRead, true);
  std::string content;
  // Reserving up front lets Read append without the string growing and copying gigabytes part way
  // through.
  content.reserve(kSize + 1);
  // Count kAll with offset kAll reads everything from the current position, which is 0 on a newly
  // opened file.
  ASSERT_TRUE(file.Read(content, FWStream::kAll, FWStream::kAll));
  EXPECT_EQ(kSize, content.size());
  EXPECT_EQ("tail\n", content.substr(content.size() - 5));
}

TEST_F(FWFileTest, ReadAllOfMissingFileLeavesCantOpen) {
  const std::string path = temp / "missing.txt";
  // The open error names the path, the mode as text and the system reason.
  const std::string message = "Cannot open file " + path + " mode=read (No such file or directory)";

  // With false, ReadAll returns an empty string and leaves the error in GetLastError; with true it
  // throws the matching exception type instead.
  FWFile quiet(path, ModeRead, true);
  EXPECT_EQ("", quiet.ReadAll(false));
  EXPECT_EQ(kFWECantOpen, quiet.GetLastError().GetCode());
  EXPECT_EQ(message, quiet.GetLastError().GetMessage());

  FWFile loud(path, ModeRead, true);
  try {
    loud.ReadAll(true);
    FAIL() << "no exception";
  } catch (const FWECantOpen& e) {
    EXPECT_EQ(message, e.GetMessage());
    EXPECT_EQ("src\\FWFile.cpp", e.GetFile());
  }
}

// A zero count still opens the file, which CloseOnExecOf can see as an open descriptor, and leaves
// what is already in the output untouched.
TEST_F(FWFileTest, ReadWithCountZeroOpensAndAppendsNothing) {
  WriteBytes(temp / "a.txt", "abc");
  FWFile file(temp / "a.txt", ModeRead, true);
  std::string out = "keep";
  // Read appends to the output string rather than replacing it, so "keep" survives.
  EXPECT_TRUE(file.Read(out, 0, FWStream::kAll));
  EXPECT_EQ("keep", out);
  EXPECT_TRUE(CloseOnExecOf(temp / "a.txt").has_value());

  FWFile missing(temp / "missing.txt", ModeRead, true);
  // Opening comes before the count is checked, so a missing file fails even though nothing would
  // be read.
  EXPECT_FALSE(missing.Read(out, 0, FWStream::kAll));
  EXPECT_EQ(kFWECantOpen, missing.GetLastError().GetCode());
}

// Reaching or passing the end of the file is not an error: both the read of everything and the
// counted read of 10 return true and add nothing.
TEST_F(FWFileTest, ReadAfterEndSucceedsAndAppendsNothing) {
  WriteBytes(temp / "a.txt", "abc");
  FWFile file(temp / "a.txt", ModeRead, true);
  std::string out;
  EXPECT_TRUE(file.Read(out, FWStream::kAll, FWStream::kAll));
  EXPECT_TRUE(file.Read(out, FWStream::kAll, FWStream::kAll));
  EXPECT_TRUE(file.Read(out, 10, FWStream::kAll));
  EXPECT_EQ("abc", out);
}

TEST_F(FWFileTest, ReadTakesCountFromOffsetOrCurrentPosition) {
  WriteBytes(temp / "a.txt", "abcdefghij");
  FWFile file(temp / "a.txt", ModeRead, true);
  std::string out;
  // Offset 2 with count 3 reads bytes 2, 3 and 4, which are "cde", and leaves the position at 5.
  EXPECT_TRUE(file.Read(out, 3, 2));
  EXPECT_EQ("cde", out);
  // Offset kAll continues from position 5, so 2 bytes add "fg" and the position ends at 7.
  EXPECT_TRUE(file.Read(out, 2, FWStream::kAll));
  EXPECT_EQ("cdefg", out);
  EXPECT_EQ(7, file.Tell());
  // An explicit offset of 0 moves back to the start whatever the current position is.
  EXPECT_TRUE(file.Read(out, 1, 0));
  EXPECT_EQ("cdefga", out);
}

TEST_F(FWFileTest, SeekAbsoluteAndFromEnd) {
  const std::string path = temp / "a.txt";
  WriteBytes(path, "abcdefghij");
  FWFile file(path, ModeRead, true);
  EXPECT_EQ(0, file.Tell());  // not open yet

  // With true, the offset counts back from the end: 3 from the end of 10 bytes is position 7, so
  // "hij" follows.
  EXPECT_TRUE(file.Seek(3, true));
  EXPECT_EQ("hij", file.ReadAll(false));
  EXPECT_TRUE(file.Seek(4, false));
  EXPECT_EQ(4, file.Tell());
  EXPECT_EQ("efghij", file.ReadAll(false));

  // Positions before the start or beyond the end are refused with kFWESizeExceeded rather than
  // clamped; the message carries the path.
  EXPECT_FALSE(file.Seek(-1, false));
  EXPECT_EQ(kFWESizeExceeded, file.GetLastError().GetCode());
  EXPECT_EQ("Size exceeded (" + path + ")", file.GetLastError().GetMessage());
  EXPECT_FALSE(file.Seek(11, true));
  EXPECT_EQ("Size exceeded (" + path + ")", file.GetLastError().GetMessage());
  // The stream stays usable.
  EXPECT_TRUE(file.Seek(0, false));
  EXPECT_EQ("abcdefghij", file.ReadAll(false));
}

TEST_F(FWFileTest, ReadErrorIsNotTakenForEndOfFile) {
  // Reading the process's own memory at address 0 fails with EIO.
  FWFile file("/proc/self/mem", ModeRead, true);
  std::string out;
  // A failed read() returns false with kFWEOperationFailed instead of being treated as the end of
  // the file and returning true.
  EXPECT_FALSE(file.Read(out, 10, FWStream::kAll));
  EXPECT_EQ(kFWEOperationFailed, file.GetLastError().GetCode());
  EXPECT_EQ("read operation failed (Input/output error)", file.GetLastError().GetMessage());
  // ReadAll at the same position fails the same way and yields an empty string.
  EXPECT_EQ("", file.ReadAll(false));
}

TEST_F(FWFileTest, OperationsOutsideTheirModeAreNotAvailable) {
  struct Case {
    const char* name;
    FWFileMode mode;
    bool emptyPath;
    const char* operation;
  };
  // Append mode is reported as the "write" operation, and an empty path makes every operation
  // unavailable whatever the mode.
  const Case cases[] = {
      {"write in read mode", ModeRead, false, "write"},
      {"read in write mode", ModeWrite, false, "read"},
      {"read in append mode", ModeAppend, false, "read"},
      {"seek in write mode", ModeWrite, false, "seek"},
      {"seek in append mode", ModeAppend, false, "seek"},
      {"read without path", ModeRead, true, "read"},
      {"seek without path", ModeRead, true, "seek"},
      {"write without path", ModeWrite, true, "write"},
      {"append without path", ModeAppend, true, "write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.emptyPath ? std::string() : temp / "untouched.txt";
    FWFile file(path, c.mode, true);
    std::string out;
    const std::string op = c.operation;
    // The operation is picked from the case's text, so the message check below uses the same word
    // that chose the call.
    const bool ok = op == "read"   ? file.Read(out, FWStream::kAll, FWStream::kAll)
                    : op == "seek" ? file.Seek(0, false)
                                   : file.Write("data");
    EXPECT_FALSE(ok);
    EXPECT_EQ(kFWEOperationNotAvailable, file.GetLastError().GetCode());
    EXPECT_EQ("Operation " + op + " not available", file.GetLastError().GetMessage());
    // The mode check comes before any open, so no case may create the file.
    EXPECT_FALSE(std::filesystem::exists(temp / "untouched.txt")) << "the file was opened";
  }
}

// ---- Writing ----

TEST_F(FWFileTest, WriteModeTruncatesAndAppendModeAppends) {
  const std::string path = temp / "out.txt";
  WriteBytes(path, "old content");
  {
    // ModeWrite truncates the old 11 bytes; the file holds only what this object writes.
    FWFile file(path, ModeWrite, true);
    EXPECT_TRUE(file.Write("one,"));
    // The length-4 string keeps its embedded NUL, so Write takes the byte count from the string
    // and not from a terminator; 4 + 4 bytes give Tell 8.
    EXPECT_TRUE(file.Write(std::string("t\0o,", 4)));
    EXPECT_EQ(8, file.Tell());
  }
  // The inner scopes end each FWFile before the file is read back.
  EXPECT_EQ(std::string("one,t\0o,", 8), ReadBytes(path));
  {
    FWFile file(path, ModeAppend, true);
    EXPECT_TRUE(file.Write("three"));
  }
  EXPECT_EQ(std::string("one,t\0o,three", 13), ReadBytes(path));
}

TEST_F(FWFileTest, EmptyWriteCreatesOrTruncates) {
  const std::string created = temp / "created.txt";
  const std::string truncated = temp / "truncated.txt";
  const std::string appended = temp / "appended.txt";
  WriteBytes(truncated, "old");
  WriteBytes(appended, "old");

  // Each temporary FWFile is destroyed at the end of its statement. An empty Write still opens the
  // file: write mode creates or truncates it, and append mode leaves its content.
  EXPECT_TRUE(FWFile(created, ModeWrite, true).Write(""));
  EXPECT_TRUE(FWFile(truncated, ModeWrite, true).Write(""));
  EXPECT_TRUE(FWFile(appended, ModeAppend, true).Write(""));

  EXPECT_TRUE(std::filesystem::exists(created));
  EXPECT_EQ("", ReadBytes(truncated));
  EXPECT_EQ("old", ReadBytes(appended));
}

// Every failure goes through the open, so the message names the mode; append shows as "write".
TEST_F(FWFileTest, OpenFailuresNameTheModeText) {
  WriteBytes(temp / "plain", "x");
  struct Case {
    const char* name;
    std::string path;
    FWFileMode mode;
    const char* modeText;
    const char* reason;
  };
  const Case cases[] = {
      {"write into missing folder", temp / "no/such.txt", ModeWrite, "write",
       "No such file or directory"},
      {"append into missing folder", temp / "no/such.txt", ModeAppend, "write",
       "No such file or directory"},
      {"write over a folder", temp.Path(), ModeWrite, "write", "Is a directory"},
      {"read a folder", temp.Path(), ModeRead, "read", "Is a directory"},
      {"write below a file", temp / "plain/x.txt", ModeWrite, "write", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FWFile file(c.path, c.mode, true);
    std::string out;
    EXPECT_FALSE(c.mode == ModeRead ? file.Read(out, FWStream::kAll, FWStream::kAll)
                                    : file.Write("data"));
    EXPECT_EQ(kFWECantOpen, file.GetLastError().GetCode());
    EXPECT_EQ("Cannot open file " + c.path + " mode=" + c.modeText + " (" + c.reason + ")",
              file.GetLastError().GetMessage());
  }
}

TEST_F(FWFileTest, PathWithNulByteIsRefused) {
  // Cut at the NUL the path would name another file.
  const std::string path = temp / std::string("x\0y", 3);
  FWFile file(path, ModeWrite, true);
  EXPECT_FALSE(file.Write("data"));
  EXPECT_EQ(kFWECantOpen, file.GetLastError().GetCode());
  EXPECT_TRUE(file.GetLastError().GetMessage().ends_with(" mode=write (Invalid argument)"));
  EXPECT_FALSE(std::filesystem::exists(temp / "x"));

  FWNotification error;
  // MakeDirectory refuses the same path, and nothing named "x" appears either way.
  EXPECT_FALSE(FWFile::MakeDirectory(error, path, false));
  EXPECT_FALSE(std::filesystem::exists(temp / "x"));
}

// A failed open is not remembered as final; the next call tries to open again and succeeds once
// the file exists.
TEST_F(FWFileTest, FailedOpenIsRetriedByTheNextCall) {
  const std::string path = temp / "later.txt";
  FWFile file(path, ModeRead, true);
  std::string out;
  EXPECT_FALSE(file.Read(out, FWStream::kAll, FWStream::kAll));
  WriteBytes(path, "now here");
  EXPECT_TRUE(file.Read(out, FWStream::kAll, FWStream::kAll));
  EXPECT_EQ("now here", out);
  // A success does not clear the error record.
  EXPECT_EQ(kFWECantOpen, file.GetLastError().GetCode());
}

TEST_F(FWFileTest, ShortWriteReportsTheSystemReason) {
  const std::string expected = "write operation failed (No space left on device)";
  // Every write to /dev/full fails with ENOSPC; a single byte and a large block must both be
  // reported with the system reason rather than just as a short write.
  for (const size_t size : {size_t{1}, size_t{250000}}) {
    SCOPED_TRACE(size);
    FWFile file("/dev/full", ModeWrite, true);
    EXPECT_FALSE(file.Write(std::string(size, 'x')));
    EXPECT_EQ(kFWEOperationFailed, file.GetLastError().GetCode());
    EXPECT_EQ(expected, file.GetLastError().GetMessage());
    // The handle stays open and the next write fails the same way.
    EXPECT_FALSE(file.Write("y"));
    EXPECT_EQ(expected, file.GetLastError().GetMessage());
  }
  FWFile file("/dev/full", ModeAppend, true);
  try {
    // WriteAll throws FWEOperationFailed where Write would return false.
    file.WriteAll("data");
    FAIL() << "no exception";
  } catch (const FWEOperationFailed& e) {
    EXPECT_EQ(expected, e.GetMessage());
  }
}

TEST_F(FWFileTest, WriteFromCopiesTheRestOfTheSource) {
  const std::string content = BinaryContent(230001);
  WriteBytes(temp / "source.bin", content);
  FWFile source(temp / "source.bin", ModeRead, true);
  // WriteFrom copies from the source's current position, so after seeking to 1 the target gets
  // every byte but the first.
  ASSERT_TRUE(source.Seek(1, false));
  FWFile target(temp / "target.bin", ModeWrite, true);
  EXPECT_TRUE(target.WriteFrom(source));
  // Closing the target before reading it back ends its handle while the object is still in scope.
  target.Close();
  EXPECT_EQ(content.substr(1), ReadBytes(temp / "target.bin"));

  WriteBytes(temp / "empty.bin", "");
  FWFile emptySource(temp / "empty.bin", ModeRead, true);
  FWFile emptyTarget(temp / "empty-copy.bin", ModeWrite, true);
  // An empty source still opens the target, so the copy file exists with no content.
  EXPECT_TRUE(emptyTarget.WriteFrom(emptySource));
  EXPECT_TRUE(std::filesystem::exists(temp / "empty-copy.bin"));
}

TEST_F(FWFileTest, WriteFromTakesOverTheErrorOfEitherSide) {
  FWFile missing(temp / "missing.bin", ModeRead, true);
  FWFile target(temp / "target.bin", ModeWrite, true);
  // When the source cannot be opened, the target takes over the source's error code and message.
  EXPECT_FALSE(target.WriteFrom(missing));
  EXPECT_EQ(missing.GetLastError().GetMessage(), target.GetLastError().GetMessage());
  EXPECT_EQ(kFWECantOpen, target.GetLastError().GetCode());

  WriteBytes(temp / "source.bin", "data");
  FWFile source(temp / "source.bin", ModeRead, true);
  FWFile full("/dev/full", ModeWrite, true);
  EXPECT_FALSE(full.WriteFrom(source));
  EXPECT_EQ("write operation failed (No space left on device)", full.GetLastError().GetMessage());
}

TEST_F(FWFileTest, InheritableDecidesCloseOnExec) {
  // Inheritable files must lack FD_CLOEXEC so child processes keep them; non-inheritable ones must
  // have it.
  for (const bool inheritable : {true, false}) {
    SCOPED_TRACE(inheritable);
    const std::string path = temp / (inheritable ? "inherited.txt" : "private.txt");
    FWFile file(path, ModeWrite, inheritable);
    ASSERT_TRUE(file.Write("x"));
    // Comparing a bool with the optional also fails when no descriptor is found, because nullopt
    // equals neither value.
    EXPECT_EQ(!inheritable, CloseOnExecOf(path));
    file.Close();
    // After Close no descriptor stays open on the path and Tell goes back to 0.
    EXPECT_EQ(std::nullopt, CloseOnExecOf(path));
    EXPECT_EQ(0, file.Tell());
  }
}

TEST_F(FWFileTest, CloseLetsTheNextReadStartAgain) {
  WriteBytes(temp / "a.txt", "abc");
  FWFile file(temp / "a.txt", ModeRead, true);
  EXPECT_EQ("abc", file.ReadAll(false));
  file.Close();
  // After Close the next read opens the file again from the start.
  EXPECT_EQ("abc", file.ReadAll(false));
  EXPECT_EQ("application/octet-stream", FWFile::ContentType());
}

// ---- Paths ----

TEST_F(FWFileTest, IsAbsolute) {
  struct Case {
    const char* path;
    bool absolute;
  };
  // A drive letter counts as absolute only when a backslash follows the colon, and "\\" starts a
  // UNC path; "c:", "c:x", "c:/x" and a single leading backslash are relative.
  const Case cases[] = {
      {"/", true},          {"/usr/lib", true}, {"c:\\", true}, {"C:\\x", true}, {"\\\\", true},
      {"\\\\srv\\s", true}, {"c:", false},      {"c:x", false}, {"c:/x", false}, {"\\x", false},
      {"x/y", false},       {"", false},        {"./x", false}, {"~/x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.absolute, FWFile::IsAbsolute(c.path));
  }
}

TEST_F(FWFileTest, LongPathThresholds) {
  // "c:\" is 3 bytes, so drivePath(n) builds a path of exactly n bytes; uncPath subtracts the 6
  // bytes of "\\srv\" for the same reason.
  const auto drivePath = [](size_t length) { return "c:\\" + std::string(length - 3, 'a'); };
  const auto uncPath = [](size_t length) { return "\\\\srv\\" + std::string(length - 6, 'a'); };
  const std::string prefixed = "\\\\?\\" + drivePath(300);
  struct Case {
    const char* name;
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {"drive, 199 bytes", drivePath(199), drivePath(199)},
      {"drive, 200 bytes", drivePath(200), "\\\\?\\" + drivePath(200)},
      {"UNC, 199 bytes", uncPath(199), uncPath(199)},
      {"UNC, 200 bytes", uncPath(200), "\\\\?\\UNC\\" + uncPath(200).substr(2)},
      {"already prefixed", prefixed, prefixed},
      {"relative", std::string(300, 'a'), std::string(300, 'a')},
      {"slash path", "/" + std::string(300, 'a'), "/" + std::string(300, 'a')},
      {"drive, 32760 bytes", drivePath(32760), "\\\\?\\" + drivePath(32760)},
      {"drive, 32761 bytes", drivePath(32761), ""},
      {"UNC, 32761 bytes", uncPath(32761), ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, FWFile::LongPath(c.path));
  }
}

TEST_F(FWFileTest, PartsOfAPath) {
  struct Case {
    const char* path;
    char separator;
    const char* directory;
    const char* fileName;
    const char* extension;
    const char* baseName;
  };
  // The extension starts at the last dot after the last separator, so a dot inside a folder name
  // is ignored. A name that begins with a dot is all extension with an empty base name, and
  // "name." has "." as its extension.
  const Case cases[] = {
      {"c:\\x\\report.csv", '\\', "c:\\x\\", "report.csv", ".csv", "report"},
      {"c:\\dir.old\\file", '\\', "c:\\dir.old\\", "file", "", "file"},
      {"a.tar.gz", '\\', "", "a.tar.gz", ".gz", "a.tar"},
      {"\\\\srv\\share\\", '\\', "\\\\srv\\share\\", "", "", ""},
      {"/x/report.csv", '/', "/x/", "report.csv", ".csv", "report"},
      {"/dir.old/file", '/', "/dir.old/", "file", "", "file"},
      {"dir/.profile", '/', "dir/", ".profile", ".profile", ""},
      {"name.", '/', "", "name.", ".", "name"},
      {"", '/', "", "", "", ""},
      // The other separator is part of a name.
      {"c:\\x\\report.csv", '/', "", "c:\\x\\report.csv", ".csv", "c:\\x\\report"},
      {"/x.d/file", '\\', "", "/x.d/file", ".d/file", "/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " with " + c.separator);
    EXPECT_EQ(c.directory, FWFile::DirectoryPart(c.path, c.separator));
    EXPECT_EQ(c.fileName, FWFile::FileNamePart(c.path, c.separator));
    EXPECT_EQ(c.extension, FWFile::Extension(c.path, c.separator));
    EXPECT_EQ(c.baseName, FWFile::BaseName(c.path, c.separator));
  }
}

TEST_F(FWFileTest, WithAndWithoutSeparator) {
  struct Case {
    const char* path;
    char separator;
    const char* with;
    const char* without;
  };
  // WithoutSeparator removes one trailing separator but keeps it on a root, whether a drive root,
  // a UNC share root or "/"; "a//" loses only one. WithSeparator adds one only when it is missing,
  // and leaves an empty path empty.
  const Case cases[] = {
      {"", '\\', "", ""},
      {"", '/', "", ""},
      {"C:\\", '\\', "C:\\", "C:\\"},
      {"c:\\a", '\\', "c:\\a\\", "c:\\a"},
      {"c:\\a\\", '\\', "c:\\a\\", "c:\\a"},
      {"\\\\srv\\share\\", '\\', "\\\\srv\\share\\", "\\\\srv\\share\\"},
      {"\\\\srv\\share\\x\\", '\\', "\\\\srv\\share\\x\\", "\\\\srv\\share\\x"},
      {"/", '/', "/", "/"},
      {"/a", '/', "/a/", "/a"},
      {"/a/", '/', "/a/", "/a"},
      {"a//", '/', "a//", "a/"},
      {"rel/", '/', "rel/", "rel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " with " + c.separator);
    EXPECT_EQ(c.with, FWFile::WithSeparator(c.path, c.separator));
    EXPECT_EQ(c.without, FWFile::WithoutSeparator(c.path, c.separator));
  }
}

TEST_F(FWFileTest, Root) {
  struct Case {
    const char* path;
    const char* root;
  };
  // The drive letter comes back in upper case. A UNC root needs the share followed by a backslash,
  // so "\\srv\share" and "\\srv" have no root.
  const Case cases[] = {
      {"d:\\a\\b", "D:\\"},
      {"c:\\", "C:\\"},
      {"\\\\srv\\share\\x", "\\\\srv\\share\\"},
      {"\\\\srv\\share\\", "\\\\srv\\share\\"},
      {"\\\\srv\\share", ""},
      {"\\\\srv", ""},
      {"/usr/lib", "/"},
      {"/", "/"},
      // Relative paths are taken from the current folder, which begins with '/'.
      {"a/b", "/"},
      {"a\\b", "/"},
      {"c:", "/"},
      {"", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.root, FWFile::Root(c.path));
  }
}

TEST_F(FWFileTest, Parent) {
  struct Case {
    const char* path;
    char separator;
    const char* parent;
  };
  // The parent keeps its trailing separator, and a trailing separator on the path is skipped
  // first. A root or a single relative name has no parent, which is an empty result.
  const Case cases[] = {
      {"c:\\a\\b\\c", '\\', "c:\\a\\b\\"},
      {"c:\\a\\b\\", '\\', "c:\\a\\"},
      {"C:\\a", '\\', "C:\\"},
      {"C:\\", '\\', ""},
      {"\\\\srv\\share\\x", '\\', "\\\\srv\\share\\"},
      {"\\\\srv\\share\\", '\\', ""},
      {"/a/b/c", '/', "/a/b/"},
      {"/a/b/", '/', "/a/"},
      {"/a", '/', "/"},
      {"/", '/', ""},
      {"a/b", '/', "a/"},
      {"a", '/', ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.parent, FWFile::Parent(c.path, c.separator));
  }
}

// ---- The file system ----

TEST_F(FWFileTest, DeleteRemovesAFileEvenWhenReadOnly) {
  const std::string path = temp / "locked.txt";
  WriteBytes(path, "x");
  // Mode 0444 makes the file read-only; unlinking depends only on the folder's permission, so
  // Delete must still succeed.
  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  FWNotification error;
  EXPECT_TRUE(FWFile::Delete(error, path, false));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(0, error.GetCode());
}

TEST_F(FWFileTest, DeleteOfMissingFileDependsOnIgnoreMissing) {
  WriteBytes(temp / "plain", "x");
  // The three paths are a missing file, a file in a missing folder, and a name below a regular
  // file.
  for (const std::string& path : {temp / "missing.txt", temp / "no/such.txt", temp / "plain/x"}) {
    SCOPED_TRACE(path);
    FWNotification error;
    // With ignoreMissing each of these counts as gone and succeeds with code 0; without it, each
    // fails with kFWEOperationFailed and the system reason in parentheses.
    EXPECT_TRUE(FWFile::Delete(error, path, true));
    EXPECT_EQ(0, error.GetCode());
    EXPECT_FALSE(FWFile::Delete(error, path, false));
    EXPECT_EQ(kFWEOperationFailed, error.GetCode());
    EXPECT_TRUE(error.GetMessage().starts_with("delete operation failed ("));
  }
  FWNotification error;
  FWFile::Delete(error, temp / "missing.txt", false);
  EXPECT_EQ("delete operation failed (No such file or directory)", error.GetMessage());
}

TEST_F(FWFileTest, DeleteOfAFolderFails) {
  FWNotification error;
  // Folders are not deleted even with ignoreMissing; EISDIR is reported and the folder stays.
  EXPECT_FALSE(FWFile::Delete(error, temp.Path(), true));
  EXPECT_EQ("delete operation failed (Is a directory)", error.GetMessage());
  EXPECT_TRUE(std::filesystem::exists(temp.Path()));
}

TEST_F(FWFileTest, RenameReplacesTheTarget) {
  WriteBytes(temp / "new.log", "new");
  WriteBytes(temp / "old.log", "old");
  // The read-only target must still be replaced, since replacing by rename depends only on the
  // folder's permission.
  ASSERT_EQ(0, chmod((temp / "old.log").c_str(), 0444));
  FWNotification error;
  EXPECT_TRUE(FWFile::Rename(error, temp / "new.log", temp / "old.log"));
  EXPECT_EQ("new", ReadBytes(temp / "old.log"));
  EXPECT_FALSE(std::filesystem::exists(temp / "new.log"));

  // The source was moved away by the first call, so a second rename fails with ENOENT.
  EXPECT_FALSE(FWFile::Rename(error, temp / "new.log", temp / "old.log"));
  EXPECT_EQ(kFWEOperationFailed, error.GetCode());
  EXPECT_EQ("rename operation failed (No such file or directory)", error.GetMessage());
}

TEST_F(FWFileTest, RenameNotReplacingKeepsAnExistingTarget) {
  WriteBytes(temp / "new.log", "new");
  WriteBytes(temp / "old.log", "old");
  FWNotification error;
  // RenameNotReplacing fails with EEXIST when the target exists, and leaves both files as they
  // were.
  EXPECT_FALSE(FWFile::RenameNotReplacing(error, temp / "new.log", temp / "old.log"));
  EXPECT_EQ(kFWEOperationFailed, error.GetCode());
  EXPECT_EQ("rename operation failed (File exists)", error.GetMessage());
  EXPECT_EQ("new", ReadBytes(temp / "new.log"));
  EXPECT_EQ("old", ReadBytes(temp / "old.log"));

  EXPECT_TRUE(FWFile::RenameNotReplacing(error, temp / "new.log", temp / "newer.log"));
  EXPECT_EQ("new", ReadBytes(temp / "newer.log"));
  EXPECT_FALSE(std::filesystem::exists(temp / "new.log"));
}

TEST_F(FWFileTest, ReplaceContentSwapsInTheWholeNewContent) {
  WriteBytes(temp / "list.csv", "old content");
  ASSERT_EQ(0, chmod((temp / "list.csv").c_str(), 0640));
  FWNotification error;
  // The new content includes a NUL, so ReplaceContent must write all 11 bytes of the string.
  EXPECT_TRUE(FWFile::ReplaceContent(error, temp / "list.csv", std::string("new\0content", 11)));
  EXPECT_EQ(std::string("new\0content", 11), ReadBytes(temp / "list.csv"));
  struct stat info;
  ASSERT_EQ(0, stat((temp / "list.csv").c_str(), &info));
  // The replaced file keeps the permission bits 0640 of the file it replaced.
  EXPECT_EQ(0640u, info.st_mode & 07777);

  EXPECT_TRUE(FWFile::ReplaceContent(error, temp / "fresh.csv", ""));
  EXPECT_EQ("", ReadBytes(temp / "fresh.csv"));
  // Two entries, list.csv and fresh.csv, show that no temporary file is left behind.
  EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(temp.Path()),
                             std::filesystem::directory_iterator()));
}

TEST_F(FWFileTest, ReplaceContentWritesWhatAProducerWritesPieceByPiece) {
  WriteBytes(temp / "list.csv", "old content");
  FWNotification error;
  EXPECT_TRUE(
      FWFile::ReplaceContent(error, temp / "list.csv", [](const FWFile::ContentWriter& write) {
        for (const char* piece : {"new", "", " content"}) {
          EXPECT_TRUE(write(piece));
        }
      }));
  EXPECT_EQ("new content", ReadBytes(temp / "list.csv"));

  // Big content goes to the disk part by part while it is written.
  const std::string piece(3 << 20, 'x');
  EXPECT_TRUE(FWFile::ReplaceContent(error, temp / "list.csv",
                                     [&piece](const FWFile::ContentWriter& write) {
                                       for (int i = 0; i < 4; ++i) EXPECT_TRUE(write(piece));
                                     }));
  EXPECT_EQ(piece + piece + piece + piece, ReadBytes(temp / "list.csv"));
  // The target is set back to known content before the failure case below.
  WriteBytes(temp / "list.csv", "new content");

  // A producer that throws leaves the old content and no temporary file.
  EXPECT_THROW(FWFile::ReplaceContent(error, temp / "list.csv",
                                      [](const FWFile::ContentWriter& write) {
                                        // The exception leaves ReplaceContent unchanged, the
                                        // half-written content never reaches the target, and the
                                        // single remaining entry shows the temporary file is
                                        // removed.
                                        write("half");
                                        throw std::runtime_error("produce");
                                      }),
               std::runtime_error);
  EXPECT_EQ("new content", ReadBytes(temp / "list.csv"));
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(temp.Path()),
                             std::filesystem::directory_iterator()));
}

TEST_F(FWFileTest, ReplaceContentReplacesTheTargetOfASymbolicLink) {
  struct Case {
    const char* name;
    std::string link;
    std::string stored;   // what the link holds
    std::string written;  // the file that gets the content
    bool existing;        // the file is there before, with mode 0600
  };
  std::filesystem::create_directories(temp / "dotfiles/app");
  std::filesystem::create_directory(temp / "config");
  // "to the link above" is resolved relative to the link's own folder: config/c.ini leads to
  // config/a.ini, which leads to dotfiles/app/a.ini. "to nothing yet" is a dangling link whose
  // target gets created.
  const Case cases[] = {
      {"absolute", temp / "config/a.ini", temp / "dotfiles/app/a.ini", temp / "dotfiles/app/a.ini",
       true},
      {"relative", temp / "config/r.ini", "../dotfiles/app/r.ini", temp / "dotfiles/app/r.ini",
       true},
      {"to the link above", temp / "config/c.ini", "a.ini", temp / "dotfiles/app/a.ini", true},
      {"to nothing yet", temp / "config/n.ini", "../dotfiles/app/n.ini",
       temp / "dotfiles/app/n.ini", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.existing) {
      WriteBytes(c.written, "old");
      ASSERT_EQ(0, chmod(c.written.c_str(), 0600));
    }
    std::filesystem::create_symlink(c.stored, c.link);
    FWNotification error;
    EXPECT_TRUE(FWFile::ReplaceContent(error, c.link, c.name)) << error.GetMessage();
    // The link itself stays a link with the same stored text, and the content lands in the file at
    // the end of the chain.
    EXPECT_EQ(c.stored, std::filesystem::read_symlink(c.link).string());
    EXPECT_EQ(c.name, ReadBytes(c.written));
    struct stat info;
    ASSERT_EQ(0, stat(c.written.c_str(), &info));
    if (c.existing) {
      // An existing target keeps mode 0600; a newly created one is not checked here.
      EXPECT_EQ(0600u, info.st_mode & 07777);
    }
  }
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(temp / "dotfiles/app")) {
    files.push_back(entry.path().filename());
  }
  std::sort(files.begin(), files.end());
  // The target folder holds exactly the three written files, so no temporary file was left next to
  // the real targets.
  EXPECT_EQ((std::vector<std::string>{"a.ini", "n.ini", "r.ini"}), files);
}

TEST_F(FWFileTest, ReplaceContentGivesANewFileTheModeOfTheUmaskWithoutChangingIt) {
  // The test's own umask calls fall outside the counted window: the count is reset after setting
  // the mask and read before restoring it.
  const mode_t saved = umask(027);
  umaskCalls = 0;
  FWNotification error;
  const bool replaced = FWFile::ReplaceContent(error, temp / "new.csv", "data");
  const int calls = umaskCalls;
  // Restoring returns the mask that was in force, which shows it was still 027 after the call.
  EXPECT_EQ(027u, umask(saved));
  EXPECT_TRUE(replaced) << error.GetMessage();
  struct stat info;
  ASSERT_EQ(0, stat((temp / "new.csv").c_str(), &info));
  // A new file gets 0666 without the umask bits: 0666 & ~027 = 0640.
  EXPECT_EQ(0640u, info.st_mode & 07777);
  // Setting the umask, even for a moment, races with other threads.
  EXPECT_EQ(0, calls);
}

TEST_F(FWFileTest, ReplaceContentFailuresLeaveTheTargetAndNoTemporaryFile) {
  struct Case {
    const char* name;
    std::string path;
    const char* reason;
  };
  std::filesystem::create_directory(temp / "folder");
  // The link named "loop" points to itself, so opening through it fails with ELOOP.
  std::filesystem::create_symlink("loop", temp / "loop");
  const Case cases[] = {
      {"missing folder", temp / "missing/out.csv", "No such file or directory"},
      {"target is a folder", temp / "folder", "Is a directory"},
      {"link to itself", temp / "loop", "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FWNotification error;
    EXPECT_FALSE(FWFile::ReplaceContent(error, c.path, "data"));
    EXPECT_EQ(kFWECantOpen, error.GetCode());
    EXPECT_EQ("Cannot open file " + c.path + " mode=write (" + c.reason + ")", error.GetMessage());
  }
  EXPECT_TRUE(std::filesystem::is_directory(temp / "folder"));
  // Two entries, "folder" and "loop", show that no failure left a temporary file.
  EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(temp.Path()),
                             std::filesystem::directory_iterator()));
}

TEST_F(FWFileTest, ReplaceContentRefusesWhatTheUserCannotWrite) {
  struct Case {
    const char* name;
    mode_t fileMode;
    mode_t folderMode;
  };
  // The first case leaves the folder writable, so replacing by rename would be possible;
  // ReplaceContent must still refuse a file the user cannot write. The second case makes the file
  // writable but the folder not.
  const Case cases[] = {
      {"read-only file", 0644, 0777},
      {"read-only folder", 0666, 0755},
  };
  // The outer folder becomes 0755 so the nobody user can reach inside it but cannot write there.
  ASSERT_EQ(0, chmod(temp.Path().c_str(), 0755));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder / "kept.csv";
    WriteBytes(path, "the user's data");
    ASSERT_EQ(0, chmod(path.c_str(), c.fileMode));
    ASSERT_EQ(0, chmod(folder.Path().c_str(), c.folderMode));
    // The lambda's result is returned as text, the code and message joined, so one comparison
    // checks both.
    const std::string message = RunAsNobody([&] {
      FWNotification error;
      if (FWFile::ReplaceContent(error, path, "new")) return std::string("replaced");
      return std::to_string(error.GetCode()) + " " + error.GetMessage();
    });
    EXPECT_EQ(std::to_string(kFWECantOpen) + " Cannot open file " + path +
                  " mode=write (Permission denied)",
              message);
    EXPECT_EQ("the user's data", ReadBytes(path));
    // One entry shows that neither case left a temporary file beside the kept one.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder.Path()),
                               std::filesystem::directory_iterator()));
  }
}

TEST_F(FWFileTest, StatDescribesFilesAndFolders) {
  const std::string path = temp / "data.txt";
  WriteBytes(path, "12345");
  SetTimes(path, 1600000000, 1500000000);

  FWNotification error;
  FWFileStatus status;
  // With TimeUtc the times are the plain seconds since 1970 that SetTimes stored; creation time is
  // only checked to be positive.
  ASSERT_TRUE(FWFile::Stat(error, path, status, TimeUtc));
  EXPECT_TRUE(status.isFile);
  EXPECT_FALSE(status.readOnly);
  EXPECT_EQ(5u, status.size);
  EXPECT_EQ(TimeUtc, status.timeMode);
  EXPECT_EQ(1600000000, status.accessed);
  EXPECT_EQ(1500000000, status.modified);
  EXPECT_GT(status.created, 0);

  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  // TimeNone still fills the other fields but sets every time to -1.
  ASSERT_TRUE(FWFile::Stat(error, path, status, TimeNone));
  EXPECT_TRUE(status.readOnly);
  EXPECT_EQ(TimeNone, status.timeMode);
  EXPECT_EQ(-1, status.accessed);
  EXPECT_EQ(-1, status.created);
  EXPECT_EQ(-1, status.modified);

  // One trailing separator is dropped.
  ASSERT_TRUE(FWFile::Stat(error, temp.Path() + "/", status, TimeUtc));
  EXPECT_FALSE(status.isFile);
  EXPECT_EQ(0, error.GetCode());
}

TEST_F(FWFileTest, StatKeepsOnlyTimesBetween1970And2107) {
  const std::string path = temp / "old.txt";
  WriteBytes(path, "");
  // One day before 1970 and 4354819199 are both out of range and become 0.
  SetTimes(path, -86400, 4354819199);
  FWNotification error;
  FWFileStatus status;
  ASSERT_TRUE(FWFile::Stat(error, path, status, TimeUtc));
  EXPECT_EQ(0, status.accessed);
  EXPECT_EQ(0, status.modified);

  // 1 and 4354819198 are the kept edge values, reported unchanged.
  SetTimes(path, 1, 4354819198);
  ASSERT_TRUE(FWFile::Stat(error, path, status, TimeUtc));
  EXPECT_EQ(1, status.accessed);
  EXPECT_EQ(4354819198, status.modified);
}

TEST_F(FWFileTest, StatLocalTimeUsesTheZoneAtThatInstant) {
  const std::string path = temp / "fat.txt";
  WriteBytes(path, "");
  const int64_t january = 1705320000;  // 2024-01-15 12:00:00 UTC
  const int64_t july = 1721044800;     // 2024-07-15 12:00:00 UTC
  SetTimes(path, january, july);
  // The volume's own local time, before the zone of the process applies.
  const int64_t januaryLocal = FWPlatform::VolumeLocalTime(january);
  const int64_t julyLocal = FWPlatform::VolumeLocalTime(july);

  struct Case {
    const char* zone;
    int64_t accessed;
    int64_t modified;
  };
  // The expected value is the volume local time minus the zone's offset east of UTC at that
  // instant. The offset follows daylight saving, so CET moves by 1 hour in January and 2 in July,
  // and EST by -5 and -4 hours, giving +5 and +4.
  const Case cases[] = {
      {"UTC0", januaryLocal, julyLocal},
      {"XYZ-3", januaryLocal - 3 * 3600, julyLocal - 3 * 3600},
      {"CET-1CEST,M3.5.0,M10.5.0/3", januaryLocal - 3600, julyLocal - 2 * 3600},
      {"EST5EDT,M3.2.0,M11.1.0", januaryLocal + 5 * 3600, julyLocal + 4 * 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    // The zone is set only for this iteration.
    ScopedEnvironment zone("TZ", c.zone);
    FWNotification error;
    FWFileStatus status;
    ASSERT_TRUE(FWFile::Stat(error, path, status, TimeLocal));
    EXPECT_EQ(TimeLocal, status.timeMode);
    EXPECT_EQ(c.accessed, status.accessed);
    EXPECT_EQ(c.modified, status.modified);
  }

  // Before 1970 the local time counts as 0, which east of UTC is before 1970.
  SetTimes(path, -10 * 365 * 86400, july);
  ScopedEnvironment zone("TZ", "XYZ-3");
  FWNotification error;
  FWFileStatus status;
  ASSERT_TRUE(FWFile::Stat(error, path, status, TimeLocal));
  // An access time ten years before 1970, read under a zone 3 hours east of UTC, comes back as -1.
  EXPECT_EQ(-1, status.accessed);
}

TEST_F(FWFileTest, StatAutoAndFailures) {
  FWNotification error;
  FWFileStatus status;
  ASSERT_TRUE(FWFile::Stat(error, temp.Path(), status, TimeAuto));
  // TimeAuto takes the mode that VolumeTimeMode reports for the volume holding the path.
  EXPECT_EQ(FWFile::VolumeTimeMode(temp.Path()), status.timeMode);

  EXPECT_FALSE(FWFile::Stat(error, temp / "missing", status, TimeUtc));
  EXPECT_EQ(kFWEOperationFailed, error.GetCode());
  EXPECT_EQ("stat operation failed (No such file or directory)", error.GetMessage());

  try {
    // A mode Stat does not accept throws FWEInternal, whose message starts with the source file
    // and line.
    FWFile::Stat(error, temp.Path(), status, static_cast<FWTimeMode>(7));
    FAIL() << "no exception";
  } catch (const FWEInternal& e) {
    EXPECT_TRUE(e.GetMessage().starts_with("internal consistency error (src\\FWFile.cpp:"))
        << e.GetMessage();
  }
}

TEST_F(FWFileTest, MakeDirectoryCreatesTheMissingFolders) {
  const std::string a = temp / "a";
  ASSERT_TRUE(std::filesystem::create_directory(a));
  FWNotification error;
  // With recursive set, the missing b and c are both created below the existing a.
  EXPECT_TRUE(FWFile::MakeDirectory(error, a + "/b/c", true));
  EXPECT_TRUE(std::filesystem::is_directory(a + "/b/c"));
  // Existing folders are fine, with or without a trailing separator.
  EXPECT_TRUE(FWFile::MakeDirectory(error, a + "/b/c", true));
  EXPECT_TRUE(FWFile::MakeDirectory(error, a + "/b/c/", true));
  // "/" already exists, and a trailing separator on a missing folder ("d/") is accepted too.
  EXPECT_TRUE(FWFile::MakeDirectory(error, "/", true));
  EXPECT_TRUE(FWFile::MakeDirectory(error, a + "/d/", true));
  EXPECT_TRUE(std::filesystem::is_directory(a + "/d"));
  EXPECT_EQ(0, error.GetCode());

  // Without recursion, a single missing level below an existing folder is still created.
  EXPECT_TRUE(FWFile::MakeDirectory(error, a + "/single", false));
  EXPECT_TRUE(std::filesystem::is_directory(a + "/single"));
}

TEST_F(FWFileTest, MakeDirectoryOfARelativePath) {
  // The current folder is put back when the test ends, so later tests are not affected by the
  // change below.
  ScopedCurrentFolder restore;
  ASSERT_TRUE(FWFile::ChangeDirectory(temp.Path()));
  FWNotification error;
  // A relative path resolves against the current folder, here temp.
  EXPECT_TRUE(FWFile::MakeDirectory(error, "r/s/t", true));
  EXPECT_TRUE(std::filesystem::is_directory(temp / "r/s/t"));
}

TEST_F(FWFileTest, MakeDirectoryFailuresNameTheFolder) {
  const std::string a = temp / "a";
  ASSERT_TRUE(std::filesystem::create_directory(a));
  WriteBytes(a + "/b", "a file in the way");

  FWNotification error;
  EXPECT_FALSE(FWFile::MakeDirectory(error, a + "/b/c", true));
  EXPECT_EQ(kFWEOperationFailed, error.GetCode());
  // The recursive message names the prefix that failed, with its trailing separator, and not the
  // full path.
  EXPECT_EQ("mkdir: " + a + "/b/ operation failed (File exists)", error.GetMessage());

  // Without recursion the full path is named, and no part of it is created.
  EXPECT_FALSE(FWFile::MakeDirectory(error, a + "/x/y", false));
  EXPECT_EQ("mkdir: " + a + "/x/y operation failed (No such file or directory)",
            error.GetMessage());
  EXPECT_FALSE(std::filesystem::exists(a + "/x"));
}

TEST_F(FWFileTest, ChangeDirectory) {
  ScopedCurrentFolder restore;
  WriteBytes(temp / "plain", "x");
  EXPECT_FALSE(FWFile::ChangeDirectory(temp / "missing"));
  // A regular file is not a folder to change into, so the call fails like a missing path.
  EXPECT_FALSE(FWFile::ChangeDirectory(temp / "plain"));
  EXPECT_TRUE(FWFile::ChangeDirectory(temp.Path()));
  EXPECT_EQ(std::filesystem::path(temp.Path()), std::filesystem::current_path());
}

TEST_F(FWFileTest, SpecialFolderFollowsXdgRules) {
  const std::string home = temp / "home";
  ASSERT_TRUE(std::filesystem::create_directories(home + "/.config"));
  ScopedEnvironment homeVariable("HOME", home);

  struct Case {
    const char* name;
    std::optional<std::string> configHome;
    std::optional<std::string> userDirs;  // content of user-dirs.dirs
    bool desktopExists;
    std::string appData;
    std::string desktop;
    // An empty value stands for the home folder with a trailing "/".
    std::string documents = "";  // empty: the home folder
  };
  // Absolute XDG_CONFIG_HOME gives AppData; a relative or empty value falls back to HOME/.config/.
  // Desktop is taken from user-dirs.dirs, with $HOME expanded and \" unescaped. Without it,
  // HOME/Desktop/ is used if that folder exists, else "". A relative entry counts as missing.
  // Every result ends with "/".
  const Case cases[] = {
      {"defaults, no desktop", std::nullopt, std::nullopt, false, home + "/.config/", ""},
      {"desktop folder exists", std::nullopt, std::nullopt, true, home + "/.config/",
       home + "/Desktop/"},
      {"config home set", temp / "cfg/", std::nullopt, false, temp / "cfg/", ""},
      {"relative config home ignored", "cfg", std::nullopt, false, home + "/.config/", ""},
      {"empty config home ignored", "", std::nullopt, false, home + "/.config/", ""},
      {"user dirs below home", std::nullopt,
       "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
       true, home + "/.config/", home + "/Schreibtisch/", home + "/Dokumente/"},
      {"user dirs absolute, escaped", std::nullopt, "  XDG_DESKTOP_DIR=\"/srv/my \\\"desk\\\"\"\n",
       false, home + "/.config/", "/srv/my \"desk\"/"},
      {"user dirs at home", std::nullopt, "XDG_DESKTOP_DIR=\"$HOME/\"\n", false, home + "/.config/",
       home + "/"},
      {"user dirs invalid", std::nullopt, "XDG_DESKTOP_DIR=\"relative\"\n", true,
       home + "/.config/", home + "/Desktop/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // XDG_CONFIG_HOME takes the case's value only for this iteration.
    ScopedEnvironment configHome("XDG_CONFIG_HOME", c.configHome);
    // Each iteration removes the settings file and the Desktop folder first, so nothing carries
    // over from the case before.
    std::filesystem::remove(home + "/.config/user-dirs.dirs");
    if (c.userDirs) WriteBytes(home + "/.config/user-dirs.dirs", *c.userDirs);
    std::filesystem::remove(home + "/Desktop");
    if (c.desktopExists) std::filesystem::create_directory(home + "/Desktop");

    EXPECT_EQ(c.appData, FWFile::SpecialFolder(FWFile::kFolderAppData));
    EXPECT_EQ(c.desktop, FWFile::SpecialFolder(FWFile::kFolderDesktop));
    EXPECT_EQ(c.documents.empty() ? home + "/" : c.documents,
              FWFile::SpecialFolder(FWFile::kFolderDocuments));
  }
  // A Documents folder in the home folder stands in for a configured one.
  std::filesystem::create_directory(home + "/Documents");
  EXPECT_EQ(home + "/Documents/", FWFile::SpecialFolder(FWFile::kFolderDocuments));
  EXPECT_EQ("", FWFile::SpecialFolder(0x0026));
}

TEST_F(FWFileTest, ModulePathNamesThisProgram) {
  const std::string path = FWFile::ModulePath();
  EXPECT_TRUE(path.starts_with('/')) << path;
  // The module path is absolute and ends in the name of this test program.
  EXPECT_EQ("FWFileTest", FWFile::FileNamePart(path, FWFile::Separator));
}

TEST_F(FWFileTest, FileSystemNameOfTheVolumeHoldingThePath) {
  // The name comes from the volume holding the path, so even a path that does not exist under
  // /proc gives "proc".
  EXPECT_EQ("proc", FWFile::FileSystemName("/proc"));
  EXPECT_EQ("proc", FWFile::FileSystemName("/proc/self/status"));
  EXPECT_EQ("proc", FWFile::FileSystemName("/proc/no/such/file"));
  // The proc volume reports its times in UTC.
  EXPECT_EQ(TimeUtc, FWFile::VolumeTimeMode("/proc"));
}
