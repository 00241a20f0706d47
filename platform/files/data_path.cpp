#include "platform/files/data_path.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

SyncObserver g_SyncObserver = nullptr;

std::string FoldCase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// Directory listings by folded name, kept while the directory's change time stays the same.
class ListingCache {
 public:
  // The real name of `name` inside `directory`, or an empty string when none matches.
  std::string Find(const std::string& directory, std::string_view name) {
    struct stat info {};
    if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    std::lock_guard lock(m_Mutex);
    Listing& listing = m_Listings[directory];
    if (!listing.valid || listing.changed.tv_sec != info.st_mtim.tv_sec ||
        listing.changed.tv_nsec != info.st_mtim.tv_nsec) {
      Refresh(directory, listing);
      listing.changed = info.st_mtim;
    }
    auto it = listing.names.find(FoldCase(name));
    return it == listing.names.end() ? std::string() : it->second;
  }

 private:
  struct Listing {
    bool valid = false;
    timespec changed{};
    std::map<std::string, std::string> names;  // folded name -> first real name in byte order
  };

  static void Refresh(const std::string& directory, Listing& listing) {
    listing.names.clear();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
      std::string real = entry.path().filename().string();
      auto [it, inserted] = listing.names.emplace(FoldCase(real), real);
      if (!inserted && real < it->second) it->second = std::move(real);
    }
    listing.valid = true;
  }

  std::mutex m_Mutex;
  std::unordered_map<std::string, Listing> m_Listings;
};

ListingCache& Listings() {
  static ListingCache cache;
  return cache;
}

std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

std::filesystem::path ResolveDataPath(std::string_view dataPath) {
  const bool absolute = !dataPath.empty() && (dataPath[0] == '/' || dataPath[0] == '\\');
  std::string resolved = absolute ? "/" : "";
  bool matching = true;  // once a component is missing, the rest is kept as written
  for (std::string_view part : SplitComponents(dataPath)) {
    const std::string directory = resolved.empty() ? "." : resolved;
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    std::string candidate = resolved + std::string(part);
    if (matching && part != "." && part != ".." && !Exists(candidate)) {
      const std::string real = Listings().Find(directory, part);
      if (real.empty()) {
        matching = false;
      } else {
        candidate = resolved + real;
      }
    }
    resolved = std::move(candidate);
  }
  if (!dataPath.empty() && (dataPath.back() == '\\' || dataPath.back() == '/') &&
      !resolved.empty() && resolved.back() != '/') {
    resolved += '/';
  }
  return resolved;
}

std::FILE* OpenDataFile(std::string_view dataPath, const char* mode) {
  if (mode == nullptr) return nullptr;
  return std::fopen(ResolveDataPath(dataPath).c_str(), mode);
}

bool DataFileExists(std::string_view dataPath) {
  return Exists(ResolveDataPath(dataPath).string());
}

bool SyncDataFile(std::FILE* file) {
  if (file == nullptr || std::fflush(file) != 0) return false;
  if (g_SyncObserver != nullptr) g_SyncObserver(false);
  return ::fsync(::fileno(file)) == 0;
}

bool SyncFolderOf(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return false;
  if (g_SyncObserver != nullptr) g_SyncObserver(true);
  const bool synced = ::fsync(descriptor) == 0;
  ::close(descriptor);
  return synced;
}

void SetSyncObserver(SyncObserver observer) { g_SyncObserver = observer; }

bool FileLock::Take(const std::filesystem::path& path) {
  // A lock belongs to its open file: one kept from before would clash with this one.
  Release();
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (descriptor < 0) return true;
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    ::close(descriptor);
    return false;
  }
  m_Descriptor = descriptor;
  return true;
}

bool FileLock::Wait(const std::filesystem::path& path) {
  Release();
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (descriptor < 0) return false;
  int locked = ::flock(descriptor, LOCK_EX);
  while (locked != 0 && errno == EINTR) locked = ::flock(descriptor, LOCK_EX);
  if (locked != 0) {
    ::close(descriptor);
    return false;
  }
  m_Descriptor = descriptor;
  return true;
}

void FileLock::Release() {
  if (m_Descriptor >= 0) ::close(m_Descriptor);
  m_Descriptor = -1;
}

}  // namespace platform
