#pragma once
// The cube around the eye that the panorama draws every frame: eight corners turned by the view,
// each face clipped against its own near plane (z = 2) and projected with the panorama camera,
// then handed either to the warp's polygon routine (software) or to the panorama's vertex batch
// (3D device). Both ways share one clipping walk that writes straight into its target, so a face
// is built once and nothing is allocated per frame.
#include <array>
#include <cstdint>
#include <memory>

#include "render3d/matrix.h"
#include "render3d/vector.h"

class C3DCamera;
class CPixelBuffer;
class CVertexBatch;
class CWarpRenderer;
namespace platform {
class IDirect3DTexture;
}

class CPanoramaCube {
 public:
  static constexpr std::uint32_t kFaces = 6;
  static constexpr std::uint32_t kCorners = 8;
  static constexpr float kNearZ = 2.0f;
  // Texture-coordinate bounds: the inset keeps every sampled texel inside the face image.
  static constexpr float kLow = 0.001953125f;
  static constexpr float kHighWhole = 0.998046875f;
  static constexpr float kHigh768In1024 = 0.748046875f;
  // Corner flags.
  static constexpr std::uint32_t kBehind = 16;
  static constexpr std::uint32_t kProjected = 128;
  // A face clipped by one plane has at most five corners.
  static constexpr std::uint32_t kMaxPolygon = 5;

  struct Projected {
    float x, y, w;
  };
  struct Vertex {
    float x, y, w, u, v;
  };

  CPanoramaCube();

  void SetGeometry(float low, float high);

  // Turns the corners by the view (the 3x3 matrix of the camera frame's orientation in the root
  // frame) and marks those behind the near plane; forgets the projections of the last draw.
  void Turn(const C3DMatrix& view);
  // The clipped, projected polygon of a face; 0 when all four corners are behind the plane.
  std::uint32_t Emit(std::uint32_t face, const C3DCamera& camera,
                     std::array<Vertex, kMaxPolygon>& out);

  // Software: every face through the warp's polygon routine, each with its texture (none for a
  // null entry). The renderer's scene must be begun.
  void DrawWarp(CWarpRenderer& warp, const C3DCamera& camera,
                const std::array<CPixelBuffer*, kFaces>& faces);
  // 3D device: every face as a triangle list through the batch on the current device, alpha
  // tested and blended, depth test and write off and restored after each face.
  void DrawDevice(CVertexBatch& batch, const C3DCamera& camera,
                  const std::array<std::shared_ptr<platform::IDirect3DTexture>, kFaces>& faces);

  const std::array<C3DVector, kCorners>& TurnedCorners() const { return m_Turned; }
  const std::array<std::uint32_t, kCorners>& CornerFlags() const { return m_Flags; }
  std::uint32_t ProjectionCount() const { return m_ProjectionCount; }

  // Corners of the cube around the eye, and each face's corners and texture coordinates.
  static const std::array<C3DVector, kCorners> kCube;
  static const std::array<std::array<std::uint16_t, 4>, kFaces> kFaceCorners;
  // Which bound (0 low, 1 high) the u and the v of each face's corners take.
  static const std::uint8_t kFaceBounds[kFaces][4][2];

 private:
  const Projected& ProjectCorner(std::uint32_t corner, const C3DCamera& camera);

  std::array<C3DVector, kCorners> m_Turned{};
  std::array<Projected, kCorners> m_Projected{};
  std::array<std::uint32_t, kCorners> m_Flags{};
  std::array<std::array<float, 2>, kFaces * 4> m_TexCoords{};
  std::uint32_t m_ProjectionCount = 0;  // corners projected since the last Turn
};
