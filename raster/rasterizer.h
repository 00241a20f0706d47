#pragma once
// Placeholder for the software rasteriser device until the rasteriser brings it.
#include <cstdint>

#include "framework/pixel_format.h"

class CRasterizer {
 public:
  CPixelFormat GetZBufferFormat() const {
    return CPixelFormat(m_ZBufferBits == 0x106 ? kPixelFormatZ32 : kPixelFormatZ16);
  }
  void SetViewport(const std::int32_t rect[4]) {}

 private:
  std::uint32_t m_ZBufferBits = 0x106;
};
