// The items' pixel work against its natural references: the half-transparent text box over a
// whole 800 x 600 screen against memcpy of the same bytes; a 40-character text item with box
// and shadow painted once against FreeType rendering the same characters twice; a sprite item
// painting a 128 x 128 frame against the library drawing it directly.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_stage.h"
#include "core/text_box.h"
#include "engine/core.h"
#include "framework/directdraw_surface.h"
#include "framework/directdraw_window.h"
#include "framework/pixel_buffer.h"
#include "platform/display/surface_system.h"
#include "tools/vyx_builder.h"
#include "ui/txt_item.h"
#include "ui/vyx_item.h"
#include "ui/vyx_lib.h"
#include "ui/vyx_sprite.h"

namespace {

using benchui::FreeTypeRender;
using benchui::Stage;

// Both the text item and its FreeType reference use this 40-character string, so their
// per-iteration glyph counts match.
constexpr const char* kForty = "Ouvrir la porte du laboratoire secret !!";

// Any depth other than 32 selects 5:6:5, so the Arg(16) runs paint 16-bit pixels.
std::uint32_t FormatOf(std::int64_t depth) {
  return depth == 32 ? kPixelFormatX8R8G8B8 : kPixelFormatR5G6B5;
}

void BM_TextBox(benchmark::State& state) {
  CMemoryPixelBuffer screen(800, 600, CPixelFormat(FormatOf(state.range(0))));
  for (auto _ : state) {
    DrawHalfBox(screen, {0, 0, 800, 600}, 0xFF204060);
    benchmark::DoNotOptimize(screen.m_Pixels);
    benchmark::ClobberMemory();
  }
  // Bytes per iteration are 800 x 600 x depth / 8: 1,920,000 at 32 bits and 960,000 at 16. These
  // are the same byte counts BM_TextBoxMemcpy copies, so the two rates compare directly.
  state.SetBytesProcessed(state.iterations() * 800 * 600 * state.range(0) / 8);
}
BENCHMARK(BM_TextBox)->Arg(32)->Arg(16);

void BM_TextBoxMemcpy(benchmark::State& state) {
  const std::size_t bytes = std::size_t(800 * 600 * state.range(0) / 8);
  std::vector<std::uint8_t> from(bytes, 1);
  std::vector<std::uint8_t> to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}
BENCHMARK(BM_TextBoxMemcpy)->Arg(32)->Arg(16);

void BM_TextItemPaint(benchmark::State& state) {
  // The stage is declared before the item, so the item is destroyed while the core and back buffer
  // still exist.
  Stage stage(kPixelFormatX8R8G8B8);
  CTxtItem item;
  const std::uint32_t white = 0xFFFFFFFF;
  if (!item.Create("Label", kForty, 0, &white, 0.1f, 0.1f, 0, 0, -1.0f, -1.0f)) {
    state.SkipWithError("no text item");
    return;
  }
  // Box and shadow are set after Create, so every timed paint includes both.
  item.m_Box = true;
  item.m_BoxColour = 0xFF000000;
  item.m_Shadow = true;
  for (auto _ : state) {
    item.OnPaint();
    benchmark::ClobberMemory();
  }
  // The measure means nothing unless the text reached the pixels.
  BackBuffer.m_Flags |= PixelBufferFlag::kLockedSource;
  // The source-lock flag is set before Lock and masked off before Unlock, so the pixels are read
  // under one lock outside the timed loop.
  BackBuffer.Lock(0);
  std::int64_t drawn = 0;
  for (std::uint32_t y = 0; y < 600; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(BackBuffer.PixelAddress(0, y));
    // Each pixel is 32 bits in this X8R8G8B8 stage. Masking off the top byte counts only pixels
    // whose colour bytes are all ones, the white of the text.
    for (std::uint32_t x = 0; x < 800; ++x) drawn += (row[x] & 0xFFFFFF) == 0xFFFFFF;
  }
  BackBuffer.m_Flags &= PixelBufferFlag::kUnlockMask;
  BackBuffer.Unlock();
  state.counters["white_pixels"] = double(drawn);
  // A run that drew nothing is flagged as an error instead of being reported as a time.
  if (drawn == 0) state.SkipWithError("no text drawn");
}
BENCHMARK(BM_TextItemPaint);

// With passes = 2, each iteration loads and renders 80 glyphs, the 40 characters twice.
void BM_FreeTypeRenderTwice(benchmark::State& state) { FreeTypeRender(state, kForty, 2); }
BENCHMARK(BM_FreeTypeRenderTwice);

// A 128 x 128 frame of runs: a transparent border pixel, then 127 drawn, on every row.
void WriteFrame(const Stage& stage) {
  std::vector<CVyxRow> rows;
  for (std::uint32_t y = 0; y < 128; ++y) {
    std::vector<std::uint32_t> pixels(127);
    // Values 0 to 3 index the four-entry palette. For example, row 1, column 2 gives 3, the last
    // entry.
    for (std::uint32_t x = 0; x < 127; ++x) pixels[x] = (x + y) % 4;
    // Each row is 1 skipped pixel plus 127 copied pixels, totalling the frame's 128-pixel width.
    rows.push_back({CVyxRun::Skip(1), CVyxRun::Copy(pixels)});
  }
  const std::string file =
      BuildVyxFile("VYXZELK ", {vyx::flag::kRows | vyx::flag::kIndexStream | vyx::flag::kPalette32,
                                {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
                                {CVyxFrame::Of(128, rows)}});
  // The file goes under the CMN/CMN/Vyx folder the stage created; both benchmarks then load it by
  // the path "vyx\\Big.vyx".
  std::ofstream(stage.root / "CMN/CMN/Vyx/Big.vyx", std::ios::binary) << file;
}

void BM_VyxItemPaint(benchmark::State& state) {
  Stage stage(FormatOf(state.range(0)));
  WriteFrame(stage);
  CVyxItem item;
  if (!item.Create("Big", "vyx\\Big.vyx", 0, 0.25f, 0.25f, 800, 600, true, false)) {
    state.SkipWithError("no sprite item");
    return;
  }
  for (auto _ : state) {
    item.OnPaint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_VyxItemPaint)->Arg(32)->Arg(16);

void BM_VyxAffDirect(benchmark::State& state) {
  Stage stage(FormatOf(state.range(0)));
  WriteFrame(stage);
  CVyxSprite sprite;
  if (!sprite.Load("vyx\\Big.vyx")) {
    state.SkipWithError("no sprite");
    return;
  }
  // The lock is taken once, before the timed loop, so its cost stays out of the measure.
  BackBuffer.m_Flags |= PixelBufferFlag::kLockedDestination;
  BackBuffer.Lock(0);
  // The target is built after Lock, from the buffer's pixel address and pitch at that point.
  const VyxTarget target{BackBuffer.m_Pixels, BackBuffer.m_Pitch, 0, 600, 0, 800};
  for (auto _ : state) {
    // Drawing always at (200, 150) repeats the same work every iteration.
    Vyx_Aff(sprite.GetBody(), &target, 200, 150, 0);
    benchmark::ClobberMemory();
  }
  // The flag is cleared and the buffer unlocked before the stage's destructor destroys the back
  // buffer.
  BackBuffer.m_Flags &= PixelBufferFlag::kUnlockMask;
  BackBuffer.Unlock();
}
BENCHMARK(BM_VyxAffDirect)->Arg(32)->Arg(16);

}  // namespace
