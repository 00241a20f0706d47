#include "platform/files/partial_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <system_error>

#include "platform/files/data_path.h"
#include "platform/files/file_lock.h"
#include "platform/system/format_text.h"

namespace platform {

namespace {

constexpr int kCreateAttempts = 64;

// The process id keeps children forked with the same generator apart; the random part keeps
// threads, and a reused process id, apart.
std::string UniquePart() {
  static std::mutex mutex;
  static std::mt19937_64 random(std::random_device{}());
  std::uint64_t value = 0;
  {
    std::lock_guard lock(mutex);
    value = random();
  }
  return FormatText("%x-%012" PRIx64, static_cast<unsigned>(::getpid()),
                    static_cast<std::uint64_t>(value & 0xffffffffffffULL));
}

bool Matches(std::string_view name, std::string_view prefix, std::string_view suffix) {
  return name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) &&
         name.ends_with(suffix);
}

}  // namespace

bool PartialFile::Create(const std::filesystem::path& target, std::string_view suffix,
                         PartialAccess access) {
  Discard();
  const bool readable = access == PartialAccess::kReadWrite;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::filesystem::path path = target;
    path += "." + UniquePart() + std::string(suffix);
    // Exclusive, so a link planted at the name fails the open instead of turning the write.
    const int descriptor = OpenRegular(path, (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // Between the open and the lock a cleaner may take the new file for a dead writer's.
    if (!LockOpenFile(descriptor) || !NamesOpenFile(path, descriptor)) {
      ::close(descriptor);
      continue;
    }
    const int stream = ::dup(descriptor);
    std::FILE* file = stream < 0 ? nullptr : ::fdopen(stream, readable ? "w+b" : "wb");
    if (file == nullptr) {
      if (stream >= 0) ::close(stream);
      ::unlink(path.c_str());
      ::close(descriptor);
      return false;
    }
    m_File = file;
    m_Lock = descriptor;
    m_Path = std::move(path);
    m_Target = target;
    return true;
  }
  return false;
}

bool PartialFile::Complete() {
  if (m_File == nullptr) return !m_Path.empty();
  const bool synced = SyncDataFile(m_File);
  const bool closed = std::fclose(m_File) == 0;
  m_File = nullptr;
  return synced && closed;
}

bool PartialFile::Commit() {
  if (!Complete() || ::rename(m_Path.c_str(), m_Target.c_str()) != 0) {
    Discard();
    return false;
  }
  m_Path.clear();
  // A failure here is ignored: the file is in place either way.
  SyncFolderOf(m_Target);
  Release();
  return true;
}

bool PartialFile::CommitNew(const std::filesystem::path& target) {
  if (!Complete()) {
    Discard();
    return false;
  }
  int result = ::renameat2(AT_FDCWD, m_Path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (result != 0 && errno != EEXIST) {
    // A file system without the no-replace rename: a link is as exclusive.
    result = ::link(m_Path.c_str(), target.c_str());
    if (result == 0) ::unlink(m_Path.c_str());
  }
  if (result != 0) {
    const int error = errno;
    if (error != EEXIST) Discard();
    errno = error;
    return false;
  }
  m_Path.clear();
  SyncFolderOf(target);
  Release();
  return true;
}

void PartialFile::Discard() {
  if (m_File != nullptr) std::fclose(m_File);
  m_File = nullptr;
  // Removed while still locked, so no cleaner sees it unheld.
  if (!m_Path.empty()) ::unlink(m_Path.c_str());
  m_Path.clear();
  Release();
}

void PartialFile::Release() {
  if (m_Lock >= 0) ::close(m_Lock);
  m_Lock = -1;
}

void RemoveLeftovers(const std::filesystem::path& folder, std::string_view prefix,
                     std::string_view suffix) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::filesystem::path& path = entries->path();
    if (!Matches(path.filename().native(), prefix, suffix)) continue;
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) continue;
    if (S_ISLNK(named.st_mode)) {
      ::unlink(path.c_str());
      continue;
    }
    // Open for writing, as a whole-file lock needs on a network file system (file_lock.h).
    const int descriptor = OpenRegular(path, O_WRONLY);
    if (descriptor < 0) continue;
    // A writer holds its file until it is in place or gone; one that died let go.
    if (LockOpenFile(descriptor) && NamesOpenFile(path, descriptor)) {
      ::unlink(path.c_str());
    }
    ::close(descriptor);
  }
}

void RemoveLeftoversOf(const std::filesystem::path& target, std::string_view suffix) {
  RemoveLeftovers(target.parent_path(), target.filename().native() + ".", suffix);
}

}  // namespace platform
