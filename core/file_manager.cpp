#include "core/file_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#include "core/bigfile/bigfile.h"
#include "core/data_stream.h"
#include "core/engine_interface.h"
#include "core/install_description.h"
#include "platform/files/data_path.h"
#include "platform/files/file_lock.h"
#include "platform/files/growing_read.h"
#include "platform/files/partial_file.h"

namespace {

constexpr const char* kLanguageFolders[CFileManager::kLanguageCount] = {
    "FR\\", "UK\\", "US\\", "RU\\", "JP\\", "GE\\", "IT\\", "SP\\", "HU\\"};
constexpr const char* kArchivePrefixes[CFileManager::kLanguageCount] = {
    "loc_FR", "loc_UK", "loc_US", "loc_RU", "loc_JP", "loc_GE", "loc_IT", "loc_SP", "loc_HU"};
constexpr const char* kSetFolders[] = {"CMN\\", "LOW\\", "MED\\", "HIG\\"};
constexpr const char* kSetWords[] = {"cmn", "low", "med", "hig"};
constexpr const char* kDiscFolders[CFileManager::kDiscCount] = {"cd1\\", "cd2\\", "cd3\\"};

constexpr int kArchiveSlots = 256;

std::string UpperCase(std::string_view text, bool slashes) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (slashes && c == '/') c = '\\';
  }
  return upper;
}

std::string WithBackslash(std::string text) {
  if (text.empty() || text.back() != '\\') text += '\\';
  return text;
}

// The archive named `name` in the folder `folder`; null when the name leaves the folder or no
// archive opens there.
std::shared_ptr<CBigFile> OpenArchiveFile(const std::string& folder, const std::string& name) {
  const std::optional<std::filesystem::path> real = platform::ResolveDataName(folder, name);
  if (!real) return nullptr;
  auto archive = std::make_shared<CBigFile>(kArchiveSlots);
  archive->Init(kBigFileLibraryVersion);
  if (archive->OpenArchive(real->c_str(), 0) == 0) return nullptr;
  return archive;
}

}  // namespace

struct CFileManager::HandleRecord {
  std::string m_Name;
  std::shared_ptr<CBigFile> m_Archive;
  int m_ArchiveHandle = -1;
  // A loose file opened for reading alone.
  int m_Descriptor = -1;
  // A loose file opened by a mode that writes, read and written through stdio. One opened by a
  // "w" mode is written beside its place and put there whole when closed.
  std::FILE* m_File = nullptr;
  std::unique_ptr<platform::PartialFile> m_Written;

  // A handle that only reads (a loose file opened for reading alone, an archive entry) reads
  // through a buffer of its own: a small read, a move within what was read and the position cost
  // no system call, and the file is read in reads of the buffer's size. A loose file's size is
  // asked at the open, at each GetSize (its size as it stands), and when a read reaches the size
  // last asked or a seek counts from the end, so that bytes appended later are read.
  std::mutex m_Lock;  // the sound refill may read a handle another thread moves
  std::int64_t m_Size = 0;
  std::int64_t m_Position = 0;
  bool m_Ended = false;  // a read came short; a seek clears it
  std::unique_ptr<std::uint8_t[]> m_Buffer;
  std::uint32_t m_BufferCapacity = 0;
  std::int64_t m_BufferAt = 0;  // file position of the buffer's first byte
  std::uint32_t m_Buffered = 0;
  std::int64_t m_EntryAt = 0;  // where the archive entry's own position stands

  HandleRecord() = default;
  HandleRecord(const HandleRecord&) = delete;
  HandleRecord& operator=(const HandleRecord&) = delete;
  ~HandleRecord() {
    if (m_Written) {
      m_Written->Commit();
    } else if (m_File != nullptr) {
      std::fclose(m_File);
    }
    if (m_Descriptor >= 0) ::close(m_Descriptor);
    if (m_Archive && m_ArchiveHandle > 0) m_Archive->Close(m_ArchiveHandle);
  }

  // A loose file at `path`; false when none opens there. Only a regular file is a data file: a
  // folder, a FIFO or a link of the name is passed over as a name that holds nothing, and never
  // waited on.
  bool OpenLoose(const std::filesystem::path& path, const char* mode) {
    if (Reading(mode)) return OpenReading(path);
    if (mode[0] != 'w') {
      m_File = platform::OpenRegularFile(path, mode);
      return m_File != nullptr;
    }
    // A "+" mode reads back what it wrote before the close puts it in place.
    const auto access = std::strchr(mode, '+') != nullptr ? platform::PartialAccess::kReadWrite
                                                          : platform::PartialAccess::kWrite;
    auto written = std::make_unique<platform::PartialFile>();
    if (!written->Create(path, platform::kPartialSuffix, access)) return false;
    m_File = written->File();
    m_Written = std::move(written);
    return true;
  }
  // A loose file for reading alone, at its real path.
  bool OpenReading(const std::filesystem::path& real) {
    m_Descriptor = platform::OpenRegular(real, O_RDONLY);
    if (m_Descriptor >= 0 && AskSize()) return true;
    if (m_Descriptor >= 0) ::close(m_Descriptor);
    m_Descriptor = -1;
    return false;
  }
  static bool Reading(const char* mode) {
    return mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
  }
  bool OpenEntry(const std::shared_ptr<CBigFile>& archive, const std::string& entryName) {
    int handle = 0;
    if (archive->Open(entryName.c_str(), &handle, kBigFileBinaryMode) == 0 || handle <= 0) {
      return false;
    }
    m_Archive = archive;
    m_ArchiveHandle = handle;
    m_Size = std::max(archive->GetSize(handle), 0);
    return true;
  }

  std::uint32_t Read(void* buffer, std::uint32_t count) {
    std::lock_guard lock(m_Lock);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t delivered = 0;
    bool sizeAsked = false;
    while (delivered < count) {
      const std::int64_t inBuffer = m_Position - m_BufferAt;
      if (inBuffer >= 0 && inBuffer < m_Buffered) {
        const auto n = static_cast<std::uint32_t>(
            std::min<std::int64_t>(m_Buffered - inBuffer, count - delivered));
        std::memcpy(out + delivered, m_Buffer.get() + inBuffer, n);
        delivered += n;
        m_Position += n;
        continue;
      }
      if (m_Position >= m_Size) {
        // The file may have grown since its size was asked: once a read, asked again.
        if (m_Archive || sizeAsked || !AskSize() || m_Position >= m_Size) break;
        sizeAsked = true;
        continue;
      }
      const auto capacity = static_cast<std::uint32_t>(std::min<std::int64_t>(m_Size, kReadBuffer));
      const auto left = static_cast<std::uint32_t>(
          std::min<std::int64_t>(m_Size - m_Position, std::numeric_limits<std::uint32_t>::max()));
      const std::uint32_t wanted = count - delivered;
      if (wanted >= capacity) {
        // As much as the buffer holds or more: straight into the caller's memory.
        const std::uint32_t asked = std::min(wanted, left);
        const std::uint32_t n = Fetch(m_Position, out + delivered, asked);
        delivered += n;
        m_Position += n;
        if (n < asked) break;
        continue;
      }
      if (m_BufferCapacity < capacity) {
        m_Buffer = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        m_BufferCapacity = capacity;
        m_Buffered = 0;
      }
      m_BufferAt = m_Position;
      m_Buffered = Fetch(m_Position, m_Buffer.get(), std::min(capacity, left));
      if (m_Buffered == 0) break;
    }
    if (delivered < count) m_Ended = true;
    return delivered;
  }

  // A loose file as fseek: an offset from the end is added to it, a position past the end is
  // taken and another origin refused. An archive entry as the archive: an offset from the end
  // counts back from it, another origin stands at the start, and nothing outside the entry is
  // taken.
  bool Seek(std::int32_t offset, int origin) {
    std::lock_guard lock(m_Lock);
    std::int64_t target = 0;
    if (m_Archive) {
      if (origin == 0 || origin == 1) target = (origin == 0 ? 0 : m_Position) + offset;
      if (origin == 2) target = m_Size - offset;
      if (target < 0 || target > m_Size) return false;
    } else {
      if (origin < 0 || origin > 2) return false;
      if (origin == 2) AskSize();
      target = (origin == 0 ? 0 : origin == 1 ? m_Position : m_Size) + offset;
      if (target < 0) return false;
    }
    m_Position = target;
    m_Ended = false;
    return true;
  }
  std::int32_t Tell() {
    std::lock_guard lock(m_Lock);
    return m_Position > std::numeric_limits<std::int32_t>::max()
               ? -1
               : static_cast<std::int32_t>(m_Position);
  }
  std::int32_t Size() {
    std::lock_guard lock(m_Lock);
    // A loose file's as it stands now, which another program may have changed.
    if (!m_Archive) AskSize();
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(m_Size, std::numeric_limits<std::int32_t>::max()));
  }
  bool Ended() {
    std::lock_guard lock(m_Lock);
    return m_Ended;
  }

 private:
  static constexpr std::int64_t kReadBuffer = 65536;

  // A loose file's size as it stands now; false when it cannot be asked.
  bool AskSize() {
    struct stat info {};
    if (::fstat(m_Descriptor, &info) != 0) return false;
    m_Size = info.st_size;
    return true;
  }

  // Up to `count` bytes at file position `at`; fewer where the file or the entry's stream ends.
  std::uint32_t Fetch(std::int64_t at, std::uint8_t* out, std::uint32_t count) {
    if (m_Archive) {
      if (m_EntryAt != at) {
        if (m_Archive->Seek(m_ArchiveHandle, static_cast<std::int32_t>(at), 0) == 0) return 0;
        m_EntryAt = at;
      }
      std::uint32_t got = 0;
      m_Archive->Read(m_ArchiveHandle, out, count, &got);
      m_EntryAt += got;
      return got;
    }
    std::uint32_t got = 0;
    while (got < count) {
      const ssize_t n = ::pread(m_Descriptor, out + got, count - got, at + got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::uint32_t>(n);
    }
    return got;
  }
};

struct CFileManager::Locks {
  std::mutex m_Table;
  std::mutex m_Handle;
};

CFileManager::CFileManager() : m_Locks(std::make_unique<Locks>()) {}

const char* CFileManager::DiscRefusal(std::uint8_t disc) {
  return disc < kDiscCount ? nullptr : "an archive is on disc 0, 1 or 2";
}

const char* CFileManager::LocationRefusal(std::uint8_t location) {
  return location < kDiscCount || location == kPatchLocation || location == kLooseLocation
             ? nullptr
             : "a data file is on disc 0, 1 or 2, in the patch archive (254) or loose under the "
               "root (255)";
}

CFileManager::~CFileManager() { Reset(); }

void CFileManager::SetRoot(const char* root) {
  if (root != nullptr) m_Root = WithBackslash(root);
}

void CFileManager::SetDataFolder(const char* folder) {
  if (folder != nullptr) m_DataFolder = WithBackslash(folder);
}

int CFileManager::SetIndex() const { return m_DataSet >= 0 && m_DataSet < 4 ? m_DataSet : 0; }

int CFileManager::LanguageIndex() const {
  return m_Language >= 0 && m_Language < kLanguageCount ? m_Language : 0;
}

const char* CFileManager::GetSetFolder() const { return kSetFolders[SetIndex()]; }

const char* CFileManager::GetLanguageFolder() const { return kLanguageFolders[LanguageIndex()]; }

int CFileManager::SetDiscDrive(int disc, std::string_view folder) {
  if (disc < 1 || disc > kDiscCount) return 0;
  std::lock_guard lock(m_Locks->m_Table);
  if (!folder.empty()) {
    for (std::string& recorded : m_DiscFolders) {
      if (recorded == folder) recorded.clear();
    }
  }
  m_DiscFolders[static_cast<std::size_t>(disc - 1)] = folder;
  return disc;
}

std::string CFileManager::DiscPath(int disc) const {
  const std::string& folder = m_DiscFolders[static_cast<std::size_t>(disc)];
  if (folder.empty()) return {};
  const bool separated = folder.back() == '\\' || folder.back() == '/';
  return folder + (separated ? "" : "\\") + m_DataFolder;
}

template <class LooseAttempt>
bool CFileManager::SearchFolders(const std::string& base, const char* name,
                                 LooseAttempt loose) const {
  const std::string language = base + "LOC\\" + GetLanguageFolder();
  const std::string common = base + "CMN\\";
  for (const std::string& folder :
       {language + GetSetFolder(), language + "CMN\\", common + GetSetFolder(), common + "CMN\\"}) {
    // A name that climbs out of the folder names nothing in it.
    const std::optional<std::filesystem::path> real = platform::ResolveDataName(folder, name);
    if (real && loose(*real)) return true;
  }
  return false;
}

bool CFileManager::Init(const char* name) {
  CEngineInterface* engine = InstalledEngine();
  std::lock_guard lock(m_Locks->m_Table);
  m_DevMode = engine != nullptr && engine->DevMode();
  if (m_DevMode) return true;
  if (name == nullptr || !m_Files.empty()) return false;
  m_DescriptionProblems.clear();

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, &std::fclose);
  std::filesystem::path found;
  SearchFolders(m_Root, name, [&](const std::filesystem::path& path) {
    found = path;
    file.reset(platform::OpenRegularFile(found, "rt"));
    return file != nullptr;
  });
  if (!file) return false;
  std::string text;
  ReadGrowing(text, UINT64_MAX,
              [&](char* at, std::size_t count) { return std::fread(at, 1, count, file.get()); });
  if (std::ferror(file.get())) return false;

  InstallDescriptionSink sink;
  sink.version = [engine](std::int32_t major, std::int32_t minor, std::int32_t build) {
    if (engine != nullptr) engine->SetGameVersion(major, minor, build);
  };
  sink.archive = [this](const std::string& archive, std::uint8_t disc, std::uint8_t installed) {
    const char* refusal = DiscRefusal(disc);
    if (refusal != nullptr) return std::string(refusal);
    AddBigFileLocked(archive.c_str(), disc, installed);
    return std::string();
  };
  sink.file = [this](const std::string& data, std::uint8_t location, std::uint8_t inArchive) {
    const char* refusal = LocationRefusal(location);
    if (refusal != nullptr) return std::string(refusal);
    AddFileLocked(data.c_str(), location, inArchive);
    return std::string();
  };
  // Named by its full path, which the player can go to.
  std::error_code error;
  const std::filesystem::path shown = std::filesystem::absolute(found, error).lexically_normal();
  InstallDescriptionReading reading = ReadInstallDescription(text, shown.string(), sink);
  m_DescriptionProblems = std::move(reading.problems);
  return !reading.refused;
}

std::vector<std::string> CFileManager::DescriptionProblems() const {
  std::lock_guard lock(m_Locks->m_Table);
  return m_DescriptionProblems;
}

CFileManager::Registration CFileManager::Registered() const {
  std::lock_guard lock(m_Locks->m_Table);
  Registration registered;
  registered.files = m_Files;
  for (int disc = 0; disc < kDiscCount; ++disc) {
    for (const auto& [archive, entry] : m_Archives[static_cast<std::size_t>(disc)]) {
      registered.archives[static_cast<std::size_t>(disc)][archive] = entry.m_Installed;
    }
  }
  return registered;
}

bool CFileManager::AddBigFile(const char* name, std::uint8_t disc, std::uint8_t installed) {
  std::lock_guard lock(m_Locks->m_Table);
  return AddBigFileLocked(name, disc, installed);
}

bool CFileManager::AddBigFileLocked(const char* name, std::uint8_t disc, std::uint8_t installed) {
  if (name == nullptr || DiscRefusal(disc) != nullptr) return false;
  ArchiveEntry& entry = m_Archives[disc][name];
  entry.m_Installed = installed;
  entry.m_Archive.reset();
  return true;
}

bool CFileManager::AddFile(const char* name, std::uint8_t location, std::uint8_t inArchive) {
  std::lock_guard lock(m_Locks->m_Table);
  return AddFileLocked(name, location, inArchive);
}

bool CFileManager::AddFileLocked(const char* name, std::uint8_t location, std::uint8_t inArchive) {
  if (name == nullptr || LocationRefusal(location) != nullptr) return false;
  auto [it, added] = m_Files.try_emplace(UpperCase(name, false));
  FileEntry& entry = it->second;
  if (added) {
    entry.m_Locations = {location};
    entry.m_InArchive = location == kPatchLocation ? 1 : inArchive;
  } else if (location == kPatchLocation) {
    entry.m_Locations = {location};
  } else if (location == kLooseLocation) {
    if (entry.m_Locations.front() != kPatchLocation) entry.m_Locations = {location};
  } else {
    entry.m_Locations.push_back(location);
  }
  return true;
}

const CFileManager::FileEntry* CFileManager::FindEntry(const std::string& key) const {
  const auto it = m_Files.find(key);
  return it == m_Files.end() ? nullptr : &it->second;
}

// The last location that can be read now; the first one when none can.
std::uint8_t CFileManager::ChooseLocation(const FileEntry& entry) const {
  for (auto it = entry.m_Locations.rbegin(); it != entry.m_Locations.rend(); ++it) {
    if (*it == kLooseLocation || *it == kPatchLocation) return *it;
    if (*it < kDiscCount && !m_DiscFolders[*it].empty()) return *it;
  }
  return entry.m_Locations.front();
}

std::shared_ptr<CBigFile> CFileManager::PatchArchive() {
  if (!m_PatchArchive) {
    m_PatchArchive = OpenArchiveFile(m_Root + "LOC\\" + GetLanguageFolder(), "patch.bf");
  }
  return m_PatchArchive;
}

template <class LooseAttempt, class EntryAttempt>
bool CFileManager::Locate(const char* name, bool slashes, LooseAttempt loose, EntryAttempt entry) {
  const FileEntry* file = FindEntry(UpperCase(name, slashes));
  if (file == nullptr) return false;
  const std::string entryName = UpperCase(name, false);
  const std::uint8_t location = ChooseLocation(*file);

  if (location == kPatchLocation) {
    const std::shared_ptr<CBigFile> patch = PatchArchive();
    return patch && entry(patch, entryName);
  }
  if (file->m_InArchive == 0) {
    if (location == kLooseLocation) return SearchFolders(m_Root, name, loose);
    const std::string disc = DiscPath(location);
    return !disc.empty() && SearchFolders(disc, name, loose);
  }
  if (location == kLooseLocation) return false;

  const std::string own = kArchivePrefixes[LanguageIndex()];
  const std::string word = kSetWords[SetIndex()];
  ArchiveTable& table = m_Archives[location];
  for (const std::string& archiveName : {own + "_" + word + ".bf", own + "_cmn.bf",
                                         "cmn_" + word + ".bf", std::string("cmn_cmn.bf")}) {
    const auto it = table.find(archiveName);
    if (it == table.end()) continue;
    ArchiveEntry& archive = it->second;
    std::string folder;
    if (archive.m_Installed != 0) {
      folder = m_Root + kDiscFolders[location];
    } else {
      folder = DiscPath(location);
      if (folder.empty()) return false;
    }
    if (!archive.m_Archive) {
      // The open fails at once; its caller says what it could not open.
      archive.m_Archive = OpenArchiveFile(folder, archiveName);
      if (!archive.m_Archive) return false;
    }
    if (entry(archive.m_Archive, entryName)) return true;
  }
  return false;
}

std::uint32_t CFileManager::TakeHandle() {
  std::unique_lock lock(m_Locks->m_Handle);
  const std::uint32_t handle = m_NextHandle++;
  if (m_NextHandle == 0) m_NextHandle = 1;
  return handle;
}

CFileManager::RecordPtr CFileManager::FindRecord(std::uint32_t handle) const {
  std::lock_guard lock(m_Locks->m_Handle);
  const auto it = m_Handles.find(handle);
  return it == m_Handles.end() ? nullptr : it->second;
}

bool CFileManager::Open(std::uint32_t& handle, const char* name, const char* mode) {
  if (name == nullptr || mode == nullptr) return false;
  handle = TakeHandle();
  // Registered only once something opened: a failed open leaves no record behind.
  auto record = std::make_shared<HandleRecord>();
  const bool reading = HandleRecord::Reading(mode);
  auto loose = [&](const std::filesystem::path& path) {
    if (!record->OpenLoose(path, mode)) return false;
    if (reading && m_FoundNames != nullptr) m_FoundNames->insert_or_assign(name, path.string());
    return true;
  };
  auto entry = [&](const std::shared_ptr<CBigFile>& archive, const std::string& entryName) {
    return record->OpenEntry(archive, entryName);
  };
  bool opened = false;
  {
    std::lock_guard lock(m_Locks->m_Table);
    if (reading && m_FoundNames != nullptr) {
      const auto found = m_FoundNames->find(name);
      opened = found != m_FoundNames->end() && record->OpenReading(found->second);
    }
    if (!opened) {
      opened = m_DevMode ? SearchFolders(m_Root, name, loose) : Locate(name, true, loose, entry);
    }
  }
  if (!opened) return false;
  record->m_Name = name;
  std::unique_lock lock(m_Locks->m_Handle);
  m_Handles.emplace(handle, std::move(record));
  return true;
}

std::uint32_t CFileManager::Read(std::uint32_t handle, void* buffer, std::uint32_t count) {
  if (buffer == nullptr || count == 0) return 0;
  const RecordPtr record = FindRecord(handle);
  if (!record) return 0;
  if (record->m_File != nullptr) {
    return static_cast<std::uint32_t>(std::fread(buffer, 1, count, record->m_File));
  }
  return record->Read(buffer, count);
}

std::int32_t CFileManager::Write(std::uint32_t handle, const void* buffer, std::uint32_t count) {
  if (buffer == nullptr || count == 0) return 0;
  const RecordPtr record = FindRecord(handle);
  if (!record) return -1;
  if (record->m_File == nullptr) return 0;
  const std::size_t written = std::fwrite(buffer, 1, count, record->m_File);
  return static_cast<std::int32_t>(
      std::min<std::size_t>(written, std::numeric_limits<std::int32_t>::max()));
}

bool CFileManager::Seek(std::uint32_t handle, std::int32_t offset, int origin) {
  const RecordPtr record = FindRecord(handle);
  if (!record) return false;
  if (record->m_File == nullptr) return record->Seek(offset, origin);
  // As fseek, which refuses an origin it does not know.
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2) return false;
  return fseeko(record->m_File, offset, kWhence[origin]) == 0;
}

std::int32_t CFileManager::Tell(std::uint32_t handle) {
  const RecordPtr record = FindRecord(handle);
  if (!record) return -1;
  if (record->m_File == nullptr) return record->Tell();
  const off_t position = ftello(record->m_File);
  return position < 0 || position > std::numeric_limits<std::int32_t>::max()
             ? -1
             : static_cast<std::int32_t>(position);
}

std::int32_t CFileManager::GetSize(std::uint32_t handle) {
  const RecordPtr record = FindRecord(handle);
  if (!record) return 0;
  if (record->m_File == nullptr) return record->Size();
  // A file being written changes its size as it goes.
  std::FILE* file = record->m_File;
  const off_t position = ftello(file);
  if (position < 0 || fseeko(file, 0, SEEK_END) != 0) return 0;
  const off_t end = ftello(file);
  fseeko(file, position, SEEK_SET);
  return end < 0 ? 0
                 : static_cast<std::int32_t>(
                       std::min<off_t>(end, std::numeric_limits<std::int32_t>::max()));
}

bool CFileManager::IsEof(std::uint32_t handle) {
  const RecordPtr record = FindRecord(handle);
  if (!record) return true;
  if (record->m_File != nullptr) return std::feof(record->m_File) != 0;
  return record->Ended();
}

std::string CFileManager::NameOf(std::uint32_t handle) {
  const RecordPtr record = FindRecord(handle);
  return record ? record->m_Name : std::string();
}

void CFileManager::Close(std::uint32_t handle) {
  RecordPtr record;
  {
    std::unique_lock lock(m_Locks->m_Handle);
    const auto it = m_Handles.find(handle);
    if (it == m_Handles.end()) return;
    record = std::move(it->second);
    m_Handles.erase(it);
  }
  // Closed here, or after a read that still holds the record on another thread.
}

bool CFileManager::FindFile(std::string& path, const char* name) {
  if (name == nullptr) return false;
  auto probe = [&](const std::filesystem::path& real) {
    path = real.string();
    std::FILE* file = platform::OpenRegularFile(real, "r");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
  };
  std::lock_guard lock(m_Locks->m_Table);
  if (m_DevMode) return SearchFolders(m_Root, name, probe);
  const FileEntry* file = FindEntry(UpperCase(name, false));
  if (file == nullptr || file->m_InArchive != 0) return false;
  const std::uint8_t location = ChooseLocation(*file);
  if (location == kLooseLocation) return SearchFolders(m_Root, name, probe);
  if (location >= kDiscCount) return false;
  const std::string disc = DiscPath(location);
  return !disc.empty() && SearchFolders(disc, name, probe);
}

std::unique_ptr<std::istream> CFileManager::OpenStream(const char* name, std::ios::openmode mode) {
  if (name == nullptr) return nullptr;
  std::unique_ptr<std::istream> stream;
  auto loose = [&](const std::filesystem::path& real) {
    stream = platform::OpenRegularStream(real, mode);
    return stream != nullptr;
  };
  auto entry = [&](const std::shared_ptr<CBigFile>& archive, const std::string& entryName) {
    auto entryStream = std::make_unique<CBigFileStream>(archive);
    if (!entryStream->Open(entryName.c_str(), mode)) return false;
    stream = std::move(entryStream);
    return true;
  };
  std::lock_guard lock(m_Locks->m_Table);
  if (m_DevMode) {
    SearchFolders(m_Root, name, loose);
  } else {
    Locate(name, false, loose, entry);
  }
  return stream;
}

CFileManager::CFoundNames::CFoundNames(CFileManager& files) : m_Files(files) {
  std::lock_guard lock(m_Files.m_Locks->m_Table);
  m_Outermost = m_Files.m_FoundNames == nullptr;
  if (m_Outermost) m_Files.m_FoundNames = std::make_unique<std::map<std::string, std::string>>();
}

CFileManager::CFoundNames::~CFoundNames() {
  if (!m_Outermost) return;
  std::lock_guard lock(m_Files.m_Locks->m_Table);
  m_Files.m_FoundNames.reset();
}

void CFileManager::Reset() {
  std::map<std::uint32_t, RecordPtr> records;
  {
    std::unique_lock lock(m_Locks->m_Handle);
    records.swap(m_Handles);
    m_NextHandle = 1;
  }
  records.clear();  // closes every file and archive entry
  std::lock_guard lock(m_Locks->m_Table);
  for (std::string& folder : m_DiscFolders) folder.clear();
  if (m_FoundNames != nullptr) m_FoundNames->clear();
  m_Files.clear();
  m_DescriptionProblems.clear();
  for (ArchiveTable& table : m_Archives) table.clear();
  m_PatchArchive.reset();
}
