#pragma once
// The 3D decor renderer: carries the 3D-placed sprites, animated objects and text quads to the
// 3D device. It owns the vertex batch that every producer fills, the device state record, the
// hardware scene buffer whose faces are depth-sorted, the software rasteriser device with its
// own scene buffer and display-sized surfaces, and the texture cache that release and restore
// walk. It also opens data files through the engine's file manager, for the readers that need them.
// The engine makes one for the whole run.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

#include "framework/directdraw_surface.h"
#include "framework/pixel_buffer.h"
#include "framework/pixel_format.h"
#include "raster/generic/rasterizer.h"
#include "render3d/device_state.h"
#include "render3d/scene_buffer.h"
#include "render3d/soft_texture.h"
#include "render3d/vertex_batch.h"

// What the renderer takes from the engine each time it needs it.
struct C3DRendererContext {
  std::uint32_t width = 640;  // display size
  std::uint32_t height = 480;
  bool hardware = false;       // the display draws through the 3D device
  CPixelFormat textureFormat;  // the engine's texture format: the checkerboard's
  CPixelFormat displayFormat;  // textures without alpha on the 3D path
  // Opens a data file as a binary input stream; null when it cannot (the file manager's).
  std::function<std::unique_ptr<std::istream>(const std::string& name)> open;
};

class C3DRenderer {
 public:
  C3DRenderer();
  virtual ~C3DRenderer();
  C3DRenderer(const C3DRenderer&) = delete;
  C3DRenderer& operator=(const C3DRenderer&) = delete;

  // Once, after construction: the device's states when a 3D device exists; always the scene
  // buffers' bindings and the two software surfaces.
  virtual void InitDevice();
  // Around a display rebuild: the cached textures' surfaces and the software render surface.
  virtual void ReleaseSurfaces();
  virtual void RestoreSurfaces();

  // Fills a surface from "tga\" + name; a missing, unreadable or unconvertible picture (or an
  // empty name) gives a 32 x 32 checkerboard in the engine's texture format.
  void LoadTexture(const std::string& name, CDirectDrawSurface& surface);
  // A data file as a binary input stream, through the context's opener; null when there is no
  // opener or the file cannot be opened.
  std::unique_ptr<std::istream> OpenDataFile(const std::string& name) const;

  // Where the default context comes from: the engine installs its own when it is made. Without
  // one the context keeps its defaults.
  using ContextSource = C3DRendererContext (*)();
  static void SetContextSource(ContextSource source);

  CVertexBatch& Batch() { return m_Batch; }
  C3DDeviceState& DeviceState() { return m_DeviceState; }
  C3DSceneBuffer& SceneBuffer() { return m_SceneBuffer; }
  // Bound to the rasteriser and the software state; nothing fills or draws it.
  const C3DSceneBuffer& SoftwareSceneBuffer() const { return m_SoftwareSceneBuffer; }
  CRasterizer& Rasterizer() { return m_Rasterizer; }
  const CSoftTexture& SoftwareZBuffer() const { return m_SoftwareZBuffer; }
  const CSoftTexture& SoftwareSurface() const { return m_SoftwareSurface; }

  struct TextureEntry {
    std::string file;  // under "tga\"
    std::unique_ptr<CDirectDrawSurface> surface = std::make_unique<CDirectDrawSurface>();
  };
  // Nothing inserts into the cache today; release and restore still walk it.
  std::map<std::string, TextureEntry> m_TextureCache;
  std::map<std::string, C3DMaterial> m_MaterialCache;

 protected:
  // The engine's display size, path, formats and file manager (defaults without an engine).
  virtual C3DRendererContext Context() const;

 private:
  static ContextSource s_ContextSource;

  void FillCheckerboard(CDirectDrawSurface& surface, const CPixelFormat& format);

  CVertexBatch m_Batch;
  C3DDeviceState m_DeviceState;
  C3DSceneBuffer m_SceneBuffer;
  CRasterizer m_Rasterizer;
  C3DSceneBuffer m_SoftwareSceneBuffer;
  C3DSoftwareState m_SoftwareState;
  CSoftTexture m_SoftwareZBuffer;  // keeps its first size for the run
  CSoftTexture m_SoftwareSurface;  // "r5g6b5" at display size
};
