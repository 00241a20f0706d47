#pragma once
// Where a movie's bytes come from: a loose file by its full path, an entry of a BigFile
// archive, or a block of memory with its length. The player reads and seeks through this one
// shape whatever the kind; only the decode thread reads once the movie plays.
#include <cstddef>
#include <cstdint>
#include <cstdio>

class CBigFile;

enum class HnmSourceKind : std::int32_t { kFile = 0, kArchive = 1, kMemory = 2 };

class CHnmSource {
 public:
  CHnmSource() = default;
  ~CHnmSource() { Close(); }
  CHnmSource(const CHnmSource&) = delete;
  CHnmSource& operator=(const CHnmSource&) = delete;

  // kArchive reads entries of `archive`; kMemory reads `memoryLength` bytes at the address
  // given to Open as its name.
  void Configure(HnmSourceKind kind, CBigFile* archive, std::size_t memoryLength);
  HnmSourceKind Kind() const { return m_Kind; }

  bool Open(const char* name);
  // All n bytes or failure: a read past the end of the movie fails.
  bool Read(void* buffer, std::size_t count);
  bool Seek(std::uint32_t offset);
  // The bytes from the position to the end of the movie; 0 when closed or unknown.
  std::uint64_t Remaining();
  void Close();

 private:
  HnmSourceKind m_Kind = HnmSourceKind::kFile;
  CBigFile* m_Archive = nullptr;
  std::FILE* m_File = nullptr;
  int m_ArchiveHandle = -1;
  const std::uint8_t* m_Memory = nullptr;
  std::size_t m_MemoryLength = 0;
  std::size_t m_MemoryPosition = 0;
};
