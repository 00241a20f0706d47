/*
 * Turns the game's data paths into real paths on a case-sensitive file system, and opens files by
 * name only when they are regular. ResolveDataPath stats prefixes from the end to find the longest
 * one that exists as written. It then matches each later component against a cached, case-folded
 * listing of its folder. ResolveDataName first keeps a name's components inside its root. The
 * stdio and stream openers wrap OpenRegular. One relaxed atomic counts stat and listing calls, and
 * an optional observer is told before each sync.
 */
#include "platform/files/data_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ext/stdio_filebuf.h>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// Null until SetSyncObserver sets one; it is read at every sync.
SyncObserver g_SyncObserver = nullptr;
// Relaxed is enough: the count orders no other memory and is only read back by tests.
std::atomic<std::uint64_t> g_PathCalls{0};
void CountPathCall() { g_PathCalls.fetch_add(1, std::memory_order_relaxed); }

// open(2)'s flags for an fopen mode, and the mode fdopen is given (fdopen neither creates nor
// empties, and knows no 'x'); false for a mode that is none of fopen's.
bool ParseMode(const char* mode, int& flags, std::string& streamMode) {
  // A null mode fails like an unknown one, so OpenRegularFile reports EINVAL.
  if (mode == nullptr) return false;
  switch (mode[0]) {
    case 'r':
      flags = O_RDONLY;
      break;
    case 'w':
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags = O_WRONLY | O_CREAT | O_APPEND;
      break;
    default:
      return false;
  }
  // Only the first letter and '+' reach fdopen; 'b', 't' and 'x' are dropped. For example, "wbx"
  // gives O_WRONLY|O_CREAT|O_TRUNC|O_EXCL with stream mode "w".
  streamMode.assign(1, mode[0]);
  for (const char* c = mode + 1; *c != '\0'; ++c) {
    if (*c == '+') {
      // '+' swaps only the access bits, so "a+" keeps O_CREAT|O_APPEND.
      flags = (flags & ~O_ACCMODE) | O_RDWR;
      streamMode += '+';
    } else if (*c == 'x') {
      flags |= O_EXCL;
    }
  }
  return true;
}

class RegularFileStream final : public std::istream {
 public:
  RegularFileStream(int descriptor, std::ios::openmode mode)
      : std::istream(nullptr), m_Buffer(descriptor, mode) {
    // The base is built before m_Buffer exists, so the buffer is attached only here.
    rdbuf(&m_Buffer);
  }

 private:
  __gnu_cxx::stdio_filebuf<char> m_Buffer;  // closes the descriptor
};

std::string FoldCase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    // Only ASCII letters fold; other bytes, such as parts of UTF-8 names, stay as they are.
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
    CountPathCall();
    // A missing directory, or a name that is no directory, matches nothing.
    if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    std::lock_guard lock(m_Mutex);
    Listing& listing = m_Listings[directory];
    // The folder's listing is read again the first time and whenever its stat time differs in
    // seconds or nanoseconds.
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
    CountPathCall();
    listing.names.clear();
    std::error_code ec;
    // Through `ec` a folder that cannot be listed gives an empty listing instead of throwing, and
    // that listing still counts as valid.
    for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
      std::string real = entry.path().filename().string();
      auto [it, inserted] = listing.names.emplace(FoldCase(real), real);
      // Names that differ only in case keep the smallest in byte order: "Data" and "DATA" both
      // fold to "data", and "DATA" is kept because 'A' sorts before 'a'.
      if (!inserted && real < it->second) it->second = std::move(real);
    }
    listing.valid = true;
  }

  std::mutex m_Mutex;
  std::unordered_map<std::string, Listing> m_Listings;
};

ListingCache& Listings() {
  // Built on first use; the mutex in Find serialises lookups from different threads.
  static ListingCache cache;
  return cache;
}

std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Running `i` up to size() flushes the last component. Empty components are dropped, so
  // "..\Data//SCP\" gives "..", "Data", "SCP".
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool Exists(const std::string& path) {
  CountPathCall();
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

std::uint64_t DataPathCallsSoFar() { return g_PathCalls.load(std::memory_order_relaxed); }

std::filesystem::path ResolveDataPath(std::string_view dataPath) {
  const bool absolute = !dataPath.empty() && (dataPath[0] == '/' || dataPath[0] == '\\');
  const std::vector<std::string_view> parts = SplitComponents(dataPath);
  // The path as written, and where each of its prefixes ends in it.
  std::string written = absolute ? "/" : "";
  std::vector<std::size_t> ends;
  for (std::string_view part : parts) {
    // For "\Data\Scp", `written` becomes "/" then "/Data" (end 5), then "/Data/Scp" (end 9).
    if (!written.empty() && written.back() != '/') written += '/';
    written += part;
    ends.push_back(written.size());
  }
  // Every prefix of one that exists as written exists too: asked from the end, the longest such
  // prefix costs calls for the components after it alone, however deep the folders above it.
  std::size_t kept = parts.size();
  while (kept > 0 && !Exists(written.substr(0, ends[kept - 1]))) --kept;
  // With no prefix found, the path starts again at "/" or, for a relative path, empty.
  std::string resolved = kept > 0 ? written.substr(0, ends[kept - 1]) : (absolute ? "/" : "");
  bool matching = true;  // once a component is missing, the rest is kept as written
  for (std::size_t i = kept; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    // An empty relative prefix is listed as the current folder.
    const std::string directory = resolved.empty() ? "." : resolved;
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    std::string candidate = resolved + std::string(part);
    // The first component after the kept prefix is known missing as written.
    if (matching && part != "." && part != ".." && (i == kept || !Exists(candidate))) {
      const std::string real = Listings().Find(directory, part);
      if (real.empty()) {
        // With this folder missing, nothing below it can be listed, so later components are kept
        // as written.
        matching = false;
      } else {
        candidate = resolved + real;
      }
    }
    resolved = std::move(candidate);
  }
  // A trailing separator of the input survives as a single '/'.
  if (!dataPath.empty() && (dataPath.back() == '\\' || dataPath.back() == '/') &&
      !resolved.empty() && resolved.back() != '/') {
    resolved += '/';
  }
  return resolved;
}

std::optional<std::filesystem::path> ResolveDataName(std::string_view root, std::string_view name) {
  std::vector<std::string_view> kept;
  for (std::string_view part : SplitComponents(name)) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." with nothing left to step back over would leave the root, as with "Scp\..\..\x".
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string path(root);
  for (std::string_view part : kept) {
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += part;
  }
  // A trailing separator is kept only while some component is left.
  if (!kept.empty() && (name.back() == '\\' || name.back() == '/')) path += '/';
  return ResolveDataPath(path);
}

int OpenRegular(const std::filesystem::path& path, int flags, unsigned permissions) {
  // Not blocking, so that a FIFO's open comes back at once; not emptying, before the type is
  // known.
  const int descriptor =
      ::open(path.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
             static_cast<mode_t>(permissions));
  if (descriptor < 0) return -1;
  struct stat info {};
  int error = 0;
  int status = -1;
  if (::fstat(descriptor, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    // Regular files only: EISDIR for a folder, EINVAL for a FIFO, device or socket.
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  } else if ((status = ::fcntl(descriptor, F_GETFL)) < 0 ||
             ::fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) != 0 ||
             ((flags & O_TRUNC) != 0 && ::ftruncate(descriptor, 0) != 0)) {
    error = errno;
  }
  // errno is saved first because close may overwrite it.
  if (error != 0) {
    ::close(descriptor);
    errno = error;
    return -1;
  }
  return descriptor;
}

std::FILE* OpenRegularFile(const std::filesystem::path& path, const char* mode) {
  int flags = 0;
  std::string streamMode;
  if (!ParseMode(mode, flags, streamMode)) {
    errno = EINVAL;
    return nullptr;
  }
  const int descriptor = OpenRegular(path, flags);
  if (descriptor < 0) return nullptr;
  std::FILE* file = ::fdopen(descriptor, streamMode.c_str());
  if (file == nullptr) {
    // The caller sees fdopen's error, not close's.
    const int error = errno;
    ::close(descriptor);
    errno = error;
  }
  return file;
}

std::unique_ptr<std::istream> OpenRegularStream(const std::filesystem::path& path,
                                                std::ios::openmode mode) {
  const int descriptor = OpenRegular(path, O_RDONLY);
  if (descriptor < 0) return nullptr;
  // An input stream always needs ios::in, whatever the caller passed.
  return std::make_unique<RegularFileStream>(descriptor, mode | std::ios::in);
}

bool NamesOpenFile(const std::filesystem::path& path, int descriptor) {
  struct stat opened {};
  struct stat named {};
  // lstat compares the name itself, so a link now standing at the name does not count as the open
  // file.
  return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

std::uint64_t OpenFileSize(std::FILE* file) {
  struct stat info {};
  // A null file and an unreadable size both give 0, the same as an empty file.
  if (file == nullptr || ::fstat(::fileno(file), &info) != 0 || info.st_size < 0) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

std::FILE* OpenDataFile(std::string_view dataPath, const char* mode) {
  // Unlike OpenRegularFile, a null mode returns here without setting errno.
  if (mode == nullptr) return nullptr;
  return OpenRegularFile(ResolveDataPath(dataPath), mode);
}

bool DataFileExists(std::string_view dataPath) {
  // stat follows links, so a link to nothing does not exist here; DataNameTaken counts it.
  return Exists(ResolveDataPath(dataPath).string());
}

bool DataNameTaken(std::string_view dataPath) {
  struct stat info {};
  return ::lstat(ResolveDataPath(dataPath).c_str(), &info) == 0;
}

bool SyncDataFile(std::FILE* file) {
  // fflush first moves stdio's buffer into the kernel; otherwise fsync would miss those bytes.
  if (file == nullptr || std::fflush(file) != 0) return false;
  // The observer is told before fsync runs, even when the sync then fails.
  if (g_SyncObserver != nullptr) g_SyncObserver(false);
  return ::fsync(::fileno(file)) == 0;
}

bool SyncFolderOf(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  // A bare file name has an empty parent, which means the current folder.
  const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return false;
  if (g_SyncObserver != nullptr) g_SyncObserver(true);
  const bool synced = ::fsync(descriptor) == 0;
  ::close(descriptor);
  return synced;
}

void SetSyncObserver(SyncObserver observer) { g_SyncObserver = observer; }

}  // namespace platform
