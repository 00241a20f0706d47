/*
 * Draws a loaded sprite animation group on the panorama cube faces of its warp item. In software
 * rendering each visible face image is locked and the library draws into it within the face's
 * visible rectangle; MarkDirty adds that area to the face's dirty regions. In hardware rendering
 * the area a group covers on each face is cut into tiles drawn into work textures. Each tile
 * becomes a polygon in the panorama camera's space, unprojected through the cube face camera and
 * cut at the near plane, then rendered with depth off. Load must succeed and m_Warp must be set
 * before drawing.
 */
#include "world/spw_anim.h"

#include <algorithm>
#include <cstring>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "framework/directdraw_window.h"
#include "framework/directx_layer.h"
#include "framework/draw2d.h"
#include "render3d/camera.h"
#include "render3d/face_texture.h"
#include "render3d/renderer.h"
#include "ui/vyx_lib.h"
#include "ui/vyx_sprite.h"
#include "world/warp_item.h"

namespace {

constexpr std::int32_t kFaces = CPanoramaCube::kFaces;
// Large pieces go in tiles one texel short of the 128 texture, for the joining column and row.
constexpr std::int32_t kTileStep = 127;
constexpr std::int32_t kLargeTexture = 128;
// The quad is laid this near the face camera, then cut at the panorama camera's near + 1.
constexpr float kQuadDepth = 0.0001f;
constexpr float kNearMargin = 1.0f;

// The visible rectangle of a face as the library's clip target, cut to the face image itself.
VyxTarget FaceClip(const CWarpItem& warp, std::int32_t face, const CPixelBuffer* image) {
  // The face rectangle's edges are inclusive, so bottom and right get + 1 to make end-exclusive
  // bounds. Without an image the target has no pixels and is not clamped; the hardware path fills
  // the pixels later, per tile texture.
  const auto& rect = warp.m_FaceRects[face];
  VyxTarget clip{nullptr, 0, rect.m_Top, rect.m_Bottom + 1, rect.m_Left, rect.m_Right + 1};
  if (image != nullptr) {
    clip.pixels = image->m_Pixels;
    clip.pitch = image->m_Pitch;
    clip.top = std::max(clip.top, 0);
    clip.left = std::max(clip.left, 0);
    clip.bottom = std::min(clip.bottom, std::int32_t(image->m_Height));
    clip.right = std::min(clip.right, std::int32_t(image->m_Width));
  }
  return clip;
}

// The tile material: the texture's own colours, one material for every tile.
C3DMaterial& TileMaterial() {
  // The material is built once; DrawTile points its texture at each tile's surface just before
  // that tile's polygon is added.
  static C3DMaterial material = [] {
    C3DMaterial m;
    const float first[4] = {0, 1, 0, 1};
    const float second[4] = {0, 0, 0, 1};
    std::memcpy(m.m_Colour1, first, sizeof first);
    std::memcpy(m.m_Colour2, second, sizeof second);
    m.m_Flags = 0;
    return m;
  }();
  return material;
}

SpwTileVertex Between(const SpwTileVertex& a, const SpwTileVertex& b, float plane) {
  // Called only for an edge whose ends lie on opposite sides of the plane, so the depths differ
  // and t lies between 0 and 1. Position and texture coordinates move by the same t.
  const float t = (plane - a.m_Position.z) / (b.m_Position.z - a.m_Position.z);
  SpwTileVertex v;
  const C3DVector d = b.m_Position - a.m_Position;
  v.m_Position = a.m_Position + C3DVector(d.x * t, d.y * t, d.z * t);
  v.m_U = a.m_U + (b.m_U - a.m_U) * t;
  v.m_V = a.m_V + (b.m_V - a.m_V) * t;
  return v;
}

}  // namespace

bool ClipTileToFace(VyxTarget& clip, VyxRect& tile, std::int32_t faceSize) {
  // A border of faceSize/512 texels is kept off each face edge: 1 for a 512 face, 0 below 512.
  // With faceSize 512, a tile at left 0 and width 127 becomes left 1, width 126, and its clip
  // start moves in by 1 as well. A tile at 450 with width 127 ends at 577, 66 past 511, so it
  // keeps width 61 and its clip end pulls back by 66.
  const std::int32_t border = faceSize / 512;
  const std::int32_t limit = faceSize - border;
  // The same cut on each axis: the start moved in, the far end pulled back.
  auto cut = [&](std::int32_t& start, std::int32_t& length, std::int32_t& clipStart,
                 std::int32_t& clipEnd) {
    if (start < border) {
      const std::int32_t shift = border - start;
      start = border;
      length -= shift;
      clipStart += shift;
    }
    if (start + length > limit) {
      const std::int32_t over = start + length - limit;
      length -= over;
      clipEnd -= over;
    }
  };
  cut(tile.left, tile.width, clip.left, clip.right);
  cut(tile.top, tile.height, clip.top, clip.bottom);
  return tile.width >= 1 && tile.height >= 1;
}

std::vector<SpwTile> SpwTiles(const VyxRect& piece, const VyxTarget& faceClip) {
  std::vector<SpwTile> tiles;
  if (piece.width <= 0 || piece.height <= 0) return tiles;
  const std::int32_t size = std::max(piece.width, piece.height);
  // A piece under 128 on both sides is one tile, with a work texture sized by
  // spritequad::WorkTextureSize and no extra texel.
  if (size < kLargeTexture) {
    tiles.push_back(
        {spritequad::WorkTextureSize(piece.width, piece.height), piece, faceClip, 0, 0});
    return tiles;
  }
  // Otherwise the piece is cut in 127-texel steps across and down, each tile in a 128 texture; a
  // width of 300 gives tiles 127, 127 and 46 wide. The extra 1 on the right and bottom later
  // widens each clip window past the tile, into the spare texel column and row.
  for (std::int32_t m = 0; m < piece.width; m += kTileStep) {
    for (std::int32_t u = 0; u < piece.height; u += kTileStep) {
      const VyxRect rect{piece.left + m, piece.top + u, std::min(piece.width - m, kTileStep),
                         std::min(piece.height - u, kTileStep)};
      if (rect.width == 0 || rect.height == 0) continue;
      VyxTarget clip = faceClip;
      clip.top = piece.top + u;
      clip.bottom = piece.top + u + kTileStep;
      clip.left = piece.left + m;
      clip.right = piece.left + m + kTileStep;
      tiles.push_back({kLargeTexture, rect, clip, 1, 1});
    }
  }
  return tiles;
}

std::vector<SpwTileVertex> SpwTilePolygon(CCubeCamera& cube, const C3DCamera& panorama,
                                          std::int32_t face, std::int32_t faceSize,
                                          const VyxRect& tile, std::int32_t textureSize) {
  const C3DFrame& view = panorama.m_Frame;
  // The cube camera is moved to the panorama camera's world position, so the face camera looks
  // from the same point. The field of view and centre map face pixels onto that face.
  cube.m_Camera.m_Frame.SetPosition(*RootFrame, view.WorldPosition());
  C3DCamera camera = cube.SelectFace(face);
  camera.SetFov(kSpwTileFov, faceSize, faceSize, 1, 1);
  camera.SetCenter(float(faceSize) * 0.5f, float(faceSize) * 0.5f);
  const float w = float(tile.width), h = float(tile.height);
  // The coordinates cover only the texels the tile fills: 127 texels of a 128 texture give
  // 127/128.
  const float uMax = w / float(textureSize), vMax = h / float(textureSize);
  const float x = float(tile.left), y = float(tile.top);
  const float corners[4][4] = {
      {x, y, 0, 0}, {x + w, y, uMax, 0}, {x + w, y + h, uMax, vMax}, {x, y + h, 0, vMax}};
  SpwTileVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    // Each face-pixel corner is unprojected just in front of the face camera, taken to world
    // space, then into the panorama camera's frame, where the near-plane test runs on z.
    const C3DVector onFace = camera.Unproject(corners[i][0], corners[i][1], kQuadDepth);
    quad[i].m_Position = view.FromWorld(camera.m_Frame.ToWorld(onFace));
    quad[i].m_U = corners[i][2];
    quad[i].m_V = corners[i][3];
  }
  // Sutherland-Hodgman against one plane: a quad keeps at most five corners.
  const float plane = panorama.m_Near + kNearMargin;
  std::vector<SpwTileVertex> polygon;
  for (int i = 0; i < 4; ++i) {
    const SpwTileVertex& a = quad[i];
    const SpwTileVertex& b = quad[(i + 1) % 4];
    const bool aIn = a.m_Position.z >= plane, bIn = b.m_Position.z >= plane;
    // A corner in front of the plane is kept, and where an edge crosses the plane the crossing
    // point is added. A tile wholly behind the plane therefore gives no vertices.
    if (aIn) polygon.push_back(a);
    if (aIn != bIn) polygon.push_back(Between(a, b, plane));
  }
  return polygon;
}

void CSpwAnim::Release() {
  m_Body.reset();
  m_FileName.clear();
  m_GroupCount = 0;
}

std::int32_t CSpwAnim::FaceSize() { return CWarpItem::DataSetFaceSize(); }

bool CSpwAnim::Load(const char* fileName) {
  // A null or empty name returns before Release, so the loaded animation stays. Every later
  // failure leaves the object emptied.
  if (fileName == nullptr || *fileName == 0) return false;
  Release();
  if (std::strlen(fileName) > kMaxName) return false;
  CEngineInterface* engine = InstalledEngine();
  if (engine == nullptr) return false;
  m_FileName = fileName;
  m_Body = LoadVyxBody(fileName, &Spw_Load);
  if (!m_Body) {
    Release();
    return false;
  }
  if (engine->Display().m_HardwareRendering) {
    if (engine->Display().m_SpriteTextureFormat.m_BitsPerPixel == 32)
      Vyx_TexturePal32(m_Body.get());
    else
      Vyx_TexturePal16(m_Body.get());
  }
  m_GroupCount = Vyx_GetNb(m_Body.get());
  return true;
}

void CSpwAnim::Draw(std::int32_t group) {
  // Without an installed engine, the software path is taken.
  if (m_Body == nullptr || m_Warp == nullptr) return;
  const CEngineInterface* engine = InstalledEngine();
  if (engine != nullptr && engine->Display().m_HardwareRendering)
    DrawHardware(group);
  else
    DrawSoftware(group);
}

void CSpwAnim::DrawSoftware(std::int32_t group) {
  CWarpStatics& s = CWarpItem::Statics();
  for (std::int32_t face = 0; face < kFaces; ++face) {
    CPixelBuffer* image = s.m_SoftFaces[face];
    if (!m_Warp->m_FaceRects[face].m_Visible || image == nullptr) continue;
    // The lock gives the face image the pixel pointer Spw_Aff draws through; a face whose lock
    // gives no pixels is skipped.
    CPixelBufferLock lock(*image, PixelBufferFlag::kLockedDestination);
    if (image->m_Pixels == nullptr) continue;
    const VyxTarget clip = FaceClip(*m_Warp, face, image);
    if (clip.top >= clip.bottom || clip.left >= clip.right) continue;
    Spw_Aff(m_Body.get(), &clip, group, face);
  }
}

void CSpwAnim::MarkDirty(std::int32_t group) {
  if (m_Body == nullptr || m_Warp == nullptr) return;
  const CEngineInterface* engine = InstalledEngine();
  if (engine != nullptr && engine->Display().m_HardwareRendering) return;
  CWarpStatics& s = CWarpItem::Statics();
  for (std::int32_t face = 0; face < kFaces; ++face) {
    if (!m_Warp->m_FaceRects[face].m_Visible) continue;
    const VyxTarget clip = FaceClip(*m_Warp, face, s.m_SoftFaces[face]);
    if (clip.top >= clip.bottom || clip.left >= clip.right) continue;
    VyxRect rect{};
    Spw_Getz(m_Body.get(), &clip, group, face, &rect);
    if (rect.width == 0 || rect.height == 0) continue;
    // The library reports a width and a height, but the dirty rectangle is inclusive: left 10 with
    // width 20 ends at 29.
    m_Warp->DirtyRegions()[face].AddRect(
        CPixelRect(rect.left, rect.top, rect.left + rect.width - 1, rect.top + rect.height - 1));
  }
}

void CSpwAnim::DrawHardware(std::int32_t group) {
  CEngineInterface* engine = InstalledEngine();
  platform::IDirect3DDevice* device = CDirect3DDevice::GetInterface();
  // Depth writes and tests are switched off so the tiles draw over the panorama whatever their
  // depth. The saved states are put back after the last face.
  std::uint32_t zWrite = 0, zTest = 0;
  if (device != nullptr) {
    device->GetRenderState(platform::D3DRenderState::kZWriteEnable, &zWrite);
    device->GetRenderState(platform::D3DRenderState::kZEnable, &zTest);
    device->SetRenderState(platform::D3DRenderState::kZWriteEnable, 0);
    device->SetRenderState(platform::D3DRenderState::kZEnable, 0);
  }
  for (std::int32_t face = 0; face < kFaces; ++face) {
    if (!m_Warp->m_FaceRects[face].m_Visible) continue;
    const VyxTarget clip = FaceClip(*m_Warp, face, nullptr);
    VyxRect piece{};
    // Spw_zonetexture gives the rectangle the group covers on this face. Each tile of it is drawn
    // into a work surface of the tile's texture size.
    Spw_zonetexture(m_Body.get(), &clip, group, face, &piece);
    for (const SpwTile& tile : SpwTiles(piece, clip))
      DrawTile(tile.m_Clip, group, face, engine->GetWorkSurface(tile.m_TextureSize), tile.m_Rect,
               tile.m_ExtraRight, tile.m_ExtraBottom);
  }
  if (device != nullptr) {
    device->SetRenderState(platform::D3DRenderState::kZWriteEnable, zWrite);
    device->SetRenderState(platform::D3DRenderState::kZEnable, zTest);
  }
}

void CSpwAnim::DrawTile(const VyxTarget& clipTarget, std::int32_t group, std::int32_t face,
                        CFaceTexture& texture, const VyxRect& tileRect, std::int32_t extraRight,
                        std::int32_t extraBottom) {
  CEngineInterface* engine = InstalledEngine();
  CWarpStatics& s = CWarpItem::Statics();
  if (m_Body == nullptr || engine == nullptr || s.m_CubeCamera == nullptr) return;
  const std::int32_t faceSize = FaceSize();
  VyxTarget clip = clipTarget;
  VyxRect tile = tileRect;
  if (!ClipTileToFace(clip, tile, faceSize)) return;
  clip.right += extraRight;
  clip.bottom += extraBottom;
  CDirectDrawSurface& surface = texture.m_Surface;
  {
    // The lock lasts only while the texture is filled; the block closes it before the surface goes
    // to the renderer.
    CPixelBufferLock lock(surface, PixelBufferFlag::kLockedDestination);
    if (surface.m_Pixels == nullptr) return;
    clip.pixels = surface.m_Pixels;
    clip.pitch = surface.m_Pitch;
    // The texel past the tile stays empty where the piece does not reach it.
    DrawLine(surface, {tile.width, 0}, {tile.width, tile.height}, 0);
    DrawLine(surface, {0, tile.height}, {tile.width, tile.height}, 0);
    Spw_AffTexture(m_Body.get(), &clip, 0, 0, group, face);
  }
  if (platform::IDirect3DDevice* device = CDirect3DDevice::GetInterface()) {
    using platform::D3DStageState;
    device->SetTextureStageState(0, D3DStageState::kMagnificationFilter,
                                 platform::D3DFilter::kLinear);
    device->SetTextureStageState(0, D3DStageState::kMinificationFilter,
                                 platform::D3DFilter::kLinear);
  }
  C3DRenderer* renderer = engine->Renderer();
  if (renderer == nullptr) return;
  const std::vector<SpwTileVertex> polygon = SpwTilePolygon(
      *s.m_CubeCamera, s.m_Camera, face, faceSize, tile, std::int32_t(surface.m_Width));
  C3DSceneBuffer& scene = renderer->SceneBuffer();
  scene.BeginScene();
  // A polygon cut to fewer than three vertices lies behind the near plane; the scene still begins
  // and ends, with nothing added.
  if (polygon.size() >= 3) {
    C3DMaterial& material = TileMaterial();
    material.m_Texture = &surface;
    scene.m_Transform = C3DTransform{};
    scene.m_Camera = s.m_Camera;
    scene.m_CurrentMaterial = &material;
    C3DVector points[5];
    float uv[5][2];
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      points[i] = polygon[i].m_Position;
      uv[i][0] = polygon[i].m_U;
      uv[i][1] = polygon[i].m_V;
    }
    scene.AddPolygon(points, uv, polygon.size());
  }
  scene.EndScene();
  scene.m_CurrentMaterial = nullptr;
}
