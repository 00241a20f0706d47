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
struct RasterShadowMap;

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

  const RasterDriver* CurrentDriver() const { return m_CurrentDriver; }
  const std::int32_t* Viewport() const { return m_Viewport; }
  std::uint32_t Capabilities() const { return m_Capabilities; }
  std::uint32_t DriverMaskWord() const { return m_DriverMask; }
  std::uint32_t ZFormat() const { return m_ZFormat; }

 private:
  const RasterDriver* Find(const RasterDriver* start, std::uint32_t key, std::uint32_t mask) const;

  const RasterDriver* m_CurrentDriver = nullptr;
  std::int32_t m_Viewport[4] = {};  // top, bottom, right, left
  std::uint32_t m_Capabilities = 0;
  std::uint32_t m_DriverMask = 0;
  std::uint32_t m_ZFormat = 0;
};
