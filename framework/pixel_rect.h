#pragma once
// A rectangle of pixels with inclusive edges: a whole w x h buffer is {left 0, top 0, right w - 1,
// bottom h - 1}. Stored top, bottom, right, left; built from left, top, right, bottom.
#include <cstdint>

struct CPixelRect {
  constexpr CPixelRect() = default;
  constexpr CPixelRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
      : m_Top(top), m_Bottom(bottom), m_Right(right), m_Left(left) {}

  friend constexpr bool operator==(const CPixelRect&, const CPixelRect&) = default;

  std::int32_t m_Top = 0;
  std::int32_t m_Bottom = 0;
  std::int32_t m_Right = 0;
  std::int32_t m_Left = 0;
};
