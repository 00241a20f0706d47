#include "raster/generic/span_region.h"

#include <algorithm>
#include <bit>
#include <cstring>

void CSpanRegion::Resize(std::uint32_t width, std::uint32_t lineCount) {
  m_Lines.assign(lineCount, 0);
  m_Top = kEmptyTop;
  m_Bottom = kEmptyBottom;
  m_Dirty = false;
  m_Width = width;
  m_BlockWidth = std::bit_ceil(std::max<std::uint32_t>(width / kBlocksPerLine, 1));
}

void CSpanRegion::AddRect(const CPixelRect& rect) {
  if (m_BlockWidth == 0) return;
  // Callers pass sprite rectangles that may hang over the face's edges: the lines are clipped to
  // the image's, and every rectangle with a line and a column widens the range, marked or not.
  const std::int32_t top = std::max(rect.m_Top, 0);
  const std::int32_t bottom =
      std::min(rect.m_Bottom, static_cast<std::int32_t>(m_Lines.size()) - 1);
  if (top > bottom || rect.m_Left > rect.m_Right) return;
  m_Top = std::min(m_Top, top);
  m_Bottom = std::max(m_Bottom, bottom);
  m_Dirty = true;
  // Columns outside the image are no block of it: a reader copies every marked block.
  const std::int32_t left = std::max(rect.m_Left, 0);
  const std::int32_t right = std::min(
      rect.m_Right, static_cast<std::int32_t>(std::min<std::uint32_t>(m_Width, 0x7FFFFFFF)) - 1);
  if (left > right) return;
  const std::uint32_t firstBlock = static_cast<std::uint32_t>(left) / m_BlockWidth;
  if (firstBlock >= kBlocksPerLine) return;
  const std::uint32_t lastBlock =
      std::min(static_cast<std::uint32_t>(right) / m_BlockWidth, kBlocksPerLine - 1);
  // Blocks firstBlock..lastBlock, block 0 being the most significant bit.
  const std::uint64_t mask =
      (~std::uint64_t{0} >> firstBlock) & (~std::uint64_t{0} << (kBlocksPerLine - 1 - lastBlock));
  for (std::int32_t line = top; line <= bottom; ++line) m_Lines[line] |= mask;
}

void CSpanRegion::Clear() {
  if (!m_Dirty) return;
  // A dirty region always has a line range inside its lines: AddRect clips to them.
  std::memset(m_Lines.data() + m_Top, 0,
              static_cast<std::size_t>(m_Bottom - m_Top + 1) * sizeof(std::uint64_t));
  m_Top = kEmptyTop;
  m_Bottom = kEmptyBottom;
  m_Dirty = false;
}
