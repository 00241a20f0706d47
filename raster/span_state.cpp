/*
 * Defines the span state with every pointer null and every value zero until published, and fills
 * the clip cells from an inclusive viewport, keeping integer and float copies of each bound side
 * by side.
 */
#include "raster/span_state.h"

#include <limits>

std::uint8_t* TargetBits = nullptr;
std::int32_t TargetPitch = 0;
std::uint8_t* ZBufferBits = nullptr;
std::int32_t ZBufferPitch = 0;
CPixelBuffer* RenderTargetBuffer = nullptr;

std::uint8_t* TargetLine = nullptr;
std::uint8_t* ZBufferLine = nullptr;
std::int32_t SpanFirstX = 0;
std::int32_t SpanEndX = 0;
RasterEdge* SpanEdge = nullptr;

RasterEdge* LeftEdge = nullptr;
RasterEdge* RightEdge = nullptr;
RasterEdge* NextLeftEdge = nullptr;
RasterEdge* NextRightEdge = nullptr;

float DzDx = 0.0f;
float DzDx32 = 0.0f;
float DuDx = 0.0f;
float DvDx = 0.0f;
float DuDx32 = 0.0f;
float DvDx32 = 0.0f;

ClipFloatCells ClipFloats = {};
// Until PublishClipRectangle runs, ClipTop and ClipBottomEnd are both 0, so the fan routine finds
// no clip rows to draw.
std::int32_t ClipTop = 0;
std::int32_t ClipBottomEnd = 0;
std::int32_t ClipLeft = 0;
float ClipLeftF = 0.0f;
std::int32_t ClipRightEnd = 0;

void PublishClipRectangle(std::int32_t top, std::int32_t bottom, std::int32_t right,
                          std::int32_t left) {
  // Computed in 64 bits: a viewport reaching INT32_MAX must not overflow.
  const auto wrap = [](std::int64_t value) { return static_cast<std::int32_t>(value); };
  ClipTop = top;
  // The end is exclusive: a bottom of 479 gives 480, and the fan routine draws rows up to but not
  // including it.
  ClipBottomEnd = wrap(std::int64_t(bottom) + 1);
  ClipLeft = left;
  // A float copy for families that compare the left x before truncating it, as the Pentium
  // family's SpanColumns does.
  ClipLeftF = static_cast<float>(left);
  ClipRightEnd = wrap(std::int64_t(right) + 1);
  // Converted from the 64-bit sum, so this bound is not wrapped: a right of 639 gives 640.0f.
  ClipFloats.RightEnd[0] = static_cast<float>(std::int64_t(right) + 1);
  // Both cells hold right + 1, so either half of a paired load reads the bound.
  ClipFloats.RightEnd[1] = ClipFloats.RightEnd[0];
  // Stored negated for the K6-3D clip -min(-x, -left): with left 10, an x of 7.3 gives min(-7.3,
  // -10) = -10, so the span starts at column 10.
  ClipFloats.LeftNeg = -static_cast<float>(left);
  ClipFloats.Largest = std::numeric_limits<float>::max();
  ClipFloats.BottomEnd = static_cast<float>(std::int64_t(bottom) + 1);
}

std::uint8_t* TextureBits = nullptr;
std::int32_t TexturePitch = 0;
float TextureUScale = 0.0f;
float TextureVScale = 0.0f;

std::uint64_t ChannelMask64 = 0;
std::uint64_t ChannelFill64 = 0;

std::int32_t DzDxFixed = 0;
std::int32_t DuDxFixed = 0;
std::int32_t DvDxFixed = 0;
float DcDx = 0.0f;
std::int32_t DcDxFixed = 0;
float DC0Dx = 0.0f;
float DC1Dx = 0.0f;

std::uint32_t TextureUMask = 0;
std::uint32_t TextureVMask = 0;
std::uint32_t TextureShift = 0;
std::uint32_t ColorKey = 0;
std::uint16_t* ColorTable = nullptr;

std::uint16_t FlatColor = 0;
std::uint32_t RedMask = 0;
std::uint32_t GreenMask = 0;
std::uint32_t RedAddMask = 0;
std::uint32_t GreenAddMask = 0;
std::uint16_t TransparencyRed = 0;
std::uint16_t TransparencyGreen = 0;
std::uint16_t TransparencyBlue = 0;
std::uint64_t TransparencyGreenLanes = 0;
std::uint64_t TransparencyRedBlueLanes = 0;

float ShadowU = 0, ShadowV = 0, ShadowW = 0;
float ShadowUDx = 0, ShadowVDx = 0, ShadowWDx = 0;
float ShadowUDy = 0, ShadowVDy = 0, ShadowWDy = 0;
float ShadowU0 = 0, ShadowV0 = 0, ShadowW0 = 0;
float ShadowOffsetU = 0, ShadowOffsetV = 0, ShadowOffsetW = 0;
float ShadowMinU = 0, ShadowMaxU = 0, ShadowMinV = 0, ShadowMaxV = 0;
float ShadowColumnOffset = 0, ShadowRowOffset = 0;
std::int32_t ShadowDepthBias = 0;
std::uint32_t ShadowRowShift = 0;
std::uint32_t ShadowColumnReject = 0;
std::uint32_t ShadowRowReject = 0;
std::uint32_t ShadowMapWidth = 0;
std::uint32_t ShadowMapHeight = 0;
