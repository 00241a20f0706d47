#pragma once
// The render-state word, the driver mask and the constant table of the 518 drivers. A record is
// found by the two words: the state says what a polygon needs, the mask for which processor
// classes and target formats the record's routines are built. The table is data; a record's
// routines follow from its class, state and target: the generic spans by name, the processor
// families' pairs and spans (raster/mmx, raster/pentium, raster/k63d) by their axes.
#include <array>
#include <cstddef>
#include <cstdint>

#include "raster/driver_globals.h"

// Render-state bits.
namespace RenderState {
inline constexpr std::uint32_t kFlat = 0x1;
inline constexpr std::uint32_t kInterpolateZ = 0x2;
inline constexpr std::uint32_t kZBuffer = 0x4;
inline constexpr std::uint32_t kTexture = 0x8;
inline constexpr std::uint32_t kDepthTexture16 = 0x10;
inline constexpr std::uint32_t kRenderTarget = 0x20;
inline constexpr std::uint32_t kZFormatZ16 = 0x80;
inline constexpr std::uint32_t kZFormatZ32 = 0x100;
inline constexpr std::uint32_t kZFormatD16 = 0x200;
inline constexpr std::uint32_t kZFormatD32 = 0x400;
inline constexpr std::uint32_t kZFormatZ16From32 = 0x800;
inline constexpr std::uint32_t kZFormatZ16Alt = 0x1000;
inline constexpr std::uint32_t kDepthTexture32 = 0x2000;
inline constexpr std::uint32_t kTexels32 = 0x4000;
inline constexpr std::uint32_t kTexels8 = 0x8000;
inline constexpr std::uint32_t kShadow = 0x10000;
inline constexpr std::uint32_t kFiltered = 0x20000;
inline constexpr std::uint32_t kWireframe = 0x40000;
inline constexpr std::uint32_t kColorInterpolation = 0x80000;
inline constexpr std::uint32_t kGouraudMono = 0x100000;
inline constexpr std::uint32_t kPerspective = 0x200000;
inline constexpr std::uint32_t kColorKey = 0x400000;
inline constexpr std::uint32_t kAdd = 0x2000000;
inline constexpr std::uint32_t kSrcSubDest = 0x4000000;
inline constexpr std::uint32_t kDestSubSrc = 0x8000000;
inline constexpr std::uint32_t kVarTransparency = 0x10000000;
// Carried by the processor-specific 15/16-bit perspective records; the comparison ignores it.
inline constexpr std::uint32_t kTunedPerspective = 0x40000000;

// The z-buffer bits with every format bit, and the bits naming a bound resource.
inline constexpr std::uint32_t kZBits = 0x1FC6;
inline constexpr std::uint32_t kResourceBits = 0xE03E;
// The z-buffer asked for without a format.
inline constexpr std::uint32_t kZBufferNoFormat = kInterpolateZ | kZBuffer;
}  // namespace RenderState

// Driver-mask bits: byte 0 the processor class, byte 1 the target formats.
namespace DriverMask {
inline constexpr std::uint32_t kClassGeneric = 0x01;
inline constexpr std::uint32_t kClassFpu = 0x02;  // no record: served by the generic class
inline constexpr std::uint32_t kClassMmx = 0x04;
inline constexpr std::uint32_t kClassPentiumII = 0x08;
inline constexpr std::uint32_t kClassK63D = 0x10;
inline constexpr std::uint32_t kClassPentiumIII = 0x20;
inline constexpr std::uint32_t kClassByte = 0xFF;
inline constexpr std::uint32_t kTargetByte = 0xFF00;
inline constexpr std::uint32_t kTarget8 = 0x100;
inline constexpr std::uint32_t kTarget555 = 0x200;
inline constexpr std::uint32_t kTarget565 = 0x400;
inline constexpr std::uint32_t kTarget24 = 0x800;
inline constexpr std::uint32_t kTarget32 = 0x1000;
inline constexpr std::uint32_t kTargetShadow = 0x2000;
}  // namespace DriverMask

struct RasterDriver {
  std::uint32_t mask;
  std::uint32_t flags;
  RasterRoutine polygon;
  RasterRoutine triangle;  // null in record 0
  RasterRoutine span;      // null in record 0
  const char* name;
};

inline constexpr std::size_t kRasterDriverCount = 518;
using RasterDriverArray = std::array<RasterDriver, kRasterDriverCount>;

// The drivers in table order; end() is the "no record" answer of the index and the selection.
extern const RasterDriverArray RasterDriverTable;

namespace raster_detail {
constexpr bool Contains(const char* text, const char* token) {
  for (; *text; ++text) {
    std::size_t i = 0;
    while (token[i] && text[i] == token[i]) ++i;
    if (!token[i]) return true;
  }
  return false;
}
}  // namespace raster_detail

// The state a driver name stands for, before the table's exceptions; constexpr so that the table
// is built at compile time.
constexpr std::uint32_t DriverNameFlags(const char* name) {
  using raster_detail::Contains;
  namespace rs = RenderState;
  // The names of the processor-specific blocks shorten some tokens to fit 59 characters.
  struct Token {
    const char* text;
    std::uint32_t flags;
  };
  constexpr Token kTokens[] = {
      {"wireframe", rs::kWireframe},
      {"Shadow", rs::kShadow | rs::kDepthTexture16 | rs::kZFormatZ32 | rs::kZBufferNoFormat},
      {"Flat", rs::kFlat},
      {"Texture", rs::kTexture},
      {"Texture8", rs::kTexels8},
      {"Texture32", rs::kTexels32},
      {"FastPerspective", rs::kPerspective | rs::kInterpolateZ},
      {"Opacit", rs::kColorKey},
      {"Gouraudmono", rs::kGouraudMono},
      {"Goudmono", rs::kGouraudMono},
      {"Goudm156", rs::kGouraudMono},
      {"Gourdmon5", rs::kGouraudMono},
      {"Add", rs::kAdd},
      {"SrcSubDest", rs::kSrcSubDest},
      {"DestSubSrc", rs::kDestSubSrc},
      {"Var", rs::kVarTransparency},
  };
  std::uint32_t flags = 0;
  for (const Token& token : kTokens)
    if (Contains(name, token.text)) flags |= token.flags;
  if (Contains(name, "Zi32b15"))
    flags |= rs::kZFormatZ16From32 | rs::kZBufferNoFormat;
  else if (Contains(name, "Zi32"))
    flags |= rs::kZFormatZ32 | rs::kZBufferNoFormat;
  return flags;
}
