// The rasteriser's polygon entry as a renderer reaches it: one record of the driver table, its
// target, z-buffer, texture or shadow map bound through the device, and a fan whose coordinates
// may be anything a float holds (huge, infinite, not a number). Every record draws only inside
// the clip rectangle: a byte changed outside it, in the target or the z-buffer, is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/pixel_buffer.h"
#include "fuzz/support/limits.h"
#include "raster/driver_globals.h"
#include "raster/generic/driver_table.h"
#include "raster/generic/raster_texture.h"
#include "raster/generic/rasterizer.h"
#include "raster/screen_vertex.h"
#include "raster/span_state.h"

namespace {

constexpr std::uint32_t kWidth = 96;
constexpr std::uint32_t kHeight = 72;
constexpr std::int32_t kViewport[4] = {8, 63, 87, 8};  // top, bottom, right, left
constexpr std::uint8_t kSentinel = 0xA5;

// The input as a stream of values; zeros once it runs out.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : m_Data(data), m_Size(size) {}
  template <class T>
  T Take() {
    T value{};
    std::uint8_t bytes[sizeof(T)] = {};
    for (std::size_t i = 0; i < sizeof(T) && m_Used < m_Size; ++i) bytes[i] = m_Data[m_Used++];
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }
  // A coordinate: a raw float (any bit pattern) or a small fixed-point one, as the selector says.
  float Coordinate(bool raw) {
    if (raw) return Take<float>();
    return float(Take<std::int16_t>()) / 4.0f;
  }

 private:
  const std::uint8_t* m_Data;
  std::size_t m_Size;
  std::size_t m_Used = 0;
};

std::uint32_t TargetFormat(std::uint32_t mask, bool choose565) {
  if (mask & DriverMask::kTargetShadow) return kPixelFormatR5G6B5;
  if ((mask & DriverMask::kTarget565) && (choose565 || !(mask & DriverMask::kTarget555)))
    return kPixelFormatR5G6B5;
  if (mask & DriverMask::kTarget555) return kPixelFormatR5G5B5;
  if (mask & DriverMask::kTarget24) return kPixelFormatR8G8B8;
  if (mask & DriverMask::kTarget32) return kPixelFormatX8R8G8B8;
  return 0;
}

// Whether every byte outside the clip rectangle still holds the sentinel.
bool OutsideUntouched(const CPixelBuffer& buffer) {
  const std::uint32_t bytes = buffer.BytesPerPixel();
  for (std::uint32_t y = 0; y < buffer.m_Height; ++y) {
    const bool rowInside = std::int32_t(y) >= kViewport[0] && std::int32_t(y) <= kViewport[1];
    for (std::uint32_t x = 0; x < buffer.m_Width; ++x) {
      if (rowInside && std::int32_t(x) >= kViewport[3] && std::int32_t(x) <= kViewport[2]) continue;
      const std::uint8_t* pixel = buffer.PixelAddress(std::int32_t(x), std::int32_t(y));
      for (std::uint32_t b = 0; b < bytes; ++b)
        if (pixel[b] != kSentinel) return false;
    }
  }
  return true;
}

}  // namespace

// The bounds, in bytes a byte of input and a floor: one allocation, the target, its z-buffer and a
// texture of at most 64 x 64; the heap held at once, the target, its z-buffer and the texture.
QZR_FUZZ_LIMITS(.maxLength = 1 << 13, .largest = {16, 1 << 20}, .live = {16, 1 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace rs = RenderState;
  static CRasterizer device;
  const fuzz::CBoundedRun run(kLimits, size);
  Input input(data, size);
  const RasterDriver& record =
      RasterDriverTable[input.Take<std::uint16_t>() % RasterDriverTable.size()];
  const auto choices = input.Take<std::uint8_t>();
  const std::uint32_t format = TargetFormat(record.mask, choices & 1);
  if (format == 0) return 0;

  CMemoryPixelBuffer target(kWidth, kHeight, CPixelFormat(format));
  // The z-buffer of the record's z format: a 16-bit one steps two bytes a pixel.
  CMemoryPixelBuffer zBuffer(kWidth, kHeight, ZBufferFormatOf(record.flags & rs::kZBits));
  std::memset(target.m_Pixels, kSentinel, std::size_t(kWidth) * kHeight * target.BytesPerPixel());
  std::memset(zBuffer.m_Pixels, kSentinel, std::size_t(kWidth) * kHeight * zBuffer.BytesPerPixel());
  device.SetViewport(kViewport);
  device.BindTarget(&target, &zBuffer);

  // Texels of the record's width, 2^a x 2^b of them with a, b up to 6.
  const auto sizes = input.Take<std::uint8_t>();
  const std::uint32_t bits = (record.flags & rs::kTexels8)    ? 8
                             : (record.flags & rs::kTexels32) ? 32
                                                              : 16;
  CRasterTexture texture;
  texture.Create(1u << (sizes & 7) % 7, 1u << ((sizes >> 4) & 7) % 7, bits);
  if (!texture.IsEmpty()) {
    const std::size_t count = std::size_t(texture.Width()) * texture.Height() * (bits / 8);
    for (std::size_t i = 0; i < count; ++i) texture.Texels()[i] = input.Take<std::uint8_t>();
    std::uint32_t palette[256];
    for (std::uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | (i * 0x010305u);
    texture.SetPalette(palette, target.m_Format);
  }
  std::uint16_t depths[16 * 8];
  for (std::uint16_t& depth : depths) depth = input.Take<std::uint16_t>();
  if (record.flags & rs::kShadow) {
    RasterShadowMap map;
    map.depths = depths;
    map.width = 16;
    map.height = 8;
    map.u0 = input.Take<float>(), map.v0 = input.Take<float>(), map.w0 = input.Take<float>();
    map.uDx = input.Take<float>(), map.vDx = input.Take<float>(), map.wDx = input.Take<float>();
    map.uDy = input.Take<float>(), map.vDy = input.Take<float>(), map.wDy = input.Take<float>();
    map.offsetU = input.Take<float>(), map.offsetV = input.Take<float>();
    map.offsetW = input.Take<float>();
    map.minU = -1.0f, map.maxU = 1.0f, map.columnOffset = 8.0f;
    map.minV = -1.0f, map.maxV = 1.0f, map.rowOffset = 4.0f;
    map.depthBias = input.Take<std::int8_t>();
    device.BindShadowMap(&map);
  } else {
    device.BindTexture(choices & 2 ? nullptr : &texture);
  }
  device.SetFlatColor(input.Take<std::uint16_t>());
  device.SetColorKey(input.Take<std::uint32_t>());
  device.SetTransparency(input.Take<std::uint8_t>() % 33, input.Take<std::uint8_t>() % 33,
                         input.Take<std::uint8_t>() % 33);

  // Drawn only with what the record reads bound, as the device would select it.
  if (ResourcesServe(record.flags, device.Capabilities())) {
    PolygonRoutine = record.polygon;
    TriangleRoutine = record.triangle;
    SpanRoutine = record.span;
    CurrentRenderState = record.flags;
    CurrentDriverMask = kNoCachedSelection;
    const std::size_t count = 3 + input.Take<std::uint8_t>() % 8;
    ScreenVertexEnd = ScreenVertexBatch;
    for (std::size_t i = 0; i < count; ++i) {
      const auto raw = input.Take<std::uint8_t>();
      ScreenVertex v{};
      v.x = input.Coordinate(raw & 1);
      v.y = input.Coordinate(raw & 2);
      v.w = (raw & 4) ? input.Take<float>() : float(input.Take<std::uint8_t>() + 1) / 256.0f;
      v.u = input.Coordinate(raw & 8) / 64.0f;
      v.v = input.Coordinate(raw & 16) / 64.0f;
      v.c0 = v.c1 = v.c3 = float(input.Take<std::uint8_t>()) / 255.0f;
      v.c2 = (raw & 32) ? input.Take<float>() : float(input.Take<std::uint8_t>()) / 255.0f;
      AppendScreenVertex(v);
    }
    if (PolygonRoutine != nullptr) PolygonRoutine();
    ScreenVertexEnd = ScreenVertexBatch;
    if (!OutsideUntouched(target) || !OutsideUntouched(zBuffer)) __builtin_trap();
  }
  device.BindTarget(nullptr, nullptr);
  device.BindTexture(nullptr);
  return 0;
}
