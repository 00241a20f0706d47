#pragma once
// Shared by the SDL-backed window, input and display stand-ins only; nothing outside platform/
// includes it.
#include <SDL.h>

#include "platform/display/window_system.h"

namespace platform {

// Starts SDL's video service once for the process (it stays up until the process ends).
bool StartSdlVideo();
// Whether this process runs SDL on a driver without a display (offscreen, dummy).
bool HeadlessVideo();

// The SDL window of a handle, null for an unknown one.
SDL_Window* SdlWindowOf(WindowHandle window);

// Drops the displays' renderers of a window that is about to go (display_output.cpp).
void ForgetWindowScreens(SDL_Window* window);

// Pixels of the picture shown in the window per window pixel, across and down: below 1 where
// a missing full-screen mode is shown scaled up, or a window the system sized otherwise shows
// the frame stretched (display_output.cpp); 1 elsewhere.
struct PictureScale {
  float x = 1.0f;
  float y = 1.0f;
};
PictureScale WindowToPictureScale(SDL_Window* window);

// Keyboard and mouse events taken by PumpSystemEvents (keyboard_mouse.cpp).
void RouteInputEvent(const SDL_Event& event);

}  // namespace platform
