/*
 * Carries out the player's pixel work on plain buffers. BuildBlendTables fills per-level tables
 * that the 16-bit mix adds to each source pixel, while the 32-bit mix moves each byte toward the
 * source; both mixes run inside WalkRuns, which steps the alpha plane's runs across rows and clips
 * them to the target. The copy helpers clip rows or rectangles before each memcpy, ConvertFrom24
 * packs 24-bit pixels through a per-type functor, and EnlargerFor and CanEnlarge pick and gate the
 * scaling routines.
 */
#include "media/hnm/hnm_picture.h"

#include <algorithm>
#include <cstring>

#include "framework/pixel_kernels.h"
#include "platform/system/unaligned.h"

namespace hnm {

using platform::unaligned::Load;
using platform::unaligned::Store;

std::int32_t PixelTypeOfGreenBits(std::int32_t greenBits) {
  for (std::size_t type = 0; type < kPixelLayouts.size(); ++type) {
    if (kPixelLayouts[type].m_GreenBits == greenBits) return static_cast<std::int32_t>(type);
  }
  return -1;
}

namespace {

// Twice the scaled value, rounded up on an odd remainder, then capped.
std::uint32_t ScaledGreenTop(std::uint32_t green, std::uint32_t a, std::uint32_t cap) {
  // Green 7 with a 31 gives 1736 >> 4 = 108, which halves to 54, under the cap of 63.
  const std::uint32_t g = green * 8 * a >> 4;
  return std::min((g & 1) + (g >> 1), cap);
}

}  // namespace

void BuildBlendTables(BlendTables* tables, std::int32_t greenBits) {
  const bool wideGreen = greenBits == 6;
  for (std::uint32_t row = 0; row < 32; ++row) {
    // Row 5 scales by 26: a 5-bit channel of 31 becomes 31 * 26 >> 5 = 25, so each row keeps (31 -
    // row)/32 of a channel.
    const std::uint32_t a = 31 - row;
    for (std::uint32_t j = 0; j < 256; ++j) {
      // Both layouts keep blue in bits 0 to 4 of the low byte and green's low three bits in bits 5
      // to 7, so one formula serves both.
      tables->m_Low[row][j] = (((j >> 5) & 7) * a >> 5) << 5 | ((j & 31) * a >> 5);
      // In 5:6:5 the high byte holds red in bits 3 to 7 and green's top three bits in bits 0 to 2;
      // in 5:5:5 it holds red in bits 2 to 6 and green's top two bits in bits 0 to 1. The green
      // part is scaled as green units and shifted back to bit 5, so it adds to the low entry's
      // green.
      tables->m_High[row][j] =
          wideGreen ? (((j >> 3) & 31) * a >> 5) << 11 | ScaledGreenTop(j & 7, a, 63) << 5
                    : (((j >> 2) & 31) * a >> 5) << 10 | ScaledGreenTop(j & 3, a, 31) << 5;
    }
  }
}

namespace {

// One mix per pixel size; the run walk below is shared.
struct Mix16 {
  const BlendTables* m_Tables;
  void operator()(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count,
                  std::uint32_t level) const {
    const auto& high = m_Tables->m_High[level];
    const auto& low = m_Tables->m_Low[level];
    for (std::int32_t i = 0; i < count; ++i) {
      const auto s = Load<std::uint16_t>(source + i * 2);
      const auto d = Load<std::uint16_t>(destination + i * 2);
      // The destination's channels are scaled by (31 - level)/32 and the source is added whole, so
      // level 16 keeps 15/32 of the destination.
      Store(destination + i * 2, static_cast<std::uint16_t>(s + high[d >> 8] + low[d & 0xff]));
    }
  }
};

struct Mix32 {
  void operator()(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count,
                  std::uint32_t level) const {
    const std::int32_t factor = static_cast<std::int32_t>(level) * 8;
    for (std::int32_t i = 0; i < count * 4; ++i) {
      const std::int32_t d = destination[i];
      // The factor level * 8 / 256 sets how far each byte moves: at level 16, destination 100 and
      // source 200 give 150.
      destination[i] = static_cast<std::uint8_t>(d + (source[i] - d) * factor / 256);
    }
  }
};

template <class Mix>
void WalkRuns(const std::uint8_t* source, std::int32_t width, std::int32_t height,
              const BlendTarget& target, std::int32_t bytesPerPixel,
              std::span<const std::uint8_t> plane, const Mix& mix) {
  // Rows the target lacks are walked but not written.
  const std::int32_t rows = std::min(height, target.m_Height);
  const std::int32_t columns = std::min(width, target.m_Width);
  const std::size_t sourceRow = std::size_t(width) * bytesPerPixel;
  const std::ptrdiff_t targetRow = std::ptrdiff_t(target.m_Pitch) * bytesPerPixel;
  const std::uint8_t* from = source;
  std::uint8_t* to = target.m_Pixels;
  std::int32_t x = 0, y = 0;
  // A trailing odd byte of the plane never forms a pair, so it is never read.
  for (std::size_t pair = 0; pair + 1 < plane.size() && y < rows; pair += 2) {
    // Run byte 0 means one pixel and 255 means 256; the level keeps only its low five bits, and 31
    // copies the source.
    std::int32_t run = plane[pair] + 1;
    const std::uint32_t level = plane[pair + 1] & 31;
    if (level == 0) {
      // Nothing to write: only the position moves.
      x += run;
      while (x >= width) x -= width, ++y, from += sourceRow, to += targetRow;
      continue;
    }
    // A run may go on past a row end: it is cut into row segments.
    while (run > 0 && y < rows) {
      const std::int32_t segment = std::min(run, width - x);
      // Columns past the target's width are stepped over but not written: with a 600-wide target,
      // a 50-pixel segment at x 590 writes only 10.
      const std::int32_t visible = std::min(segment, columns - x);
      if (visible > 0) {
        if (level == 31) {
          std::memcpy(to + x * bytesPerPixel, from + x * bytesPerPixel,
                      std::size_t(visible) * bytesPerPixel);
        } else {
          mix(from + x * bytesPerPixel, to + x * bytesPerPixel, visible, level);
        }
      }
      run -= segment;
      x += segment;
      if (x == width) x = 0, ++y, from += sourceRow, to += targetRow;
    }
  }
}

}  // namespace

void BlendAlpha(const std::uint8_t* source, std::int32_t width, std::int32_t height,
                const BlendTarget& target, std::int32_t bytesPerPixel,
                std::span<const std::uint8_t> plane, const BlendTables* tables) {
  if (width <= 0 || height <= 0) return;
  if (bytesPerPixel == 2 && tables != nullptr) {
    WalkRuns(source, width, height, target, 2, plane, Mix16{tables});
  } else if (bytesPerPixel == 4) {
    WalkRuns(source, width, height, target, 4, plane, Mix32{});
  }
}

void CopyRows(const std::uint8_t* source, std::int32_t sourcePitchBytes, std::int32_t rowPixels,
              std::int32_t rows, const BlendTarget& target, std::int32_t bytesPerPixel) {
  const std::int32_t columns = std::min(rowPixels, target.m_Width);
  if (columns <= 0) return;
  for (std::int32_t y = 0; y < std::min(rows, target.m_Height); ++y) {
    // The target's pitch is in pixels and the source's is in bytes; the offsets are computed in 64
    // bits.
    std::memcpy(target.m_Pixels + std::int64_t{y} * target.m_Pitch * bytesPerPixel,
                source + std::int64_t{y} * sourcePitchBytes, std::size_t(columns) * bytesPerPixel);
  }
}

void CopyClipped(const CopyRecord& record, std::int32_t x, std::int32_t y,
                 std::uint8_t* destination, std::int32_t bytesPerPixel) {
  // The source rectangle within the source bounds, the destination moved along with it.
  std::int32_t left = record.m_SourceX, top = record.m_SourceY;
  std::int32_t right = left + record.m_CopyWidth, bottom = top + record.m_CopyHeight;
  std::int32_t toX = x, toY = y;
  // A negative source start moves the destination forward by the same amount: source x -3 and
  // width 10 drawn at x 5 copy columns 0 to 6 to x 8.
  if (left < 0) toX -= left, left = 0;
  if (top < 0) toY -= top, top = 0;
  right = std::min(right, record.m_SourceWidth);
  bottom = std::min(bottom, record.m_SourceHeight);
  // Then the destination within the clip rectangle, on all four sides.
  if (toX < record.m_ClipLeft) left += record.m_ClipLeft - toX, toX = record.m_ClipLeft;
  if (toY < record.m_ClipTop) top += record.m_ClipTop - toY, toY = record.m_ClipTop;
  // Continuing that example with a clip from 10 to 12: left becomes 2, toX becomes 10, and right
  // becomes min(7, 2 + 2) = 4, leaving 2 columns.
  right = std::min(right, left + (record.m_ClipRight - toX));
  bottom = std::min(bottom, top + (record.m_ClipBottom - toY));
  if (right <= left || bottom <= top || record.m_Source == nullptr) return;

  const std::size_t rowBytes = std::size_t(right - left) * bytesPerPixel;
  for (std::int32_t row = top; row < bottom; ++row) {
    std::memcpy(destination + (std::int64_t{toY + row - top} * record.m_DestinationPitch + toX) *
                                  bytesPerPixel,
                record.m_Source + (std::int64_t{row} * record.m_SourceWidth + left) * bytesPerPixel,
                rowBytes);
  }
}

namespace {

// One packing per pixel type; the loop below is shared.
struct Pack32 {
  using Pixel = std::uint32_t;
  Pixel operator()(std::uint32_t b, std::uint32_t g, std::uint32_t r) const {
    return r << 16 | g << 8 | b;
  }
};
struct Pack555 {
  using Pixel = std::uint16_t;
  Pixel operator()(std::uint32_t b, std::uint32_t g, std::uint32_t r) const {
    return static_cast<Pixel>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
  }
};
struct Pack565 {
  using Pixel = std::uint16_t;
  Pixel operator()(std::uint32_t b, std::uint32_t g, std::uint32_t r) const {
    // Red 255, green 128 and blue 0 give 31 << 11 | 32 << 5 = 0xFC00.
    return static_cast<Pixel>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
  }
};

template <class Pack>
void Convert24(const std::uint8_t* source, std::size_t pixels, std::uint8_t* destination) {
  const Pack pack;
  for (std::size_t i = 0; i < pixels; ++i, source += 3) {
    Store(destination + i * sizeof(typename Pack::Pixel), pack(source[0], source[1], source[2]));
  }
}

}  // namespace

void ConvertFrom24(const std::uint8_t* source, std::size_t pixels, std::uint8_t* destination,
                   std::int32_t pixelType) {
  switch (pixelType) {
    case kPixel32:
      Convert24<Pack32>(source, pixels, destination);
      break;
    case kPixel555:
      Convert24<Pack555>(source, pixels, destination);
      break;
    case kPixel565:
      Convert24<Pack565>(source, pixels, destination);
      break;
    default:
      break;
  }
}

namespace {

struct EnlargerRow {
  std::int32_t m_GreenBits;
  Enlarger m_To800;
  Enlarger m_To1024;
};

constexpr EnlargerRow kEnlargers[] = {
    {5, ScaleVideoFrame555To800, ScaleVideoFrame555To1024},
    {6, ScaleVideoFrame565To800From565, ScaleVideoFrame565To1024},
    {8, ScaleVideoFrame32To800From32, ScaleVideoFrame32To1024},
};

}  // namespace

Enlarger EnlargerFor(std::int32_t greenBits, std::int32_t outputWidth) {
  // With no matching green count, the 32-bit row is kept.
  const EnlargerRow* row = &kEnlargers[2];
  for (const EnlargerRow& candidate : kEnlargers) {
    if (candidate.m_GreenBits == greenBits) row = &candidate;
  }
  // Any width other than 1024 selects the 800 routine.
  return outputWidth == 1024 ? row->m_To1024 : row->m_To800;
}

bool CanEnlarge(std::int32_t width, std::int32_t height, std::int32_t outputWidth) {
  if (width != 640 || height <= 0) return false;
  // Bands of 4 rows give 5 (to 800 x 600), bands of 5 give 8 (to 1024 x 768).
  return outputWidth == 1024 ? height / 5 * 8 <= 768 : height / 4 * 5 <= 600;
}

}  // namespace hnm
