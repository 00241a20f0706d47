#pragma once
// What each run of a row carries besides its code byte, by row layout, frame kind and run kind.
// The load-time check, the conversions, the hit test and every drawer step over runs with this
// one table: the check is what keeps the drawers inside a body, so they must agree with it by
// construction rather than by each writing the rule again.
#include <array>
#include <cstddef>
#include <cstdint>

#include "vyx/body.h"
#include "vyx/row_code.h"

namespace vyx {

enum class RowLayout : std::uint8_t {
  kOneStream,   // palette indices and blend levels between the codes
  kTwoStreams,  // a code stream with the blend and shade levels, and a stream of pixel cells
};

constexpr RowLayout LayoutOf(std::uint32_t flags) {
  return DepthCode(flags) == 0 ? RowLayout::kOneStream : RowLayout::kTwoStreams;
}

struct RunData {
  std::uint8_t codeBytesPerPixel;  // in the code stream, for each pixel of the run
  std::uint8_t codeBytes;          // in the code stream, once for the run (a shade level)
  std::uint8_t cellsPerPixel;      // in the pixel stream, for each pixel of the run

  constexpr std::size_t InCodes(std::size_t pixels) const {
    return codeBytesPerPixel * pixels + codeBytes;
  }
};

using RunDataRow = std::array<RunData, kRunKinds>;  // by run kind: end, skip, copy, blend, shade

// [layout][frame kind]. Plain frames have no blend or shade runs; shadow frames' shade runs
// carry no level.
inline constexpr std::array<std::array<RunDataRow, 3>, 2> kRunData = {{
    {{
        // end        skip       copy       blend      shade
        {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}}},  // plain
        {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}}},  // alpha
        {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}}},  // shadow
    }},
    {{
        {{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}}},  // plain
        {{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 0}}},  // alpha
        {{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 0, 0}}},  // shadow
    }},
}};

constexpr RunData RunDataOf(RowLayout layout, FrameKind frame, RunKind run) {
  return kRunData[static_cast<int>(layout)][static_cast<int>(frame)][static_cast<int>(run)];
}

}  // namespace vyx
