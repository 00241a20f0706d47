#include "ui/vyx_sprite.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "framework/directdraw_window.h"
#include "framework/directx_layer.h"
#include "render3d/face_texture.h"
#include "render3d/renderer.h"
#include "ui/vyx_lib.h"

namespace {

// Screen pixels in the window camera's pixels.
struct WindowPoint {
  std::int32_t x;
  std::int32_t y;
};
WindowPoint ToWindow(const CEngineInterface& engine, std::int32_t x, std::int32_t y) {
  return {spritequad::ScaleToWindow(x, engine.Display().m_InterfaceCamera.m_ScreenWidth,
                                    engine.Display().m_ScreenCamera.m_ScreenWidth),
          spritequad::ScaleToWindow(y, engine.Display().m_InterfaceCamera.m_ScreenHeight,
                                    engine.Display().m_ScreenCamera.m_ScreenHeight)};
}

// The tile's renderer material: the work texture, opaque (the texture's own alpha) or modulated
// by a white texture factor carrying the level's alpha.
C3DMaterial TileMaterial3D(const spritequad::Material& tile, CDirectDrawSurface& texture) {
  C3DMaterial material;
  material.m_Texture = &texture;
  // Half a step up, so that packing the colour back truncates to the same alpha byte.
  const float alpha = (float(tile.m_Diffuse >> 24) + 0.5f) / 255.0f;
  material.m_Colour2[0] = material.m_Colour2[1] = material.m_Colour2[2] = 1.0f;
  material.m_Colour2[3] = alpha;
  if (tile.m_Translucent) material.m_Flags = C3DMaterial::kTextureFactor;
  return material;
}

// One tile as a producer scene of the renderer's scene buffer: the quad's corners unprojected
// through the window camera, point-filtered; a quad crossing the near plane is dropped there.
void DrawTileQuad(C3DRenderer& renderer, const C3DCamera& camera, const VyxRect& rect,
                  std::int32_t textureSize, const C3DMaterial& material, std::uint32_t diffuse) {
  C3DSceneBuffer& scene = renderer.SceneBuffer();
  scene.BeginScene();
  if (platform::IDirect3DDevice* device = CDirect3DDevice::GetInterface()) {
    using platform::D3DStageState;
    device->SetTextureStageState(0, D3DStageState::kMagnificationFilter,
                                 platform::D3DFilter::kPoint);
    device->SetTextureStageState(0, D3DStageState::kMinificationFilter,
                                 platform::D3DFilter::kPoint);
  }
  scene.m_Transform = C3DTransform{};
  scene.m_Camera = camera;
  scene.m_CurrentMaterial = &material;
  scene.m_Scratch.diffuse = diffuse;
  C3DVector points[4];
  float uv[4][2];
  const std::vector<spritequad::Corner> corners = spritequad::QuadCorners(rect, textureSize);
  for (std::size_t i = 0; i < 4; ++i) {
    points[i] = camera.Unproject(corners[i].m_X, corners[i].m_Y, 0.0001f);
    uv[i][0] = corners[i].m_U;
    uv[i][1] = corners[i].m_V;
  }
  scene.AddPolygon(points, uv, 4);
  scene.EndScene();
  scene.m_CurrentMaterial = nullptr;
}

// The drawing target of a surface of the given size: -1 edges are the surface's, the others are
// kept inside it.
VyxTarget ClippedTarget(const CPixelBuffer& surface, std::int32_t width, std::int32_t height,
                        const CVyxSprite::Clip& clip) {
  const auto edge = [](std::int32_t value, std::int32_t surfaceEdge, std::int32_t size) {
    return value == -1 ? surfaceEdge : std::clamp(value, 0, std::max(size, 0));
  };
  return {surface.m_Pixels,
          surface.m_Pitch,
          edge(clip.m_Top, 0, height),
          edge(clip.m_Bottom, height, height),
          edge(clip.m_Left, 0, width),
          edge(clip.m_Right, width, width)};
}

}  // namespace

void CVyxSprite::Free() {
  m_Body.reset();
  m_Name.clear();
  m_FrameCount = 0;
}

bool CVyxSprite::Load(const char* name) {
  if (name == nullptr) return false;
  CEngineInterface* engine = InstalledEngine();
  bool found = false;
  std::unique_ptr<std::uint8_t[]> body = LoadVyxBody(name, &Vyx_Load, &found);
  // A file that cannot be opened or holds nothing leaves the sprite loaded before; one that the
  // library refuses empties the object.
  if (!found) return false;
  m_Name = name;
  m_Body = std::move(body);
  if (!m_Body) {
    Free();
    return false;
  }
  if (engine->Display().m_HardwareRendering) {
    if (engine->Display().m_SpriteTextureFormat.m_BitsPerPixel == 32) {
      Vyx_TexturePal32(m_Body.get());
    } else {
      Vyx_TexturePal16(m_Body.get());
    }
  }
  m_FrameCount = static_cast<std::int32_t>(Vyx_GetNb(m_Body.get()));
  m_Level = kOpaque;
  return true;
}

bool CVyxSprite::GetFrameSize(std::int32_t frame, VyxSize* size) const {
  if (!HasFrame(frame) || size == nullptr) return false;
  Vyx_Gett(m_Body.get(), frame, size);
  return true;
}

void CVyxSprite::GetScreenRect(const CPixelBuffer& surface, std::int32_t x, std::int32_t y,
                               std::int32_t frame, VyxRect* rect) const {
  VyxSize size{};
  if (rect == nullptr || !GetFrameSize(frame, &size)) return;
  // One frame beyond every edge: the rectangle is never cut.
  const auto width = std::int32_t(surface.m_Width);
  const auto height = std::int32_t(surface.m_Height);
  const VyxTarget target{surface.m_Pixels,     surface.m_Pitch, -size.height,
                         height + size.height, -size.width,     width + size.width};
  const CEngineInterface& engine = *InstalledEngine();
  if (engine.Display().m_HardwareRendering) {
    const WindowPoint at = ToWindow(engine, x, y);
    Vyx_zonetexture(m_Body.get(), &target, at.x, at.y, frame, rect);
  } else {
    Vyx_Getz(m_Body.get(), &target, x, y, frame, rect);
  }
}

std::int32_t CVyxSprite::Draw(CPixelBuffer& surface, std::int32_t x, std::int32_t y,
                              std::int32_t frame, bool locked) {
  if (!m_Body) return 0;
  if (!HasFrame(frame)) return m_FrameCount;
  if (InstalledEngine()->Display().m_HardwareRendering)
    return DrawThroughRenderer(surface, x, y, frame);
  std::optional<CPixelBufferLock> lock;
  if (!locked) lock.emplace(surface, PixelBufferFlag::kLockedDestination);
  if (surface.m_Pixels == nullptr) return 0;
  const VyxTarget target =
      ClippedTarget(surface, std::int32_t(surface.m_Width), std::int32_t(surface.m_Height), m_Clip);
  return m_Level == kOpaque ? Vyx_Aff(m_Body.get(), &target, x, y, frame)
                            : Vyx_AffTrs(m_Body.get(), &target, x, y, frame, m_Level);
}

std::int32_t CVyxSprite::DrawThroughRenderer(CPixelBuffer& surface, std::int32_t x, std::int32_t y,
                                             std::int32_t frame) {
  CEngineInterface& engine = *InstalledEngine();
  const WindowPoint at = ToWindow(engine, x, y);
  const auto width = std::int32_t(surface.m_Width);
  const auto height = std::int32_t(surface.m_Height);
  // The clip is in screen pixels like the position: both go to the window camera's pixels.
  Clip clip = m_Clip;
  const auto toWindow = [&engine](std::int32_t& edge, bool across) {
    if (edge != -1) edge = across ? ToWindow(engine, edge, 0).x : ToWindow(engine, 0, edge).y;
  };
  toWindow(clip.m_Right, true);
  toWindow(clip.m_Left, true);
  toWindow(clip.m_Bottom, false);
  toWindow(clip.m_Top, false);
  const VyxTarget screen = ClippedTarget(surface, width, height, clip);
  VyxRect visible{};
  Vyx_zonetexture(m_Body.get(), &screen, at.x, at.y, frame, &visible);
  const std::int32_t size = spritequad::WorkTextureSize(visible.width, visible.height);
  CDirectDrawSurface& texture = engine.GetWorkSurface(size).m_Surface;
  const spritequad::Material tileMaterial = spritequad::TileMaterial(m_Level);
  const C3DMaterial material = TileMaterial3D(tileMaterial, texture);
  C3DRenderer* renderer = engine.Renderer();
  for (const spritequad::Tile& tile : spritequad::Tiles(visible, width, height)) {
    {
      CPixelBufferLock lock(texture, PixelBufferFlag::kLockedDestination);
      if (texture.m_Pixels == nullptr) return 0;
      const VyxTarget target{texture.m_Pixels,  texture.m_Pitch, tile.m_ClipTop,
                             tile.m_ClipBottom, tile.m_ClipLeft, tile.m_ClipRight};
      Vyx_AffTexture(m_Body.get(), &target, at.x, at.y, frame);
    }
    // Each tile reuses the texture, so it is drawn before the next one is written.
    if (renderer != nullptr) {
      DrawTileQuad(*renderer, engine.Display().m_InterfaceCamera, tile.m_Rect, size, material,
                   tileMaterial.m_Diffuse);
    }
  }
  return 0;
}

bool CVyxSprite::Collision(std::int32_t pointX, std::int32_t pointY, std::int32_t x, std::int32_t y,
                           std::int32_t frame) const {
  if (!HasFrame(frame)) return false;
  const VyxPoint point{pointX, pointY};
  return Vyx_Collision(m_Body.get(), &point, x, y, frame) == 1;
}

namespace spritequad {

namespace {
constexpr std::int32_t kTile = 128;
}

std::int32_t WorkTextureSize(std::int32_t width, std::int32_t height) {
  const std::int32_t side = std::max(width, height);
  std::int32_t size = 16;
  while (size < kTile && side >= size) size *= 2;
  return size;
}

std::vector<Tile> Tiles(const VyxRect& visible, std::int32_t surfaceWidth,
                        std::int32_t surfaceHeight) {
  std::vector<Tile> tiles;
  if (visible.width <= 0 || visible.height <= 0) return tiles;
  if (std::max(visible.width, visible.height) < kTile) {
    // Clipped to the rectangle itself: the library's bordered frames start one transparent
    // column left of it, which would move the frame a column right in the texture and, for a
    // frame one texel narrower than its texture, run past the texture's rows.
    tiles.push_back({visible, visible.top, visible.top + visible.height, visible.left,
                     visible.left + visible.width});
    return tiles;
  }
  for (std::int32_t i = 0; i <= (visible.width - 1) / kTile; ++i) {
    for (std::int32_t j = 0; j <= (visible.height - 1) / kTile; ++j) {
      const VyxRect rect{visible.left + kTile * i, visible.top + kTile * j,
                         std::min(kTile, visible.width - kTile * i),
                         std::min(kTile, visible.height - kTile * j)};
      tiles.push_back({rect, std::max(0, rect.top), std::min(surfaceHeight, rect.top + kTile),
                       std::max(0, rect.left), std::min(surfaceWidth, rect.left + kTile)});
    }
  }
  return tiles;
}

std::int32_t ScaleToWindow(std::int32_t value, std::int32_t windowSize, std::int32_t screenSize) {
  if (screenSize == 0) return value;
  return static_cast<std::int32_t>(static_cast<float>(value) * static_cast<float>(windowSize) /
                                   static_cast<float>(screenSize));
}

std::vector<Corner> QuadCorners(const VyxRect& rect, std::int32_t textureSize) {
  const float left = float(rect.left) - 0.5f;
  const float top = float(rect.top) - 0.5f;
  const float right = float(rect.left + rect.width) - 0.5f;
  const float bottom = float(rect.top + rect.height) - 0.5f;
  const float u = float(rect.width) / float(textureSize);
  const float v = float(rect.height) / float(textureSize);
  return {{left, top, 0, 0}, {right, top, u, 0}, {right, bottom, u, v}, {left, bottom, 0, v}};
}

Material TileMaterial(std::int32_t level) {
  if (level == CVyxSprite::kOpaque) return {false, 0xFFFFFFFF};
  const auto alpha = static_cast<std::uint32_t>(level * 8 + 7);
  return {true, alpha << 24 | 0xFFFFFF};
}

}  // namespace spritequad
