/*
 * Implements FWStream's throw-free reads and writes for FWFile, together with the framework's path
 * and file-system helpers. A FWFile opens lazily: Read, Seek and Write each call Open on first
 * use. Each failure they detect is stored in lastError, built with FW_NOTIFICATION as the
 * notification the matching exception would carry, for ReadAll, WriteAll or the caller to raise.
 * The static helpers are either separator-based string functions or thin wrappers over FWPlatform
 * that report failures through an FWNotification out-parameter. Stat converts volume time stamps
 * to UTC according to the volume's time mode, and MakeDirectory walks Parent and Root to create
 * missing folders outermost first.
 */
#include "FWFile.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <vector>

#include "FWException.h"
#include "FWPlatform.h"
#include "FWStringUtils.h"

namespace {

// Reads and copies go through one buffer of this size per call.
constexpr uint32_t kChunkSize = 100000;

// Absolute Windows paths from this length on get the long-path prefix; those
// longer than the maximum cannot be handed to the system at all.
constexpr size_t kLongPathThreshold = 200;
// Beyond this length LongPath answers the empty string, even with a prefix.
constexpr size_t kLongPathMaximum = 32760;
constexpr std::string_view kLongPathPrefix = "\\\\?\\";
// A UNC path keeps everything after its two leading backslashes. For example, \\srv\share\x
// becomes \\?\UNC\srv\share\x.
constexpr std::string_view kLongUncPrefix = "\\\\?\\UNC\\";

// Time stamps from this one on (2107-12-31 23:59:59 UTC) are not kept.
constexpr int64_t kTimeLimit = 4354819199;

bool IsDrivePath(std::string_view path) {
  // Needs the backslash after the colon: "C:\x" counts, but "C:" and "C:x" do not.
  return path.size() > 2 && path[1] == ':' && path[2] == '\\';
}

bool IsUncPath(std::string_view path) {
  return path.size() > 1 && path[0] == '\\' && path[1] == '\\';
}

// A time stamp of a volume that stores UTC; 0 when out of range.
int64_t UtcVolumeTime(int64_t reported) {
  // Zero, negative and too-late stamps all become 0.
  return reported > 0 && reported < kTimeLimit ? reported : 0;
}

// A time stamp of a volume that stores local time: the volume's local time
// turned into UTC with the zone's standard offset and the daylight saving
// time in effect at that instant (not now); -1 when out of range.
int64_t LocalVolumeTime(int64_t reported) {
  const int64_t local = UtcVolumeTime(FWPlatform::VolumeLocalTime(reported));
  // The local stamp plus the zone's standard offset west of UTC. For example, local 1000000 with
  // offset -3600 gives 996400, which becomes 992800 when daylight saving time holds at 992800.
  int64_t utc = local + FWPlatform::StandardOffsetWest();
  if (FWPlatform::IsDaylightSavingTime(utc - 3600)) utc -= 3600;
  return utc < 0 || utc >= kTimeLimit ? -1 : utc;
}

}  // namespace

// ---- FWStream ----

std::string FWStream::ReadAll(bool throwOnError) {
  std::string content;
  // Count kAll reads to the end, and offset kAll starts at the current position without seeking.
  if (Read(content, kAll, kAll)) return content;
  // Uses the site of ReadAll itself, so the raised exception points here, not at the caller.
  if (throwOnError) ThrowLastError(FWSourcePath(__FILE__), __LINE__);
  return {};
}

void FWStream::WriteAll(const std::string& data) {
  if (!Write(data)) ThrowLastError(FWSourcePath(__FILE__), __LINE__);
}

void FWStream::ThrowLastError(const std::string& file, int32_t line) const {
  // RaiseException throws the subclass that matches lastError's code, so a stored FWECantOpen
  // comes back out as FWECantOpen.
  RaiseException(file, line, lastError);
}

// ---- FWFile: the stream ----

FWFile::FWFile(std::string path, FWFileMode mode, bool inheritable)
    : inheritable(inheritable), mode(mode), path(std::move(path)) {}

FWFile::~FWFile() { Close(); }

void FWFile::Close() {
  // Makes Close safe to repeat; the destructor relies on this after an explicit Close.
  if (handle == nullptr) return;
  std::fclose(handle);
  handle = nullptr;
}

bool FWFile::Open() {
  // An open handle is reused, so lazy opening happens only once per open period.
  if (handle != nullptr) return true;
  const bool reading = mode == ModeRead;
  // Append and write both report as "write" on failure. "wb" truncates an existing file, while
  // "ab" keeps its content.
  const char* cMode = reading ? "rb" : mode == ModeWrite ? "wb" : "ab";
  FWPlatform::ErrorCode error = 0;
  handle = FWPlatform::OpenFile(path, cMode, inheritable, error);
  if (handle == nullptr) {
    lastError = FW_NOTIFICATION(FWECantOpen, path, reading ? "read" : "write",
                                FWPlatform::ErrorText(error));
    return false;
  }
  // Unbuffered, every Write reaches the system at once, so a full disk is
  // reported by the Write that met it instead of being lost when closing.
  if (!reading) std::setvbuf(handle, nullptr, _IONBF, 0);
  return true;
}

bool FWFile::Read(std::string& out, uint32_t count, uint32_t offset) {
  // A read-mode file with a path can be opened here; otherwise reading is refused before anything
  // is touched.
  if (mode != ModeRead || (handle == nullptr && path.empty())) {
    lastError = FW_NOTIFICATION(FWEOperationNotAvailable, "read");
    return false;
  }
  if (!Open()) return false;
  // The offset is cast to int32_t for Seek, so Seek's own failure (FWESizeExceeded) is what
  // reports a bad offset.
  if (offset != kAll && !Seek(static_cast<int32_t>(offset), false)) return false;
  // A zero count still opens the file and performs any seek.
  if (count == 0) return true;

  // Straight into out: into the room it has reserved, else a chunk at a time.
  // kAll reads to the end, however large the file.
  uint64_t left = count == kAll ? UINT64_MAX : count;
  while (left > 0) {
    // Each pass asks for the smaller of what is left and the spare capacity, or kChunkSize when
    // there is no spare room. For example, count 250 on a string with no spare room asks for 250.
    const size_t room = out.capacity() - out.size();
    const size_t wanted =
        static_cast<size_t>(std::min<uint64_t>(left, room > 0 ? room : kChunkSize));
    const size_t size = out.size();
    out.resize(size + wanted);
    const size_t got = std::fread(out.data() + size, 1, wanted, handle);
    // Shrinks back to the bytes actually read, so out never keeps unread filler.
    out.resize(size + got);
    left -= got;
    if (got == wanted) continue;
    // Fewer bytes than asked for: the end of the file, or a failing device,
    // which must not pass for the end.
    if (std::ferror(handle)) {
      lastError = FW_NOTIFICATION(FWEOperationFailed, "read", FWPlatform::ErrorText(errno));
      // Clears the stream's error flag so the next call does not meet it again.
      std::clearerr(handle);
      return false;
    }
    break;
  }
  return true;
}

bool FWFile::Seek(int32_t position, bool fromEnd) {
  // Seeking is allowed only on read-mode files, and always needs a path.
  if (mode != ModeRead || path.empty()) {
    lastError = FW_NOTIFICATION(FWEOperationNotAvailable, "seek");
    return false;
  }
  if (!Open()) return false;
  // With fromEnd, position counts back from the end: position 10 lands 10 bytes before the end.
  const int result = fromEnd ? std::fseek(handle, -static_cast<long>(position), SEEK_END)
                             : std::fseek(handle, position, SEEK_SET);
  if (result != 0) {
    lastError = FW_NOTIFICATION(FWESizeExceeded, path);
    return false;
  }
  return true;
}

// Answers 0 while the file is closed, the same as a start position.
int32_t FWFile::Tell() { return handle != nullptr ? static_cast<int32_t>(std::ftell(handle)) : 0; }

bool FWFile::Write(const std::string& data) {
  if (mode == ModeRead || (handle == nullptr && path.empty())) {
    lastError = FW_NOTIFICATION(FWEOperationNotAvailable, "write");
    return false;
  }
  if (!Open()) return false;
  // A short write is a failure; the file is unbuffered, so errno comes from the write itself.
  if (std::fwrite(data.data(), 1, data.size(), handle) < data.size()) {
    lastError = FW_NOTIFICATION(FWEOperationFailed, "write", FWPlatform::ErrorText(errno));
    std::clearerr(handle);
    return false;
  }
  return true;
}

bool FWFile::WriteFrom(FWStream& source) {
  std::string buffer;
  for (;;) {
    buffer.clear();
    // Reads at most kChunkSize bytes per pass from source's current position.
    if (!source.Read(buffer, kChunkSize, kAll)) {
      lastError = source.GetLastError();
      return false;
    }
    // The final empty chunk is written too, so even an empty source opens, and in write mode
    // truncates, this file.
    if (!Write(buffer)) return false;
    // An empty read marks the end of the source.
    if (buffer.empty()) return true;
  }
}

// ---- FWFile: paths ----

bool FWFile::IsAbsolute(const std::string& path) {
  return path.starts_with('/') || IsDrivePath(path) || IsUncPath(path);
}

std::string FWFile::LongPath(const std::string& path) {
  const bool drive = IsDrivePath(path);
  if (!(drive || IsUncPath(path)) || path.size() < kLongPathThreshold ||
      path.starts_with(kLongPathPrefix)) {
    return path;
  }
  // Checked only for absolute paths at or above the threshold that have no prefix yet.
  if (path.size() > kLongPathMaximum) return {};
  if (drive) return std::string(kLongPathPrefix) + path;
  return std::string(kLongUncPrefix) + path.substr(2);
}

std::string FWFile::DirectoryPart(const std::string& path, char separator) {
  const size_t last = path.rfind(separator);
  // Keeps the trailing separator: "a/b/c.txt" gives "a/b/", and a bare name gives "".
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

std::string FWFile::FileNamePart(const std::string& path, char separator) {
  const size_t last = path.rfind(separator);
  return last == std::string::npos ? path : path.substr(last + 1);
}

std::string FWFile::Extension(const std::string& path, char separator) {
  const std::string name = FileNamePart(path, separator);
  const size_t dot = name.rfind('.');
  // Includes the dot and uses only the last one: "x.tar.gz" gives ".gz", and ".profile" gives
  // ".profile".
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string FWFile::BaseName(const std::string& path, char separator) {
  const std::string name = FileNamePart(path, separator);
  // With no dot, rfind gives npos and the whole name is kept: "c.txt" gives "c", and "c" stays
  // "c".
  return name.substr(0, name.rfind('.'));
}

std::string FWFile::WithSeparator(const std::string& path, char separator) {
  if (path.empty() || path.back() == separator) return path;
  return path + separator;
}

std::string FWFile::WithoutSeparator(const std::string& path, char separator) {
  // A root keeps its separator, so "/" stays "/" while "/a/b/" becomes "/a/b".
  if (path.empty() || path.back() != separator || path == Root(path)) return path;
  return path.substr(0, path.size() - 1);
}

std::string FWFile::Root(const std::string& path) {
  // Relative paths are first resolved by FWPlatform::FullPath, so the answer depends on the
  // current folder.
  const std::string full = IsAbsolute(path) ? path : FWPlatform::FullPath(path);
  if (full.starts_with('/')) return "/";
  // The drive letter is upper-cased: "c:\x" gives "C:\".
  if (full.size() > 2 && full[1] == ':') return FWStringUtils::ToUpper(full.substr(0, 1)) + ":\\";
  // \\server\share\ : up to the backslash after the share.
  const size_t first = full.find('\\', 2);
  if (first == std::string::npos) return {};
  const size_t second = full.find('\\', first + 1);
  // "\\srv\share\dir" gives "\\srv\share\", but "\\srv\share" with no backslash after the share
  // gives "".
  return second == std::string::npos ? std::string() : full.substr(0, second + 1);
}

std::string FWFile::Parent(const std::string& path, char separator) {
  // A root has no parent. The empty answer is what ends MakeDirectory's upward walk.
  if (path == Root(path)) return {};
  // "/a/b/" gives "/a/", and "/a" gives "/".
  return DirectoryPart(WithoutSeparator(path, separator), separator);
}

// ---- FWFile: the file system ----

bool FWFile::Delete(FWNotification& error, const std::string& path, bool ignoreMissing) {
  const FWPlatform::ErrorCode code = FWPlatform::RemoveFile(path);
  // With ignoreMissing, deleting a path that is already gone counts as success.
  if (code == 0 || (ignoreMissing && FWPlatform::IsMissingError(code))) return true;
  error = FW_NOTIFICATION(FWEOperationFailed, "delete", FWPlatform::ErrorText(code));
  return false;
}

bool FWFile::Rename(FWNotification& error, const std::string& from, const std::string& to) {
  const FWPlatform::ErrorCode code = FWPlatform::MoveReplacing(from, to);
  if (code == 0) return true;
  error = FW_NOTIFICATION(FWEOperationFailed, "rename", FWPlatform::ErrorText(code));
  return false;
}

bool FWFile::RenameNotReplacing(FWNotification& error, const std::string& from,
                                const std::string& to) {
  const FWPlatform::ErrorCode code = FWPlatform::MoveNotReplacing(from, to);
  if (code == 0) return true;
  error = FW_NOTIFICATION(FWEOperationFailed, "rename", FWPlatform::ErrorText(code));
  return false;
}

bool FWFile::ReplaceContent(FWNotification& error, const std::string& path,
                            const std::string& content) {
  // The whole content goes to the writer as one piece.
  return ReplaceContent(error, path, [&content](const ContentWriter& write) { write(content); });
}

bool FWFile::ReplaceContent(FWNotification& error, const std::string& path,
                            const std::function<void(const ContentWriter& write)>& produce) {
  // FWPlatform::ReplaceFileContent sets step to the stage it reached, and that stage decides which
  // error class is reported.
  FWPlatform::ReplaceStep step = FWPlatform::ReplaceStep::Open;
  const FWPlatform::ErrorCode code = FWPlatform::ReplaceFileContent(path, produce, step);
  if (code == 0) return true;
  const std::string reason = FWPlatform::ErrorText(code);
  switch (step) {
    case FWPlatform::ReplaceStep::Open:
      error = FW_NOTIFICATION(FWECantOpen, path, "write", reason);
      break;
    case FWPlatform::ReplaceStep::Write:
      error = FW_NOTIFICATION(FWEOperationFailed, "write", reason);
      break;
    case FWPlatform::ReplaceStep::Rename:
      error = FW_NOTIFICATION(FWEOperationFailed, "rename", reason);
      break;
  }
  return false;
}

bool FWFile::IsMissing(const std::string& path) {
  FWPlatform::FileEntry entry;
  // Only an error that IsMissingError accepts answers true, so an error it does not accept answers
  // false.
  return FWPlatform::IsMissingError(FWPlatform::QueryEntry(path, entry));
}

bool FWFile::Stat(FWNotification& error, const std::string& path, FWFileStatus& status,
                  FWTimeMode timeMode) {
  FWPlatform::FileEntry entry;
  const FWPlatform::ErrorCode code =
      FWPlatform::QueryEntry(WithoutSeparator(path, Separator), entry);
  if (code != 0) {
    error = FW_NOTIFICATION(FWEOperationFailed, "stat", FWPlatform::ErrorText(code));
    return false;
  }
  // TimeAuto is resolved from the volume's file-system name, and status records the mode actually
  // used.
  if (timeMode == TimeAuto) timeMode = VolumeTimeMode(path);
  status.readOnly = entry.readOnly;
  status.size = entry.size;
  status.timeMode = timeMode;
  status.isFile = !entry.isDirectory;
  switch (timeMode) {
    case TimeUtc:
      status.accessed = UtcVolumeTime(entry.accessed);
      status.created = UtcVolumeTime(entry.created);
      status.modified = UtcVolumeTime(entry.modified);
      break;
    case TimeLocal:
      status.accessed = LocalVolumeTime(entry.accessed);
      status.created = LocalVolumeTime(entry.created);
      status.modified = LocalVolumeTime(entry.modified);
      break;
    case TimeNone:
      // TimeNone skips the conversion and marks all three stamps as unknown.
      status.accessed = status.created = status.modified = -1;
      break;
    default:
      // Reached only for a timeMode value outside the four enumerators.
      FW_THROW(FWEInternal, FW_HERE);
  }
  return true;
}

bool FWFile::MakeDirectory(FWNotification& error, const std::string& path, bool recursive) {
  // The folders to create, innermost first.
  std::vector<std::string> missing;
  if (!recursive) {
    missing.push_back(path);
  } else {
    const std::string root = Root(path);
    FWNotification ignored;
    FWFileStatus status;
    for (std::string current = path; !current.empty() && current != root;
         current = Parent(current, Separator)) {
      if (Stat(ignored, current, status, TimeNone) && !status.isFile) break;
      missing.push_back(current);
    }
  }
  // Creates outermost first. For example, "/a/b/c" with only "/a" present lists "/a/b/c" then
  // "/a/b", and creates "/a/b" before "/a/b/c".
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    const FWPlatform::ErrorCode code = FWPlatform::CreateFolder(*folder);
    if (code != 0) {
      // Names the folder that failed; folders already created stay in place.
      error = FW_NOTIFICATION(FWEOperationFailed, "mkdir: " + *folder, FWPlatform::ErrorText(code));
      return false;
    }
  }
  return true;
}

bool FWFile::ChangeDirectory(const std::string& path) { return FWPlatform::SetCurrentFolder(path); }

std::string FWFile::SpecialFolder(int folder) {
  switch (folder) {
    case kFolderAppData:
      return WithSeparator(FWPlatform::ApplicationDataFolder(), Separator);
    case kFolderDesktop:
      return WithSeparator(FWPlatform::DesktopFolder(), Separator);
    case kFolderDocuments:
      return WithSeparator(FWPlatform::DocumentsFolder(), Separator);
    default:
      // Any other number, including an unknown shell folder, answers "" rather than failing.
      return {};
  }
}

std::string FWFile::ModulePath() { return FWPlatform::ExecutablePath(); }

// The volume is the mounted file system that holds the path itself; on this
// platform the root "/" may hold others mounted below it.
std::string FWFile::FileSystemName(const std::string& path) {
  constexpr size_t kMaxNameLength = 32;
  // The name is cut to at most 32 characters before VolumeTimeMode compares it.
  return FWPlatform::FileSystemName(path).substr(0, kMaxNameLength);
}

FWTimeMode FWFile::VolumeTimeMode(const std::string& path) {
  return FWPlatform::FileSystemStoresLocalTime(FileSystemName(path)) ? TimeLocal : TimeUtc;
}
