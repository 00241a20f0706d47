#pragma once
// One panorama face image in the two forms the two drawing paths need: a texture surface that
// the 3D device binds, and a software texture that the warp samples. The owner fills the form
// of the path in force; the engine keeps a few as work textures.
#include "framework/directdraw_surface.h"
#include "render3d/soft_texture.h"

class CFaceTexture {
 public:
  CFaceTexture() = default;
  // The software texture goes first, then the surface.
  ~CFaceTexture() { m_SoftTexture.Destroy(); }
  CFaceTexture(const CFaceTexture&) = delete;
  CFaceTexture& operator=(const CFaceTexture&) = delete;

  CDirectDrawSurface m_Surface;
  CSoftTexture m_SoftTexture;
};
