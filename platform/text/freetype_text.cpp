// The real text service: fontconfig finds the face of a font's family, weight, slant and
// language; FreeType sizes it to the GDI height rules and renders antialiased coverage, which
// each font caches per glyph; text that needs it is reordered and shaped (text_shaping.h);
// device contexts blend that coverage into the pixels of their target through one loop per
// pixel layout, along the font's escapement.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "platform/text/code_page.h"
#include "platform/text/freetype_font.h"
#include "platform/text/text_shaping.h"
#include "platform/text/text_system.h"

namespace platform {
namespace {

// The context's own font until one is selected.
FreeTypeFont* StockFont() {
  static std::unique_ptr<FreeTypeFont> font = [] {
    LogFont log;
    log.height = 16;
    log.weight = 700;
    log.faceName = "Arial";
    return MakeFreeTypeFont(log);
  }();
  return font.get();
}

// Pixel layouts: each packs a colour and blends one coverage value into a pixel.
struct X8R8G8B8 {
  using Pixel = std::uint32_t;
  static Pixel Pack(ColorRef c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }
  static Pixel Solid(Pixel d, Pixel s) { return (d & 0xFF000000) | s; }
  static Pixel Blend(Pixel d, Pixel s, std::uint32_t a) {
    a += a >> 7;  // 0..256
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
    const std::uint32_t a5 = (a + 4) >> 3;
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
  const std::int32_t x0 = std::max(x, clip.left);
  const std::int32_t y0 = std::max(y, clip.top);
  const std::int32_t x1 = std::min(x + glyph.width, clip.right);
  const std::int32_t y1 = std::min(y + glyph.rows, clip.bottom);
  if (x0 >= x1 || y0 >= y1) return;
  const Pixel packed = Format::Pack(colour);
  const auto key = static_cast<Pixel>(target.key);
  for (std::int32_t row = y0; row < y1; ++row) {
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
        if (a >= 128) line[i] = Format::Solid(line[i], packed);
      } else if (a != 0) {
        line[i] = Format::Blend(line[i], packed, a);
      }
    }
  }
}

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

enum class Layout { k555, k565, k8888 };

struct LayoutOps {
  using Blend = void (*)(const PixelTarget&, const Rect&, const Glyph&, std::int32_t, std::int32_t,
                         ColorRef);
  Blend blend[2];  // by keyed
  void (*fill)(const PixelTarget&, const Rect&, ColorRef);
};

constexpr LayoutOps kLayoutOps[] = {
    {{BlendGlyph<X1R5G5B5, false>, BlendGlyph<X1R5G5B5, true>}, FillRect<X1R5G5B5>},
    {{BlendGlyph<R5G6B5, false>, BlendGlyph<R5G6B5, true>}, FillRect<R5G6B5>},
    {{BlendGlyph<X8R8G8B8, false>, BlendGlyph<X8R8G8B8, true>}, FillRect<X8R8G8B8>},
};

Rect Intersect(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// The code page a font of a single-byte script reads bytes in, whatever the context's page:
// its letters have no other place in a byte.
const CodePage* ScriptPage(std::uint32_t charSet) {
  switch (charSet) {
    case HEBREW_CHARSET:
      return CodePage::Find(1255);
    case ARABIC_CHARSET:
      return CodePage::Find(1256);
    case THAI_CHARSET:
      return CodePage::Find(874);
    default:
      return nullptr;
  }
}

bool LayoutOf(const PixelTarget& target, Layout* layout);

class FreeTypeDeviceContext final : public IDeviceContext {
 public:
  FreeTypeDeviceContext(const PixelTarget& target, Layout layout)
      : m_Target(target), m_Ops(kLayoutOps[int(layout)]), m_Stock(StockFont()), m_Font(m_Stock) {}

  bool Renew(const PixelTarget& target) override {
    Layout layout;
    if (!LayoutOf(target, &layout)) return false;
    m_Target = target;
    m_Ops = kLayoutOps[int(layout)];
    m_Font = m_Stock;
    m_State = State{};
    // A placement's glyphs may be of a font that is gone.
    m_Placement.clear();
    m_PlacementIds.clear();
    return true;
  }

  std::int32_t SetMapMode(std::int32_t mode) override {
    return std::exchange(m_State.mapMode, mode);
  }
  std::int32_t GetMapMode() override { return m_State.mapMode; }
  std::uint32_t SetTextAlign(std::uint32_t a) override { return std::exchange(m_State.align, a); }
  std::uint32_t GetTextAlign() override { return m_State.align; }
  ColorRef SetTextColor(ColorRef c) override {
    return std::exchange(m_State.textColour, c & 0xFFFFFF);
  }
  ColorRef GetTextColor() override { return m_State.textColour; }
  ColorRef SetBkColor(ColorRef c) override { return std::exchange(m_State.bkColour, c & 0xFFFFFF); }
  ColorRef GetBkColor() override { return m_State.bkColour; }
  std::int32_t SetBkMode(std::int32_t mode) override { return std::exchange(m_State.bkMode, mode); }
  std::int32_t GetBkMode() override { return m_State.bkMode; }
  std::int32_t SetCodePage(std::int32_t page) override {
    m_State.page = &CodePage::Get(page);
    return std::exchange(m_State.codePage, page);
  }
  std::int32_t GetCodePage() override { return m_State.codePage; }
  IFont* SelectFont(IFont* font) override {
    auto* made = dynamic_cast<FreeTypeFont*>(font);
    if (!made) return nullptr;
    // A placement's glyphs may be of a font that goes once it is deselected.
    m_Placement.clear();
    m_PlacementIds.clear();
    return std::exchange(m_Font, made);
  }
  IFont* GetCurrentFont() override { return m_Font; }
  std::string GetTextFace() override { return m_Font ? m_Font->Family() : std::string(); }

  bool GetTextMetrics(TextMetrics* metrics) override {
    if (!metrics || !m_Font) return false;
    *metrics = m_Font->Metrics();
    return true;
  }

  bool GetCharAbcWidths(std::uint32_t first, std::uint32_t last, AbcWidth* widths) override {
    if (!widths || !m_Font || last < first) return false;
    const CodePage& page = Page();
    for (std::uint32_t code = first; code <= last; ++code) {
      const Glyph* g = m_Font->GlyphFor(page.ToUnicode(code));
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
    Lay(text, bytes, nullptr, false);
    std::int32_t width = 0;
    for (const Placed& p : m_Placed) width += p.advance;
    *size = {width, m_Font->Metrics().height};
    return true;
  }

  bool SetTextJustification(std::int32_t extra, std::int32_t breakCount) override {
    m_State.breakExtra = breakCount > 0 ? extra : 0;
    m_State.breakCount = breakCount > 0 ? breakCount : 0;
    return true;
  }

  bool ExtTextOut(std::int32_t x, std::int32_t y, std::uint32_t options, const Rect* rect,
                  const void* text, std::int32_t count, const std::int32_t* dx) override {
    if (!m_Font || count < 0 || (!text && count > 0)) return false;
    if (options & ETO_GLYPH_INDEX) {
      PlaceGlyphs(static_cast<const std::uint16_t*>(text), count, dx);
    } else {
      Lay(static_cast<const char*>(text), count, dx, options & ETO_RTLREADING);
    }
    std::int32_t width = 0;
    for (const Placed& p : m_Placed) width += p.advance;
    const TextMetrics& tm = m_Font->Metrics();
    // The cell in the text's own frame: u along the baseline, v down across it.
    std::int32_t u0 = 0;
    std::int32_t v0 = 0;
    if ((m_State.align & TA_CENTER) == TA_CENTER) {
      u0 = -(width / 2);
    } else if (m_State.align & TA_RIGHT) {
      u0 = -width;
    }
    if ((m_State.align & TA_BASELINE) == TA_BASELINE) {
      v0 = -tm.ascent;
    } else if (m_State.align & TA_BOTTOM) {
      v0 = -tm.height;
    }
    const std::int32_t escapement = m_Font->Escapement();
    const double angle = escapement * std::numbers::pi / 1800.0;
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    auto screen = [&](std::int32_t u, std::int32_t v) {
      if (escapement == 0) return std::pair{x + u, y + v};
      return std::pair{x + std::int32_t(std::lround(u * cosine + v * sine)),
                       y + std::int32_t(std::lround(v * cosine - u * sine))};
    };
    const Rect whole{0, 0, m_Target.width, m_Target.height};
    Rect clip = whole;
    if (rect && (options & ETO_CLIPPED)) clip = Intersect(clip, *rect);
    if (rect && (options & ETO_OPAQUE)) {
      const Rect fill = Intersect(whole, *rect);
      if (fill.left < fill.right && fill.top < fill.bottom)
        m_Ops.fill(m_Target, fill, m_State.bkColour);
    }
    // Backgrounds and lines are rectangles of the screen: drawn for level text only.
    const bool level = escapement == 0;
    if (level && m_State.bkMode == OPAQUE) {
      const Rect fill = Intersect(clip, {x + u0, y + v0, x + u0 + width, y + v0 + tm.height});
      if (fill.left < fill.right && fill.top < fill.bottom)
        m_Ops.fill(m_Target, fill, m_State.bkColour);
    }
    const std::int32_t baseline = v0 + tm.ascent;
    std::int32_t pen = u0;
    std::int32_t clusterPen = u0;
    for (const Placed& p : m_Placed) {
      if (p.startsCluster) clusterPen = pen;
      if (p.glyph->width > 0) {
        const auto [gx, gy] = screen(clusterPen + p.xOffset, baseline - p.yOffset);
        m_Ops.blend[m_Target.keyed](m_Target, clip, *p.glyph, gx + p.glyph->left, gy - p.glyph->top,
                                    m_State.textColour);
      }
      pen += p.advance;
    }
    for (const FreeTypeFont::Line& line : m_Font->Lines()) {
      if (!level) break;
      const std::int32_t top = y + baseline + line.offset;
      const Rect fill = Intersect(clip, {x + u0, top, x + u0 + width, top + line.height});
      if (fill.left < fill.right && fill.top < fill.bottom) {
        m_Ops.fill(m_Target, fill, m_State.textColour);
      }
    }
    return true;
  }

  // Fonts of right-to-left scripts are reordered; every font is shaped.
  std::uint32_t GetFontLanguageInfo() override {
    if (!m_Font) return 0;
    std::uint32_t info = GCP_GLYPHSHAPE | GCP_LIGATE;
    switch (m_Font->CharSet()) {
      case HEBREW_CHARSET:
      case ARABIC_CHARSET:
        info |= GCP_REORDER;
        break;
      case SHIFTJIS_CHARSET:
      case HANGUL_CHARSET:
      case GB2312_CHARSET:
      case CHINESEBIG5_CHARSET:
        info |= GCP_DBCS;
        break;
      default:
        break;
    }
    if (m_Font->HasKerning()) info |= GCP_USEKERNING;
    return info;
  }

  // The text shaped and, for a right-to-left class before it or a reordering font, in visual
  // order: one glyph and advance per output glyph, and for each character the glyph that
  // carries its advance. The glyphs drawn next with ETO_GLYPH_INDEX are looked up here.
  std::uint32_t GetCharacterPlacement(const char* text, std::int32_t bytes, std::int32_t maxExtent,
                                      GcpResults* results, std::uint32_t flags) override {
    if (!m_Font || bytes < 0 || (!text && bytes > 0)) return 0;
    Decode(text, bytes);
    const bool rightToLeft = (flags & GCP_CLASSIN) && results && results->classes && bytes > 0 &&
                             std::uint8_t(results->classes[0]) == GCPCLASS_POSTBOUNDRTL;
    ShapeLine(*m_Font, m_Chars, rightToLeft, rightToLeft || (flags & GCP_REORDER), &m_Shaped);
    std::int32_t width = 0;
    for (const ShapedGlyph& g : m_Shaped.glyphs) width += g.advance;
    const std::size_t room = results ? results->glyphCount : 0;
    const std::size_t glyphs = std::min(m_Shaped.glyphs.size(), room);
    m_Placement.assign(m_Shaped.glyphs.begin(), m_Shaped.glyphs.begin() + std::ptrdiff_t(glyphs));
    m_PlacementIds.clear();
    for (const ShapedGlyph& g : m_Placement) m_PlacementIds.push_back(std::uint16_t(g.index));
    if (results) {
      for (std::size_t k = 0; k < glyphs; ++k) {
        if (results->dx) results->dx[k] = m_Placement[k].advance;
        if (results->glyphs) results->glyphs[k] = m_PlacementIds[k];
      }
      // The order array has an entry per character of the text.
      for (std::size_t i = 0; i < m_Chars.size() && glyphs > 0; ++i) {
        if (results->order) {
          results->order[i] = std::min<std::uint32_t>(m_Shaped.glyphOfChar[i], glyphs - 1);
        }
      }
      if (results->outString && bytes > 0) {
        std::memcpy(results->outString, text, std::min<std::size_t>(std::size_t(bytes), room));
      }
      results->glyphCount = std::uint32_t(glyphs);
      results->maxFit = std::int32_t(m_Chars.size());
    }
    (void)maxExtent;
    return std::uint32_t(width & 0xFFFF) | std::uint32_t(m_Font->Metrics().height) << 16;
  }

 private:
  struct Placed {
    const Glyph* glyph;
    std::int32_t advance;
    std::int32_t xOffset = 0;  // from the pen where its cluster starts
    std::int32_t yOffset = 0;  // up
    bool startsCluster = true;
  };

  const CodePage& Page() const {
    const CodePage* own = m_Font ? ScriptPage(m_Font->CharSet()) : nullptr;
    return own ? *own : *m_State.page;
  }

  // The characters of the text with the byte each begins at.
  void Decode(const char* text, std::int32_t bytes) {
    m_Chars.clear();
    m_CharBytes.clear();
    const CodePage& page = Page();
    const char* end = text + bytes;
    for (const char* p = text; p < end;) {
      const std::size_t n = page.CharBytes(p, end);
      m_Chars.push_back(page.ToUnicode(page.CodeAt(p, n)));
      m_CharBytes.push_back(std::int32_t(p - text));
      p += n;
    }
    m_CharBytes.push_back(bytes);
  }

  // The glyphs of a text with their advances: from dx (summed over a character's bytes), or
  // their own with the justification's share on break characters. Text that needs it is
  // shaped and reordered, right to left as a paragraph when so read.
  void Lay(const char* text, std::int32_t bytes, const std::int32_t* dx, bool rightToLeft) {
    Decode(text, bytes);
    const std::size_t n = m_Chars.size();
    // Each character's advance, or -1 for its glyph's own.
    m_CharAdvance.assign(n, -1);
    if (dx) {
      for (std::size_t i = 0; i < n; ++i) {
        std::int32_t sum = 0;
        for (std::int32_t b = m_CharBytes[i]; b < m_CharBytes[i + 1]; ++b) sum += dx[b];
        m_CharAdvance[i] = sum;
      }
    }
    const std::uint8_t breakChar = m_Font->Metrics().breakChar;
    auto isBreak = [&](std::size_t i) {
      return m_CharBytes[i + 1] - m_CharBytes[i] == 1 &&
             std::uint8_t(text[m_CharBytes[i]]) == breakChar;
    };
    m_Placed.clear();
    std::vector<std::size_t>& holder = m_Holder;  // the placed entry of each character's advance
    holder.assign(n, 0);
    if (rightToLeft || NeedsShaping(m_Chars)) {
      ShapeLine(*m_Font, m_Chars, rightToLeft, true, &m_Shaped);
      for (const ShapedGlyph& g : m_Shaped.glyphs) {
        m_Placed.push_back(
            {g.font->GlyphAt(g.index), g.advance, g.xOffset, g.yOffset, g.startsCluster});
      }
      for (std::size_t i = 0; i < n; ++i) holder[i] = m_Shaped.glyphOfChar[i];
      if (dx) {
        for (std::size_t i = 0; i < n; ++i) m_Placed[holder[i]].advance = 0;
        for (std::size_t i = 0; i < n; ++i) m_Placed[holder[i]].advance += m_CharAdvance[i];
      }
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        const Glyph* g = m_Font->GlyphFor(m_Chars[i]);
        m_Placed.push_back({g, dx ? m_CharAdvance[i] : g->advance});
        holder[i] = i;
      }
    }
    if (dx || m_State.breakCount == 0 || m_Placed.empty()) return;
    std::int32_t breaks = 0;
    for (std::size_t i = 0; i < n; ++i) breaks += isBreak(i);
    if (breaks == 0) return;
    // The extra goes to the break characters in whole pixels, the first ones taking the rest.
    const std::int32_t share = m_State.breakExtra / m_State.breakCount;
    std::int32_t rest = m_State.breakExtra % m_State.breakCount;
    for (std::size_t i = 0; i < n; ++i) {
      if (!isBreak(i)) continue;
      const std::int32_t unit = rest > 0 ? 1 : rest < 0 ? -1 : 0;
      m_Placed[holder[i]].advance += share + unit;
      rest -= unit;
    }
  }

  // Glyph indices: those of the last placement, where they came from, else the font's own.
  void PlaceGlyphs(const std::uint16_t* glyphs, std::int32_t count, const std::int32_t* dx) {
    m_Placed.clear();
    const bool placed = std::size_t(count) == m_PlacementIds.size() &&
                        std::equal(glyphs, glyphs + count, m_PlacementIds.begin());
    for (std::int32_t i = 0; i < count; ++i) {
      if (placed) {
        const ShapedGlyph& g = m_Placement[std::size_t(i)];
        m_Placed.push_back({g.font->GlyphAt(g.index), dx ? dx[i] : g.advance, g.xOffset, g.yOffset,
                            g.startsCluster});
      } else {
        const Glyph* g = m_Font->GlyphAt(glyphs[i]);
        m_Placed.push_back({g, dx ? dx[i] : g->advance});
      }
    }
  }

  PixelTarget m_Target;
  LayoutOps m_Ops;
  FreeTypeFont* m_Stock;
  FreeTypeFont* m_Font;
  // The state a new context starts with.
  struct State {
    std::int32_t mapMode = MM_TEXT;
    std::uint32_t align = TA_LEFT | TA_TOP;
    ColorRef textColour = 0;
    ColorRef bkColour = 0xFFFFFF;
    std::int32_t bkMode = OPAQUE;
    std::int32_t codePage = 1252;
    const CodePage* page = &CodePage::Get(1252);
    std::int32_t breakExtra = 0;
    std::int32_t breakCount = 0;
  } m_State;
  std::vector<Placed> m_Placed;
  std::vector<char32_t> m_Chars;
  std::vector<std::int32_t> m_CharBytes;
  std::vector<std::int32_t> m_CharAdvance;
  std::vector<std::size_t> m_Holder;
  ShapedLine m_Shaped;
  std::vector<ShapedGlyph> m_Placement;
  std::vector<std::uint16_t> m_PlacementIds;
};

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
  std::unique_ptr<IFont> CreateFont(const LogFont& font) override { return MakeFreeTypeFont(font); }
  std::unique_ptr<IDeviceContext> CreateDeviceContext(const PixelTarget& target) override {
    Layout layout;
    if (!LayoutOf(target, &layout) || !StockFont()) return nullptr;
    return std::make_unique<FreeTypeDeviceContext>(target, layout);
  }
};

ITextSystem* g_Installed = nullptr;

}  // namespace

ITextSystem& TextSystem() {
  static FreeTypeTextSystem system;
  return g_Installed ? *g_Installed : system;
}

void SetTextSystem(ITextSystem* system) { g_Installed = system; }

bool GetOsVersion(OsVersionInfo* info) {
  if (!info) return false;
  *info = {5, 1, 2600, VER_PLATFORM_WIN32_NT};
  return true;
}

}  // namespace platform
