#pragma once
// Data paths as the game writes them ("..\Data\SCP\Global.scp", mixed case, '\' or '/') turned
// into real paths on a case-sensitive file system. Every file the program opens goes through here.
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace platform {

// '\' becomes '/', and each component that exists is matched without regard to case (an exact
// match first, otherwise the first matching name in byte order). Components that do not exist
// are kept as written, so a file created through the result lands in the existing folders.
std::filesystem::path ResolveDataPath(std::string_view dataPath);

// fopen on the resolved path; the mode is passed on unchanged.
std::FILE* OpenDataFile(std::string_view dataPath, const char* mode);

bool DataFileExists(std::string_view dataPath);

// Flushes a file written through stdio down to the disk; false when either step failed.
bool SyncDataFile(std::FILE* file);
// Creates `temporary`, the neighbour a file is written to before CommitFile puts it in place,
// new for writing: whatever the name holds is removed first and never followed (a temporary
// left by a write that was cut off, or a link planted there to turn the write elsewhere), and
// the file is made exclusively, so a link that appears in between fails the write. The one way
// the program makes such a file. Null when it cannot be made.
std::FILE* CreateTemporaryFile(const std::filesystem::path& temporary);
// Puts `temporary`, written whole and synced, in the place of `target`, then syncs the folder:
// after a power cut the folder holds the old file or the new one, never a file cut short. The
// one way the program replaces a file it wrote. False when the rename fails; the temporary is
// then removed.
bool CommitFile(const std::filesystem::path& temporary, const std::filesystem::path& target);
// Told of each sync as it is made (a file's, or a folder's after a rename), so that the tests can
// see what reaches the disk and when. None by default.
using SyncObserver = void (*)(bool folder);
void SetSyncObserver(SyncObserver observer);

// An advisory lock on one file at a time, kept until released or destroyed: tells a second
// process that the file is in use.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Lets the file held before go, then locks this one (made when missing) without waiting:
  // false when another process holds it. A file that cannot be opened answers true.
  bool Take(const std::filesystem::path& path);
  void Release();

 private:
  int m_Descriptor = -1;
};

}  // namespace platform
