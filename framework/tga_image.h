#pragma once
// Reads TGA pictures (image types 1, 2, 9 and 10: colour-mapped and true-colour, raw and
// run-length coded; depths 8, 15, 16, 24 and 32; either row order) from an input stream into a
// caller's pixel buffers.
//
// Order of use: open the stream, ReadHeader, make a buffer of width x height in GetPixelFormat
// (and, for a paletted format, a palette buffer of the colour-map length x 1 in
// GetPaletteFormat), lock them, ReadPalette when the pixel format is paletted, ReadPixels.
// Stored TGA pixels (blue first) already have the little-endian layout of those formats.
#include <cstdint>
#include <istream>

#include "framework/pixel_format.h"
#include "platform/files/count_rule.h"

class CPixelBuffer;

// The 18-byte header as stored, little-endian.
struct TgaHeader {
  std::uint8_t m_IdLength = 0;
  std::uint8_t m_ColorMapType = 0;  // non-zero: a colour map follows the image ID
  std::uint8_t m_ImageType = 0;
  std::uint16_t m_ColorMapFirst = 0;
  std::uint16_t m_ColorMapLength = 0;
  std::uint8_t m_ColorMapEntryBits = 0;
  std::uint16_t m_XOrigin = 0;
  std::uint16_t m_YOrigin = 0;
  std::uint16_t m_Width = 0;
  std::uint16_t m_Height = 0;
  std::uint8_t m_PixelDepth = 0;
  std::uint8_t m_Descriptor = 0;  // bit 0x20: the first stored row is the top row

  static constexpr std::size_t kSize = 18;
  static constexpr std::uint8_t kTopFirst = 0x20;

  bool HasColorMap() const { return m_ColorMapType != 0; }
  // Bytes a pixel takes in the file (15 bits take two).
  std::uint32_t PixelBytes() const { return (m_PixelDepth + 7u) / 8u; }
  // Bytes the colour map takes in the file.
  std::uint32_t ColorMapBytes() const;
};

class CTgaImage {
 public:
  // Pictures with more pixels than this are refused by ReadHeader.
  static constexpr std::uint32_t kMaxPixels = kCeilingTgaPixels;

  // Reads the header and skips the image ID. False for a short header, an image type or a depth
  // that ReadPixels does not read, a picture above kMaxPixels, or one that the rest of a sized
  // stream cannot hold after its colour map even run-length coded.
  bool ReadHeader(std::istream& stream, TgaHeader& header);
  // By the pixel depth: 8 "palette8"; 15 and 16 "palette16" with a colour map, else "r5g5b5";
  // 24 "r8g8b8"; 32 "a8r8g8b8"; the zero format for any other depth.
  static CPixelFormat GetPixelFormat(const TgaHeader& header);
  // By the colour-map entry size: 8 "r3g3b2", 15 and 16 "r5g5b5", 24 "r8g8b8", 32 "a8r8g8b8",
  // else the zero format.
  static CPixelFormat GetPaletteFormat(const TgaHeader& header);

  // Types 1 and 9 only: reads the colour map; stored entry k lands on palette index first + k
  // while that index lies inside the palette buffer.
  void ReadPalette(std::istream& stream, const TgaHeader& header, CPixelBuffer& palette);
  // Reads the pixels so that row 0 of the buffer is the top of the picture. A colour map that
  // ReadPalette did not take (a true-colour file may carry one) is skipped first. A buffer
  // smaller than the picture, or with fewer bits a pixel than the file, gets nothing; other image
  // types read nothing. Reading stops at the end of the stream.
  void ReadPixels(std::istream& stream, const TgaHeader& header, CPixelBuffer& buffer);

 private:
  bool StreamCanHold(std::istream& stream, const TgaHeader& header, std::uint64_t pixels) const;

  // Colour-map bytes still ahead in the stream since ReadHeader.
  std::uint32_t m_PendingMapBytes = 0;
};
