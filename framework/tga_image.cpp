#include "framework/tga_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/pixel_buffer.h"
#include "platform/files/count_rule.h"
#include "platform/system/byte_order.h"

namespace {

constexpr std::uint8_t kColorMapped = 1;
constexpr std::uint8_t kTrueColor = 2;
constexpr std::uint8_t kRunLengthColorMapped = 9;
constexpr std::uint8_t kRunLengthTrueColor = 10;

bool IsColorMapped(std::uint8_t type) {
  return type == kColorMapped || type == kRunLengthColorMapped;
}

// The image types ReadPixels reads.
bool IsRead(std::uint8_t type) {
  return type == kColorMapped || type == kTrueColor || type == kRunLengthColorMapped ||
         type == kRunLengthTrueColor;
}

void Skip(std::istream& stream, std::uint32_t count) {
  if (count != 0) stream.ignore(count);
}

// Where pixel `index` of the file's pixel sequence lies in the buffer.
class RowMapper {
 public:
  RowMapper(const TgaHeader& header, CPixelBuffer& buffer, std::uint32_t pixelBytes)
      : m_Width(header.m_Width),
        m_Height(header.m_Height),
        m_TopFirst((header.m_Descriptor & TgaHeader::kTopFirst) != 0),
        m_PixelBytes(pixelBytes),
        m_Buffer(buffer) {}

  std::uint8_t* Address(std::uint64_t index) const {
    const auto fileRow = static_cast<std::uint32_t>(index / m_Width);
    const auto column = static_cast<std::uint32_t>(index % m_Width);
    const std::uint32_t row = m_TopFirst ? fileRow : m_Height - 1 - fileRow;
    return m_Buffer.m_Pixels +
           (std::uint64_t{row} * static_cast<std::uint32_t>(m_Buffer.m_Pitch) + column) *
               m_PixelBytes;
  }
  // Pixels from `index` to the end of its row.
  std::uint64_t RowRest(std::uint64_t index) const { return m_Width - index % m_Width; }

 private:
  std::uint32_t m_Width;
  std::uint32_t m_Height;
  bool m_TopFirst;
  std::uint32_t m_PixelBytes;
  CPixelBuffer& m_Buffer;
};

// Reads `count` pixels of the sequence from `index` on; false at a short read.
bool ReadRun(std::istream& stream, const RowMapper& rows, std::uint64_t index, std::uint64_t count,
             std::uint32_t pixelBytes) {
  while (count != 0) {
    const std::uint64_t segment = std::min(count, rows.RowRest(index));
    const auto bytes = static_cast<std::streamsize>(segment * pixelBytes);
    stream.read(reinterpret_cast<char*>(rows.Address(index)), bytes);
    if (stream.gcount() != bytes) return false;
    index += segment;
    count -= segment;
  }
  return true;
}

void DecodeRunLength(std::istream& stream, const RowMapper& rows, std::uint64_t total,
                     std::uint32_t pixelBytes) {
  std::uint8_t pixel[4];
  std::uint64_t index = 0;
  while (index < total) {
    const int packet = stream.get();
    if (packet == std::char_traits<char>::eof()) return;
    // A packet that would run past the picture is cut at its end.
    const std::uint64_t count = std::min<std::uint64_t>((packet & 0x7f) + 1u, total - index);
    if ((packet & 0x80) == 0) {
      if (!ReadRun(stream, rows, index, count, pixelBytes)) return;
    } else {
      stream.read(reinterpret_cast<char*>(pixel), pixelBytes);
      if (stream.gcount() != static_cast<std::streamsize>(pixelBytes)) return;
      for (std::uint64_t i = 0; i < count; ++i) {
        std::memcpy(rows.Address(index + i), pixel, pixelBytes);
      }
    }
    index += count;
  }
}

}  // namespace

std::uint32_t TgaHeader::ColorMapBytes() const {
  return HasColorMap() ? std::uint32_t{m_ColorMapLength} * ((m_ColorMapEntryBits + 7u) / 8u) : 0;
}

bool CTgaImage::ReadHeader(std::istream& stream, TgaHeader& header) {
  unsigned char bytes[TgaHeader::kSize];
  m_PendingMapBytes = 0;
  stream.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  if (stream.gcount() != static_cast<std::streamsize>(sizeof bytes)) return false;
  header.m_IdLength = bytes[0];
  header.m_ColorMapType = bytes[1];
  header.m_ImageType = bytes[2];
  header.m_ColorMapFirst = ReadLe16(bytes + 3);
  header.m_ColorMapLength = ReadLe16(bytes + 5);
  header.m_ColorMapEntryBits = bytes[7];
  header.m_XOrigin = ReadLe16(bytes + 8);
  header.m_YOrigin = ReadLe16(bytes + 10);
  header.m_Width = ReadLe16(bytes + 12);
  header.m_Height = ReadLe16(bytes + 14);
  header.m_PixelDepth = bytes[16];
  header.m_Descriptor = bytes[17];
  Skip(stream, header.m_IdLength);
  m_PendingMapBytes = header.ColorMapBytes();
  const std::uint64_t pixels = std::uint64_t{header.m_Width} * header.m_Height;
  // The caller makes its buffers from this header: one of a form ReadPixels does not read
  // would be made for nothing.
  return IsRead(header.m_ImageType) && GetPixelFormat(header).m_BitsPerPixel != 0 &&
         pixels <= kMaxPixels && StreamCanHold(stream, header, pixels);
}

// The caller makes a buffer of the header's size before any pixel is read: a file of a few
// bytes must not claim hundreds of megabytes. A picture is refused when the rest of the stream,
// after its colour map, cannot hold it even in the densest run-length form (128 pixels a packet
// of 1 + pixel bytes); a picture cut shorter than that still reads what arrived. A stream that
// ran out in the image ID holds nothing more; streams that cannot tell their size are trusted.
bool CTgaImage::StreamCanHold(std::istream& stream, const TgaHeader& header,
                              std::uint64_t pixels) const {
  std::uint64_t rest = 0;
  if (stream && !stream.eof()) {
    const std::istream::pos_type here = stream.tellg();
    if (here < 0) return true;
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    stream.seekg(here);
    if (end < 0 || !stream) return true;
    rest = static_cast<std::uint64_t>(end - here);
  }
  if (rest < m_PendingMapBytes) return false;
  const std::uint64_t packets = (pixels + 127) / 128;
  return CountFits(packets, 1u + header.PixelBytes(), rest - m_PendingMapBytes);
}

namespace {

// The named format of a TGA depth; 8 and 16 bits (15 counts as 16) differ between pixels and
// colour-map entries.
CPixelFormat FormatOfDepth(std::uint8_t bits, std::uint32_t eightBits, std::uint32_t sixteenBits) {
  switch (bits) {
    case 8:
      return CPixelFormat(eightBits);
    case 15:
    case 16:
      return CPixelFormat(sixteenBits);
    case 24:
      return CPixelFormat(kPixelFormatR8G8B8);
    case 32:
      return CPixelFormat(kPixelFormatA8R8G8B8);
    default:
      return CPixelFormat();
  }
}

}  // namespace

CPixelFormat CTgaImage::GetPixelFormat(const TgaHeader& header) {
  return FormatOfDepth(header.m_PixelDepth, kPixelFormatPalette8,
                       header.HasColorMap() ? kPixelFormatPalette16 : kPixelFormatR5G5B5);
}

CPixelFormat CTgaImage::GetPaletteFormat(const TgaHeader& header) {
  return FormatOfDepth(header.m_ColorMapEntryBits, kPixelFormatR3G3B2, kPixelFormatR5G5B5);
}

void CTgaImage::ReadPalette(std::istream& stream, const TgaHeader& header, CPixelBuffer& palette) {
  if (!IsColorMapped(header.m_ImageType) || !header.HasColorMap()) return;
  std::vector<char> map(m_PendingMapBytes);
  stream.read(map.data(), static_cast<std::streamsize>(map.size()));
  m_PendingMapBytes = 0;
  const std::uint32_t entryBytes = GetPaletteFormat(header).m_BitsPerPixel / 8;
  if (entryBytes == 0 || palette.m_Pixels == nullptr || palette.BytesPerPixel() != entryBytes) {
    return;
  }
  const std::uint32_t stored = std::min<std::uint32_t>(
      header.m_ColorMapLength, static_cast<std::uint32_t>(stream.gcount()) / entryBytes);
  for (std::uint32_t k = 0; k < stored; ++k) {
    const std::uint32_t index = header.m_ColorMapFirst + k;
    if (index >= palette.m_Width) break;
    std::memcpy(palette.PixelAddress(static_cast<std::int32_t>(index), 0),
                map.data() + std::size_t{k} * entryBytes, entryBytes);
  }
}

void CTgaImage::ReadPixels(std::istream& stream, const TgaHeader& header, CPixelBuffer& buffer) {
  Skip(stream, m_PendingMapBytes);
  m_PendingMapBytes = 0;
  const std::uint8_t type = header.m_ImageType;
  if (!IsRead(type)) return;
  const std::uint32_t pixelBytes = header.PixelBytes();
  const std::uint64_t total = std::uint64_t{header.m_Width} * header.m_Height;
  if (pixelBytes == 0 || pixelBytes > 4 || total == 0 || total > kMaxPixels ||
      buffer.m_Pixels == nullptr || buffer.BytesPerPixel() != pixelBytes ||
      buffer.m_Width < header.m_Width || buffer.m_Height < header.m_Height ||
      buffer.m_Pitch < static_cast<std::int32_t>(header.m_Width)) {
    return;
  }
  const RowMapper rows(header, buffer, pixelBytes);
  if (type == kColorMapped || type == kTrueColor) {
    ReadRun(stream, rows, 0, total, pixelBytes);
  } else {
    DecodeRunLength(stream, rows, total, pixelBytes);
  }
}
