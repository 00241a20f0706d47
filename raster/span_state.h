#pragma once
// The span state: the process-wide values through which polygon, triangle and span routines,
// which take no arguments, talk to each other and learn what they draw into and with. The
// rasteriser's device and the panorama warp both write them; one drawing at a time, main thread
// only. This holds the part both share; each side keeps further values of its own.
#include <cstdint>

class CPixelBuffer;

// One edge of a triangle. Only the left edge of a row needs the interpolants; the right edge needs
// its row range, X and DxDy.
struct RasterEdge {
  std::int32_t FirstY;  // first row drawn, clipped to ClipTop
  std::int32_t EndY;    // one past the last row, clipped to ClipBottomEnd
  float X;              // x at the current row, with the +0.5 bias
  float Z;              // 1/z at the current row
  float DxDy;           // kEmptyEdge marks an edge that is empty or outside the clip rectangle
  float DzDy;
  float U;  // scaled u (perspective: u/z) at the current row
  float V;
  float DuDy;
  float DvDy;
  float C2;  // colours 2, 1, 0 and 3 at the current row
  float C1;
  float C0;
  float C3;
  float DC2Dy;
  float DC1Dy;
  float DC0Dy;
  float DC3Dy;
};

// DxDy of an empty edge: the largest finite float.
inline constexpr float kEmptyEdge = 3.40282347e38f;

// Render target and z-buffer, published when a scene begins.
extern std::uint8_t* TargetBits;
extern std::int32_t TargetPitch;  // bytes from one row to the next
extern std::uint8_t* ZBufferBits;
extern std::int32_t ZBufferPitch;
extern CPixelBuffer* RenderTargetBuffer;

// The current row and span.
extern std::uint8_t* TargetLine;
extern std::uint8_t* ZBufferLine;
extern std::int32_t SpanFirstX;
extern std::int32_t SpanEndX;  // exclusive; a span routine runs only when SpanFirstX < SpanEndX
extern RasterEdge* SpanEdge;

// The edges of the upper and lower part of the current triangle (the lower ones null for one
// part).
extern RasterEdge* LeftEdge;
extern RasterEdge* RightEdge;
extern RasterEdge* NextLeftEdge;
extern RasterEdge* NextRightEdge;

// Per-pixel gradients of the current triangle, and their 32-fold copies for the 32-pixel runs of
// the perspective spans.
extern float DzDx;
extern float DzDx32;
extern float DuDx;
extern float DvDx;
extern float DuDx32;
extern float DvDx32;

// The clip rectangle. The float cells lie together in one record because routines load neighbours
// as pairs: ClipRightEndF (two cells) and ClipLeftNegF form one pair of floats; the last two are
// read only by the rasteriser.
struct ClipFloatCells {
  float RightEnd[2];  // right + 1
  float LeftNeg;      // -left
  float Largest;      // the largest finite float
  float BottomEnd;    // bottom + 1
};
extern ClipFloatCells ClipFloats;
extern std::int32_t ClipTop;
extern std::int32_t ClipBottomEnd;  // bottom + 1
extern std::int32_t ClipLeft;
extern float ClipLeftF;
extern std::int32_t ClipRightEnd;  // right + 1
inline float (&ClipRightEndF)[2] = ClipFloats.RightEnd;
inline float& ClipLeftNegF = ClipFloats.LeftNeg;

// Publishes a viewport {top, bottom, right, left}, bounds inclusive, into the clip cells.
void PublishClipRectangle(std::int32_t top, std::int32_t bottom, std::int32_t right,
                          std::int32_t left);

// The bound texture.
extern std::uint8_t* TextureBits;
extern std::int32_t TexturePitch;  // texels per row
extern float TextureUScale;        // the polygon routines multiply every vertex u and v by them
extern float TextureVScale;

// Channel masks of the spans tuned per processor family, four 16-bit lanes each (lane 0 lowest).
extern std::uint64_t ChannelMask64;
extern std::uint64_t ChannelFill64;
