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
// Syncs the folder that holds `file`, so that a rename into it survives a power cut; false
// when the folder cannot be opened or synced.
bool SyncFolderOf(const std::filesystem::path& file);
// Told of each sync as it is made (a file's, or a folder's after a rename), so that the tests can
// see what reaches the disk and when. None by default.
using SyncObserver = void (*)(bool folder);
void SetSyncObserver(SyncObserver observer);

// An advisory lock on one file at a time, kept until released or destroyed: tells a second
// process, or a second holder in this one, that the file is in use.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Lets the file held before go, then locks this one (made when missing) without waiting:
  // false when another process holds it. A file that cannot be opened answers true.
  bool Take(const std::filesystem::path& path);
  // The same, waiting while another holder keeps it (a process, or another open of the file in
  // this one); false when the file cannot be opened or locked.
  bool Wait(const std::filesystem::path& path);
  void Release();

 private:
  int m_Descriptor = -1;
};

}  // namespace platform
