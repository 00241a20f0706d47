#pragma once
// The software rasteriser's device: it indexes the driver table by processor class, classifies
// the processor, selects a driver record for a render state and a driver mask, publishes it into
// the driver globals every routine reads, and publishes the clip rectangle. The 3D renderer holds
// one for the whole run. The resource bindings live here too because a request may use only what
// the device has bound: each binding fills its cells of the span state and sets its resource bits
// in the capability word that the selection checks.
#include <array>
#include <cstdint>

#include "framework/pixel_format.h"
#include "raster/generic/driver_table.h"

class CPixelBuffer;
class CRasterTexture;

// The shadow pass's projection and depth map. U, V and W are linear in the screen position; the
// map is 2^a x 2^b depths with rows exactly 2^a long.
struct RasterShadowMap {
  const std::uint16_t* depths = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float u0 = 0, v0 = 0, w0 = 0;     // at x = 0, y = 0
  float uDx = 0, vDx = 0, wDx = 0;  // per pixel
  float uDy = 0, vDy = 0, wDy = 0;  // per line
  float offsetU = 0, offsetV = 0, offsetW = 0;
  float minU = 0, maxU = 0, minV = 0, maxV = 0;  // the light's view, before the offsets below
  float columnOffset = 0, rowOffset = 0;
  std::int32_t depthBias = 0;
};

// Per class byte, the first record of that class; the table's end for a class without records.
extern std::array<const RasterDriver*, 256> RasterDriverIndex;

// The named format of a z-format word's z-buffer; "z32" for a word the device never holds.
CPixelFormat ZBufferFormatOf(std::uint32_t zFormatWord);

class CRasterizer {
 public:
  CRasterizer();

  // Back to the state after construction: nothing bound, the index rebuilt, the class taken from
  // ProcessorFeatures and the wireframe driver selected.
  void Reset();
  // Classifies a processor feature word (bits 0, 15, 23, 25 and 31) into the class byte.
  void SetProcessorClass(std::uint32_t features);
  // Selects and publishes the record for a render state and a driver mask (record 0 at worst).
  void SelectDriver(std::uint32_t flags, std::uint32_t mask);
  // rect is {top, bottom, right, left}, inclusive.
  void SetViewport(const std::int32_t rect[4]);
  CPixelFormat GetZBufferFormat() const;

  // Bindings: each fills its cells of the span state and sets or clears its resource bits, drops
  // the cached selection, and replaces a record in force that reads what is no longer bound by
  // the wireframe. The panorama warp writes some of the same cells with values of its own, so
  // bind before drawing.
  // The target (8, 15/16, 24 or 32 bits) and z-buffer, either may be null.
  void BindTarget(CPixelBuffer* target, CPixelBuffer* zBuffer);
  // A texture, or null; replaces a bound shadow map (both are read through TextureBits).
  void BindTexture(const CRasterTexture* texture);
  // A shadow projection, or null; refused with a log line when the map is not 2^a x 2^b or its
  // bounds would let a depth-map index pass outside the map.
  void BindShadowMap(const RasterShadowMap* map);
  void SetFlatColor(std::uint16_t pixel);
  void SetColorKey(std::uint32_t texel);
  // Levels of the Var modes: 0 to 16 scale the source by level / 16, 0 to 32 blend by level / 32.
  void SetTransparency(std::uint16_t red, std::uint16_t green, std::uint16_t blue);
  // The driver mask for a request: the class byte and the bound target's bits, or the shadow
  // pass's target for a shadow state.
  std::uint32_t RequestMask(std::uint32_t flags) const;

  const RasterDriver* CurrentDriver() const { return m_CurrentDriver; }
  const std::int32_t* Viewport() const { return m_Viewport; }
  std::uint32_t Capabilities() const { return m_Capabilities; }
  std::uint32_t DriverMaskWord() const { return m_DriverMask; }
  std::uint32_t ZFormat() const { return m_ZFormat; }

 private:
  const RasterDriver* Find(const RasterDriver* start, std::uint32_t key, std::uint32_t mask) const;
  void Rebound();

  const RasterDriver* m_CurrentDriver = nullptr;
  std::int32_t m_Viewport[4] = {};  // top, bottom, right, left
  std::uint32_t m_Capabilities = 0;
  std::uint32_t m_DriverMask = 0;
  std::uint32_t m_ZFormat = 0;
};

// The driver-mask target bits of a target pixel format; 0 for a format no driver draws.
std::uint32_t TargetMaskOf(const CPixelFormat& format);
// Whether a capability word holds what a state's records read: every resource bit, and for a
// textured state the bound texture's texel width.
bool ResourcesServe(std::uint32_t flags, std::uint32_t capabilities);
// Whether a shadow map's bounds keep every index the spans can form inside the map.
bool ShadowMapBoundsHold(const RasterShadowMap& map);
