// Drawing into textures: the visible part of a frame is written packed at texel (0, 0), every
// texel of it set, the frame's levels turned into the texels' alpha for hardware blending.
#include "vyx/draw.h"
#include "vyx/draw_loop.h"
#include "vyx/frame_cache.h"
#include "vyx/state.h"

namespace vyx {

namespace {

// Texels of one depth. 16-bit texels carry alpha in bits 12 to 15, 32-bit ones in the top
// byte. Index pixels read a palette whose alpha bits the client has set; a blend pixel's XOR
// then turns them into the level. 32-bit pixels get their alpha ORed in.
template <class P, bool kIndexed>
class TextureOp {
 public:
  using Pixel = P;
  static constexpr bool kReadsColours = true;
  static constexpr bool kStoresCopies = kIndexed;
  static constexpr bool kFillsGaps = true;

  void Copy(Pixel* out, const std::uint8_t* colours, int n) const {
    for (int i = 0; i < n; ++i) {
      const Pixel c = platform::unaligned::Load<Pixel>(colours + kBytes * i);
      out[i] = static_cast<Pixel>(kIndexed ? c : c | kOpaque);
    }
  }
  void Blend(Pixel* out, const std::uint8_t* colours, const std::uint8_t* levels, int n) const {
    for (int i = 0; i < n; ++i) {
      const Pixel c = platform::unaligned::Load<Pixel>(colours + kBytes * i);
      const unsigned level = levels[i] & 31;
      out[i] = static_cast<Pixel>(kIndexed ? c ^ (kOpaque - Alpha(level)) : c | Alpha(level));
    }
  }
  void Shade(Pixel* out, int n, unsigned level) const { Fill(out, n, Alpha(level & 31)); }
  void Shadow(Pixel* out, int n) const { Fill(out, n, kShadowTexel); }
  void Gap(Pixel* out, int n) const { Fill(out, n, 0); }

 private:
  static constexpr bool kWide = sizeof(Pixel) == 4;
  static constexpr std::size_t kBytes = sizeof(Pixel);
  static constexpr std::uint32_t kOpaque = kWide ? 0xFF000000u : 0xF000u;
  static constexpr std::uint32_t kShadowTexel = kWide ? 0x7F000000u : 0x7000u;

  // The alpha bits of a level: level / 2 in 16-bit texels, 8 x level in 32-bit ones.
  static std::uint32_t Alpha(unsigned level) {
    return kWide ? (8 * level) << 24 : (level / 2) << 12;
  }
  static void Fill(Pixel* out, int n, std::uint32_t v) {
    std::fill(out, out + n, static_cast<Pixel>(v));
  }
};

// A bordered routine treats the frame as one transparent column wider on each side.
template <FrameKind K, class Row, class Op, bool kBorder>
bool DrawTexture(const FrameView& frame, const VyxTarget& target, std::int32_t x, std::int32_t y,
                 const std::uint8_t* palette) {
  using Pixel = typename Op::Pixel;
  constexpr std::int64_t kSide = kBorder ? 1 : 0;
  const std::int64_t width = frame.width + 2 * kSide;
  const Visible v =
      Clip(Place(x, frame.hotX) - kSide, Place(y, frame.hotY), width, frame.height, target);
  if (v.Empty()) return true;
  const Op op;
  auto* texels = static_cast<Pixel*>(target.pixels);
  // Frame columns [f0, f1) are visible, between the border columns.
  const std::int64_t f0 = std::max(v.c0, kSide) - kSide;
  const std::int64_t f1 = std::min(v.c1, width - kSide) - kSide;
  for (std::int64_t r = v.r0; r < v.r1; ++r) {
    Pixel* out = texels + (r - v.r0) * target.pitch;
    if constexpr (kBorder) {
      if (v.c0 == 0) out[0] = 0;
      if (v.c1 == width) out[v.c1 - 1 - v.c0] = 0;
    }
    if (f0 < f1) {
      DrawRow<K>(Row(frame.Row(static_cast<std::int32_t>(r)), palette), op,
                 out + (f0 + kSide - v.c0), static_cast<int>(f0), static_cast<int>(f1));
    }
  }
  return true;
}

// Index pixels with a 32-bit palette and 32-bit pixels of every frame kind; in the 16-bit modes
// also alpha frames of index pixels with a 16-bit palette.
constexpr bool HasTextureRoutine(int slot, bool wide) {
  if (!IsRowSlot(slot)) return false;
  const int depth = DepthOfSlot(slot);
  const int palette = PaletteOfSlot(slot);
  if ((depth == 0 && palette == 3) || (depth == 2 && palette == 0)) return true;
  return !wide && KindOfSlot(slot) == FrameKind::kAlpha && depth == 0 && palette == 2;
}

template <class Pixel>
constexpr std::array<DrawRoutine, kDrawSlots> MakeTextureTable() {
  return MakeSlotTable<DrawRoutine>([]<int kSlot>() -> DrawRoutine {
    constexpr bool kWide = sizeof(Pixel) == 4;
    if constexpr (!HasTextureRoutine(kSlot, kWide)) {
      return &DrawNothing;
    } else {
      constexpr FrameKind kKind = KindOfSlot(kSlot);
      constexpr bool kIndexed = DepthOfSlot(kSlot) == 0;
      constexpr bool kBorder = !kWide || kKind == FrameKind::kPlain;
      return &DrawTexture<kKind, RowOf<Pixel, PixelsOfSlot(kSlot)>, TextureOp<Pixel, kIndexed>,
                          kBorder>;
    }
  });
}

constexpr auto kTexture16 = MakeTextureTable<std::uint16_t>();
constexpr auto kTexture32 = MakeTextureTable<std::uint32_t>();

DrawRoutine TextureRoutine(std::uint32_t flags) {
  return (Is32BitMode() ? kTexture32 : kTexture16)[SlotOf(flags)];
}

}  // namespace

}  // namespace vyx

extern "C" {

int32_t Vyx_AffTexture(const void* body, const VyxTarget* target, int32_t x, int32_t y,
                       int32_t frame) {
  using namespace vyx;
  if (!target) return VYX_ERR_SPRITE_TYPE;
  const FlatFrame f = FindFlatFrame(body, frame, x, y, GroupedTest::kAfterEmpty);
  if (f.draw) TextureRoutine(f.flags)(f.view, *target, f.x, f.y, PaletteOf(body));
  return f.result;
}

int32_t Spw_AffTexture(const void* body, const VyxTarget* target, int32_t x, int32_t y,
                       int32_t group, int32_t frame) {
  using namespace vyx;
  if (!body || !target) return VYX_ERR_SPRITE_TYPE;
  const std::uint8_t* header = FindGroupRecord(body, group, frame);
  if (!header) return VYX_ERR_SPRITE_TYPE;
  const bool drawn =
      TextureRoutine(ReadLe32(AsBytes(body)))(ViewFrame(header), *target, x, y, PaletteOf(body));
  return drawn ? VYX_OK : VYX_ERR_SPRITE_TYPE;
}

}  // extern "C"
