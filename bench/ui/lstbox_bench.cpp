// One paint of the list box and of the link text against FreeType rendering the same characters
// alone in the same run: a list box showing 12 of its 20 lines, and a link text of 30 links,
// each link repainted in its state's colour and the window then copied with its colour key.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_stage.h"
#include "ui/link_text_item.h"
#include "ui/lstbox_item.h"

namespace {

using benchui::FreeTypeRender;
using benchui::Stage;

constexpr int kLines = 20;
constexpr int kVisibleLines = 12;
constexpr int kLinks = 30;

std::string Line(int index) {
  return "Partie " + std::to_string(10 + index) + " : la salle des machines";
}

// "Voir @1[la carte 1] puis Voir @2[la carte 2] puis ..." and the links' texts alone.
std::string LinkSource() {
  std::string text;
  for (int i = 1; i <= kLinks; ++i)
    text += "Voir @" + std::to_string(i) + "[la carte " + std::to_string(i) + "] puis ";
  return text;
}

// The pixels of the back buffer that are not black: the measure means nothing without them.
std::int64_t DrawnPixels() {
  BackBuffer.m_Flags |= PixelBufferFlag::kLockedSource;
  BackBuffer.Lock(0);
  const std::uint32_t bytes = BackBuffer.BytesPerPixel();
  std::int64_t drawn = 0;
  for (std::uint32_t y = 0; y < 600; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(BackBuffer.PixelAddress(0, y));
    for (std::uint32_t x = 0; x < 800; ++x) {
      std::uint32_t value = 0;
      for (std::uint32_t b = 0; b < bytes && b < 3; ++b) value |= row[x * bytes + b];
      drawn += value != 0;
    }
  }
  BackBuffer.m_Flags &= PixelBufferFlag::kUnlockMask;
  BackBuffer.Unlock();
  return drawn;
}

void BM_LstBoxPaint(benchmark::State& state) {
  Stage stage(kPixelFormatX8R8G8B8);
  BackBuffer.Clear(0);
  CLstBoxItem list;
  if (!list.Create("Lst", 0.1f, 0.1f, 0.5f, 0.4f, 0, 0.0333f, 0xFFFFFFFF, 0xFFC0C0C0, 0xFF323232,
                   -1)) {
    state.SkipWithError("no list box");
    return;
  }
  for (int i = 0; i < kLines; ++i) list.AddLine(Line(i).c_str());
  if (list.GetVisibleLines() != kVisibleLines) {
    state.SkipWithError("not 12 lines shown");
    return;
  }
  for (auto _ : state) {
    list.OnPaint();
    benchmark::ClobberMemory();
  }
  state.counters["drawn_pixels"] = double(DrawnPixels());
}
BENCHMARK(BM_LstBoxPaint);

void BM_LstBoxFreeType(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < kVisibleLines; ++i) text += Line(i);
  FreeTypeRender(state, text);
}
BENCHMARK(BM_LstBoxFreeType);

void BM_LinkTextPaint(benchmark::State& state) {
  Stage stage(kPixelFormatR5G6B5);  // the surface's key 0xFFFF is a 16-bit colour
  if (!benchui::OpenDisplay()) {
    state.SkipWithError("no display for the item's surface");
    return;
  }
  // The screen made through the display too, as the item's surface is.
  BackBuffer.Initialize(800, 600, stage.core->Display().m_ScreenFormat, SurfaceFlag::kSystemMemory);
  BackBuffer.Clear(0);
  CLinkTextItem item;
  const std::string source = LinkSource();
  if (!item.Create("Doc", source.c_str(), 0, 0.05f, 0.05f, 0.9f, 0.9f)) {
    state.SkipWithError("no link text");
    return;
  }
  item.OnPaint();  // the whole text, once
  for (auto _ : state) {
    item.OnPaint();
    benchmark::ClobberMemory();
  }
  state.counters["entries"] = double(item.GetEntries().size());
  state.counters["drawn_pixels"] = double(DrawnPixels());
}
BENCHMARK(BM_LinkTextPaint);

// The links' characters, as each paint repaints them.
void BM_LinkTextFreeType(benchmark::State& state) {
  std::string text;
  for (int i = 1; i <= kLinks; ++i) text += "la carte " + std::to_string(i);
  FreeTypeRender(state, text);
}
BENCHMARK(BM_LinkTextFreeType);

}  // namespace
