#pragma once
// The pixel work of the movie player: the output layouts of its pixel types, the alpha plane's
// blend (16-bit through two tables per level, 32-bit as a linear mix), the clipped copy into a
// surface and the choice of enlarger. Free functions over plain buffers, so each is checked on
// its own; the player strings them together per frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/movie/mpeg4.h"

namespace hnm {

enum PixelType : std::int32_t { kPixelNone = 0, kPixel32 = 1, kPixel555 = 2, kPixel565 = 3 };

struct PixelLayout {
  std::int32_t m_BytesPerPixel;
  std::int32_t m_RedBits, m_GreenBits, m_BlueBits;
  std::uint32_t m_RedMask, m_GreenMask, m_BlueMask;
  platform::Mpeg4ColorSpace m_ColorSpace;
};

inline constexpr std::array<PixelLayout, 4> kPixelLayouts = {{
    {0, 0, 0, 0, 0, 0, 0, platform::Mpeg4ColorSpace::kInternal},
    {4, 8, 8, 8, 0xff0000, 0xff00, 0xff, platform::Mpeg4ColorSpace::kBgra},
    {2, 5, 5, 5, 0x7c00, 0x3e0, 0x1f, platform::Mpeg4ColorSpace::kRgb555},
    {2, 5, 6, 5, 0xf800, 0x7e0, 0x1f, platform::Mpeg4ColorSpace::kRgb565},
}};

// The pixel type whose green bit count this is (0, 8, 5, 6); -1 for any other.
std::int32_t PixelTypeOfGreenBits(std::int32_t greenBits);

// Rows 0 to 31 (row i scales by 31 - i) of 256 entries, for the high and the low byte of a
// 16-bit destination pixel.
struct BlendTables {
  std::array<std::array<std::uint32_t, 256>, 32> m_High;
  std::array<std::array<std::uint32_t, 256>, 32> m_Low;
};
// greenBits 5 (5:5:5) or 6 (5:6:5).
void BuildBlendTables(BlendTables* tables, std::int32_t greenBits);

// The area the blend and the background copy write: `pitch` pixels a row, and only the first
// `width` columns of the first `height` rows exist (a surface smaller than the picture).
struct BlendTarget {
  std::uint8_t* m_Pixels;
  std::int32_t m_Pitch;
  std::int32_t m_Width;
  std::int32_t m_Height;
};

// Blends a packed width x height source into the target by the runs of an alpha plane (pairs
// of run length - 1 and level 0 to 31). The walk ends after width x height pixels or at the end
// of the plane. bytesPerPixel 2 needs the tables, 4 does not.
void BlendAlpha(const std::uint8_t* source, std::int32_t width, std::int32_t height,
                const BlendTarget& target, std::int32_t bytesPerPixel,
                std::span<const std::uint8_t> plane, const BlendTables* tables);

// Copies `rows` rows of `rowBytes` from a buffer `sourcePitch` bytes a row into the target,
// clipped to its width and height.
void CopyRows(const std::uint8_t* source, std::int32_t sourcePitchBytes, std::int32_t rowPixels,
              std::int32_t rows, const BlendTarget& target, std::int32_t bytesPerPixel);

// The copy record of the surface output: source pointer, size and position, the destination
// pitch in pixels, the copy size and the clip rectangle (right and bottom exclusive).
struct CopyRecord {
  const std::uint8_t* m_Source = nullptr;
  std::int32_t m_SourceWidth = 0;
  std::int32_t m_SourceHeight = 0;
  std::int32_t m_DestinationPitch = 0;
  std::int32_t m_SourceX = 0;
  std::int32_t m_SourceY = 0;
  std::int32_t m_CopyWidth = 0;
  std::int32_t m_CopyHeight = 0;
  std::int32_t m_ClipLeft = 0;
  std::int32_t m_ClipTop = 0;
  std::int32_t m_ClipRight = 0;
  std::int32_t m_ClipBottom = 0;
};

// Copies the record's source rectangle to (x, y) of the destination, both clipped; whole rows
// of every pixel. Nothing for an empty result.
void CopyClipped(const CopyRecord& record, std::int32_t x, std::int32_t y,
                 std::uint8_t* destination, std::int32_t bytesPerPixel);

// Converts packed 24-bit pixels (blue, green, red bytes) to pixel type 1, 2 or 3; each channel
// keeps its top bits.
void ConvertFrom24(const std::uint8_t* source, std::size_t pixels, std::uint8_t* destination,
                   std::int32_t pixelType);

// The enlarger of a 640-wide picture to 800 or 1024 for the green bit count (5, 6, else 32-bit).
using Enlarger = void (*)(const void* source, void* destination, std::uint32_t rows,
                          std::int32_t pitch);
Enlarger EnlargerFor(std::int32_t greenBits, std::int32_t outputWidth);
// Only 640-pixel rows can be enlarged, and the enlarged rows must fit the output height.
bool CanEnlarge(std::int32_t width, std::int32_t height, std::int32_t outputWidth);

}  // namespace hnm
