#pragma once
// Rectangles of pixels in one pixel format that are locked to expose their pixels. Drawing,
// conversion and picture decoding work on CPixelBuffer whatever the kind: memory buffers here,
// surfaces and palettes in directdraw_surface.h.
#include <cstdint>
#include <memory>

#include "framework/pixel_format.h"
#include "framework/pixel_rect.h"

// The top four bits of CPixelBuffer::m_Flags; the low 28 bits belong to the buffer's creator.
namespace PixelBufferFlag {
inline constexpr std::uint32_t kLockedSource = 0x10000000;       // set by a reader before Lock
inline constexpr std::uint32_t kLockedDestination = 0x20000000;  // set by a writer before Lock
inline constexpr std::uint32_t kOwnsStorage = 0x40000000;
inline constexpr std::uint32_t kLockedLong = 0x80000000;  // a caller keeps the lock a while
inline constexpr std::uint32_t kLockBits = 0xb0000000;    // any of them: the buffer is locked
inline constexpr std::uint32_t kUnlockMask = 0x4fffffff;  // clears the lock bits
inline constexpr std::uint32_t kCreatorBits = 0x0fffffff;
}  // namespace PixelBufferFlag

// Pixel (x, y) lies at m_Pixels + (y * m_Pitch + x) * (bits per pixel / 8); rows run from the
// top; a 24-bit pixel is three bytes, lowest first.
class CPixelBuffer {
 public:
  CPixelBuffer() = default;
  CPixelBuffer(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
               std::int32_t pitch, std::uint32_t flags, std::uint32_t levels);
  virtual ~CPixelBuffer() = default;
  CPixelBuffer(const CPixelBuffer&) = delete;
  CPixelBuffer& operator=(const CPixelBuffer&) = delete;

  virtual void Lock(std::uint32_t level) = 0;
  virtual void Unlock() = 0;

  // Stores the fields; the pitch is the given one (the width for 0) with one level, and the
  // width with several. Pixels null.
  void Init(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
            std::int32_t pitch, std::uint32_t flags, std::uint32_t levels);
  // Pixels null, pitch 0, flags 0; frees nothing.
  void Detach();

  bool IsLocked() const { return (m_Flags & PixelBufferFlag::kLockBits) != 0; }
  std::uint32_t BytesPerPixel() const { return m_Format.m_BitsPerPixel / 8; }
  // {0, 0, width - 1, height - 1}.
  CPixelRect Bounds() const;
  std::uint8_t* PixelAddress(std::int32_t x, std::int32_t y) const {
    return m_Pixels + (std::int64_t(y) * m_Pitch + x) * std::int64_t(BytesPerPixel());
  }

  std::uint32_t m_Flags = 0;
  std::uint32_t m_Levels = 0;
  std::uint32_t m_Width = 0;
  std::uint32_t m_Height = 0;
  std::int32_t m_Pitch = 0;  // pixels from one row to the next
  std::uint8_t* m_Pixels = nullptr;
  CPixelFormat m_Format;
};

// Pixels in memory, always addressable: Lock and Unlock do nothing.
class CMemoryPixelBuffer : public CPixelBuffer {
 public:
  CMemoryPixelBuffer() = default;
  // Owned pixels, zeroed (pitch 0: the width).
  CMemoryPixelBuffer(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
                     std::int32_t pitch = 0);
  ~CMemoryPixelBuffer() override { Release(); }

  // Releases what it had and takes owned, zeroed pixels; a pitch below the width is the width.
  void Create(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
              std::int32_t pitch = 0);
  // Frees owned pixels, then detaches.
  void Release();

  void Lock(std::uint32_t) override {}
  void Unlock() override {}

 private:
  std::unique_ptr<std::uint8_t[]> m_Storage;
};

// The lock protocol of one operation: a buffer that nobody holds gets the given lock bit and
// Lock(0); Release (or leaving the scope) clears the lock bits and unlocks it. A buffer that was
// already locked is used as it is and left locked.
class CPixelBufferLock {
 public:
  CPixelBufferLock(CPixelBuffer& buffer, std::uint32_t lockBit);
  // While an exception unwinds, an unlock failure is dropped; otherwise it propagates.
  ~CPixelBufferLock() noexcept(false);
  CPixelBufferLock(const CPixelBufferLock&) = delete;
  CPixelBufferLock& operator=(const CPixelBufferLock&) = delete;

  void Release();

 private:
  CPixelBuffer* m_Buffer = nullptr;  // null when nothing is to be released
  int m_Exceptions;
};
