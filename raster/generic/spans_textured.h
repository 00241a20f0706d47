#pragma once
// The 128 textured generic spans are one loop (TexturedSpan) over five axes: the texel format, the
// target, Linear or FastPerspective stepping, the z-buffer, and the pixel mode with or without the
// colour key. The table below names each member and the state its axes stand for; the driver
// table takes the routines from it, and the records' own names (some of which wrongly carry or
// lack "Gouraudmono") stay data.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "raster/driver_globals.h"
#include "raster/generic/pixel_io.h"
#include "raster/generic/pixel_modes.h"
#include "raster/span_state.h"
#include "raster/truncation.h"

namespace textured {

using raster_io::Load;
using raster_io::Store;

// ---- Texel formats: Fetch(n) is the raw texel, Color its plain colour, Shaded its colour at a
// running shade ----

struct Texel8 {
  static constexpr std::uint32_t kState = 0x8000;
  static std::uint32_t Fetch(const std::uint8_t* texels, std::uint32_t n) { return texels[n]; }
  static std::uint32_t Color(std::uint32_t raw) { return ColorTable[raw]; }
  static std::uint32_t Shaded(std::uint32_t raw, std::uint32_t shade) {
    return ColorTable[(pixel_mode::TableLevel(shade) + kColorTableFirstShadeRow) * 256 + raw];
  }
};

struct Texel1516 {
  static constexpr std::uint32_t kState = 0;
  static std::uint32_t Fetch(const std::uint8_t* texels, std::uint32_t n) {
    return Load<std::uint16_t>(texels + std::size_t(n) * 2);
  }
  static std::uint32_t Color(std::uint32_t raw) { return raw; }
  static std::uint32_t Shaded(std::uint32_t raw, std::uint32_t shade) {
    return pixel_mode::Shade1516(raw, pixel_mode::ShadeLevel(shade));
  }
};

struct Texel32 {
  static constexpr std::uint32_t kState = 0x4000;
  static std::uint32_t Fetch(const std::uint8_t* texels, std::uint32_t n) {
    return Load<std::uint32_t>(texels + std::size_t(n) * 4);
  }
  static std::uint32_t Color(std::uint32_t raw) { return raw; }
  static std::uint32_t Shaded(std::uint32_t raw, std::uint32_t shade) {
    return pixel_mode::Shade32(raw, pixel_mode::ShadeLevel(shade));
  }
};

// ---- Targets ----

using raster_io::Target1516;
using raster_io::Target24;
using raster_io::Target32;

// ---- Pixel modes: Put writes the pixel for a texel that passed the key test ----

template <std::uint32_t State>
struct ModeBase {
  static constexpr std::uint32_t kState = State;
  static constexpr bool kShades = (State & 0x100000) != 0;
  // The transparency modes test the z-buffer but never write it.
  static constexpr bool kWritesZ = (State & 0x1E000000) == 0;
};

struct Copy : ModeBase<0> {
  template <class Texel, class Target>
  static void Put(std::uint8_t* at, std::uint32_t raw, std::uint32_t) {
    Target::Write(at, Texel::Color(raw));
  }
};
struct Shade : ModeBase<0x100000> {
  template <class Texel, class Target>
  static void Put(std::uint8_t* at, std::uint32_t raw, std::uint32_t shade) {
    Target::Write(at, Texel::Shaded(raw, shade));
  }
};
// A mode that combines the plain (or, Blend, shaded) source with the 15/16-bit destination.
template <std::uint32_t State, std::uint32_t (*Combine)(std::uint32_t, std::uint32_t)>
struct Combined : ModeBase<State> {
  template <class Texel, class Target>
  static void Put(std::uint8_t* at, std::uint32_t raw, std::uint32_t shade) {
    const std::uint32_t source =
        ModeBase<State>::kShades ? Texel::Shaded(raw, shade) : Texel::Color(raw);
    Target::Write(at, Combine(source, Target::Read(at)));
  }
};
using Add = Combined<0x2000000, pixel_mode::Add>;
using SrcSubDest = Combined<0x4000000, pixel_mode::SrcSubDest>;
using DestSubSrc = Combined<0x8000000, pixel_mode::DestSubSrc>;
using AddVar = Combined<0x12000000, pixel_mode::AddVar>;
using SrcSubDestVar = Combined<0x14000000, pixel_mode::SrcSubDestVar>;
using DestSubSrcVar = Combined<0x18000000, pixel_mode::DestSubSrcVar>;
using Blend = Combined<0x10100000, pixel_mode::Blend>;

// ---- The loop ----

// What advances along the span besides the coordinates.
struct Cursor {
  std::uint8_t* pixel;
  std::uint8_t* z;
  std::uint32_t depth;
  std::uint32_t shade;
};

template <class Texel, class Target, bool kZ, class Mode, bool kKey>
void Pixels(Cursor& c, std::int32_t count, std::uint32_t u, std::uint32_t v, std::uint32_t du,
            std::uint32_t dv) {
  // Locals: the stores through byte pointers would make every global be read again per pixel.
  const std::uint32_t uMask = TextureUMask, vMask = TextureVMask, shift = TextureShift;
  const std::uint8_t* const texels = TextureBits;
  const std::uint32_t key = ColorKey;
  const auto zStep = std::uint32_t(DzDxFixed), shadeStep = std::uint32_t(DcDxFixed);
  for (std::int32_t i = 0; i < count; ++i) {
    // An equal z passes: coplanar textured layers draw in order.
    if (!kZ || c.depth >= Load<std::uint32_t>(c.z)) {
      u &= uMask;
      const std::uint32_t raw = Texel::Fetch(texels, (u | (v & vMask)) >> shift);
      // The key is compared zero-extended, so a key wider than the texel never matches.
      if (!kKey || raw != key) {
        Mode::template Put<Texel, Target>(c.pixel, raw, c.shade);
        if constexpr (kZ && Mode::kWritesZ) Store(c.z, c.depth);
      }
    }
    u += du;
    v += dv;
    c.pixel += Target::kBytes;
    if constexpr (kZ) {
      c.z += 4;
      c.depth += zStep;
    }
    if constexpr (Mode::kShades) c.shade += shadeStep;
  }
}

inline std::uint32_t Fixed(std::int32_t coordinate) { return std::uint32_t(coordinate) << 6; }

struct Linear {
  static constexpr std::uint32_t kState = 0;
  template <class Texel, class Target, bool kZ, class Mode, bool kKey>
  static void Draw(Cursor& c, float d) {
    if constexpr (kZ) c.depth = std::uint32_t(TruncateGeneric(SpanEdge->Z + d * DzDx));
    const std::uint32_t u = Fixed(TruncateGeneric(SpanEdge->U + d * DuDx));
    const std::uint32_t v = Fixed(TruncateGeneric(SpanEdge->V + d * DvDx));
    Pixels<Texel, Target, kZ, Mode, kKey>(c, SpanEndX - SpanFirstX, u, v, std::uint32_t(DuDxFixed),
                                          std::uint32_t(DvDxFixed));
  }
};

// A division every 32 pixels; in between u and v step linearly, each run starting on its exact
// value so that the steps' remainders never accumulate.
struct FastPerspective {
  static constexpr std::uint32_t kState = 0x200002;
  template <class Texel, class Target, bool kZ, class Mode, bool kKey>
  static void Draw(Cursor& c, float d) {
    float uw = SpanEdge->U + d * DuDx;
    float vw = SpanEdge->V + d * DvDx;
    float w = SpanEdge->Z + d * DzDx;
    if constexpr (kZ) c.depth = std::uint32_t(TruncateGeneric(2147483648.0f * w));
    float r = 1.0f / w;
    std::int32_t ua = TruncateGeneric(uw * r);
    std::int32_t va = TruncateGeneric(vw * r);
    const std::int32_t n = SpanEndX - SpanFirstX;
    for (std::int32_t run = 0; run < n >> 5; ++run) {
      w += DzDx32;
      uw += DuDx32;
      vw += DvDx32;
      r = 1.0f / w;
      const std::int32_t ub = TruncateGeneric(uw * r);
      const std::int32_t vb = TruncateGeneric(vw * r);
      // Flooring shifts, in 64 bits so that no difference overflows.
      const auto du = std::uint32_t((std::int64_t(ub) - ua) >> 5) << 6;
      const auto dv = std::uint32_t((std::int64_t(vb) - va) >> 5) << 6;
      Pixels<Texel, Target, kZ, Mode, kKey>(c, 32, Fixed(ua), Fixed(va), du, dv);
      ua = ub;
      va = vb;
    }
    const std::int32_t tail = n & 31;
    if (tail == 0) return;
    r = 1.0f / (w + float(tail) * DzDx);
    const std::int32_t uEnd = TruncateGeneric((uw + float(tail) * DuDx) * r);
    const std::int32_t vEnd = TruncateGeneric((vw + float(tail) * DvDx) * r);
    const float f = 1.0f / float(tail);
    // The tail truncates toward zero, unlike the full runs.
    const std::uint32_t du = Fixed(TruncateGeneric(float(std::int64_t(uEnd) - ua) * f));
    const std::uint32_t dv = Fixed(TruncateGeneric(float(std::int64_t(vEnd) - va) * f));
    Pixels<Texel, Target, kZ, Mode, kKey>(c, tail, Fixed(ua), Fixed(va), du, dv);
  }
};

template <class Texel, class Target, class Interp, bool kZ, class Mode, bool kKey>
void TexturedSpan() {
  // Nothing to read without a bound texture.
  if (TextureBits == nullptr) return;
  // The edge's x carries the +0.5 bias: d reaches the centre of the first pixel.
  const float d = float(SpanFirstX + 1) - SpanEdge->X;
  // Without a z-buffer ZBufferLine may be null and is never read.
  Cursor c{TargetLine + std::int64_t(SpanFirstX) * Target::kBytes,
           kZ ? ZBufferLine + std::int64_t(SpanFirstX) * 4 : nullptr, 0, 0};
  if constexpr (Mode::kShades) c.shade = std::uint32_t(TruncateGeneric(SpanEdge->C2 + d * DcDx));
  Interp::template Draw<Texel, Target, kZ, Mode, kKey>(c, d);
}

struct Member {
  std::string_view name;
  std::uint32_t state;  // the state the axes stand for
  RasterRoutine span;
};

template <class Texel, class Target, class Interp, bool kZ, class Mode, bool kKey>
constexpr Member Make(std::string_view name) {
  const std::uint32_t state = 0x8 | Texel::kState | Interp::kState | (kZ ? 0x106u : 0u) |
                              Mode::kState | (kKey ? 0x400000u : 0u);
  return {name, state, &TexturedSpan<Texel, Target, Interp, kZ, Mode, kKey>};
}

}  // namespace textured
