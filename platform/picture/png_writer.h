#pragma once
// PNG files of pictures in memory, for tests and debugging (libpng).
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A picture in memory: rows from the top, pixels of 2, 3 or 4 bytes as the surfaces hold them
// (a 3-byte pixel lowest byte first), whose colour channels the masks give.
struct PngSource {
  const std::uint8_t* pixels = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t pitch = 0;  // bytes from one row to the next
  std::uint32_t bytesPerPixel = 0;
  std::uint32_t redMask = 0;
  std::uint32_t greenMask = 0;
  std::uint32_t blueMask = 0;
};

// Writes an 8-bit RGB file; each channel is scaled to 0..255 (a full channel gives 255).
// False when the picture is not one of the above or the file cannot be written.
bool WritePng(const std::string& path, const PngSource& source);

// Reads any PNG file into 0xAARRGGBB values (opaque when the file has no alpha). False for a file
// that is not a readable PNG or larger than 16384 pixels a side.
bool ReadPng(const std::string& path, std::vector<std::uint32_t>* pixels, std::int32_t* width,
             std::int32_t* height);

}  // namespace platform
