#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sdl_video.h"

namespace platform {

namespace {

// True only when SDL video is initialised, its driver is neither "dummy" nor "offscreen", and
// DISPLAY or WAYLAND_DISPLAY is set in the environment.
bool DisplayUp() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "dummy") == 0 ||
      std::strcmp(driver, "offscreen") == 0) {
    return false;
  }
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// What a box would have said, for a program without a display.
void WriteToStandardError(const char* caption, const char* text) {
  std::fprintf(stderr, "%s\n%s\n", caption, text);
  std::fflush(stderr);
}

}  // namespace

// Null caption or text becomes an empty string. SDL returns 0 for a box that was shown; any other
// result, like a display that is not up, falls through to standard error.
bool ShowMessageBox(const char* caption, const char* text) {
  if (caption == nullptr) caption = "";
  if (text == nullptr) text = "";
  if (DisplayUp() && SDL_ShowSimpleMessageBox(0, caption, text, nullptr) == 0) return true;
  WriteToStandardError(caption, text);
  return false;
}

MessageBoxAnswer ShowRetryCancelBox(WindowHandle owner, const char* caption, const char* text) {
  if (caption == nullptr) caption = "";
  if (text == nullptr) text = "";
  if (DisplayUp()) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Retry"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
    };
    const SDL_MessageBoxData box{SDL_MESSAGEBOX_WARNING,
                                 SdlWindowOf(owner),
                                 caption,
                                 text,
                                 SDL_arraysize(buttons),
                                 buttons,
                                 nullptr};
    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) == 0) {
      // Retry carries id 1 and Cancel id 0, and Escape is bound to Cancel. Any id other than 1
      // counts as Cancel, as does the standard-error path below.
      return pressed == 1 ? MessageBoxAnswer::kRetry : MessageBoxAnswer::kCancel;
    }
  }
  WriteToStandardError(caption, text);
  return MessageBoxAnswer::kCancel;
}

}  // namespace platform
