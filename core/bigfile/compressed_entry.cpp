#include "core/bigfile/compressed_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

CCompressedEntry::~CCompressedEntry() { Close(); }

bool CCompressedEntry::Open(std::FILE* archiveStream) {
  Close();
  if (archiveStream == nullptr) return false;
  m_Base = ftello(archiveStream);
  if (m_Base < 0) return false;
  m_File = fcntl(fileno(archiveStream), F_DUPFD_CLOEXEC, 0);
  if (m_File < 0) return false;
  struct stat info {};
  if (fstat(m_File, &info) != 0) {
    Close();
    return false;
  }
  m_FileEnd = info.st_size - m_Base;
  m_Offset = 0;
  m_Block.assign(kBlockSize, 0);
  if (m_Codec.Init(kLzssVersion) < 0 ||
      m_Codec.SetCallbacks(&Block, &Restart, kBlockSize, this) < 0 ||
      m_Codec.Begin(kLzssDecode) < 0) {
    Close();
    return false;
  }
  return true;
}

std::int32_t CCompressedEntry::Read(void* buffer, std::int32_t count) {
  const std::int32_t before = m_Codec.Tell();
  const std::int32_t missing = m_Codec.Read(buffer, count);
  if (missing < 0 || !m_Codec.Stored()) return missing;
  // Blocks past the end of the file read as zeros: a stored stream cut short must not hand them
  // out as its bytes (a compressed one meets its end token there instead).
  const std::int64_t held = std::max<std::int64_t>(m_FileEnd - 4, before);
  const std::int64_t invented = m_Codec.Tell() - held;
  return invented > 0 ? missing + static_cast<std::int32_t>(invented) : missing;
}

std::int32_t CCompressedEntry::Seek(std::int32_t offset) { return m_Codec.Seek(offset, 0); }

std::int32_t CCompressedEntry::Tell() const { return m_Codec.Tell(); }

void CCompressedEntry::Close() {
  m_Codec.End();
  m_Codec.Release();
  m_Block.clear();
  m_Block.shrink_to_fit();
  if (m_File >= 0) ::close(m_File);
  m_File = -1;
}

std::uint8_t* CCompressedEntry::Block(std::int32_t count, void* user) {
  auto* self = static_cast<CCompressedEntry*>(user);
  if (count <= 0) return self->m_Block.data();
  if (static_cast<std::size_t>(count) > self->m_Block.size()) return nullptr;
  std::size_t got = 0;
  while (got < static_cast<std::size_t>(count)) {
    const ssize_t n = ::pread(self->m_File, self->m_Block.data() + got, count - got,
                              self->m_Base + self->m_Offset + static_cast<std::int64_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return nullptr;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Past the end of the file the block reads as zeros, never as what a previous block held.
  std::memset(self->m_Block.data() + got, 0, static_cast<std::size_t>(count) - got);
  self->m_Offset += count;
  return self->m_Block.data();
}

void CCompressedEntry::Restart(std::int32_t position, void* user) {
  static_cast<CCompressedEntry*>(user)->m_Offset = position;
}
