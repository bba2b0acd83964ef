#include "FWPlatform.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

#include "FWStringUtils.h"

namespace FWPlatform {

// ---- System errors ----

namespace {

// strerror_r comes in two variants: the GNU one answers the text (which may
// live outside the buffer), the XSI one fills the buffer and answers 0.
[[maybe_unused]] const char* StrErrorText(const char* text, const char* /*buffer*/) { return text; }
[[maybe_unused]] const char* StrErrorText(int result, const char* buffer) {
  return result == 0 ? buffer : nullptr;
}

constexpr size_t kMaxErrorText = 1000;

}  // namespace

ErrorCode LastError() { return errno; }

std::string ErrorText(ErrorCode code) {
  char buffer[kMaxErrorText + 1] = {};
  const char* text = StrErrorText(strerror_r(code, buffer, sizeof buffer), buffer);
  if (text == nullptr) return "Unknown error " + std::to_string(code);
  return FWStringUtils::Trim(std::string_view(text, strnlen(text, kMaxErrorText)));
}

bool IsMissingError(ErrorCode code) { return code == ENOENT || code == ENOTDIR; }

// ---- Files and folders ----

namespace {

// A path with a NUL byte would name another file once handed to the system.
bool IsValidPath(const std::string& path) { return path.find('\0') == std::string::npos; }

ErrorCode ResultOf(int systemResult) { return systemResult == 0 ? 0 : errno; }

void DropTrailingSlashes(std::string& path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
}

// The folder that holds a path: "." for a bare name, "/" for the root.
std::string ContainingFolder(std::string path) {
  DropTrailingSlashes(path);
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The text of a symbolic link; EINVAL when the path is no link.
ErrorCode ReadLink(const std::string& path, std::string& text) {
  constexpr size_t kMaxLinkText = 32768;
  text.assign(256, '\0');
  for (;;) {
    const ssize_t length = readlink(path.c_str(), text.data(), text.size());
    if (length < 0) return errno;
    if (static_cast<size_t>(length) < text.size()) {
      text.resize(static_cast<size_t>(length));
      return 0;
    }
    if (text.size() >= kMaxLinkText) return ENAMETOOLONG;
    text.resize(text.size() * 2);
  }
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
}

// The value of one line NAME="..." of user-dirs.dirs: "$HOME" followed by a
// relative part, or an absolute path; backslash escapes one character.
std::string UserFolderValue(std::string_view quoted, const std::string& home) {
  if (quoted.empty() || quoted.front() != '"') return {};
  std::string text;
  for (size_t i = 1; i < quoted.size() && quoted[i] != '"'; ++i) {
    if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
    text += quoted[i];
  }
  constexpr std::string_view kHome = "$HOME";
  if (text.starts_with(kHome) && (text.size() == kHome.size() || text[kHome.size()] == '/')) {
    return home.empty() ? std::string() : home + text.substr(kHome.size());
  }
  return text.starts_with('/') ? text : std::string();
}

// The folder the user-dirs.dirs file names for a key; the last line wins.
std::string ConfiguredUserFolder(const std::string& file, std::string_view key,
                                 const std::string& home) {
  std::ifstream in(file);
  std::string line;
  std::string folder;
  while (std::getline(in, line)) {
    std::string_view text = line;
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    if (text.starts_with(key) && text.substr(key.size()).starts_with('=')) {
      folder = UserFolderValue(text.substr(key.size() + 1), home);
    }
  }
  return folder;
}

struct FileSystemType {
  uint32_t magic;
  const char* name;
};

// Magic numbers of statfs, as the kernel defines them (the msdos and vfat
// drivers share one, named vfat here).
constexpr FileSystemType kFileSystemTypes[] = {
    {0x00009660, "iso9660"},  {0x00001cd1, "devpts"},  {0x00004d44, "vfat"},
    {0x00006969, "nfs"},      {0x00009fa0, "proc"},    {0x0000ef53, "ext4"},
    {0x01021994, "tmpfs"},    {0x01021997, "9p"},      {0x15013346, "udf"},
    {0x2011bab0, "exfat"},    {0x2fc12fc1, "zfs"},     {0x3153464a, "jfs"},
    {0x52654973, "reiserfs"}, {0x5346544e, "ntfs"},    {0x58465342, "xfs"},
    {0x62656572, "sysfs"},    {0x63677270, "cgroup2"}, {0x65735546, "fuse"},
    {0x73717368, "squashfs"}, {0x794c7630, "overlay"}, {0x858458f6, "ramfs"},
    {0x9123683e, "btrfs"},    {0xf2f52010, "f2fs"},    {0xf995e849, "hpfs"},
    {0xfe534d42, "smb2"},     {0xff534d42, "cifs"},
};

}  // namespace

FILE* OpenFile(const std::string& path, const char* mode, bool inheritable, ErrorCode& error) {
  if (!IsValidPath(path)) {
    error = EINVAL;
    return nullptr;
  }
  // "e" opens with O_CLOEXEC, so no child process inherits the descriptor.
  const std::string fullMode = std::string(mode) + (inheritable ? "" : "e");
  FILE* file = std::fopen(path.c_str(), fullMode.c_str());
  if (file == nullptr) {
    error = errno;
    return nullptr;
  }
  struct stat info;
  if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(file);
    error = EISDIR;
    return nullptr;
  }
  error = 0;
  return file;
}

ErrorCode QueryEntry(const std::string& path, FileEntry& entry) {
  if (!IsValidPath(path)) return EINVAL;
  struct statx info;
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
    return errno;
  }
  entry.isDirectory = S_ISDIR(info.stx_mode);
  entry.readOnly = (info.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  entry.size = info.stx_size;
  entry.accessed = info.stx_atime.tv_sec;
  entry.modified = info.stx_mtime.tv_sec;
  entry.created =
      (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime.tv_sec : info.stx_ctime.tv_sec;
  return 0;
}

// Write permission on the file does not matter for removing it here.
ErrorCode RemoveFile(const std::string& path) {
  return IsValidPath(path) ? ResultOf(unlink(path.c_str())) : EINVAL;
}

ErrorCode MoveReplacing(const std::string& from, const std::string& to) {
  if (!IsValidPath(from) || !IsValidPath(to)) return EINVAL;
  return ResultOf(std::rename(from.c_str(), to.c_str()));
}

ErrorCode MoveNotReplacing(const std::string& from, const std::string& to) {
  if (!IsValidPath(from) || !IsValidPath(to)) return EINVAL;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // A file system that cannot rename without replacing can still link a
  // second name, which never replaces either.
  if (errno != EINVAL) return errno;
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  return ResultOf(unlink(from.c_str()));
}

namespace {

// The kernel's own limit of symbolic links followed in one lookup.
constexpr int kMaxLinks = 40;

// The folder part of a path with its trailing separator; empty for a bare name.
std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a path stands for once symbolic links are followed, which need not
// exist yet. Replacing the link itself would cut it off from its target.
ErrorCode FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int followed = 0; followed < kMaxLinks; ++followed) {
    std::string link;
    const ErrorCode code = ReadLink(target, link);
    if (code == EINVAL || IsMissingError(code)) return 0;  // not a link, or nothing there
    if (code != 0) return code;
    target = link.starts_with('/') ? link : FolderPart(target) + link;
  }
  return ELOOP;
}

// The permissions new files get: 0666 less the umask, read without changing
// it, since setting it even for a moment races with every other thread that
// creates a file. Where the system does not tell, the usual umask 022.
mode_t NewFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:")) {
      return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
  }
  return 0644;
}

// The permissions the replacement of path gets. An existing file must be one
// this process may open for writing (a read-only file, a folder, ...), as
// writing it in place would require; its own permissions are kept.
ErrorCode ReplacementMode(const std::string& path, mode_t& mode) {
  // Non-blocking: a FIFO without a reader must not hang here.
  const int descriptor = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    if (errno != ENOENT) return errno;
    mode = NewFileMode();
    return 0;
  }
  struct stat info;
  const ErrorCode code = ResultOf(fstat(descriptor, &info));
  close(descriptor);
  if (code == 0) mode = info.st_mode & 07777;
  return code;
}

// Writes all of content to a descriptor, retrying short writes.
ErrorCode WriteFully(int descriptor, std::string_view content) {
  size_t written = 0;
  while (written < content.size()) {
    const ssize_t result = write(descriptor, content.data() + written, content.size() - written);
    if (result < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written += static_cast<size_t>(result);
  }
  return 0;
}

}  // namespace

ErrorCode ReplaceFileContent(const std::string& path,
                             const std::function<void(const ContentWriter& write)>& produce,
                             ReplaceStep& step) {
  step = ReplaceStep::Open;
  if (!IsValidPath(path)) return EINVAL;
  std::string target;
  mode_t mode = 0;
  ErrorCode code = FollowLinks(path, target);
  if (code == 0) code = ReplacementMode(target, mode);
  if (code != 0) return code;
  const std::string folder = FolderPart(target);
  std::string temporary = folder + "." + target.substr(folder.size()) + ".XXXXXX";
  const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) return errno;

  step = ReplaceStep::Write;
  // What is written goes on to the disk while later pieces are produced, so
  // that the flush at the end waits for little more than the last of it.
  constexpr off_t kWritebackStep = off_t{4} << 20;
  off_t written = 0;
  off_t sent = 0;
  try {
    produce([descriptor, &code, &written, &sent](std::string_view piece) {
      if (code == 0) code = WriteFully(descriptor, piece);
      written += static_cast<off_t>(piece.size());
      if (code == 0 && written - sent >= kWritebackStep) {
        sync_file_range(descriptor, sent, written - sent, SYNC_FILE_RANGE_WRITE);
        sent = written;
      }
      return code == 0;
    });
  } catch (...) {
    close(descriptor);
    unlink(temporary.c_str());
    throw;
  }
  if (code == 0) code = ResultOf(fchmod(descriptor, mode));
  if (code == 0) code = ResultOf(fsync(descriptor));
  if (close(descriptor) != 0 && code == 0) code = errno;
  if (code == 0) {
    step = ReplaceStep::Rename;
    code = ResultOf(std::rename(temporary.c_str(), target.c_str()));
  }
  if (code != 0) unlink(temporary.c_str());
  return code;
}

ErrorCode CreateFolder(const std::string& path) {
  return IsValidPath(path) ? ResultOf(mkdir(path.c_str(), 0777)) : EINVAL;
}

bool SetCurrentFolder(const std::string& path) {
  return IsValidPath(path) && chdir(path.c_str()) == 0;
}

std::string CurrentFolder() {
  std::unique_ptr<char, decltype(&std::free)> folder(getcwd(nullptr, 0), &std::free);
  return folder != nullptr ? std::string(folder.get()) : std::string();
}

std::string FullPath(const std::string& relativePath) {
  std::string folder = CurrentFolder();
  if (folder.empty()) return {};
  if (folder.back() != '/') folder += '/';
  return folder + (relativePath.empty() ? std::string(".") : relativePath);
}

std::string ApplicationDataFolder() {
  // Relative values of the XDG variables are invalid and ignored.
  const char* configured = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (configured != nullptr && configured[0] == '/') {
    folder = configured;
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    folder = home + "/.config";
  }
  DropTrailingSlashes(folder);
  return folder;
}

namespace {

// The user folder named by key in user-dirs.dirs, else $HOME/fallback when
// that exists; empty when neither is there.
std::string UserFolder(const char* key, const char* fallback) {
  const std::string home = HomeFolder();
  const std::string settings = ApplicationDataFolder();
  std::string folder;
  if (!settings.empty()) folder = ConfiguredUserFolder(settings + "/user-dirs.dirs", key, home);
  if (folder.empty() && !home.empty() && IsFolder(home + "/" + fallback)) {
    folder = home + "/" + fallback;
  }
  DropTrailingSlashes(folder);
  return folder;
}

}  // namespace

std::string DesktopFolder() { return UserFolder("XDG_DESKTOP_DIR", "Desktop"); }

std::string DocumentsFolder() {
  std::string folder = UserFolder("XDG_DOCUMENTS_DIR", "Documents");
  if (folder.empty()) folder = HomeFolder();
  DropTrailingSlashes(folder);
  return folder;
}

std::string ExecutablePath() {
  std::string path;
  return ReadLink("/proc/self/exe", path) == 0 ? path : std::string();
}

std::string FileSystemName(const std::string& path) {
  if (!IsValidPath(path)) return {};
  std::string current = path.empty() ? "." : path;
  struct statfs info;
  while (statfs(current.c_str(), &info) != 0) {
    if (!IsMissingError(errno)) return {};
    std::string folder = ContainingFolder(current);
    if (folder == current) return {};
    current = std::move(folder);
  }
  const uint32_t magic = static_cast<uint32_t>(info.f_type);
  for (const FileSystemType& type : kFileSystemTypes) {
    if (type.magic == magic) return type.name;
  }
  return {};
}

bool FileSystemStoresLocalTime(const std::string& name) {
  return name == "vfat" || name == "msdos" || name == "hpfs";
}

// ---- Memory ----

void AdviseHugePages(void* start, size_t size) {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  const auto address = reinterpret_cast<uintptr_t>(start);
  const uintptr_t first = (address + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t last = (address + size) & ~(kHugePage - 1);
  if (start == nullptr || last <= first) return;
  // Advice only: a system without transparent huge pages answers EINVAL.
  madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void* MapMemory(size_t size) {
  if (size == 0) return nullptr;
  void* start = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return start == MAP_FAILED ? nullptr : start;
}

void UnmapMemory(void* start, size_t size) {
  if (start != nullptr) munmap(start, size);
}

void PopulatePages(void* start, size_t size) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto address = reinterpret_cast<uintptr_t>(start);
  const uintptr_t first = (address + page - 1) & ~(page - 1);
  const uintptr_t last = (address + size) & ~(page - 1);
  if (start == nullptr || last <= first) return;
  // Advice only: an older system answers EINVAL and faults the pages in as
  // they are first used.
  madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

// ---- Time zones ----

int64_t VolumeLocalTime(int64_t utcSeconds) {
  // The kernel's FAT driver turns the stored local times into UTC with the
  // kernel's own time-zone offset (without daylight saving time), which the
  // C library no longer reports; ask the kernel directly.
  struct timeval now;
  struct timezone zone = {};
  if (syscall(SYS_gettimeofday, &now, &zone) != 0) return utcSeconds;
  return utcSeconds - static_cast<int64_t>(zone.tz_minuteswest) * 60;
}

int64_t StandardOffsetWest() {
  tzset();
  return timezone;
}

bool IsDaylightSavingTime(int64_t utcSeconds) {
  tzset();
  const time_t instant = static_cast<time_t>(utcSeconds);
  struct tm local;
  return localtime_r(&instant, &local) != nullptr && local.tm_isdst > 0;
}

}  // namespace FWPlatform
