#pragma once
// The renderers that measure and draw runs of the Text library: per-character ABC widths for
// plain and double-byte text (no platform call while measuring once a block of 256 codes is in),
// the platform's character placement for complex scripts, and platform justification for
// right-to-left text outside the NT family. Every operation answers 1.
#include <cstdint>
#include <vector>

#include "platform/text/text_system.h"

class CTextFont;

struct TextPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Spreads extra pixels over the blank bytes of a text: each blank gets the integer part of an
// accumulated single-precision share. addTo(k) receives the pixels of the blank at byte k.
template <class AddTo>
void SpreadExtra(const char* text, std::int32_t bytes, char blank, std::int32_t extra,
                 AddTo addTo) {
  std::int32_t blanks = 0;
  for (std::int32_t i = 0; i < bytes; ++i) blanks += text[i] == blank;
  if (blanks == 0) return;
  const float share = float(extra) / float(blanks);
  float accumulated = 0;
  for (std::int32_t i = 0; i < bytes; ++i) {
    if (text[i] != blank) continue;
    accumulated += share;
    const auto whole = std::int32_t(accumulated);
    addTo(i, whole);
    accumulated -= float(whole);
  }
}

class CTextRenderer {
 public:
  explicit CTextRenderer(CTextFont* font) : m_Font(font) {}
  virtual ~CTextRenderer() = default;
  virtual std::int32_t Prepare(platform::IDeviceContext* dc) = 0;
  // The width of count characters (-1: all) from startByte of the bytes laid out with the extra;
  // the height of the font. A count of 0 leaves size untouched.
  virtual std::int32_t Measure(platform::IDeviceContext* dc, const char* text, std::int32_t bytes,
                               platform::TextSize* size, std::int32_t extra, std::int32_t startByte,
                               std::int32_t count) = 0;
  // Draws count characters of the text at the point.
  virtual std::int32_t Draw(platform::IDeviceContext* dc, const char* text, std::int32_t count,
                            TextPoint at, bool rightToLeft, std::int32_t extra) = 0;

 protected:
  // Bytes of count characters from text (-1: up to the terminator).
  std::int32_t BytesOf(const char* text, std::int32_t count) const;
  // Characters in the first bytes of text.
  std::int32_t CharsIn(const char* text, std::int32_t bytes) const;
  // Whether a measurement is over before it starts: a count of 0 leaves the size untouched, and
  // any other count over no bytes gives no width and the font's height (a strip-blank run of
  // blanks is such a range, and its line keeps its height).
  bool MeasuresNothing(std::int32_t bytes, std::int32_t count, platform::TextSize* size) const;

  CTextFont* m_Font;
};

class CAbcTextRenderer final : public CTextRenderer {
 public:
  using CTextRenderer::CTextRenderer;
  std::int32_t Prepare(platform::IDeviceContext* dc) override;
  std::int32_t Measure(platform::IDeviceContext* dc, const char* text, std::int32_t bytes,
                       platform::TextSize* size, std::int32_t extra, std::int32_t startByte,
                       std::int32_t count) override;
  std::int32_t Draw(platform::IDeviceContext* dc, const char* text, std::int32_t count,
                    TextPoint at, bool rightToLeft, std::int32_t extra) override;
  // One advance per byte: a double-byte character's lead slot 0 and its trail slot the advance.
  std::int32_t GetWidths(platform::IDeviceContext* dc, const char* text, std::int32_t bytes,
                         std::int32_t extra, bool rightToLeft, std::int32_t* advances);
  std::int32_t TableSize() const { return std::int32_t(m_Table.size()); }

 private:
  const platform::AbcWidth& Abc(platform::IDeviceContext* dc, std::uint32_t code);

  std::vector<platform::AbcWidth> m_Table;
  std::vector<bool> m_BlockFilled;  // per 256 codes
  std::vector<std::int32_t> m_Advances;
};

class CPlacementTextRenderer final : public CTextRenderer {
 public:
  using CTextRenderer::CTextRenderer;
  std::int32_t Prepare(platform::IDeviceContext* dc) override;
  std::int32_t Measure(platform::IDeviceContext* dc, const char* text, std::int32_t bytes,
                       platform::TextSize* size, std::int32_t extra, std::int32_t startByte,
                       std::int32_t count) override;
  std::int32_t Draw(platform::IDeviceContext* dc, const char* text, std::int32_t count,
                    TextPoint at, bool rightToLeft, std::int32_t extra) override;

  // Glyph and advance entries kept per byte of the text.
  static constexpr std::size_t kGlyphsPerByte = 3;
  // Placement buffers for a text of n bytes.
  struct Results {
    std::vector<char> outString;
    std::vector<std::uint32_t> order;
    std::vector<std::int32_t> dx;
    std::vector<char> classes;
    std::vector<std::uint16_t> glyphs;
    platform::GcpResults gcp;
  };
  std::int32_t Place(platform::IDeviceContext* dc, const char* text, std::int32_t bytes,
                     std::int32_t extra, bool rightToLeft, Results* results);

  std::uint32_t m_PlacementFlags = 0;
  bool m_GlyphShaping = false;

 private:
  // Kept with their storage from one run to the next.
  Results m_Results;
  std::vector<std::int32_t> m_CharOf;
};

class CJustifyTextRenderer final : public CTextRenderer {
 public:
  using CTextRenderer::CTextRenderer;
  std::int32_t Prepare(platform::IDeviceContext* dc) override { return 1; }
  std::int32_t Measure(platform::IDeviceContext* dc, const char* text, std::int32_t bytes,
                       platform::TextSize* size, std::int32_t extra, std::int32_t startByte,
                       std::int32_t count) override;
  std::int32_t Draw(platform::IDeviceContext* dc, const char* text, std::int32_t count,
                    TextPoint at, bool rightToLeft, std::int32_t extra) override;
};
