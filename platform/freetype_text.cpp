// The real text service: fontconfig finds the face of a font's family, weight, slant and
// language; FreeType sizes it to the GDI height rules and renders antialiased coverage, which
// each font caches per glyph; device contexts blend that coverage into the pixels of their
// target through one loop per pixel layout.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "platform/font_match.h"
#include "platform/text_system.h"

namespace platform {
namespace {

// Made once, on first use, behind C++'s guarded static initialisation: fontconfig is set up before
// FreeType, and a failed FT_Init_FreeType leaves the handle null, which MakeFont checks before
// making any font.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library made = nullptr;
    FcInit();
    FT_Init_FreeType(&made);
    return made;
  }();
  return library;
}

// The fontconfig language of a character set; null for none.
const char* LanguageOf(std::uint32_t charSet) {
  struct Row {
    std::uint32_t charSet;
    const char* lang;
  };
  // Searched in order and the first row wins. A character set without a row, ANSI or DEFAULT among
  // them, gets no language, so MatchFace neither asks for nor checks any language coverage.
  static constexpr Row kLanguages[] = {
      {SHIFTJIS_CHARSET, "ja"},  {HANGUL_CHARSET, "ko"},         {JOHAB_CHARSET, "ko"},
      {GB2312_CHARSET, "zh-cn"}, {CHINESEBIG5_CHARSET, "zh-tw"}, {GREEK_CHARSET, "el"},
      {TURKISH_CHARSET, "tr"},   {VIETNAMESE_CHARSET, "vi"},     {HEBREW_CHARSET, "he"},
      {ARABIC_CHARSET, "ar"},    {BALTIC_CHARSET, "lt"},         {RUSSIAN_CHARSET, "ru"},
      {THAI_CHARSET, "th"},      {EASTEUROPE_CHARSET, "hu"},
  };
  for (const Row& row : kLanguages) {
    if (row.charSet == charSet) return row.lang;
  }
  return nullptr;
}

// One rendered glyph: coverage rows of width bytes, placed from the pen and the cell's baseline.
struct Glyph {
  // Coverage holds one byte per pixel, 0 to 255, for monochrome glyphs too. `left` is the pixel
  // offset from the pen, and `advance` is how far the pen then moves, in whole pixels.
  std::int32_t left = 0;
  std::int32_t top = 0;  // rows above the baseline
  std::int32_t width = 0;
  std::int32_t rows = 0;
  std::int32_t advance = 0;
  std::vector<std::uint8_t> coverage;
};

// Marks a character cache slot not yet looked up. Glyph index 0 is a real answer, the
// missing-glyph shape, so it cannot serve as the marker.
constexpr std::uint32_t kNoGlyph = 0xFFFFFFFF;
constexpr std::uint32_t kNonAntialiasedQuality = 3;

class FreeTypeFont final : public IFont {
 public:
  // Sizes the face by GDI's rules. A positive height is the whole cell, a negative one the em. For
  // example, upem 2048, win ascent 1854 and descent 434 at height 16 give em = 16*2048/2288 ≈
  // 14.32, ascent round(12.96) = 13, descent 3 and internal leading 16 - 14 = 2.
  FreeTypeFont(FT_Face face, const LogFont& font, const FaceFile& file)
      : m_Face(face), m_Family(file.family), m_Embolden(file.embolden) {
    const double upem = face->units_per_EM ? face->units_per_EM : 2048;
    double ascent = face->ascender;
    double descent = -face->descender;
    double average = 0;
    // The OS/2 win metrics replace the hhea ascender and descender only when their sum is
    // positive. The average width comes from the same table.
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
      if (os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
      }
      average = os2->xAvgCharWidth;
    }
    if (ascent + descent <= 0) ascent = upem, descent = 0;
    // A height of 0 is taken as 16.
    const std::int32_t height = font.height != 0 ? font.height : 16;
    const double em = height > 0 ? height * upem / (ascent + descent) : -double(height);
    const double scale = em / upem;
    m_Metrics.ascent = std::int32_t(std::lround(ascent * scale));
    m_Metrics.height =
        height > 0 ? height : m_Metrics.ascent + std::int32_t(std::lround(descent * scale));
    m_Metrics.descent = m_Metrics.height - m_Metrics.ascent;
    m_Metrics.internalLeading = std::max(0, m_Metrics.height - std::int32_t(std::lround(em)));
    m_Metrics.weight = font.weight > 0 ? font.weight : 400;
    m_Metrics.italic = font.italic ? 1 : 0;
    m_Metrics.pitchAndFamily = std::uint8_t(font.pitchAndFamily);
    m_Metrics.charSet = std::uint8_t(font.charSet == DEFAULT_CHARSET ? ANSI_CHARSET : font.charSet);
    m_Metrics.firstChar = 0x20;
    m_Metrics.lastChar = 0xFF;
    m_Metrics.defaultChar = 0x1F;
    m_Metrics.breakChar = 0x20;

    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    // The nominal request is in 26.6 fixed point, so the em is multiplied by 64 and the width is
    // first set equal to the height.
    request.height = FT_Long(std::lround(em * 64));
    request.width = request.height;
    FT_Request_Size(face, &request);
    // With no OS/2 average, the width falls back on the advance of 'x', rendered at the size just
    // requested. That render fills the glyph cache, which is why a later change of width clears
    // it: every kept glyph would otherwise keep the old width.
    const std::int32_t natural = average > 0 ? std::int32_t(std::lround(average * scale))
                                             : std::max(1, GlyphFor('x')->advance);
    if (font.width > 0 && natural > 0) {
      // Widens or narrows only the horizontal em, by the requested width over the natural one. For
      // example, em 14.32, natural width 7 and requested width 10 give round(14.32*64*10/7) = 1309
      // in 26.6.
      request.width = FT_Long(std::lround(em * 64 * font.width / natural));
      FT_Request_Size(face, &request);
      m_Glyphs.clear();
    }
    // Slants faces that have no italic of their own. The transform applies to every glyph loaded
    // after it.
    if (font.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) {
      FT_Matrix shear = {0x10000, 0x3800, 0, 0x10000};
      FT_Set_Transform(face, &shear, nullptr);
    }
    m_Mono = font.quality == kNonAntialiasedQuality;
    // Lines under and through the text, from the face's underline record.
    const double thickness = face->underline_thickness > 0 ? face->underline_thickness * scale : 1;
    const std::int32_t lineHeight = std::max(1, std::int32_t(std::lround(thickness)));
    if (font.underline) {
      const std::int32_t below =
          std::max(1, std::int32_t(std::lround(-face->underline_position * scale)));
      // The underline lies at least one row below the baseline and is moved up so its whole height
      // stays inside the descent. For example, descent 3 and height 1 cap the offset at 2.
      m_Lines.push_back({std::min(below, m_Metrics.descent - lineHeight), lineHeight});
    }
    if (font.strikeOut) {
      // A negative offset is above the baseline: the strike line sits 0.3 em up.
      m_Lines.push_back({-std::int32_t(std::lround(em * 0.3)), lineHeight});
    }
    m_Metrics.aveCharWidth = font.width > 0 ? font.width : std::max(1, natural);
    // FT_MulFix scales the font-unit advance to 26.6, and the shift truncates it to whole pixels.
    m_Metrics.maxCharWidth =
        std::int32_t(FT_MulFix(face->max_advance_width, face->size->metrics.x_scale) >> 6);
  }
  // The font owns its face and frees it with itself.
  ~FreeTypeFont() override { FT_Done_Face(m_Face); }

  const TextMetrics& Metrics() const { return m_Metrics; }
  const std::string& Family() const { return m_Family; }
  // The lines under and through the text: rows from the baseline (down) and their height.
  struct Line {
    std::int32_t offset;
    std::int32_t height;
  };
  const std::vector<Line>& Lines() const { return m_Lines; }

  // Indices of the basic plane are cached in 256 lazily made blocks of 256. For example, U+4E2D
  // uses block 0x4E, slot 0x2D. Characters beyond that plane are looked up on each call.
  std::uint32_t GlyphIndex(char32_t c) {
    if (c >= 0x10000) return FT_Get_Char_Index(m_Face, c);
    auto& block = m_CharBlocks[c >> 8];
    if (!block) {
      block = std::make_unique<std::array<std::uint32_t, 256>>();
      block->fill(kNoGlyph);
    }
    std::uint32_t& slot = (*block)[c & 0xFF];
    if (slot == kNoGlyph) slot = FT_Get_Char_Index(m_Face, c);  // 0: the missing-glyph shape
    return slot;
  }

  const Glyph* GlyphFor(char32_t c) { return GlyphAt(GlyphIndex(c)); }

  // Rendered once, then kept for the font's life.
  const Glyph* GlyphAt(std::uint32_t index) {
    // An index past the face, which callers of ETO_GLYPH_INDEX can pass, falls back to the
    // missing-glyph shape.
    if (index >= std::uint32_t(m_Face->num_glyphs)) index = 0;
    if (m_Glyphs.empty()) m_Glyphs.resize(std::size_t(m_Face->num_glyphs));
    std::unique_ptr<Glyph>& slot = m_Glyphs[index];
    if (slot) return slot.get();
    // The slot is filled before loading, so a glyph that fails to load or render stays cached as
    // an empty one with no size, and it is never retried.
    slot = std::make_unique<Glyph>();
    if (FT_Load_Glyph(m_Face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return slot.get();
    FT_GlyphSlot g = m_Face->glyph;
    // Thickens glyphs when fontconfig asks for emboldening, or when the weight is bold (600 or
    // more) and the face is not bold itself.
    if (m_Embolden || (m_Metrics.weight >= 600 && !(m_Face->style_flags & FT_STYLE_FLAG_BOLD))) {
      FT_GlyphSlot_Embolden(g);
    }
    // Rounds the 26.6 advance to whole pixels. For example, 455 gives (455+32)>>6 = 7.
    slot->advance = std::int32_t((g->advance.x + 32) >> 6);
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
      // The pitch may be negative for bottom-up bitmaps, hence the signed offset.
      const std::uint8_t* from = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
      std::uint8_t* to = slot->coverage.data() + std::size_t(y) * std::size_t(slot->width);
      if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        std::memcpy(to, from, std::size_t(slot->width));
      } else {
        for (std::int32_t x = 0; x < slot->width; ++x) {
          // Monochrome rows pack 8 pixels per byte, most significant bit first. For example, x =
          // 10 reads byte 1, bit 5, and each set bit becomes full coverage.
          to[x] = (from[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
        }
      }
    }
    return slot.get();
  }

 private:
  FT_Face m_Face;
  std::string m_Family;
  bool m_Embolden;
  bool m_Mono = false;
  std::vector<Line> m_Lines;
  TextMetrics m_Metrics;
  std::array<std::unique_ptr<std::array<std::uint32_t, 256>>, 256> m_CharBlocks;
  std::vector<std::unique_ptr<Glyph>> m_Glyphs;
};

// Null when FreeType could not start, no face matches, or the face file cannot be opened. The
// Unicode charmap is selected so that GlyphIndex can take code points.
std::unique_ptr<FreeTypeFont> MakeFont(const LogFont& font) {
  FaceFile file;
  if (!Library() || !MatchFace(font, &file)) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), file.path.c_str(), file.index, &face) != 0) return nullptr;
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  return std::make_unique<FreeTypeFont>(face, font, file);
}

// The context's own font until one is selected.
FreeTypeFont* StockFont() {
  // Made once and kept for the process. When it cannot be made, CreateDeviceContext refuses every
  // target.
  static std::unique_ptr<FreeTypeFont> font = [] {
    LogFont log;
    log.height = 16;
    log.weight = 700;
    log.faceName = "Arial";
    return MakeFont(log);
  }();
  return font.get();
}

// Pixel layouts: each packs a colour and blends one coverage value into a pixel.
struct X8R8G8B8 {
  using Pixel = std::uint32_t;
  // Moves the low byte of the colour to bits 16 to 23 and the third byte to the low byte, keeping
  // the middle byte. For example, 0x0000FF packs to 0xFF0000.
  static Pixel Pack(ColorRef c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }
  // Keeps the destination's top byte, so full coverage replaces only the colour channels.
  static Pixel Solid(Pixel d, Pixel s) { return (d & 0xFF000000) | s; }
  static Pixel Blend(Pixel d, Pixel s, std::uint32_t a) {
    // Maps 255 to 256 and 128 to 129, so full coverage reproduces the source exactly after the
    // shift by 8.
    a += a >> 7;  // 0..256
    // Red and blue are blended in one multiply: the 8-bit gap between them holds each product's
    // overflow until it is masked off.
    const std::uint32_t rb = ((s & 0xFF00FF) * a + (d & 0xFF00FF) * (256 - a)) >> 8 & 0xFF00FF;
    const std::uint32_t g = ((s & 0xFF00) * a + (d & 0xFF00) * (256 - a)) >> 8 & 0xFF00;
    return (d & 0xFF000000) | rb | g;
  }
};

// 16-bit layouts blend their channels spread over 32 bits, 5 bits of coverage at a time.
template <std::uint32_t kSpread, int kRedShift, int kGreenBits>
struct Packed16 {
  using Pixel = std::uint16_t;
  static Pixel Pack(ColorRef c) {
    const std::uint32_t r = (c & 0xFF) >> 3;
    const std::uint32_t g = (c >> 8 & 0xFF) >> (8 - kGreenBits);
    const std::uint32_t b = (c >> 16 & 0xFF) >> 3;
    return Pixel(r << kRedShift | g << 5 | b);
  }
  static Pixel Solid(Pixel, Pixel s) { return s; }
  static Pixel Blend(Pixel d, Pixel s, std::uint32_t a) {
    // Reduces coverage to 0 to 32. For example, 128 gives 16 and 255 gives 32.
    const std::uint32_t a5 = (a + 4) >> 3;
    // Copies the pixel into the upper half and masks it, so green sits apart from red and blue,
    // with room above each field for a product of up to 32 times. The fold back then reunites the
    // halves in 16 bits.
    const std::uint32_t ds = (d | std::uint32_t(d) << 16) & kSpread;
    const std::uint32_t ss = (s | std::uint32_t(s) << 16) & kSpread;
    const std::uint32_t m = ((ss * a5 + ds * (32 - a5)) >> 5) & kSpread;
    return Pixel(m | m >> 16);
  }
};
using R5G6B5 = Packed16<0x07E0F81F, 11, 6>;
using X1R5G5B5 = Packed16<0x03E07C1F, 10, 5>;

// One clipped glyph into the target; the pixel work tests nothing but the coverage. Over a
// keyed target an edge pixel that lands on the key is either ink or key, never a mix of both.
template <class Format, bool kKeyed>
void BlendGlyph(const PixelTarget& target, const Rect& clip, const Glyph& glyph, std::int32_t x,
                std::int32_t y, ColorRef colour) {
  using Pixel = typename Format::Pixel;
  // The glyph's rectangle is cut to the clip, and an empty result draws nothing.
  const std::int32_t x0 = std::max(x, clip.left);
  const std::int32_t y0 = std::max(y, clip.top);
  const std::int32_t x1 = std::min(x + glyph.width, clip.right);
  const std::int32_t y1 = std::min(y + glyph.rows, clip.bottom);
  if (x0 >= x1 || y0 >= y1) return;
  const Pixel packed = Format::Pack(colour);
  const auto key = static_cast<Pixel>(target.key);
  for (std::int32_t row = y0; row < y1; ++row) {
    // Starts each coverage row at the clipped column, counted from the glyph's own left edge.
    const std::uint8_t* cover =
        glyph.coverage.data() + std::size_t(row - y) * std::size_t(glyph.width) + (x0 - x);
    auto* line = reinterpret_cast<Pixel*>(static_cast<std::uint8_t*>(target.pixels) +
                                          std::ptrdiff_t(row) * target.pitch) +
                 x0;
    for (std::int32_t i = 0, n = x1 - x0; i < n; ++i) {
      const std::uint32_t a = cover[i];
      if (a == 255) {
        line[i] = Format::Solid(line[i], packed);
      } else if (kKeyed && line[i] == key) {
        // At 128 and above, a key pixel becomes ink; below that it stays key.
        if (a >= 128) line[i] = Format::Solid(line[i], packed);
      } else if (a != 0) {
        line[i] = Format::Blend(line[i], packed, a);
      }
    }
  }
}

// Writes every pixel of `r` without clipping: its callers have already cut it to the target.
template <class Format>
void FillRect(const PixelTarget& target, const Rect& r, ColorRef colour) {
  using Pixel = typename Format::Pixel;
  const Pixel packed = Format::Pack(colour);
  for (std::int32_t row = r.top; row < r.bottom; ++row) {
    auto* line = reinterpret_cast<Pixel*>(static_cast<std::uint8_t*>(target.pixels) +
                                          std::ptrdiff_t(row) * target.pitch);
    for (std::int32_t x = r.left; x < r.right; ++x) line[x] = Format::Solid(line[x], packed);
  }
}

// The order must match the rows of kLayoutOps, which are indexed by this value.
enum class Layout { k555, k565, k8888 };

struct LayoutOps {
  using Blend = void (*)(const PixelTarget&, const Rect&, const Glyph&, std::int32_t, std::int32_t,
                         ColorRef);
  // Indexed by the target's keyed flag, 0 or 1.
  Blend blend[2];  // by keyed
  void (*fill)(const PixelTarget&, const Rect&, ColorRef);
};

constexpr LayoutOps kLayoutOps[] = {
    {{BlendGlyph<X1R5G5B5, false>, BlendGlyph<X1R5G5B5, true>}, FillRect<X1R5G5B5>},
    {{BlendGlyph<R5G6B5, false>, BlendGlyph<R5G6B5, true>}, FillRect<R5G6B5>},
    {{BlendGlyph<X8R8G8B8, false>, BlendGlyph<X8R8G8B8, true>}, FillRect<X8R8G8B8>},
};

// May produce an empty or inverted rectangle; every caller tests it before filling.
Rect Intersect(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

class FreeTypeDeviceContext final : public IDeviceContext {
 public:
  // A new context draws with the stock font until another is selected.
  FreeTypeDeviceContext(const PixelTarget& target, Layout layout)
      : m_Target(target), m_Ops(kLayoutOps[int(layout)]), m_Stock(StockFont()), m_Font(m_Stock) {}

  std::int32_t SetMapMode(std::int32_t mode) override { return std::exchange(m_MapMode, mode); }
  std::int32_t GetMapMode() override { return m_MapMode; }
  std::uint32_t SetTextAlign(std::uint32_t a) override { return std::exchange(m_Align, a); }
  std::uint32_t GetTextAlign() override { return m_Align; }
  // Only the low 24 bits are kept, which is all that Pack reads.
  ColorRef SetTextColor(ColorRef c) override { return std::exchange(m_TextColour, c & 0xFFFFFF); }
  ColorRef GetTextColor() override { return m_TextColour; }
  ColorRef SetBkColor(ColorRef c) override { return std::exchange(m_BkColour, c & 0xFFFFFF); }
  ColorRef GetBkColor() override { return m_BkColour; }
  std::int32_t SetBkMode(std::int32_t mode) override { return std::exchange(m_BkMode, mode); }
  std::int32_t GetBkMode() override { return m_BkMode; }
  std::int32_t SetCodePage(std::int32_t page) override {
    m_Page = &CodePage::Get(page);
    return std::exchange(m_CodePage, page);
  }
  std::int32_t GetCodePage() override { return m_CodePage; }
  // Accepts only fonts that this system made, and otherwise returns null and keeps the current
  // font. The context holds a bare pointer, so the selected font must outlive its selection.
  IFont* SelectFont(IFont* font) override {
    auto* made = dynamic_cast<FreeTypeFont*>(font);
    if (!made) return nullptr;
    return std::exchange(m_Font, made);
  }
  IFont* GetCurrentFont() override { return m_Font; }
  std::string GetTextFace() override { return m_Font ? m_Font->Family() : std::string(); }

  bool GetTextMetrics(TextMetrics* metrics) override {
    if (!metrics || !m_Font) return false;
    *metrics = m_Font->Metrics();
    return true;
  }

  // `widths` must hold last - first + 1 entries. Codes pass through the context's code page. For
  // example, left 1, width 6 and advance 8 give A 1, B 6, C 1, while an empty glyph puts its whole
  // advance in C.
  bool GetCharAbcWidths(std::uint32_t first, std::uint32_t last, AbcWidth* widths) override {
    if (!widths || !m_Font || last < first) return false;
    for (std::uint32_t code = first; code <= last; ++code) {
      const Glyph* g = m_Font->GlyphFor(m_Page->ToUnicode(code));
      AbcWidth& w = widths[code - first];
      if (g->width == 0) {
        w = {0, 0, g->advance};
      } else {
        w = {g->left, std::uint32_t(g->width), g->advance - g->left - g->width};
      }
    }
    return true;
  }

  bool GetTextExtentPoint32(const char* text, std::int32_t bytes, TextSize* size) override {
    if (!size || !m_Font || bytes < 0 || (!text && bytes > 0)) return false;
    // Decodes without dx, so a justification set earlier widens the extent as it widens the drawn
    // text.
    Decode(text, bytes, nullptr);
    std::int32_t width = 0;
    for (const Placed& p : m_Placed) width += p.advance;
    *size = {width, m_Font->Metrics().height};
    return true;
  }

  bool SetTextJustification(std::int32_t extra, std::int32_t breakCount) override {
    // A break count of zero or less clears the justification.
    m_BreakExtra = breakCount > 0 ? extra : 0;
    m_BreakCount = breakCount > 0 ? breakCount : 0;
    return true;
  }

  bool ExtTextOut(std::int32_t x, std::int32_t y, std::uint32_t options, const Rect* rect,
                  const void* text, std::int32_t count, const std::int32_t* dx) override {
    if (!m_Font || count < 0 || (!text && count > 0)) return false;
    // Glyph indices bypass the code page and the justification; dx, when given, replaces each
    // glyph's advance.
    if (options & ETO_GLYPH_INDEX) {
      m_Placed.clear();
      const auto* glyphs = static_cast<const std::uint16_t*>(text);
      for (std::int32_t i = 0; i < count; ++i) {
        const Glyph* g = m_Font->GlyphAt(glyphs[i]);
        m_Placed.push_back({g, dx ? dx[i] : g->advance, false});
      }
    } else {
      Decode(static_cast<const char*>(text), count, dx);
    }
    std::int32_t width = 0;
    for (const Placed& p : m_Placed) width += p.advance;
    const TextMetrics& tm = m_Font->Metrics();
    // TA_CENTER includes TA_RIGHT's bit, so it is tested whole first, and TA_BASELINE is tested
    // likewise before TA_BOTTOM. For example, a run of width 50 centred at 100 starts at 75.
    if ((m_Align & TA_CENTER) == TA_CENTER) {
      x -= width / 2;
    } else if (m_Align & TA_RIGHT) {
      x -= width;
    }
    if ((m_Align & TA_BASELINE) == TA_BASELINE) {
      y -= tm.ascent;
    } else if (m_Align & TA_BOTTOM) {
      y -= tm.height;
    }
    // The clip never exceeds the target, which keeps every blend inside its pixels.
    const Rect whole{0, 0, m_Target.width, m_Target.height};
    Rect clip = whole;
    if (rect && (options & ETO_CLIPPED)) clip = Intersect(clip, *rect);
    // ETO_OPAQUE fills the given rectangle with the background colour, bounded only by the target
    // and not by the clip.
    if (rect && (options & ETO_OPAQUE)) {
      const Rect fill = Intersect(whole, *rect);
      if (fill.left < fill.right && fill.top < fill.bottom) m_Ops.fill(m_Target, fill, m_BkColour);
    }
    // An opaque background fills the text's cell box, run width by cell height, within the clip,
    // before the glyphs are drawn over it.
    if (m_BkMode == OPAQUE) {
      const Rect fill = Intersect(clip, {x, y, x + width, y + tm.height});
      if (fill.left < fill.right && fill.top < fill.bottom) m_Ops.fill(m_Target, fill, m_BkColour);
    }
    // Right to left: the first character lands rightmost; the order is not shaped.
    const bool reversed = options & ETO_RTLREADING;
    // Right to left, the pen starts at the run's right end and steps back before each glyph.
    std::int32_t pen = reversed ? x + width : x;
    const std::int32_t baseline = y + tm.ascent;
    for (const Placed& p : m_Placed) {
      if (reversed) pen -= p.advance;
      // A glyph without pixels, such as a space or a failed load, only moves the pen.
      if (p.glyph->width > 0) {
        m_Ops.blend[m_Target.keyed](m_Target, clip, *p.glyph, pen + p.glyph->left,
                                    baseline - p.glyph->top, m_TextColour);
      }
      if (!reversed) pen += p.advance;
    }
    // Underline and strike lines span the whole run in the text colour, drawn after the glyphs.
    for (const FreeTypeFont::Line& line : m_Font->Lines()) {
      const Rect fill = Intersect(
          clip, {x, baseline + line.offset, x + width, baseline + line.offset + line.height});
      if (fill.left < fill.right && fill.top < fill.bottom) {
        m_Ops.fill(m_Target, fill, m_TextColour);
      }
    }
    return true;
  }

  std::uint32_t GetFontLanguageInfo() override { return 0; }

  // Fills at most results->glyphCount entries, in an unchanged order. outString receives raw
  // bytes, cut to that count. The answer packs the width into its low 16 bits and the height into
  // its high 16: for example, width 300 and height 16 give 0x0010012C.
  std::uint32_t GetCharacterPlacement(const char* text, std::int32_t bytes, std::int32_t maxExtent,
                                      GcpResults* results, std::uint32_t flags) override {
    if (!m_Font || bytes < 0 || (!text && bytes > 0)) return 0;
    Decode(text, bytes, nullptr);
    std::int32_t width = 0;
    const std::uint32_t room = results ? results->glyphCount : 0;
    std::uint32_t i = 0;
    for (const Placed& p : m_Placed) {
      width += p.advance;
      if (!results) continue;
      if (i < room) {
        if (results->order) results->order[i] = i;
        if (results->dx) results->dx[i] = p.advance;
        if (results->glyphs) results->glyphs[i] = std::uint16_t(p.index);
      }
      ++i;
    }
    if (results) {
      if (results->outString && bytes > 0)
        std::memcpy(results->outString, text, std::min<std::size_t>(std::size_t(bytes), room));
      results->glyphCount = std::min(i, room);
      results->maxFit = std::int32_t(std::min(i, room));
    }
    return std::uint32_t(width & 0xFFFF) | std::uint32_t(m_Font->Metrics().height) << 16;
  }

 private:
  // `index` is set only by Decode; the glyph-index path of ExtTextOut leaves it 0.
  struct Placed {
    const Glyph* glyph;
    std::int32_t advance;
    bool isBreak;
    std::uint32_t index = 0;
  };

  // Characters of the text with their glyphs and advances (from dx, summed over a character's
  // bytes, or the glyph's own with the justification's share on break characters).
  void Decode(const char* text, std::int32_t bytes, const std::int32_t* dx) {
    // The code page says whether each character takes one or two bytes. dx has one entry per byte,
    // so a two-byte character sums both of its entries.
    m_Placed.clear();
    const char* end = text + bytes;
    const std::uint8_t breakChar = m_Font->Metrics().breakChar;
    std::int32_t breaks = 0;
    for (const char* p = text; p < end;) {
      const std::size_t n = m_Page->CharBytes(p, end);
      const std::uint32_t index = m_Font->GlyphIndex(m_Page->ToUnicode(m_Page->CodeAt(p, n)));
      const Glyph* g = m_Font->GlyphAt(index);
      std::int32_t advance = g->advance;
      if (dx) {
        advance = dx[p - text] + (n == 2 ? dx[p - text + 1] : 0);
      }
      // Only a single-byte character can be a break character.
      const bool isBreak = n == 1 && std::uint8_t(*p) == breakChar;
      breaks += isBreak;
      m_Placed.push_back({g, advance, isBreak, index});
      p += n;
    }
    // Justification applies only without dx, and only when the text has break characters.
    if (dx || m_BreakCount == 0 || breaks == 0) return;
    // The extra goes to the break characters in whole pixels, the first ones taking the rest.
    const std::int32_t share = m_BreakExtra / m_BreakCount;
    std::int32_t rest = m_BreakExtra % m_BreakCount;
    for (Placed& p : m_Placed) {
      if (!p.isBreak) continue;
      p.advance += share + (rest > 0 ? 1 : rest < 0 ? -1 : 0);
      rest -= rest > 0 ? 1 : rest < 0 ? -1 : 0;
    }
  }

  // A copy of the target description; its pixels belong to the caller.
  PixelTarget m_Target;
  LayoutOps m_Ops;
  FreeTypeFont* m_Stock;
  FreeTypeFont* m_Font;
  std::int32_t m_MapMode = MM_TEXT;
  std::uint32_t m_Align = TA_LEFT | TA_TOP;
  ColorRef m_TextColour = 0;
  ColorRef m_BkColour = 0xFFFFFF;
  std::int32_t m_BkMode = OPAQUE;
  std::int32_t m_CodePage = 1252;
  const CodePage* m_Page = &CodePage::Get(1252);
  std::int32_t m_BreakExtra = 0;
  std::int32_t m_BreakCount = 0;
  std::vector<Placed> m_Placed;
};

// Refuses targets without pixels, targets with a pitch too small for a row, and bit depths other
// than 16 and 32. At 16 bits, the green mask tells 565 from 555.
bool LayoutOf(const PixelTarget& target, Layout* layout) {
  if (!target.pixels || target.width <= 0 || target.height <= 0) return false;
  if (target.bitCount == 32 && target.pitch >= target.width * 4) {
    *layout = Layout::k8888;
  } else if (target.bitCount == 16 && target.pitch >= target.width * 2) {
    if (target.greenMask == 0x7E0) {
      *layout = Layout::k565;
    } else if (target.greenMask == 0x3E0) {
      *layout = Layout::k555;
    } else {
      return false;
    }
  } else {
    return false;
  }
  return true;
}

class FreeTypeTextSystem final : public ITextSystem {
 public:
  std::unique_ptr<IFont> CreateFont(const LogFont& font) override { return MakeFont(font); }
  std::unique_ptr<IDeviceContext> CreateDeviceContext(const PixelTarget& target) override {
    Layout layout;
    if (!LayoutOf(target, &layout) || !StockFont()) return nullptr;
    return std::make_unique<FreeTypeDeviceContext>(target, layout);
  }
};

// When set, replaces the FreeType system for every caller of TextSystem; it is never owned here.
ITextSystem* g_Installed = nullptr;

}  // namespace

// The best face for the parameters; when it does not cover the character set's language, the
// best face of that language at the same weight and slant (CJK text in a Latin family's name).
bool MatchFace(const LogFont& font, FaceFile* found) {
  const char* lang = LanguageOf(font.charSet);
  // The first attempt asks for the named family and accepts its face only if it covers the
  // language. The second drops the family and accepts any face with a file, relying on the
  // language, weight and slant.
  for (int attempt = 0; attempt < 2; ++attempt) {
    FcPattern* pattern = FcPatternCreate();
    if (attempt == 0 && !font.faceName.empty()) {
      FcPatternAddString(pattern, FC_FAMILY,
                         reinterpret_cast<const FcChar8*>(font.faceName.c_str()));
    }
    // The OpenType weight, clamped to 1 to 1000 and 400 when unset, is converted to fontconfig's
    // own scale.
    const int weight = font.weight > 0 ? std::clamp(font.weight, 1, 1000) : 400;
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (lang) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) continue;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    FcBool embolden = FcFalse;
    FcLangSet* langs = nullptr;
    // A face covers the language when its set matches it, even if only by language and not by
    // territory.
    const bool covers = !lang || (FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch &&
                                  FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang)) !=
                                      FcLangDifferentLang);
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && (covers || attempt == 1)) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
      FcPatternGetString(match, FC_FAMILY, 0, &family);
      // The strings point into the match, so they are copied before it is destroyed.
      found->path = reinterpret_cast<const char*>(file);
      found->index = index;
      found->embolden = embolden == FcTrue;
      found->family = family ? reinterpret_cast<const char*>(family) : "";
      FcPatternDestroy(match);
      return true;
    }
    FcPatternDestroy(match);
  }
  return false;
}

#if defined(__SANITIZE_ADDRESS__)
// fontconfig loses a block while parsing its configuration files, once per process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

ITextSystem& TextSystem() {
  static FreeTypeTextSystem system;
  return g_Installed ? *g_Installed : system;
}

// Passing null restores the FreeType system.
void SetTextSystem(ITextSystem* system) { g_Installed = system; }

// Always reports the same fixed version, and false only for a null pointer.
bool GetOsVersion(OsVersionInfo* info) {
  if (!info) return false;
  *info = {5, 1, 2600, VER_PLATFORM_WIN32_NT};
  return true;
}

}  // namespace platform
