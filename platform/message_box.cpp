#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

bool DisplayUp() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "dummy") == 0 ||
      std::strcmp(driver, "offscreen") == 0) {
    return false;
  }
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

}  // namespace

bool ShowMessageBox(const char* caption, const char* text) {
  if (caption == nullptr) caption = "";
  if (text == nullptr) text = "";
  if (DisplayUp() && SDL_ShowSimpleMessageBox(0, caption, text, nullptr) == 0) return true;
  std::fprintf(stderr, "%s\n%s\n", caption, text);
  std::fflush(stderr);
  return false;
}

}  // namespace platform
