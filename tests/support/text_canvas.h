#pragma once
// A pixel buffer of one layout with a context of the real text service over it, the rectangle
// of the pixels text changed in it, and whether the service has glyphs for a script.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/text_system.h"

namespace texttest {

struct Canvas {
  Canvas(std::uint32_t bits, std::uint32_t green, std::int32_t w = 200, std::int32_t h = 60)
      : bitCount(bits), width(w), height(h), pixels(std::size_t(w * h) * (bits / 8), 0) {
    platform::PixelTarget target{pixels.data(), w, h, w * std::int32_t(bits / 8), bits, green};
    dc = platform::TextSystem().CreateDeviceContext(target);
  }
  void Clear() { std::fill(pixels.begin(), pixels.end(), 0); }
  std::uint32_t At(std::int32_t x, std::int32_t y) const {
    std::uint32_t value = 0;
    std::memcpy(&value, pixels.data() + (std::size_t(y) * width + x) * (bitCount / 8),
                bitCount / 8);
    return value;
  }
  // The rectangle of pixels that differ from the value (empty: left >= right).
  platform::Rect Differing(std::uint32_t background) const {
    platform::Rect r{width, height, 0, 0};
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        if (At(x, y) == background) continue;
        r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
             std::max(r.bottom, y + 1)};
      }
    }
    return r;
  }
  std::uint32_t bitCount;
  std::int32_t width;
  std::int32_t height;
  std::vector<std::uint8_t> pixels;
  std::unique_ptr<platform::IDeviceContext> dc;
};

// Whether the selected font or a face standing in for it has a glyph for each character.
inline bool HasGlyphs(platform::IDeviceContext& dc, const std::string& text) {
  for (char c : text) {
    std::uint16_t glyphs[3] = {};
    std::uint32_t order = 0;
    platform::GcpResults results;
    results.glyphs = glyphs;
    results.order = &order;
    results.glyphCount = 3;
    dc.GetCharacterPlacement(&c, 1, 0, &results, 0);
    if (results.glyphCount == 0 || glyphs[0] == 0) return false;
  }
  return true;
}

}  // namespace texttest
