/*
 * Keeps a texture's pixels in one heap block holding level 0 and its smaller levels, with the
 * start rounded up to a 64-byte boundary, and lets a lock move the buffer's pointer and size to
 * one level and back. ChainBytes sizes the block with overflow checks; AllocMipChain allocates it
 * and points m_Pixels at the aligned start, or at the last row for a negative pitch.
 * SelectMipLevel and ResetMipLevel go in pairs, since the second restores what the first saved.
 */
#include "render3d/soft_texture.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

constexpr std::uint64_t kAlignment = 64;

// The bytes of the first `levels` levels when level 0 has `level0`: each a quarter of the one
// before, rounded down.
std::uint64_t LevelSum(std::uint64_t level0, std::uint32_t levels) {
  std::uint64_t total = 0;
  // Example: level 0 of 1024 bytes, three levels: 1024 + 256 + 64 = 1344. The loop stops early
  // once a level shifts to zero.
  for (std::uint32_t i = 0; i < levels && level0 != 0; ++i, level0 >>= 2) total += level0;
  return total;
}

}  // namespace

CSoftTexture::CSoftTexture(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
                           std::int32_t pitch, std::uint32_t levels)
    : CPixelBuffer(width, height, format, pitch, PixelBufferFlag::kOwnsStorage, levels) {
  AllocMipChain();
}

void CSoftTexture::Create(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
                          std::int32_t pitch, std::uint32_t levels) {
  m_MipBlock.reset();
  Init(width, height, format, pitch, PixelBufferFlag::kOwnsStorage, levels);
  AllocMipChain();
}

void CSoftTexture::Destroy() {
  m_Memory.Release();
  m_MipBlock.reset();
  Detach();
}

std::uint64_t CSoftTexture::ChainBytes(std::int32_t pitch, std::uint32_t bitsPerPixel,
                                       std::uint32_t height, std::uint32_t levels) {
  // Pitch is counted in pixels: its magnitude times whole bytes per pixel. Example: pitch -640 at
  // 16 bits gives 1280 bytes per row.
  const std::uint64_t rowBytes =
      static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(pitch))) * (bitsPerPixel / 8);
  std::uint64_t level0 = 0;
  // A size no address space holds is an allocation failure, not a wrapped small block.
  if (__builtin_mul_overflow(rowBytes, std::uint64_t(height), &level0)) throw std::bad_alloc();
  const std::uint64_t total = LevelSum(level0, std::max<std::uint32_t>(levels, 1));
  // The quarters keep the sum under 4/3 of level 0, so a total below level 0 can only be a wrapped
  // addition.
  if (total < level0) throw std::bad_alloc();
  return total;
}

std::uint8_t* CSoftTexture::ChainStart() const {
  if (!m_MipBlock) return nullptr;
  const auto address = reinterpret_cast<std::uintptr_t>(m_MipBlock.get());
  // Example: a block at 0x1010 skips (64 - 16) % 64 = 48 bytes to 0x1040; the outer modulo makes
  // an aligned address skip 0.
  return m_MipBlock.get() + ((kAlignment - address % kAlignment) % kAlignment);
}

void CSoftTexture::AllocMipChain() {
  const std::uint64_t total = ChainBytes(m_Pitch, m_Format.m_BitsPerPixel, m_Height, m_Levels);
  // Checked before the slack is added, so the size_t request cannot wrap; the extra 63 bytes cover
  // any skip ChainStart makes.
  if (total > std::numeric_limits<std::size_t>::max() - kAlignment) throw std::bad_alloc();
  m_MipBlock = std::make_unique_for_overwrite<std::uint8_t[]>(total + kAlignment - 1);
  m_Pixels = ChainStart();
  // Example: pitch -8, 2 bytes per pixel, height 4 start 8 * 2 * 3 = 48 bytes in, at the last row.
  if (m_Pitch < 0)
    m_Pixels += static_cast<std::uint64_t>(-static_cast<std::int64_t>(m_Pitch)) * BytesPerPixel() *
                (m_Height == 0 ? 0 : m_Height - 1);
}

void CSoftTexture::SelectMipLevel(std::uint32_t level) {
  // Saved before the single-level return, so ResetMipLevel always has values to restore.
  m_SavedPixels = m_Pixels;
  m_SavedWidth = m_Width;
  m_SavedHeight = m_Height;
  if (m_Levels <= 1) return;
  level = std::min(level, m_Levels - 1);
  const std::uint64_t level0 = std::uint64_t(BytesPerPixel()) * m_Height * m_Width;
  // Example: 64 x 64 at 2 bytes, level 2: offset 8192 + 2048 = 10240, size 16 x 16, pitch 16. A
  // level of 32 or more gives size zero instead of an undefined shift.
  m_Pixels = ChainStart() + LevelSum(level0, level);
  m_Width = level >= 32 ? 0 : m_Width >> level;
  m_Height = level >= 32 ? 0 : m_Height >> level;
  m_Pitch = static_cast<std::int32_t>(m_Width);
}

void CSoftTexture::ResetMipLevel() {
  m_Pixels = m_SavedPixels;
  m_Width = m_SavedWidth;
  m_Height = m_SavedHeight;
  // The pitch is not saved: with a chain it comes back as the restored width.
  if (m_Levels > 1) m_Pitch = static_cast<std::int32_t>(m_Width);
}
