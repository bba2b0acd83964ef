#pragma once
// FWStream, the abstract byte stream, and FWFile, its implementation over a
// C library stream, with the framework's path and file-system operations.
//
// Stream operations never throw: each answers true or false and on failure
// replaces lastError, which the caller may inspect or raise. A stream is used
// by one thread at a time. The static operations keep no shared state.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "FWNotification.h"

class FWStream {
 public:
  // "All bits set" for Read's count (everything) and offset (current position).
  static constexpr uint32_t kAll = 0xFFFFFFFFu;

  FWStream() = default;
  virtual ~FWStream() = default;
  FWStream(const FWStream&) = delete;
  FWStream& operator=(const FWStream&) = delete;

  // Appends up to count bytes to out, after seeking to offset unless kAll.
  virtual bool Read(std::string& out, uint32_t count, uint32_t offset) = 0;
  // Absolute position, or that many bytes before the end when fromEnd.
  virtual bool Seek(int32_t position, bool fromEnd) = 0;
  virtual int32_t Tell() = 0;
  virtual bool Write(const std::string& data) = 0;

  // Everything from the current position. On failure raises lastError when
  // throwOnError, else answers the empty string and keeps the error.
  std::string ReadAll(bool throwOnError);
  // Write, raising lastError when it fails.
  void WriteAll(const std::string& data);

  FWNotification GetLastError() const { return lastError; }
  [[noreturn]] void ThrowLastError(const std::string& file, int32_t line) const;

 protected:
  FWNotification lastError;
};

enum FWFileMode : int { ModeAppend = 0, ModeWrite = 1, ModeRead = 2 };

enum FWTimeMode : int { TimeAuto = 0, TimeUtc = 1, TimeLocal = 2, TimeNone = 3 };

struct FWFileStatus {
  int64_t accessed = 0;  // seconds since 1970-01-01 UTC
  int64_t created = 0;
  int64_t modified = 0;
  bool readOnly = false;
  uint64_t size = 0;
  int timeMode = TimeUtc;
  bool isFile = true;  // false for a directory
};

class FWFile : public FWStream {
 public:
  // The separator callers pass to the path functions on this platform.
  static constexpr char Separator = '/';

  // Stores the arguments; the file opens on first use.
  FWFile(std::string path, FWFileMode mode, bool inheritable);
  ~FWFile() override;

  bool Read(std::string& out, uint32_t count, uint32_t offset) override;
  bool Seek(int32_t position, bool fromEnd) override;
  int32_t Tell() override;
  bool Write(const std::string& data) override;
  // Copies the rest of source into this file.
  virtual bool WriteFrom(FWStream& source);

  void Close();
  static std::string ContentType() { return "application/octet-stream"; }

  // Path operations: pure string functions.
  static bool IsAbsolute(const std::string& path);
  static std::string LongPath(const std::string& path);
  static std::string DirectoryPart(const std::string& path, char separator);
  static std::string FileNamePart(const std::string& path, char separator);
  static std::string Extension(const std::string& path, char separator);
  static std::string BaseName(const std::string& path, char separator);
  static std::string WithSeparator(const std::string& path, char separator);
  static std::string WithoutSeparator(const std::string& path, char separator);
  static std::string Root(const std::string& path);
  static std::string Parent(const std::string& path, char separator);

  // File-system operations; those that can fail fill error and answer false.
  static bool Delete(FWNotification& error, const std::string& path, bool ignoreMissing);
  static bool Rename(FWNotification& error, const std::string& from, const std::string& to);
  // Rename that fails with "rename operation failed (File exists)" when to
  // exists, which then stays as it is.
  static bool RenameNotReplacing(FWNotification& error, const std::string& from,
                                 const std::string& to);
  // Replaces the whole content of a file so that a failure part-way (a full
  // disk, a crash) leaves the old content in place: the new content goes to a
  // temporary file beside it, which is then renamed over it. A symbolic link
  // stays and its target gets the content; the file keeps its permissions.
  // Fails, changing nothing, as writing the file in place would:
  //   FWECantOpen         "Cannot open file <path> mode=write (<reason>)" when
  //                       the file (or the temporary one) cannot be created or
  //                       written, a read-only file or a folder for example;
  //   FWEOperationFailed  "write operation failed (<reason>)" when the content
  //                       does not fit, "rename operation failed (<reason>)".
  static bool ReplaceContent(FWNotification& error, const std::string& path,
                             const std::string& content);
  using ContentWriter = std::function<bool(std::string_view piece)>;
  // The same with content that produce writes piece by piece with the
  // writer it is given, so that a big content need never be whole in
  // memory. The writer answers false once a write failed, and produce should
  // then stop. When produce throws, the file stays as it was and the
  // exception goes on.
  static bool ReplaceContent(FWNotification& error, const std::string& path,
                             const std::function<void(const ContentWriter& write)>& produce);
  // True when the path, or one of its folders, does not exist; a symbolic
  // link to nothing counts as missing.
  static bool IsMissing(const std::string& path);
  static bool Stat(FWNotification& error, const std::string& path, FWFileStatus& status,
                   FWTimeMode timeMode);
  static bool MakeDirectory(FWNotification& error, const std::string& path, bool recursive);
  static bool ChangeDirectory(const std::string& path);
  // Special-folder numbers as the shell knows them.
  static constexpr int kFolderDesktop = 0x0000;
  static constexpr int kFolderDocuments = 0x0005;
  static constexpr int kFolderAppData = 0x001A;
  // The folder with a trailing separator; empty when the system has none.
  static std::string SpecialFolder(int folder);
  static std::string ModulePath();
  static std::string FileSystemName(const std::string& path);
  static FWTimeMode VolumeTimeMode(const std::string& path);

 private:
  bool Open();

  bool inheritable;
  FWFileMode mode;
  FILE* handle = nullptr;  // owned; null while closed
  std::string path;
};
