/*
 * Lays out a panorama file from six faces given in panorama order. Each face is placed in the slot
 * its version's read order names, and its area becomes either a plain stream or a run of tagged
 * chunks. A face that fixes no offset of its own gets the next free position after the header.
 * Version 1 writes a short header of offsets only; every other version writes one record per face
 * of four 32-bit words (16, offset, size, flags), all before the areas.
 */
#include "tools/jp6_builder.h"

#include <cstring>

#include "platform/picture/jpeg.h"
#include "platform/system/byte_order.h"

namespace {

// The layout is written here on its own, not with the reader's helpers, so that a fault in the
// reader's layout shows against it.
constexpr std::uint32_t kFaceCount = 6;
constexpr std::uint32_t kVersion1 = 0x10000;
// 4 magic + 4 version + 2 width + 2 height + two single bytes = 14, plus six records of 16 bytes =
// 110.
constexpr std::uint32_t kHeaderSize = 110;
// 4 magic + 4 version + 8 zero bytes + six 4-byte offsets = 40.
constexpr std::uint32_t kVersion1HeaderSize = 40;
constexpr std::uint32_t kZPlane = 128, kAlpha = 256, kPicture = 64;
constexpr std::array<std::uint32_t, kFaceCount> kVersion2ReadOrder = {2, 0, 5, 1, 3, 4};
constexpr std::array<std::uint32_t, kFaceCount> kVersion1ReadOrder = {4, 5, 0, 1, 2, 3};

void Put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v));
  out.push_back(static_cast<char>(v >> 8));
}

// A chunk's tag is cut or zero-padded to four bytes, and its default size word counts its own four
// bytes: tag "AL" with 10 data bytes gives "AL\0\0" and 14.
std::string Area(const Jp6Face& face, bool chunked) {
  if (!chunked) return face.stream;
  std::string area;
  for (const Jp6Chunk& chunk : face.chunks) {
    char tag[4] = {};
    std::memcpy(tag, chunk.tag.data(), std::min<std::size_t>(chunk.tag.size(), 4));
    area.append(tag, 4);
    AppendLe32(area, static_cast<std::uint32_t>(chunk.sizeWord.value_or(
                         static_cast<std::int32_t>(chunk.data.size() + 4))));
    area += chunk.data;
  }
  return area;
}

std::uint32_t ChunkFlags(const Jp6Face& face) {
  std::uint32_t flags = 0;
  for (const Jp6Chunk& chunk : face.chunks) {
    if (chunk.tag == "ZBF") flags |= kZPlane;
    if (chunk.tag == "AL") flags |= kAlpha;
  }
  return flags;
}

}  // namespace

std::string BuildJp6(const Jp6File& file) {
  const bool version1 = file.version == kVersion1;
  const auto& order = version1 ? kVersion1ReadOrder : kVersion2ReadOrder;
  // The faces in file order.
  std::array<const Jp6Face*, kFaceCount> stored{};
  // Face k goes to slot order[k]: under version 2, panorama face 0 is stored in slot 2 and face 1
  // in slot 0.
  for (std::uint32_t k = 0; k < kFaceCount; ++k) stored[order[k]] = &file.faces[k];

  const std::uint32_t headerSize = version1 ? kVersion1HeaderSize : kHeaderSize;
  std::array<std::string, kFaceCount> areas;
  std::array<std::uint32_t, kFaceCount> offsets{};
  std::uint32_t position = headerSize;
  for (std::uint32_t i = 0; i < kFaceCount; ++i) {
    // Only odd versions, such as the default 0x20001, get chunked areas; 0x10000 and 0x20000 take
    // the face's plain stream.
    areas[i] = Area(*stored[i], (file.version & 1) != 0);
    offsets[i] = stored[i]->offset.value_or(position);
    position += static_cast<std::uint32_t>(areas[i].size());
  }

  std::string out;
  char magic[4] = {};
  std::memcpy(magic, file.magic.data(), std::min<std::size_t>(file.magic.size(), 4));
  if (version1) {
    out.append(magic, 4);
    AppendLe32(out, file.version);
    out.append(8, '\0');
    for (std::uint32_t offset : offsets) AppendLe32(out, offset);
  } else {
    out.append(magic, 4);
    AppendLe32(out, file.version);
    Put16(out, file.width);
    Put16(out, file.height);
    out.push_back(24);
    out.push_back(6);
    for (std::uint32_t i = 0; i < kFaceCount; ++i) {
      const Jp6Face& face = *stored[i];
      // A record's default size reaches to the next slot's offset, or to the end of all areas for
      // the last slot.
      const std::uint32_t next = i + 1 < kFaceCount ? offsets[i + 1] : position;
      AppendLe32(out, 16);
      AppendLe32(out, offsets[i]);
      AppendLe32(out, face.size.value_or(next - offsets[i]));
      // Default flags: slot 2 holding an "AL" chunk gives 64 | 4 | 256 = 324.
      AppendLe32(out, face.flags.value_or(kPicture | 1u << i | ChunkFlags(face)));
    }
  }
  for (const std::string& area : areas) out += area;
  // Truncation only shortens; a length at or past the end leaves the file whole.
  if (file.truncateTo && *file.truncateTo < out.size()) out.resize(*file.truncateTo);
  return out;
}

std::string EncodeAlphaRuns(const std::vector<std::uint8_t>& alpha) {
  std::string pairs;
  for (std::size_t i = 0; i < alpha.size();) {
    std::size_t run = 1;
    while (run < 256 && i + run < alpha.size() && alpha[i + run] == alpha[i]) ++run;
    pairs.push_back(static_cast<char>(run - 1));
    pairs.push_back(static_cast<char>(alpha[i]));
    i += run;
  }
  return pairs;
}

std::string JpegFace(const std::vector<std::uint8_t>& bgr, std::uint32_t width,
                     std::uint32_t height, int quality) {
  // Pixels are packed three bytes each with no row padding, so the stride is width * 3.
  return platform::JpegCompress(bgr.data(), width, height, std::size_t{width} * 3,
                                platform::JpegColor::kBgr, quality);
}
