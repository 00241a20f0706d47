/*
 * Loads the bitmap through SDL, converts it to 32-bit ARGB pixels and copies them into a local
 * BitmapImage, which is moved into the caller's image only after every step has succeeded, so any
 * failure leaves that image as it was.
 */
#include "platform/bitmap_file.h"

#include <SDL.h>

#include <cstring>

namespace platform {

bool LoadBitmapFile(const std::string& path, BitmapImage* image) {
  if (image == nullptr) return false;
  SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
  if (loaded == nullptr) return false;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (argb == nullptr) return false;
  BitmapImage result;
  result.width = argb->w;
  result.height = argb->h;
  // Pixels are stored packed, width x height with no padding, while the surface's pitch may be
  // wider than width x 4 bytes. The loop therefore copies row by row, taking exactly width x 4
  // bytes from each row.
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
