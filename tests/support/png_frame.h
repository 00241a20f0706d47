#pragma once
// A frame kept as a PNG (the game's last frame, the back buffer a test writes) read back for its
// pixels, the one way the tests look at what the screen showed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "framework/directdraw_window.h"
#include "platform/picture/png_writer.h"

namespace testsupport {

// The pixels (0xAARRGGBB rows) of the PNG at `png`, which must be `width` x `height`. A file that
// does not read, or of another size, fails the test and gives a black frame of the size asked, so
// that the checks of its pixels that follow fail too instead of reading outside the picture.
inline std::vector<std::uint32_t> ReadPngFrame(const std::filesystem::path& png,
                                               std::int32_t width = 800,
                                               std::int32_t height = 600) {
  std::vector<std::uint32_t> pixels;
  std::int32_t readWidth = 0;
  std::int32_t readHeight = 0;
  if (!platform::ReadPng(png.string(), &pixels, &readWidth, &readHeight)) {
    ADD_FAILURE() << png << " does not read as a PNG";
  } else if (readWidth != width || readHeight != height) {
    ADD_FAILURE() << png << " is " << readWidth << " x " << readHeight << ", not " << width << " x "
                  << height;
  } else {
    return pixels;
  }
  return std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height), 0);
}

// The back buffer written to `png` and read back, as above.
inline std::vector<std::uint32_t> BackBufferFrame(const std::filesystem::path& png,
                                                  std::int32_t width = 800,
                                                  std::int32_t height = 600) {
  EXPECT_TRUE(WriteBackBufferPng(png.string())) << png;
  return ReadPngFrame(png, width, height);
}

}  // namespace testsupport
