#pragma once
// Bitmap files (".bmp") read whole into memory, for libraries that load their pictures by file
// name. The pixels come out as 0xAARRGGBB values, rows from the top, whatever the file's depth.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct BitmapImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> pixels;  // width x height
};

// False (and the image untouched) for a missing or unreadable file, and for one whose headers
// announce a picture larger than the file's bytes can hold.
bool LoadBitmapFile(const std::string& path, BitmapImage* image);

// The file header and the start of the picture header, as far as the sizes reach.
inline constexpr std::size_t kBitmapHeaderBytes = 34;
// Whether the headers announce a picture that a file of `fileSize` bytes can hold after them:
// the loader makes its surface from them before it reads a pixel.
bool BitmapSizeFits(const std::uint8_t (&header)[kBitmapHeaderBytes], std::uint64_t fileSize);

}  // namespace platform
