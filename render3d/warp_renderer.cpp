/*
 * Keeps the warp's target, z-buffer, textures and viewport, and publishes from them the shared
 * cells that the argument-less routines read: pitches, extents, texel scales, TexelShift, channel
 * masks and the clip rectangle. Each setter records its buffer and sets or clears its bit in
 * m_State. m_Target holds the processor class in byte 0 and the target format in byte 1.
 * SelectRoutines turns the key bits, the class and a few condition bits into a row of the routine
 * table and publishes that row's three routines. SetTexture and SetDepthTexture read the class
 * when choosing scales, so the class is set first, in the constructor.
 */
#include "render3d/warp_renderer.h"

#include <bit>
#include <cmath>

#include "framework/pixel_buffer.h"
#include "framework/pixel_format.h"
#include "framework/processor.h"
#include "raster/driver_globals.h"
#include "raster/span_state.h"
#include "render3d/warp_table.h"

// Both words hold pitch << 16 | 1, so a pitch of 256 gives 0x01000001.
std::uint32_t TexturePitchPair[2] = {};
std::int32_t TextureLastRow = 0;
std::uint64_t TexelShift = 0;
std::uint8_t* DepthPixels = nullptr;
WarpTexelExtent TextureExtent = {};
WarpTexelExtent DepthExtent = {};
WarpDepthPlane DepthPlane32 = {};
WarpDepthPlane DepthPlane16 = {};

namespace {

// First match wins.
struct ClassRow {
  std::uint32_t required;
  std::uint32_t absent;
  std::uint32_t processorClass;
};
// Order decides the class. With MMX, conditional moves and SSE2 but no 3DNow!, the first two rows
// lack 3DNow!, the third rejects conditional moves, and the fourth gives 128 before the class-8
// row is reached.
constexpr ClassRow kClassRows[] = {
    {ProcessorFeature::k3DNow | ProcessorFeature::kConditionalMoves, 0, 64},
    {ProcessorFeature::k3DNow, ProcessorFeature::kConditionalMoves, 16},
    {ProcessorFeature::kMmx, ProcessorFeature::kConditionalMoves, 4},
    {ProcessorFeature::kMmx | ProcessorFeature::kConditionalMoves | ProcessorFeature::kSse2, 0,
     128},
    {ProcessorFeature::kMmx | ProcessorFeature::kConditionalMoves, ProcessorFeature::kSse2, 8},
    {ProcessorFeature::kFpu, 0, 2},
};

// The portable and P5 routines take texel coordinates with 8 fractional bits; the others 16-bit
// words.
bool UsesFixed8(std::uint32_t target) {
  const std::uint32_t processorClass = target & 0xFF;
  return processorClass == 1 || processorClass == 2;
}

// Rounds down to whole bytes: 24 stays 24 and 20 becomes 16.
std::uint32_t TexelBits(const CPixelBuffer& buffer) { return buffer.m_Format.m_BitsPerPixel & ~7u; }

// The ceiling of log2: significant bits minus 1, plus 1 when not a power of two.
int CeilLog2(std::uint32_t size) {
  if (size <= 1) return 0;
  const int bits = 32 - std::countl_zero(size);
  // 256 has 9 significant bits and is a power of two, giving 8; 300 gives 8 + 1 = 9.
  return bits - 1 + ((size & (size - 1)) != 0 ? 1 : 0);
}

void PublishPitch(std::int32_t pitch) {
  TexturePitch = pitch;
  TexturePitchPair[0] = TexturePitchPair[1] = (std::uint32_t(pitch) << 16) | 1;
}

WarpTexelExtent ExtentOf(const CPixelBuffer& buffer) {
  return {std::int32_t(buffer.m_Width), std::int32_t(buffer.m_Height), buffer.m_Pitch};
}

}  // namespace

std::uint32_t WarpProcessorClass(std::uint32_t features) {
  for (const ClassRow& row : kClassRows) {
    if ((features & row.required) == row.required && (features & row.absent) == 0) {
      return row.processorClass;
    }
  }
  // A feature word that matches no row, such as zero, gives the portable class 1.
  return 1;
}

CWarpRenderer::CWarpRenderer() {
  CurrentRenderState = kNoCachedSelection;
  CurrentDriverMask = kNoCachedSelection;
  SetProcessorClass(ProcessorFeatures);
}

void CWarpRenderer::SetProcessorClass(std::uint32_t features) {
  m_Target = (m_Target & ~0xFFu) | WarpProcessorClass(features);
}

void CWarpRenderer::SetViewport(const CPixelRect& viewport) {
  m_Viewport = viewport;
  // Setting a viewport also turns off masked drawing.
  m_Masked = 0;
  PublishClipRectangle(viewport.m_Top, viewport.m_Bottom, viewport.m_Right, viewport.m_Left);
}

void CWarpRenderer::SetRenderTarget(CPixelBuffer* target) {
  RenderTargetBuffer = target;
  // A null target clears only kTarget; the format byte and the masks stay as they were.
  if (target == nullptr) {
    m_State &= ~WarpState::kTarget;
    return;
  }
  m_State |= WarpState::kTarget;
  const CPixelFormat& format = target->m_Format;
  std::uint32_t targetFormat = 0;
  switch (format.m_BitsPerPixel) {
    case 8:
      targetFormat = WarpTargetFormat::k8;
      break;
    case 16: {
      targetFormat = format == CPixelFormat(kPixelFormatR5G6B5) ? WarpTargetFormat::kR5G6B5
                                                                : WarpTargetFormat::k16Other;
      const auto pair = [](std::uint32_t mask) { return std::uint64_t(mask | mask << 16); };
      // Each mask fills both 16-bit halves of a 32-bit word, with blue in the low word and green
      // in the high one: a blue mask of 0x001F becomes 0x001F001F.
      ChannelMask64 = pair(format.m_BlueMask) | pair(format.m_GreenMask) << 32;
      ChannelFill64 = std::uint64_t(MaskWidth(format.m_GreenMask) + MaskWidth(format.m_BlueMask));
      break;
    }
    case 24:
    case 32:
      targetFormat = format.m_BitsPerPixel == 24 ? WarpTargetFormat::k24 : WarpTargetFormat::k32;
      ChannelMask64 = 0x00FF00FF00FF00FFull;
      break;
    default:
      return;  // other depths keep the previous format byte and masks
  }
  m_Target = (m_Target & ~0xFF00u) | targetFormat << 8;
}

void CWarpRenderer::SetZBuffer(CPixelBuffer* zBuffer) {
  m_ZBuffer = zBuffer;
  if (zBuffer != nullptr) {
    m_State |= WarpState::kZBuffer;
  } else {
    m_State &= ~WarpState::kZBuffer;
  }
}

void CWarpRenderer::BeginScene(std::int32_t) {
  m_InScene = 1;
  if (RenderTargetBuffer != nullptr) {
    // Pitches are stored in bytes, so a pitch of 640 pixels of 4 bytes gives 2560. A missing
    // buffer leaves the earlier pointer and pitch in place.
    TargetPitch = std::int32_t(RenderTargetBuffer->BytesPerPixel()) * RenderTargetBuffer->m_Pitch;
    TargetBits = RenderTargetBuffer->m_Pixels;
  }
  if (m_ZBuffer != nullptr) {
    ZBufferPitch = std::int32_t(m_ZBuffer->BytesPerPixel()) * m_ZBuffer->m_Pitch;
    ZBufferBits = m_ZBuffer->m_Pixels;
  }
}

void CWarpRenderer::EndScene() { m_InScene = 0; }

void CWarpRenderer::SetTexture(CPixelBuffer* texture) {
  m_Texture = texture;
  if (texture == nullptr) {
    m_State &= ~WarpState::kTexture;
    return;
  }
  // The texel width is set both ways: a 16-bit texture after a 32-bit one must not be read by
  // 32-bit spans.
  m_State |= WarpState::kTexture;
  if (TexelBits(*texture) > 16) {
    m_State |= WarpState::kTexture32;
  } else {
    m_State &= ~WarpState::kTexture32;
  }
  PublishPitch(texture->m_Pitch);
  TextureExtent = ExtentOf(*texture);
  TextureBits = texture->m_Pixels;
  // Computed in 64 bits: a height of 256 and a pitch of 256 give 65280.
  TextureLastRow = std::int32_t((std::int64_t(texture->m_Height) - 1) * texture->m_Pitch);
  // 256 is 2^8 for the fixed-8 routines, and 2097152 is 2^21 for the word routines, which also get
  // TexelShift 6. A fixed-8 class leaves TexelShift as it was.
  const float scale = UsesFixed8(m_Target) ? 256.0f : 2097152.0f;
  TextureUScale = float(texture->m_Width) * scale;
  TextureVScale = float(texture->m_Height) * scale;
  if (!UsesFixed8(m_Target)) TexelShift = 6;
}

void CWarpRenderer::SetDepthTexture(CPixelBuffer* depth) {
  m_DepthTexture = depth;
  m_State &= ~(WarpState::kDepth16 | WarpState::kDepthOther);
  if (depth == nullptr) return;
  // Exactly one of the two depth bits, so the key follows the texture set last.
  m_State |= TexelBits(*depth) == 16 ? WarpState::kDepth16 : WarpState::kDepthOther;
  // The depth texture publishes its pitch into the same cells as the face texture.
  PublishPitch(depth->m_Pitch);
  DepthExtent = ExtentOf(*depth);
  DepthPixels = depth->m_Pixels;
  if (UsesFixed8(m_Target)) {
    TextureUScale = float(depth->m_Width) * 256.0f;
    TextureVScale = float(depth->m_Height) * 256.0f;
    return;
  }
  // Depth coordinates wrap at the power-of-two size.
  const int lw = CeilLog2(depth->m_Width);
  const int lh = CeilLog2(depth->m_Height);
  TextureUScale = std::ldexp(float(depth->m_Width), 31 - lw);
  TextureVScale = std::ldexp(float(depth->m_Height), 31 - lh);
  TexelShift = std::uint64_t(std::int64_t(16 - lw));
}

void CWarpRenderer::SelectRoutines(std::uint32_t flags) {
  // Skips the table search when the flags and the target word match the cached selection.
  if (flags == CurrentRenderState && m_Target == CurrentDriverMask) return;
  const auto bits = [](const CPixelBuffer* buffer) {
    return buffer == nullptr ? 0u : buffer->m_Format.m_BitsPerPixel;
  };
  std::uint8_t conditions = 0;
  if (flags & WarpFlag::kFiltered) conditions |= WarpCondition::kFiltered;
  if (bits(RenderTargetBuffer) == 32) conditions |= WarpCondition::kTarget32;
  if (bits(m_ZBuffer) == 32) conditions |= WarpCondition::kZ32;
  if (m_Masked) conditions |= WarpCondition::kMasked;
  if (flags & WarpFlag::kWholeDepth) conditions |= WarpCondition::kWholeDepth;

  const WarpRoutineRow* row =
      FindWarpRoutineRow(m_Target & 0xFF, m_State & WarpState::kKeyMask, conditions);
  // With no row, only PolygonRoutine is cleared; the other routines and the cache keep their
  // values, so the next call searches again.
  if (row == nullptr) {
    PolygonRoutine = nullptr;
    return;
  }
  PolygonRoutine = WarpRoutine(row->polygon);
  TriangleRoutine = WarpRoutine(row->triangle);
  SpanRoutine = WarpRoutine(row->span);
  RasterDriverName = row->name;
  CurrentRenderState = m_State;
  CurrentDriverMask = m_Target;
}
