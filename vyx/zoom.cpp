// Zoomed drawing: every destination pixel takes the nearest source pixel to its upper left, and
// that pixel's run acts on it as in plain drawing. Source positions are 16.16 fixed point.
#include <cmath>
#include <limits>

#include "vyx/draw.h"
#include "vyx/draw_loop.h"
#include "vyx/pixel_ops.h"
#include "vyx/state.h"

namespace vyx {

namespace {

// Zoom sizes from here on leave the 16.16 step arithmetic: nothing is drawn.
constexpr std::int64_t kZoomLimit = 65536;

using ZoomRoutine = void (*)(const FrameView& frame, const VyxTarget& target, std::int32_t x,
                             std::int32_t y, std::int32_t width, std::int32_t height,
                             const std::uint8_t* palette);

// Draws destination columns [i0, i1) of one row; `out` is the destination of column i0 and
// destination column i samples source column floor(i x step / 65536).
template <FrameKind K, class Row, class Op>
void ZoomRow(Row row, const Op& op, typename Op::Pixel* out, std::int64_t i0, std::int64_t i1,
             std::uint32_t step) {
  using Pixel = typename Op::Pixel;
  RowDecoder<kCodingOf<K>> decoder;
  std::int64_t i = i0;
  std::int64_t column = 0;
  Pixel colours[kMaxRun];
  std::uint8_t levels[kMaxRun];
  while (i < i1) {
    const RunCode run = decoder.Next(row.NextCode());
    if (run.kind == RunKind::kEnd) return;  // the rest of the row is transparent
    const std::int64_t end = column + run.length;
    // The destination columns that sample this run: those below ceil(end x 65536 / step).
    const std::int64_t last = std::min<std::int64_t>(i1, ((end << 16) + step - 1) / step);
    // 16.16 position of destination column i in the run.
    std::uint64_t position =
        static_cast<std::uint64_t>(i) * step - (static_cast<std::uint64_t>(column) << 16);
    switch (run.kind) {
      case RunKind::kCopy:
        for (std::int64_t k = i; k < last;) {
          const int n = static_cast<int>(std::min<std::int64_t>(kMaxRun, last - k));
          for (int j = 0; j < n; ++j, position += step) {
            colours[j] = row.CopyColour(static_cast<int>(position >> 16));
          }
          op.Copy(out + (k - i0), reinterpret_cast<const std::uint8_t*>(colours), n);
          k += n;
        }
        row.template Skip<K, RunKind::kCopy>(run.length);
        break;
      case RunKind::kBlend:
        for (std::int64_t k = i; k < last;) {
          const int n = static_cast<int>(std::min<std::int64_t>(kMaxRun, last - k));
          for (int j = 0; j < n; ++j, position += step) {
            colours[j] = row.BlendColour(static_cast<int>(position >> 16));
            levels[j] = row.BlendLevel(static_cast<int>(position >> 16));
          }
          op.Blend(out + (k - i0), reinterpret_cast<const std::uint8_t*>(colours), levels, n);
          k += n;
        }
        row.template Skip<K, RunKind::kBlend>(run.length);
        break;
      case RunKind::kShade:
        if (i < last) ShadeRun<K, Row>(row, op, out + (i - i0), static_cast<int>(last - i));
        row.template Skip<K, RunKind::kShade>(run.length);
        break;
      default:
        row.template Skip<K, RunKind::kSkip>(run.length);
        break;
    }
    i = std::max(i, last);
    column = end;
  }
}

template <FrameKind K, class Row, class Op>
void DrawZoomed(const FrameView& frame, const VyxTarget& target, std::int32_t x, std::int32_t y,
                std::int32_t width, std::int32_t height, const std::uint8_t* palette) {
  using Pixel = typename Op::Pixel;
  if (width <= 0 || height <= 0 || width >= kZoomLimit || height >= kZoomLimit) return;
  if (frame.width == 0 || frame.height == 0) return;
  const auto w = static_cast<std::uint32_t>(frame.width);
  const auto h = static_cast<std::uint32_t>(frame.height);
  const auto W = static_cast<std::uint32_t>(width);
  const auto H = static_cast<std::uint32_t>(height);
  const std::uint32_t scaleX = (W << 16) / w;  // destination pixels a source pixel
  const std::uint32_t scaleY = (H << 16) / h;
  const std::uint32_t stepX = (w << 16) / W;  // source pixels a destination pixel
  const std::uint32_t stepY = (h << 16) / H;
  // The scaled hot spot, rounded toward minus infinity.
  const std::int64_t left = std::int64_t{x} - ((std::int64_t{frame.hotX} * scaleX) >> 16);
  const std::int64_t top = std::int64_t{y} - ((std::int64_t{frame.hotY} * scaleY) >> 16);
  const Visible v = Clip(left, top, width, height, target);
  if (v.Empty()) return;
  const Op op(Lib());
  auto* pixels = static_cast<Pixel*>(target.pixels);
  for (std::int64_t j = v.r0; j < v.r1; ++j) {
    const auto sourceRow = static_cast<std::int32_t>(static_cast<std::uint64_t>(j) * stepY >> 16);
    Pixel* out = pixels + (top + j) * target.pitch + (left + v.c0);
    ZoomRow<K>(Row(frame.Row(sourceRow), palette), op, out, v.c0, v.c1, stepX);
  }
}

void ZoomNothing(const FrameView&, const VyxTarget&, std::int32_t, std::int32_t, std::int32_t,
                 std::int32_t, const std::uint8_t*) {}

// Every pixel kind but 32-bit pixels in the 16-bit modes; 32-bit palettes in the 32-bit mode.
constexpr bool HasZoomRoutine(int slot, bool wide) {
  if (!IsRowSlot(slot)) return false;
  const int depth = DepthOfSlot(slot);
  const int palette = PaletteOfSlot(slot);
  if (wide) return depth == 0 && palette == 3;
  return (depth == 0 && palette >= 2) || (depth == 1 && palette == 0);
}

template <class Op>
constexpr std::array<ZoomRoutine, kDrawSlots> MakeZoomTable() {
  return MakeSlotTable<ZoomRoutine>([]<int kSlot>() -> ZoomRoutine {
    using Pixel = typename Op::Pixel;
    if constexpr (!HasZoomRoutine(kSlot, sizeof(Pixel) == 4)) {
      return &ZoomNothing;
    } else {
      return &DrawZoomed<KindOfSlot(kSlot), RowOf<Pixel, PixelsOfSlot(kSlot)>, Op>;
    }
  });
}

constexpr auto kZoom16 = MakeZoomTable<PlainOp16>();
constexpr auto kZoom32 = MakeZoomTable<PlainOp32>();

// A product truncated toward zero; NaN gives 0 and values beyond 32 bits the nearest end, short
// of the stored-position marker.
std::int32_t Truncate(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483647.0) return std::numeric_limits<std::int32_t>::min() + 1;
  return static_cast<std::int32_t>(v);
}

// A number times the factor, in double: a float product would round 10 x 0.7f up to 7 where
// the factor's exact value, a little below 0.7, gives 6.
double Scaled(std::int32_t value, float factor) {
  return static_cast<double>(value) * static_cast<double>(factor);
}

// A zoomed size: beyond 32 bits it can only be refused, so it becomes 0.
std::int32_t ZoomSize(std::int32_t size, float factor) {
  const double v = Scaled(size, factor);
  return std::fabs(v) < kZoomLimit ? Truncate(v) : 0;
}

}  // namespace

}  // namespace vyx

extern "C" {

int32_t Vyx_AffZoom(const void* body, const VyxTarget* target, int32_t x, int32_t y, int32_t width,
                    int32_t height, int32_t frame) {
  using namespace vyx;
  if (!target) return VYX_ERR_SPRITE_TYPE;
  const FlatFrame f = FindFlatFrame(body, frame, x, y, GroupedTest::kAfterEmpty);
  if (f.draw) {
    (Is32BitMode() ? kZoom32 : kZoom16)[SlotOf(f.flags)](f.view, *target, f.x, f.y, width, height,
                                                         PaletteOf(body));
  }
  return f.result;
}

int32_t Vyx_ZoomCoef(const void* body, const VyxTarget* target, int32_t x, int32_t y, float factor,
                     int32_t frame) {
  using namespace vyx;
  if (factor == 0.0f) return VYX_ERR_DLL;
  VyxSize size;
  Vyx_Gett(body, frame, &size);
  if (x == VYX_STORED_POSITION) {
    VyxPoint stored;
    Vyx_Getcoord(body, frame, &stored);
    x = Truncate(Scaled(stored.x, factor));
    y = Truncate(Scaled(stored.y, factor));
  }
  return Vyx_AffZoom(body, target, x, y, ZoomSize(size.width, factor),
                     ZoomSize(size.height, factor), frame);
}

}  // extern "C"
