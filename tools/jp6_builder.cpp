#include "tools/jp6_builder.h"

#include <cstring>

#include "platform/jpeg.h"
#include "world/jp6_loader.h"

namespace {

void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

std::string Area(const Jp6Face& face, bool chunked) {
  if (!chunked) return face.stream;
  std::string area;
  for (const Jp6Chunk& chunk : face.chunks) {
    char tag[4] = {};
    std::memcpy(tag, chunk.tag.data(), std::min<std::size_t>(chunk.tag.size(), 4));
    area.append(tag, 4);
    Put32(area, static_cast<std::uint32_t>(
                    chunk.sizeWord.value_or(static_cast<std::int32_t>(chunk.data.size() + 4))));
    area += chunk.data;
  }
  return area;
}

std::uint32_t ChunkFlags(const Jp6Face& face) {
  std::uint32_t flags = 0;
  for (const Jp6Chunk& chunk : face.chunks) {
    if (chunk.tag == "ZBF") flags |= jp6::kZPlane;
    if (chunk.tag == "AL") flags |= jp6::kAlpha;
  }
  return flags;
}

}  // namespace

std::string BuildJp6(const Jp6File& file) {
  const bool version1 = file.version == jp6::kVersion1;
  const auto& order = version1 ? jp6::kVersion1ReadOrder : jp6::kVersion2ReadOrder;
  // The faces in file order.
  std::array<const Jp6Face*, jp6::kFaceCount> stored{};
  for (std::uint32_t k = 0; k < jp6::kFaceCount; ++k) stored[order[k]] = &file.faces[k];

  const std::uint32_t headerSize = version1 ? jp6::kVersion1HeaderSize : jp6::kHeaderSize;
  std::array<std::string, jp6::kFaceCount> areas;
  std::array<std::uint32_t, jp6::kFaceCount> offsets{};
  std::uint32_t position = headerSize;
  for (std::uint32_t i = 0; i < jp6::kFaceCount; ++i) {
    areas[i] = Area(*stored[i], (file.version & jp6::kChunkedBit) != 0);
    offsets[i] = stored[i]->offset.value_or(position);
    position += static_cast<std::uint32_t>(areas[i].size());
  }

  std::string out;
  char magic[4] = {};
  std::memcpy(magic, file.magic.data(), std::min<std::size_t>(file.magic.size(), 4));
  if (version1) {
    out.append(magic, 4);
    Put32(out, file.version);
    out.append(8, '\0');
    for (std::uint32_t offset : offsets) Put32(out, offset);
  } else {
    jp6::Header header;
    std::memcpy(header.m_Magic, magic, 4);
    header.m_Version = file.version;
    header.m_FaceWidth = file.width;
    header.m_FaceHeight = file.height;
    header.m_BitsPerPixel = 24;
    header.m_FaceCount = 6;
    std::uint32_t next = position;
    for (std::uint32_t i = jp6::kFaceCount; i-- > 0;) {
      const Jp6Face& face = *stored[i];
      const std::uint32_t start = offsets[i];
      header.m_Faces[i] = {16, start, face.size.value_or(next - start),
                           face.flags.value_or(jp6::kPicture | 1u << i | ChunkFlags(face))};
      next = start;
    }
    const auto bytes = jp6::PackHeader(header);
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  for (const std::string& area : areas) out += area;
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
  return platform::JpegCompress(bgr.data(), width, height, std::size_t{width} * 3,
                                platform::JpegColor::kBgr, quality);
}
