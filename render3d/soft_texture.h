#pragma once
// The engine's heap pixel buffer: level 0 and an optional chain of quarter-size levels in one
// block aligned to 64 bytes. Selecting a level is the texture's lock-by-level and only moves the
// fields, so decors, panorama faces, movie frames and thumbnails share one cheap buffer kind.
#include <cstdint>
#include <memory>

#include "framework/pixel_buffer.h"

class CSoftTexture : public CPixelBuffer {
 public:
  CSoftTexture() = default;
  // Owned pixels (not cleared); a failed or impossible allocation throws std::bad_alloc.
  CSoftTexture(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
               std::int32_t pitch, std::uint32_t levels);
  ~CSoftTexture() override = default;

  // Frees the chain and allocates one for the new size; the member buffer is kept.
  void Create(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
              std::int32_t pitch, std::uint32_t levels);
  // Releases the member buffer and the chain, then detaches.
  void Destroy();

  // Saves the current pointer and size, then makes level n current (n past the chain is its
  // last level).
  virtual void SelectMipLevel(std::uint32_t level);
  virtual void ResetMipLevel();
  void Lock(std::uint32_t level) override { SelectMipLevel(level); }
  void Unlock() override { ResetMipLevel(); }

  // First byte of level 0 in memory (null without a chain).
  std::uint8_t* ChainStart() const;
  // Bytes the chain needs for these fields, before alignment (level 0 even for a level word of 0);
  // std::bad_alloc when no 64-bit count holds them.
  static std::uint64_t ChainBytes(std::int32_t pitch, std::uint32_t bitsPerPixel,
                                  std::uint32_t height, std::uint32_t levels);

  CMemoryPixelBuffer m_Memory;  // for users that keep a plain buffer beside the texture

 private:
  void AllocMipChain();

  std::unique_ptr<std::uint8_t[]> m_MipBlock;
  std::uint8_t* m_SavedPixels = nullptr;
  std::uint32_t m_SavedWidth = 0;
  std::uint32_t m_SavedHeight = 0;
};
