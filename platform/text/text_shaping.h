#pragma once
// Complex text for the FreeType text service: FriBidi resolves the bidirectional levels and the
// visual order of a line, HarfBuzz shapes each run of one level, script and face (joining
// forms, ligatures, marks placed on their bases), and characters the font lacks are shaped in
// the face of its fallback list that has them. Private to platform/.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/text/freetype_font.h"

namespace platform {

struct ShapedGlyph {
  FreeTypeFont* font = nullptr;
  std::uint32_t index = 0;
  // Whole pixels. A cluster's whole advance is on its leftmost glyph and the others advance by
  // 0; every glyph of a cluster is placed from the pen where its cluster starts, so that a new
  // advance for the cluster moves none of them.
  std::int32_t advance = 0;
  std::int32_t xOffset = 0;
  std::int32_t yOffset = 0;  // up
  bool startsCluster = true;
};

struct ShapedLine {
  std::vector<ShapedGlyph> glyphs;  // visual order, left to right
  // Per logical character: the leftmost glyph of its cluster.
  std::vector<std::uint32_t> glyphOfChar;
};

// Whether a line needs more than one glyph per character in logical order: a character that
// is written right to left, or that joins, combines or reorders.
bool NeedsShaping(std::span<const char32_t> text);

// rightToLeft: the paragraph's direction; reorder: resolve the levels, else the whole line is
// one left-to-right level.
void ShapeLine(FreeTypeFont& font, std::span<const char32_t> text, bool rightToLeft, bool reorder,
               ShapedLine* line);

}  // namespace platform
