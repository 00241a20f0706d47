#pragma once
// A font of the FreeType text service: one face sized by the GDI height rules, its rendered
// glyphs cached by index, a HarfBuzz font over the same face for shaping, and the faces that
// stand in for characters it lacks, taken in the order of fontconfig's sorted list for the same
// parameters. Private to platform/: the device contexts and the shaper share it.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/font_match.h"
#include "platform/text/text_system.h"

struct hb_font_t;
struct _FcFontSet;

namespace platform {

// The process's one FreeType library (fontconfig initialised with it); null when it failed.
FT_Library FreeTypeLibrary();

// One rendered glyph: coverage rows of width bytes, placed from the pen and the baseline, both
// turned by the font's orientation; the advance runs along the unturned baseline.
struct Glyph {
  std::int32_t left = 0;
  std::int32_t top = 0;  // rows above the baseline
  std::int32_t width = 0;
  std::int32_t rows = 0;
  std::int32_t advance = 0;
  std::vector<std::uint8_t> coverage;
};

class FreeTypeFont;

// A character's glyph in the face that has it.
struct FaceGlyph {
  FreeTypeFont* font = nullptr;
  std::uint32_t index = 0;  // 0: the missing-glyph shape of the font
};

class FreeTypeFont final : public IFont {
 public:
  FreeTypeFont(FT_Face face, const LogFont& font, const FaceFile& file);
  ~FreeTypeFont() override;

  const TextMetrics& Metrics() const { return m_Metrics; }
  const std::string& Family() const { return m_Family; }
  std::uint32_t CharSet() const { return m_CharSet; }
  // Tenths of a degree, counter-clockwise: the baseline's direction.
  std::int32_t Escapement() const { return m_Escapement; }
  bool HasKerning() const;
  // The lines under and through the text: rows from the baseline (down) and their height.
  struct Line {
    std::int32_t offset;
    std::int32_t height;
  };
  const std::vector<Line>& Lines() const { return m_Lines; }

  // The glyph index in this face alone; 0 when it lacks the character.
  std::uint32_t GlyphIndex(char32_t c);
  // This face's glyph, or that of the first face of the fallback list that has the character;
  // this face's missing-glyph shape when none has it.
  FaceGlyph Resolve(char32_t c);
  const Glyph* GlyphFor(char32_t c) {
    const FaceGlyph g = Resolve(c);
    return g.font->GlyphAt(g.index);
  }
  // Rendered once, then kept for the font's life.
  const Glyph* GlyphAt(std::uint32_t index);
  // Shaping with this face; advances are those of the rendered glyphs, in 26.6 pixels.
  hb_font_t* HbFont();

 private:
  FreeTypeFont* Fallback(char32_t c);

  FT_Face m_Face;
  LogFont m_Log;
  std::string m_Family;
  bool m_Embolden;
  bool m_Mono = false;
  std::uint32_t m_CharSet = 0;
  std::int32_t m_Escapement = 0;
  bool m_Transformed = false;
  FT_Matrix m_Transform{0x10000, 0, 0, 0x10000};
  double m_Em = 0;
  std::vector<Line> m_Lines;
  TextMetrics m_Metrics;
  std::array<std::unique_ptr<std::array<std::uint32_t, 256>>, 256> m_CharBlocks;
  std::vector<std::unique_ptr<Glyph>> m_Glyphs;
  hb_font_t* m_HbFont = nullptr;
  // The fallback list, read on the first character this face lacks; faces opened from it on
  // demand, and the answer for each character asked for.
  bool m_FallbackRead = false;
  _FcFontSet* m_FallbackList = nullptr;
  std::map<std::pair<std::string, int>, std::unique_ptr<FreeTypeFont>> m_FallbackFaces;
  std::map<char32_t, FreeTypeFont*> m_FallbackOf;
  bool m_IsFallback = false;
};

// A font for the parameters; null when no face can be found or opened.
std::unique_ptr<FreeTypeFont> MakeFreeTypeFont(const LogFont& font);

}  // namespace platform
