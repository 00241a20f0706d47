// Right-to-left and complex scripts in the FreeType text service: Arabic letters take their
// joined forms, Hebrew runs right to left with its digits left to right, Thai marks stack on
// their bases, a character the face lacks comes from a face that has it, and the escapement and
// orientation of a font turn its text. Each test skips when the machine has no face for its
// script (scripts/install-deps installs them).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/text_system.h"
#include "support/text_canvas.h"

namespace {

using namespace platform;
using texttest::Canvas;

std::unique_ptr<IFont> MakeFont(std::uint32_t charSet, std::int32_t height = 24,
                                std::int32_t escapement = 0, std::int32_t orientation = 0) {
  LogFont font;
  font.faceName = "Arial";
  font.height = height;
  font.charSet = charSet;
  font.quality = 4;
  font.escapement = escapement;
  font.orientation = orientation;
  return TextSystem().CreateFont(font);
}

// The placement of a text: glyphs in visual order with their advances, and for each character
// the glyph that carries its advance.
struct Placement {
  std::vector<std::uint16_t> glyphs;
  std::vector<std::int32_t> dx;
  std::vector<std::uint32_t> order;
  std::uint32_t width = 0;
};

Placement Place(IDeviceContext& dc, const std::string& text, bool rightToLeft) {
  const std::size_t n = text.size();
  Placement p;
  p.glyphs.assign(3 * n, 0);
  p.dx.assign(3 * n, 0);
  p.order.assign(n, 0);
  std::vector<char> classes(n, 0);
  if (rightToLeft && n > 0) classes[0] = char(GCPCLASS_POSTBOUNDRTL);
  GcpResults results;
  results.order = p.order.data();
  results.dx = p.dx.data();
  results.glyphs = p.glyphs.data();
  results.classes = classes.data();
  results.glyphCount = std::uint32_t(3 * n);
  p.width =
      dc.GetCharacterPlacement(text.data(), std::int32_t(n), 0x100000, &results, GCP_CLASSIN) &
      0xFFFF;
  p.glyphs.resize(results.glyphCount);
  p.dx.resize(results.glyphCount);
  return p;
}

struct Scene {
  explicit Scene(std::uint32_t charSet, std::int32_t height = 24, std::int32_t escapement = 0,
                 std::int32_t orientation = 0)
      : font(MakeFont(charSet, height, escapement, orientation)), canvas(32, 0xFF00, 240, 160) {
    if (font) canvas.dc->SelectFont(font.get());
    canvas.dc->SetTextColor(Rgb(255, 255, 255));
    canvas.dc->SetBkMode(TRANSPARENT);
  }
  std::unique_ptr<IFont> font;
  Canvas canvas;
};

#define SKIP_WITHOUT_GLYPHS(scene, text, script)                               \
  do {                                                                         \
    ASSERT_TRUE((scene).font);                                                 \
    if (!texttest::HasGlyphs(*(scene).canvas.dc, text)) {                      \
      GTEST_SKIP() << "no face with " script " glyphs (scripts/install-deps)"; \
    }                                                                          \
  } while (0)

TEST(ComplexText, ArabicLettersTakeTheirJoinedFormsRightToLeft) {
  Scene scene(ARABIC_CHARSET);
  const std::string word = "\xC8\xED\xCA";  // beh, yeh, teh in code page 1256
  SKIP_WITHOUT_GLYPHS(scene, word, "Arabic");
  IDeviceContext& dc = *scene.canvas.dc;
  EXPECT_NE(dc.GetFontLanguageInfo() & GCP_REORDER, 0u);
  const Placement joined = Place(dc, word, true);
  ASSERT_EQ(joined.glyphs.size(), 3u);
  // The first letter is the rightmost glyph.
  EXPECT_EQ(joined.order, (std::vector<std::uint32_t>{2, 1, 0}));
  for (std::size_t i = 0; i < word.size(); ++i) {
    SCOPED_TRACE(i);
    const Placement alone = Place(dc, word.substr(i, 1), true);
    ASSERT_EQ(alone.glyphs.size(), 1u);
    // Initial, medial and final forms are other glyphs than the isolated letters.
    EXPECT_NE(joined.glyphs[joined.order[i]], alone.glyphs[0]);
  }
  // The glyphs drawn are those placed.
  dc.ExtTextOut(20, 20, ETO_GLYPH_INDEX, nullptr, joined.glyphs.data(),
                std::int32_t(joined.glyphs.size()), joined.dx.data());
  const Rect ink = scene.canvas.Differing(0);
  EXPECT_LT(ink.left, ink.right);
  EXPECT_LE(ink.right, 20 + std::int32_t(joined.width) + 2);
}

TEST(ComplexText, HebrewRunsRightToLeftWithItsDigitsLeftToRight) {
  Scene scene(HEBREW_CHARSET);
  const std::string text = "\xF9\xEC\xE5\xED 123";  // shin, lamed, vav, final mem; code page 1255
  SKIP_WITHOUT_GLYPHS(scene, text.substr(0, 4), "Hebrew");
  IDeviceContext& dc = *scene.canvas.dc;
  // Visually: 1 2 3, the blank, then the word from its last letter to its first.
  const Placement placed = Place(dc, text, true);
  EXPECT_EQ(placed.order, (std::vector<std::uint32_t>{7, 6, 5, 4, 3, 0, 1, 2}));

  // Drawn as a right-to-left reading with given advances: the same pixels as each character
  // drawn alone at its visual place.
  std::vector<std::int32_t> dx;
  for (char c : text) {
    AbcWidth abc;
    ASSERT_TRUE(dc.GetCharAbcWidths(std::uint8_t(c), std::uint8_t(c), &abc));
    dx.push_back(abc.a + std::int32_t(abc.b) + abc.c);
  }
  dc.ExtTextOut(20, 20, ETO_RTLREADING, nullptr, text.data(), std::int32_t(text.size()), dx.data());
  const std::vector<std::uint8_t> line = scene.canvas.pixels;
  scene.canvas.Clear();
  const std::size_t visual[] = {5, 6, 7, 4, 3, 2, 1, 0};
  std::int32_t x = 20;
  for (std::size_t i : visual) {
    dc.ExtTextOut(x, 20, 0, nullptr, &text[i], 1, nullptr);
    x += dx[i];
  }
  EXPECT_EQ(line, scene.canvas.pixels);
  EXPECT_LT(scene.canvas.Differing(0).left, scene.canvas.Differing(0).right);
}

TEST(ComplexText, LatinReadRightToLeftKeepsItsOrder) {
  Scene scene(ANSI_CHARSET);
  Canvas forward(32, 0xFF00, 240, 160);
  IDeviceContext& dc = *scene.canvas.dc;
  forward.dc->SelectFont(scene.font.get());
  forward.dc->SetTextColor(Rgb(255, 255, 255));
  forward.dc->SetBkMode(TRANSPARENT);
  // A right-to-left paragraph moves only the neutral mark at the end to the left.
  dc.ExtTextOut(20, 20, ETO_RTLREADING, nullptr, "ab!", 3, nullptr);
  TextSize mark;
  forward.dc->GetTextExtentPoint32("!", 1, &mark);
  forward.dc->ExtTextOut(20, 20, 0, nullptr, "!", 1, nullptr);
  forward.dc->ExtTextOut(20 + mark.cx, 20, 0, nullptr, "ab", 2, nullptr);
  EXPECT_EQ(scene.canvas.pixels, forward.pixels);
}

TEST(ComplexText, ThaiMarksStackOnTheirBase) {
  Scene scene(THAI_CHARSET, 40);
  const std::string base = "\xA1";             // ko kai
  const std::string toneOnly = "\xA1\xE8";     // ko kai, mai ek
  const std::string vowelOnly = "\xA1\xD5";    // ko kai, sara ii
  const std::string stacked = "\xA1\xD5\xE8";  // ko kai, sara ii, mai ek
  SKIP_WITHOUT_GLYPHS(scene, stacked, "Thai");
  IDeviceContext& dc = *scene.canvas.dc;
  auto inkOf = [&](const std::string& text) {
    scene.canvas.Clear();
    const Placement p = Place(dc, text, false);
    dc.ExtTextOut(40, 40, ETO_GLYPH_INDEX, nullptr, p.glyphs.data(), std::int32_t(p.glyphs.size()),
                  p.dx.data());
    return std::pair{p, scene.canvas.Differing(0)};
  };
  const auto [alone, baseInk] = inkOf(base);
  const auto [tone, toneInk] = inkOf(toneOnly);
  const auto [vowel, vowelInk] = inkOf(vowelOnly);
  const auto [both, stackedInk] = inkOf(stacked);
  // The marks take no room of their own: the cluster advances as its base.
  EXPECT_EQ(both.width, alone.width);
  EXPECT_EQ(tone.width, alone.width);
  for (std::uint32_t k : both.order) EXPECT_EQ(both.dx[k], both.dx[both.order[0]]);
  // Over a vowel the tone mark rises above it; over the bare base it sits lower.
  EXPECT_LT(stackedInk.top, vowelInk.top);
  EXPECT_LT(stackedInk.top, toneInk.top);
  EXPECT_LT(toneInk.top, baseInk.top);
  EXPECT_LE(stackedInk.right, baseInk.right + 2);
}

TEST(ComplexText, ACharacterTheFaceLacksComesFromAnotherFace) {
  Scene scene(ANSI_CHARSET, 20);
  IDeviceContext& dc = *scene.canvas.dc;
  dc.SetCodePage(932);
  const std::string face = dc.GetTextFace();
  const char kanji[] = "\x93\xFA";  // sun, in Shift-JIS
  const Placement placed = Place(dc, std::string("A") + kanji + "B", false);
  ASSERT_EQ(placed.glyphs.size(), 3u);
  if (placed.glyphs[1] == 0) GTEST_SKIP() << "no face with CJK glyphs (scripts/install-deps)";
  // The missing-glyph box of the face, for comparison.
  const std::uint16_t box = 0;
  dc.ExtTextOut(20, 20, ETO_GLYPH_INDEX, nullptr, &box, 1, nullptr);
  const std::vector<std::uint8_t> boxPixels = scene.canvas.pixels;
  scene.canvas.Clear();
  dc.ExtTextOut(20, 20, 0, nullptr, kanji, 2, nullptr);
  EXPECT_NE(scene.canvas.pixels, boxPixels);
  const Rect ink = scene.canvas.Differing(0);
  EXPECT_GE(ink.right - ink.left, 12);  // a full-width character at a 20-pixel cell
  AbcWidth abc;
  ASSERT_TRUE(dc.GetCharAbcWidths(0x93FA, 0x93FA, &abc));
  EXPECT_EQ(std::int32_t(abc.b), ink.right - ink.left);
  // The line around it measures as its parts, and the font stays the same face.
  TextSize line;
  TextSize a;
  TextSize b;
  TextSize k;
  dc.GetTextExtentPoint32(
      "A\x93\xFA"
      "B",
      4, &line);
  dc.GetTextExtentPoint32("A", 1, &a);
  dc.GetTextExtentPoint32("B", 1, &b);
  dc.GetTextExtentPoint32(kanji, 2, &k);
  EXPECT_EQ(line.cx, a.cx + k.cx + b.cx);
  EXPECT_EQ(dc.GetTextFace(), face);
}

TEST(ComplexText, EscapementAndOrientationTurnTheText) {
  struct Case {
    const char* name;
    std::int32_t escapement;
    std::int32_t orientation;
  };
  Scene level(ANSI_CHARSET);
  level.canvas.dc->SetTextAlign(TA_BASELINE);
  level.canvas.dc->ExtTextOut(40, 120, 0, nullptr, "Hello", 5, nullptr);
  const Rect flat = level.canvas.Differing(0);
  TextSize size;
  level.canvas.dc->GetTextExtentPoint32("Hello", 5, &size);
  const Case cases[] = {{"turned", 900, 900}, {"climbing", 900, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(ANSI_CHARSET, 24, c.escapement, c.orientation);
    IDeviceContext& dc = *scene.canvas.dc;
    dc.SetTextAlign(TA_BASELINE);
    TextSize turned;
    dc.GetTextExtentPoint32("Hello", 5, &turned);
    EXPECT_EQ(turned.cx, size.cx);  // measures are along the baseline
    dc.ExtTextOut(40, 140, 0, nullptr, "Hello", 5, nullptr);
    const Rect ink = scene.canvas.Differing(0);
    // The baseline runs up from the reference point.
    EXPECT_LE(ink.bottom, 141);
    EXPECT_GE(ink.bottom - ink.top, size.cx - 4);
    if (c.orientation == c.escapement) {
      // The level text's ink, a quarter turn counter-clockwise.
      EXPECT_NEAR(ink.right - ink.left, flat.bottom - flat.top, 1);
      EXPECT_NEAR(ink.bottom - ink.top, flat.right - flat.left, 1);
      EXPECT_NEAR(ink.left, 40 - (120 - flat.top), 1);  // the letters' tops face left
    } else {
      // Upright letters stacked: no wider than the widest letter.
      EXPECT_LT(ink.right - ink.left, flat.bottom - flat.top);
    }
  }
}

}  // namespace
