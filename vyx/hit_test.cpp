// Pixel hit tests: decode the one row under the point up to its column, touching no pixels.
#include "vyx/body.h"
#include "vyx/frame_cache.h"
#include "vyx/row_code.h"
#include "vyx/run_data.h"
#include "vyx/vyx.h"

namespace vyx {

namespace {

// Whether column `o` of a row falls on a copy or blend run.
template <Coding C>
bool HitsRow(const std::uint8_t* row, std::int64_t o, RowLayout layout, FrameKind kind) {
  const std::uint8_t* codes = layout == RowLayout::kOneStream ? row : row + ReadLe32(row);
  RowDecoder<C> decoder;
  std::int64_t column = 0;
  for (;;) {
    const RunCode run = decoder.Next(*codes++);
    if (run.kind == RunKind::kEnd) return false;
    if (o < column + run.length) return run.kind == RunKind::kCopy || run.kind == RunKind::kBlend;
    column += run.length;
    codes += RunDataOf(layout, kind, run.kind).InCodes(run.length);
  }
}

// The test of a frame record placed with its hot spot at (x, y).
int HitsFrame(const std::uint8_t* header, std::uint32_t flags, const VyxPoint& point,
              std::int32_t x, std::int32_t y) {
  if (!HasRows(flags)) return 0;
  const FrameView frame = ViewFrame(header);
  const std::int64_t r = std::int64_t{point.y} - Place(y, frame.hotY);
  const std::int64_t o = std::int64_t{point.x} - Place(x, frame.hotX);
  if (r < 0 || r >= frame.height || o < 0 || o >= frame.width) return 0;
  const std::uint8_t* row = frame.Row(static_cast<std::int32_t>(r));
  const FrameKind kind = KindOf(flags);
  const RowLayout layout = LayoutOf(flags);
  const bool hit = kind == FrameKind::kPlain ? HitsRow<Coding::kPlain>(row, o, layout, kind)
                                             : HitsRow<Coding::kFive>(row, o, layout, kind);
  return hit ? 1 : 0;
}

}  // namespace

}  // namespace vyx

extern "C" {

int32_t Vyx_Collision(const void* body, const VyxPoint* point, int32_t x, int32_t y,
                      int32_t frame) {
  using namespace vyx;
  if (!body || !point) return 0;
  const std::uint32_t flags = ReadLe32(AsBytes(body));
  const FrameRef ref = FindFrame(AsBytes(body), frame);
  if (ref.status != Lookup::kFound || (flags & flag::kGrouped)) return 0;
  if (ref.stored && x == VYX_STORED_POSITION) {
    x = ReadLe16(ref.stored);
    y = ReadLe16(ref.stored + 2);
  }
  return HitsFrame(ref.header, flags, *point, x, y);
}

int32_t Spw_Collision(const void* body, const VyxPoint* point, int32_t group, int32_t frame) {
  using namespace vyx;
  if (!body || !point) return 0;
  const std::uint32_t flags = ReadLe32(AsBytes(body));
  if (!(flags & flag::kGrouped)) return 0;
  // Group frames of 16-bit pixels never hit.
  if (DepthCode(flags) == 1) return 0;
  const FrameRef ref = FindGroupFrame(AsBytes(body), group, frame);
  if (ref.status != Lookup::kFound) return 0;
  const std::uint8_t* header = ref.header;
  if (flags & flag::kCompressed) header = UnpackFrame(header, group, frame, flags);
  return header ? HitsFrame(header, flags, *point, 0, 0) : 0;
}

}  // extern "C"
