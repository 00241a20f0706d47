/*
 * Sets up the fields of a pixel buffer, gives memory buffers owned, zeroed storage, and brackets
 * one operation's use of a buffer with its lock bits. Init and Detach only store fields.
 * CMemoryPixelBuffer::Create calls Init before pointing m_Pixels at new storage, and Release frees
 * the storage before Detach clears the flags that record ownership. CPixelBufferLock sets a lock
 * bit before calling Lock, so a nested lock of the same buffer sees it held and leaves it alone.
 */
#include "framework/pixel_buffer.h"

#include <algorithm>
#include <cstring>
#include <exception>

using namespace PixelBufferFlag;

CPixelBuffer::CPixelBuffer(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
                           std::int32_t pitch, std::uint32_t flags, std::uint32_t levels) {
  Init(width, height, format, pitch, flags, levels);
}

void CPixelBuffer::Init(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
                        std::int32_t pitch, std::uint32_t flags, std::uint32_t levels) {
  m_Flags = flags;
  m_Levels = levels;
  m_Width = width;
  m_Height = height;
  m_Format = format;
  // With 0 or 1 level a nonzero pitch is kept as given, even one below the width; several levels
  // always take the width.
  if (levels >= 2 || pitch == 0) pitch = static_cast<std::int32_t>(width);
  m_Pitch = pitch;
  m_Pixels = nullptr;
}

void CPixelBuffer::Detach() {
  m_Pixels = nullptr;
  m_Pitch = 0;
  m_Flags = 0;
}

CPixelRect CPixelBuffer::Bounds() const {
  return CPixelRect(0, 0, static_cast<std::int32_t>(m_Width) - 1,
                    static_cast<std::int32_t>(m_Height) - 1);
}

CMemoryPixelBuffer::CMemoryPixelBuffer(std::uint32_t width, std::uint32_t height,
                                       const CPixelFormat& format, std::int32_t pitch) {
  Create(width, height, format, pitch);
}

void CMemoryPixelBuffer::Create(std::uint32_t width, std::uint32_t height,
                                const CPixelFormat& format, std::int32_t pitch) {
  Release();
  // A pitch below the width, negative ones included, becomes the width; it goes to Init with one
  // level, so Init keeps it.
  const std::int64_t rowPixels = std::max<std::int64_t>(pitch, width);
  Init(width, height, format, static_cast<std::int32_t>(rowPixels), kOwnsStorage, 1);
  // Formats below a byte a pixel still get whole bytes for every row.
  const std::size_t rowBytes =
      static_cast<std::size_t>((rowPixels * format.m_BitsPerPixel + 7) / 8);
  // At least one byte, so a zero-sized buffer still gets a non-null pixel pointer; width 10 at 4
  // bits gives (10*4+7)/8 = 5 bytes a row.
  const std::size_t bytes = std::max<std::size_t>(1, rowBytes * height);
  m_Storage = std::make_unique<std::uint8_t[]>(bytes);
  m_Pixels = m_Storage.get();
}

void CMemoryPixelBuffer::Release() {
  // Checked before Detach, which clears the flags that record ownership.
  if (m_Flags & kOwnsStorage) m_Storage.reset();
  Detach();
}

CPixelBufferLock::CPixelBufferLock(CPixelBuffer& buffer, std::uint32_t lockBit)
    : m_Exceptions(std::uncaught_exceptions()) {
  // m_Buffer stays null, so Release and the destructor leave a buffer that was already held
  // locked.
  if (buffer.IsLocked()) return;
  buffer.m_Flags |= lockBit;
  try {
    buffer.Lock(0);
  } catch (...) {
    buffer.m_Flags &= kUnlockMask;  // not locked after all: the next user must lock it again
    throw;
  }
  m_Buffer = &buffer;
}

CPixelBufferLock::~CPixelBufferLock() noexcept(false) {
  if (!m_Buffer) return;
  // More exceptions in flight than at construction means this scope is unwinding, and a throw from
  // Release must not escape.
  if (std::uncaught_exceptions() > m_Exceptions) {
    try {
      Release();
    } catch (...) {
    }
    return;
  }
  Release();
}

void CPixelBufferLock::Release() {
  CPixelBuffer* buffer = m_Buffer;
  if (!buffer) return;
  m_Buffer = nullptr;
  buffer->m_Flags &= kUnlockMask;
  buffer->Unlock();
}
