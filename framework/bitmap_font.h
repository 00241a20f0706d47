#pragma once
// The bitmap font built into the program: 256 glyphs of 8 x 16 pixels drawn in 10-pixel cells.
// One byte a glyph row from the top, bit 7 the leftmost pixel. Codes 1 to 254 have glyphs
// except the blank 32: ASCII, the Windows-1252 letters and common signs above 127, and the
// code's two hex digits in a box for the rest. 0, 32 and 255 are empty; rows 14 and 15 are
// empty in every glyph.
#include <cstdint>

struct CBitmapFont {
  std::uint32_t m_CellWidth;
  std::uint32_t m_GlyphHeight;
  std::uint8_t m_Glyphs[256][16];
};

extern const CBitmapFont BuiltinFont;
