// Drawing with effects over the target: transparency at a level or at half, the frame's shape
// cut in as darkness, and light and shadow spots shaped like the frame. Each is a pixel
// operation on the shared row loop; the 16-bit operations work through look-up tables only.
#include "vyx/draw_loop.h"
#include "vyx/pixel_ops.h"
#include "vyx/state.h"

namespace vyx {

namespace {

// P(s, a) = (a mod 32) x s / 31, from the level product table (stored shifted by 8 in the
// 16-bit modes, ready to index a darkening table).
class LevelProduct {
 public:
  LevelProduct(const Library& lib, unsigned s)
      : m_Row(lib.levelProduct[s & 31]), m_Shift(lib.format.mode == 2 ? 0 : 8) {}
  unsigned operator()(unsigned a) const { return m_Row[a & 0xFF] >> m_Shift; }

 private:
  const std::uint32_t* m_Row;
  int m_Shift;
};

template <class P>
P Load(const std::uint8_t* colours, int i) {
  return platform::unaligned::Load<P>(colours + sizeof(P) * static_cast<std::size_t>(i));
}

// Operations that read colours and change every pixel they cover.
struct BlendingOp {
  static constexpr bool kReadsColours = true;
  static constexpr bool kStoresCopies = false;
  static constexpr bool kFillsGaps = false;
};
// Operations that read only the frame's coverage and levels.
struct CoverageOp {
  static constexpr bool kReadsColours = false;
  static constexpr bool kStoresCopies = false;
  static constexpr bool kFillsGaps = false;
};

// ---- Transparency at level t ----

// Sprite colour scaled by t / 32, destination by (31 - t) / 32; a blend pixel's level acts on
// the destination's share only. The two fixed scalings read table rows chosen once a call.
class TrsOp16 : public BlendingOp, Pixels16 {
 public:
  using Pixel = std::uint16_t;
  TrsOp16(const Library& lib, unsigned t)
      : Pixels16(lib), m_T(t), m_Product(lib, t), m_ShadowLevel(m_Product(15)) {}

  void Copy(Pixel* out, const std::uint8_t* colours, int n) const {
    int i = 0;
#if defined(__SSE2__)
    const __m128i sprite = Keep(31 - m_T);
    const __m128i target = Keep(m_T);
    for (; i + 8 <= n; i += 8) {
      Store8(out + i, _mm_add_epi16(Darken8(Load8(colours + 2 * i), sprite),
                                    Darken8(Load8(out + i), target)));
    }
#endif
    for (; i < n; ++i) {
      out[i] = static_cast<Pixel>(Darken(31 - m_T, Load<Pixel>(colours, i)) + Darken(m_T, out[i]));
    }
  }
  void Blend(Pixel* out, const std::uint8_t* colours, const std::uint8_t* levels, int n) const {
    int i = 0;
#if defined(__SSE2__)
    const __m128i sprite = Keep(31 - m_T);
    for (; i + 8 <= n; i += 8) {
      alignas(16) std::uint8_t products[8];
      for (int j = 0; j < 8; ++j) products[j] = static_cast<std::uint8_t>(m_Product(levels[i + j]));
      Store8(out + i, _mm_add_epi16(Darken8(Load8(colours + 2 * i), sprite),
                                    Darken8(Load8(out + i), KeepEach(products))));
    }
#endif
    for (; i < n; ++i) {
      out[i] = static_cast<Pixel>(Darken(31 - m_T, Load<Pixel>(colours, i)) +
                                  Darken(m_Product(levels[i]), out[i]));
    }
  }
  void Shade(Pixel* out, int n, unsigned level) const { DarkenRun(out, n, m_Product(level)); }
  void Shadow(Pixel* out, int n) const { DarkenRun(out, n, m_ShadowLevel); }

 private:
  unsigned m_T;
  LevelProduct m_Product;
  unsigned m_ShadowLevel;
};

// Every byte: (d x (32 - u) + s x u) / 32 with u = t, or P(t, a) for a blend pixel.
class TrsOp32 : public BlendingOp {
 public:
  using Pixel = std::uint32_t;
  TrsOp32(const Library& lib, unsigned t)
      : m_T(t), m_Product(lib, t), m_ShadowLevel(m_Product(15)) {}

  void Copy(Pixel* out, const std::uint8_t* colours, int n) const {
    int i = 0;
#if defined(__SSE2__)
    const bytes::Lanes kd = bytes::Uniform(32 - m_T);
    const bytes::Lanes ks = bytes::Uniform(m_T);
    for (; i + 4 <= n; i += 4) {
      const bytes::Lanes d = bytes::Widen(bytes::Load4(out + i));
      const bytes::Lanes s = bytes::Widen(bytes::Load4(colours + 4 * i));
      bytes::Store4(out + i, bytes::Narrow(bytes::Mix(d, kd, s, ks)));
    }
#endif
    for (; i < n; ++i) out[i] = Mix(out[i], Load<Pixel>(colours, i), m_T);
  }
  void Blend(Pixel* out, const std::uint8_t* colours, const std::uint8_t* levels, int n) const {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
      const bytes::Lanes ks = bytes::Weights([&](int j) { return m_Product(levels[i + j]); });
      const bytes::Lanes kd = bytes::Weights([&](int j) { return 32 - m_Product(levels[i + j]); });
      const bytes::Lanes d = bytes::Widen(bytes::Load4(out + i));
      const bytes::Lanes s = bytes::Widen(bytes::Load4(colours + 4 * i));
      bytes::Store4(out + i, bytes::Narrow(bytes::Mix(d, kd, s, ks)));
    }
#endif
    for (; i < n; ++i) out[i] = Mix(out[i], Load<Pixel>(colours, i), m_Product(levels[i]));
  }
  void Shade(Pixel* out, int n, unsigned level) const {
    PlainShades32::ScaleRun(out, n, 31 - m_Product(level));
  }
  void Shadow(Pixel* out, int n) const { PlainShades32::ScaleRun(out, n, 31 - m_ShadowLevel); }

 private:
  static Pixel Mix(Pixel d, Pixel s, unsigned u) {
    return bytes::Each(
        d, s, [u](std::uint32_t x, std::uint32_t y) { return (x * (32 - u) + y * u) >> 5; });
  }

  unsigned m_T;
  LevelProduct m_Product;
  unsigned m_ShadowLevel;
};

// ---- Transparency at half ----

// Colour and destination halved and added; a blend pixel's halved level darkens the
// destination; shade runs as in plain drawing.
class Trs50Op16 : public BlendingOp, public PlainShades16 {
 public:
  using Pixel = std::uint16_t;
  explicit Trs50Op16(const Library& lib) : PlainShades16(lib) {}

  void Copy(Pixel* out, const std::uint8_t* colours, int n) const {
    for (int i = 0; i < n; ++i)
      out[i] = static_cast<Pixel>(Half(out[i]) + Half(Load<Pixel>(colours, i)));
  }
  void Blend(Pixel* out, const std::uint8_t* colours, const std::uint8_t* levels, int n) const {
    for (int i = 0; i < n; ++i) {
      out[i] = static_cast<Pixel>(Half(Load<Pixel>(colours, i)) +
                                  Darken((levels[i] & 31u) >> 1, out[i]));
    }
  }
};

class Trs50Op32 : public BlendingOp, public PlainShades32 {
 public:
  using Pixel = std::uint32_t;
  explicit Trs50Op32(const Library&) {}

  void Copy(Pixel* out, const std::uint8_t* colours, int n) const {
    for (int i = 0; i < n; ++i) out[i] = bytes::Half(out[i]) + bytes::Half(Load<Pixel>(colours, i));
  }
  // Every byte, the top one included: min(255, s / 2 + d x (31 - a / 2) / 32).
  void Blend(Pixel* out, const std::uint8_t* colours, const std::uint8_t* levels, int n) const {
    for (int i = 0; i < n; ++i) {
      const Pixel halfColour = Load<Pixel>(colours, i) >> 1 & 0x7F7F7F7Fu;
      out[i] = bytes::AddSaturated(halfColour, bytes::Scale(out[i], 31 - ((levels[i] & 31u) >> 1)));
    }
  }
};

// ---- Alpha mask: plain drawing without the frame's colours ----
// Opaque pixels become black, blend pixels darken by their level, shade runs as plain drawing.

class MaskOp16 : public CoverageOp, public PlainShades16 {
 public:
  using Pixel = std::uint16_t;
  explicit MaskOp16(const Library& lib) : PlainShades16(lib) {}

  void Copy(Pixel* out, const std::uint8_t*, int n) const { std::fill(out, out + n, Pixel{0}); }
  void Blend(Pixel* out, const std::uint8_t*, const std::uint8_t* levels, int n) const {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) Store8(out + i, Darken8(Load8(out + i), KeepEach(levels + i)));
#endif
    for (; i < n; ++i) out[i] = static_cast<Pixel>(Darken(levels[i], out[i]));
  }
};

class MaskOp32 : public CoverageOp, public PlainShades32 {
 public:
  using Pixel = std::uint32_t;
  explicit MaskOp32(const Library&) {}

  void Copy(Pixel* out, const std::uint8_t*, int n) const { std::fill(out, out + n, Pixel{0}); }
  void Blend(Pixel* out, const std::uint8_t*, const std::uint8_t* levels, int n) const {
    for (int i = 0; i < n; ++i) out[i] = bytes::Scale(out[i], 31 - (levels[i] & 31u));
  }
};

// ---- Light and shadow spots ----

struct Levels {
  unsigned red, green, blue;
};

// 16-bit modes: each channel looked up in the table in use (lighting or shadow) at its level;
// a blend pixel scales the levels by its own. Shade runs leave the target.
class ChannelOp16 : public CoverageOp {
 public:
  using Pixel = std::uint16_t;
  ChannelOp16(const Library& lib, Levels levels)
      : m_Table(*lib.lightenInUse),
        m_Levels(levels),
        m_Red(lib, levels.red),
        m_Green(lib, levels.green),
        m_Blue(lib, levels.blue) {}

  void Copy(Pixel* out, const std::uint8_t*, int n) const {
    for (int i = 0; i < n; ++i) out[i] = Apply(out[i], m_Levels.red, m_Levels.green, m_Levels.blue);
  }
  void Blend(Pixel* out, const std::uint8_t*, const std::uint8_t* levels, int n) const {
    for (int i = 0; i < n; ++i) {
      const unsigned a = levels[i];
      out[i] = Apply(out[i], m_Red(a), m_Green(a), m_Blue(a));
    }
  }
  void Shade(Pixel*, int, unsigned) const {}
  void Shadow(Pixel*, int) const {}

 private:
  Pixel Apply(Pixel d, unsigned r, unsigned g, unsigned b) const {
    return static_cast<Pixel>(m_Table.red[r][d >> 8] + m_Table.green[g][d >> 5 & 0xFF] +
                              m_Table.blue[b][d & 0xFF]);
  }

  const ChannelTables& m_Table;
  Levels m_Levels;
  LevelProduct m_Red, m_Green, m_Blue;
};

// 32-bit mode: 8 x level added to (or taken from) each colour byte with saturation; the top
// byte stays.
template <bool kLighten>
class ChannelOp32 : public CoverageOp {
 public:
  using Pixel = std::uint32_t;
  ChannelOp32(const Library& lib, Levels levels)
      : m_Amount(Amount(levels.red, levels.green, levels.blue)),
        m_Red(lib, levels.red),
        m_Green(lib, levels.green),
        m_Blue(lib, levels.blue) {}

  void Copy(Pixel* out, const std::uint8_t*, int n) const {
    int i = 0;
#if defined(__SSE2__)
    const __m128i amount = _mm_set1_epi32(static_cast<int>(m_Amount));
    for (; i + 4 <= n; i += 4) {
      const __m128i d = bytes::Load4(out + i);
      bytes::Store4(out + i, kLighten ? _mm_adds_epu8(d, amount) : _mm_subs_epu8(d, amount));
    }
#endif
    for (; i < n; ++i) out[i] = Apply(out[i], m_Amount);
  }
  void Blend(Pixel* out, const std::uint8_t*, const std::uint8_t* levels, int n) const {
    for (int i = 0; i < n; ++i) {
      const unsigned a = levels[i];
      out[i] = Apply(out[i], Amount(m_Red(a), m_Green(a), m_Blue(a)));
    }
  }
  void Shade(Pixel*, int, unsigned) const {}
  void Shadow(Pixel*, int) const {}

 private:
  static std::uint32_t Amount(unsigned r, unsigned g, unsigned b) {
    return (8 * r) << 16 | (8 * g) << 8 | 8 * b;
  }
  static Pixel Apply(Pixel d, std::uint32_t amount) {
    return bytes::Each(d, amount, [](std::uint32_t x, std::uint32_t y) {
      if constexpr (kLighten) return std::min<std::uint32_t>(255, x + y);
      return x > y ? x - y : 0;
    });
  }

  std::uint32_t m_Amount;
  LevelProduct m_Red, m_Green, m_Blue;
};

// ---- Choosing what to draw ----

// Bodies whose frames the coverage entries read: alpha or shadow frames with run-length rows of
// palette indices, or of 16-bit pixels in the 16-bit modes, or of 32-bit pixels in the 32-bit
// mode. Rows that were never checked at load (no run-length flag) are not read.
bool CoverageReadable(std::uint32_t flags, bool wide) {
  if (!(flags & flag::kAlpha) || !HasRows(flags)) return false;
  if (flags & flag::kIndexStream) return true;
  if (!wide) return (flags & flag::kPixels16) != 0;
  return !(flags & flag::kPixels16) && (flags & flag::kPixels32);
}

// The shadow entry: as the other coverage entries, except that in the 32-bit mode its own choice
// takes index rows by bit 6 and then 32-bit pixels by bit 8 alone, so a body that also carries
// bit 7 is drawn there (the mask and lightening entries refuse it as one of 16-bit pixels).
bool ShadowReadable(std::uint32_t flags, bool wide) {
  if (!wide) return CoverageReadable(flags, wide);
  if (!(flags & flag::kAlpha) || !HasRows(flags)) return false;
  return (flags & (flag::kIndexStream | flag::kPixels32)) != 0;
}

// The transparent entries draw palettised alpha and shadow frames only; 16-bit palettes not in
// the 32-bit mode.
bool TransparentReadable(std::uint32_t flags, bool wide) {
  const unsigned type = (flags & 0x3FF) >> 1;
  if (type == 0x3C || type == 0x13C) return true;
  return !wide && (type == 0x3A || type == 0x13A);
}

// Draws a frame with Op16 or Op32 by the mode, when `readable` accepts the body there.
template <class Op16, class Op32, class... Args>
std::int32_t DrawIfReadable(bool (*readable)(std::uint32_t flags, bool wide), const void* body,
                            std::uint32_t flags, const FrameView& view, const VyxTarget* target,
                            std::int32_t x, std::int32_t y, Args... args) {
  const bool wide = Is32BitMode();
  if (!target || !readable(flags, wide)) return VYX_ERR_SPRITE_TYPE;
  if (wide) {
    DrawEffectFrame(Op32(Lib(), args...), flags, view, *target, x, y, PaletteOf(body));
  } else {
    DrawEffectFrame(Op16(Lib(), args...), flags, view, *target, x, y, PaletteOf(body));
  }
  return VYX_OK;
}

// A frame of a flat body found as each kind of entry finds it, then drawn.
template <class Op16, class Op32, class... Args>
std::int32_t DrawFlat(GroupedTest order, bool (*readable)(std::uint32_t, bool), const void* body,
                      const VyxTarget* target, std::int32_t x, std::int32_t y, std::int32_t frame,
                      Args... args) {
  const FlatFrame f = FindFlatFrame(body, frame, x, y, order);
  if (!f.draw) return f.result;
  return DrawIfReadable<Op16, Op32>(readable, body, f.flags, f.view, target, f.x, f.y, args...);
}

Levels LevelsOf(std::int32_t red, std::int32_t green, std::int32_t blue) {
  return Levels{static_cast<unsigned>(red) & 31, static_cast<unsigned>(green) & 31,
                static_cast<unsigned>(blue) & 31};
}

}  // namespace

}  // namespace vyx

extern "C" {

int32_t Vyx_AffTrs(const void* body, const VyxTarget* target, int32_t x, int32_t y, int32_t frame,
                   int32_t level) {
  using namespace vyx;
  return DrawFlat<TrsOp16, TrsOp32>(GroupedTest::kAfterEmpty, &TransparentReadable, body, target, x,
                                    y, frame, static_cast<unsigned>(level) & 31);
}

int32_t Vyx_AffTrs50(const void* body, const VyxTarget* target, int32_t x, int32_t y,
                     int32_t frame) {
  using namespace vyx;
  return DrawFlat<Trs50Op16, Trs50Op32>(GroupedTest::kAfterEmpty, &TransparentReadable, body,
                                        target, x, y, frame);
}

int32_t Vyx_Alpha(const void* body, const VyxTarget* target, int32_t x, int32_t y, int32_t frame) {
  using namespace vyx;
  return DrawFlat<MaskOp16, MaskOp32>(GroupedTest::kBeforeEmpty, &CoverageReadable, body, target, x,
                                      y, frame);
}

int32_t Vyx_Ecl(const void* body, const VyxTarget* target, int32_t x, int32_t y, int32_t frame,
                int32_t red, int32_t green, int32_t blue) {
  using namespace vyx;
  if (const std::int32_t table = UseLightingTable(); table != 0) return table;
  return DrawFlat<ChannelOp16, ChannelOp32<true>>(GroupedTest::kBeforeEmpty, &CoverageReadable,
                                                  body, target, x, y, frame,
                                                  LevelsOf(red, green, blue));
}

int32_t Spw_Ecl(const void* body, const VyxTarget* target, int32_t group, int32_t frame,
                int32_t red, int32_t green, int32_t blue) {
  using namespace vyx;
  if (const std::int32_t table = UseLightingTable(); table != 0) return table;
  if (!body) return VYX_ERR_SPRITE_TYPE;
  const std::uint32_t flags = ReadLe32(AsBytes(body));
  // Frames are drawn as they lie in the body: compressed ones cannot be.
  if (!(flags & flag::kGrouped) || (flags & flag::kCompressed)) return VYX_ERR_SPRITE_TYPE;
  const FrameRef ref = FindGroupFrame(AsBytes(body), group, frame);
  if (ref.status != Lookup::kFound) return VYX_ERR_SPRITE_TYPE;
  return DrawIfReadable<ChannelOp16, ChannelOp32<true>>(&CoverageReadable, body, flags,
                                                        ViewFrame(ref.header), target, 0, 0,
                                                        LevelsOf(red, green, blue));
}

int32_t Vyx_Ombre(const void* body, const VyxTarget* target, int32_t x, int32_t y, int32_t frame,
                  int32_t red, int32_t green, int32_t blue) {
  using namespace vyx;
  if (const std::int32_t table = UseShadowTable(); table != 0) return table;
  return DrawFlat<ChannelOp16, ChannelOp32<false>>(GroupedTest::kBeforeEmpty, &ShadowReadable, body,
                                                   target, x, y, frame, LevelsOf(red, green, blue));
}

}  // extern "C"
