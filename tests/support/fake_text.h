/*
 * Gives the text renderers' tests a device context whose metrics are fixed and whose state
 * changes, measures and draws can be read back afterwards. Each Set call swaps in the new value
 * and returns the old one, and GetTextMetrics derives ascent and descent from m_Height. All width
 * queries go through Abc, so one entry in m_Abc changes extents, ABC widths and placement widths
 * alike. FakeTextSystem records the fonts and pixel targets it is asked for and hands out new
 * fonts and contexts that the caller owns.
 */
#pragma once
// A text service of fixed metrics for the tests: every character has ABC widths (0, 10, 0)
// unless a test sets others, the cell is 13 pixels and the average width 10. The context records
// what is drawn and counts the platform calls a renderer makes; the service hands out such
// contexts and fonts and keeps the targets it was asked for.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/text_system.h"

namespace texttest {

struct FakeFont : platform::IFont {
  // GetTextMetrics reports this character set while this font is selected.
  explicit FakeFont(std::uint32_t charSet = platform::ANSI_CHARSET) : m_CharSet(charSet) {}
  std::uint32_t m_CharSet;
};

struct DrawCall {
  std::int32_t x;
  std::int32_t y;
  std::uint32_t options;
  std::string bytes;  // or the glyph indices' low bytes with ETO_GLYPH_INDEX
  std::vector<std::int32_t> dx;
  platform::ColorRef colour;
  std::int32_t bkMode;
};

class FakeDeviceContext : public platform::IDeviceContext {
 public:
  std::int32_t SetMapMode(std::int32_t mode) override { return std::exchange(m_MapMode, mode); }
  std::int32_t GetMapMode() override { return m_MapMode; }
  std::uint32_t SetTextAlign(std::uint32_t a) override { return std::exchange(m_Align, a); }
  std::uint32_t GetTextAlign() override { return m_Align; }
  platform::ColorRef SetTextColor(platform::ColorRef c) override {
    return std::exchange(m_TextColour, c);
  }
  platform::ColorRef GetTextColor() override { return m_TextColour; }
  platform::ColorRef SetBkColor(platform::ColorRef c) override {
    return std::exchange(m_BkColour, c);
  }
  platform::ColorRef GetBkColor() override { return m_BkColour; }
  std::int32_t SetBkMode(std::int32_t mode) override { return std::exchange(m_BkMode, mode); }
  std::int32_t GetBkMode() override { return m_BkMode; }
  std::int32_t SetCodePage(std::int32_t page) override { return std::exchange(m_CodePage, page); }
  std::int32_t GetCodePage() override { return m_CodePage; }
  platform::IFont* SelectFont(platform::IFont* font) override {
    // A null font returns null and leaves the current font selected.
    if (!font) return nullptr;
    return std::exchange(m_Font, font);
  }
  platform::IFont* GetCurrentFont() override { return m_Font; }
  std::string GetTextFace() override { return "Fake"; }

  bool GetTextMetrics(platform::TextMetrics* tm) override {
    *tm = {};
    tm->height = m_Height;
    // With the default height of 13, ascent is 10 and descent 3.
    tm->ascent = m_Height - 3;
    tm->descent = 3;
    tm->aveCharWidth = m_Average;
    tm->breakChar = ' ';
    auto* fake = dynamic_cast<FakeFont*>(m_Font);
    // A selected font that is not a FakeFont reports character set 0.
    tm->charSet = std::uint8_t(fake ? fake->m_CharSet : 0);
    return true;
  }
  platform::AbcWidth Abc(std::uint32_t code) const {
    auto it = m_Abc.find(code);
    // Without an entry in m_Abc a character is {0, m_Advance, 0}, 10 wide by default.
    return it != m_Abc.end() ? it->second : platform::AbcWidth{0, std::uint32_t(m_Advance), 0};
  }
  bool GetCharAbcWidths(std::uint32_t first, std::uint32_t last,
                        platform::AbcWidth* widths) override {
    // Counted once per call, however many characters the range spans; widths must hold last -
    // first + 1 entries.
    ++m_AbcCalls;
    for (std::uint32_t code = first; code <= last; ++code) widths[code - first] = Abc(code);
    return true;
  }
  // Single bytes only: the renderer that asks is the single-byte one.
  bool GetTextExtentPoint32(const char* text, std::int32_t bytes,
                            platform::TextSize* size) override {
    std::int32_t width = 0;
    for (std::int32_t i = 0; i < bytes; ++i) {
      const platform::AbcWidth abc = Abc(std::uint8_t(text[i]));
      // Each byte adds a + b + c, so "ab" with default widths measures 20 by 13.
      width += abc.a + std::int32_t(abc.b) + abc.c;
    }
    *size = {width, m_Height};
    return true;
  }
  bool SetTextJustification(std::int32_t extra, std::int32_t breaks) override {
    m_Justifications.push_back({extra, breaks});
    return true;
  }
  bool ExtTextOut(std::int32_t x, std::int32_t y, std::uint32_t options, const platform::Rect*,
                  const void* text, std::int32_t count, const std::int32_t* dx) override {
    // The colour and background mode stored are those in force at the draw, so a test can check
    // what the renderer set before it.
    DrawCall call{x, y, options, {}, {}, m_TextColour, m_BkMode};
    for (std::int32_t i = 0; i < count; ++i) {
      // Glyph indices are 16-bit; only the low byte of each is kept.
      call.bytes.push_back(options & platform::ETO_GLYPH_INDEX
                               ? char(static_cast<const std::uint16_t*>(text)[i])
                               : static_cast<const char*>(text)[i]);
      if (dx) call.dx.push_back(dx[i]);
    }
    m_Draws.push_back(call);
    return true;
  }
  std::uint32_t GetFontLanguageInfo() override {
    ++m_LanguageInfoCalls;
    return m_LanguageInfo;
  }
  // One character per byte; m_SharedGlyph makes the second character share the first's glyph.
  std::uint32_t GetCharacterPlacement(const char* text, std::int32_t bytes, std::int32_t,
                                      platform::GcpResults* r, std::uint32_t) override {
    // The loop also stops at the glyph count the caller gave for its buffers.
    for (std::int32_t i = 0; i < bytes && std::uint32_t(i) < r->glyphCount; ++i) {
      // With m_SharedGlyph the second character points at glyph slot 0, writes no dx of its own,
      // and slot 0 keeps the first character's width.
      r->order[i] = std::uint32_t(m_SharedGlyph && i == 1 ? 0 : i);
      const platform::AbcWidth abc = Abc(std::uint8_t(text[i]));
      if (!(m_SharedGlyph && i == 1)) r->dx[r->order[i]] = abc.a + std::int32_t(abc.b) + abc.c;
      r->glyphs[i] = std::uint8_t(text[i]);
    }
    // Shrinks the count to the bytes placed, a negative byte count counting as 0: 8 slots for
    // "abc" leave 3.
    r->glyphCount = std::min(r->glyphCount, std::uint32_t(std::max(bytes, 0)));
    return 0;
  }

  std::int32_t m_MapMode = 1;
  std::uint32_t m_Align = 0;
  platform::ColorRef m_TextColour = 0;
  platform::ColorRef m_BkColour = 0xFFFFFF;
  std::int32_t m_BkMode = platform::OPAQUE;
  std::int32_t m_CodePage = 1252;
  FakeFont m_Stock;
  // The stock font stays selected until another is selected.
  platform::IFont* m_Font = &m_Stock;
  std::int32_t m_Height = 13;
  // Only aveCharWidth reads m_Average; character widths come from m_Advance and m_Abc.
  std::int32_t m_Average = 10;
  std::int32_t m_Advance = 10;
  std::map<std::uint32_t, platform::AbcWidth> m_Abc;
  std::uint32_t m_LanguageInfo = 0;
  bool m_SharedGlyph = false;
  int m_AbcCalls = 0;
  int m_LanguageInfoCalls = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> m_Justifications;
  std::vector<DrawCall> m_Draws;
};

class FakeTextSystem : public platform::ITextSystem {
 public:
  std::unique_ptr<platform::IFont> CreateFont(const platform::LogFont& font) override {
    m_Fonts.push_back(font);
    // The new font carries the requested character set, so once it is selected into a
    // FakeDeviceContext, GetTextMetrics reports that set.
    return std::make_unique<FakeFont>(font.charSet);
  }
  std::unique_ptr<platform::IDeviceContext> CreateDeviceContext(
      const platform::PixelTarget& target) override {
    m_Targets.push_back(target);
    // Each call makes a fresh context in its default state, and the system keeps no pointer to it.
    return std::make_unique<FakeDeviceContext>();
  }

  std::vector<platform::LogFont> m_Fonts;
  std::vector<platform::PixelTarget> m_Targets;
};

}  // namespace texttest
