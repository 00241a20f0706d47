/*
 * Holds the table of named pixel formats and the functions built on it: lookup of a format by id,
 * of an id or name by value, packing of an a8r8g8b8 colour into a format, and translation to and
 * from the DirectDraw pixel-format record. Every lookup scans the 49 rows linearly and takes the
 * first row whose seven words all match. The masks carry more than colour: stencil sits in the red
 * mask, luminance in the blue and depth in the alpha. The two DirectDraw functions move these
 * masks between those fields and the record's four mask slots.
 */
#include "framework/pixel_format.h"

#include <bit>

#include "platform/system/byte_order.h"
#include "platform/system/format_text.h"

using namespace PixelFormatFlag;

namespace {

// One row in the order of its columns: flags before bits per pixel.
constexpr PixelFormatRow Row(std::uint32_t id, const char* name, std::uint32_t flags,
                             std::uint32_t bits, std::uint32_t fourCC, std::uint32_t red,
                             std::uint32_t green, std::uint32_t blue, std::uint32_t alpha) {
  return {id, name, CPixelFormat(bits, flags, fourCC, red, green, blue, alpha)};
}

constexpr std::uint32_t kDepthStencil = kDepth | kStencil;

// The words the description uses for flag bits 0x1 to 0x800, each followed by one blank.
constexpr const char* kFlagWords[] = {"rgb ",        "yuv ",     "alpha ",    "depth ",
                                      "compressed ", "fourcc ",  "paletted ", "intensity ",
                                      "luminance ",  "stencil ", "bump ",     "integer "};

// One channel of a colour: the byte under byteMask (whose top bit is bit top - 1) keeps its top
// bits to fill the mask's width, or gains zero low bits when the mask is wider than a byte.
std::uint32_t PackChannel(std::uint32_t colour, std::uint32_t byteMask, int top,
                          std::uint32_t mask) {
  if (mask == 0) return 0;
  // Red into r5g6b5: byteMask 0xff0000, top 24, mask 0xf800 (width 5, shift 11), so down is 19.
  // 0xff0000 >> 19 gives 0x1f, and << 11 gives 0xf800. Masking the byte first leaves exactly width
  // bits after the shift.
  const int down = top - MaskWidth(mask);
  std::uint64_t value = colour & byteMask;
  value = down >= 0 ? value >> down : value << -down;
  return static_cast<std::uint32_t>(value << MaskShift(mask));
}

}  // namespace

// Columns are id, name, flags, bits per pixel, FourCC, then the red, green, blue and alpha masks.
// Stencil rows put their mask in the red column, luminance rows in the blue and depth rows in the
// alpha. The depth-stencil rows are not in id order; lookups do not depend on that order unless
// two rows are equal.
const std::array<PixelFormatRow, 49> PixelFormatTable = {{
    Row(0x80, "unknown", 0x0, 0, 0, 0x0, 0x0, 0x0, 0x0),
    Row(0x81, "palette1", kPaletted, 1, 0, 0x0, 0x0, 0x0, 0x0),
    Row(0x82, "palette2", kPaletted, 2, 0, 0x0, 0x0, 0x0, 0x0),
    Row(0x83, "palette4", kPaletted, 4, 0, 0x0, 0x0, 0x0, 0x0),
    Row(0x84, "palette8", kPaletted, 8, 0, 0x0, 0x0, 0x0, 0x0),
    Row(0x85, "palette16", kPaletted, 16, 0, 0x0, 0x0, 0x0, 0x0),
    Row(0x86, "r3g3b2", kRgb, 8, 0, 0xe0, 0x1c, 0x3, 0x0),
    Row(0x87, "b3g3r2", kRgb, 8, 0, 0x3, 0x1c, 0xe0, 0x0),
    Row(0x88, "r5g5b5", kRgb, 16, 0, 0x7c00, 0x3e0, 0x1f, 0x0),
    Row(0x89, "b5g5r5", kRgb, 16, 0, 0x1f, 0x3e0, 0x7c00, 0x0),
    Row(0x8a, "r5g6b5", kRgb, 16, 0, 0xf800, 0x7e0, 0x1f, 0x0),
    Row(0x8b, "b5g6r5", kRgb, 16, 0, 0x1f, 0x7e0, 0xf800, 0x0),
    Row(0x8c, "a4r4g4b4", kRgb | kAlpha, 16, 0, 0xf00, 0xf0, 0xf, 0xf000),
    Row(0x8d, "r4g4b4a4", kRgb | kAlpha, 16, 0, 0xf000, 0xf00, 0xf0, 0xf),
    Row(0x8e, "a1r5g5b5", kRgb | kAlpha, 16, 0, 0x7c00, 0x3e0, 0x1f, 0x8000),
    Row(0x94, "r8g8b8", kRgb, 24, 0, 0xff0000, 0xff00, 0xff, 0x0),
    Row(0x95, "b8g8r8", kRgb, 24, 0, 0xff, 0xff00, 0xff0000, 0x0),
    Row(0x96, "x8r8g8b8", kRgb, 32, 0, 0xff0000, 0xff00, 0xff, 0x0),
    Row(0x97, "x8b8g8r8", kRgb, 32, 0, 0xff, 0xff00, 0xff0000, 0x0),
    Row(0x98, "r8g8b8x8", kRgb, 32, 0, 0xff000000, 0xff0000, 0xff00, 0x0),
    Row(0x99, "b8g8r8x8", kRgb, 32, 0, 0xff00, 0xff0000, 0xff000000, 0x0),
    Row(0x9a, "a8r8g8b8", kRgb | kAlpha, 32, 0, 0xff0000, 0xff00, 0xff, 0xff000000),
    Row(0x9b, "a8b8g8r8", kRgb | kAlpha, 32, 0, 0xff, 0xff00, 0xff0000, 0xff000000),
    Row(0x9c, "r8g8b8a8", kRgb | kAlpha, 32, 0, 0xff000000, 0xff0000, 0xff00, 0xff),
    Row(0x9d, "b8g8r8a8", kRgb | kAlpha, 32, 0, 0xff00, 0xff0000, 0xff000000, 0xff),
    Row(0x9e, "l8", kLuminance, 8, 0, 0x0, 0x0, 0xff, 0x0),
    Row(0x9f, "a8l8", kLuminance | kAlpha, 16, 0, 0x0, 0x0, 0xff, 0xff00),
    Row(0xa0, "l8a8", kLuminance | kAlpha, 16, 0, 0x0, 0x0, 0xff00, 0xff),
    Row(0xa1, "d16", kDepth, 16, 0, 0x0, 0x0, 0x0, 0xffff),
    Row(0xa2, "d24", kDepth, 24, 0, 0x0, 0x0, 0x0, 0xffffff),
    Row(0xa3, "d24x8", kDepth, 32, 0, 0x0, 0x0, 0x0, 0xffffff00),
    Row(0xa4, "x8d24", kDepth, 32, 0, 0x0, 0x0, 0x0, 0xffffff),
    Row(0xa5, "d32", kDepth, 32, 0, 0x0, 0x0, 0x0, 0xffffffff),
    Row(0xa6, "z16", kDepth | kInteger, 16, 0, 0x0, 0x0, 0x0, 0xffff),
    Row(0xa7, "z24", kDepth | kInteger, 24, 0, 0x0, 0x0, 0x0, 0xffffff),
    Row(0xa8, "z32", kDepth | kInteger, 32, 0, 0x0, 0x0, 0x0, 0xffffffff),
    Row(0xa9, "s8", kStencil, 8, 0, 0xff, 0x0, 0x0, 0x0),
    Row(0xaa, "s16", kStencil, 16, 0, 0xffff, 0x0, 0x0, 0x0),
    Row(0xab, "s24", kStencil, 24, 0, 0xffffff, 0x0, 0x0, 0x0),
    Row(0xac, "s32", kStencil, 32, 0, 0xffffffff, 0x0, 0x0, 0x0),
    Row(0xaf, "d24s8", kDepthStencil, 32, 0, 0xff, 0x0, 0x0, 0xffffff00),
    Row(0xb0, "s8d24", kDepthStencil, 32, 0, 0xff000000, 0x0, 0x0, 0xffffff),
    Row(0xae, "s1d15", kDepthStencil, 16, 0, 0x8000, 0x0, 0x0, 0x7fff),
    Row(0xad, "d15s1", kDepthStencil, 16, 0, 0x1, 0x0, 0x0, 0xfffe),
    Row(0xb1, "dxt1", kFourCC, 0, FourCC("DXT1"), 0x0, 0x0, 0x0, 0x0),
    Row(0xb2, "dxt2", kFourCC, 0, FourCC("DXT2"), 0x0, 0x0, 0x0, 0x0),
    Row(0xb3, "dxt3", kFourCC, 0, FourCC("DXT3"), 0x0, 0x0, 0x0, 0x0),
    Row(0xb4, "dxt4", kFourCC, 0, FourCC("DXT4"), 0x0, 0x0, 0x0, 0x0),
    Row(0xb5, "dxt5", kFourCC, 0, FourCC("DXT5"), 0x0, 0x0, 0x0, 0x0),
}};

int MaskWidth(std::uint32_t mask) {
  // Shifts the lowest set bit down to bit 0 and counts the run of ones from there: 0x7e0 >> 5 is
  // 0x3f, so the width is 6. Only the first run counts, so 0x5 gives 1.
  return mask == 0 ? 0 : std::countr_one(mask >> MaskShift(mask));
}

int MaskShift(std::uint32_t mask) { return mask == 0 ? 0 : std::countr_zero(mask); }

// With no matching row the members keep their zero initialisers, so the result is the "unknown"
// format.
CPixelFormat::CPixelFormat(std::uint32_t id) {
  for (const PixelFormatRow& row : PixelFormatTable) {
    if (row.id == id) {
      *this = row.format;
      return;
    }
  }
}

std::uint32_t CPixelFormat::GetId() const {
  for (const PixelFormatRow& row : PixelFormatTable) {
    // All seven words must match. A layout with a table row's masks but other flags or another
    // size gets kPixelFormatUnknown.
    if (row.format == *this) return row.id;
  }
  return kPixelFormatUnknown;
}

std::string CPixelFormat::GetDescription() const {
  for (const PixelFormatRow& row : PixelFormatTable) {
    if (row.format == *this) return row.name;
  }
  // The four FourCC characters are printed low byte first.
  if (Has(kFourCC)) {
    // A zero FourCC character ends the text, as in C.
    return FormatText("%s : bpp %d, fourCC %c%c%c%c, r %x, g %x, b %x, a %x", "unknown",
                      static_cast<int>(m_BitsPerPixel), static_cast<char>(m_FourCC & 0xff),
                      static_cast<char>(m_FourCC >> 8 & 0xff),
                      static_cast<char>(m_FourCC >> 16 & 0xff), static_cast<char>(m_FourCC >> 24),
                      m_RedMask, m_GreenMask, m_BlueMask, m_AlphaMask)
        .c_str();
  }
  std::string words;
  // Bit i names kFlagWords[i]; for example flags 0x5 give "rgb alpha ". Bits above 0x800 appear
  // only in the hex value.
  for (std::size_t bit = 0; bit < std::size(kFlagWords); ++bit) {
    if (m_Flags & (1u << bit)) words += kFlagWords[bit];
  }
  return FormatText("%s : %s(%x), bpp %d, r %x, g %x, b %x, a %x", "unknown", words.c_str(),
                    m_Flags, static_cast<int>(m_BitsPerPixel), m_RedMask, m_GreenMask, m_BlueMask,
                    m_AlphaMask);
}

std::uint32_t CPixelFormat::PackColor(const CPixelFormat& format, std::uint32_t colour) {
  // A paletted format takes the colour as the index, unchanged.
  if (format.Has(kPaletted)) return colour;
  // Has is true when any of the given bits is set. So a format with alpha but no rgb bit, such as
  // a8l8, still packs: its luminance mask sits in the blue column and takes the colour's blue
  // byte.
  if (!format.Has(kRgb | kAlpha)) return 0;  // luminance, depth, stencil, FourCC
  std::uint32_t pixel = PackChannel(colour, 0xff0000, 24, format.m_RedMask) |
                        PackChannel(colour, 0xff00, 16, format.m_GreenMask) |
                        PackChannel(colour, 0xff, 8, format.m_BlueMask);
  // For a4r4g4b4, the colour 0x80ff8040 gives alpha 0x8000, red 0xf00, green 0x80 and blue 0x4, so
  // 0x8f84. Formats without the alpha flag, such as x8r8g8b8, leave their unused bits zero.
  if (format.Has(kAlpha)) pixel |= PackChannel(colour, 0xff000000, 32, format.m_AlphaMask);
  return pixel;
}

std::ostream& operator<<(std::ostream& out, const CPixelFormat& format) {
  return out << format.GetDescription();
}

// Depth and stencil are written differently from colour. The depth count goes to bitCount as the
// depth mask's width (d24s8 gives 24) and the depth mask goes to mask2. The stencil width goes to
// mask1 and the stencil mask to mask3.
platform::DDPixelFormat ToDDPixelFormat(const CPixelFormat& format) {
  using namespace platform;
  DDPixelFormat record;
  if (format.Has(kFourCC)) {
    record.flags |= DDPF_FOURCC;
    record.fourCC = format.m_FourCC;
  }
  if (format.Has(kRgb)) {
    record.flags |= DDPF_RGB;
    record.bitCount = format.m_BitsPerPixel;
    record.mask1 = format.m_RedMask;
    record.mask2 = format.m_GreenMask;
    record.mask3 = format.m_BlueMask;
  }
  if (format.Has(kLuminance)) {
    record.flags |= DDPF_LUMINANCE;
    record.bitCount = format.m_BitsPerPixel;
    record.mask1 = format.m_BlueMask;
  }
  if (format.Has(kAlpha)) {
    record.flags |= DDPF_ALPHAPIXELS;
    record.mask4 = format.m_AlphaMask;
  }
  if (format.Has(kDepth)) {
    record.flags |= DDPF_ZBUFFER;
    record.bitCount = static_cast<std::uint32_t>(MaskWidth(format.m_AlphaMask));
    record.mask2 = format.m_AlphaMask;
  }
  if (format.Has(kStencil)) {
    record.flags |= DDPF_STENCILBUFFER;
    record.mask1 = static_cast<std::uint32_t>(MaskWidth(format.m_RedMask));
    record.mask3 = format.m_RedMask;
  }
  if (format.Has(kPaletted)) {
    // Paletted formats are also marked RGB, with the size as bitCount and no masks.
    record.flags |= DDPF_RGB | PaletteIndexedFlag(format.m_BitsPerPixel);  // none for 16 bits
    record.bitCount = format.m_BitsPerPixel;
  }
  return record;
}

CPixelFormat FromDDPixelFormat(const platform::DDPixelFormat& record) {
  using namespace platform;
  CPixelFormat format;
  // Bits per pixel are copied before any branch, so paletted and FourCC results carry them too.
  format.m_BitsPerPixel = record.bitCount;
  if (record.flags & DDPF_FOURCC) {
    format.m_Flags |= kFourCC;
    format.m_FourCC = record.fourCC;
  }
  constexpr std::uint32_t kAnyPalette = DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 |
                                        DDPF_PALETTEINDEXED4 | DDPF_PALETTEINDEXEDTO8 |
                                        DDPF_PALETTEINDEXED8;
  // Returns early, so a paletted result never gets the rgb flag or masks, even when the record
  // also has DDPF_RGB set, as ToDDPixelFormat writes it.
  if (record.flags & kAnyPalette) {
    format.m_Flags |= kPaletted;
    return format;
  }
  // Later flags overwrite the masks that earlier ones set.
  if (record.flags & DDPF_RGB) {
    format.m_Flags |= kRgb;
    format.m_RedMask = record.mask1;
    format.m_GreenMask = record.mask2;
    format.m_BlueMask = record.mask3;
  }
  if (record.flags & DDPF_LUMINANCE) {
    format.m_Flags |= kLuminance;
    format.m_BlueMask = record.mask1;
  }
  if (record.flags & DDPF_BUMPDUDV) format.m_Flags |= kBump;
  // Sets the luminance flag but reads no mask; the luminance mask comes only through
  // DDPF_LUMINANCE.
  if (record.flags & DDPF_BUMPLUMINANCE) format.m_Flags |= kBump | kLuminance;
  if (record.flags & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) {
    format.m_Flags |= kAlpha;
    format.m_AlphaMask = record.mask4;
  }
  if (record.flags & DDPF_STENCILBUFFER) {
    // Reads the stencil mask from mask3, where ToDDPixelFormat writes it; the width in mask1 is
    // not read.
    format.m_Flags |= kStencil;
    format.m_RedMask = record.mask3;
  }
  if (record.flags & DDPF_ZBUFFER) {
    format.m_Flags |= kDepth;
    format.m_AlphaMask = record.mask2;
  }
  // Comes after DDPF_ZBUFFER, so it replaces the depth mask taken from mask2. A bitCount of 16
  // gives 0xffff.
  if (record.flags & DDPF_ZPIXELS) {
    format.m_Flags |= kDepth;
    // Every bit of the pixel is depth; a 32-bit (or wider) count fills the whole word.
    format.m_AlphaMask =
        record.bitCount >= 32
            ? 0xffffffffu
            : static_cast<std::uint32_t>((std::uint64_t{1} << record.bitCount) - 1);
  }
  return format;
}
