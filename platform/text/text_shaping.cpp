/*
 * Turns one line of UTF-32 text into positioned glyphs for a FreeType font. ShapeLine resolves
 * bidirectional levels with ResolveLevels, splits the line with Itemize into runs of one level,
 * face and script, and orders those runs with VisualOrder. It then shapes each run with HarfBuzz
 * while a single 26.6 pen moves left to right across all runs. The glyphs land in ShapedLine in
 * visual order, and a last pass maps each logical character to the leftmost glyph of its cluster.
 * NeedsShaping separately answers whether a line has any character outside the
 * one-glyph-per-character case.
 */
#include "platform/text/text_shaping.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>

namespace platform {
namespace {

// True for the three Unicode mark categories; both NeedsShaping and Itemize use it to find
// combining characters.
bool IsMark(hb_unicode_general_category_t category) {
  return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

// Characters of these scripts take their neighbour's run.
bool IsShared(hb_script_t script) {
  return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// Scripts drawn one glyph per character in logical order.
bool IsSimple(hb_script_t script) {
  // Shared scripts count as simple here, so punctuation and digits alone never force shaping; any
  // script not listed does.
  switch (script) {
    case HB_SCRIPT_LATIN:
    case HB_SCRIPT_GREEK:
    case HB_SCRIPT_CYRILLIC:
    case HB_SCRIPT_ARMENIAN:
    case HB_SCRIPT_GEORGIAN:
    case HB_SCRIPT_HAN:
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA:
    case HB_SCRIPT_HANGUL:
    case HB_SCRIPT_BOPOMOFO:
      return true;
    default:
      return IsShared(script);
  }
}

// Floor division of 26.6 positions to whole pixels, rounding to the nearest.
std::int32_t Pixels(std::int64_t position) {
  // Example: 95 (about 1.48 px) gives (95 + 32) >> 6 = 1, and -33 gives -((33 + 31) >> 6) = -1;
  // the split at -32 keeps the rounding symmetric around zero.
  return std::int32_t(position >= -32 ? (position + 32) >> 6 : -((-position + 31) >> 6));
}

// A span of text[start, start + length) shaped in one HarfBuzz call; script stays a shared value
// only while every character so far has been shared.
struct Run {
  std::size_t start;
  std::size_t length;
  FriBidiLevel level;
  FreeTypeFont* font;
  hb_script_t script;
};

// The bidirectional levels of a line; trailing blanks and separators take the paragraph's.
void ResolveLevels(std::span<const char32_t> text, bool rightToLeft, bool reorder,
                   std::vector<FriBidiLevel>* levels) {
  const FriBidiLevel base = rightToLeft ? 1 : 0;
  // Without reorder every level is 0 whatever rightToLeft says, so the whole line shapes left to
  // right.
  levels->assign(text.size(), reorder ? base : 0);
  if (!reorder || text.empty()) return;
  const auto n = FriBidiStrIndex(text.size());
  // char32_t and FriBidiChar are both 32-bit code points, so the buffer is handed over without
  // copying.
  const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
  std::vector<FriBidiCharType> types(text.size());
  std::vector<FriBidiBracketType> brackets(text.size());
  fribidi_get_bidi_types(chars, n, types.data());
  fribidi_get_bracket_types(chars, n, types.data(), brackets.data());
  FriBidiParType direction = rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  // If FriBidi fails, every character falls back to the paragraph level rather than keeping
  // partial results.
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction,
                                          levels->data()) == 0) {
    levels->assign(text.size(), base);
    return;
  }
  bool trailing = true;
  // Walks backwards so that whitespace and isolates before a separator or the line end are reset
  // to the base level until the first other character is met.
  for (std::size_t i = text.size(); i-- > 0;) {
    const FriBidiCharType type = types[i];
    if (type == FRIBIDI_TYPE_SS || type == FRIBIDI_TYPE_BS) {
      trailing = true;
      (*levels)[i] = base;
    } else if (trailing && (FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(type) || FRIBIDI_IS_ISOLATE(type))) {
      (*levels)[i] = base;
    } else {
      trailing = false;
    }
  }
}

// Runs of one level, face and script, in logical order. A mark or a shared character stays in
// its neighbour's face when that face has it.
std::vector<Run> Itemize(FreeTypeFont& font, std::span<const char32_t> text,
                         const std::vector<FriBidiLevel>& levels) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  std::vector<Run> runs;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    const hb_script_t script = hb_unicode_script(unicode, c);
    const bool joins = IsShared(script) || IsMark(hb_unicode_general_category(unicode, c));
    // The face the font's Resolve answers for this character, before any preference for the
    // neighbouring run.
    FreeTypeFont* face = font.Resolve(c).font;
    if (!runs.empty()) {
      Run& run = runs.back();
      // A mark or shared character moves into the previous run's face when that face has a
      // non-zero glyph index for it, so it can join that run.
      if (joins && run.font != face && run.font->GlyphIndex(c) != 0) face = run.font;
      const bool sameScript = IsShared(script) || IsShared(run.script) || script == run.script;
      if (run.level == levels[i] && run.font == face && sameScript) {
        // A run begun by shared characters takes the first real script it meets, so later
        // characters of another script start a new run.
        if (IsShared(run.script)) run.script = script;
        ++run.length;
        continue;
      }
    }
    runs.push_back({i, 1, levels[i], face, script});
  }
  return runs;
}

// The runs in visual order: from the highest level down to the lowest odd one, every stretch
// at that level or above is reversed.
std::vector<std::size_t> VisualOrder(const std::vector<Run>& runs) {
  std::vector<std::size_t> order(runs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  int highest = 0;
  // 256 is above any level, so a line with no odd level reverses nothing.
  int lowestOdd = 256;
  for (const Run& run : runs) {
    highest = std::max(highest, int(run.level));
    if (run.level % 2 == 1) lowestOdd = std::min(lowestOdd, int(run.level));
  }
  // Example: run levels [0, 1, 1, 2] give highest 2 and lowestOdd 1; level 2 reverses run 3 alone,
  // level 1 reverses runs 1 to 3, giving order 0, 3, 2, 1.
  for (int level = highest; level >= lowestOdd && level > 0; --level) {
    for (std::size_t i = 0; i < order.size();) {
      if (runs[order[i]].level < level) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < order.size() && runs[order[end]].level >= level) ++end;
      std::reverse(order.begin() + std::ptrdiff_t(i), order.begin() + std::ptrdiff_t(end));
      i = end;
    }
  }
  return order;
}

}  // namespace

bool NeedsShaping(std::span<const char32_t> text) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  for (const char32_t c : text) {
    // Characters below 0x300 are passed without any lookup.
    if (c < 0x300) continue;
    const FriBidiCharType type = fribidi_get_bidi_type(c);
    if (FRIBIDI_IS_RTL(type) || FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type)) {
      return true;
    }
    if (IsMark(hb_unicode_general_category(unicode, c))) return true;
    if (!IsSimple(hb_unicode_script(unicode, c))) return true;
  }
  return false;
}

void ShapeLine(FreeTypeFont& font, std::span<const char32_t> text, bool rightToLeft, bool reorder,
               ShapedLine* line) {
  line->glyphs.clear();
  // Every character starts mapped to glyph 0, and an empty line returns with no glyphs.
  line->glyphOfChar.assign(text.size(), 0);
  if (text.empty()) return;
  std::vector<FriBidiLevel> levels;
  ResolveLevels(text, rightToLeft, reorder, &levels);
  const std::vector<Run> runs = Itemize(font, text, levels);
  std::vector<std::int32_t> firstGlyph(text.size(), -1);
  hb_buffer_t* buffer = hb_buffer_create();
  std::int64_t pen = 0;  // 26.6, from the line's left
  // Runs come in visual order, so pen only ever moves right and glyphs are appended left to right.
  for (const std::size_t r : VisualOrder(runs)) {
    const Run& run = runs[r];
    hb_buffer_clear_contents(buffer);
    // The whole text is passed as context with only the run as the item, so shaping can see
    // neighbours and cluster values are indices into text.
    hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()),
                        int(text.size()), unsigned(run.start), int(run.length));
    hb_buffer_set_direction(buffer, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // A shared script is left unset for hb_buffer_guess_segment_properties to fill in.
    if (!IsShared(run.script)) hb_buffer_set_script(buffer, run.script);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(run.font->HbFont(), buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    // A cluster's glyphs are placed from the pen where it starts; its whole advance goes on
    // its leftmost glyph, so that a character's advance is one entry.
    std::int64_t clusterPen = pen;
    std::size_t clusterGlyph = 0;
    for (unsigned k = 0; k < count; ++k) {
      const hb_glyph_info_t& info = infos[k];
      const hb_glyph_position_t& position = positions[k];
      const bool starts = k == 0 || infos[k - 1].cluster != info.cluster;
      if (starts) {
        clusterPen = pen;
        clusterGlyph = line->glyphs.size();
        // Only the first glyph seen for a cluster is recorded, which in visual order is its
        // leftmost one.
        if (info.cluster < text.size() && firstGlyph[info.cluster] < 0) {
          firstGlyph[info.cluster] = std::int32_t(clusterGlyph);
        }
      }
      ShapedGlyph glyph;
      glyph.font = run.font;
      glyph.index = info.codepoint;
      glyph.xOffset = Pixels(pen + position.x_offset) - Pixels(clusterPen);
      glyph.yOffset = Pixels(position.y_offset);
      glyph.startsCluster = starts;
      pen += position.x_advance;
      line->glyphs.push_back(glyph);
      // Rewritten on every glyph, so it ends as the cluster's whole advance; taking differences of
      // rounded pens makes the advances of a line sum to Pixels of the final pen, with no rounding
      // drift.
      line->glyphs[clusterGlyph].advance = Pixels(pen) - Pixels(clusterPen);
    }
  }
  hb_buffer_destroy(buffer);
  std::uint32_t current = 0;
  // Characters inside a cluster have no glyph of their own and take the value of the preceding
  // character in logical order.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (firstGlyph[i] >= 0) current = std::uint32_t(firstGlyph[i]);
    line->glyphOfChar[i] = current;
  }
}

}  // namespace platform
