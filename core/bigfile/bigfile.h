#pragma once
// A read-only BigFile archive: a directory tree of plain or compressed entries in one file,
// served through a table of integer handles.
//
// File layout (32-bit little-endian signed integers): the 16-byte header text "ZelkBF - 2.02.0"
// and 0x1A, the directory count, the file count, the directory offset and the data base; at the
// directory offset the root's listing, depth first: a count, then per entry the name length, the
// name, the flags (bit 0 directory, bit 1 file) and either the subdirectory's listing or a file
// record (size, compressed flag, offset from the data base). A plain entry is its listed bytes
// from its data, wherever other entries' data lie among them; a compressed entry's stream runs to
// the next entry's data or to the file's end. A listed size that the file cannot give (a plain
// entry's bytes past the file's end, data before its start, a compressed stream too short to
// decode to it) refuses that entry when it is opened (-5110, or -5570 for a compressed one); the
// archive and its other entries serve as before. The log says each such entry once, and each
// handle whose entry ends before its listed size as it is read, one line naming the entry and the
// archive.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class CCompressedEntry;

inline constexpr std::int32_t kBigFileLibraryVersion = 2070;
inline constexpr char kBigFileHeader[] = "ZelkBF - 2.02.0";  // then the byte 0x1A
inline constexpr std::uint8_t kBigFileHeaderEnd = 0x1A;
inline constexpr std::size_t kBigFileHeaderSize = 16;

inline constexpr std::uint32_t kBigFileDirectoryFlag = 0x1;
inline constexpr std::uint32_t kBigFileFileFlag = 0x2;

inline constexpr std::int32_t kBigFileBinaryMode = 0x8000;
inline constexpr std::int32_t kBigFileTextMode = 0x4000;

// OpenArchive's flag bit 0: the archive stream is unbuffered.
inline constexpr std::int32_t kBigFileUnbuffered = 0x1;

// Last-error codes; the detail number tells which step failed.
enum BigFileErrorCode : std::int32_t {
  kBigFileCannotOpen = -5100,
  kBigFileReadFailed = -5110,
  kBigFileOutOfMemory = -5120,
  kBigFileNullArgument = -5360,  // also a handle that is not open (detail 0)
  kBigFileStackFull = -5500,     // also a directory tree deeper than the stack
  kBigFileStackEmpty = -5510,
  kBigFileBadHeader = -5530,
  kBigFilePosition = -5540,
  kBigFileNoLock = -5560,
  kBigFileDecoderFailed = -5570,
  kBigFileCompressedText = -5580,
};

struct BigFileError {
  std::int32_t code = 0;
  std::int32_t detail = 0;
};

struct BigFileRecord {
  std::int32_t size = 0;  // decoded size for a compressed entry
  std::int32_t compressed = 0;
  std::int32_t offset = 0;  // from the data base
  // Where its stream ends: a compressed one's where the next entry's data starts, or the
  // file's end.
  std::int64_t streamEnd = 0;
  bool borne = false;  // the file can give the listed size
};

struct BigFileDirectory;

struct BigFileEntry {
  std::string name;
  std::uint32_t flags = 0;
  std::unique_ptr<BigFileDirectory> directory;  // with the directory flag
  BigFileRecord record;                         // without it
};

struct BigFileDirectory {
  std::vector<BigFileEntry> entries;  // sorted by name without regard to case
  BigFileDirectory* parent = nullptr;
};

struct BigFileHandle {
  BigFileRecord record;
  std::int64_t position = 0;  // archive file offset; for a compressed entry start + decoded offset
  std::int64_t end = 0;       // offset + size, from the data base
  bool endFlag = false;
  std::int32_t mode = kBigFileBinaryMode;
  std::unique_ptr<CCompressedEntry> decoder;  // compressed entries only
  std::int64_t start = 0;                     // archive file offset of the entry's data
  std::string name;                           // as it was opened, for the log
  bool endSaid = false;                       // its short end was logged
};

// The first of `flags`, the flags of the entries of one name in a listing in their order, that an
// earlier one covers (holds every bit of), which breaks the listing; flags.size() when none is;
// kTooManyToCheck when finding out would take more than `budget` flags compared or looked up.
// `comparisons` counts them, for tests of its cost.
inline constexpr std::size_t kTooManyToCheck = static_cast<std::size_t>(-1);
std::size_t FirstCoveredEntry(std::span<const std::uint32_t> flags,
                              std::uint64_t budget = UINT64_MAX,
                              std::uint64_t* comparisons = nullptr);

class CBigFile {
 public:
  static constexpr int kDirectoryStackSize = 256;

  explicit CBigFile(int slotCount = 256);
  ~CBigFile();
  CBigFile(const CBigFile&) = delete;
  CBigFile& operator=(const CBigFile&) = delete;

  // Creates the handle slots; a version other than the library's shows a warning and goes on.
  int Init(std::int32_t version);

  int OpenArchive(const char* path, std::int32_t flags);
  int CloseArchive();

  // Opens a file entry by its path inside the archive ('/' or '\' separate, any case, a drive is
  // ignored); writes its handle (1 to slot count - 1) or 0.
  int Open(const char* path, int* handle, std::int32_t mode);
  int Read(int handle, void* buffer, std::uint32_t count, std::uint32_t* delivered);
  // The archive is read-only: always 0.
  int Write(int handle, const void* buffer, std::uint32_t count, std::uint32_t* written);
  // -1 for a handle that is not open.
  std::int32_t GetSize(int handle);
  std::int32_t Tell(int handle);
  // Origin 0 from the start, 1 from the current position, 2 back from the end.
  int Seek(int handle, std::int32_t offset, int origin);
  // 1 after a read was cut at the entry's end (and for a handle that is not open).
  int IsEof(int handle);
  int Close(int handle);

  // The archive file's own stream, for buffering and flush requests; null when closed.
  std::FILE* Stream() const { return m_Stream; }
  bool IsOpen() const { return m_Open; }
  BigFileError LastError() const { return m_LastError; }
  // Trace lines go to the trace channel (WriteTrace) while on; nothing in the program turns this
  // on.
  void SetTrace(bool on);

 private:
  bool LoadTree();
  bool ReadListing(BigFileDirectory* directory, int depth);
  void CheckStreams();
  bool ReadInt(std::int32_t* value, std::int32_t detail);
  const BigFileEntry* Lookup(std::string_view path);
  bool PushDirectory();
  bool PopDirectory();
  BigFileHandle* Slot(int handle);
  void ReleaseSlot(int handle);
  int ReadDirect(BigFileHandle& h, void* buffer, std::uint32_t count, std::uint32_t* delivered);
  void SayShortEnd(BigFileHandle& h);
  void SayRefused(const BigFileEntry& entry, const char* path);
  void Fail(std::int32_t code, std::int32_t detail) { m_LastError = {code, detail}; }
  void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Plain reads of this many bytes or more bypass the stream's buffer.
  static constexpr std::uint32_t kDirectRead = 16384;

  std::recursive_mutex m_Lock;  // the operations re-enter
  std::string m_Path;
  std::unique_ptr<BigFileDirectory> m_Root;
  BigFileDirectory* m_Current = nullptr;
  std::int32_t m_DirectoryCount = 0;
  std::int32_t m_FileCount = 0;
  std::int32_t m_DataBase = 0;
  std::int32_t m_DirectoryOffset = 0;
  std::int64_t m_FileSize = 0;
  std::int64_t m_LoadPosition = 0;
  // Where plain reads left the archive stream; m_StreamKnown false when unknown.
  std::int64_t m_StreamPosition = 0;
  bool m_StreamKnown = false;
  std::array<BigFileDirectory*, kDirectoryStackSize> m_DirectoryStack{};
  int m_DirectoryDepth = 0;
  bool m_Open = false;
  BigFileError m_LastError;
  bool m_TraceOn = false;
  std::uint32_t m_StartTime = 0;
  std::FILE* m_Stream = nullptr;
  std::int32_t m_StreamMode = kBigFileBinaryMode;
  int m_SlotCount;
  std::vector<std::unique_ptr<BigFileHandle>> m_Slots;
  // The entries refused and said so, each said once while the archive stays open.
  std::unordered_set<const BigFileEntry*> m_Refused;
};
