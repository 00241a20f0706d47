// Text layout against FreeType loading and rendering the same characters alone: measuring a
// 600-character paragraph into a 400-pixel box (no drawing), laying it out and drawing it into
// 15-, 16- and 32-bit pixels, measuring unbroken words of 2,000 to 100,000 characters, and the
// first selection of a Shift-JIS font against a reselection.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <vector>

#include "platform/text/text_system.h"
#include "text/language.h"
#include "text/text_layout.h"

namespace {

constexpr const char* kSansBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

std::string Paragraph() {
  static const char* const kWords[] = {"Le",    "voyageur", "traverse", "la",    "salle",
                                       "des",   "machines", "et",       "ouvre", "une",
                                       "porte", "oubliée,", "puis",     "il",    "écoute :"};
  std::string text;
  for (std::size_t i = 0; text.size() < 600; ++i) {
    if (!text.empty()) text += ' ';
    text += kWords[i % std::size(kWords)];
  }
  text.resize(600);
  return text;
}

// Hiragana and kanji in Shift-JIS, 300 characters.
std::string JapaneseParagraph() {
  std::string text;
  for (int i = 0; i < 300; ++i) {
    const bool kana = i % 3 != 0;
    text += char(kana ? 0x82 : 0x88 + (i % 5));
    text += char(kana ? 0x9F + (i * 7) % 82 : 0x9F + (i * 11) % 90);
  }
  return text;
}

// A surface-sized buffer with a text context, and a layout on it in the game's 16/700 Arial.
struct Scene {
  Scene(std::uint32_t bits, std::uint32_t green) : pixels(std::size_t(640) * 480 * (bits / 8)) {
    dc = platform::TextSystem().CreateDeviceContext(
        {pixels.data(), 640, 480, 640 * std::int32_t(bits / 8), bits, green});
    layout.Init(kTextLibraryVersion);
    layout.m_Font.m_Height = 16;
    layout.m_Font.m_Weight = 700;
    layout.m_Font.m_Width = 0;
    layout.m_Font.m_CharSet = platform::ANSI_CHARSET;
    font = layout.m_Font.CreateFont();
    layout.m_Font.Select(dc.get(), font.get());
    layout.m_Box = {20, 20, 420, 460};
    layout.m_CutLongWords = true;
    layout.m_ExtraLeading = 1;
    text = Paragraph();
    layout.m_Text = text.c_str();
    layout.m_TextLength = std::int32_t(text.size());
  }
  std::vector<std::uint8_t> pixels;
  std::unique_ptr<platform::IDeviceContext> dc;
  std::unique_ptr<platform::IFont> font;
  CTextLayout layout;
  std::string text;
};

void BM_FreeTypeLoadAndRender(benchmark::State& state) {
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, kSansBold, 0, &face)) {
    state.SkipWithError("no Liberation Sans Bold");
    return;
  }
  FT_Set_Pixel_Sizes(face, 0, 14);  // the em of a 16-pixel cell
  const std::string text = Paragraph();
  for (auto _ : state) {
    for (unsigned char c : text) {
      FT_Load_Char(face, c, FT_LOAD_RENDER);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(text.size()));
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeLoadAndRender);

void BM_LayoutMeasure(benchmark::State& state) {
  Scene scene(32, 0xFF00);
  scene.layout.m_DrawText = false;
  CTextLineRects lines;
  for (auto _ : state) {
    lines.Clear();
    scene.layout.Draw(scene.dc.get(), &lines, nullptr);
    benchmark::DoNotOptimize(lines.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(scene.text.size()));
}
BENCHMARK(BM_LayoutMeasure);

void BM_LayoutDraw(benchmark::State& state) {
  const std::int64_t depth = state.range(0);
  Scene scene(depth == 32 ? 32 : 16, depth == 32 ? 0xFF00 : depth == 16 ? 0x7E0 : 0x3E0);
  for (auto _ : state) {
    scene.layout.Draw(scene.dc.get(), nullptr, nullptr);
    benchmark::DoNotOptimize(scene.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(scene.text.size()));
}
BENCHMARK(BM_LayoutDraw)->Arg(32)->Arg(16)->Arg(15);

// An unbroken word measured line by line with a range over all of it, as the font manager
// measures a text: linear work keeps its rate per character that of the paragraph above at
// every length.
void BM_LayoutUnbrokenWord(benchmark::State& state) {
  Scene scene(32, 0xFF00);
  const std::string word(std::size_t(state.range(0)), 'x');
  scene.layout.m_Text = word.c_str();
  scene.layout.m_TextLength = std::int32_t(word.size());
  scene.layout.m_Box = {20, 20, 420, 1 << 24};
  scene.layout.m_DrawText = false;
  CTextRegions regions;
  regions.AddRange(word.c_str(), std::int32_t(word.size()), 0);
  for (auto _ : state) {
    scene.layout.Draw(scene.dc.get(), nullptr, &regions);
    benchmark::DoNotOptimize(regions.GetFirst());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(word.size()));
}
BENCHMARK(BM_LayoutUnbrokenWord)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Selecting a Shift-JIS font and measuring a Japanese paragraph: a new font (its glyphs and
// width table start empty) against the same font selected again.
void JapaneseSelection(benchmark::State& state, bool fresh) {
  ApplyLanguage("JP");
  std::vector<std::uint8_t> pixels(std::size_t(640) * 480 * 4);
  auto dc =
      platform::TextSystem().CreateDeviceContext({pixels.data(), 640, 480, 640 * 4, 32, 0xFF00});
  CTextLayout layout;
  layout.m_Font.m_Height = 16;
  layout.m_Font.m_Weight = 400;
  layout.m_Font.m_Width = 0;
  layout.m_Font.m_CharSet = platform::SHIFTJIS_CHARSET;
  const std::string text = JapaneseParagraph();
  layout.m_Text = text.c_str();
  layout.m_TextLength = std::int32_t(text.size());
  layout.m_Box = {0, 0, 400, 480};
  layout.m_DrawText = false;
  std::unique_ptr<platform::IFont> font = layout.m_Font.CreateFont();
  std::unique_ptr<platform::IFont> other = layout.m_Font.CreateFont();
  layout.m_Font.Select(dc.get(), font.get());
  layout.Draw(dc.get(), nullptr, nullptr);
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      layout.m_Font.Select(dc.get(), other.get());
      font = layout.m_Font.CreateFont();
      state.ResumeTiming();
    }
    layout.m_Font.Select(dc.get(), font.get());
    layout.Draw(dc.get(), nullptr, nullptr);
  }
  ResetLanguage();
}

void BM_ShiftJisFirstSelection(benchmark::State& state) { JapaneseSelection(state, true); }
BENCHMARK(BM_ShiftJisFirstSelection)->Unit(benchmark::kMillisecond);

void BM_ShiftJisReselection(benchmark::State& state) { JapaneseSelection(state, false); }
BENCHMARK(BM_ShiftJisReselection)->Unit(benchmark::kMillisecond);

// The whole 65536-entry table of a new Shift-JIS font read in 256 calls, as an eager fill would.
void BM_ShiftJisWholeTable(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(64 * 64 * 4);
  auto dc = platform::TextSystem().CreateDeviceContext({pixels.data(), 64, 64, 256, 32, 0xFF00});
  dc->SetCodePage(932);
  platform::LogFont log;
  log.height = 16;
  log.charSet = platform::SHIFTJIS_CHARSET;
  log.faceName = "Arial";
  std::vector<platform::AbcWidth> table(65536);
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<platform::IFont> font = platform::TextSystem().CreateFont(log);
    dc->SelectFont(font.get());
    state.ResumeTiming();
    for (std::uint32_t block = 0; block < 256; ++block) {
      dc->GetCharAbcWidths(block << 8, (block << 8) + 255, &table[block << 8]);
    }
    state.PauseTiming();
    dc->SelectFont(nullptr);
    font.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShiftJisWholeTable)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
