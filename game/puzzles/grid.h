#pragma once
// The game lays its pages out in pixels on an 800 x 600 grid and places items by fractions of
// the screen; rectangles are written in the grid's pixels and turned into fractions here only.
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

constexpr ScreenRect ToFractions(const GridRect& grid) {
  return {float(grid.m_X) / kGridWidth, float(grid.m_Y) / kGridHeight,
          float(grid.m_Width) / kGridWidth, float(grid.m_Height) / kGridHeight};
}

}  // namespace puzzle
