#include "platform/display/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/display/sdl_video.h"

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

// What a box would have said, for a program without a display; a box without a caption is its
// text alone.
void WriteToStandardError(const char* caption, const char* text) {
  if (*caption != '\0') std::fprintf(stderr, "%s\n", caption);
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
}

}  // namespace

bool ShowMessageBox(const char* caption, const char* text) {
  if (caption == nullptr) caption = "";
  if (text == nullptr) text = "";
  if (DisplayUp() && SDL_ShowSimpleMessageBox(0, caption, text, nullptr) == 0) return true;
  WriteToStandardError(caption, text);
  return false;
}

namespace {

// A warning box over the owner window with the given buttons; the id of the button pressed, or
// nothing when no box could be shown (the caption and text then go to standard error).
std::optional<int> ShowWarning(WindowHandle owner, const char* caption, const char* text,
                               const SDL_MessageBoxButtonData* buttons, int count) {
  if (caption == nullptr) caption = "";
  if (text == nullptr) text = "";
  if (DisplayUp()) {
    const SDL_MessageBoxData box{
        SDL_MESSAGEBOX_WARNING, SdlWindowOf(owner), caption, text, count, buttons, nullptr};
    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) == 0) return pressed;
  }
  WriteToStandardError(caption, text);
  return std::nullopt;
}

}  // namespace

bool ShowWarningBox(WindowHandle owner, const char* caption, const char* text) {
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"}};
  return ShowWarning(owner, caption, text, buttons, int(SDL_arraysize(buttons))).has_value();
}

MessageBoxAnswer ShowRetryCancelBox(WindowHandle owner, const char* caption, const char* text) {
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Retry"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
  };
  const std::optional<int> pressed =
      ShowWarning(owner, caption, text, buttons, int(SDL_arraysize(buttons)));
  return pressed == 1 ? MessageBoxAnswer::kRetry : MessageBoxAnswer::kCancel;
}

}  // namespace platform
