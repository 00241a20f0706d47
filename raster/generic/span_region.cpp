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
  // Callers pass sprite rectangles that may hang over the face's edges.
  const CPixelRect clipped = rect.Intersect(
      CPixelRect(0, 0, static_cast<std::int32_t>(std::min<std::uint32_t>(m_Width, 0x7FFFFFFF)) - 1,
                 static_cast<std::int32_t>(m_Lines.size()) - 1));
  if (clipped.IsEmpty()) return;
  const std::uint32_t firstBlock = static_cast<std::uint32_t>(clipped.m_Left) / m_BlockWidth;
  if (firstBlock >= kBlocksPerLine) return;
  const std::uint32_t lastBlock =
      std::min(static_cast<std::uint32_t>(clipped.m_Right) / m_BlockWidth, kBlocksPerLine - 1);
  // Blocks firstBlock..lastBlock, block 0 being the most significant bit.
  const std::uint64_t mask =
      (~std::uint64_t{0} >> firstBlock) & (~std::uint64_t{0} << (kBlocksPerLine - 1 - lastBlock));
  m_Top = std::min(m_Top, clipped.m_Top);
  m_Bottom = std::max(m_Bottom, clipped.m_Bottom);
  m_Dirty = true;
  for (std::int32_t line = clipped.m_Top; line <= clipped.m_Bottom; ++line) m_Lines[line] |= mask;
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
