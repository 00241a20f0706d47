#pragma once
// Which parts of an image were drawn over since the last clear, coarsely: one 64-bit mask of column
// blocks per line (bit 63 is the leftmost block) and the range of marked lines. The panorama saves
// and restores the marked blocks of its face images around the sprites of a frame; a reader walks
// each line's set bits as runs of blocks. Clearing touches only the marked lines, so a frame that
// drew little clears little.
#include <cstdint>
#include <vector>

#include "framework/pixel_rect.h"

class CSpanRegion {
 public:
  static constexpr std::uint32_t kBlocksPerLine = 64;
  static constexpr std::int32_t kEmptyTop = 0x7FFFFFFF;
  static constexpr std::int32_t kEmptyBottom = -0x7FFFFFFF - 1;

  // Sizes the region for an image of width x line count and empties it; the block width is the
  // power of two at or above width / 64 (1 for narrow images).
  void Resize(std::uint32_t width, std::uint32_t lineCount);
  // Marks every block of the image the rectangle (inclusive edges) touches, and takes its lines
  // into the marked range even where no block of the image is touched. Lines outside the image,
  // an empty rectangle, or a region never sized mark nothing.
  void AddRect(const CPixelRect& rect);
  // Empties the region when something was marked.
  void Clear();

  const std::vector<std::uint64_t>& Lines() const { return m_Lines; }
  std::int32_t Top() const { return m_Top; }
  std::int32_t Bottom() const { return m_Bottom; }
  std::uint32_t BlockWidth() const { return m_BlockWidth; }
  bool IsDirty() const { return m_Dirty; }

 private:
  std::vector<std::uint64_t> m_Lines;
  std::int32_t m_Top = kEmptyTop;
  std::int32_t m_Bottom = kEmptyBottom;
  std::uint32_t m_BlockWidth = 0;  // 0 until the first Resize
  std::uint32_t m_Width = 0;
  bool m_Dirty = false;
};
