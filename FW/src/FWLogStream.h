#pragma once
// FWLogStream: writes notifications and plain texts as time-stamped lines to
// a log file, to a text kept in memory, or to both. The file is rotated by
// size or age: the old file is kept as its path followed by "~".
//
// One process-wide stream (Instance) serves the program; tests make their own.
// The stream is inactive until a file or a positive memory limit is set, and
// an inactive stream returns from Log at once without taking its lock.
// Logging never raises: a line that cannot be written is lost.
//
// Thread rules: any thread may log, configure or read the memory log; one
// lock serialises them. A converter given to SetConverter must outlive the
// stream or be replaced first.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "FWNotification.h"

class FWFile;
class FWStringConverter;

class FWLogStream {
 public:
  FWLogStream();
  ~FWLogStream();
  FWLogStream(const FWLogStream&) = delete;
  FWLogStream& operator=(const FWLogStream&) = delete;

  // The process-wide stream, created on first use and destroyed at exit.
  static FWLogStream& Instance();

  // The line prefix of a severity: "FATAL ERROR", "ERROR", "WARNING", "DEBUG"
  // or "TRACE"; empty for Exception, Event and unknown values.
  static std::string_view SeverityPrefix(int32_t severity);

  // The notification's message after its severity's prefix and ": ".
  void Log(const FWNotification& notification) noexcept;
  // The text without a prefix.
  void Log(std::string_view text) noexcept;

  // Opens path for appending, closing the file open before; an empty path
  // only closes. An existing file keeps growing: its size counts towards the
  // size limit and the time stamp that starts it dates it for the age limit.
  // Answers whether a file is open now.
  bool SetFilePath(const std::string& path);
  // The memory log is trimmed towards this many bytes; 0 stops it.
  void SetMemoryLimit(size_t limit);
  // Rotation limits; 0 or less disables each. By default files are rotated
  // at 2147483647 bytes and never by age.
  void SetMaximumSize(int64_t bytes);
  void SetMaximumAge(int32_t days);
  // strftime format of the time stamps; empty uses the converter's
  // date-and-time format.
  void SetDateFormat(const std::string& format);
  // The converter of the time stamps, not owned; null uses the process-wide
  // default converter.
  void SetConverter(const FWStringConverter* converter);

  std::string GetMemoryLog() const;
  // Whether lines were added to the memory log since the last call; clears
  // the mark.
  bool TakeMemoryChanged();

 private:
  void Write(std::string_view prefix, std::string_view text) noexcept;
  std::string FormatLine(std::string_view prefix, std::string_view text) const;
  const FWStringConverter& Converter() const;
  std::string DateFormat() const;
  bool NeedsRotation() const;
  void Rotate();
  bool OpenFile();
  // The time stamp at the start of the file's first line; 0 when unreadable.
  int64_t FirstTimeStamp() const;
  void TrimMemoryLog();
  void UpdateActive();

  mutable std::mutex lock;
  // True while a file is open or the memory limit is positive; read without
  // the lock so that an inactive stream costs nothing.
  std::atomic<bool> active{false};

  std::unique_ptr<FWFile> file;  // null while no file is open
  std::string filePath;
  int64_t bytesWritten = 0;
  int64_t fileDay = 0;  // start of the local day the current file was begun
  std::string memoryLog;
  size_t memoryLimit = 0;
  bool memoryChanged = false;
  int64_t now = 0;  // time of the last write
  std::string dateFormat;
  int32_t maximumAge = 0;
  int64_t maximumSize = 2147483647;
  const FWStringConverter* converter = nullptr;  // not owned
};
