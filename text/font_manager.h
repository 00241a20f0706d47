#pragma once
// The engine's fonts and the four text services over a surface: measure a text in a box, find
// where ranges of a text land, measure a text's height at a width, draw a text. Every service
// lays the text out again through the one layout object the manager owns (nothing is cached, so
// calls must not nest); the measuring ones run it with drawing off. Surfaces are reached through
// their device context; a surface without one skips the layout.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/text/text_system.h"
#include "text/text_layout.h"

class CDirectDrawSurface;

// One font of the table handed to the engine's start-up; the index in the table names the font.
struct FontDesc {
  const char* m_Face = nullptr;
  std::int32_t m_Height = 0;  // negative: the character height; positive: the cell height
  std::int32_t m_Weight = 0;
  std::uint8_t m_Italic = 0;
};

// One range of GetRunRects. As input m_Text points into the caller's text and m_Count is in
// characters; as output the record owns a copy of the laid-out part (m_Count bytes and a NUL).
struct TextRunRect {
  std::int32_t m_Value = 0;
  const char* m_Text = nullptr;
  std::int32_t m_Count = 0;  // not cut to 8 bits: a long link keeps its whole text
  platform::Rect m_Rect;
  std::unique_ptr<char[]> m_Copy;
};
using TextRunList = std::vector<TextRunRect>;

struct DrawTextParams {
  CDirectDrawSurface* m_Surface = nullptr;
  const char* m_Text = nullptr;
  std::int32_t m_Font = 0;
  const std::uint32_t* m_Colour = nullptr;  // ARGB; the alpha is ignored
  std::int32_t m_X = 0;
  std::int32_t m_Y = 0;
  std::int32_t m_Width = 0;
  std::int32_t m_Height = 0;
  std::int32_t m_HorizontalAlign = 0;  // 0 left, 1 right, 2 centre, 3 justify, 4 natural
  std::int32_t m_VerticalAlign = 0;    // 0 top, 1 bottom, 2 centre, 3 spread
  bool m_Relock = false;               // the caller holds the surface locked for its own drawing
};

// A rectangle of MeasureText: x, y, width, height in pixels, given and returned.
struct TextBox {
  std::int32_t m_X = 0;
  std::int32_t m_Y = 0;
  std::int32_t m_Width = 0;
  std::int32_t m_Height = 0;
};

class CFontManager {
 public:
  CFontManager() = default;
  virtual ~CFontManager();
  CFontManager(const CFontManager&) = delete;
  CFontManager& operator=(const CFontManager&) = delete;

  // Replaces every font; false when the layout refuses its start or a font cannot be made (the
  // fonts made so far stay).
  bool Create(std::uint8_t count, const FontDesc* fonts, std::int32_t charSet);
  void DeleteFonts();

  // Width or height -1, or one past the screen, stands for the screen's edge; with -1 the answer
  // is the laid-out text's bounding rectangle, right and bottom edges included.
  bool MeasureText(TextBox* box, CDirectDrawSurface* surface, const char* text, std::int32_t font,
                   std::int32_t horizontal, std::int32_t vertical, bool relock);
  // Replaces the input records by one output record per line each range landed on.
  bool GetRunRects(TextBox* box, CDirectDrawSurface* surface, const char* text, TextRunList* runs,
                   std::int32_t font, std::int32_t horizontal, std::int32_t vertical, bool relock);
  static void FreeRunTexts(TextRunList* runs);
  // The pixels from the first line's top to the last line's bottom; 0 for a refusal.
  std::int32_t GetTextHeight(std::int32_t width, CDirectDrawSurface* surface, const char* text,
                             std::int32_t font, std::int32_t horizontal, std::int32_t vertical,
                             bool relock, CTextLineRects* lines);
  bool DrawTextEx(const DrawTextParams& params);

  std::uint8_t GetFontCount() const { return m_FontCount; }
  CTextLayout& GetLayout() { return m_Layout; }

  // The screen whose edges a box may reach; the engine installs where it comes from, and without
  // one the screen is empty.
  struct ScreenSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
  };
  using ScreenSource = ScreenSize (*)();
  static void SetScreenSource(ScreenSource source);

  // Set by a scrolling caller right before DrawTextEx: drawing starts at that line of a previous
  // layout of the same text.
  std::int32_t m_FirstLine = 0;
  CTextLineRects* m_LineList = nullptr;
  // Lines of the last GetTextHeight.
  std::int32_t m_LineCount = -1;

 private:
  static ScreenSource s_ScreenSource;

  bool Refused(std::int32_t font, const char* text) const;
  // A box side as a caller computes it (a position plus a size), wide enough for any sum.
  struct BoxSides {
    std::int64_t left, top, right, bottom;
  };
  // Box, alignments and text of the next layout. The sides are kept within the layout's range,
  // where its sums of sides and margins stay 32-bit: a box of a script's absurd size (NaN, 1e30)
  // lays its text out at that range's edge, never into an overflow.
  void Prepare(const BoxSides& box, std::int32_t horizontal, std::int32_t vertical,
               const char* text);
  // Unlocks for the device context when asked, lays out with the font, relocks; false when the
  // surface gave no device context.
  bool RunLayout(CDirectDrawSurface* surface, std::int32_t font, bool relock, CTextLineRects* lines,
                 CTextRegions* regions);

  std::uint8_t m_FontCount = 0;
  std::vector<std::unique_ptr<platform::IFont>> m_Fonts;
  CTextLayout m_Layout;
  std::int32_t m_CharSet = 0;
};
