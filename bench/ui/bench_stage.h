#pragma once
// What the item benchmarks share: an installed development core over a scratch data root with
// an 800 x 600 back buffer of memory surfaces, the game's first font and the sprite library
// started; and FreeType's bold sans face at the font's em, the reference of text drawing.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/scratch_folder.h"
#include "bench_display.h"
#include "engine/core.h"
#include "framework/directdraw_surface.h"
#include "framework/directdraw_window.h"
#include "framework/directx_layer.h"
#include "platform/display/surface_system.h"
#include "tests/support/core_test_peer.h"
#include "ui/vyx_lib.h"

namespace benchui {

inline constexpr const char* kSansBold =
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

struct Stage {
  explicit Stage(std::uint32_t format) {
    root = NewScratchFolder("item-bench");
    std::filesystem::create_directories(root / "CMN/CMN/Vyx");
    std::ofstream(root / "config.ini") << "[OPTION]\nDEVMODE=1\n";
    core = new CCore(root / "config.ini");
    CCore::SetInstance(core);
    core->Files().SetRoot((root.string() + "/").c_str());
    core->Files().Init(nullptr);
    CDisplayFacts facts = core->Display();
    facts.m_ScreenWidth = 800;
    facts.m_ScreenHeight = 600;
    facts.m_ScreenFormat = CPixelFormat(format);
    facts.m_SpriteTextureFormat = CPixelFormat(format);
    CCoreTestPeer::SetDisplay(*core, facts);
    platform::DDSurfaceDesc desc;
    desc.flags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT |
                 platform::DDSD_PIXELFORMAT;
    desc.width = 800;
    desc.height = 600;
    desc.pixelFormat = ToDDPixelFormat(CPixelFormat(format));
    desc.caps.caps = platform::DDSCAPS_OFFSCREENPLAIN | platform::DDSCAPS_SYSTEMMEMORY;
    platform::SurfaceSystem().CreateSurface(desc, &surface);
    BackBuffer.Initialize(surface.get());
    static const FontDesc kFonts[] = {{"Arial", 16, 700, 0}};
    core->Fonts().Create(1, kFonts, 0);
    InitializeVyxLib();
  }
  ~Stage() {
    ReleaseVyxLib();
    BackBuffer.Destroy();
    CCore::SetInstance(nullptr);
    std::filesystem::remove_all(root);
  }
  std::filesystem::path root;
  CCore* core = nullptr;
  std::shared_ptr<platform::IDirectDrawSurface> surface;
};

// The display object the surfaces are made through (no window needed); the core lets it go
// when it is deleted.
inline bool OpenDisplay() { return benchsupport::OpenOffscreenDisplay(); }

// The text's characters loaded and rendered by FreeType alone, `passes` times an iteration.
inline void FreeTypeRender(benchmark::State& state, const std::string& text, int passes = 1) {
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, kSansBold, 0, &face)) {
    state.SkipWithError("no Liberation Sans Bold");
    return;
  }
  FT_Set_Pixel_Sizes(face, 0, 14);  // the em of a 16-pixel cell
  for (auto _ : state) {
    for (int pass = 0; pass < passes; ++pass) {
      for (unsigned char c : text) {
        FT_Load_Char(face, c, FT_LOAD_RENDER);
        benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
      }
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

}  // namespace benchui
