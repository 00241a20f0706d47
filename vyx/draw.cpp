// Plain drawing: one row loop, instantiated for every slot (frame kind x pixel source) and target
// depth that has a routine. Per-pixel work holds no test of the frame's kind or the mode.
#include "vyx/draw.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vyx/frame_cache.h"
#include "vyx/row_code.h"
#include "vyx/state.h"

namespace vyx {

namespace {

// The longest run one code byte carries; visible parts of runs are gathered into buffers of it.
constexpr int kMaxRun = 256;

// ---- Targets: what each run kind does to destination pixels ----

// 16-bit modes: blending through the darkening tables, sums not saturated.
class Target16 {
 public:
  using Pixel = std::uint16_t;

  explicit Target16(const Library& lib) : m_Darken(lib.darken), m_Halving(lib.halvingMask) {}

  void BlendRun(Pixel* out, const std::uint8_t* colours, const std::uint8_t* levels, int n) const {
    for (int i = 0; i < n; ++i) {
      Pixel c;
      std::memcpy(&c, colours + 2 * i, 2);
      out[i] = static_cast<Pixel>(c + Darken(levels[i] & 31, out[i]));
    }
  }
  void ShadeRun(Pixel* out, int n, unsigned level) const {
    for (int i = 0; i < n; ++i) out[i] = static_cast<Pixel>(Darken(level & 31, out[i]));
  }
  void HalveRun(Pixel* out, int n) const {
    for (int i = 0; i < n; ++i) out[i] = static_cast<Pixel>((out[i] & m_Halving) >> 1);
  }

 private:
  std::uint32_t Darken(unsigned level, Pixel d) const {
    return m_Darken.high[level][d >> 8] + m_Darken.low[level][d & 0xFF];
  }

  const DarkenTables& m_Darken;
  std::uint32_t m_Halving;
};

// 32-bit mode: each byte scaled by (31 - L) / 32, a blend colour added with unsigned saturation.
class Target32 {
 public:
  using Pixel = std::uint32_t;

  explicit Target32(const Library&) {}

  static Pixel Scale(Pixel d, unsigned k) {
    Pixel r = 0;
    for (int shift = 0; shift < 32; shift += 8) r |= ((d >> shift & 0xFF) * k >> 5) << shift;
    return r;
  }
  static Pixel AddSaturated(Pixel a, Pixel b) {
    Pixel r = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      r |= std::min<Pixel>(255, (a >> shift & 0xFF) + (b >> shift & 0xFF)) << shift;
    }
    return r;
  }

  void BlendRun(Pixel* out, const std::uint8_t* colours, const std::uint8_t* levels, int n) const {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
      const auto k = [&](int j) { return static_cast<short>(31 - (levels[i + j] & 31)); };
      const __m128i klo = _mm_set_epi16(k(1), k(1), k(1), k(1), k(0), k(0), k(0), k(0));
      const __m128i khi = _mm_set_epi16(k(3), k(3), k(3), k(3), k(2), k(2), k(2), k(2));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + 4 * i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_adds_epu8(ScaleBytes(d, klo, khi, zero), c));
    }
#endif
    for (; i < n; ++i) {
      Pixel c;
      std::memcpy(&c, colours + 4 * i, 4);
      out[i] = AddSaturated(c, Scale(out[i], 31 - (levels[i] & 31)));
    }
  }
  void ShadeRun(Pixel* out, int n, unsigned level) const {
    const unsigned k = 31 - (level & 31);
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i kv = _mm_set1_epi16(static_cast<short>(k));
    for (; i + 4 <= n; i += 4) {
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), ScaleBytes(d, kv, kv, zero));
    }
#endif
    for (; i < n; ++i) out[i] = Scale(out[i], k);
  }
  void HalveRun(Pixel* out, int n) const {
    for (int i = 0; i < n; ++i) out[i] = (out[i] & 0x00FEFEFEu) >> 1;
  }

 private:
#if defined(__SSE2__)
  // Bytes of four pixels times k (low two pixels by klo, high two by khi), shifted right by 5.
  static __m128i ScaleBytes(__m128i d, __m128i klo, __m128i khi, __m128i zero) {
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), klo), 5);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), khi), 5);
    return _mm_packus_epi16(lo, hi);
  }
#endif
};

// ---- Row readers: where a row's codes, levels and colours lie ----
// Each reads one row: NextCode and Level take the next byte of the code stream; Copy and Blend
// hand the pixels [skip, skip + n) of the current run to the target; SkipCopy and SkipBlend
// step over a whole run's data.

// Palette indices interleaved with the codes; a palette entry is kEntry bytes, of which the
// low sizeof(Pixel) bytes are the colour.
template <class Pixel, std::size_t kEntry>
class IndexRow {
 public:
  IndexRow(const std::uint8_t* row, const std::uint8_t* palette) : m_S(row), m_Palette(palette) {}

  std::uint8_t NextCode() { return *m_S++; }
  std::uint8_t Level() { return *m_S++; }

  void Copy(Pixel* out, int skip, int n) const {
    for (int i = 0; i < n; ++i) out[i] = Colour(m_S[skip + i]);
  }
  void SkipCopy(int n) { m_S += n; }

  // A blend run carries (level, index) pairs.
  template <class Dst>
  void Blend(const Dst& dst, Pixel* out, int skip, int n) const {
    Pixel colours[kMaxRun];
    std::uint8_t levels[kMaxRun];
    for (int i = 0; i < n; ++i) {
      levels[i] = m_S[2 * (skip + i)];
      colours[i] = Colour(m_S[2 * (skip + i) + 1]);
    }
    dst.BlendRun(out, reinterpret_cast<const std::uint8_t*>(colours), levels, n);
  }
  void SkipBlend(int n) { m_S += 2 * n; }

 private:
  Pixel Colour(std::uint8_t index) const {
    Pixel v;
    std::memcpy(&v, m_Palette + kEntry * index, sizeof v);
    return v;
  }

  const std::uint8_t* m_S;
  const std::uint8_t* m_Palette;
};

// A code stream (blend levels follow their code) and a pixel stream of kCell-byte cells, of
// which the low sizeof(Pixel) bytes are the colour.
template <class Pixel, std::size_t kCell>
class CellRow {
 public:
  CellRow(const std::uint8_t* row, const std::uint8_t*)
      : m_Codes(row + LoadU32(row)), m_Cells(row + 4) {}

  std::uint8_t NextCode() { return *m_Codes++; }
  std::uint8_t Level() { return *m_Codes++; }

  void Copy(Pixel* out, int skip, int n) const { CopyCells(out, m_Cells + kCell * skip, n); }
  void SkipCopy(int n) { m_Cells += kCell * n; }

  template <class Dst>
  void Blend(const Dst& dst, Pixel* out, int skip, int n) const {
    const std::uint8_t* first = m_Cells + kCell * skip;
    if constexpr (kCell == sizeof(Pixel)) {
      dst.BlendRun(out, first, m_Codes + skip, n);
    } else {
      Pixel colours[kMaxRun];
      CopyCells(colours, first, n);
      dst.BlendRun(out, reinterpret_cast<const std::uint8_t*>(colours), m_Codes + skip, n);
    }
  }
  void SkipBlend(int n) {
    m_Cells += kCell * n;
    m_Codes += n;
  }

 private:
  static void CopyCells(Pixel* out, const std::uint8_t* cells, int n) {
    if constexpr (kCell == sizeof(Pixel)) {
      std::memcpy(out, cells, sizeof(Pixel) * static_cast<std::size_t>(n));
    } else {
      for (int i = 0; i < n; ++i) std::memcpy(out + i, cells + kCell * i, sizeof(Pixel));
    }
  }

  const std::uint8_t* m_Codes;
  const std::uint8_t* m_Cells;
};

// ---- One row ----

template <FrameKind K>
inline constexpr Coding kCodingOf = K == FrameKind::kPlain ? Coding::kPlain : Coding::kFive;

// Draws the visible columns [c0, c1) of one row; `out` is the target pixel of column c0. Runs
// left of c0 only consume their data; the row stops at c1.
template <FrameKind K, class Row, class Dst>
void DrawRow(Row row, const Dst& dst, typename Dst::Pixel* out, int c0, int c1) {
  RowDecoder<kCodingOf<K>> decoder;
  int column = 0;
  while (column < c1) {
    const RunCode run = decoder.Next(row.NextCode());
    const int n = run.length;
    const int a = std::max(column, c0);
    const int b = std::min(column + n, c1);
    switch (run.kind) {
      case RunKind::kEnd:
        return;
      case RunKind::kSkip:
        break;
      case RunKind::kCopy:
        if (a < b) row.Copy(out + (a - c0), a - column, b - a);
        row.SkipCopy(n);
        break;
      case RunKind::kBlend:
        if (a < b) row.Blend(dst, out + (a - c0), a - column, b - a);
        row.SkipBlend(n);
        break;
      case RunKind::kShade:
        if constexpr (K == FrameKind::kShadow) {
          if (a < b) dst.HalveRun(out + (a - c0), b - a);
        } else {
          const unsigned level = row.Level();
          if (a < b) dst.ShadeRun(out + (a - c0), b - a, level);
        }
        break;
    }
    column += n;
  }
}

// ---- One frame: placement and clipping ----

template <FrameKind K, class Row, class Dst>
bool DrawFrame(const FrameView& frame, const VyxTarget& target, std::int32_t x, std::int32_t y,
               const std::uint8_t* palette) {
  using Pixel = typename Dst::Pixel;
  const std::int64_t fx = Place(x, frame.hotX);
  const std::int64_t fy = Place(y, frame.hotY);
  const std::int64_t r0 = std::max<std::int64_t>(0, target.top - fy);
  const std::int64_t r1 = std::min<std::int64_t>(frame.height, target.bottom - fy);
  const std::int64_t c0 = std::max<std::int64_t>(0, target.left - fx);
  const std::int64_t c1 = std::min<std::int64_t>(frame.width, target.right - fx);
  if (r0 >= r1 || c0 >= c1) return true;

  const Dst dst(Lib());
  auto* pixels = static_cast<Pixel*>(target.pixels);
  for (std::int64_t r = r0; r < r1; ++r) {
    Pixel* out = pixels + (fy + r) * target.pitch + (fx + c0);
    DrawRow<K>(Row(frame.Row(static_cast<std::int32_t>(r)), palette), dst, out,
               static_cast<int>(c0), static_cast<int>(c1));
  }
  return true;
}

bool DrawNothing(const FrameView&, const VyxTarget&, std::int32_t, std::int32_t,
                 const std::uint8_t*) {
  return false;
}

// ---- The drawing tables ----

constexpr FrameKind KindOfSlot(int slot) {
  if (slot >= 48) return FrameKind::kShadow;
  return slot % 24 >= 12 ? FrameKind::kAlpha : FrameKind::kPlain;
}
// Depth code times 4 plus palette code.
constexpr int PixelsOfSlot(int slot) { return slot >= 48 ? slot - 48 : slot % 12; }

// Run-length slots of index pixels with a 16- or 32-bit palette, of 16-bit pixels and of 32-bit
// pixels; the 32-bit mode draws only 32-bit palettes and 32-bit pixels.
constexpr bool HasPlainRoutine(int slot, bool wide) {
  if (slot < 24) return false;
  const int depth = PixelsOfSlot(slot) / 4;
  const int palette = PixelsOfSlot(slot) % 4;
  if (wide) return (depth == 0 && palette == 3) || (depth == 2 && palette == 0);
  return (depth == 0 && palette >= 2) || (depth >= 1 && palette == 0);
}

template <class Pixel, int kPixels>
using RowOf = std::conditional_t<kPixels / 4 == 0, IndexRow<Pixel, kPixels % 4 == 3 ? 4 : 2>,
                                 CellRow<Pixel, kPixels / 4 == 1 ? 2 : 4>>;

template <class Dst, int kSlot>
constexpr DrawRoutine PlainRoutineFor() {
  using Pixel = typename Dst::Pixel;
  if constexpr (!HasPlainRoutine(kSlot, sizeof(Pixel) == 4)) {
    return &DrawNothing;
  } else {
    return &DrawFrame<KindOfSlot(kSlot), RowOf<Pixel, PixelsOfSlot(kSlot)>, Dst>;
  }
}

template <class Dst, std::size_t... kSlots>
constexpr std::array<DrawRoutine, kDrawSlots> MakePlainTable(std::index_sequence<kSlots...>) {
  return {PlainRoutineFor<Dst, static_cast<int>(kSlots)>()...};
}

constexpr auto kPlain16 = MakePlainTable<Target16>(std::make_index_sequence<kDrawSlots>{});
constexpr auto kPlain32 = MakePlainTable<Target32>(std::make_index_sequence<kDrawSlots>{});

}  // namespace

DrawRoutine PlainRoutine(std::uint32_t flags) {
  return (Is32BitMode() ? kPlain32 : kPlain16)[SlotOf(flags)];
}

}  // namespace vyx

extern "C" {

int32_t Vyx_Aff(const void* body, const VyxTarget* target, int32_t x, int32_t y, int32_t frame) {
  using namespace vyx;
  if (!body || !target) return VYX_ERR_SPRITE_TYPE;
  const FrameRef ref = FindFrame(AsBytes(body), frame);
  if (ref.status == Lookup::kMissing) return VYX_ERR_SPRITE_TYPE;
  if (ref.status == Lookup::kEmpty) return VYX_OK;
  const std::uint32_t flags = LoadU32(AsBytes(body));
  if (flags & flag::kGrouped) return VYX_ERR_SPRITE_TYPE;
  if (ref.stored && x == VYX_STORED_POSITION) {
    x = LoadU16(ref.stored);
    y = LoadU16(ref.stored + 2);
  }
  PlainRoutine(flags)(ViewFrame(ref.header), *target, x, y, AsBytes(body) + 4);
  return VYX_OK;
}

int32_t Spw_Aff(const void* body, const VyxTarget* target, int32_t group, int32_t frame) {
  using namespace vyx;
  if (!body || !target) return VYX_ERR_SPRITE_TYPE;
  const std::uint32_t flags = LoadU32(AsBytes(body));
  if (!(flags & flag::kGrouped)) return VYX_ERR_SPRITE_TYPE;
  const FrameRef ref = FindGroupFrame(AsBytes(body), group, frame);
  if (ref.status != Lookup::kFound) return VYX_ERR_SPRITE_TYPE;
  const std::uint8_t* header = ref.header;
  if (flags & flag::kCompressed) header = UnpackFrame(header, group, frame, flags);
  if (!header) return VYX_ERR_SPRITE_TYPE;
  const bool drawn = PlainRoutine(flags)(ViewFrame(header), *target, 0, 0, AsBytes(body) + 4);
  return drawn ? VYX_OK : VYX_ERR_SPRITE_TYPE;
}

}  // extern "C"
