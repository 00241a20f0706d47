#pragma once
// Bitmap files (".bmp") read whole into memory, for libraries that load their pictures by file
// name. The pixels come out as 0xAARRGGBB values, rows from the top, whatever the file's depth.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct BitmapImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> pixels;  // width x height
};

// False (and the image untouched) for a missing or unreadable file.
bool LoadBitmapFile(const std::string& path, BitmapImage* image);

}  // namespace platform
