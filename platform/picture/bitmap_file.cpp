/*
 * Loads a .bmp file into 0xAARRGGBB pixels through SDL. The header's announced picture size is
 * checked against the file's byte count before SDL reads it. The same open FILE is checked,
 * rewound and handed to SDL, which then owns and closes it. SDL's surface is converted to ARGB8888
 * and copied row by row into the result. The caller's image is written only on success.
 */
#include "platform/picture/bitmap_file.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/files/count_rule.h"
#include "platform/files/data_path.h"
#include "platform/system/byte_order.h"

namespace platform {
namespace {

// Leaves the file at its start.
bool HeaderFitsFile(std::FILE* file) {
  std::uint8_t header[kBitmapHeaderBytes] = {};
  if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
  std::rewind(file);
  return BitmapSizeFits(header, OpenFileSize(file));
}

}  // namespace

// An uncompressed row takes its stored bytes; a run-length code gives at most 255 pixels for
// two bytes.
bool BitmapSizeFits(const std::uint8_t (&header)[kBitmapHeaderBytes], std::uint64_t fileSize) {
  const std::uint32_t pixelsAt = ReadLe32(header + 10);
  // A pixel offset past the end of the file can hold no pixels.
  if (fileSize < pixelsAt) return false;
  const std::uint64_t left = fileSize - pixelsAt;
  // The old header has 16-bit sizes and no compression.
  const bool old = ReadLe32(header + 14) == 12;
  // The old header keeps signed 16-bit width and height at offsets 18 and 20. The newer one keeps
  // 32-bit values at 18 and 22.
  const std::int64_t width =
      old ? std::int16_t(ReadLe16(header + 18)) : std::int32_t(ReadLe32(header + 18));
  const std::int64_t height =
      old ? std::int16_t(ReadLe16(header + 20)) : std::int32_t(ReadLe32(header + 22));
  const std::uint32_t bits = ReadLe16(header + (old ? 24 : 28));
  const std::uint32_t compression = old ? 0 : ReadLe32(header + 30);
  if (width <= 0 || height == 0) return false;
  // A negative height marks top-down rows, and only its magnitude counts.
  const std::uint64_t rows = std::uint64_t(height < 0 ? -height : height);
  if (compression == 1 || compression == 2) {
    return CountFits(rows * std::uint64_t(width), 2, left * 255);
  }
  // Rows are padded to 4 bytes. At 24 bits, a width of 101 gives (2424 + 31) / 32 * 4 = 304 bytes,
  // not 303.
  const std::uint64_t rowBytes = (std::uint64_t(width) * bits + 31) / 32 * 4;
  // The max keeps a row of zero bits from counting as zero bytes.
  return CountFits(rows, std::max<std::uint64_t>(rowBytes, 1), left);
}

bool LoadBitmapFile(const std::string& path, BitmapImage* image) {
  if (image == nullptr) return false;
  std::FILE* file = OpenRegularFile(path, "rb");
  if (file == nullptr) return false;
  if (!HeaderFitsFile(file)) {
    std::fclose(file);
    return false;
  }
  // The one open file is read, not the name again: it may lead elsewhere by now.
  SDL_RWops* stream = SDL_RWFromFP(file, SDL_TRUE);
  if (stream == nullptr) {
    std::fclose(file);
    return false;
  }
  // The 1 makes SDL free the stream, and with it the file, even when loading fails, so nothing is
  // closed here.
  SDL_Surface* loaded = SDL_LoadBMP_RW(stream, 1);
  if (loaded == nullptr) return false;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (argb == nullptr) return false;
  BitmapImage result;
  result.width = argb->w;
  result.height = argb->h;
  // The surface's pitch can exceed width * 4, so each row is copied on its own.
  result.pixels.resize(std::size_t(argb->w) * std::size_t(argb->h));
  SDL_LockSurface(argb);
  for (int y = 0; y < argb->h; ++y) {
    std::memcpy(result.pixels.data() + std::size_t(y) * std::size_t(argb->w),
                static_cast<const std::uint8_t*>(argb->pixels) + std::size_t(y) * argb->pitch,
                std::size_t(argb->w) * 4);
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  *image = std::move(result);
  return true;
}

}  // namespace platform
