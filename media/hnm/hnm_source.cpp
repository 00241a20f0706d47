/*
 * Reads a movie's bytes from a loose file, an entry of a BigFile archive or a block of memory,
 * behind one Open/Read/Seek/Remaining/Close interface. Configure closes any open source before
 * changing the kind, so it must come before Open. Read is all or nothing. Seek is absolute from
 * the start. Close resets every handle, so a later Open starts clean.
 */
#include "media/hnm/hnm_source.h"

#include <cstring>

#include "core/bigfile/bigfile.h"
#include "platform/files/data_path.h"

namespace {
constexpr std::int32_t kBinaryMode = 0x8000;
}

void CHnmSource::Configure(HnmSourceKind kind, CBigFile* archive, std::size_t memoryLength) {
  Close();
  m_Kind = kind;
  m_Archive = archive;
  m_MemoryLength = memoryLength;
}

// For kMemory the name pointer itself becomes the start of the block, with the length given to
// Configure. Nothing is copied or checked here.
bool CHnmSource::Open(const char* name) {
  Close();
  if (name == nullptr) return false;
  switch (m_Kind) {
    case HnmSourceKind::kFile:
      m_File = platform::OpenRegularFile(name, "rb");
      return m_File != nullptr;
    case HnmSourceKind::kArchive: {
      int handle = 0;
      // Only a positive handle counts as open; -1 marks the closed state that Close restores.
      if (m_Archive == nullptr || !m_Archive->Open(name, &handle, kBinaryMode) || handle <= 0) {
        return false;
      }
      m_ArchiveHandle = handle;
      return true;
    }
    case HnmSourceKind::kMemory:
      m_Memory = reinterpret_cast<const std::uint8_t*>(name);
      m_MemoryPosition = 0;
      return true;
  }
  return false;
}

bool CHnmSource::Read(void* buffer, std::size_t count) {
  switch (m_Kind) {
    case HnmSourceKind::kFile:
      return m_File != nullptr && std::fread(buffer, 1, count, m_File) == count;
    case HnmSourceKind::kArchive: {
      std::uint32_t delivered = 0;
      // Counts above 32 bits are refused before narrowing, so a short, truncated read cannot pass
      // as complete.
      return m_ArchiveHandle > 0 && count <= UINT32_MAX &&
             m_Archive->Read(m_ArchiveHandle, buffer, static_cast<std::uint32_t>(count),
                             &delivered) != 0 &&
             delivered == count;
    }
    case HnmSourceKind::kMemory:
      // The position never exceeds the length, so the subtraction cannot wrap. For example, with
      // length 100 and position 90, a read of 20 fails and the position stays at 90.
      if (m_Memory == nullptr || count > m_MemoryLength - m_MemoryPosition) return false;
      std::memcpy(buffer, m_Memory + m_MemoryPosition, count);
      m_MemoryPosition += count;
      return true;
  }
  return false;
}

bool CHnmSource::Seek(std::uint32_t offset) {
  switch (m_Kind) {
    case HnmSourceKind::kFile:
      return m_File != nullptr && std::fseek(m_File, static_cast<long>(offset), SEEK_SET) == 0;
    case HnmSourceKind::kArchive:
      return m_ArchiveHandle > 0 &&
             m_Archive->Seek(m_ArchiveHandle, static_cast<std::int32_t>(offset), 0) != 0;
    case HnmSourceKind::kMemory:
      // An offset equal to the length is accepted and places the position at the end, where
      // Remaining returns 0.
      if (m_Memory == nullptr || offset > m_MemoryLength) return false;
      m_MemoryPosition = offset;
      return true;
  }
  return false;
}

// Returns 0 when the source is closed or the position cannot be known, and also when the position
// lies past the reported size.
std::uint64_t CHnmSource::Remaining() {
  switch (m_Kind) {
    case HnmSourceKind::kFile: {
      if (m_File == nullptr) return 0;
      const long here = std::ftell(m_File);
      const std::uint64_t size = platform::OpenFileSize(m_File);
      if (here < 0 || size < std::uint64_t(here)) return 0;
      return size - std::uint64_t(here);
    }
    case HnmSourceKind::kArchive: {
      if (m_ArchiveHandle <= 0) return 0;
      const std::int32_t size = m_Archive->GetSize(m_ArchiveHandle);
      const std::int32_t here = m_Archive->Tell(m_ArchiveHandle);
      // The difference is taken in 32 bits before widening, after both values have been checked.
      return here < 0 || size < here ? 0 : std::uint64_t(size - here);
    }
    case HnmSourceKind::kMemory:
      return m_Memory == nullptr ? 0 : m_MemoryLength - m_MemoryPosition;
  }
  return 0;
}

// Can be called more than once: members are reset after release, so each handle is closed at most
// once.
void CHnmSource::Close() {
  if (m_File != nullptr) std::fclose(m_File);
  m_File = nullptr;
  if (m_ArchiveHandle > 0 && m_Archive != nullptr) m_Archive->Close(m_ArchiveHandle);
  m_ArchiveHandle = -1;
  m_Memory = nullptr;
  m_MemoryPosition = 0;
}
