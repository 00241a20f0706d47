#include "core/bigfile/compressed_entry.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

CCompressedEntry::~CCompressedEntry() { Close(); }

bool CCompressedEntry::Open(int file, std::int64_t start, std::int64_t end,
                            const CCompressedEntry* sibling) {
  Close();
  if (file < 0 || start < 0) return false;
  m_File = file;
  m_Base = start;
  m_FileEnd = std::max<std::int64_t>(end - start, 0);
  m_Offset = 0;
  if (m_Codec.Init(kLzssVersion) < 0 ||
      m_Codec.SetCallbacks(&Block, &Restart, kBlockSize, this) < 0 ||
      m_Codec.Begin(kLzssDecode) < 0) {
    Close();
    return false;
  }
  if (sibling != nullptr && sibling->m_File == m_File && sibling->m_Base == m_Base &&
      sibling->m_FileEnd == m_FileEnd) {
    m_Codec.ShareWith(sibling->m_Codec);
  }
  return true;
}

std::int32_t CCompressedEntry::Read(void* buffer, std::int32_t count) {
  return m_Codec.Read(buffer, count);
}

std::int32_t CCompressedEntry::Seek(std::int32_t offset) { return m_Codec.Seek(offset, 0); }

std::int32_t CCompressedEntry::Tell() const { return m_Codec.Tell(); }

void CCompressedEntry::Close() {
  m_Codec.End();
  m_Codec.Release();
  m_Block.reset();
  m_BlockCapacity = 0;
  m_File = -1;
}

std::uint8_t* CCompressedEntry::Block(std::int32_t count, void* user) {
  auto* self = static_cast<CCompressedEntry*>(user);
  if (count > kBlockSize) return nullptr;
  if (count > self->m_BlockCapacity) {
    // Grown to the request, or doubled, so a reader in small steps reallocates a few times only.
    const std::int32_t capacity = std::min(std::max(count, 2 * self->m_BlockCapacity), kBlockSize);
    self->m_Block = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(capacity));
    self->m_BlockCapacity = capacity;
  }
  std::uint8_t* block = self->m_Block.get();
  if (count <= 0) return block;
  // Only what the stream can hold is read; past it the block reads as zeros, never as what a
  // previous block held, and the decoder is told where the stream's bytes end, so that it takes
  // none of the zeros for them.
  const auto wanted = static_cast<std::size_t>(
      std::clamp<std::int64_t>(self->m_FileEnd - self->m_Offset, 0, count));
  std::size_t got = 0;
  while (got < wanted) {
    const ssize_t n = ::pread(self->m_File, block + got, wanted - got,
                              self->m_Base + self->m_Offset + static_cast<std::int64_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return nullptr;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  std::memset(block + got, 0, static_cast<std::size_t>(count) - got);
  if (got < static_cast<std::size_t>(count)) {
    self->m_Codec.EndInputAt(
        std::min(self->m_Offset + static_cast<std::int64_t>(got), self->m_FileEnd));
  }
  self->m_Offset += count;
  return block;
}

void CCompressedEntry::Restart(std::int32_t position, void* user) {
  static_cast<CCompressedEntry*>(user)->m_Offset = position;
}
