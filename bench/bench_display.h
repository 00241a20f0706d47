#pragma once
// The display object that surfaces, textures among them, are made through in a benchmark: the
// offscreen display the tests run on, no window needed. A core lets it go when it is deleted, so
// each stage opens it again. A driver the caller chose in the environment is kept.
#include <cstdlib>
#include <exception>

#include "framework/directx_layer.h"

namespace benchsupport {

inline bool OpenOffscreenDisplay() {
  // SDL's EGL is kept unloaded, as in the tests: it leaks inside itself.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_VIDEO_EGL_DRIVER", "none", 0);
  try {
    if (CDirectDraw::DriverBegin() == CDirectDraw::DriverEnd()) return false;
    CDirectDraw::Driver(*CDirectDraw::DriverBegin());
  } catch (const std::exception&) {
    return false;
  }
  return CDirectDraw::GetInterface() != nullptr;
}

}  // namespace benchsupport
