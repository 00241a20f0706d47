// The sprite library: a body loaded by Vyx_Load or Spw_Load through the file manager, then every
// query and drawing entry over its frames into a 32-bit target with a sentinel border that no
// call may touch. A loose file gets a body of exactly the size the library asks for; an archive
// entry is loaded as the sprite items and the sprite animations load theirs.
#include "vyx/vyx.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core.h"
#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"
#include "ui/vyx_lib.h"
#include "ui/vyx_sprite.h"
#include "world/spw_anim.h"

namespace {

constexpr std::int32_t kSide = 24;   // the clip rectangle
constexpr std::int32_t kBorder = 8;  // sentinel pixels around it
constexpr std::int32_t kPitch = kSide + 2 * kBorder;
constexpr std::uint32_t kSentinel = 0xDEADBEEF;
constexpr char kName[] = "SPR\\Test.vyx";

struct Canvas {
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kPitch * kPitch, kSentinel);
  VyxTarget target{&pixels[kBorder * kPitch + kBorder], kPitch, 0, kSide, 0, kSide};

  void Clear() {
    for (std::int32_t y = 0; y < kSide; ++y) {
      std::memset(&pixels[(y + kBorder) * kPitch + kBorder], 0, kSide * sizeof(std::uint32_t));
    }
  }
  void CheckBorder() const {
    for (std::int32_t y = 0; y < kPitch; ++y) {
      for (std::int32_t x = 0; x < kPitch; ++x) {
        const bool inside =
            y >= kBorder && y < kBorder + kSide && x >= kBorder && x < kBorder + kSide;
        if (!inside && pixels[y * kPitch + x] != kSentinel) std::abort();  // wrote outside the clip
      }
    }
  }
};

void DrawEverything(const void* body, bool grouped) {
  const std::uint32_t count = Vyx_GetNb(body);
  Canvas canvas;
  const VyxTarget* t = &canvas.target;
  // Every frame index near the ends, and one past them.
  for (std::int32_t frame :
       {0, 1, static_cast<std::int32_t>(count) - 1, static_cast<std::int32_t>(count), -1}) {
    VyxSize size{};
    VyxPoint point{};
    VyxRect rect{};
    Vyx_Gett(body, frame, &size);
    Vyx_Getoff(body, frame, &point);
    Vyx_Getcoord(body, frame, &point);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{-5, 7}, std::pair{20, -3}}) {
      Vyx_Getz(body, t, x, y, frame, &rect);
      Vyx_zonetexture(body, t, x, y, frame, &rect);
      Vyx_Aff(body, t, x, y, frame);
      Vyx_AffZoom(body, t, x, y, 13, 29, frame);
      Vyx_ZoomCoef(body, t, x, y, 0.7f, frame);
      Vyx_ZoomCoef(body, t, x, y, 2.5f, frame);
      Vyx_AffTrs(body, t, x, y, frame, 9);
      Vyx_AffTrs50(body, t, x, y, frame);
      Vyx_Alpha(body, t, x, y, frame);
      Vyx_Ecl(body, t, x, y, frame, 20, 10, 5);
      Vyx_Ombre(body, t, x, y, frame, 3, 4, 5);
      const VyxPoint hit{x + 1, y + 1};
      Vyx_Collision(body, &hit, x, y, frame);
      canvas.CheckBorder();
      canvas.Clear();
      Vyx_AffTexture(body, t, x, y, frame);
      canvas.CheckBorder();
    }
    if (grouped) {
      for (std::int32_t group : {0, 1, -1}) {
        Spw_Getz(body, t, group, frame, &rect);
        Spw_zonetexture(body, t, group, frame, &rect);
        Spw_Aff(body, t, group, frame);
        Spw_Ecl(body, t, group, frame, 7, 8, 9);
        const VyxPoint hit{2, 2};
        Spw_Collision(body, &hit, group, frame);
        Spw_AffTexture(body, t, 3, 3, group, frame);
        canvas.CheckBorder();
      }
    }
  }
}

}  // namespace

// The bounds, in bytes a byte of input and a floor: one allocation, the body, and a frame unpacked
// to at most 9 times its bytes; the heap held at once, the body and the unpacked frames.
QZR_FUZZ_LIMITS(.maxLength = 1 << 18, .largest = {32, 1 << 20}, .live = {64, 2 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  // 32-bit sprites, files read through the core's file manager, as the game starts the library.
  static const bool ready = [] {
    CCore& core = *CCore::GetInstance();
    CDisplayFacts facts = core.Display();
    facts.m_SpriteTextureFormat = CPixelFormat(kPixelFormatX8R8G8B8);
    CCoreTestPeer::SetDisplay(core, facts);
    return InitializeVyxLib();
  }();
  if (!ready) std::abort();
  const fuzz::InputEntry entry = folder.PutInput(kName, data, size);
  const fuzz::CBoundedRun run(kLimits, entry.size);
  if (entry.archived) {
    CVyxSprite sprite;
    if (sprite.Load(kName)) DrawEverything(sprite.GetBody(), false);
    CSpwAnim animation;
    if (animation.Load(kName)) DrawEverything(animation.Body(), true);
    return 0;
  }
  // Exactly what the caller must provide, so a write past it is caught.
  const std::size_t bodySize = entry.size > 8 ? entry.size - 8 : 1;
  for (bool grouped : {false, true}) {
    std::vector<std::uint8_t> body(bodySize);
    const std::int32_t result =
        grouped ? Spw_Load(kName, body.data()) : Vyx_Load(kName, body.data());
    if (result == VYX_OK) DrawEverything(body.data(), grouped);
  }
  return 0;
}
