#pragma once
// FWPlatform: the operating-system services the framework builds on, one
// section per service. Only this layer calls the operating system directly;
// a port to another system means another implementation of these functions.
// This implementation is for Linux.
//
// Paths are UTF-8 byte strings, handed to the system as they are. Every
// function keeps no state of its own and may be called from any thread.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace FWPlatform {

// ---- System errors ----

// An error number of the system (errno here); 0 means success.
using ErrorCode = int;

// The code of the last failed call on this thread.
ErrorCode LastError();
// The system's message for a code: at most 1000 bytes, trimmed of white space.
std::string ErrorText(ErrorCode code);
// True when a code says that the file or one of its folders does not exist.
bool IsMissingError(ErrorCode code);

// ---- Files and folders ----

// The status of one directory entry.
struct FileEntry {
  bool isDirectory = false;
  bool readOnly = false;  // nobody may write to it
  uint64_t size = 0;
  // Seconds since 1970-01-01 UTC as the system reports them.
  int64_t accessed = 0;
  int64_t created = 0;  // birth time where recorded, else the last status change
  int64_t modified = 0;
};

// Opens a C stream with a C mode string ("rb", "wb", "ab"); other processes
// may read and write the file meanwhile. A stream that is not inheritable is
// closed in child processes. A folder is never opened. On failure answers
// null and sets error.
FILE* OpenFile(const std::string& path, const char* mode, bool inheritable, ErrorCode& error);

ErrorCode QueryEntry(const std::string& path, FileEntry& entry);
// Removes a file, also one that is marked read-only.
ErrorCode RemoveFile(const std::string& path);
// Renames or moves, replacing an existing target.
ErrorCode MoveReplacing(const std::string& from, const std::string& to);
// Renames or moves unless the target exists (EEXIST), in one step: a file
// that appears meanwhile is never replaced.
ErrorCode MoveNotReplacing(const std::string& from, const std::string& to);
ErrorCode CreateFolder(const std::string& path);
// The step of ReplaceFileContent that failed.
enum class ReplaceStep { Open, Write, Rename };
// Writes content to a new file beside path, flushes it to the disk and renames
// it over path, so that path holds either its old or its complete new content
// whatever happens meanwhile. A symbolic link keeps pointing at its target,
// whose content is replaced. A file this process may not write is refused as
// opening it for writing would refuse it. The new file keeps the permissions
// of the one it replaces, or gets those of a new file under the umask. On
// failure nothing is left behind and step names what failed.
// produce writes the content piece by piece with the writer it is given,
// which answers false once a write failed; produce should then stop. When
// produce throws, nothing is left behind and the exception goes on.
using ContentWriter = std::function<bool(std::string_view piece)>;
ErrorCode ReplaceFileContent(const std::string& path,
                             const std::function<void(const ContentWriter& write)>& produce,
                             ReplaceStep& step);
bool SetCurrentFolder(const std::string& path);
// The current folder; empty when the system cannot tell.
std::string CurrentFolder();
// A relative path made absolute against the current folder, without
// resolving links or dots; an empty path counts as ".". Empty when the
// current folder is unknown.
std::string FullPath(const std::string& relativePath);

// The user's folder for application settings: $XDG_CONFIG_HOME, else
// $HOME/.config. No trailing separator.
std::string ApplicationDataFolder();
// The user's desktop folder: XDG_DESKTOP_DIR of user-dirs.dirs in the
// settings folder, else $HOME/Desktop when it exists, else empty. No
// trailing separator.
std::string DesktopFolder();
// The user's documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs in the
// settings folder, else $HOME/Documents when it exists, else $HOME; empty
// without a home. No trailing separator.
std::string DocumentsFolder();
// The full path of the running executable; empty when unknown.
std::string ExecutablePath();

// The type name of the file system that holds the path ("ext4", "vfat",
// "tmpfs", ...); a missing path is looked up through its nearest existing
// folder. Empty when the system cannot tell.
std::string FileSystemName(const std::string& path);
// True for the file systems that store local time rather than UTC.
bool FileSystemStoresLocalTime(const std::string& name);

// ---- Memory ----

// Asks that the untouched memory of a big buffer come in huge pages where the
// system offers them: a first touch then costs one fault per 2 MiB instead of
// one per 4 KiB. Only whole huge pages inside the buffer are advised; a no-op
// for small buffers and where the system declines.
void AdviseHugePages(void* start, size_t size);
// Makes the pages of a buffer present and writable now, where the system
// can, so that its first use takes no page faults; threads may do so for
// separate parts of a buffer at once, sharing the work of zeroing them.
void PopulatePages(void* start, size_t size);
// Memory of its own for a big buffer that lives a short while, given back to
// the system whole by UnmapMemory (the heap may keep freed memory for later
// use): size bytes of zeros, or null when the system has none.
void* MapMemory(size_t size);
void UnmapMemory(void* start, size_t size);

// ---- Time zones ----

// The reverse of the conversion the system applied to a time stamp from a
// volume that stores local time: that volume's local seconds since 1970.
int64_t VolumeLocalTime(int64_t utcSeconds);
// The process's standard time-zone offset in seconds west of UTC.
int64_t StandardOffsetWest();
// True when daylight saving time is in effect at that instant.
bool IsDaylightSavingTime(int64_t utcSeconds);

}  // namespace FWPlatform
