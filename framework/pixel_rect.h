#pragma once
// A rectangle of pixels with inclusive edges: a whole w x h buffer is {left 0, top 0, right w - 1,
// bottom h - 1}. Stored top, bottom, right, left; built from left, top, right, bottom.
#include <algorithm>
#include <cstdint>

struct CPixelRect {
  constexpr CPixelRect() = default;
  constexpr CPixelRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
      : m_Top(top), m_Bottom(bottom), m_Right(right), m_Left(left) {}

  friend constexpr bool operator==(const CPixelRect&, const CPixelRect&) = default;

  // No pixel inside: an edge lies beyond the opposite one.
  constexpr bool IsEmpty() const { return m_Left > m_Right || m_Top > m_Bottom; }
  constexpr bool Contains(std::int32_t x, std::int32_t y) const {
    return m_Left <= x && x <= m_Right && m_Top <= y && y <= m_Bottom;
  }
  // The pixels inside both; empty when they do not meet.
  constexpr CPixelRect Intersect(const CPixelRect& other) const {
    return CPixelRect(std::max(m_Left, other.m_Left), std::max(m_Top, other.m_Top),
                      std::min(m_Right, other.m_Right), std::min(m_Bottom, other.m_Bottom));
  }

  std::int32_t m_Top = 0;
  std::int32_t m_Bottom = 0;
  std::int32_t m_Right = 0;
  std::int32_t m_Left = 0;
};

// A pixel position.
struct CPixelPoint {
  std::int32_t m_X = 0;
  std::int32_t m_Y = 0;

  friend constexpr bool operator==(const CPixelPoint&, const CPixelPoint&) = default;
};
