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
  ClipBottomEnd = wrap(std::int64_t(bottom) + 1);
  ClipLeft = left;
  ClipLeftF = static_cast<float>(left);
  ClipRightEnd = wrap(std::int64_t(right) + 1);
  ClipFloats.RightEnd[0] = static_cast<float>(std::int64_t(right) + 1);
  ClipFloats.RightEnd[1] = ClipFloats.RightEnd[0];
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
