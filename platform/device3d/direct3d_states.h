#pragma once
// The render states, texture-stage states and their values that the engine's 3D code sets on a
// device, with the codes of the device interface they stand for, plus the pre-transformed
// vertex the engine draws (format 0x2C4). One header for the renderer, its tests and the
// software device, so a code is written once.
#include <cstdint>

namespace platform {

enum class D3DRenderState : std::uint32_t {
  kTexturePerspective = 4,
  kZEnable = 7,
  kZWriteEnable = 14,
  kAlphaTestEnable = 15,
  kSourceBlend = 19,
  kDestinationBlend = 20,
  kCullMode = 22,
  kZFunction = 23,
  kAlphaReference = 24,
  kAlphaFunction = 25,
  kAlphaBlendEnable = 27,
  kTextureFactor = 60,
};
inline constexpr std::uint32_t kRenderStateCount = 64;

enum class D3DStageState : std::uint32_t {
  kColourOperation = 1,
  kColourArgument1 = 2,
  kColourArgument2 = 3,
  kAlphaOperation = 4,
  kAlphaArgument1 = 5,
  kAlphaArgument2 = 6,
  kAddressU = 13,
  kAddressV = 14,
  kMagnificationFilter = 16,
  kMinificationFilter = 17,
};
inline constexpr std::uint32_t kStageStateCount = 32;
inline constexpr std::uint32_t kTextureStageCount = 8;

// Texture-stage operations.
namespace D3DOperation {
inline constexpr std::uint32_t kDisable = 1;
inline constexpr std::uint32_t kSelectArgument1 = 2;
inline constexpr std::uint32_t kSelectArgument2 = 3;
inline constexpr std::uint32_t kModulate = 4;
inline constexpr std::uint32_t kModulate2x = 5;
}  // namespace D3DOperation

// Texture-stage arguments.
namespace D3DArgument {
inline constexpr std::uint32_t kDiffuse = 0;
inline constexpr std::uint32_t kCurrent = 1;
inline constexpr std::uint32_t kTexture = 2;
inline constexpr std::uint32_t kTextureFactor = 3;
}  // namespace D3DArgument

namespace D3DBlend {
inline constexpr std::uint32_t kZero = 1;
inline constexpr std::uint32_t kOne = 2;
inline constexpr std::uint32_t kSourceAlpha = 5;
inline constexpr std::uint32_t kInverseSourceAlpha = 6;
inline constexpr std::uint32_t kBothSourceAlpha = 12;
}  // namespace D3DBlend

// Compare functions of the z and alpha tests.
namespace D3DCompare {
inline constexpr std::uint32_t kNever = 1;
inline constexpr std::uint32_t kLess = 2;
inline constexpr std::uint32_t kEqual = 3;
inline constexpr std::uint32_t kLessEqual = 4;
inline constexpr std::uint32_t kGreater = 5;
inline constexpr std::uint32_t kNotEqual = 6;
inline constexpr std::uint32_t kGreaterEqual = 7;
inline constexpr std::uint32_t kAlways = 8;
}  // namespace D3DCompare

namespace D3DCull {
inline constexpr std::uint32_t kNone = 1;
inline constexpr std::uint32_t kClockwise = 2;
inline constexpr std::uint32_t kCounterClockwise = 3;
}  // namespace D3DCull

namespace D3DFilter {
inline constexpr std::uint32_t kPoint = 1;
inline constexpr std::uint32_t kLinear = 2;
}  // namespace D3DFilter

namespace D3DAddress {
inline constexpr std::uint32_t kWrap = 1;
inline constexpr std::uint32_t kMirror = 2;
inline constexpr std::uint32_t kClamp = 3;
}  // namespace D3DAddress

// One write of a table of states: a state of texture stage 0 or a render state, with its value
// (applied by ApplyStateWrite, directx_system.h).
struct D3DStateWrite {
  bool stage;  // a stage-0 state, else a render state
  std::uint32_t state;
  std::uint32_t value;
};
constexpr D3DStateWrite RenderWrite(D3DRenderState state, std::uint32_t value) {
  return {false, static_cast<std::uint32_t>(state), value};
}
constexpr D3DStateWrite StageWrite(D3DStageState state, std::uint32_t value) {
  return {true, static_cast<std::uint32_t>(state), value};
}

enum class D3DPrimitiveType : std::uint32_t { kTriangleList = 4 };

// Screen position with 1/w, diffuse, specular and two texture pairs.
inline constexpr std::uint32_t kTransformedVertexFormat = 0x2C4;
// Draw flags: do not light, do not update the extents.
inline constexpr std::uint32_t kDrawNoLightNoExtents = 0x18;

struct TransformedVertex {
  float x = 0.0f;  // screen pixels
  float y = 0.0f;
  float z = 0.0f;  // depth 0..1
  float rhw = 0.0f;
  std::uint32_t diffuse = 0;  // ARGB
  std::uint32_t specular = 0;
  float u = 0.0f;
  float v = 0.0f;
  float u2 = 0.0f;
  float v2 = 0.0f;
};
static_assert(sizeof(TransformedVertex) == 40);

// Triangle capability bits the engine reads from a device description.
inline constexpr std::uint32_t D3DPBLENDCAPS_SRCALPHA = 0x10;
inline constexpr std::uint32_t D3DPBLENDCAPS_INVSRCALPHA = 0x20;
inline constexpr std::uint32_t D3DPBLENDCAPS_BOTHSRCALPHA = 0x800;
inline constexpr std::uint32_t D3DPBLENDCAPS_BOTHINVSRCALPHA = 0x1000;
inline constexpr std::uint32_t D3DPRASTERCAPS_TRANSLUCENTSORTINDEPENDENT = 0x80000;
inline constexpr std::uint32_t D3DPCMPCAPS_NEVER = 0x1;
inline constexpr std::uint32_t D3DPCMPCAPS_LESS = 0x2;

}  // namespace platform
