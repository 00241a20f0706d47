#pragma once
// Builds "JP6" panorama files for the tests, any field settable: version 1, 2.0 and 2.1 headers
// (bad magic or version, short files, offsets past the end), faces as plain streams or as chunks
// with any size word, "AL" run coding. Faces are given in panorama order and go under the
// records (or version-1 areas) the reader takes them from.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Jp6Chunk {
  std::string tag;  // up to four bytes: a tag of three letters or fewer gets its zero
  std::string data;
  std::optional<std::int32_t> sizeWord{};  // default: 4 + the data's length
};

struct Jp6Face {
  std::string stream;                                // version 1 and 2.0: the plain JPEG stream
  std::vector<Jp6Chunk> chunks;                      // version 2.1
  std::optional<std::uint32_t> flags, offset, size;  // defaults: as the writer would
};

struct Jp6File {
  std::string magic = "JP6";
  std::uint32_t version = 0x20001;
  std::uint16_t width = 0, height = 0;
  std::array<Jp6Face, 6> faces;  // panorama order
  std::optional<std::size_t> truncateTo;
};

std::string BuildJp6(const Jp6File& file);

// Pairs (count - 1, alpha) of an alpha plane, runs of up to 256 crossing rows.
std::string EncodeAlphaRuns(const std::vector<std::uint8_t>& alpha);

// A face of the given size as a JPEG stream: rows of blue, green, red, top first.
std::string JpegFace(const std::vector<std::uint8_t>& bgr, std::uint32_t width,
                     std::uint32_t height, int quality = 90);
