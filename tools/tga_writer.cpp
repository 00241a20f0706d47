/*
 * Encodes pictures as TGA files. BuildTga checks the picture, then writes the 18-byte header, the
 * image id and the colour map, followed by the pixel rows in stored order; for types 9 and 10
 * RunLengthEncode packs them. An empty result marks a refused picture, and WriteTga turns it into
 * false before anything is written.
 */
#include "tools/tga_writer.h"

#include <fstream>

#include "platform/system/byte_order.h"
#include "tools/output_file.h"

namespace {

bool IsRunLength(std::uint8_t type) { return type == 9 || type == 10; }
bool IsKnownType(std::uint8_t type) { return type == 1 || type == 2 || IsRunLength(type); }

}  // namespace

std::string RunLengthEncode(const std::string& pixels, std::uint32_t pixelBytes) {
  std::string out;
  if (pixelBytes == 0) return out;
  // Trailing bytes short of a whole pixel are left out.
  const std::size_t count = pixels.size() / pixelBytes;
  auto same = [&](std::size_t a, std::size_t b) {
    return pixels.compare(a * pixelBytes, pixelBytes, pixels, b * pixelBytes, pixelBytes) == 0;
  };
  std::size_t i = 0;
  while (i < count) {
    std::size_t run = 1;
    while (i + run < count && run < 128 && same(i, i + run)) ++run;
    if (run >= 2) {
      // Run packet: the high bit set, the low bits the count minus one, then the pixel once, so
      // three equal pixels give 0x82.
      out += static_cast<char>(0x80 | (run - 1));
      out.append(pixels, i * pixelBytes, pixelBytes);
      i += run;
      continue;
    }
    // Raw pixels up to the start of the next run of two.
    std::size_t raw = 1;
    // A raw packet stops before a pixel that starts a pair: for A B C C it takes A and B, leaving
    // C C for a run.
    while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1))) {
      ++raw;
    }
    out += static_cast<char>(raw - 1);
    out.append(pixels, i * pixelBytes, raw * pixelBytes);
    i += raw;
  }
  return out;
}

std::string BuildTga(const TgaPicture& picture) {
  // Bits are rounded up to bytes, so a depth of 15 or 16 gives 2 and 24 gives 3.
  const std::uint32_t pixelBytes = (picture.depth + 7u) / 8u;
  const std::uint32_t entryBytes = (picture.mapEntryBits + 7u) / 8u;
  const std::size_t rowBytes = std::size_t{picture.width} * pixelBytes;
  // The pixels must fill exactly height rows of rowBytes, and the id must fit its one-byte length.
  if (!IsKnownType(picture.imageType) || pixelBytes == 0 || pixelBytes > 4 ||
      picture.pixels.size() != rowBytes * picture.height || picture.imageId.size() > 255) {
    return {};
  }
  const bool hasMap = !picture.mapEntries.empty();
  // The map must hold whole entries, and their count must fit the 16-bit length field.
  if (hasMap && (entryBytes == 0 || picture.mapEntries.size() % entryBytes != 0 ||
                 picture.mapEntries.size() / entryBytes > 0xffff)) {
    return {};
  }

  std::string out;
  out += static_cast<char>(picture.imageId.size());
  out += static_cast<char>(hasMap ? 1 : 0);
  out += static_cast<char>(picture.imageType);
  AppendLe16(out, hasMap ? picture.mapFirst : 0);
  AppendLe16(out, hasMap ? static_cast<std::uint32_t>(picture.mapEntries.size() / entryBytes) : 0);
  out += static_cast<char>(hasMap ? picture.mapEntryBits : 0);
  AppendLe16(out, 0);
  AppendLe16(out, 0);
  AppendLe16(out, picture.width);
  AppendLe16(out, picture.height);
  out += static_cast<char>(picture.depth);
  // 0x20 in the descriptor marks rows stored top first.
  out += static_cast<char>(picture.topFirst ? 0x20 : 0);
  out += picture.imageId;
  out += picture.mapEntries;

  std::string stored;
  if (picture.topFirst) {
    stored = picture.pixels;
  } else {
    stored.reserve(picture.pixels.size());
    // Otherwise the rows are reversed, because the file then holds the bottom row first.
    for (std::size_t row = picture.height; row-- > 0;) {
      stored.append(picture.pixels, row * rowBytes, rowBytes);
    }
  }
  out += IsRunLength(picture.imageType) ? RunLengthEncode(stored, pixelBytes) : stored;
  return out;
}

bool WriteTga(const TgaPicture& picture, const std::filesystem::path& file) {
  const std::string bytes = BuildTga(picture);
  if (bytes.empty()) return false;
  return WriteOutputFile(file, bytes);
}
