/*
 * Finds font faces through fontconfig and turns them into sized FreeType fonts whose rendered
 * glyphs are cached. PatternFor builds a query from a LogFont's family, weight, slant and
 * language, and MatchFace picks a file from it. OpenFont opens that file, and the FreeTypeFont
 * constructor derives GDI-style metrics, the size request, a slant and rotation matrix, and
 * underline and strikeout lines. Characters go through Resolve: GlyphIndex caches code point
 * lookups, and Fallback walks fontconfig's sorted list for a face that has a missing character,
 * remembering each answer. GlyphAt renders each index once into coverage bytes, and HbFont gives
 * HarfBuzz those same rendered advances.
 */
#include "platform/text/freetype_font.h"

#include <fontconfig/fontconfig.h>
#include <hb-ft.h>
#include <hb.h>

#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace platform {

FT_Library FreeTypeLibrary() {
  // A function-local static, so fontconfig and FreeType are initialised once, on the first call; a
  // failed FT_Init_FreeType leaves null, which every caller tests.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    FcInit();
    FT_Init_FreeType(&made);
    return made;
  }();
  return library;
}

namespace {

// The fontconfig language of a character set; null for none.
const char* LanguageOf(std::uint32_t charSet) {
  struct Row {
    std::uint32_t charSet;
    const char* lang;
  };
  static constexpr Row kLanguages[] = {
      {SHIFTJIS_CHARSET, "ja"},  {HANGUL_CHARSET, "ko"},         {JOHAB_CHARSET, "ko"},
      {GB2312_CHARSET, "zh-cn"}, {CHINESEBIG5_CHARSET, "zh-tw"}, {GREEK_CHARSET, "el"},
      {TURKISH_CHARSET, "tr"},   {VIETNAMESE_CHARSET, "vi"},     {HEBREW_CHARSET, "he"},
      {ARABIC_CHARSET, "ar"},    {BALTIC_CHARSET, "lt"},         {RUSSIAN_CHARSET, "ru"},
      {THAI_CHARSET, "th"},      {EASTEUROPE_CHARSET, "hu"},
  };
  for (const Row& row : kLanguages) {
    // The first row with the character set wins; sets not listed give no language constraint.
    if (row.charSet == charSet) return row.lang;
  }
  return nullptr;
}

// The pattern fontconfig matches and sorts for a font's parameters.
FcPattern* PatternFor(const LogFont& font, bool withFamily) {
  FcPattern* pattern = FcPatternCreate();
  // Only the first MatchFace attempt and the fallback sort name the family, so the second attempt
  // is chosen by weight, slant and language alone.
  if (withFamily && !font.faceName.empty()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.faceName.c_str()));
  }
  // A weight of 0 or less means normal (400); anything else is clamped to the OpenType range
  // before fontconfig converts it to its own scale.
  const int weight = font.weight > 0 ? std::clamp(font.weight, 1, 1000) : 400;
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (const char* lang = LanguageOf(font.charSet)) {
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  }
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Configuration rules and then defaults must be applied before FcFontMatch or FcFontSort see the
  // pattern.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

// Only the file is required; index, embolden and family fall back to 0, false and an empty name
// when the match lacks them.
bool FileOf(FcPattern* match, FaceFile* found) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return false;
  FcChar8* family = nullptr;
  int index = 0;
  FcBool embolden = FcFalse;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
  FcPatternGetString(match, FC_FAMILY, 0, &family);
  found->path = reinterpret_cast<const char*>(file);
  found->index = index;
  found->embolden = embolden == FcTrue;
  found->family = family ? reinterpret_cast<const char*>(family) : "";
  return true;
}

std::unique_ptr<FreeTypeFont> OpenFont(const LogFont& font, const FaceFile& file) {
  FT_Face face = nullptr;
  if (!FreeTypeLibrary() ||
      FT_New_Face(FreeTypeLibrary(), file.path.c_str(), file.index, &face) != 0) {
    return nullptr;
  }
  // With the Unicode charmap selected, GlyphIndex can pass code points straight to
  // FT_Get_Char_Index.
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  return std::make_unique<FreeTypeFont>(face, font, file);
}

// Marks an unfilled slot in a GlyphIndex block, so that index 0, the missing glyph, can itself be
// cached.
constexpr std::uint32_t kNoGlyph = 0xFFFFFFFF;
constexpr std::uint32_t kNonAntialiasedQuality = 3;

// HarfBuzz takes its advances from the rendered glyphs, so that shaped and unshaped text of
// one font measure alike.
hb_position_t RenderedAdvance(hb_font_t*, void* font, hb_codepoint_t glyph, void*) {
  // Rendered advances are whole pixels; multiplying by 64 gives the 26.6 units HarfBuzz expects.
  return static_cast<FreeTypeFont*>(font)->GlyphAt(glyph)->advance * 64;
}

hb_font_funcs_t* AdvanceFuncs() {
  // Built once and made immutable so every font's HarfBuzz object can share it.
  static hb_font_funcs_t* funcs = [] {
    hb_font_funcs_t* made = hb_font_funcs_create();
    hb_font_funcs_set_glyph_h_advance_func(made, RenderedAdvance, nullptr, nullptr);
    hb_font_funcs_make_immutable(made);
    return made;
  }();
  return funcs;
}

}  // namespace

FreeTypeFont::FreeTypeFont(FT_Face face, const LogFont& font, const FaceFile& file)
    : m_Face(face), m_Log(font), m_Family(file.family), m_Embolden(file.embolden) {
  // A units-per-em of 0 is replaced by 2048 so the scale below never divides by zero.
  const double upem = face->units_per_EM ? face->units_per_EM : 2048;
  double ascent = face->ascender;
  double descent = -face->descender;
  double average = 0;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    // The Windows ascent and descent are preferred when they sum above zero; otherwise the
    // hhea-derived values stay.
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      ascent = os2->usWinAscent;
      descent = os2->usWinDescent;
    }
    average = os2->xAvgCharWidth;
  }
  if (ascent + descent <= 0) ascent = upem, descent = 0;
  const std::int32_t height = font.height != 0 ? font.height : 16;
  // A positive height is the whole cell and a negative one the em. For 16 with upem 1000, ascent
  // 900 and descent 300: em = 16000/1200 ≈ 13.33, ascent 12, height 16, descent 4, internal
  // leading 16 − 13 = 3. For −16: em 16, ascent round(14.4) = 14, height 14 + round(4.8) = 19.
  const double em = height > 0 ? height * upem / (ascent + descent) : -double(height);
  m_Em = em;
  const double scale = em / upem;
  m_Metrics.ascent = std::int32_t(std::lround(ascent * scale));
  m_Metrics.height =
      height > 0 ? height : m_Metrics.ascent + std::int32_t(std::lround(descent * scale));
  m_Metrics.descent = m_Metrics.height - m_Metrics.ascent;
  m_Metrics.internalLeading = std::max(0, m_Metrics.height - std::int32_t(std::lround(em)));
  m_Metrics.weight = font.weight > 0 ? font.weight : 400;
  m_Metrics.italic = font.italic ? 1 : 0;
  m_Metrics.pitchAndFamily = std::uint8_t(font.pitchAndFamily);
  // DEFAULT_CHARSET is reported as ANSI_CHARSET.
  m_CharSet = font.charSet == DEFAULT_CHARSET ? ANSI_CHARSET : font.charSet;
  m_Metrics.charSet = std::uint8_t(m_CharSet);
  m_Metrics.firstChar = 0x20;
  m_Metrics.lastChar = 0xFF;
  m_Metrics.defaultChar = 0x1F;
  m_Metrics.breakChar = 0x20;

  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
  // The em is requested in 26.6 units, with width equal to height until a width is asked for.
  request.height = FT_Long(std::lround(em * 64));
  request.width = request.height;
  FT_Request_Size(face, &request);
  // The natural width is the OS/2 average width scaled to pixels; without it, the advance of 'x'
  // at this size, at least 1.
  const std::int32_t natural = average > 0 ? std::int32_t(std::lround(average * scale))
                                           : std::max(1, GlyphFor('x')->advance);
  if (font.width > 0 && natural > 0) {
    // The horizontal size is stretched by width/natural: with em 13.33, width 10 and natural 7,
    // the x size becomes about 19.05 pixels.
    request.width = FT_Long(std::lround(em * 64 * font.width / natural));
    FT_Request_Size(face, &request);
    // Glyphs measured at the unstretched size, such as 'x' above, are dropped.
    m_Glyphs.clear();
  }
  // Glyphs are turned by the orientation after a synthetic slant; the transform is set only
  // while a glyph renders, so that advances and shaping see the upright face.
  double shear = 0;
  // A synthetic slant of 0x3800/65536 = 0.21875 is applied only when the face has no italic style
  // of its own.
  if (font.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) shear = 0x3800 / 65536.0;
  const double angle = (font.orientation % 3600) * std::numbers::pi / 1800.0;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  auto fixed = [](double v) { return FT_Fixed(std::lround(v * 65536.0)); };
  // FreeType's xx, xy, yx, yy for the rotation times the shear [1, shear; 0, 1].
  m_Transform = {fixed(c), fixed(c * shear - s), fixed(s), fixed(s * shear + c)};
  m_Transformed = shear != 0 || font.orientation % 3600 != 0;
  m_Escapement = font.escapement % 3600;
  // Glyphs rendered before the transform and render mode were known are dropped so that GlyphAt
  // renders them again.
  m_Glyphs.clear();
  m_Mono = font.quality == kNonAntialiasedQuality;
  // Lines under and through the text, from the face's underline record.
  const double thickness = face->underline_thickness > 0 ? face->underline_thickness * scale : 1;
  const std::int32_t lineHeight = std::max(1, std::int32_t(std::lround(thickness)));
  if (font.underline) {
    // The underline position is negative below the baseline in font units, so negating gives rows
    // down, at least 1.
    const std::int32_t below =
        std::max(1, std::int32_t(std::lround(-face->underline_position * scale)));
    // Capped so the line's bottom stays within the descent.
    m_Lines.push_back({std::min(below, m_Metrics.descent - lineHeight), lineHeight});
  }
  if (font.strikeOut) {
    // A negative offset is above the baseline: 0.3 em up.
    m_Lines.push_back({-std::int32_t(std::lround(em * 0.3)), lineHeight});
  }
  m_Metrics.aveCharWidth = font.width > 0 ? font.width : std::max(1, natural);
  // The face's max advance scaled by the current x scale, from 26.6 to whole pixels.
  m_Metrics.maxCharWidth =
      std::int32_t(FT_MulFix(face->max_advance_width, face->size->metrics.x_scale) >> 6);
}

FreeTypeFont::~FreeTypeFont() {
  // The HarfBuzz font is destroyed and the fallback faces are cleared before FT_Done_Face releases
  // this font's face.
  if (m_HbFont) hb_font_destroy(m_HbFont);
  if (m_FallbackList) FcFontSetDestroy(m_FallbackList);
  m_FallbackFaces.clear();
  FT_Done_Face(m_Face);
}

bool FreeTypeFont::HasKerning() const {
  if (FT_HAS_KERNING(m_Face)) return true;
  FT_ULong length = 0;  // a null buffer with a length of 0 asks for the length only
  // A GPOS table of nonzero length counts as kerning even without a kern table.
  return FT_Load_Sfnt_Table(m_Face, FT_MAKE_TAG('G', 'P', 'O', 'S'), 0, nullptr, &length) == 0 &&
         length > 0;
}

std::uint32_t FreeTypeFont::GlyphIndex(char32_t c) {
  // Characters beyond U+FFFF are looked up each time, uncached.
  if (c >= 0x10000) return FT_Get_Char_Index(m_Face, c);
  // 256 blocks of 256 slots made on demand: U+3042 uses block 0x30, slot 0x42.
  auto& block = m_CharBlocks[c >> 8];
  if (!block) {
    block = std::make_unique<std::array<std::uint32_t, 256>>();
    block->fill(kNoGlyph);
  }
  std::uint32_t& slot = (*block)[c & 0xFF];
  if (slot == kNoGlyph) slot = FT_Get_Char_Index(m_Face, c);
  return slot;
}

FaceGlyph FreeTypeFont::Resolve(char32_t c) {
  const std::uint32_t index = GlyphIndex(c);
  // Fallback is skipped when the glyph exists, when this font is itself a fallback (so no chains
  // form), and for control characters below 0x20.
  if (index != 0 || m_IsFallback || c < 0x20) return {this, index};
  FreeTypeFont* other = Fallback(c);
  if (!other) return {this, 0};
  return {other, other->GlyphIndex(c)};
}

FreeTypeFont* FreeTypeFont::Fallback(char32_t c) {
  if (auto known = m_FallbackOf.find(c); known != m_FallbackOf.end()) return known->second;
  // The entry is created as null first, so a search that finds nothing is also remembered.
  FreeTypeFont*& answer = m_FallbackOf[c];
  if (!m_FallbackRead) {
    m_FallbackRead = true;
    FcPattern* pattern = PatternFor(m_Log, true);
    FcResult result = FcResultNoMatch;
    // The list is sorted and trimmed once per font, with the family included, and is reused for
    // every later missing character.
    m_FallbackList = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
  }
  if (!m_FallbackList) return answer;
  for (int i = 0; i < m_FallbackList->nfont; ++i) {
    FcPattern* candidate = m_FallbackList->fonts[i];
    FcCharSet* chars = nullptr;
    if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &chars) != FcResultMatch ||
        !FcCharSetHasChar(chars, c)) {
      continue;
    }
    FaceFile file;
    if (!FileOf(candidate, &file)) continue;
    // Faces are shared per file and index across all characters that need them; one that fails to
    // open leaves a null entry and is tried again for later characters.
    auto& face = m_FallbackFaces[{file.path, file.index}];
    if (!face) {
      // The stand-in draws at this font's em, whatever its own proportions.
      LogFont log = m_Log;
      // A negative height is the em under the constructor's rule, so the fallback draws at this
      // font's em.
      log.height = -std::max<std::int32_t>(1, std::int32_t(std::lround(m_Em)));
      log.width = 0;
      log.faceName = file.family;
      face = OpenFont(log, file);
      if (!face) continue;
      face->m_IsFallback = true;
    }
    // A face whose charset claims the character but whose charmap lacks it is passed over.
    if (face->GlyphIndex(c) == 0) continue;
    answer = face.get();
    break;
  }
  return answer;
}

const Glyph* FreeTypeFont::GlyphAt(std::uint32_t index) {
  // Out-of-range indices render as the missing glyph, index 0.
  if (index >= std::uint32_t(m_Face->num_glyphs)) index = 0;
  // The cache is sized lazily, so the constructor's clears only need to empty it.
  if (m_Glyphs.empty()) m_Glyphs.resize(std::size_t(m_Face->num_glyphs));
  std::unique_ptr<Glyph>& slot = m_Glyphs[index];
  if (slot) return slot.get();
  // The slot exists before loading, so a glyph that fails to load or render is cached with
  // whatever fields were set.
  slot = std::make_unique<Glyph>();
  // The transform is set only around the load, leaving the face upright for advances and shaping.
  if (m_Transformed) FT_Set_Transform(m_Face, &m_Transform, nullptr);
  const FT_Error loaded = FT_Load_Glyph(m_Face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
  if (m_Transformed) FT_Set_Transform(m_Face, nullptr, nullptr);
  if (loaded != 0) return slot.get();
  FT_GlyphSlot g = m_Face->glyph;
  // Synthetic bold applies when fontconfig asks for it, or for weights of 600 and up on a face not
  // already bold.
  if (m_Embolden || (m_Metrics.weight >= 600 && !(m_Face->style_flags & FT_STYLE_FLAG_BOLD))) {
    FT_GlyphSlot_Embolden(g);
  }
  // The slot's advance is turned with the glyph; the metrics are not.
  slot->advance = std::int32_t(((m_Transformed ? g->metrics.horiAdvance : g->advance.x) + 32) >> 6);
  if (FT_Render_Glyph(g, m_Mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) {
    return slot.get();
  }
  const FT_Bitmap& bitmap = g->bitmap;
  slot->left = g->bitmap_left;
  slot->top = g->bitmap_top;
  slot->width = std::int32_t(bitmap.width);
  slot->rows = std::int32_t(bitmap.rows);
  slot->coverage.resize(std::size_t(slot->width) * std::size_t(slot->rows));
  for (std::int32_t y = 0; y < slot->rows; ++y) {
    // Pitch is signed in FreeType, so each row offset is a signed ptrdiff_t.
    const std::uint8_t* from = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
    std::uint8_t* to = slot->coverage.data() + std::size_t(y) * std::size_t(slot->width);
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      std::memcpy(to, from, std::size_t(slot->width));
    } else {
      for (std::int32_t x = 0; x < slot->width; ++x) {
        // Mono rows hold one bit per pixel, most significant first: x = 10 reads byte 1, bit 5,
        // and gives 0 or 255.
        to[x] = (from[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
      }
    }
  }
  return slot.get();
}

hb_font_t* FreeTypeFont::HbFont() {
  if (m_HbFont) return m_HbFont;
  hb_font_t* face = hb_ft_font_create_referenced(m_Face);
  // HarfBuzz loads glyphs with the same flags GlyphAt uses.
  hb_ft_font_set_load_flags(face, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
  // The sub-font inherits everything from the FreeType-backed parent except the advances set
  // below; dropping the local reference leaves the sub-font holding the parent.
  m_HbFont = hb_font_create_sub_font(face);
  hb_font_destroy(face);
  // This font is the user data and there is no destroy callback, so the HarfBuzz font must not
  // outlive it, which the destructor ensures.
  hb_font_set_funcs(m_HbFont, AdvanceFuncs(), this, nullptr);
  return m_HbFont;
}

std::unique_ptr<FreeTypeFont> MakeFreeTypeFont(const LogFont& font) {
  FaceFile file;
  if (!FreeTypeLibrary() || !MatchFace(font, &file)) return nullptr;
  return OpenFont(font, file);
}

bool MatchFace(const LogFont& font, FaceFile* found) {
  const char* lang = LanguageOf(font.charSet);
  // The first attempt names the family; the second drops it so the language steers the choice.
  for (int attempt = 0; attempt < 2; ++attempt) {
    FcPattern* pattern = PatternFor(font, attempt == 0);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) continue;
    FcLangSet* langs = nullptr;
    // With no language, any match covers; otherwise the match's language set must not answer
    // FcLangDifferentLang.
    const bool covers = !lang || (FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch &&
                                  FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang)) !=
                                      FcLangDifferentLang);
    // The second attempt is taken even when it does not cover the language: SHIFTJIS text with a
    // Latin family name skips the first match and takes a face chosen for "ja".
    const bool found_ = (covers || attempt == 1) && FileOf(match, found);
    FcPatternDestroy(match);
    if (found_) return true;
  }
  return false;
}

#if defined(__SANITIZE_ADDRESS__)
// fontconfig loses a block while parsing its configuration files, once per process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

}  // namespace platform
