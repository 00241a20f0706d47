// The device's bindings: what the drivers read of the target, z-buffer, texture, colours and
// shadow map, filled in the layouts of the generic and the tuned spans alike.
#include <bit>
#include <cmath>

#include "framework/log.h"
#include "framework/pixel_buffer.h"
#include "raster/driver_globals.h"
#include "raster/generic/raster_texture.h"
#include "raster/generic/rasterizer.h"
#include "raster/span_state.h"

namespace {

constexpr std::uint32_t kTextureResources =
    RenderState::kTexture | RenderState::kTexels8 | RenderState::kTexels32;
constexpr std::uint32_t kTargetResources = RenderState::kRenderTarget;
constexpr std::uint32_t kZResources = RenderState::kZBufferNoFormat;

// A bound texture and a bound shadow map share TextureBits: binding one leaves none of the
// other's addressing behind.
void ForgetShadowMap() {
  ShadowMapWidth = ShadowMapHeight = 0;
  ShadowRowShift = 0;
  ShadowColumnReject = ShadowRowReject = ~0u;
}

void ForgetTexture() {
  TextureBits = nullptr;
  ColorTable = nullptr;
  TexturePitch = 0;
  TextureUMask = TextureVMask = 0;
  TextureShift = 0;
}

// Four 16-bit lanes from two 32-bit words (low word first).
constexpr std::uint64_t Lanes(std::uint32_t low, std::uint32_t high) {
  return low | std::uint64_t(high) << 32;
}

}  // namespace

std::uint32_t TargetMaskOf(const CPixelFormat& format) {
  switch (format.m_BitsPerPixel) {
    case 8:
      return DriverMask::kTarget8;
    case 16:
      return format.m_GreenMask == 0x7E0 ? DriverMask::kTarget565 : DriverMask::kTarget555;
    case 24:
      return DriverMask::kTarget24;
    case 32:
      return DriverMask::kTarget32;
    default:
      return 0;
  }
}

void CRasterizer::BindTarget(CPixelBuffer* target, CPixelBuffer* zBuffer) {
  m_Capabilities &= ~(kTargetResources | kZResources);
  m_DriverMask &= ~DriverMask::kTargetByte;
  RenderTargetBuffer = target;
  TargetBits = target ? target->m_Pixels : nullptr;
  TargetPitch = target ? target->m_Pitch * std::int32_t(target->BytesPerPixel()) : 0;
  if (target) {
    const CPixelFormat& format = target->m_Format;
    const std::uint32_t targetMask = TargetMaskOf(format);
    if (targetMask == 0)
      WriteLog("CRasterizer: no driver draws %u-bit targets", format.m_BitsPerPixel);
    else
      m_Capabilities |= kTargetResources;
    m_DriverMask |= targetMask;
    RedMask = format.m_RedMask;
    GreenMask = format.m_GreenMask;
    RedAddMask = ~RedMask;
    GreenAddMask = ~GreenMask;
    // The tuned spans spread a 15/16-bit pixel over a lane: red and blue in the low word, green
    // in the high one; a 24/32-bit pixel's red and blue bytes as two words.
    const std::uint32_t lane =
        format.m_BitsPerPixel == 16
            ? (format.m_RedMask | format.m_BlueMask) | (format.m_GreenMask << 16)
            : 0x00FF00FFu;
    ChannelMask64 = Lanes(lane, lane);
    ChannelFill64 = ~ChannelMask64;
  }
  ZBufferBits = zBuffer ? zBuffer->m_Pixels : nullptr;
  ZBufferPitch = zBuffer ? zBuffer->m_Pitch * std::int32_t(zBuffer->BytesPerPixel()) : 0;
  if (zBuffer) m_Capabilities |= kZResources;
  Rebound();
}

void CRasterizer::BindTexture(const CRasterTexture* texture) {
  m_Capabilities &= ~(kTextureResources | RenderState::kDepthTexture16);
  ForgetShadowMap();
  ForgetTexture();
  if (!texture || texture->IsEmpty()) {
    Rebound();
    return;
  }
  const std::uint32_t a = texture->WidthLog2();
  const std::uint32_t b = texture->HeightLog2();
  const std::uint32_t shift = TextureShiftFor(a, b);
  TextureBits = texture->Texels();
  TexturePitch = std::int32_t(texture->Width());
  ColorTable = texture->ColorTableRows();
  TextureShift = shift;
  TextureUMask = std::uint32_t((std::uint64_t(1) << (shift + a)) - 1);
  // In 64 bits: a texture one texel high puts the row field at bit 32, where it is empty.
  TextureVMask = std::uint32_t(((std::uint64_t(1) << b) - 1) << (shift + a));
  // The spans shift the truncated coordinate left by 6: one texel column is then 2^shift in u,
  // one row 2^(shift + a) in v, for coordinates 0 to 1 across the texture.
  TextureUScale = std::ldexp(1.0f, int(a + shift) - 6);
  TextureVScale = std::ldexp(1.0f, int(b + a + shift) - 6);
  m_Capabilities |= RenderState::kTexture;
  if (texture->BitsPerTexel() == 8) m_Capabilities |= RenderState::kTexels8;
  if (texture->BitsPerTexel() == 32) m_Capabilities |= RenderState::kTexels32;
  Rebound();
}

bool ShadowMapBoundsHold(const RasterShadowMap& map) {
  // Inside the light's view U'/W' lies strictly between the bounds, so the truncated column lies
  // within [trunc(min + offset), ceil(max + offset) - 1]; the same for rows.
  const auto holds = [](float min, float max, float offset, std::uint32_t size) {
    return min <= max && min + offset >= -1.0f && max + offset <= float(size);
  };
  return holds(map.minU, map.maxU, map.columnOffset, map.width) &&
         holds(map.minV, map.maxV, map.rowOffset, map.height);
}

void CRasterizer::BindShadowMap(const RasterShadowMap* map) {
  m_Capabilities &= ~(kTextureResources | RenderState::kDepthTexture16);
  ForgetShadowMap();
  ForgetTexture();
  if (!map) {
    Rebound();
    return;
  }
  if (!map->depths || !std::has_single_bit(map->width) || !std::has_single_bit(map->height)) {
    WriteLog("CRasterizer: shadow map %ux%u is not a power of two in each direction", map->width,
             map->height);
    Rebound();
    return;
  }
  if (!ShadowMapBoundsHold(*map)) {
    WriteLog("CRasterizer: shadow map bounds reach outside its %ux%u depths", map->width,
             map->height);
    Rebound();
    return;
  }
  const auto a = std::uint32_t(std::countr_zero(map->width));
  TextureBits = reinterpret_cast<std::uint8_t*>(const_cast<std::uint16_t*>(map->depths));
  TexturePitch = std::int32_t(map->width);
  ShadowU0 = map->u0, ShadowV0 = map->v0, ShadowW0 = map->w0;
  ShadowUDx = map->uDx, ShadowVDx = map->vDx, ShadowWDx = map->wDx;
  ShadowUDy = map->uDy, ShadowVDy = map->vDy, ShadowWDy = map->wDy;
  ShadowOffsetU = map->offsetU, ShadowOffsetV = map->offsetV, ShadowOffsetW = map->offsetW;
  ShadowMinU = map->minU, ShadowMaxU = map->maxU;
  ShadowMinV = map->minV, ShadowMaxV = map->maxV;
  ShadowColumnOffset = map->columnOffset;
  ShadowRowOffset = map->rowOffset;
  ShadowDepthBias = map->depthBias;
  // Rows of 2^a 16-bit depths are 2^(a + 1) bytes; every bit from the size up rejects, negative
  // indices included.
  ShadowRowShift = a + 1;
  ShadowColumnReject = ~(map->width - 1);
  ShadowRowReject = ~(map->height - 1);
  ShadowMapWidth = map->width;
  ShadowMapHeight = map->height;
  m_Capabilities |= RenderState::kDepthTexture16;
  Rebound();
}

void CRasterizer::Rebound() {
  // The cache alone would let the next request keep a record that reads what is gone.
  CurrentDriverMask = kNoCachedSelection;
  const RasterDriver* driver = m_CurrentDriver;
  const bool inForce = driver != nullptr && PolygonRoutine == driver->polygon &&
                       TriangleRoutine == driver->triangle && SpanRoutine == driver->span;
  if (!inForce || ResourcesServe(driver->flags, m_Capabilities)) return;
  // Drawing without a new request gets the wireframe, which reads the target buffer alone.
  const RasterDriver& wireframe = RasterDriverTable[0];
  PolygonRoutine = wireframe.polygon;
  TriangleRoutine = wireframe.triangle;
  SpanRoutine = wireframe.span;
  RasterDriverName = wireframe.name;
  CurrentRenderState = kNoCachedSelection;
  m_CurrentDriver = &wireframe;
}

void CRasterizer::SetFlatColor(std::uint16_t pixel) { FlatColor = pixel; }

void CRasterizer::SetColorKey(std::uint32_t texel) { ColorKey = texel; }

void CRasterizer::SetTransparency(std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
  TransparencyRed = red;
  TransparencyGreen = green;
  TransparencyBlue = blue;
  TransparencyGreenLanes = Lanes(std::uint32_t(green) << 16, std::uint32_t(green) << 16);
  const std::uint32_t redBlue = blue | std::uint32_t(red) << 16;
  TransparencyRedBlueLanes = Lanes(redBlue, redBlue);
}

std::uint32_t CRasterizer::RequestMask(std::uint32_t flags) const {
  const std::uint32_t target = (flags & RenderState::kShadow)
                                   ? DriverMask::kTargetShadow
                                   : m_DriverMask & DriverMask::kTargetByte;
  return target | (m_DriverMask & DriverMask::kClassByte);
}
