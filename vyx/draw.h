#pragma once
// Drawing dispatch: a body's flags pick a drawing slot, the slot and the screen mode a routine.
#include <array>
#include <cstdint>

#include "vyx/body.h"
#include "vyx/vyx.h"

namespace vyx {

inline constexpr int kDrawSlots = 60;

// Slot of a draw type (flag bits 1 to 9).
constexpr std::uint8_t SlotOfDrawType(unsigned type) {
  const unsigned flags = type << 1;
  const int palette = (flags & flag::kPalette32)     ? 3
                      : (flags & flag::kPalette16)   ? 2
                      : (flags & flag::kPaletteCode) ? 1
                                                     : 0;
  const int depth = DepthCode(flags);
  if (flags & flag::kShadow) return static_cast<std::uint8_t>(48 + 4 * depth + palette);
  return static_cast<std::uint8_t>(4 * depth + palette + ((flags & flag::kAlpha) ? 12 : 0) +
                                   ((flags & flag::kRows) ? 24 : 0));
}

constexpr std::array<std::uint8_t, 512> MakeDrawTypeTable() {
  std::array<std::uint8_t, 512> table{};
  for (unsigned type = 0; type < 512; ++type) table[type] = SlotOfDrawType(type);
  return table;
}

inline constexpr std::array<std::uint8_t, 512> kDrawTypeSlots = MakeDrawTypeTable();

inline int SlotOf(std::uint32_t flags) { return kDrawTypeSlots[(flags & 0x3FF) >> 1]; }

// Draws a frame with its hot spot at (x, y); the palette starts right after the body's flags.
// Answers false when the slot has no routine (nothing touched).
using DrawRoutine = bool (*)(const FrameView& frame, const VyxTarget& target, std::int32_t x,
                             std::int32_t y, const std::uint8_t* palette);

// The plain drawing routine of a body's flags in the current screen mode.
DrawRoutine PlainRoutine(std::uint32_t flags);

}  // namespace vyx
