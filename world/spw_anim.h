#pragma once
// One SPW sprite file for a sprite item standing in a cube panorama. Each frame group of the
// file is one animation frame; its frames 0 to 5 are the pieces of that frame on the six cube
// faces, each placed on its face by its hot spot. In software the pieces are painted straight
// into the face images before the warp carries them onto the screen, and the face blocks they
// cover are marked first so the scene can restore them; through the 3D renderer each piece is
// cut into tiles of a work texture, laid as quads on the cube face in 3D and projected by the
// panorama camera. The tiling and the quad are plain functions so they can be checked alone.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render3d/vector.h"
#include "vyx/vyx.h"

class C3DCamera;
class CCubeCamera;
class CFaceTexture;
class CWarpItem;

// A tile of a piece in face pixels, clipped to the face interior [border, face size - border)
// with its clip target moved alike; false when nothing is left.
bool ClipTileToFace(VyxTarget& clip, VyxRect& tile, std::int32_t faceSize);

// One hardware tile of a piece: where it lies on the face, the piece's clip target for it and
// the extra column and row copied so neighbouring tiles join.
struct SpwTile {
  std::int32_t m_TextureSize = 0;
  VyxRect m_Rect{};
  VyxTarget m_Clip{};
  std::int32_t m_ExtraRight = 0;
  std::int32_t m_ExtraBottom = 0;
};
// The tiles of a piece's visible rectangle: one tile on the smallest work texture that holds
// it, or 127-pixel tiles on the 128 texture from 128 pixels on.
std::vector<SpwTile> SpwTiles(const VyxRect& piece, const VyxTarget& faceClip);

// A tile's polygon in the view frame's space with its texture coordinates: the quad on the face
// cut at the near plane + 1; empty when it lies wholly nearer.
struct SpwTileVertex {
  C3DVector m_Position;
  float m_U = 0.0f;
  float m_V = 0.0f;
};
std::vector<SpwTileVertex> SpwTilePolygon(CCubeCamera& cube, const C3DCamera& panorama,
                                          std::int32_t face, std::int32_t faceSize,
                                          const VyxRect& tile, std::int32_t textureSize);

// The field of view the tiles are laid with, a little wider than the cube camera's own.
inline constexpr float kSpwTileFov = 1.5747409f;

class CSpwAnim {
 public:
  // The longest file name kept.
  static constexpr std::size_t kMaxName = 255;

  CSpwAnim() = default;
  virtual ~CSpwAnim() { CSpwAnim::Release(); }
  CSpwAnim(const CSpwAnim&) = delete;
  CSpwAnim& operator=(const CSpwAnim&) = delete;

  virtual void Release();
  bool Load(const char* fileName);
  bool SetWarpItem(CWarpItem* item) {
    m_Warp = item;
    return item != nullptr;
  }
  CWarpItem* GetWarpItem() const { return m_Warp; }
  // Draws the group on the visible faces: into the face images, or as tiles through the
  // renderer on the hardware path.
  void Draw(std::int32_t group);
  // Software path: adds the blocks the group covers to the faces' dirty regions.
  void MarkDirty(std::int32_t group);
  void DrawTile(const VyxTarget& clip, std::int32_t group, std::int32_t face, CFaceTexture& texture,
                const VyxRect& tile, std::int32_t extraRight, std::int32_t extraBottom);

  const void* Body() const { return m_Body.get(); }
  const std::string& FileName() const { return m_FileName; }
  std::uint32_t GroupCount() const { return m_GroupCount; }
  // The face side of the hardware tiles and the cube camera: 512, 768 or 1024 by data set.
  static std::int32_t FaceSize();

 private:
  void DrawSoftware(std::int32_t group);
  void DrawHardware(std::int32_t group);

  CWarpItem* m_Warp = nullptr;
  std::unique_ptr<std::uint8_t[]> m_Body;
  std::string m_FileName;
  std::uint32_t m_GroupCount = 0;
};
