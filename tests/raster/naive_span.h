#pragma once
// The naive reference span of the textured spans: for every pixel it computes u, v, z and shade
// in floats from the edge and the gradients, dividing per pixel for perspective, and decides by
// the state word at run time. The spans under test step integers and divide once per 32 pixels;
// the two agree wherever the stepping is exact. Used by the tests and as the benchmark's
// reference.
#include <cstdint>
#include <cstring>

#include "raster/generic/pixel_modes.h"
#include "raster/span_state.h"
#include "raster/truncation.h"

inline void NaiveTexturedSpan(std::uint32_t state, int targetBytes) {
  const bool perspective = (state & 0x200002) == 0x200002;
  const bool zBuffer = (state & 0x4) != 0;
  for (std::int32_t x = SpanFirstX; x < SpanEndX; ++x) {
    const float d = float(x + 1) - SpanEdge->X;
    float u = SpanEdge->U + d * DuDx;
    float v = SpanEdge->V + d * DvDx;
    const float w = SpanEdge->Z + d * DzDx;
    if (perspective) {
      u /= w;
      v /= w;
    }
    std::uint8_t* pixel = TargetLine + std::int64_t(x) * targetBytes;
    std::uint8_t* zAt = ZBufferLine + std::int64_t(x) * 4;
    const auto z = std::uint32_t(TruncateGeneric(perspective ? w * 2147483648.0f : w));
    std::uint32_t stored = 0;
    if (zBuffer) std::memcpy(&stored, zAt, 4);
    if (zBuffer && z < stored) continue;
    const std::uint32_t n = (((std::uint32_t(TruncateGeneric(u)) << 6) & TextureUMask) |
                             ((std::uint32_t(TruncateGeneric(v)) << 6) & TextureVMask)) >>
                            TextureShift;
    std::uint32_t raw = 0;
    if (state & 0x8000) {
      raw = TextureBits[n];
    } else if (state & 0x4000) {
      std::memcpy(&raw, TextureBits + std::size_t(n) * 4, 4);
    } else {
      std::memcpy(&raw, TextureBits + std::size_t(n) * 2, 2);
    }
    if ((state & 0x400000) && raw == ColorKey) continue;
    const auto shade = std::uint32_t(TruncateGeneric(SpanEdge->C2 + d * DcDx));
    std::uint32_t source = (state & 0x8000) ? ColorTable[raw] : raw;
    if (state & 0x100000) {
      if (state & 0x8000)
        source = ColorTable[(pixel_mode::TableLevel(shade) + 3) * 256 + raw];
      else if (state & 0x4000)
        source = pixel_mode::Shade32(raw, pixel_mode::ShadeLevel(shade));
      else
        source = pixel_mode::Shade1516(raw, pixel_mode::ShadeLevel(shade));
    }
    std::uint32_t out = source;
    std::uint16_t dest = 0;
    if (targetBytes == 2) std::memcpy(&dest, pixel, 2);
    switch (state & 0x1E000000) {
      case 0x2000000:
        out = pixel_mode::Add(source, dest);
        break;
      case 0x4000000:
        out = pixel_mode::SrcSubDest(source, dest);
        break;
      case 0x8000000:
        out = pixel_mode::DestSubSrc(source, dest);
        break;
      case 0x12000000:
        out = pixel_mode::AddVar(source, dest);
        break;
      case 0x14000000:
        out = pixel_mode::SrcSubDestVar(source, dest);
        break;
      case 0x18000000:
        out = pixel_mode::DestSubSrcVar(source, dest);
        break;
      case 0x10000000:
        out = pixel_mode::Blend(source, dest);
        break;
      default:
        break;
    }
    std::memcpy(pixel, &out, targetBytes);
    if (zBuffer && (state & 0x1E000000) == 0) std::memcpy(zAt, &z, 4);
  }
}
