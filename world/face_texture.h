#pragma once
// Placeholder for the face texture until the world subsystem brings it.
#include "framework/directdraw_surface.h"

class CFaceTexture {
 public:
  // The DirectDraw part; the core makes and destroys it for its work textures.
  CDirectDrawSurface m_Surface;
};
