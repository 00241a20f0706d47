/*
 * Builds the per-class index into the driver table, picks the processor class, and selects the
 * record that a render state and driver mask call for, publishing its routines and name into the
 * driver globals. SelectDriver starts its search at the index entry that Reset fills, and it
 * caches the last request in CurrentRenderState and CurrentDriverMask so that a repeat publishes
 * nothing. A request that the bound resources cannot serve, or that no record matches, gets record
 * 0.
 */
#include "raster/generic/rasterizer.h"

#include "framework/processor.h"
#include "raster/driver_globals.h"
#include "raster/span_state.h"

std::array<const RasterDriver*, 256> RasterDriverIndex = {};

namespace {

const RasterDriver* TableEnd() { return RasterDriverTable.data() + RasterDriverTable.size(); }

// The selection of the reset: the wireframe record.
constexpr std::uint32_t kWireframeMask = DriverMask::kTarget555 | DriverMask::kClassGeneric;

}  // namespace

bool ResourcesServe(std::uint32_t flags, std::uint32_t capabilities) {
  using namespace RenderState;
  // Any requested resource bit the device lacks refuses: kTexture with capabilities 0 gives 0x8 &
  // 0xE03E = 0x8.
  if ((flags & kResourceBits & ~capabilities) != 0) return false;
  // A texel read at the wrong width runs past the texels or reads another texture's bytes.
  constexpr std::uint32_t kTexelWidth = kTexels8 | kTexels32;
  // A 16-bit texture sets neither width bit, so a kTexels8 request against it fails.
  return (flags & kTexture) == 0 || (flags & kTexelWidth) == (capabilities & kTexelWidth);
}

CRasterizer::CRasterizer() { Reset(); }

void CRasterizer::Reset() {
  m_Capabilities = 0;
  m_DriverMask = 0;
  m_ZFormat = 0;
  // Values no request equals, so the selection below is not skipped by the cache check.
  CurrentDriverMask = kNoCachedSelection;
  CurrentRenderState = kNoCachedSelection;
  RasterDriverIndex.fill(TableEnd());
  // The table is walked in order, so each class byte keeps its first record.
  for (const RasterDriver& driver : RasterDriverTable) {
    const RasterDriver*& entry = RasterDriverIndex[driver.mask & DriverMask::kClassByte];
    if (entry == TableEnd()) entry = &driver;
  }
  // A mask without a class byte then finds nothing in its own search and goes straight to the
  // generic fallback.
  RasterDriverIndex[0] = TableEnd();
  SetProcessorClass(ProcessorFeatures);
  SelectDriver(RenderState::kWireframe, kWireframeMask);
}

void CRasterizer::SetProcessorClass(std::uint32_t features) {
  using namespace ProcessorFeature;
  // Every class gets the 32-bit z format, whatever the features.
  m_ZFormat = RenderState::kZBufferNoFormat | RenderState::kZFormatZ32;
  std::uint32_t processorClass = DriverMask::kClassGeneric;
  // 3DNow is tested first, so a processor with both 3DNow and MMX gets the K63D class.
  if (features & k3DNow)
    processorClass = DriverMask::kClassK63D;
  else if (features & kMmx)
    processorClass = (features & kSse)                ? DriverMask::kClassPentiumIII
                     : (features & kConditionalMoves) ? DriverMask::kClassPentiumII
                                                      : DriverMask::kClassMmx;
  else if (features & kFpu)
    processorClass = DriverMask::kClassFpu;
  // Only the class byte changes; the target byte is kept.
  m_DriverMask = (m_DriverMask & ~DriverMask::kClassByte) | processorClass;
}

const RasterDriver* CRasterizer::Find(const RasterDriver* start, std::uint32_t key,
                                      std::uint32_t mask) const {
  // Runs on past the starting class: a record of another class serves when its mask covers the
  // request.
  for (const RasterDriver* driver = start; driver != TableEnd(); ++driver)
    if ((driver->flags & ~RenderState::kTunedPerspective) == key && (driver->mask & mask) == mask)
      return driver;
  return nullptr;
}

void CRasterizer::SelectDriver(std::uint32_t flags, std::uint32_t mask) {
  if (flags == CurrentRenderState && mask == CurrentDriverMask) return;
  std::uint32_t key = flags & ~RenderState::kTunedPerspective;
  // A z-buffer requested without a format takes the device's: 0x6 alone becomes 0x106 after
  // SetProcessorClass.
  if ((flags & RenderState::kZBits) == RenderState::kZBufferNoFormat) key |= m_ZFormat;

  const RasterDriver* driver = nullptr;
  if (ResourcesServe(key, m_Capabilities)) {
    driver = Find(RasterDriverIndex[mask & DriverMask::kClassByte], key, mask);
    if (!driver) {
      // The target bits are kept and the class is made generic, searching from the table's start.
      mask = (mask & DriverMask::kTargetByte) | DriverMask::kClassGeneric;
      driver = Find(RasterDriverTable.data(), key, mask);
    }
  }
  if (!driver) driver = RasterDriverTable.data();

  PolygonRoutine = driver->polygon;
  TriangleRoutine = driver->triangle;
  SpanRoutine = driver->span;
  RasterDriverName = driver->name;
  CurrentDriverMask = mask;
  // The published state carries the tuned bit only when both the request and the record have it.
  CurrentRenderState = key | (flags & driver->flags & RenderState::kTunedPerspective);
  m_CurrentDriver = driver;
}

void CRasterizer::SetViewport(const std::int32_t rect[4]) {
  for (int i = 0; i < 4; ++i) m_Viewport[i] = rect[i];
  PublishClipRectangle(rect[0], rect[1], rect[2], rect[3]);
}

CPixelFormat CRasterizer::GetZBufferFormat() const { return ZBufferFormatOf(m_ZFormat); }

CPixelFormat ZBufferFormatOf(std::uint32_t zFormatWord) {
  using namespace RenderState;
  struct ZFormat {
    std::uint32_t word;
    std::uint32_t format;
  };
  static constexpr ZFormat kZFormats[] = {
      {kZBufferNoFormat | kZFormatZ16, kPixelFormatZ16},
      {kZBufferNoFormat | kZFormatZ16From32, kPixelFormatZ16},
      {kZBufferNoFormat | kZFormatZ16Alt, kPixelFormatZ16},
      {kZBufferNoFormat | kZFormatZ32, kPixelFormatZ32},
      {kZBufferNoFormat | kZFormatD16, kPixelFormatD16},
      {kZBufferNoFormat | kZFormatD32, kPixelFormatD32},
  };
  // Each word is kZBufferNoFormat together with exactly one format bit.
  for (const ZFormat& row : kZFormats)
    if (row.word == zFormatWord) return CPixelFormat(row.format);
  // The device never holds another word; the renderer's z-buffer is then 32-bit.
  return CPixelFormat(kPixelFormatZ32);
}
