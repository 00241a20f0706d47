#pragma once
// The game lays its pages out in pixels on an 800 x 600 grid and places items by fractions of
// the screen; rectangles are written in the grid's pixels and turned into fractions here only.
#include <bit>
#include <cstdint>

namespace puzzle {

inline constexpr float kGridWidth = 800.0f;
inline constexpr float kGridHeight = 600.0f;

// Pixels on the 800 x 600 grid.
struct GridRect {
  std::int32_t m_X = 0;
  std::int32_t m_Y = 0;
  std::int32_t m_Width = 0;
  std::int32_t m_Height = 0;
};

// Fractions of the screen (x / 800, y / 600).
struct ScreenRect {
  float m_X = 0.0f;
  float m_Y = 0.0f;
  float m_Width = 0.0f;
  float m_Height = 0.0f;
};

// The largest size whose float sum with `from` does not pass `to`: the half-open hit test adds
// them, so at 800 x 600 the rect ends on its far edge, the pixel there left to the next rect. A
// plain size / 800, or the difference of the edges, can sum past that edge (the pixel would go to
// two rects), and the sum cannot always land on it (a tie rounds to even).
constexpr float SizeBetween(float from, float to) {
  const auto step = [](float size, std::int32_t by) {
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(size) + std::uint32_t(by));
  };
  float size = to - from;
  if (size <= 0.0f) return size;  // a point: nothing to end
  while (from + size > to) size = step(size, -1);
  while (from + step(size, 1) <= to) size = step(size, 1);
  return size;
}

constexpr ScreenRect ToFractions(const GridRect& grid) {
  const float left = float(grid.m_X) / kGridWidth;
  const float top = float(grid.m_Y) / kGridHeight;
  return {left, top, SizeBetween(left, float(grid.m_X + grid.m_Width) / kGridWidth),
          SizeBetween(top, float(grid.m_Y + grid.m_Height) / kGridHeight)};
}

}  // namespace puzzle
