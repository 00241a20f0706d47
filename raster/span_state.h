#pragma once
// The span state: the process-wide values through which polygon, triangle and span routines,
// which take no arguments, talk to each other and learn what they draw into and with. The
// rasteriser's device and the panorama warp both write them; one drawing at a time, main thread
// only. This holds the part both share; each side keeps further values of its own.
#include <cstddef>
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

// Fixed-point and colour gradients of the generic triangle routine.
extern std::int32_t DzDxFixed;  // z-buffer value per pixel
extern std::int32_t DuDxFixed;  // trunc(DuDx) x 64, linear texturing only
extern std::int32_t DvDxFixed;
extern float DcDx;  // shade per pixel (Gouraudmono: colour 2 x 32767)
extern std::int32_t DcDxFixed;
extern float DC0Dx;  // colours 0 and 1 per pixel, colour interpolation only
extern float DC1Dx;

// Texel addressing: offset = ((u & TextureUMask) | (v & TextureVMask)) >> TextureShift, u and v
// the fixed-point accumulators (trunc x 64).
extern std::uint32_t TextureUMask;
extern std::uint32_t TextureVMask;
extern std::uint32_t TextureShift;
extern std::uint32_t ColorKey;              // texel not drawn in the colour-key state
extern std::uint16_t* ColorTable;           // pixel of 8-bit texel t in shade row r: t + 256 x r
inline constexpr int kColorTableRows = 35;  // row 0 plain, rows 3 to 34 the 32 shade levels
inline constexpr int kColorTableFirstShadeRow = 3;
inline constexpr std::size_t kColorTableBytes = kColorTableRows * 256 * sizeof(std::uint16_t);

// Colour and blending. Blue is always the low five bits of a 15/16-bit pixel.
extern std::uint16_t FlatColor;  // the flat drivers' pixel, the shadow drivers' colour
extern std::uint32_t RedMask;
extern std::uint32_t GreenMask;
extern std::uint32_t RedAddMask;  // complements of RedMask and GreenMask over all 32 bits
extern std::uint32_t GreenAddMask;
extern std::uint16_t TransparencyRed;
extern std::uint16_t TransparencyGreen;
extern std::uint16_t TransparencyBlue;
extern std::uint64_t TransparencyGreenLanes;  // the levels in the tuned spans' lane layout
extern std::uint64_t TransparencyRedBlueLanes;

// Shadow pass: U, V and W are linear in the screen position and scaled by each pixel's depth
// before the light's view is tested and the depth map read.
extern float ShadowU, ShadowV, ShadowW;        // at x = 0 of the current line
extern float ShadowUDx, ShadowVDx, ShadowWDx;  // per pixel
extern float ShadowUDy, ShadowVDy, ShadowWDy;  // per line
extern float ShadowU0, ShadowV0, ShadowW0;     // at x = 0, y = 0
extern float ShadowOffsetU, ShadowOffsetV, ShadowOffsetW;
extern float ShadowMinU, ShadowMaxU, ShadowMinV, ShadowMaxV;
extern float ShadowColumnOffset, ShadowRowOffset;
extern std::int32_t ShadowDepthBias;
extern std::uint32_t ShadowRowShift;      // depth-map row offset = row << ShadowRowShift
extern std::uint32_t ShadowColumnReject;  // a column or row sharing a bit with these is outside
extern std::uint32_t ShadowRowReject;
extern std::uint32_t ShadowMapWidth;  // the bound depth map's size, for the spans' bounds check
extern std::uint32_t ShadowMapHeight;
