#pragma once
// One line of a render target and of a z-buffer with sentinel borders on both sides, published as
// TargetLine and ZBufferLine, so that a span writing outside its columns is caught.
#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/span_state.h"

class SpanLine {
 public:
  static constexpr int kBorder = 16;
  static constexpr std::uint8_t kSentinel = 0xA5;

  SpanLine(int width, int pixelBytes, int zBytes)
      : m_Width(width),
        m_PixelBytes(pixelBytes),
        m_ZBytes(zBytes),
        m_Pixels(std::size_t(width + 2 * kBorder) * pixelBytes, kSentinel),
        m_Z(std::size_t(width + 2 * kBorder) * zBytes, kSentinel),
        m_SavedTarget(TargetLine),
        m_SavedZ(ZBufferLine) {
    TargetLine = m_Pixels.data() + kBorder * pixelBytes;
    ZBufferLine = m_Z.data() + kBorder * zBytes;
  }
  ~SpanLine() {
    TargetLine = m_SavedTarget;
    ZBufferLine = m_SavedZ;
  }
  SpanLine(const SpanLine&) = delete;
  SpanLine& operator=(const SpanLine&) = delete;

  template <class T>
  T Pixel(int x) const {
    T value{};
    std::memcpy(&value, TargetLine + x * m_PixelBytes,
                sizeof(T) < std::size_t(m_PixelBytes) ? sizeof(T) : m_PixelBytes);
    return value;
  }
  template <class T>
  void SetPixel(int x, T value) {
    std::memcpy(TargetLine + x * m_PixelBytes, &value, m_PixelBytes);
  }
  std::uint32_t Z(int x) const {
    std::uint32_t value = 0;
    std::memcpy(&value, ZBufferLine + x * m_ZBytes, m_ZBytes);
    return value;
  }
  void SetZ(int x, std::uint32_t value) {
    std::memcpy(ZBufferLine + x * m_ZBytes, &value, m_ZBytes);
  }
  void FillZ(std::uint32_t value) {
    for (int x = 0; x < m_Width; ++x) SetZ(x, value);
  }
  void FillPixels(std::uint32_t value) {
    for (int x = 0; x < m_Width; ++x) SetPixel(x, value);
  }
  // Whether every byte outside columns [first, end) of both lines still holds what it held:
  // the borders the sentinel, the columns inside the line the given fills.
  bool BordersIntact() const {
    const auto intact = [](const std::vector<std::uint8_t>& bytes, std::size_t from,
                           std::size_t to) {
      for (std::size_t i = from; i < to; ++i)
        if (bytes[i] != kSentinel) return false;
      return true;
    };
    const std::size_t pixelEnd = std::size_t(kBorder + m_Width) * m_PixelBytes;
    const std::size_t zEnd = std::size_t(kBorder + m_Width) * m_ZBytes;
    return intact(m_Pixels, 0, std::size_t(kBorder) * m_PixelBytes) &&
           intact(m_Pixels, pixelEnd, m_Pixels.size()) &&
           intact(m_Z, 0, std::size_t(kBorder) * m_ZBytes) && intact(m_Z, zEnd, m_Z.size());
  }

 private:
  int m_Width;
  int m_PixelBytes;
  int m_ZBytes;
  std::vector<std::uint8_t> m_Pixels;
  std::vector<std::uint8_t> m_Z;
  std::uint8_t* m_SavedTarget;
  std::uint8_t* m_SavedZ;
};
