#pragma once
// Pixel layouts: flags, size and channel masks; the named formats by which the whole program
// names layouts; descriptions for the log; colour packing; the DirectDraw pixel-format record.
#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "platform/display/directx_types.h"

// Flag bits of CPixelFormat::m_Flags.
namespace PixelFormatFlag {
inline constexpr std::uint32_t kRgb = 0x1;
inline constexpr std::uint32_t kYuv = 0x2;
inline constexpr std::uint32_t kAlpha = 0x4;
inline constexpr std::uint32_t kDepth = 0x8;
inline constexpr std::uint32_t kCompressed = 0x10;
inline constexpr std::uint32_t kFourCC = 0x20;
inline constexpr std::uint32_t kPaletted = 0x40;
inline constexpr std::uint32_t kIntensity = 0x80;
inline constexpr std::uint32_t kLuminance = 0x100;
inline constexpr std::uint32_t kStencil = 0x200;
inline constexpr std::uint32_t kBump = 0x400;
inline constexpr std::uint32_t kInteger = 0x800;
}  // namespace PixelFormatFlag

// Ids of the named formats (0x8f to 0x93 are not used).
enum PixelFormatId : std::uint32_t {
  kPixelFormatUnknown = 0x80,
  kPixelFormatPalette1 = 0x81,
  kPixelFormatPalette2 = 0x82,
  kPixelFormatPalette4 = 0x83,
  kPixelFormatPalette8 = 0x84,
  kPixelFormatPalette16 = 0x85,
  kPixelFormatR3G3B2 = 0x86,
  kPixelFormatB3G3R2 = 0x87,
  kPixelFormatR5G5B5 = 0x88,
  kPixelFormatB5G5R5 = 0x89,
  kPixelFormatR5G6B5 = 0x8a,
  kPixelFormatB5G6R5 = 0x8b,
  kPixelFormatA4R4G4B4 = 0x8c,
  kPixelFormatR4G4B4A4 = 0x8d,
  kPixelFormatA1R5G5B5 = 0x8e,
  kPixelFormatR8G8B8 = 0x94,
  kPixelFormatB8G8R8 = 0x95,
  kPixelFormatX8R8G8B8 = 0x96,
  kPixelFormatX8B8G8R8 = 0x97,
  kPixelFormatR8G8B8X8 = 0x98,
  kPixelFormatB8G8R8X8 = 0x99,
  kPixelFormatA8R8G8B8 = 0x9a,
  kPixelFormatA8B8G8R8 = 0x9b,
  kPixelFormatR8G8B8A8 = 0x9c,
  kPixelFormatB8G8R8A8 = 0x9d,
  kPixelFormatL8 = 0x9e,
  kPixelFormatA8L8 = 0x9f,
  kPixelFormatL8A8 = 0xa0,
  kPixelFormatD16 = 0xa1,
  kPixelFormatD24 = 0xa2,
  kPixelFormatD24X8 = 0xa3,
  kPixelFormatX8D24 = 0xa4,
  kPixelFormatD32 = 0xa5,
  kPixelFormatZ16 = 0xa6,
  kPixelFormatZ24 = 0xa7,
  kPixelFormatZ32 = 0xa8,
  kPixelFormatS8 = 0xa9,
  kPixelFormatS16 = 0xaa,
  kPixelFormatS24 = 0xab,
  kPixelFormatS32 = 0xac,
  kPixelFormatD15S1 = 0xad,
  kPixelFormatS1D15 = 0xae,
  kPixelFormatD24S8 = 0xaf,
  kPixelFormatS8D24 = 0xb0,
  kPixelFormatDxt1 = 0xb1,
  kPixelFormatDxt2 = 0xb2,
  kPixelFormatDxt3 = 0xb3,
  kPixelFormatDxt4 = 0xb4,
  kPixelFormatDxt5 = 0xb5,
};

// A pixel layout: a plain value of seven words, equal to another only when all seven are equal.
// The masks double as the stencil (red), luminance (blue) and depth (alpha) masks.
class CPixelFormat {
 public:
  // All words zero: the "unknown" format.
  constexpr CPixelFormat() = default;
  // The named format with this id; the zero format for an id no row has.
  explicit CPixelFormat(std::uint32_t id);
  // Bits per pixel come first here although the flags come first in the value.
  constexpr CPixelFormat(std::uint32_t bitsPerPixel, std::uint32_t flags, std::uint32_t fourCC,
                         std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask,
                         std::uint32_t alphaMask)
      : m_Flags(flags),
        m_BitsPerPixel(bitsPerPixel),
        m_FourCC(fourCC),
        m_RedMask(redMask),
        m_GreenMask(greenMask),
        m_BlueMask(blueMask),
        m_AlphaMask(alphaMask) {}

  // The id of the first named format equal to this one; kPixelFormatUnknown when none is.
  std::uint32_t GetId() const;
  // The row's name for a named format, else the flags, size and masks spelled out.
  std::string GetDescription() const;
  // The pixel value of an a8r8g8b8 colour (for a paletted format, the colour is the index).
  // Channels keep their top bits; callers store the low bits the pixel size holds.
  static std::uint32_t PackColor(const CPixelFormat& format, std::uint32_t colour);

  bool Has(std::uint32_t flag) const { return (m_Flags & flag) != 0; }

  friend constexpr bool operator==(const CPixelFormat&, const CPixelFormat&) = default;

  std::uint32_t m_Flags = 0;
  std::uint32_t m_BitsPerPixel = 0;
  std::uint32_t m_FourCC = 0;
  std::uint32_t m_RedMask = 0;
  std::uint32_t m_GreenMask = 0;
  std::uint32_t m_BlueMask = 0;
  std::uint32_t m_AlphaMask = 0;
};

std::ostream& operator<<(std::ostream& out, const CPixelFormat& format);

struct PixelFormatRow {
  std::uint32_t id;
  const char* name;
  CPixelFormat format;
};

// The 49 named formats in table order.
extern const std::array<PixelFormatRow, 49> PixelFormatTable;

// The number of consecutive set bits from a mask's lowest set bit, and that bit's position
// (both 0 for an empty mask).
int MaskWidth(std::uint32_t mask);
int MaskShift(std::uint32_t mask);
// The name the picture, text-box, transition and movie code know it by: applied to a green mask
// it tells 5:5:5 (5), 5:6:5 (6) and 32-bit (8) pixels apart.
inline int GetMaskBitCount(std::uint32_t mask) { return MaskWidth(mask); }

platform::DDPixelFormat ToDDPixelFormat(const CPixelFormat& format);
CPixelFormat FromDDPixelFormat(const platform::DDPixelFormat& record);
