// Plain drawing: the row loop instantiated with the plain operations for every slot (frame kind x
// pixel source) and target depth that has a routine.
#include "vyx/draw.h"

#include "vyx/draw_loop.h"
#include "vyx/frame_cache.h"
#include "vyx/pixel_ops.h"
#include "vyx/state.h"

namespace vyx {

namespace {

template <FrameKind K, class Row, class Op>
bool DrawPlain(const FrameView& frame, const VyxTarget& target, std::int32_t x, std::int32_t y,
               const std::uint8_t* palette) {
  DrawFrameWith<K, Row>(Op(Lib()), frame, target, x, y, palette);
  return true;
}

// Run-length slots of index pixels with a 16- or 32-bit palette, of 16-bit pixels and of 32-bit
// pixels; the 32-bit mode draws only 32-bit palettes and 32-bit pixels.
constexpr bool HasPlainRoutine(int slot, bool wide) {
  if (!IsRowSlot(slot)) return false;
  const int depth = DepthOfSlot(slot);
  const int palette = PaletteOfSlot(slot);
  if (wide) return (depth == 0 && palette == 3) || (depth == 2 && palette == 0);
  return (depth == 0 && palette >= 2) || (depth >= 1 && palette == 0);
}

template <class Op>
constexpr std::array<DrawRoutine, kDrawSlots> MakePlainTable() {
  return MakeSlotTable<DrawRoutine>([]<int kSlot>() -> DrawRoutine {
    using Pixel = typename Op::Pixel;
    if constexpr (!HasPlainRoutine(kSlot, sizeof(Pixel) == 4)) {
      return &DrawNothing;
    } else {
      return &DrawPlain<KindOfSlot(kSlot), RowOf<Pixel, PixelsOfSlot(kSlot)>, Op>;
    }
  });
}

constexpr auto kPlain16 = MakePlainTable<PlainOp16>();
constexpr auto kPlain32 = MakePlainTable<PlainOp32>();

}  // namespace

DrawRoutine PlainRoutine(std::uint32_t flags) {
  return (Is32BitMode() ? kPlain32 : kPlain16)[SlotOf(flags)];
}

}  // namespace vyx

extern "C" {

int32_t Vyx_Aff(const void* body, const VyxTarget* target, int32_t x, int32_t y, int32_t frame) {
  using namespace vyx;
  if (!target) return VYX_ERR_SPRITE_TYPE;
  const FlatFrame f = FindFlatFrame(body, frame, x, y, GroupedTest::kAfterEmpty);
  if (f.draw) PlainRoutine(f.flags)(f.view, *target, f.x, f.y, PaletteOf(body));
  return f.result;
}

int32_t Spw_Aff(const void* body, const VyxTarget* target, int32_t group, int32_t frame) {
  using namespace vyx;
  if (!body || !target) return VYX_ERR_SPRITE_TYPE;
  const std::uint8_t* header = FindGroupRecord(body, group, frame);
  if (!header) return VYX_ERR_SPRITE_TYPE;
  const bool drawn =
      PlainRoutine(ReadLe32(AsBytes(body)))(ViewFrame(header), *target, 0, 0, PaletteOf(body));
  return drawn ? VYX_OK : VYX_ERR_SPRITE_TYPE;
}

}  // extern "C"
