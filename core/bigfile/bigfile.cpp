#include "core/bigfile/bigfile.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <new>
#include <unordered_set>

#include "core/bigfile/compressed_entry.h"
#include "core/bigfile/lzss_decoder.h"
#include "framework/library_version.h"
#include "framework/log.h"
#include "framework/trace.h"
#include "platform/display/message_box.h"
#include "platform/files/count_rule.h"
#include "platform/files/data_path.h"
#include "platform/files/growing_read.h"
#include "platform/system/byte_order.h"
#include "platform/system/format_text.h"
#include "platform/system/monotonic_clock.h"

namespace {

constexpr char kHeaderMagic[] = "ZelkBF";
constexpr char kFormatVersion[] = "2.02.0";
constexpr std::size_t kVersionAt = 9;

// Detail numbers of -5110 while loading.
constexpr std::int32_t kDetailCount = 1;
constexpr std::int32_t kDetailNameLength = 2;
constexpr std::int32_t kDetailName = 3;
constexpr std::int32_t kDetailFlags = 4;
constexpr std::int32_t kDetailRecord = 5;
constexpr std::int32_t kDetailDuplicate = 6;
// What checking the entries of one name may cost, per entry: far above what any listing that
// means its variants needs, and linear in the listing's bytes.
constexpr std::uint64_t kComparisonsPerEntry = 256;

// The smallest entry: a name length and flags.
constexpr std::uint64_t kMinEntrySize = 8;

int FoldCase(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// ASCII letters folded to lower case, then bytes compared as unsigned.
int CompareNames(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int d =
        FoldCase(static_cast<unsigned char>(a[i])) - FoldCase(static_cast<unsigned char>(b[i]));
    if (d != 0) return d;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Bisection over a sorted listing; an equal name of the other kind goes on in the upper half.
const BigFileEntry* Find(const BigFileDirectory& directory, std::string_view name,
                         std::uint32_t wanted) {
  std::size_t low = 0;
  std::size_t high = directory.entries.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const BigFileEntry& entry = directory.entries[middle];
    const int order = CompareNames(name, entry.name);
    if (order < 0) {
      high = middle;
    } else if (order == 0 && (entry.flags & wanted) == wanted) {
      return &entry;
    } else {
      low = middle + 1;
    }
  }
  return nullptr;
}

void Warn(const char* caption, const std::string& text) {
  if (!platform::ShowMessageBox(caption, text.c_str())) WriteLog("%s\n%s\n", caption, text.c_str());
}

std::uint64_t Binomial(int n, int k) {
  std::uint64_t result = 1;
  for (int i = 1; i <= k; ++i) result = result * static_cast<std::uint64_t>(n - k + i) / i;
  return result;
}

// Calls `visit` with each superset of `flags` that has `extra` more bits, in increasing order,
// until it answers true; answers whether one did.
template <class Visit>
bool AnySuperset(std::uint32_t flags, int extra, Visit visit) {
  std::array<std::uint32_t, 32> clear{};
  int clearCount = 0;
  for (int bit = 0; bit < 32; ++bit) {
    if ((flags >> bit & 1u) == 0) clear[static_cast<std::size_t>(clearCount++)] = 1u << bit;
  }
  // Each choice of `extra` clear bits is a mask over them, stepped to the next of equal bit count.
  const std::uint64_t end = std::uint64_t{1} << clearCount;
  for (std::uint64_t choice = (std::uint64_t{1} << extra) - 1; choice < end;) {
    std::uint32_t superset = flags;
    for (std::uint64_t rest = choice; rest != 0; rest &= rest - 1) {
      superset |= clear[static_cast<std::size_t>(std::countr_zero(rest))];
    }
    if (visit(superset)) return true;
    const std::uint64_t low = choice & -choice;
    const std::uint64_t carried = choice + low;
    choice = carried | ((choice ^ carried) >> 2) / low;
  }
  return false;
}

// `visit` with the record of each file entry under `directory`, depth first.
template <class Visit>
void ForEachRecord(BigFileDirectory& directory, Visit&& visit) {
  for (BigFileEntry& entry : directory.entries) {
    if (entry.directory) {
      ForEachRecord(*entry.directory, visit);
    } else {
      visit(entry.record);
    }
  }
}

}  // namespace

std::size_t FirstCoveredEntry(std::span<const std::uint32_t> flags, std::uint64_t budget,
                              std::uint64_t* comparisons) {
  // Flags that hold every bit of others have at least as many bits: an earlier entry of as many
  // bits covers only when equal, which a set answers. Against the earlier entries of each larger
  // bit count, the cheaper of two exact ways: compare with each, or look up each superset of that
  // count. Neither is cheap for every listing, and no way is (it is the search for a subset pair),
  // so the work stops at the budget.
  std::array<std::unordered_set<std::uint32_t>, 33> byBits;
  std::uint64_t count = 0;
  auto answer = [&](std::size_t result) {
    if (comparisons != nullptr) *comparisons = count;
    return result;
  };
  for (std::size_t j = 0; j < flags.size(); ++j) {
    const std::uint32_t wanted = flags[j];
    const int bits = std::popcount(wanted);
    ++count;
    if (byBits[static_cast<std::size_t>(bits)].contains(wanted)) return answer(j);
    for (int more = bits + 1; more <= 32; ++more) {
      const auto& earlier = byBits[static_cast<std::size_t>(more)];
      if (earlier.empty()) continue;
      const std::uint64_t supersets = Binomial(32 - bits, more - bits);
      if (count + std::min<std::uint64_t>(supersets, earlier.size()) > budget) {
        return answer(kTooManyToCheck);
      }
      bool covered = false;
      if (supersets < earlier.size()) {
        count += supersets;
        covered = AnySuperset(wanted, more - bits,
                              [&](std::uint32_t superset) { return earlier.contains(superset); });
      } else {
        count += earlier.size();
        covered = std::any_of(earlier.begin(), earlier.end(),
                              [wanted](std::uint32_t e) { return (e & wanted) == wanted; });
      }
      if (covered) return answer(j);
    }
    byBits[static_cast<std::size_t>(bits)].insert(wanted);
  }
  return answer(flags.size());
}

CBigFile::CBigFile(int slotCount)
    : m_StartTime(platform::TimeGetTime()), m_SlotCount(std::max(slotCount, 0)) {}

CBigFile::~CBigFile() { CloseArchive(); }

int CBigFile::Init(std::int32_t version) {
  if (version != kBigFileLibraryVersion) {
    Warn("WARNING...", LibraryVersionWarning("ZELKBF.H", kBigFileLibraryVersion, version));
  }
  std::lock_guard lock(m_Lock);
  for (int handle = 1; handle < static_cast<int>(m_Slots.size()); ++handle) ReleaseSlot(handle);
  m_Slots.clear();
  m_Slots.resize(static_cast<std::size_t>(m_SlotCount));
  return 1;
}

void CBigFile::SetTrace(bool on) {
  std::lock_guard lock(m_Lock);
  m_TraceOn = on;
}

void CBigFile::Trace(const char* format, ...) {
  if (!m_TraceOn) return;
  va_list args;
  va_start(args, format);
  const std::string message = FormatTextV(format, args);
  va_end(args);
  WriteTrace("%8d : %s\n", static_cast<int>(platform::TimeGetTime() - m_StartTime),
             message.c_str());
}

int CBigFile::OpenArchive(const char* path, std::int32_t flags) {
  std::lock_guard lock(m_Lock);
  if (path == nullptr) {
    Fail(kBigFileNullArgument, 1);
    return 0;
  }
  if (m_Open) {
    if (strcasecmp(path, m_Path.c_str()) == 0) return 1;
    CloseArchive();
  }
  m_LastError = {};
  m_Path = path;
  m_Open = true;
  m_StreamMode = kBigFileBinaryMode;
  m_StreamKnown = false;
  m_DirectoryDepth = 0;

  // Only a regular file is an archive: a FIFO there fails at once instead of blocking the open.
  m_Stream = platform::OpenRegularFile(path, "rb");
  if (m_Stream == nullptr) {
    m_Open = false;
    m_Path.clear();
    Fail(kBigFileCannotOpen, 0);
    return 0;
  }
  if ((flags & kBigFileUnbuffered) != 0) std::setvbuf(m_Stream, nullptr, _IONBF, 0);

  bool loaded = false;
  try {
    loaded = LoadTree();
  } catch (const std::bad_alloc&) {
    Fail(kBigFileOutOfMemory, 0);
  }
  if (!loaded) {
    // A half-loaded archive is closed again, so that opening the same path later cannot answer
    // success on it.
    const BigFileError error = m_LastError;
    CloseArchive();
    m_LastError = error;
    return 0;
  }
  return 1;
}

int CBigFile::CloseArchive() {
  std::lock_guard lock(m_Lock);
  for (int handle = 1; handle < static_cast<int>(m_Slots.size()); ++handle) ReleaseSlot(handle);
  if (m_Stream != nullptr) std::fclose(m_Stream);
  m_Stream = nullptr;
  m_Root.reset();
  m_Refused.clear();
  m_Current = nullptr;
  m_Path.clear();
  m_Open = false;
  m_StreamKnown = false;
  m_DirectoryDepth = 0;
  return 1;
}

bool CBigFile::ReadInt(std::int32_t* value, std::int32_t detail) {
  unsigned char bytes[4];
  if (std::fread(bytes, 1, 4, m_Stream) != 4) {
    Fail(kBigFileReadFailed, detail);
    return false;
  }
  *value = static_cast<std::int32_t>(ReadLe32(bytes));
  m_LoadPosition += 4;
  return true;
}

bool CBigFile::LoadTree() {
  struct stat info;
  if (fstat(fileno(m_Stream), &info) != 0) {
    Fail(kBigFilePosition, 1);
    return false;
  }
  m_FileSize = info.st_size;

  char header[kBigFileHeaderSize];
  if (std::fseek(m_Stream, 0, SEEK_SET) != 0 ||
      std::fread(header, 1, sizeof header, m_Stream) != sizeof header) {
    Fail(kBigFileReadFailed, 1);
    return false;
  }
  if (strncasecmp(header, kHeaderMagic, sizeof kHeaderMagic - 1) != 0 ||
      static_cast<std::uint8_t>(header[15]) != kBigFileHeaderEnd) {
    Fail(kBigFileBadHeader, 0);
    Fail(kBigFileReadFailed, 1);
    return false;
  }
  if (std::memcmp(header + kVersionAt, kFormatVersion, sizeof kFormatVersion - 1) != 0) {
    const std::string fileHeader(header, strnlen(header, sizeof header));
    Warn("BIGFILE FILE VERSION WARNING...",
         FormatText("Current version : \n%15s\nBigfile version : \n%15s", kBigFileHeader,
                    fileHeader.c_str()));
  }
  m_LoadPosition = sizeof header;
  std::int32_t directoryCount = 0;
  std::int32_t fileCount = 0;
  if (!ReadInt(&directoryCount, 1) || !ReadInt(&fileCount, 1) || !ReadInt(&m_DirectoryOffset, 1) ||
      !ReadInt(&m_DataBase, 1)) {
    return false;
  }
  m_DirectoryCount = directoryCount;
  m_FileCount = fileCount;
  if (m_DirectoryOffset < 0 || std::fseek(m_Stream, m_DirectoryOffset, SEEK_SET) != 0) {
    Fail(kBigFilePosition, 0);
    return false;
  }
  m_LoadPosition = m_DirectoryOffset;
  m_Root = std::make_unique<BigFileDirectory>();
  m_Current = m_Root.get();
  if (!ReadListing(m_Root.get(), 0)) return false;
  CheckStreams();
  return true;
}

// A plain entry is its listed bytes from its start, as they are, whatever other entries' data
// lies among them (a packer that stores equal bytes once lists entries inside others): the file's
// bytes bear it out. A compressed entry's stream ends where the next entry's data starts (the
// nearest greater start in the archive), or at the file's end: its listed size is a claim that
// what this stream decodes to must bear out, and the data that follows belongs to another entry.
// A claim that fails refuses its entry when it is opened; the archive and its other entries serve
// as before.
void CBigFile::CheckStreams() {
  auto startOf = [&](const BigFileRecord& record) {
    return std::int64_t{m_DataBase} + record.offset;
  };
  auto inFile = [&](std::int64_t start) { return start >= 0 && start <= m_FileSize; };
  std::vector<std::int64_t> starts;
  ForEachRecord(*m_Root, [&](BigFileRecord& record) {
    if (inFile(startOf(record))) starts.push_back(startOf(record));
  });
  std::sort(starts.begin(), starts.end());
  ForEachRecord(*m_Root, [&](BigFileRecord& record) {
    const std::int64_t start = startOf(record);
    if (record.compressed == 0) {
      record.streamEnd = m_FileSize;
      record.borne = inFile(start) && record.size >= 0 && record.size <= m_FileSize - start;
      return;
    }
    const auto next = std::upper_bound(starts.begin(), starts.end(), start);
    record.streamEnd = next == starts.end() ? m_FileSize : *next;
    record.borne = inFile(start) && start + kLzssHeadSize <= m_FileSize && record.size >= 0 &&
                   record.size <= LzssLargestDecodedSize(record.streamEnd - start);
  });
}

// Every count and name length is checked against what the file can hold, and the depth against
// the directory stack, so a broken or hostile listing fails here instead of later. A record is
// its entry's business (CheckStreams).
bool CBigFile::ReadListing(BigFileDirectory* directory, int depth) {
  if (depth >= kDirectoryStackSize) {
    Fail(kBigFileStackFull, 0);
    return false;
  }
  std::int32_t count = 0;
  if (!ReadInt(&count, kDetailCount)) return false;
  if (count < 0 || m_LoadPosition > m_FileSize ||
      !CountFits(std::uint64_t(count), kMinEntrySize, std::uint64_t(m_FileSize - m_LoadPosition))) {
    Fail(kBigFileReadFailed, kDetailCount);
    return false;
  }
  // The count is only an upper bound until the entries are read, and the directories nested in
  // this one claim the same bytes: the entries grow as they are read, nothing is reserved.
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t nameLength = 0;
    if (!ReadInt(&nameLength, kDetailNameLength)) return false;
    // The name and the flags after it.
    if (nameLength < 0 || m_LoadPosition + 4 > m_FileSize ||
        !CountFits(std::uint64_t(nameLength), 1, std::uint64_t(m_FileSize - m_LoadPosition - 4))) {
      Fail(kBigFileReadFailed, kDetailNameLength);
      return false;
    }
    BigFileEntry entry;
    if (!ReadGrowing(entry.name, static_cast<std::uint64_t>(nameLength),
                     [&](char* at, std::size_t n) { return std::fread(at, 1, n, m_Stream); })) {
      Fail(kBigFileReadFailed, kDetailName);
      return false;
    }
    m_LoadPosition += nameLength;
    std::int32_t flags = 0;
    if (!ReadInt(&flags, kDetailFlags)) return false;
    entry.flags = static_cast<std::uint32_t>(flags);

    if ((entry.flags & kBigFileDirectoryFlag) != 0) {
      entry.directory = std::make_unique<BigFileDirectory>();
      entry.directory->parent = directory;
      m_Current = entry.directory.get();
      if (!ReadListing(entry.directory.get(), depth + 1)) return false;
      m_Current = directory;
      ++m_DirectoryCount;
    } else {
      BigFileRecord& record = entry.record;
      if (!ReadInt(&record.size, kDetailRecord) || !ReadInt(&record.compressed, kDetailRecord) ||
          !ReadInt(&record.offset, kDetailRecord)) {
        return false;
      }
      ++m_FileCount;
    }
    directory->entries.push_back(std::move(entry));
  }

  // Sorted as if each entry went before the first greater name; an entry whose name and flags
  // an earlier one already covers is a broken listing.
  auto& entries = directory->entries;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const BigFileEntry& a, const BigFileEntry& b) {
                     return CompareNames(a.name, b.name) < 0;
                   });
  std::vector<std::uint32_t> flags;
  for (std::size_t first = 0; first < entries.size();) {
    std::size_t last = first + 1;
    while (last < entries.size() && CompareNames(entries[first].name, entries[last].name) == 0) {
      ++last;
    }
    if (last - first > 1) {
      flags.clear();
      for (std::size_t i = first; i < last; ++i) flags.push_back(entries[i].flags);
      const std::size_t covered = FirstCoveredEntry(flags, kComparisonsPerEntry * flags.size());
      if (covered == kTooManyToCheck) {
        WriteLog("BigFile: %zu entries of one name in a directory are too many to check\n",
                 flags.size());
      }
      if (covered != flags.size()) {
        Fail(kBigFileReadFailed, kDetailDuplicate);
        return false;
      }
    }
    first = last;
  }
  return true;
}

bool CBigFile::PushDirectory() {
  if (m_DirectoryDepth >= kDirectoryStackSize) {
    Fail(kBigFileStackFull, 0);
    return false;
  }
  m_DirectoryStack[static_cast<std::size_t>(m_DirectoryDepth++)] = m_Current;
  return true;
}

bool CBigFile::PopDirectory() {
  if (m_DirectoryDepth <= 0) {
    Fail(kBigFileStackEmpty, 0);
    return false;
  }
  m_Current = m_DirectoryStack[static_cast<std::size_t>(--m_DirectoryDepth)];
  return true;
}

// Pushes the current directory; the caller pops it. Null when the entry is missing.
const BigFileEntry* CBigFile::Lookup(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  const auto cut = std::find_if(path.rbegin(), path.rend(), IsSeparator).base();
  const std::string_view directoryPart =
      path.substr(0, static_cast<std::size_t>(cut - path.begin()));
  const std::string_view name = path.substr(directoryPart.size());

  if (!PushDirectory()) return nullptr;
  const BigFileDirectory* directory = m_Current;
  if (!directoryPart.empty() && IsSeparator(directoryPart.front())) directory = m_Root.get();
  std::size_t at = 0;
  while (directory != nullptr && at < directoryPart.size()) {
    std::size_t next = at;
    while (next < directoryPart.size() && !IsSeparator(directoryPart[next])) ++next;
    const std::string_view component = directoryPart.substr(at, next - at);
    at = next + 1;
    if (component.empty()) continue;
    const BigFileEntry* entry = Find(*directory, component, kBigFileDirectoryFlag);
    directory = entry != nullptr ? entry->directory.get() : nullptr;
  }
  if (directory == nullptr || name.empty()) return nullptr;
  return Find(*directory, name, kBigFileFileFlag);
}

BigFileHandle* CBigFile::Slot(int handle) {
  if (handle <= 0 || handle >= static_cast<int>(m_Slots.size())) return nullptr;
  return m_Slots[static_cast<std::size_t>(handle)].get();
}

void CBigFile::ReleaseSlot(int handle) {
  auto& slot = m_Slots[static_cast<std::size_t>(handle)];
  if (slot && slot->decoder) slot->decoder->Close();
  slot.reset();
}

int CBigFile::Open(const char* path, int* handle, std::int32_t mode) {
  std::lock_guard lock(m_Lock);
  if (path == nullptr) {
    Fail(kBigFileNullArgument, 1);
    return 0;
  }
  if (handle == nullptr) {
    Fail(kBigFileNullArgument, 2);
    return 0;
  }
  *handle = 0;
  const std::size_t depth = static_cast<std::size_t>(m_DirectoryDepth);
  auto fail = [&](std::int32_t code, int slot) {
    if (code != 0) Fail(code, 0);
    if (slot > 0) ReleaseSlot(slot);
    if (static_cast<std::size_t>(m_DirectoryDepth) > depth) PopDirectory();
    *handle = 0;
    return 0;
  };
  const BigFileEntry* entry = m_Root ? Lookup(path) : nullptr;
  if (entry == nullptr) return fail(0, 0);
  int slot = 1;
  while (slot < static_cast<int>(m_Slots.size()) && m_Slots[static_cast<std::size_t>(slot)]) ++slot;
  if (slot >= static_cast<int>(m_Slots.size())) return fail(0, 0);

  auto record = std::unique_ptr<BigFileHandle>(new (std::nothrow) BigFileHandle);
  if (!record) return fail(kBigFileOutOfMemory, 0);
  record->record = entry->record;
  record->name = path;
  record->start = std::int64_t{m_DataBase} + entry->record.offset;
  record->position = record->start;
  record->end = std::int64_t{entry->record.offset} + entry->record.size;
  record->mode = mode;
  BigFileHandle* opened = record.get();
  m_Slots[static_cast<std::size_t>(slot)] = std::move(record);
  *handle = slot;
  m_StreamKnown = false;

  if (opened->record.compressed != 0) {
    if (mode == kBigFileTextMode) return fail(kBigFileCompressedText, slot);
    // A stream that cannot decode to the listed size: its decoder does not open.
    if (!opened->record.borne) {
      SayRefused(*entry, path);
      return fail(kBigFileDecoderFailed, slot);
    }
    opened->decoder.reset(new (std::nothrow) CCompressedEntry);
    if (!opened->decoder) return fail(kBigFileOutOfMemory, slot);
    // Handles of one entry share what they decode, so that together they hold it once.
    const CCompressedEntry* sibling = nullptr;
    for (const auto& other : m_Slots) {
      if (other && other->decoder && other.get() != opened && other->start == opened->start) {
        sibling = other->decoder.get();
        break;
      }
    }
    if (!opened->decoder->Open(fileno(m_Stream), opened->start, opened->record.streamEnd,
                               sibling)) {
      return fail(kBigFileDecoderFailed, slot);
    }
  } else if (!opened->record.borne) {
    // Bytes that cannot hold the listed size: the entry's data cannot be read as listed.
    SayRefused(*entry, path);
    return fail(kBigFileReadFailed, slot);
  }
  PopDirectory();
  Trace("Opening file [%s] in mode %d handle %d\n", path, mode, slot);
  return 1;
}

int CBigFile::Read(int handle, void* buffer, std::uint32_t count, std::uint32_t* delivered) {
  std::lock_guard lock(m_Lock);
  if (buffer == nullptr) {
    Fail(kBigFileNullArgument, 1);
    return 0;
  }
  if (delivered == nullptr) {
    Fail(kBigFileNullArgument, 2);
    return 0;
  }
  *delivered = 0;
  Trace("Reading %u bytes of file %d", count, handle);
  BigFileHandle* h = Slot(handle);
  if (h == nullptr) {
    Fail(kBigFileNullArgument, 0);
    return 0;
  }
  const std::int64_t left = m_DataBase + h->end - h->position;
  if (count > left) {
    h->endFlag = true;
    count = static_cast<std::uint32_t>(std::max<std::int64_t>(left, 0));
  }

  if (h->decoder) {
    const std::int32_t missing = h->decoder->Read(buffer, static_cast<std::int32_t>(count));
    if (missing < 0) {
      Fail(kBigFileDecoderFailed, 0);
      return 0;
    }
    const std::uint32_t produced = count - static_cast<std::uint32_t>(missing);
    h->position += produced;
    *delivered = produced;
    if (missing > 0) {
      // The stream ended before the entry's size: what was not decoded is not delivered.
      h->endFlag = true;
      SayShortEnd(*h);
      Fail(kBigFileDecoderFailed, 0);
      return 0;
    }
    return 1;
  }

  // No text translation on this system: text mode delivers the bytes as stored.
  m_StreamMode = h->mode;
  if (count >= kDirectRead) return ReadDirect(*h, buffer, count, delivered);
  if (!m_StreamKnown || m_StreamPosition != h->position) {
    if (fseeko(m_Stream, h->position, SEEK_SET) != 0) {
      m_StreamKnown = false;
      Fail(kBigFilePosition, 0);
      return 0;
    }
  }
  std::size_t got = 0;
  if (count == 1) {
    const int c = std::fgetc(m_Stream);
    if (c != EOF) {
      *static_cast<unsigned char*>(buffer) = static_cast<unsigned char>(c);
      got = 1;
    }
  } else if (count > 0) {
    got = std::fread(buffer, 1, count, m_Stream);
  }
  h->position += static_cast<std::int64_t>(got);
  m_StreamPosition = h->position;
  m_StreamKnown = true;
  *delivered = static_cast<std::uint32_t>(got);
  if (std::ferror(m_Stream)) {
    std::clearerr(m_Stream);
    m_StreamKnown = false;
    Fail(kBigFileReadFailed, 0);
    return 0;
  }
  // A file cut short after it was opened ends the entry where the file ends.
  if (got < count) {
    h->endFlag = true;
    SayShortEnd(*h);
  }
  return 1;
}

// Large reads go straight from the file into the caller's buffer at the entry's position: an
// entry rarely starts on a block boundary, and through the stream each read would take two
// system calls and copy part of its bytes twice. The stream's own position is left alone.
int CBigFile::ReadDirect(BigFileHandle& h, void* buffer, std::uint32_t count,
                         std::uint32_t* delivered) {
  m_StreamKnown = false;
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = pread(fileno(m_Stream), out + got, count - got,
                            static_cast<off_t>(h.position + static_cast<std::int64_t>(got)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      h.position += static_cast<std::int64_t>(got);
      *delivered = static_cast<std::uint32_t>(got);
      Fail(kBigFileReadFailed, 0);
      return 0;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  h.position += static_cast<std::int64_t>(got);
  *delivered = static_cast<std::uint32_t>(got);
  // A file cut short after it was opened ends the entry where the file ends.
  if (got < count) {
    h.endFlag = true;
    SayShortEnd(h);
  }
  return 1;
}

// An entry that ends before its listed size (a compressed stream that decodes to less, an archive
// cut while the entry is read) is said once a handle, naming the entry and the archive.
void CBigFile::SayShortEnd(BigFileHandle& h) {
  if (h.endSaid) return;
  h.endSaid = true;
  WriteLog("BigFile: entry %s of %s ends after %lld of its %d bytes: its stored %s no more\n",
           h.name.c_str(), m_Path.c_str(), static_cast<long long>(h.position - h.start),
           h.record.size, h.decoder ? "stream holds" : "bytes in the archive hold");
}

// An entry whose listed size the file cannot give is refused at each open and said at the first,
// naming the entry and the archive, with what the file lacks.
void CBigFile::SayRefused(const BigFileEntry& entry, const char* path) {
  if (!m_Refused.insert(&entry).second) return;
  const BigFileRecord& record = entry.record;
  const std::int64_t start = std::int64_t{m_DataBase} + record.offset;
  std::string why;
  if (start < 0 || start > m_FileSize) {
    why = FormatText("its data at byte %lld lies outside the archive's %lld bytes",
                     static_cast<long long>(start), static_cast<long long>(m_FileSize));
  } else if (record.size < 0) {
    why = FormatText("its listed size is %d", record.size);
  } else if (record.compressed == 0) {
    why = FormatText("its %d listed bytes from byte %lld run %lld bytes past the archive's end",
                     record.size, static_cast<long long>(start),
                     static_cast<long long>(start + record.size - m_FileSize));
  } else {
    const std::int64_t stored = record.streamEnd - start;
    why = FormatText(
        "its stored stream of %lld bytes decodes to %lld bytes at most, not its %d "
        "listed ones",
        static_cast<long long>(stored), static_cast<long long>(LzssLargestDecodedSize(stored)),
        record.size);
  }
  WriteLog("BigFile: entry %s of %s cannot be read: %s\n", path, m_Path.c_str(), why.c_str());
}

int CBigFile::Write(int, const void*, std::uint32_t, std::uint32_t* written) {
  if (written != nullptr) *written = 0;
  return 0;
}

std::int32_t CBigFile::GetSize(int handle) {
  std::lock_guard lock(m_Lock);
  const BigFileHandle* h = Slot(handle);
  if (h == nullptr) {
    Fail(kBigFileNullArgument, 0);
    return -1;
  }
  return h->record.size;
}

std::int32_t CBigFile::Tell(int handle) {
  std::lock_guard lock(m_Lock);
  const BigFileHandle* h = Slot(handle);
  if (h == nullptr) {
    Fail(kBigFileNullArgument, 0);
    return -1;
  }
  return static_cast<std::int32_t>(h->position - h->start);
}

int CBigFile::Seek(int handle, std::int32_t offset, int origin) {
  std::lock_guard lock(m_Lock);
  BigFileHandle* h = Slot(handle);
  if (h == nullptr) {
    Fail(kBigFileNullArgument, 0);
    return 0;
  }
  std::int64_t target;
  switch (origin) {
    case 0:
      target = h->start + offset;
      break;
    case 1:
      target = h->position + offset;
      break;
    case 2:
      target = h->start + h->record.size - offset;
      break;
    default:
      target = h->start;
      break;
  }
  if (target > m_DataBase + h->end || target < h->start) return 0;
  if (h->decoder) {
    if (h->decoder->Seek(static_cast<std::int32_t>(target - h->start)) < 0) {
      Fail(kBigFileDecoderFailed, 0);
      return 0;
    }
  }
  // A plain entry's next read moves the archive stream when it does not stand there.
  h->position = target;
  h->endFlag = false;
  return 1;
}

int CBigFile::IsEof(int handle) {
  std::lock_guard lock(m_Lock);
  const BigFileHandle* h = Slot(handle);
  if (h == nullptr) {
    Fail(kBigFileNullArgument, 0);
    return 1;
  }
  return h->endFlag ? 1 : 0;
}

int CBigFile::Close(int handle) {
  std::lock_guard lock(m_Lock);
  Trace("Closing file %d ", handle);
  if (Slot(handle) == nullptr) {
    Fail(kBigFileNullArgument, 0);
    return 0;
  }
  ReleaseSlot(handle);
  return 1;
}
