#pragma once
// One loaded sprite file and what the items do with it: draw a frame at a hot-spot position,
// measure where a frame lands and test a pixel of it. In software a frame is drawn straight into
// the locked surface. The decisions of drawing through the 3D renderer (which work texture, the
// tiles of a large frame, the quad of a tile) are the plain functions below.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/pixel_buffer.h"
#include "vyx/vyx.h"

class CVyxSprite {
 public:
  // Level 31 draws opaque; below that the frame is drawn transparent.
  static constexpr std::int32_t kOpaque = 31;

  CVyxSprite() = default;
  virtual ~CVyxSprite() { CVyxSprite::Free(); }
  CVyxSprite(const CVyxSprite&) = delete;
  CVyxSprite& operator=(const CVyxSprite&) = delete;

  // Frees the body, forgets the name, no frames.
  virtual void Free();
  // Reads the file through the library's callbacks into a new body; false without a log. A file
  // that cannot be opened or holds nothing leaves the object as it was; one the library refuses
  // empties it.
  bool Load(const char* name);

  std::int32_t GetFrameCount() const { return m_FrameCount; }
  const std::string& GetName() const { return m_Name; }
  const void* GetBody() const { return m_Body.get(); }
  // False without a body or for a frame not below the count.
  bool GetFrameSize(std::int32_t frame, VyxSize* size) const;
  // Where the frame lands when drawn at (x, y), never cut by the surface; nothing is written
  // without a body or for a frame not below the count.
  void GetScreenRect(const CPixelBuffer& surface, std::int32_t x, std::int32_t y,
                     std::int32_t frame, VyxRect* rect) const;
  // The library's answer; 0 without a body; the frame count for a frame not below it.
  std::int32_t Draw(CPixelBuffer& surface, std::int32_t x, std::int32_t y, std::int32_t frame,
                    bool locked);
  bool Collision(std::int32_t pointX, std::int32_t pointY, std::int32_t x, std::int32_t y,
                 std::int32_t frame) const;

  std::int32_t m_Level = kOpaque;

  // The drawing clip in surface pixels, right and bottom exclusive; -1 is the surface's edge.
  // An owner narrows it to show part of a frame (a gauge's fill).
  struct Clip {
    std::int32_t m_Right = -1;
    std::int32_t m_Bottom = -1;
    std::int32_t m_Left = -1;
    std::int32_t m_Top = -1;
  };
  void SetClip(const Clip& clip) { m_Clip = clip; }
  const Clip& GetClip() const { return m_Clip; }

 private:
  // Through the 3D renderer: the frame written into a work texture, tile by tile, each tile
  // handed on as a textured quad.
  std::int32_t DrawThroughRenderer(CPixelBuffer& surface, std::int32_t x, std::int32_t y,
                                   std::int32_t frame);
  bool HasFrame(std::int32_t frame) const { return m_Body && frame >= 0 && frame < m_FrameCount; }

  std::unique_ptr<std::uint8_t[]> m_Body;
  std::string m_Name;
  std::int32_t m_FrameCount = 0;
  Clip m_Clip;
};

// Drawing through the 3D renderer.
namespace spritequad {

// The side of the work texture for a visible rectangle (16, 32, 64 or 128); 128 with tiles from
// 128 pixels on.
std::int32_t WorkTextureSize(std::int32_t width, std::int32_t height);

// One tile of a frame: the part of the visible rectangle it carries and the clip of its target.
struct Tile {
  VyxRect m_Rect;
  std::int32_t m_ClipTop;
  std::int32_t m_ClipBottom;
  std::int32_t m_ClipLeft;
  std::int32_t m_ClipRight;
};
// The visible rectangle as tiles of 128 pixels, column by column, on a surface of that size;
// below 128 pixels one tile of the whole rectangle, clipped to it.
std::vector<Tile> Tiles(const VyxRect& visible, std::int32_t surfaceWidth,
                        std::int32_t surfaceHeight);

// A screen coordinate in the window camera's pixels.
std::int32_t ScaleToWindow(std::int32_t value, std::int32_t windowSize, std::int32_t screenSize);

struct Corner {
  float m_X;
  float m_Y;
  float m_U;
  float m_V;
};
// The four corners of a tile's quad, pixel centres at -0.5, with texture coordinates for a
// texture of `textureSize` pixels: top left, top right, bottom right, bottom left.
std::vector<Corner> QuadCorners(const VyxRect& rect, std::int32_t textureSize);

// The material of a tile: opaque at level 31, else white with the alpha of the level.
struct Material {
  bool m_Translucent;
  std::uint32_t m_Diffuse;  // ARGB
};
Material TileMaterial(std::int32_t level);

}  // namespace spritequad
