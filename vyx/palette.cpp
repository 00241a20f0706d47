// Palette conversions and effects. A 16-bit palette is 256 u16 entries; a 32-bit one 256 u32
// entries, which in the 16-bit modes hold the screen pixel in both halves (flag bit 10): effects
// rewrite the lower half and the upper half keeps the colour as loaded.
#include <algorithm>
#include <cstring>

#include "platform/system/unaligned.h"
#include "vyx/body.h"
#include "vyx/state.h"
#include "vyx/vyx.h"

namespace vyx {

using platform::unaligned::Load;
using platform::unaligned::Store;

namespace {

constexpr int kEntries = 256;

std::uint8_t* PaletteOf(void* body) { return static_cast<std::uint8_t*>(body) + 4; }

// Entry width in bytes: 2, 4, or 0 without a palette.
std::size_t EntryBytes(std::uint32_t flags) {
  if (flags & flag::kPalette32) return 4;
  if (flags & flag::kPalette16) return 2;
  return 0;
}

// A 5-bit channel value fitted to a screen channel of the given loss.
std::uint32_t Fit5(std::uint32_t c, int loss) {
  return loss <= 3 ? c << (3 - loss) : c >> (loss - 3);
}

// Where palette effects read their 16-bit source pixels when the caller gives none: the
// palette itself, from the upper halves of a converted 32-bit palette.
const std::uint8_t* DefaultSource(std::uint8_t* palette, std::uint32_t flags) {
  const bool converted = (flags & flag::kPalette32) && (flags & flag::kPaletteConverted);
  return converted ? palette + 2 : palette;
}

// Rewrites the lower 16 bits of entries [first, 256) with f(source pixel).
template <class F>
void RewriteEntries(void* body, const void* source, int first, F f) {
  const std::uint32_t flags = ReadLe32(static_cast<std::uint8_t*>(body));
  const std::size_t step = EntryBytes(flags);
  if (step == 0) return;
  std::uint8_t* palette = PaletteOf(body);
  const auto* src =
      source ? static_cast<const std::uint8_t*>(source) : DefaultSource(palette, flags);
  for (int i = first; i < kEntries; ++i) {
    Store(palette + step * i, static_cast<std::uint16_t>(f(Load<std::uint16_t>(src + step * i))));
  }
}

}  // namespace

}  // namespace vyx

extern "C" {

void Vyx_Convpal32(void* body) {
  using namespace vyx;
  if (!body || !(ReadLe32(static_cast<std::uint8_t*>(body)) & flag::kPalette16)) return;
  const VyxPixelFormat& f = Lib().format;
  std::uint8_t* palette = PaletteOf(body);
  for (int i = 0; i < kEntries; ++i) {
    const std::uint32_t e = Load<std::uint16_t>(palette + 2 * i);
    const std::uint32_t v = Fit5(e & 31, f.blue_loss) << f.blue_shift |
                            Fit5((e >> 5) & 31, f.green_loss) << f.green_shift |
                            Fit5((e >> 10) & 31, f.red_loss) << f.red_shift;
    Store(palette + 2 * i, static_cast<std::uint16_t>(v));
  }
}

void Vyx_Convpal16(void* body) {
  using namespace vyx;
  if (!body) return;
  auto* bytes = static_cast<std::uint8_t*>(body);
  const std::uint32_t flags = ReadLe32(bytes);
  if (!(flags & flag::kPalette32)) return;
  const VyxPixelFormat& f = Lib().format;
  std::uint8_t* palette = PaletteOf(body);
  for (int i = 0; i < kEntries; ++i) {
    std::uint8_t* e = palette + 4 * i;
    const std::uint32_t v = std::uint32_t{e[0]} >> f.blue_loss << f.blue_shift |
                            std::uint32_t{e[1]} >> f.green_loss << f.green_shift |
                            std::uint32_t{e[2]} >> f.red_loss << f.red_shift;
    Store(e, v | v << 16);
  }
  WriteLe32(bytes, flags | flag::kPaletteConverted);
}

void Vyx_TexturePal32(void* body) {
  using namespace vyx;
  if (!body || !(ReadLe32(static_cast<std::uint8_t*>(body)) & flag::kPalette32)) return;
  std::uint8_t* palette = PaletteOf(body);
  for (int i = 0; i < kEntries; ++i) palette[4 * i + 3] = 0xFF;
}

void Vyx_TexturePal16(void* body) {
  using namespace vyx;
  if (!body) return;
  const std::uint32_t flags = ReadLe32(static_cast<std::uint8_t*>(body));
  const std::size_t step = EntryBytes(flags);
  std::uint8_t* palette = PaletteOf(body);
  for (int i = 0; step != 0 && i < kEntries; ++i) {
    std::uint8_t* e = palette + step * i;
    const std::uint16_t low = static_cast<std::uint16_t>(Load<std::uint16_t>(e) | 0xF000);
    if (step == 4) {
      Store(e, std::uint32_t{low});
    } else {
      Store(e, low);
    }
  }
}

void Vyx_SavPal(const void* body, void* destination) {
  using namespace vyx;
  if (!body || !destination) return;
  const auto* palette = static_cast<const std::uint8_t*>(body) + 4;
  auto* out = static_cast<std::uint8_t*>(destination);
  const std::uint32_t flags = ReadLe32(static_cast<const std::uint8_t*>(body));
  if (flags & flag::kPalette32) {
    if (!(flags & flag::kPaletteConverted)) {
      std::memcpy(out, palette, 1024);
      return;
    }
    for (int i = 0; i < kEntries; ++i) {
      Store(out + 4 * i, std::uint32_t{Load<std::uint16_t>(palette + 4 * i + 2)});
    }
  } else if (flags & flag::kPalette16) {
    std::memcpy(out, palette, 512);
  }
}

void Vyx_RestoPal(void* body, const void* source) {
  using namespace vyx;
  if (!body) return;
  const std::uint32_t flags = ReadLe32(static_cast<std::uint8_t*>(body));
  std::uint8_t* palette = PaletteOf(body);
  if ((flags & flag::kPalette32) && (flags & flag::kPaletteConverted)) {
    RewriteEntries(body, source, 0, [](std::uint16_t p) { return p; });
  } else if (source && EntryBytes(flags) != 0) {
    std::memmove(palette, source, 256 * EntryBytes(flags));
  }
}

void Vyx_OmbrePal(void* body, int32_t level, const void* source) {
  using namespace vyx;
  // Levels index the 32 darkening tables.
  if (!body || level < 0 || level >= kLevels) return;
  const DarkenTables& darken = Lib().darken;
  RewriteEntries(body, source, 0, [&](std::uint16_t p) {
    return darken.high[level][p >> 8] + darken.low[level][p & 0xFF];
  });
}

void Vyx_Repal(void* body, const void* source, int32_t count, int32_t red, int32_t green,
               int32_t blue) {
  using namespace vyx;
  if (!body || count < 1 || count > kEntries) return;
  red &= 31;
  green &= 31;
  blue &= 31;
  const int m = std::max({red, green, blue}) + 1;
  const VyxPixelFormat& f = Lib().format;
  const int greenUp = f.red_shift - f.green_shift;  // the upper five green bits
  if (greenUp < 0) return;
  RewriteEntries(body, source, kEntries - count, [&](std::uint16_t p) {
    const int e =
        std::max({(p >> f.blue_shift) & 31, (p >> greenUp) & 31, (p >> f.red_shift) & 31});
    return (blue * e / m) | (green * e / m) << greenUp | (red * e / m) << f.red_shift;
  });
}

}  // extern "C"
