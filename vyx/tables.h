#pragma once
// The look-up tables behind blending in the 16-bit modes. Filling them is kept here, apart from
// the library's state, so that their values can be checked on their own.
#include <algorithm>
#include <cstdint>

#include "vyx/vyx.h"

namespace vyx {

inline constexpr int kLevels = 32;

using LevelTable = std::uint32_t[kLevels][256];

// high[L][p >> 8] + low[L][p & 0xFF] is the 16-bit pixel p with each channel scaled by
// (31 - L) / 32.
struct DarkenTables {
  LevelTable high;
  LevelTable low;
};

// Per-channel tables of the shadow and lighting effects: red indexed by a pixel's high byte,
// green by bits 5 to 12, blue by the low byte.
struct ChannelTables {
  LevelTable red;
  LevelTable green;
  LevelTable blue;
};
static_assert(sizeof(ChannelTables) == 98304);

// Clears the lowest bit of every channel, so that (p & mask) >> 1 halves a pixel.
inline std::uint32_t HalvingMask(int mode) {
  switch (mode) {
    case 0:
      return 0xF7DE;
    case 1:
      return 0x7BDE;
    default:
      return 0xFEFEFE;
  }
}

// Modes 0 and 1 only.
inline void FillDarkening(int mode, DarkenTables& t) {
  const int redShift = mode == 0 ? 11 : 10;
  const int greenCap = mode == 0 ? 63 : 31;
  const int highGreenMask = mode == 0 ? 7 : 3;  // upper green bits in the high byte
  for (int level = 0; level < kLevels; ++level) {
    const int k = 31 - level;
    for (int i = 0; i < 256; ++i) {
      const int red = ((i >> (mode == 0 ? 3 : 2)) & 31) * k / 32;
      const int green = std::min(greenCap, (((i & highGreenMask) << 3) * k + 16) / 32);
      t.high[level][i] = static_cast<std::uint32_t>(red << redShift | green << 5);
      t.low[level][i] =
          static_cast<std::uint32_t>((((i >> 5) & 7) * k / 32) << 5 | ((i & 31) * k / 32));
    }
  }
}

// entry[L][i] = (i & 31) * L / 31; shaped as a darkening-table index in modes 0 and 1.
inline void FillLevelProduct(int mode, LevelTable& t) {
  const int shift = mode == 2 ? 0 : 8;
  for (int level = 0; level < kLevels; ++level) {
    for (int i = 0; i < 256; ++i) {
      t[level][i] = static_cast<std::uint32_t>(((i & 31) * level / 31) << shift);
    }
  }
}

namespace detail {

struct Channel {
  int max;    // largest channel value
  int step;   // level shift: 0 for 5-bit, 1 for 6-bit channels
  int shift;  // position in the pixel
};

// Channels narrower than five bits (a zero mask among them) step by one like 5-bit ones.
inline Channel ChannelOf(int loss, int shift) {
  const int max = 255 >> loss;
  return Channel{max, max > 31 ? (max - 31) >> 5 : 0, shift};
}

// Fills the three parts with f(channel, value of the channel, level).
template <class F>
void FillChannels(const VyxPixelFormat& format, ChannelTables& t, F f) {
  const Channel red = ChannelOf(format.red_loss, format.red_shift);
  const Channel green = ChannelOf(format.green_loss, format.green_shift);
  const Channel blue = ChannelOf(format.blue_loss, format.blue_shift);
  const int redDown = 3 - format.mode;
  for (int level = 0; level < kLevels; ++level) {
    for (int i = 0; i < 256; ++i) {
      t.red[level][i] = static_cast<std::uint32_t>(f(red, (i >> redDown) & red.max, level))
                        << red.shift;
      t.green[level][i] = static_cast<std::uint32_t>(f(green, i & green.max, level)) << green.shift;
      t.blue[level][i] = static_cast<std::uint32_t>(f(blue, i & blue.max, level)) << blue.shift;
    }
  }
}

}  // namespace detail

// Modes 0 and 1: each channel scaled by (max + 1 - (L << step)) / (max + 1).
inline void FillShadow(const VyxPixelFormat& format, ChannelTables& t) {
  detail::FillChannels(format, t, [](const detail::Channel& c, int value, int level) {
    return value * (c.max + 1 - (level << c.step)) / (c.max + 1);
  });
}

// Modes 0 and 1: each channel plus (L << step), saturated.
inline void FillLighting(const VyxPixelFormat& format, ChannelTables& t) {
  detail::FillChannels(format, t, [](const detail::Channel& c, int value, int level) {
    return std::min(c.max, value + (level << c.step));
  });
}

}  // namespace vyx
