/*
 * Formats notifications and texts into time-stamped lines and appends them, under one lock, to a
 * rotating log file and a bounded memory text. Write is the single path: it takes the time,
 * rotates when a size or age limit is reached, formats the line, then appends it to each target.
 * SetFilePath dates an existing file by parsing its first time stamp back. The atomic active flag
 * is refreshed after each change of file or memory limit, so Write can return before locking when
 * there is no target.
 */
#include "FWLogStream.h"

#include <ctime>

#include "FWFile.h"
#include "FWStringConverter.h"
#include "FWStringUtils.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Enough of a log file to hold its first line's time stamp.
constexpr uint32_t kFirstLineLength = 1024;

// Seconds since 1970 as the local wall clock reads them, so that differences
// count calendar days across daylight-saving changes.
int64_t LocalSeconds(int64_t time) {
  // Adding the zone offset in effect at that moment, daylight saving included, makes local
  // midnights lie exactly 86400 apart even across a 23-hour day, so differences divide into whole
  // days.
  const time_t value = static_cast<time_t>(time);
  struct tm local = {};
  if (localtime_r(&value, &local) == nullptr) return time;
  return time + local.tm_gmtoff;
}

int64_t StartOfLocalDay(int64_t time) {
  const time_t value = static_cast<time_t>(time);
  struct tm local = {};
  if (localtime_r(&value, &local) == nullptr) return time;
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  // -1 lets mktime decide whether daylight saving applies at midnight, which can differ from the
  // hour converted.
  local.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&local));
}

size_t CountWords(std::string_view text) {
  size_t words = 0;
  bool inWord = false;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\t';
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  return words;
}

// The first count blank-separated words of text, with the blanks between them.
std::string_view FirstWords(std::string_view text, size_t count) {
  if (count == 0) return {};
  // A word is counted when the blank after it is reached: for "a b  c" and count 2 the result is
  // "a b". With fewer words than count, the whole text is returned, including a last word that is
  // not followed by a blank.
  size_t words = 0;
  bool inWord = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool blank = text[i] == ' ' || text[i] == '\t';
    if (blank && inWord && ++words == count) return text.substr(0, i);
    inWord = !blank;
  }
  return text;
}

}  // namespace

FWLogStream::FWLogStream() = default;
FWLogStream::~FWLogStream() = default;

FWLogStream& FWLogStream::Instance() {
  static FWLogStream stream;
  return stream;
}

std::string_view FWLogStream::SeverityPrefix(int32_t severity) {
  switch (severity) {
    case FWNotification::FatalError:
      return "FATAL ERROR";
    case FWNotification::Error:
      return "ERROR";
    case FWNotification::Warning:
      return "WARNING";
    case FWNotification::Debug:
      return "DEBUG";
    case FWNotification::Trace:
      return "TRACE";
    default:
      return {};
  }
}

void FWLogStream::Log(const FWNotification& notification) noexcept {
  Write(SeverityPrefix(notification.severity), notification.message);
}

void FWLogStream::Log(std::string_view text) noexcept { Write({}, text); }

void FWLogStream::Write(std::string_view prefix, std::string_view text) noexcept {
  // Checked before locking. A line that passes while the targets are being removed still finds
  // them under the lock, and writes nowhere.
  if (!active.load(std::memory_order_acquire)) return;
  try {
    std::lock_guard<std::mutex> guard(lock);
    // Taken under the lock, so stamps and rotation follow the order in which lines are written;
    // NeedsRotation, Rotate and FormatLine read now.
    now = static_cast<int64_t>(std::time(nullptr));
    // Rotating first puts the line that reaches a limit into the new file.
    if (NeedsRotation()) Rotate();
    const std::string line = FormatLine(prefix, text);
    if (file) {
      bytesWritten += static_cast<int64_t>(line.size());
      file->Write(line);
    }
    if (memoryLimit > 0) {
      memoryChanged = true;
      memoryLog += line;
      TrimMemoryLog();
    }
  } catch (...) {
    // Logging never raises; the line is lost.
  }
}

std::string FWLogStream::FormatLine(std::string_view prefix, std::string_view text) const {
  std::string body = FWStringUtils::EscapeNonPrintable(FWStringUtils::NormalizeLineBreaks(text));
  FWStringUtils::StripTrailingLf(body);
  // With prefix "ERROR" the header is the stamp, a blank and "ERROR: "; an empty prefix leaves the
  // stamp and one blank.
  std::string header = Converter().FormatTime(now, DateFormat());
  header += ' ';
  header += prefix;
  if (!prefix.empty()) header += ": ";
  return FWStringUtils::PrefixLines(body, header) + '\n';
}

const FWStringConverter& FWLogStream::Converter() const {
  return converter != nullptr ? *converter : FWStringConverter::Default();
}

std::string FWLogStream::DateFormat() const {
  return dateFormat.empty() ? Converter().GetDateTimeFormat() : dateFormat;
}

bool FWLogStream::NeedsRotation() const {
  if (!file) return false;
  if (maximumSize > 0 && bytesWritten >= maximumSize) return true;
  // Counts from fileDay, the start of a local day. With maximumAge 1, a file begun at any hour of
  // one day rotates at the first line written after the next local midnight.
  return maximumAge > 0 &&
         (LocalSeconds(now) - LocalSeconds(fileDay)) / kSecondsPerDay >= maximumAge;
}

void FWLogStream::Rotate() {
  // Closed before the rename. Errors from the delete and the rename are collected in a local
  // notification and not acted on.
  file.reset();
  const std::string kept = filePath + "~";
  FWNotification error;
  FWFile::Delete(error, kept, true);
  FWFile::Rename(error, filePath, kept);
  bytesWritten = 0;
  fileDay = StartOfLocalDay(now);
  OpenFile();
  // OpenFile may fail; the flag then stays on only while the memory log is kept.
  UpdateActive();
}

bool FWLogStream::OpenFile() {
  file = std::make_unique<FWFile>(filePath, ModeAppend, false);
  // Writing nothing opens the file, so a path that cannot be opened is known now.
  if (!file->Write(std::string())) file.reset();
  return file != nullptr;
}

int64_t FWLogStream::FirstTimeStamp() const {
  FWFile reader(filePath, ModeRead, false);
  std::string start;
  if (!reader.Read(start, kFirstLineLength, 0)) return 0;
  const std::string_view firstLine = std::string_view(start).substr(0, start.find('\n'));
  // A time stamp has as many words as a formatted sample, and is only taken
  // when it formats back to the same text.
  const std::string format = DateFormat();
  // Formatting the current time shows how many words a stamp spans. For example, a date and a time
  // separated by a blank span two words.
  const size_t words = CountWords(Converter().FormatTime(std::time(nullptr), format));
  const std::string_view text = FirstWords(firstLine, words);
  const int64_t stamp = Converter().ParseTime(text, format);
  // The round trip rejects a parse that succeeded on text written in another format.
  return stamp > 0 && Converter().FormatTime(stamp, format) == text ? stamp : 0;
}

void FWLogStream::TrimMemoryLog() {
  // Trimming waits until the text exceeds twice the limit. Example: limit 100 and size 250 cut at
  // the first line break at or after byte 150, leaving under 100 bytes of whole lines. Without
  // such a break, the last 100 bytes remain.
  if (memoryLog.size() <= 2 * memoryLimit) return;
  const size_t lineEnd = memoryLog.find('\n', memoryLog.size() - memoryLimit);
  if (lineEnd != std::string::npos) {
    memoryLog.erase(0, lineEnd + 1);
  } else {
    memoryLog.erase(0, memoryLog.size() - memoryLimit);
  }
}

void FWLogStream::UpdateActive() {
  active.store(file != nullptr || memoryLimit > 0, std::memory_order_release);
}

bool FWLogStream::SetFilePath(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock);
  file.reset();
  filePath = path;
  bytesWritten = 0;
  if (!filePath.empty()) {
    FWNotification error;
    FWFileStatus status;
    // Size and first stamp are read before OpenFile, which can create the file.
    const bool exists = FWFile::Stat(error, filePath, status, TimeUtc) && status.isFile;
    const int64_t begun = exists && status.size > 0 ? FirstTimeStamp() : 0;
    if (OpenFile()) {
      // Only reached when the open succeeds; after a failed open, bytesWritten stays 0 and fileDay
      // keeps its value.
      bytesWritten = exists ? static_cast<int64_t>(status.size) : 0;
      fileDay = StartOfLocalDay(begun > 0 ? begun : static_cast<int64_t>(std::time(nullptr)));
    }
  }
  UpdateActive();
  return file != nullptr;
}

void FWLogStream::SetMemoryLimit(size_t limit) {
  std::lock_guard<std::mutex> guard(lock);
  memoryLimit = limit;
  UpdateActive();
}

void FWLogStream::SetMaximumSize(int64_t bytes) {
  std::lock_guard<std::mutex> guard(lock);
  maximumSize = bytes;
}

void FWLogStream::SetMaximumAge(int32_t days) {
  std::lock_guard<std::mutex> guard(lock);
  maximumAge = days;
}

void FWLogStream::SetDateFormat(const std::string& format) {
  std::lock_guard<std::mutex> guard(lock);
  dateFormat = format;
}

void FWLogStream::SetConverter(const FWStringConverter* newConverter) {
  std::lock_guard<std::mutex> guard(lock);
  converter = newConverter;
}

std::string FWLogStream::GetMemoryLog() const {
  std::lock_guard<std::mutex> guard(lock);
  return memoryLog;
}

bool FWLogStream::TakeMemoryChanged() {
  std::lock_guard<std::mutex> guard(lock);
  const bool changed = memoryChanged;
  memoryChanged = false;
  return changed;
}
