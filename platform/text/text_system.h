#pragma once
// The text service the Text library is written against: fonts made from the fourteen creation
// parameters, and device contexts over 15-, 16- and 32-bit pixel buffers that measure and draw
// multibyte text in those fonts, with the state (mapping mode, alignment, colours, background
// mode, selected font) the library saves and restores around its work. The real service finds
// fonts with fontconfig and draws them with FreeType; tests install a service of their own.
// Text in right-to-left and complex scripts is reordered and shaped; a character the selected
// face lacks is drawn from another face that has it.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/surface_system.h"

namespace platform {

// 0x00BBGGRR.
using ColorRef = std::uint32_t;
inline constexpr ColorRef Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return ColorRef(r) | ColorRef(g) << 8 | ColorRef(b) << 16;
}

// The creation parameters of a font, in their order.
struct LogFont {
  std::int32_t height = 0;  // > 0 the cell height (ascent + descent), < 0 the em size, 0 a default
  std::int32_t width = 0;   // 0 the natural width, else the average character width
  std::int32_t escapement = 0;
  std::int32_t orientation = 0;
  std::int32_t weight = 400;
  std::uint32_t italic = 0;
  std::uint32_t underline = 0;
  std::uint32_t strikeOut = 0;
  std::uint32_t charSet = 1;
  std::uint32_t outPrecision = 0;
  std::uint32_t clipPrecision = 0;
  std::uint32_t quality = 0;
  std::uint32_t pitchAndFamily = 0;
  std::string faceName;
};

// Character sets.
inline constexpr std::uint32_t ANSI_CHARSET = 0;
inline constexpr std::uint32_t DEFAULT_CHARSET = 1;
inline constexpr std::uint32_t SHIFTJIS_CHARSET = 128;
inline constexpr std::uint32_t HANGUL_CHARSET = 129;
inline constexpr std::uint32_t JOHAB_CHARSET = 130;
inline constexpr std::uint32_t GB2312_CHARSET = 134;
inline constexpr std::uint32_t CHINESEBIG5_CHARSET = 136;
inline constexpr std::uint32_t GREEK_CHARSET = 161;
inline constexpr std::uint32_t TURKISH_CHARSET = 162;
inline constexpr std::uint32_t VIETNAMESE_CHARSET = 163;
inline constexpr std::uint32_t HEBREW_CHARSET = 177;
inline constexpr std::uint32_t ARABIC_CHARSET = 178;
inline constexpr std::uint32_t BALTIC_CHARSET = 186;
inline constexpr std::uint32_t RUSSIAN_CHARSET = 204;
inline constexpr std::uint32_t THAI_CHARSET = 222;
inline constexpr std::uint32_t EASTEUROPE_CHARSET = 238;

struct TextMetrics {
  std::int32_t height = 0;
  std::int32_t ascent = 0;
  std::int32_t descent = 0;
  std::int32_t internalLeading = 0;
  std::int32_t externalLeading = 0;
  std::int32_t aveCharWidth = 0;
  std::int32_t maxCharWidth = 0;
  std::int32_t weight = 0;
  std::uint8_t firstChar = 0;
  std::uint8_t lastChar = 0;
  std::uint8_t defaultChar = 0;
  std::uint8_t breakChar = 0;
  std::uint8_t italic = 0;
  std::uint8_t pitchAndFamily = 0;
  std::uint8_t charSet = 0;
};

// A: from the pen to the ink; B: the ink's width; C: from the ink to the next pen position.
struct AbcWidth {
  std::int32_t a = 0;
  std::uint32_t b = 0;
  std::int32_t c = 0;
};

struct TextSize {
  std::int32_t cx = 0;
  std::int32_t cy = 0;
};

// Character placement results; each array holds at least glyphCount entries or is null.
struct GcpResults {
  std::uint32_t structSize = 36;
  char* outString = nullptr;
  std::uint32_t* order = nullptr;
  std::int32_t* dx = nullptr;
  std::int32_t* caretPos = nullptr;
  char* classes = nullptr;
  std::uint16_t* glyphs = nullptr;
  std::uint32_t glyphCount = 0;
  std::int32_t maxFit = 0;
};

// Device-context state values.
inline constexpr std::int32_t MM_TEXT = 1;
inline constexpr std::uint32_t TA_LEFT = 0;
inline constexpr std::uint32_t TA_TOP = 0;
inline constexpr std::uint32_t TA_UPDATECP = 1;
inline constexpr std::uint32_t TA_RIGHT = 2;
inline constexpr std::uint32_t TA_CENTER = 6;
inline constexpr std::uint32_t TA_BOTTOM = 8;
inline constexpr std::uint32_t TA_BASELINE = 24;
inline constexpr std::int32_t TRANSPARENT = 1;
inline constexpr std::int32_t OPAQUE = 2;
// Text output options.
inline constexpr std::uint32_t ETO_OPAQUE = 0x2;
inline constexpr std::uint32_t ETO_CLIPPED = 0x4;
inline constexpr std::uint32_t ETO_GLYPH_INDEX = 0x10;
inline constexpr std::uint32_t ETO_RTLREADING = 0x80;
// Character placement and font language information.
inline constexpr std::uint32_t GCP_DBCS = 0x1;
inline constexpr std::uint32_t GCP_REORDER = 0x2;
inline constexpr std::uint32_t GCP_USEKERNING = 0x8;
inline constexpr std::uint32_t GCP_GLYPHSHAPE = 0x10;
inline constexpr std::uint32_t GCP_LIGATE = 0x20;
inline constexpr std::uint32_t GCP_CLASSIN = 0x80000;
inline constexpr std::uint32_t FLI_MASK = 0x103B;
inline constexpr std::uint8_t GCPCLASS_POSTBOUNDRTL = 0x10;

// A font handle; the creator owns it and must not delete it while a device context holds it.
class IFont {
 public:
  virtual ~IFont() = default;
};

struct PixelTarget;

// Multibyte text is read in the device context's code page (1252 until set).
class IDeviceContext {
 public:
  virtual ~IDeviceContext() = default;

  // Back to the state of a new context over the target, keeping the storage it has grown: true
  // when this context can draw into the target, false when only a new one can.
  virtual bool Renew(const PixelTarget& target) { return false; }

  virtual std::int32_t SetMapMode(std::int32_t mode) = 0;  // answers the previous value
  virtual std::int32_t GetMapMode() = 0;
  virtual std::uint32_t SetTextAlign(std::uint32_t align) = 0;
  virtual std::uint32_t GetTextAlign() = 0;
  virtual ColorRef SetTextColor(ColorRef colour) = 0;
  virtual ColorRef GetTextColor() = 0;
  virtual ColorRef SetBkColor(ColorRef colour) = 0;
  virtual ColorRef GetBkColor() = 0;
  virtual std::int32_t SetBkMode(std::int32_t mode) = 0;
  virtual std::int32_t GetBkMode() = 0;
  virtual std::int32_t SetCodePage(std::int32_t codePage) = 0;
  virtual std::int32_t GetCodePage() = 0;
  // Answers the font it replaced (the context's own default font at first); null is refused
  // with null.
  virtual IFont* SelectFont(IFont* font) = 0;
  virtual IFont* GetCurrentFont() = 0;
  // The family of the face behind the selected font.
  virtual std::string GetTextFace() = 0;

  virtual bool GetTextMetrics(TextMetrics* metrics) = 0;
  // Codes first to last: single bytes, or lead * 256 + trail.
  virtual bool GetCharAbcWidths(std::uint32_t first, std::uint32_t last, AbcWidth* widths) = 0;
  virtual bool GetTextExtentPoint32(const char* text, std::int32_t bytes, TextSize* size) = 0;
  // Spreads extra pixels over the break characters of the next outputs without advances.
  virtual bool SetTextJustification(std::int32_t extra, std::int32_t breakCount) = 0;
  // Draws bytes (or, with ETO_GLYPH_INDEX, 16-bit glyph indices) at (x, y). dx holds one
  // advance per byte (per glyph); a double-byte character advances by the sum of its two.
  // ETO_RTLREADING lays the text out as a right-to-left paragraph; glyph indices answered by
  // the last character placement are drawn as placed there.
  virtual bool ExtTextOut(std::int32_t x, std::int32_t y, std::uint32_t options, const Rect* rect,
                          const void* text, std::int32_t count, const std::int32_t* dx) = 0;
  virtual std::uint32_t GetFontLanguageInfo() = 0;
  // Shaped glyphs in visual order (GCP_REORDER, or GCPCLASS_POSTBOUNDRTL as the first class
  // with GCP_CLASSIN: right to left) with their advances; order gives, per character, the
  // glyph that carries its advance. Answers width | height << 16, or 0.
  virtual std::uint32_t GetCharacterPlacement(const char* text, std::int32_t bytes,
                                              std::int32_t maxExtent, GcpResults* results,
                                              std::uint32_t flags) = 0;
};

// The pixels a device context draws into: 15-bit 5:5:5, 16-bit 5:6:5 or 32-bit x8r8g8b8.
struct PixelTarget {
  void* pixels = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t pitch = 0;  // bytes
  std::uint32_t bitCount = 0;
  std::uint32_t greenMask = 0;
  // A surface with a source colour key: text edges are not blended into key pixels, which
  // would leave a fringe of the key's colour once the key is left out.
  bool keyed = false;
  std::uint32_t key = 0;  // packed
};

class ITextSystem {
 public:
  virtual ~ITextSystem() = default;
  // Null when no font can be made.
  virtual std::unique_ptr<IFont> CreateFont(const LogFont& font) = 0;
  // Null for a target of another pixel layout.
  virtual std::unique_ptr<IDeviceContext> CreateDeviceContext(const PixelTarget& target) = 0;
};

// The service in use: FreeType unless one was installed.
ITextSystem& TextSystem();
// Installs a service (tests); null restores FreeType. The caller keeps it alive while in use.
void SetTextSystem(ITextSystem* system);

// The operating system's version record; this platform is of the NT family.
struct OsVersionInfo {
  std::uint32_t majorVersion = 0;
  std::uint32_t minorVersion = 0;
  std::uint32_t buildNumber = 0;
  std::uint32_t platformId = 0;  // 2: the NT family
};
inline constexpr std::uint32_t VER_PLATFORM_WIN32_NT = 2;
bool GetOsVersion(OsVersionInfo* info);

}  // namespace platform
