#pragma once
// What the triangle drawer's two halves share: the chunk of pixels every operation takes, lane by
// lane, the draw call's setup that holds the chosen operations, the queue of chunks the common
// state's flat-shaded triangles wait in, and the built operations' tables.
// triangle_drawer.cpp walks the triangles, holds the general form of each operation and chooses;
// triangle_lanes.cpp holds the built forms, which work in vector lanes.
#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/device3d/direct3d_states.h"
#include "platform/device3d/triangle_drawer.h"
#include "platform/system/unaligned.h"

namespace platform::triangles {

// Pixels of a chunk, which is also the run between two exact perspective divisions.
inline constexpr int kLanes = 16;

enum class Target { k565, k555, k8888 };
enum class Filter { kPoint, kLinear };
enum class TexelLayout { kNone, kA8R8G8B8, kX8R8G8B8, kR5G6B5, kA1R5G5B5 };
// Address modes as the built samplers are made for them: a wrap over a power of two or the clamp
// on both axes; kAny reads each axis's mode from the texture.
enum class Address { kAny, kWrapPowerOfTwo, kClamp };

inline constexpr std::uint32_t Expand5(std::uint32_t v) { return (v << 3) | (v >> 2); }
inline constexpr std::uint32_t Expand6(std::uint32_t v) { return (v << 2) | (v >> 4); }

// a * b / 255, rounded, for bytes.
inline constexpr std::uint32_t MulDiv255(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t x = a * b + 128;
  return (x + (x >> 8)) >> 8;
}

using unaligned::Load;
using unaligned::Store;

// Colour channels of a chunk, one plane a channel: lane i holds pixel i's value, 0 to 255.
struct Channels {
  alignas(16) std::uint16_t a[kLanes];
  alignas(16) std::uint16_t r[kLanes];
  alignas(16) std::uint16_t g[kLanes];
  alignas(16) std::uint16_t b[kLanes];

  void Set(int i, std::uint32_t av, std::uint32_t rv, std::uint32_t gv, std::uint32_t bv) {
    a[i] = std::uint16_t(av);
    r[i] = std::uint16_t(rv);
    g[i] = std::uint16_t(gv);
    b[i] = std::uint16_t(bv);
  }
  void Fill(std::uint32_t argb) {
    for (int i = 0; i < kLanes; ++i) {
      Set(i, argb >> 24, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255);
    }
  }
};

// What one chunk carries from operation to operation. Lanes past `count` hold values that are
// never written out: every operation computes them with the others, so that each runs the full
// width.
struct Chunk {
  int count = 0;
  // Pixels from the chunk's first to its row's end in the target and the depth buffer, the
  // shorter: the lanes an operation may read and write back unchanged past the count.
  std::int64_t room = 0;
  alignas(16) float z[kLanes];
  alignas(16) float u[kLanes];
  alignas(16) float v[kLanes];
  alignas(16) std::uint32_t depth[kLanes];  // each pixel's depth in the buffer's units
  alignas(16) std::uint16_t keep[kLanes];   // 0xFFFF where the pixel is still drawn, else 0
  Channels diffuse;
  Channels texel;
  Channels factor;
  Channels colour;  // the stages' result
};

// start + step * i in lane i: one multiplication and one addition each, however they are done.
inline void Ramp(float start, float step, float* out) {
#if defined(__SSE2__)
  const __m128 base = _mm_set1_ps(start), delta = _mm_set1_ps(step);
  for (int q = 0; q < kLanes / 4; ++q) {
    const __m128 index =
        _mm_setr_ps(float(4 * q), float(4 * q + 1), float(4 * q + 2), float(4 * q + 3));
    _mm_storeu_ps(out + 4 * q, _mm_add_ps(base, _mm_mul_ps(delta, index)));
  }
#else
  for (int i = 0; i < kLanes; ++i) out[i] = start + step * float(i);
#endif
}

// A comparison function as the outcomes it accepts: tested without a branch on the function.
struct Comparison {
  bool less = true, equal = true, greater = true;

  static Comparison Of(std::uint32_t function) {
    switch (function) {
      case D3DCompare::kNever:
        return {false, false, false};
      case D3DCompare::kLess:
        return {true, false, false};
      case D3DCompare::kEqual:
        return {false, true, false};
      case D3DCompare::kLessEqual:
        return {true, true, false};
      case D3DCompare::kGreater:
        return {false, false, true};
      case D3DCompare::kNotEqual:
        return {true, false, true};
      case D3DCompare::kGreaterEqual:
        return {false, true, true};
      default:
        return {true, true, true};
    }
  }
  bool operator()(std::uint32_t value, std::uint32_t reference) const {
    return (less & (value < reference)) | (equal & (value == reference)) |
           (greater & (value > reference));
  }
};

struct Texture {
  const RasterImage* image = nullptr;
  TexelLayout layout = TexelLayout::kNone;
  Filter filter = Filter::kPoint;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t addressU = D3DAddress::kWrap;
  std::uint32_t addressV = D3DAddress::kWrap;
};

struct DrawSetup;

// One attribute's plane over the screen: value at (x, y) = base + dx * x + dy * y.
struct Plane {
  double base = 0, dx = 0, dy = 0;
  float At(double x, double y) const { return float(base + dx * x + dy * y); }
};

// A triangle's planes, by attribute: depth, 1/w, u/w and v/w, then the diffuse channels.
enum Attribute { kZ, kRhw, kUw, kVw, kA, kR, kG, kB, kAttributeCount };

// The pixels left to right of one row, both ends drawn.
struct RowSpan {
  std::int32_t y, left, right;
};

// A chunk's interpolated values as the row walk gives them: lane i of each is start + step * i
// (Ramp). Depth where the draw call tests it, texture coordinates where it samples.
struct ChunkRamps {
  float z = 0, dz = 0;
  float u = 0, du = 0;
  float v = 0, dv = 0;
};

using Sampler = void (*)(const Texture& texture, const Chunk& k, Channels& out);
// Each test answers whether any lane is still drawn.
using DepthTest = bool (*)(Chunk& k, const std::uint8_t* depth, const DrawSetup& s);
using Combiner = void (*)(Chunk& k, const DrawSetup& s);
using Writer = void (*)(const Chunk& k, std::uint8_t* pixels, const DrawSetup& s);
using DepthWriter = void (*)(const Chunk& k, std::uint8_t* depth);
// A whole chunk at once, from the ramps and the chunk's diffuse colour to the target and the
// depth buffer, every lane kept in registers from operation to operation.
using ChunkDrawer = void (*)(Chunk& k, const ChunkRamps& ramps, std::uint8_t* pixels,
                             std::uint8_t* depth, const DrawSetup& s);

// A chunk of a flat-shaded row waiting in a ChunkQueue: its ramps, where it goes, its diffuse
// colour's red, green and blue (each over eight lanes) and, once the queue is drawn, the offsets
// of its texels.
struct QueuedChunk {
  ChunkRamps ramps;
  std::uint8_t* pixels;
  std::uint8_t* depth;
  std::int64_t room;
  int count;
  alignas(16) std::uint16_t diffuse[3][8];
  alignas(16) std::int32_t offsets[kLanes];
};

// Chunks of flat-shaded triangles in the state the chunk drawer is made for, drawn in the order
// they came when the queue fills, before anything else is drawn and when the draw call ends.
// Their ramps are made as their rows arrive: a run of small triangles' set-up does not wait on
// the drawing of each.
struct ChunkQueue {
  static constexpr int kCapacity = 64;
  QueuedChunk chunks[kCapacity];
  int count = 0;
};

// Rows of one triangle of a single diffuse colour into the queue, chunk by chunk as DrawRow
// goes, each chunk's ramps made from the planes as DrawRow makes them; a full queue is drawn.
using RowsQueuer = void (*)(ChunkQueue& queue, const Plane* planes, std::uint32_t diffuse,
                            const RowSpan* rows, int count, const DrawSetup& s);
// The queue's chunks drawn, and the queue emptied.
using QueueDrawer = void (*)(ChunkQueue& queue, const DrawSetup& s);

struct Stage {
  std::uint32_t colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
  Texture texture;
  Sampler sample = nullptr;
  bool samples = false;  // an argument reads the texture
};

// Everything a triangle's pixels need, fixed for one draw call.
struct DrawSetup {
  const RasterImage* target = nullptr;
  const RasterImage* depth = nullptr;  // null: no z test and no z write
  Comparison zTest;
  bool alphaTest = false;
  Comparison alphaFunction;
  std::uint32_t alphaReference = 0;
  std::uint32_t sourceBlend = 0;
  std::uint32_t destinationBlend = 0;
  std::uint32_t factor = 0;
  std::array<Stage, kDrawnStages> stages{};
  std::uint32_t stageCount = 0;  // stages before the first disabled one
  bool texturing = false;
  Rect clip;
  std::int32_t pixelBytes = 0;
  std::int32_t depthBytes = 0;
  std::int64_t rowEnd = 0;  // the first column past the target's rows and the depth buffer's
  // The operations.
  DepthTest testDepth = nullptr;
  DepthWriter writeDepth = nullptr;  // null: none
  Combiner combine = nullptr;
  Writer write = nullptr;
  ChunkDrawer drawChunk = nullptr;  // null: the operations above, one after another
  // Null, or both set: flat-shaded triangles go through the queue.
  RowsQueuer queueRows = nullptr;
  QueueDrawer drawQueue = nullptr;
};

// An argument's channels: the diffuse colour, the current one (`current`), the texel or the
// texture factor.
inline const Channels& Argument(const Chunk& k, std::uint32_t code, const Channels& current) {
  switch (code) {
    case D3DArgument::kDiffuse:
      return k.diffuse;
    case D3DArgument::kTexture:
      return k.texel;
    case D3DArgument::kTextureFactor:
      return k.factor;
    default:
      return current;
  }
}

// The built operations, or null where the states want the general form (and everywhere on a
// processor without vector lanes).
DepthTest BuiltDepthTest(std::int32_t bits, std::uint32_t function);
DepthWriter BuiltDepthWriter(std::int32_t bits);
Sampler BuiltSampler(TexelLayout layout, Filter filter, Address address);
Combiner BuiltCombiner(std::uint32_t colourOp, std::uint32_t alphaOp);
// Blending off, or on with the factor pair.
Writer BuiltWriter(Target target, bool blending, std::uint32_t source, std::uint32_t destination);
// The state most drawing uses, in one: a 16-bit depth test (any function, written or not), one
// stage modulating a point-sampled texel with the diffuse colour, no alpha test, no blending, a
// 5:6:5 target. The caller checks the states; the texture's rows must be addressable in 31 bits
// (TexelOffsetsFit).
ChunkDrawer BuiltChunkDrawer(TexelLayout layout, Address address);
// The same state's queue of chunks: false where none is built.
bool BuiltChunkQueue(TexelLayout layout, Address address, RowsQueuer* queueRows,
                     QueueDrawer* drawQueue);
bool TexelOffsetsFit(const RasterImage& texture);

}  // namespace platform::triangles
