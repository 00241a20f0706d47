// The print manager on a recording printer of 1000 x 2000 device pixels: t = 20, m = 40,
// u = 32; fonts are half their height wide per character.
#include "print/print_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>

#include "support/engine_folder.h"
#include "core/database.h"
#include "framework/log.h"
#include "platform/text/code_page.h"
#include "platform/picture/jpeg.h"
#include "support/debug_capture.h"
#include "support/fake_printer.h"

namespace {

using platform::Rect;
using printtest::Call;

// The exact line each refused job must log; the first test counts its occurrences, one per failed
// job.
constexpr char kNoPrinter[] = "CPrintManager \\ CreatePrinter : Aucune imprimante par défaut !";

class PrintManagerTest : public testing::Test {
 protected:
  // The log is cleared and switched on before the manager exists, so anything the constructor logs
  // is captured and each test starts from an empty log.
  void SetUp() override {
    ResetLog();
    SetLogSwitch(true);
    auto sources = std::make_unique<printtest::FakeSources>(&state);
    // The raw pointer is taken before ownership moves into the manager, so tests can keep filling
    // pictures, texts, base and screen. It stays valid only as long as the manager lives.
    this->sources = sources.get();
    manager = std::make_unique<CPrintManager>(std::move(sources));
  }
  void TearDown() override { ResetLog(); }

  // Keeps the recording order of the matching calls, which the layout tests rely on when they
  // index into the result.
  std::vector<Call> Calls(const std::string& what) const {
    std::vector<Call> found;
    std::copy_if(state.calls.begin(), state.calls.end(), std::back_inserter(found),
                 [&](const Call& c) { return c.what == what; });
    return found;
  }
  int Count(const std::string& what) const { return int(Calls(what).size()); }
  // The texts drawn, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Call& c : Calls("Text")) texts.push_back(c.text);
    return texts;
  }
  // Returns the first Text call whose text matches exactly, or null when there is none, so callers
  // assert non-null before dereferencing.
  const Call* TextCall(const std::string& text) const {
    for (const Call& c : state.calls) {
      if (c.what == "Text" && c.text == text) return &c;
    }
    return nullptr;
  }

  // A card with every part present. It prints a page only when the test has registered pic.jpg in
  // sources->pictures, as the missing-picture test shows.
  bool PrintAll() {
    return manager->PrintCard("Chapter", "Sub", "Title", "Body", "Caption", "Note", "pic.jpg");
  }

  // The sources hold the address of this object, so tests reset it by assignment, never by
  // replacing it, and the link survives.
  printtest::FakeState state;
  printtest::FakeSources* sources = nullptr;
  std::unique_ptr<CPrintManager> manager;
  testsupport::DebugCapture log;
};

// None of the five entries yields a usable printer. Each of the four jobs must return false, draw
// nothing, open nothing and log kNoPrinter once, which is four lines per entry.
TEST_F(PrintManagerTest, WithoutDefaultPrinterEveryJobFails) {
  for (const char* entry : {"", ",,,", "Fake,,", "Fake", ",drv,port"}) {
    state.entry = entry;
    // A fresh empty base each round gives the chapter and database jobs something to read; they
    // must still fail.
    CDataBase base;
    sources->base = &base;
    log.clear();
    EXPECT_FALSE(PrintAll()) << entry;
    EXPECT_FALSE(manager->PrintChapter(1, true)) << entry;
    EXPECT_FALSE(manager->PrintDatabase(false)) << entry;
    EXPECT_FALSE(manager->Screenshot()) << entry;
    EXPECT_TRUE(state.calls.empty()) << entry;
    EXPECT_TRUE(state.opened.empty()) << entry;
    std::size_t lines = 0;
    // The search restarts one byte after each hit, so every occurrence of the line is counted.
    for (std::size_t at = 0; (at = log.text().find(kNoPrinter, at)) != std::string::npos; ++at) {
      ++lines;
    }
    EXPECT_EQ(lines, 4u) << entry;
  }
}

TEST_F(PrintManagerTest, DefaultEntryIsSplitAtCommasAndBlanks) {
  // The name keeps its inner blank. Trailing blanks of "drv" are dropped, the empty field between
  // the commas is skipped, and the port ends at the next blank, so " extra" never reaches the
  // printer.
  state.entry = "My Printer,drv  ,, LPT1: extra";
  // The result is ignored because no picture is registered for pic.jpg. Only the two recorded
  // openings matter here.
  ASSERT_TRUE(PrintAll() || true);
  ASSERT_EQ(state.opened.size(), 2u);
  EXPECT_EQ(state.opened[0], "My Printer");
  EXPECT_EQ(state.opened[1], "drv|LPT1:");
}

// Each case makes opening the default printer fail at a different step. The table gives the line
// each step must log; the context failure alone logs nothing.
TEST_F(PrintManagerTest, EachOpeningFailureLogsItsLineAndPrintsNothing) {
  struct Case {
    void (*arrange)(printtest::FakeState&);
    const char* line;  // null: no message
  };
  const Case cases[] = {
      {[](printtest::FakeState& s) { s.openFails = true; },
       "Impossible d'ouvrir l'imprimante par défaut !"},
      {[](printtest::FakeState& s) { s.getFails = true; },
       "Impossible de récupérer les propriétés de l'imprimante par défaut !"},
      {[](printtest::FakeState& s) { s.setFails = true; },
       "Impossible de modifier les propriétés de l'imprimante par défaut !"},
      {[](printtest::FakeState& s) { s.contextFails = true; }, nullptr},
      {[](printtest::FakeState& s) { s.pictures = false; },
       "L'imprimante par défaut n'est pas capable d'imprimer une image !"},
  };
  for (const Case& c : cases) {
    // Resetting the whole state leaves exactly one failure flag set per case.
    state = {};
    c.arrange(state);
    log.clear();
    // A text-only card is refused as well as a picture.
    EXPECT_FALSE(manager->PrintCard(nullptr, nullptr, "Title", "Body", nullptr, nullptr, nullptr));
    // Besides the card, the screenshot is also refused, so no job gets past a failed opening.
    EXPECT_FALSE(manager->Screenshot());
    EXPECT_TRUE(state.calls.empty());
    // A failed opening leaves no device context behind.
    EXPECT_EQ(manager->Context(), nullptr);
    if (c.line) {
      EXPECT_NE(log.text().find(std::string("CPrintManager \\ CreatePrinter : ") + c.line),
                std::string::npos)
          << c.line;
    } else {
      EXPECT_EQ(log.text().find("CPrintManager"), std::string::npos);
    }
  }
}

// With every field reported, the job asks for colour, portrait and the quality set here. When the
// driver reports only colour, the other two keep the driver's own values, landscape and 600 in
// this state. One settings entry is recorded per job.
TEST_F(PrintManagerTest, OpeningAsksColourPortraitAndTheQualityOfReportedFields) {
  manager->SetQuality(platform::DMRES_HIGH);
  ASSERT_TRUE(manager->PrintCard(nullptr, nullptr, "T", "B", nullptr, nullptr, nullptr));
  ASSERT_EQ(state.settings.size(), 1u);
  EXPECT_EQ(state.settings[0].color, platform::DMCOLOR_COLOR);
  EXPECT_EQ(state.settings[0].orientation, platform::DMORIENT_PORTRAIT);
  EXPECT_EQ(state.settings[0].printQuality, platform::DMRES_HIGH);

  state.fields = platform::DM_COLOR;  // the driver reports only colour
  ASSERT_TRUE(manager->PrintCard(nullptr, nullptr, "T", "B", nullptr, nullptr, nullptr));
  EXPECT_EQ(state.settings[1].color, platform::DMCOLOR_COLOR);
  EXPECT_EQ(state.settings[1].orientation, platform::DMORIENT_LANDSCAPE);
  EXPECT_EQ(state.settings[1].printQuality, 600);
}

// Script values 0 to 3 map to the four presets -4 to -1. Any other value, such as 5, 7 or -1, maps
// to -1 and so reads back as 3. A positive quality like 600 reads back as 0.
TEST(PrintQuality, ScriptValuesMapBothWays) {
  struct Case {
    std::int32_t script;
    std::int16_t quality;
    std::int32_t readBack;
  };
  const Case cases[] = {{0, -4, 0}, {1, -3, 1}, {2, -2, 2}, {3, -1, 3},
                        {5, -1, 3}, {7, -1, 3}, {-1, -1, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(QualityFromScript(c.script), c.quality) << c.script;
    EXPECT_EQ(QualityToScript(QualityFromScript(c.script)), c.readBack) << c.script;
  }
  EXPECT_EQ(QualityToScript(-4), 0);
  EXPECT_EQ(QualityToScript(600), 0);
  // A manager built with a null state is never asked to print; it is only used to read its default
  // quality.
  EXPECT_EQ(CPrintManager(std::make_unique<printtest::FakeSources>(nullptr)).GetQuality(),
            platform::DMRES_MEDIUM);
}

// A link is '@', its digits and '[' ... ']'; the marker and brackets go and the label stays.
// Sixteen digits make the call return false and leave the text as it was. Stray '@', '[' and ']'
// are removed anywhere, and digits right after an '@' go with it ("1 @2 3[x]" gives "1  3x"),
// while other digits stay.
TEST(StripLinkMarkup, RemovesLinksAndStrayMarkers) {
  struct Case {
    std::string in;
    std::string out;
    bool ok;
  };
  const Case cases[] = {
      {"see @12[the well] now", "see the well now", true},
      {"@1234567890123456[x] y", "@1234567890123456[x] y", false},  // sixteen digits
      {"@123456789012345[x] y", "x y", true},                       // fifteen
      {"a @ b", "a  b", true},
      {"a [b] c ]d[", "a b c d", true},
      {"@@7[x]", "x", true},
      {"1 @2 3[x]", "1  3x", true},
      {"tail @", "tail ", true},
      {"plain 2026 text", "plain 2026 text", true},
  };
  // Code page 1252 is single-byte, so every byte is one character here.
  const platform::CodePage& page = platform::CodePage::Get(1252);
  for (const Case& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(StripLinkMarkup(text, page), c.ok) << c.in;
    EXPECT_EQ(text, c.out) << c.in;
  }
}

// Under code page 932, a byte that is the trail byte of a double-byte character is never taken for
// '@' or '['. A lone lead byte at the end is kept as one character without reading past the
// string.
TEST(StripLinkMarkup, DoubleByteCharactersStayWholeAndEndsAreSafe) {
  const platform::CodePage* sjis = platform::CodePage::Find(932);
  ASSERT_NE(sjis, nullptr);
  // 0x83 0x40 is one character whose trail byte is '@'; 0x81 0x5B ends in '['.
  std::string text = "\x83\x40 \x81\x5B @5[k]";
  ASSERT_TRUE(StripLinkMarkup(text, *sjis));
  EXPECT_EQ(text, "\x83\x40 \x81\x5B k");
  std::string lead = "ab\x83";  // a lead byte before the end counts as one character
  ASSERT_TRUE(StripLinkMarkup(lead, *sjis));
  EXPECT_EQ(lead, "ab\x83");
}

// A recording context of 1000 x 2000 writes its calls into calls; the font is created once and
// passed to FitText in every test.
class FitTextTest : public testing::Test {
 protected:
  // Font height 20: ten pixels a character; the box holds 10 characters a line, 2 lines.
  FitTextTest() : dc(1000, 2000, true, &calls) { font = dc.CreateFont(Font()); }
  static platform::LogFont Font() {
    platform::LogFont f;
    f.height = 20;
    return f;
  }
  std::vector<Call> calls;
  printtest::FakeContext dc;
  std::unique_ptr<platform::IPrintFont> font;
  const Rect box{0, 0, 100, 40};
  const platform::CodePage& page = platform::CodePage::Get(1252);
};

// For example, "aaaa bbbb cccc dddd eeee ffff" fills two 10-character lines with "aaaa bbbb" and
// "cccc dddd". The text before the blank at 19 still fits, but the next prefix would need a third
// line. So the cut is 19, and rest skips the blank to "eeee ffff".
TEST_F(FitTextTest, CutsAtTheLastBreakThatFits) {
  struct Case {
    const char* text;
    std::size_t length;
    const char* rest;  // null: none
  };
  // In the third case, "cccc" ends line two. The prefix before the blank at 17 still fits in two
  // lines, trailing blanks and tab included, so the cut is 17 and rest skips all four blanks.
  const Case cases[] = {
      {"short text", 10, nullptr},
      {"aaaa bbbb cccc dddd eeee ffff", 19, "eeee ffff"},  // two lines fit, not three
      {"aaaa bbbb cccc  \t dddddddddd x", 17, "dddddddddd x"},
      {"aaaa bbbb cccc dddddddddddddddddddd", 35, nullptr},  // the last word is never measured
      {"a\r\nb\r\nc d", 0, nullptr},                         // three lines before the first break
      {"", 0, nullptr},
  };
  for (const Case& c : cases) {
    // Both outputs are preset to junk, so the checks prove FitText wrote each of them, null
    // included.
    std::size_t length = 99;
    const char* rest = "unset";
    ASSERT_TRUE(FitText(c.text, dc, box, font.get(), page, &length, &rest));
    EXPECT_EQ(length, c.length) << c.text;
    if (c.rest) {
      ASSERT_NE(rest, nullptr) << c.text;
      EXPECT_STREQ(rest, c.rest) << c.text;
    } else {
      EXPECT_EQ(rest, nullptr) << c.text;
    }
  }
  // SelectFont returns the font it replaces. Null here means FitText restored the empty selection
  // it found.
  EXPECT_EQ(dc.SelectFont(nullptr), nullptr);  // the font was put back
}

// The cut of measuring the text before every blank, one measure a blank: the reference.
void FitByEveryBreak(const char* text, printtest::FakeContext& dc, const Rect& box,
                     std::size_t* length, const char** rest) {
  // The reference measures the prefix before every blank or tab, runs of blanks included, and
  // stops at the first prefix that overflows the box.
  const char* end = text + std::strlen(text);
  const char* lastBreak = nullptr;
  bool stopped = false;
  for (const char* p = text; p < end; ++p) {
    if (*p != ' ' && *p != '\t') continue;
    Rect measured = box;
    dc.DrawText(text, std::int32_t(p - text), &measured,
                platform::DT_CALCRECT | platform::DT_NOCLIP | platform::DT_WORDBREAK);
    if (measured.bottom > box.bottom) {
      stopped = true;
      break;
    }
    lastBreak = p;
  }
  *length = !stopped ? std::size_t(end - text) : lastBreak ? std::size_t(lastBreak - text) : 0;
  *rest = nullptr;
  // rest is set only when something overflowed after at least one fitting break. An overflow at
  // the first break gives length 0 and no rest.
  if (stopped && lastBreak) {
    *rest = lastBreak;
    while (**rest == ' ' || **rest == '\t') ++*rest;
  }
}

// The fixed seed makes the 300 texts repeatable. Each has up to 39 words of 1 to 12 letters,
// joined by blanks, tabs or line breaks, and is checked in a two-line box, a ten-line box and a
// wide one.
TEST_F(FitTextTest, CutsWhereMeasuringEveryBreakWouldAndMeasuresTheTextAFewTimesOnly) {
  std::mt19937 random(66);
  const char* const separators[] = {" ", " ", " ", "  \t ", "\r\n", "\t"};
  // Both the reference and FitText measure with this font selected. FitText puts the selection
  // back, so it holds across the loop.
  dc.SelectFont(font.get());
  for (int i = 0; i < 300; ++i) {
    std::string text;
    const int words = int(random() % 40);
    for (int w = 0; w < words; ++w) {
      text += std::string(1 + random() % 12, char('a' + w % 26));
      text += separators[random() % std::size(separators)];
    }
    for (const Rect& area : {box, Rect{0, 0, 100, 200}, Rect{0, 0, 300, 100}}) {
      std::size_t length = 0, expectedLength = 0;
      const char *rest = nullptr, *expectedRest = nullptr;
      FitByEveryBreak(text.c_str(), dc, area, &expectedLength, &expectedRest);
      ASSERT_TRUE(FitText(text.c_str(), dc, area, font.get(), page, &length, &rest));
      ASSERT_EQ(length, expectedLength) << text;
      ASSERT_EQ(rest, expectedRest) << text;
    }
  }
  // A body of 16,000 blanks, and one of 8,000 short words that all fit: the text is measured a
  // few times over, not once a blank.
  const std::string blanks = "a" + std::string(16000, ' ') + "b";
  std::string words;
  for (int w = 0; w < 8000; ++w) words += "ab ";
  for (const std::string& text : {blanks, words}) {
    // measuredBytes counts the bytes handed to the context for measuring. Measuring once per blank
    // would cost about 16,000 x 16,000 / 2 bytes for the first text, against a bound of 3 x
    // 16,002.
    dc.measuredBytes = 0;
    std::size_t length = 0;
    const char* rest = nullptr;
    ASSERT_TRUE(
        FitText(text.c_str(), dc, Rect{0, 0, 1000, 100000}, font.get(), page, &length, &rest));
    EXPECT_EQ(length, text.size());
    EXPECT_EQ(rest, nullptr);
    EXPECT_LE(dc.measuredBytes, 3 * text.size());
  }
}

TEST(ConvertToGrey, LumaInEveryChannelAndPaddingUntouched) {
  // Each 2-pixel row takes 8 bytes: 6 of pixels and 2 of padding, which Solid leaves at 0xEE and
  // which must come out unchanged.
  CPrintPicture picture = printtest::Solid(2, 2, 0, 0, 0);
  std::uint8_t* row0 = picture.m_Pixels.data();
  std::uint8_t* row1 = row0 + 8;
  const std::uint8_t white[3] = {255, 255, 255};
  const std::uint8_t blue[3] = {255, 0, 0};  // blue, green, red
  const std::uint8_t green[3] = {0, 255, 0};
  const std::uint8_t red[3] = {0, 0, 255};
  std::memcpy(row0, white, 3);
  std::memcpy(row0 + 3, blue, 3);
  std::memcpy(row1, green, 3);
  std::memcpy(row1 + 3, red, 3);
  // The results truncate: blue 255 gives 0.114 x 255 = 29.07, so 29; green gives 149.685, so 149;
  // red gives 76.245, so 76.
  ConvertToGrey(picture.m_Pixels.data(), 2, 2);
  const std::vector<std::uint8_t> expected = {255, 255, 255, 29, 29, 29, 0xEE, 0xEE,
                                              149, 149, 149, 76, 76, 76, 0xEE, 0xEE};
  EXPECT_EQ(picture.m_Pixels, expected);
}

// For six blues, every red and green pair is checked. Only the first byte of each pixel is
// compared against the single-precision sum truncated toward zero and clamped to 0..255.
TEST(ConvertToGrey, MatchesTheSinglePrecisionFormulaForEveryRedAndGreen) {
  for (int blue : {0, 1, 77, 128, 254, 255}) {
    CPrintPicture picture = printtest::Solid(256, 256, 0, 0, 0);
    // 256 pixels of 3 bytes are 768 bytes, already a multiple of four, so rows carry no padding.
    const std::size_t row = platform::BgrRowBytes(256);
    for (int r = 0; r < 256; ++r) {
      for (int g = 0; g < 256; ++g) {
        std::uint8_t* p = picture.m_Pixels.data() + row * r + g * 3;
        p[0] = std::uint8_t(blue);
        p[1] = std::uint8_t(g);
        p[2] = std::uint8_t(r);
      }
    }
    ConvertToGrey(picture.m_Pixels.data(), 256, 256);
    for (int r = 0; r < 256; ++r) {
      for (int g = 0; g < 256; ++g) {
        const float v = 0.299f * float(r) + 0.587f * float(g) + 0.114f * float(blue);
        const int expected = std::clamp(int(v), 0, 255);
        ASSERT_EQ(picture.m_Pixels[row * r + g * 3], expected) << r << "," << g << "," << blue;
      }
    }
  }
}

// The three layouts for W x H = 1000 x 2000.
TEST_F(PrintManagerTest, TextOnlyLayoutWithHeadings) {
  // With side margin t = 20 and top margin m = 40, the chapter fills 40..112 at font 72 and the
  // sub-chapter 112..172 at 56. The title starts 2m lower at 252 and takes 52. The body runs from
  // 304 + m = 344 down to 2000 - m = 1960 at font 40.
  ASSERT_TRUE(manager->PrintCard("Chapter", "Sub", "Title", "Body", nullptr, nullptr, nullptr));
  ASSERT_NE(TextCall("Chapter"), nullptr);
  EXPECT_EQ(TextCall("Chapter")->rect, (Rect{20, 40, 980, 112}));
  EXPECT_EQ(TextCall("Chapter")->flags,
            platform::DT_SINGLELINE | platform::DT_VCENTER | platform::DT_CENTER);
  EXPECT_EQ(TextCall("Chapter")->fontHeight, 72);
  EXPECT_EQ(TextCall("Sub")->rect, (Rect{20, 112, 980, 172}));
  EXPECT_EQ(TextCall("Sub")->fontHeight, 56);
  EXPECT_EQ(TextCall("Title")->rect, (Rect{20, 252, 980, 304}));
  EXPECT_EQ(TextCall("Title")->flags, platform::DT_SINGLELINE | platform::DT_VCENTER);
  EXPECT_EQ(TextCall("Title")->fontHeight, 52);
  EXPECT_EQ(TextCall("Body")->rect, (Rect{20, 344, 980, 1960}));
  EXPECT_EQ(TextCall("Body")->flags, platform::DT_WORDBREAK | platform::DT_NOCLIP);
  EXPECT_EQ(TextCall("Body")->fontHeight, 40);
  // One document and one page: a full white fill, a black frame, then the four texts in reading
  // order.
  const std::vector<std::string> order = {"StartDoc", "StartPage", "Fill", "Frame",   "Text",
                                          "Text",     "Text",      "Text", "EndPage", "EndDoc"};
  ASSERT_EQ(state.calls.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(state.calls[i].what, order[i]) << i;
  EXPECT_EQ(state.calls[0].text, "PrintCard");
  EXPECT_EQ(state.calls[2].rect, (Rect{0, 0, 1000, 2000}));
  EXPECT_EQ(state.calls[2].colour, 0xFFFFFFu);
  EXPECT_EQ(state.calls[3].colour, 0u);
  // Every font created for the card must carry the same face, weight, character set, quality and
  // pitch.
  for (const platform::LogFont& font : state.context->fonts) {
    EXPECT_EQ(font.faceName, "Arial");
    EXPECT_EQ(font.weight, 400);
    EXPECT_EQ(font.charSet, 238u);
    EXPECT_EQ(font.quality, 3u);
    EXPECT_EQ(font.pitchAndFamily, 2u);
  }
}

// The square picture is 632 wide, centred at (1000 - 632) / 2 = 184, and starts at 344, a margin
// under the title. The caption and note take one 32-high line each below it, and the body starts a
// margin lower at 1040 + 40 = 1080.
TEST_F(PrintManagerTest, PictureBesideTextLayout) {
  sources->pictures["pic.jpg"] = printtest::Solid(100, 100, 1, 2, 3);
  ASSERT_TRUE(PrintAll());
  const std::vector<Call> pictures = Calls("Picture");
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].rect, (Rect{184, 344, 816, 976}));
  // The digest matches the source's pixels, so a colour picture is drawn unaltered.
  EXPECT_EQ(pictures[0].text, printtest::Digest(sources->pictures["pic.jpg"].View()));
  EXPECT_EQ(Calls("Frame").back().rect, (Rect{184, 344, 816, 976}));
  EXPECT_EQ(TextCall("Caption")->rect, (Rect{184, 976, 816, 1008}));
  EXPECT_EQ(TextCall("Caption")->fontHeight, 28);
  EXPECT_EQ(TextCall("Note")->rect, (Rect{184, 1008, 816, 1040}));
  EXPECT_EQ(TextCall("Note")->flags, platform::DT_SINGLELINE | platform::DT_VCENTER);
  EXPECT_EQ(TextCall("Body")->rect, (Rect{20, 1080, 980, 1960}));
}

TEST_F(PrintManagerTest, PictureAloneIsCentredBetweenTheMargins) {
  sources->pictures["pic.jpg"] = printtest::Solid(100, 100, 1, 2, 3);
  ASSERT_TRUE(manager->PrintCard(nullptr, nullptr, nullptr, nullptr, "Caption", "Note", "pic.jpg"));
  // A = 1920; height 1920 - 32 - 128 = 1760, narrowed to 960 wide and so 960 high; moved down by
  // (1920 - 960 - 32 - 32) / 2 = 448.
  EXPECT_EQ(Calls("Picture")[0].rect, (Rect{20, 488, 980, 1448}));
  // The caption and note take one line of u = 32 each under the picture.
  EXPECT_EQ(TextCall("Caption")->rect, (Rect{20, 1448, 980, 1480}));
  EXPECT_EQ(TextCall("Note")->rect, (Rect{20, 1480, 980, 1512}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Caption", "Note"}));
}

// Scripts pass a missing caption as an empty text: it is a caption all the same, of one line, and
// the picture and the note stand where a caption puts them. Only no caption at all moves them.
TEST_F(PrintManagerTest, AnEmptyCaptionTakesItsLineAsAnyOther) {
  // With no headings the title fills 40..92, so a picture beside it starts at 92 + 40 = 132. The
  // note then sits under the caption's line at 796, or directly under the picture at 764 when
  // there is no caption.
  sources->pictures["pic.jpg"] = printtest::Solid(100, 100, 1, 2, 3);
  const struct {
    const char* what;
    const char* title;  // null: the picture alone
    const char* caption;
    Rect picture, note;
  } cases[] = {
      {"beside a text, a caption", "Title", "Caption", {184, 132, 816, 764}, {184, 796, 816, 828}},
      {"beside a text, an empty caption", "Title", "", {184, 132, 816, 764}, {184, 796, 816, 828}},
      {"beside a text, none", "Title", nullptr, {184, 132, 816, 764}, {184, 764, 816, 796}},
      {"alone, a caption", nullptr, "Caption", {20, 488, 980, 1448}, {20, 1480, 980, 1512}},
      {"alone, an empty caption", nullptr, "", {20, 488, 980, 1448}, {20, 1480, 980, 1512}},
      // Moved down by (1920 - 960 - 32) / 2 = 464.
      {"alone, none", nullptr, nullptr, {20, 504, 980, 1464}, {20, 1464, 980, 1496}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Calls are cleared each round, so Calls and TextCall see only this card.
    state.calls.clear();
    ASSERT_TRUE(manager->PrintCard(nullptr, nullptr, c.title, c.title != nullptr ? "Body" : nullptr,
                                   c.caption, "Note", "pic.jpg"));
    ASSERT_EQ(Count("Picture"), 1);
    EXPECT_EQ(Calls("Picture")[0].rect, c.picture);
    ASSERT_NE(TextCall("Note"), nullptr);
    EXPECT_EQ(TextCall("Note")->rect, c.note);
  }
}

// A 400 x 100 picture is capped at 960 wide, from 20 to 980, which leaves it 960 / 4 = 240 high,
// from 344 to 584.
TEST_F(PrintManagerTest, WidePictureIsShrunkToThePageBetweenMargins) {
  sources->pictures["pic.jpg"] = printtest::Solid(400, 100, 1, 2, 3);
  ASSERT_TRUE(PrintAll());
  EXPECT_EQ(Calls("Picture")[0].rect, (Rect{20, 344, 980, 584}));
}

// Sixty words of "abcd " make 299 characters. At 14 pixels a character, 632 holds nine words a
// line, so seven lines would be needed. The caption box stays at four lines of 32 (764 to 892),
// yet the whole caption goes to one draw call.
TEST_F(PrintManagerTest, LongCaptionGetsFourLinesAndIsDrawnInFull) {
  sources->pictures["pic.jpg"] = printtest::Solid(100, 100, 1, 2, 3);
  std::string caption;
  for (int i = 0; i < 60; ++i) caption += "abcd ";
  caption.pop_back();
  ASSERT_TRUE(
      manager->PrintCard(nullptr, nullptr, "Title", "Body", caption.c_str(), "Note", "pic.jpg"));
  ASSERT_NE(TextCall(caption), nullptr);
  EXPECT_EQ(TextCall(caption)->rect, (Rect{184, 764, 816, 892}));  // below the picture at 132
  EXPECT_EQ(TextCall("Note")->rect, (Rect{184, 892, 816, 924}));
}

TEST_F(PrintManagerTest, MissingPictureFileWithPicturesPrintsNoPage) {
  // An empty picture name finds no file. The document is opened and closed, but no page starts and
  // the card returns false.
  ASSERT_FALSE(manager->PrintCard("C", "S", "Title", "Body", "", "", ""));
  EXPECT_EQ(Count("StartPage"), 0);
  EXPECT_EQ(Count("StartDoc"), 1);
  EXPECT_EQ(Count("EndDoc"), 1);
  state.calls.clear();
  // The next text-only card prints normally, so the failed card left the manager usable.
  ASSERT_TRUE(manager->PrintCard("C", "S", "Title", "Body", nullptr, nullptr, nullptr));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"C", "S", "Title", "Body"}));
}

TEST_F(PrintManagerTest, BodyLinksAreStrippedAndLongBodiesStopAtTenPages) {
  // Links in the body are stripped before drawing, as StripLinkMarkup does above.
  ASSERT_TRUE(manager->PrintCard(nullptr, nullptr, "T", "see @12[the well] now", nullptr, nullptr,
                                 nullptr));
  EXPECT_NE(TextCall("see the well now"), nullptr);

  state.calls.clear();
  std::string body;
  // 6,000 words of "word " are 30,000 characters, far more than ten pages hold, so printing stops
  // after kMaxChunks pages.
  for (int i = 0; i < 6000; ++i) body += "word ";
  ASSERT_TRUE(manager->PrintCard(nullptr, nullptr, "T", body.c_str(), nullptr, nullptr, nullptr));
  EXPECT_EQ(Count("StartPage"), CPrintManager::kMaxChunks);
  const std::vector<Call> texts = Calls("Text");
  ASSERT_EQ(texts.size(), 11u);                         // the title and ten chunks
  EXPECT_EQ(texts[2].rect, (Rect{20, 40, 980, 1960}));  // the continuation box
  // The first page holds 45 lines of 9 words (the box from 132 to 1960, 40 high), the others 48.
  EXPECT_EQ(texts[1].text.size(), std::size_t(45 * 9 * 5 - 1));
  EXPECT_EQ(texts[2].text.size(), std::size_t(48 * 9 * 5 - 1));
}

TEST_F(PrintManagerTest, ChapterPrintsHeadingsOnTheFirstCardOfEachSubChapter) {
  CDataBase base;
  sources->base = &base;
  sources->texts = {{10, "Creatures"}, {30, "Birds"}, {31, "Fish"}, {100, "Heron"}, {101, "Owl"},
                    {200, "Pike"},     {900, "body"}, {901, "cap"}, {902, "note"}};
  base.AddChapter(1, 10);
  base.AddSubChapter(1, 5, 30);
  base.AddSubChapter(1, 3, 31);
  for (auto [card, sub] : {std::pair{100, 5}, {101, 5}, {200, 3}}) {
    CCardInfo info;
    info.m_Chapter = 1;
    info.m_SubChapter = sub;
    info.m_Title = card;
    info.m_Text1 = 900;
    info.m_Text2 = 901;
    info.m_Text3 = 902;
    // Card 101 names a picture that is never registered.
    info.m_Picture = card == 101 ? "missing.jpg" : "pic.jpg";
    base.AddCard(card, &info);
  }
  sources->pictures["pic.jpg"] = printtest::Solid(10, 10, 1, 2, 3);

  // With false, no caption or note is drawn and the unreadable picture of card 101 does not stop
  // its page. Each sub-chapter's first card repeats the chapter heading.
  ASSERT_TRUE(manager->PrintChapter(1, false));
  // Sub-chapters in ascending handle order: Fish (3), then Birds (5).
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Creatures", "Fish", "Pike", "body", "Creatures",
                                               "Birds", "Heron", "body", "Owl", "body"}));
  EXPECT_EQ(Calls("StartDoc")[0].text, "PrintChapter");

  state.calls.clear();
  log.clear();
  // With true, card 101 prints no page, so only Pike and Heron start one, yet the chapter still
  // succeeds.
  ASSERT_TRUE(manager->PrintChapter(1, true));  // true although card 101 printed no page
  EXPECT_EQ(Count("StartPage"), 2);
  // The card's missing page is not the log's: the chapter goes on without a line.
  EXPECT_EQ(log.text(), "");

  state.calls.clear();
  // An unknown chapter opens and closes a document with no page and returns false.
  EXPECT_FALSE(manager->PrintChapter(7, true));
  EXPECT_EQ(Count("StartDoc"), 1);
  EXPECT_EQ(Count("EndDoc"), 1);
  EXPECT_EQ(Count("StartPage"), 0);

  state.calls.clear();
  base.AddChapter(2, 10);  // no sub-chapters: nothing to print
  // The empty chapter 2 adds no page, so the database job prints the three pages of chapter 1
  // under its own document name.
  ASSERT_TRUE(manager->PrintDatabase(false));
  EXPECT_EQ(Calls("StartDoc")[0].text, "PrintDatabase");
  EXPECT_EQ(Count("StartPage"), 3);
}

// Each job written to a file for want of a printer tells the player where it is, once; a job
// sent to a printer says nothing.
TEST_F(PrintManagerTest, EachJobWrittenToAFileSaysWhereOnce) {
  CDataBase base;
  sources->base = &base;
  sources->texts = {{10, "Creatures"}, {30, "Birds"}, {100, "Heron"}, {900, "body"}};
  base.AddChapter(1, 10);
  base.AddSubChapter(1, 5, 30);
  CCardInfo info;
  info.m_Chapter = 1;
  info.m_SubChapter = 5;
  info.m_Title = 100;
  info.m_Text1 = 900;
  base.AddCard(100, &info);
  sources->pictures["pic.jpg"] = printtest::Solid(10, 10, 1, 2, 3);
  sources->screen = printtest::Solid(8, 6, 9, 8, 7);
  // Each job is run twice: once while the recording printer reports an output file, and once while
  // it reports none.
  const std::pair<const char*, std::function<bool()>> jobs[] = {
      {"card", [&] { return PrintAll(); }},
      {"chapter", [&] { return manager->PrintChapter(1, true); }},
      {"database", [&] { return manager->PrintDatabase(true); }},
      {"screenshot", [&] { return manager->Screenshot(); }},
  };
  const std::string file = "/home/player/Documents/Impression 3.pdf";
  const std::string line = "CPrintManager : document imprimé dans le fichier \"" + file + "\"";
  for (const auto& [what, job] : jobs) {
    SCOPED_TRACE(what);
    for (const bool toFile : {true, false}) {
      state.outputFile = toFile ? file : "";
      log.clear();
      ASSERT_TRUE(job());
      const std::string said = log.text();
      const std::size_t at = said.find(line);
      if (toFile) {
        ASSERT_NE(at, std::string::npos) << said;
        // Searching again after the first hit checks that the line appears exactly once.
        EXPECT_EQ(said.find("document imprim", at + line.size()), std::string::npos) << said;
      } else {
        EXPECT_EQ(said.find("document imprim"), std::string::npos) << said;
      }
    }
  }
}

TEST_F(PrintManagerTest, GreyscaleGreysPicturesOnly) {
  // A picture of pure blue (255, 0, 0 in blue-green-red order) greys to 29 in every channel, since
  // 0.114 x 255 truncates to 29. The texts are not checked, only the picture's pixels.
  sources->pictures["pic.jpg"] = printtest::Solid(3, 1, 255, 0, 0);
  manager->SetGreyscale(true);
  ASSERT_TRUE(PrintAll());
  EXPECT_EQ(Calls("Picture")[0].text, printtest::Digest(printtest::Solid(3, 1, 29, 29, 29).View()));
}

// The screenshot uses the full page with no margins. 800 x 600 scales to 1000 x 750, centred at
// (2000 - 750) / 2 = 625. 300 x 1000 scales to 600 x 2000, centred at (1000 - 600) / 2 = 200.
TEST_F(PrintManagerTest, ScreenshotKeepsProportionsAndTouchesTwoEdges) {
  struct Case {
    std::int32_t w, h;
    Rect rect;
  };
  const Case cases[] = {
      {800, 600, {0, 625, 1000, 1375}},  // wide: left and right
      {300, 1000, {200, 0, 800, 2000}},  // tall: top and bottom
  };
  for (const Case& c : cases) {
    state.calls.clear();
    sources->screen = printtest::Solid(c.w, c.h, 9, 8, 7);
    ASSERT_TRUE(manager->Screenshot());
    // No white fill here: the picture comes first and its frame is drawn on the same rectangle.
    const std::vector<std::string> order = {"StartDoc", "StartPage", "Picture",
                                            "Frame",    "EndPage",   "EndDoc"};
    ASSERT_EQ(state.calls.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(state.calls[i].what, order[i]);
    EXPECT_EQ(state.calls[0].text, "Screenshot");
    EXPECT_EQ(state.calls[2].rect, c.rect);
    EXPECT_EQ(state.calls[3].rect, c.rect);
  }
}

TEST_F(PrintManagerTest, ScreenshotOfAWindowWithoutAreaPrintsNothing) {
  // A zero width or height refuses the job before any call, so not even a document is started.
  for (auto [w, h] : {std::pair{0, 600}, {800, 0}, {0, 0}}) {
    state.calls.clear();
    sources->screen = CPrintPicture{{}, w, h};
    EXPECT_FALSE(manager->Screenshot());
    EXPECT_TRUE(state.calls.empty());
  }
}

TEST_F(PrintManagerTest, CreateReleasesThePrinter) {
  ASSERT_TRUE(manager->PrintCard(nullptr, nullptr, "T", "B", nullptr, nullptr, nullptr));
  // The context stays open after a job. Create releases it and returns true.
  EXPECT_NE(manager->Context(), nullptr);  // kept open until the next job
  EXPECT_TRUE(manager->Create());
  EXPECT_EQ(manager->Context(), nullptr);
}

// The engine's sources read a card's picture through the engine's file manager and JPEG reader.
class CorePrintPictures : public testsupport::EngineFolderTest {};

TEST_F(CorePrintPictures, PicturesComeBottomRowFirstAndOversizedHeadersAreRefusedUnmade) {
  // 6 x 4: the top two rows red, the bottom two blue, in blue-green-red order.
  constexpr std::uint32_t kWidth = 6, kHeight = 4;
  // The rows are stored top row first: the two upper rows set byte 2 of each pixel (red), the
  // lower two byte 0 (blue).
  std::vector<std::uint8_t> rows(kWidth * kHeight * 3, 0);
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < kWidth; ++x) rows[(y * kWidth + x) * 3 + (y < 2 ? 2 : 0)] = 255;
  const std::string jpeg = platform::JpegCompress(rows.data(), kWidth, kHeight, kWidth * 3,
                                                  platform::JpegColor::kBgr, 100);
  ASSERT_FALSE(jpeg.empty());
  // The same data with a frame header claiming 60000 x 60000 pixels.
  std::string huge = jpeg;
  const std::size_t frame = huge.find("\xff\xc0");
  ASSERT_NE(frame, std::string::npos);
  // The four bytes five past the frame marker are overwritten; the rest of the data is left
  // intact.
  huge.replace(frame + 5, 4, std::string("\xEA\x60\xEA\x60", 4));
  WriteData("PICT\\CARD.JPG", jpeg);
  WriteData("PICT\\HUGE.JPG", huge);
  WriteData("PICT\\TEXT.JPG", "no picture here");
  WriteData("PICT\\CUT.JPG", jpeg.substr(0, jpeg.size() / 2));

  const std::unique_ptr<CPrintSources> sources = NewEnginePrintSources();
  CPrintPicture picture;
  // ReadPicture returns rows bottom row first, in blue-green-red order, padded to BgrRowBytes.
  ASSERT_TRUE(sources->ReadPicture("PICT\\CARD.JPG", picture));
  EXPECT_EQ(picture.m_Width, 6);
  EXPECT_EQ(picture.m_Height, 4);
  const std::size_t row = platform::BgrRowBytes(6);
  ASSERT_EQ(picture.m_Pixels.size(), row * 4);
  // JPEG is lossy, so colours are checked as above 200 rather than exactly 255.
  EXPECT_GT(picture.m_Pixels[0], 200);            // bottom row first: blue
  EXPECT_GT(picture.m_Pixels[row * 3 + 2], 200);  // top row last: red

  // A picture that cannot be read is said by the reader's own line alone, with its status: the
  // oversized header by the reader's refusal, not a failed decoding.
  struct Refused {
    const char* file;
    const char* line;  // null: any "Jpg" status
  };
  for (const Refused& c : {Refused{"PICT\\HUGE.JPG", "Jpg -4\n"},
                           Refused{"PICT\\TEXT.JPG", nullptr}, Refused{"PICT\\CUT.JPG", nullptr}}) {
    // Only what the log gains during this read is compared.
    const std::size_t before = Log().size();
    CPrintPicture none;
    EXPECT_FALSE(sources->ReadPicture(c.file, none)) << c.file;
    // A refused picture leaves the output's pixels empty.
    EXPECT_TRUE(none.m_Pixels.empty()) << c.file;
    const std::string said = Log().substr(before);
    if (c.line != nullptr) {
      EXPECT_EQ(said, c.line) << c.file;
    } else {
      EXPECT_EQ(said.rfind("Jpg ", 0), 0u) << c.file << ": " << said;
      EXPECT_EQ(said.find('\n'), said.size() - 1) << c.file << ": " << said;
    }
  }
  CPrintPicture none;
  // A missing file fails quietly: nothing from LoadPicture appears anywhere in the log.
  EXPECT_FALSE(sources->ReadPicture("PICT\\NONE.JPG", none));
  EXPECT_TRUE(none.m_Pixels.empty());
  EXPECT_EQ(Log().find("LoadPicture"), std::string::npos) << Log();
}

}  // namespace
