#pragma once
// The panorama warp's context: render target, z-buffer, face texture and depth texture, viewport,
// and the two words that describe the drawing state and the machine. From them it publishes into
// the span state (raster/) what the warp's argument-less routines read, and chooses their polygon,
// triangle and span routine by processor class and state (warp_table.h).
//
// The cells below are the warp's own, beside the span state it shares with the rasteriser.
#include <cstdint>

#include "framework/pixel_rect.h"

class CPixelBuffer;

// Bits of the render-state word.
namespace WarpState {
inline constexpr std::uint32_t kZBuffer = 0x6;  // both bits always together
inline constexpr std::uint32_t kTexture = 0x8;
inline constexpr std::uint32_t kDepth16 = 0x10;  // a 16-bit depth texture
inline constexpr std::uint32_t kTarget = 0x20;
inline constexpr std::uint32_t kDepthOther = 0x2000;  // a depth texture of any other depth
inline constexpr std::uint32_t kTexture32 = 0x4000;   // texels wider than 16 bits
inline constexpr std::uint32_t kKeyMask = 0xE03E;     // the bits that choose the routines
}  // namespace WarpState

// Bits of the flags word of SelectRoutines that choose anything.
namespace WarpFlag {
inline constexpr std::uint32_t kFiltered = 0x20000;
inline constexpr std::uint32_t kWholeDepth = 0x20000000;
inline constexpr std::uint32_t kPanorama = 0x8020000A;  // what the cube emitter passes
}  // namespace WarpFlag

// Target-format byte (byte 1 of the target word).
namespace WarpTargetFormat {
inline constexpr std::uint32_t k8 = 1;
inline constexpr std::uint32_t k16Other = 2;  // any 16-bit layout but r5g6b5
inline constexpr std::uint32_t kR5G6B5 = 4;
inline constexpr std::uint32_t k24 = 8;
inline constexpr std::uint32_t k32 = 16;
}  // namespace WarpTargetFormat

// The processor class for a feature word (byte 0 of the target word).
std::uint32_t WarpProcessorClass(std::uint32_t features);

// Texel addressing: each texel coordinate word pair (u, v) times this gives u + v x pitch; the
// high half holds the pitch.
extern std::uint32_t TexturePitchPair[2];
extern std::int32_t TextureLastRow;  // index of the first texel of the last row
extern std::uint64_t TexelShift;     // fractional bits of the hand-written routines' words
extern std::uint8_t* DepthPixels;
// Each image's own size and pitch in texels: the spans keep every texel they read inside the
// image they read, and address it with its own pitch whichever image was set last.
struct WarpTexelExtent {
  std::int32_t width;
  std::int32_t height;
  std::int32_t pitch;
};
extern WarpTexelExtent TextureExtent;
extern WarpTexelExtent DepthExtent;

// Depth-plane coefficients of the depth spans: D = 1 / (Pv v + Pu u + Pc) at each sample. Zero at
// start; nothing but tests sets them.
struct WarpDepthPlane {
  float Pu;
  float Pv;
  float Pc;
  std::int32_t Bias;  // 16-bit z-buffers only
};
extern WarpDepthPlane DepthPlane32;
extern WarpDepthPlane DepthPlane16;

class CWarpRenderer {
 public:
  CWarpRenderer();

  void SetProcessorClass(std::uint32_t features);
  void SetViewport(const CPixelRect& viewport);
  void SetRenderTarget(CPixelBuffer* target);
  void SetZBuffer(CPixelBuffer* zBuffer);
  void BeginScene(std::int32_t unused);
  void EndScene();
  void SetTexture(CPixelBuffer* texture);
  void SetDepthTexture(CPixelBuffer* depth);
  void SelectRoutines(std::uint32_t flags);

  std::uint8_t m_InScene = 0;
  CPixelBuffer* m_ZBuffer = nullptr;
  CPixelBuffer* m_Texture = nullptr;
  CPixelBuffer* m_DepthTexture = nullptr;
  CPixelRect m_Viewport;
  std::uint8_t m_Masked = 0;  // masked depth drawing; nothing but tests sets it
  std::uint32_t m_State = 0;
  std::uint32_t m_Target = 0;  // byte 0 processor class, byte 1 target format
};
