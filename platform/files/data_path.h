#pragma once
// Data paths as the game writes them ("..\Data\SCP\Global.scp", mixed case, '\' or '/') turned
// into real paths on a case-sensitive file system. Every file the program opens goes through here.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <string_view>

namespace platform {

// '\' becomes '/', and each component that exists is matched without regard to case (an exact
// match first, otherwise the first matching name in byte order). Components that do not exist
// are kept as written, so a file created through the result lands in the existing folders.
// Components that exist as written cost one call for all of them, so a path costs the same
// calls wherever the folders above it stand.
std::filesystem::path ResolveDataPath(std::string_view dataPath);
// A data name below `root`, as data names are opened: the name's components ('\' or '/') put
// under the root and resolved as ResolveDataPath resolves them, the root's own as written. A name
// stays inside its root: "." is passed over and ".." steps back over the name's component before
// it, never above the root, so a name that climbs out of it ("..\..\etc\hostname",
// "Scp\..\..\x") names nothing there (nullopt), whatever its separators or case.
std::optional<std::filesystem::path> ResolveDataName(std::string_view root, std::string_view name);
// The calls ResolveDataPath has made to the system (each stat and listing) in this process, for
// tests of what a resolution costs.
std::uint64_t DataPathCallsSoFar();

// The one way a file is opened by its name. A second game or another user may leave anything at
// a name the game uses: only a regular file opens, never through a link at the name itself, and
// a FIFO or a device is refused at once instead of waited on. `flags` are open(2)'s: the access,
// with O_CREAT, O_EXCL, O_APPEND and O_TRUNC as wanted (O_TRUNC empties the file only once it is
// known to be regular). The descriptor, closed on exec, or -1 with errno set (ELOOP for a link,
// EISDIR for a folder, EINVAL for anything else that is no regular file). A file that replaces
// another or must appear whole is written through PartialFile (partial_file.h), which opens here.
int OpenRegular(const std::filesystem::path& path, int flags, unsigned permissions = 0666);
// The same as a stdio stream, with fopen's modes ("rb", "rt", "r+", "wb", "ab", "a+"...); null
// when nothing opened or the mode is none of fopen's.
std::FILE* OpenRegularFile(const std::filesystem::path& path, const char* mode);
// The same as an input stream (`mode` adds std::ios::in); null when nothing opened.
std::unique_ptr<std::istream> OpenRegularStream(const std::filesystem::path& path,
                                                std::ios::openmode mode);
// Whether `path` still names the file open as `descriptor`: another holder may have removed or
// replaced the name since it was opened.
bool NamesOpenFile(const std::filesystem::path& path, int descriptor);

// The size of a file open as `file`; 0 when it cannot be told.
std::uint64_t OpenFileSize(std::FILE* file);

// OpenRegularFile on the resolved path.
std::FILE* OpenDataFile(std::string_view dataPath, const char* mode);

bool DataFileExists(std::string_view dataPath);
// Whether anything at all stands at the name: a file, a folder, a FIFO, a link even to nothing.
bool DataNameTaken(std::string_view dataPath);

// Flushes a file written through stdio down to the disk; false when either step failed.
bool SyncDataFile(std::FILE* file);
// Syncs the folder that holds `file`, so that a rename into it survives a power cut; false
// when the folder cannot be opened or synced.
bool SyncFolderOf(const std::filesystem::path& file);
// Told of each sync as it is made (a file's, or a folder's after a rename), so that the tests can
// see what reaches the disk and when. None by default.
using SyncObserver = void (*)(bool folder);
void SetSyncObserver(SyncObserver observer);

}  // namespace platform
