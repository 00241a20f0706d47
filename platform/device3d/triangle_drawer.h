#pragma once
// The software triangle drawer behind the stand-in 3D device: triangle lists of pre-transformed
// vertices (kTransformedVertexFormat; specular and the second texture pair are ignored) into a
// 16-bit 5:6:5 or 5:5:5 or a 32-bit target, with a 16- or 32-bit depth buffer. Coverage follows
// the top-left rule at pixel centres in exact integer arithmetic, so triangles sharing an edge
// draw each of its pixels once. Each row goes out in chunks of pixels through operations chosen
// once per draw call for the states in force (triangle_drawer.cpp says how).
#include <array>
#include <cstdint>

#include "platform/device3d/direct3d_states.h"
#include "platform/display/directx_types.h"
#include "platform/display/surface_system.h"

namespace platform {

// A locked picture: the first pixel, bytes per row, size and layout.
struct RasterImage {
  std::uint8_t* pixels = nullptr;
  std::int32_t pitch = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  DDPixelFormat format;
};

inline constexpr std::uint32_t kDrawnStages = 3;

struct RasterStates {
  std::array<std::uint32_t, kRenderStateCount> render{};
  std::array<std::array<std::uint32_t, kStageStateCount>, kDrawnStages> stages{};
  std::array<const RasterImage*, kDrawnStages> textures{};  // locked, or null

  std::uint32_t Render(D3DRenderState state) const {
    return render[static_cast<std::uint32_t>(state)];
  }
  std::uint32_t Stage(std::uint32_t stage, D3DStageState state) const {
    return stages[stage][static_cast<std::uint32_t>(state)];
  }
  // A device's states before anyone sets one.
  static RasterStates Defaults();
};

// The target and depth layouts the drawer writes.
bool IsDrawableTarget(const DDPixelFormat& format);
bool IsDrawableDepth(const DDPixelFormat& format);

// Draws the whole triangles among count vertices into the target (and the depth buffer when
// given and the z test is on), inside clip (edge-exclusive, cut to the target). Triangles with a
// non-finite coordinate or a corner beyond a million pixels are dropped.
void DrawTriangleList(const RasterStates& states, const RasterImage& target,
                      const RasterImage* depth, Rect clip, const TransformedVertex* vertices,
                      std::uint32_t count);

// The same drawing through the general form of every operation, which reads the states pixel by
// pixel: the reference that the chosen operations must match exactly.
void DrawTriangleListGeneral(const RasterStates& states, const RasterImage& target,
                             const RasterImage* depth, Rect clip,
                             const TransformedVertex* vertices, std::uint32_t count);

// Fills a rectangle (edge-exclusive, cut to the picture) of a target with an ARGB colour, or of
// a depth buffer with a depth in 0..1, as the device's clears do.
void FillRect(const RasterImage& target, Rect rect, std::uint32_t argb);
void FillDepth(const RasterImage& depth, Rect rect, float z);

}  // namespace platform
