#pragma once
// The row loops behind every drawing entry. A loop walks a frame's rows run by run; a row reader
// says where a row's codes, levels and colours lie; a pixel operation says what each run kind
// does to the destination. Each entry instantiates the loops with its own operation, so a new
// drawing mode is a new operation, and the per-pixel work holds no test of kind, layout or mode.
//
// A pixel operation has a Pixel type and:
//   kReadsColours   copy and blend runs hand it their colours (otherwise null);
//   kStoresCopies   a copy run stores its colours unchanged (rows copy them straight);
//   kFillsGaps      skip runs and the rest of a row after its end code are written too;
//   Copy(out, colours, n), Blend(out, colours, levels, n), Shade(out, n, level) for a shade run
//   of an alpha frame, Shadow(out, n) for one of a shadow frame, and Gap(out, n) with kFillsGaps.
// Colours are n packed Pixel values, possibly unaligned.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/system/unaligned.h"
#include "vyx/body.h"
#include "vyx/draw.h"
#include "vyx/row_code.h"
#include "vyx/run_data.h"
#include "vyx/vyx.h"

namespace vyx {

// The longest run one code byte carries; parts of runs are gathered into buffers of it.
inline constexpr int kMaxRun = 256;

// ---- Row readers ----
// Each reads one row: NextCode takes the next byte of the code stream and Level reads a shade
// run's level. Copy and Blend hand pixels [skip, skip + n) of the current run to an operation;
// CopyColour, BlendColour and BlendLevel read pixel k of it; Skip steps over what a whole run
// carries, as the table of run data says.

// Palette indices interleaved with the codes; a palette entry is kEntry bytes, of which the
// low sizeof(Pixel) bytes are the colour.
template <class Pixel, std::size_t kEntry>
class IndexRow {
 public:
  static constexpr RowLayout kLayout = RowLayout::kOneStream;

  IndexRow(const std::uint8_t* row, const std::uint8_t* palette) : m_S(row), m_Palette(palette) {}

  std::uint8_t NextCode() { return *m_S++; }
  std::uint8_t Level() const { return *m_S; }
  template <FrameKind K, RunKind R>
  void Skip(int n) {
    constexpr RunData kData = RunDataOf(kLayout, K, R);
    m_S += kData.InCodes(static_cast<std::size_t>(n));
  }

  Pixel CopyColour(int k) const { return Colour(m_S[k]); }
  Pixel BlendColour(int k) const { return Colour(m_S[2 * k + 1]); }
  std::uint8_t BlendLevel(int k) const { return m_S[2 * k]; }

  template <class Op>
  void Copy(const Op& op, Pixel* out, int skip, int n) const {
    if constexpr (!Op::kReadsColours) {
      op.Copy(out, nullptr, n);
    } else if constexpr (Op::kStoresCopies) {
      for (int i = 0; i < n; ++i) out[i] = CopyColour(skip + i);
    } else {
      Pixel colours[kMaxRun];
      for (int i = 0; i < n; ++i) colours[i] = CopyColour(skip + i);
      op.Copy(out, reinterpret_cast<const std::uint8_t*>(colours), n);
    }
  }
  // A blend run carries (level, index) pairs.
  template <class Op>
  void Blend(const Op& op, Pixel* out, int skip, int n) const {
    Pixel colours[kMaxRun];
    std::uint8_t levels[kMaxRun];
    for (int i = 0; i < n; ++i) {
      levels[i] = BlendLevel(skip + i);
      if constexpr (Op::kReadsColours) colours[i] = BlendColour(skip + i);
    }
    op.Blend(out, Op::kReadsColours ? reinterpret_cast<const std::uint8_t*>(colours) : nullptr,
             levels, n);
  }

 private:
  Pixel Colour(std::uint8_t index) const {
    return platform::unaligned::Load<Pixel>(m_Palette + kEntry * index);
  }

  const std::uint8_t* m_S;
  const std::uint8_t* m_Palette;
};

// A code stream (blend levels follow their code) and a pixel stream of kCell-byte cells, of
// which the low sizeof(Pixel) bytes are the colour.
template <class Pixel, std::size_t kCell>
class CellRow {
 public:
  static constexpr RowLayout kLayout = RowLayout::kTwoStreams;

  CellRow(const std::uint8_t* row, const std::uint8_t*)
      : m_Codes(row + ReadLe32(row)), m_Cells(row + 4) {}

  std::uint8_t NextCode() { return *m_Codes++; }
  std::uint8_t Level() const { return *m_Codes; }
  template <FrameKind K, RunKind R>
  void Skip(int n) {
    constexpr RunData kData = RunDataOf(kLayout, K, R);
    m_Codes += kData.InCodes(static_cast<std::size_t>(n));
    m_Cells += kCell * kData.cellsPerPixel * static_cast<std::size_t>(n);
  }

  Pixel CopyColour(int k) const { return platform::unaligned::Load<Pixel>(m_Cells + kCell * k); }
  Pixel BlendColour(int k) const { return platform::unaligned::Load<Pixel>(m_Cells + kCell * k); }
  std::uint8_t BlendLevel(int k) const { return m_Codes[k]; }

  template <class Op>
  void Copy(const Op& op, Pixel* out, int skip, int n) const {
    if constexpr (!Op::kReadsColours) {
      op.Copy(out, nullptr, n);
    } else if constexpr (Op::kStoresCopies) {
      CopyCells(out, m_Cells + kCell * skip, n);
    } else if constexpr (kCell == sizeof(Pixel)) {
      op.Copy(out, m_Cells + kCell * skip, n);
    } else {
      Pixel colours[kMaxRun];
      CopyCells(colours, m_Cells + kCell * skip, n);
      op.Copy(out, reinterpret_cast<const std::uint8_t*>(colours), n);
    }
  }
  template <class Op>
  void Blend(const Op& op, Pixel* out, int skip, int n) const {
    const std::uint8_t* first = m_Cells + kCell * skip;
    if constexpr (!Op::kReadsColours) {
      op.Blend(out, nullptr, m_Codes + skip, n);
    } else if constexpr (kCell == sizeof(Pixel)) {
      op.Blend(out, first, m_Codes + skip, n);
    } else {
      Pixel colours[kMaxRun];
      CopyCells(colours, first, n);
      op.Blend(out, reinterpret_cast<const std::uint8_t*>(colours), m_Codes + skip, n);
    }
  }

 private:
  static void CopyCells(Pixel* out, const std::uint8_t* cells, int n) {
    if constexpr (kCell == sizeof(Pixel)) {
      std::memcpy(out, cells, sizeof(Pixel) * static_cast<std::size_t>(n));
    } else {
      for (int i = 0; i < n; ++i) out[i] = platform::unaligned::Load<Pixel>(cells + kCell * i);
    }
  }

  const std::uint8_t* m_Codes;
  const std::uint8_t* m_Cells;
};

// The reader of a slot's pixels, given as depth code times 4 plus palette code.
template <class Pixel, int kPixels>
using RowOf = std::conditional_t<kPixels / 4 == 0, IndexRow<Pixel, kPixels % 4 == 3 ? 4 : 2>,
                                 CellRow<Pixel, kPixels / 4 == 1 ? 2 : 4>>;

template <FrameKind K>
inline constexpr Coding kCodingOf = K == FrameKind::kPlain ? Coding::kPlain : Coding::kFive;

// ---- Slots ----

constexpr FrameKind KindOfSlot(int slot) {
  if (slot >= 48) return FrameKind::kShadow;
  return slot % 24 >= 12 ? FrameKind::kAlpha : FrameKind::kPlain;
}
// Depth code times 4 plus palette code.
constexpr int PixelsOfSlot(int slot) { return slot >= 48 ? slot - 48 : slot % 12; }
constexpr int DepthOfSlot(int slot) { return PixelsOfSlot(slot) / 4; }
constexpr int PaletteOfSlot(int slot) { return PixelsOfSlot(slot) % 4; }
// Slots of run-length rows: 24 and up.
constexpr bool IsRowSlot(int slot) { return slot >= 24; }

// The routine of a slot without one: touches nothing, reports nothing drawn.
inline bool DrawNothing(const FrameView&, const VyxTarget&, std::int32_t, std::int32_t,
                        const std::uint8_t*) {
  return false;
}

// A drawing table: pick.template operator()<slot>() for every slot.
template <class Routine, class Pick, std::size_t... kSlots>
constexpr std::array<Routine, kDrawSlots> MakeSlotTable(Pick pick, std::index_sequence<kSlots...>) {
  return {pick.template operator()<static_cast<int>(kSlots)>()...};
}
template <class Routine, class Pick>
constexpr std::array<Routine, kDrawSlots> MakeSlotTable(Pick pick) {
  return MakeSlotTable<Routine>(pick, std::make_index_sequence<kDrawSlots>{});
}

// ---- One row ----

// A shade run: darkened by the level it carries, or, carrying none (shadow frames), by the
// shadow operation.
template <FrameKind K, class Row, class Op>
inline void ShadeRun(const Row& row, const Op& op, typename Op::Pixel* out, int n) {
  if constexpr (RunDataOf(Row::kLayout, K, RunKind::kShade).codeBytes == 0) {
    op.Shadow(out, n);
  } else {
    op.Shade(out, n, row.Level());
  }
}

// Draws the visible columns [c0, c1) of one row; `out` is the destination of column c0. Runs
// left of c0 only consume their data; the row stops at c1.
template <FrameKind K, class Row, class Op>
void DrawRow(Row row, const Op& op, typename Op::Pixel* out, int c0, int c1) {
  RowDecoder<kCodingOf<K>> decoder;
  int column = 0;
  while (column < c1) {
    const RunCode run = decoder.Next(row.NextCode());
    const int n = run.length;
    const int a = std::max(column, c0);
    const int b = std::min(column + n, c1);
    switch (run.kind) {
      case RunKind::kEnd:
        if constexpr (Op::kFillsGaps) {
          if (a < c1) op.Gap(out + (a - c0), c1 - a);
        }
        return;
      case RunKind::kSkip:
        if constexpr (Op::kFillsGaps) {
          if (a < b) op.Gap(out + (a - c0), b - a);
        }
        row.template Skip<K, RunKind::kSkip>(n);
        break;
      case RunKind::kCopy:
        if (a < b) row.Copy(op, out + (a - c0), a - column, b - a);
        row.template Skip<K, RunKind::kCopy>(n);
        break;
      case RunKind::kBlend:
        if (a < b) row.Blend(op, out + (a - c0), a - column, b - a);
        row.template Skip<K, RunKind::kBlend>(n);
        break;
      case RunKind::kShade:
        if (a < b) ShadeRun<K, Row>(row, op, out + (a - c0), b - a);
        row.template Skip<K, RunKind::kShade>(n);
        break;
    }
    column += n;
  }
}

// ---- One frame: placement and clipping ----

// The visible part of a placed rectangle: rows [r0, r1) and columns [c0, c1) of it.
struct Visible {
  std::int64_t r0, r1, c0, c1;
  bool Empty() const { return r0 >= r1 || c0 >= c1; }
};

inline Visible Clip(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height,
                    const VyxTarget& target) {
  return Visible{std::max<std::int64_t>(0, target.top - top),
                 std::min<std::int64_t>(height, target.bottom - top),
                 std::max<std::int64_t>(0, target.left - left),
                 std::min<std::int64_t>(width, target.right - left)};
}

// Draws a frame with its hot spot at (x, y) of the target.
template <FrameKind K, class Row, class Op>
void DrawFrameWith(const Op& op, const FrameView& frame, const VyxTarget& target, std::int32_t x,
                   std::int32_t y, const std::uint8_t* palette) {
  using Pixel = typename Op::Pixel;
  const std::int64_t fx = Place(x, frame.hotX);
  const std::int64_t fy = Place(y, frame.hotY);
  const Visible v = Clip(fx, fy, frame.width, frame.height, target);
  if (v.Empty()) return;
  auto* pixels = static_cast<Pixel*>(target.pixels);
  for (std::int64_t r = v.r0; r < v.r1; ++r) {
    Pixel* out = pixels + (fy + r) * target.pitch + (fx + v.c0);
    DrawRow<K>(Row(frame.Row(static_cast<std::int32_t>(r)), palette), op, out,
               static_cast<int>(v.c0), static_cast<int>(v.c1));
  }
}

// The drawing entries' refusals and effects read rows of alpha and shadow frames only; this
// picks the reader for a body's layout (`oneStream`: palette indices between the codes) and
// palette width, and the coding for its kind, and draws.
template <class Op>
void DrawEffectFrame(const Op& op, std::uint32_t flags, const FrameView& frame,
                     const VyxTarget& target, std::int32_t x, std::int32_t y,
                     const std::uint8_t* palette) {
  using Pixel = typename Op::Pixel;
  const bool oneStream = (flags & flag::kIndexStream) != 0;
  const bool wideEntries = (flags & flag::kPalette32) != 0;
  const bool wideCells = DepthCode(flags) == 2;
  auto draw = [&]<FrameKind K>() {
    if (oneStream) {
      wideEntries ? DrawFrameWith<K, IndexRow<Pixel, 4>>(op, frame, target, x, y, palette)
                  : DrawFrameWith<K, IndexRow<Pixel, 2>>(op, frame, target, x, y, palette);
    } else {
      wideCells ? DrawFrameWith<K, CellRow<Pixel, 4>>(op, frame, target, x, y, palette)
                : DrawFrameWith<K, CellRow<Pixel, 2>>(op, frame, target, x, y, palette);
    }
  };
  if (flags & flag::kShadow) {
    draw.template operator()<FrameKind::kShadow>();
  } else {
    draw.template operator()<FrameKind::kAlpha>();
  }
}

// ---- Finding the frame of a flat body ----

// A frame of a flat body ready to draw, or the answer of an entry that draws nothing.
struct FlatFrame {
  bool draw = false;
  std::int32_t result = VYX_ERR_SPRITE_TYPE;
  std::uint32_t flags = 0;
  FrameView view{};
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Where an entry refuses a grouped body: after the empty-frame test (the plain, zoomed, texture
// and transparent entries) or before it (the mask, lightening and shadow entries).
enum class GroupedTest : std::uint8_t { kAfterEmpty, kBeforeEmpty };

inline FlatFrame FindFlatFrame(const void* body, std::int32_t frame, std::int32_t x, std::int32_t y,
                               GroupedTest order) {
  FlatFrame f;
  if (!body) return f;
  f.flags = ReadLe32(AsBytes(body));
  const bool grouped = (f.flags & flag::kGrouped) != 0;
  const FrameRef ref = FindFrame(AsBytes(body), frame);
  if (ref.status == Lookup::kMissing) return f;
  if (order == GroupedTest::kBeforeEmpty && grouped) return f;
  if (ref.status == Lookup::kEmpty) {
    f.result = VYX_OK;
    return f;
  }
  if (grouped) return f;
  if (ref.stored && x == VYX_STORED_POSITION) {
    x = ReadLe16(ref.stored);
    y = ReadLe16(ref.stored + 2);
  }
  f.draw = true;
  f.result = VYX_OK;
  f.view = ViewFrame(ref.header);
  f.x = x;
  f.y = y;
  return f;
}

// The body's palette: right after its flags.
inline const std::uint8_t* PaletteOf(const void* body) { return AsBytes(body) + 4; }

}  // namespace vyx
