#pragma once
// The display as the layers below the engine read it: the screen's size and pixel formats, the
// rendering mode and the screen and interface cameras. The engine object holds one and writes it
// when the display opens; the layers below only read it.
#include <cstdint>

#include "framework/pixel_format.h"
#include "render3d/camera.h"

struct CDisplayFacts {
  std::uint16_t m_ScreenWidth = 0;
  std::uint16_t m_ScreenHeight = 0;
  CPixelFormat m_ScreenFormat;
  // "a8r8g8b8" for hardware rendering, else the screen format.
  CPixelFormat m_SpriteTextureFormat;
  CPixelFormat m_PanoramaTextureFormat;
  bool m_HardwareRendering = false;
  // Set for any display above 640 x 480 and never cleared.
  bool m_HighResolution = false;
  bool m_FullScreen = false;
  C3DCamera m_ScreenCamera;
  C3DCamera m_InterfaceCamera;
};
