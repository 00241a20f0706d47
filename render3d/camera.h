#pragma once
// Cameras: C3DCamera turns points of its own space (x right, y down, z forward) into screen
// pixels and back, classifies them against its view volume and carries its placement as an
// embedded frame. Every setter recomputes the derived fields at once, so they are always in
// step. CCubeCamera is one square camera turned on demand to the six faces of a cube panorama.
#include <array>
#include <cstdint>
#include <string>

#include "framework/pixel_rect.h"
#include "render3d/frame.h"
#include "render3d/quaternion.h"
#include "render3d/vector.h"

struct FrameDbCamera;

// Clip code bits of GetClipCodes.
inline constexpr std::uint8_t kClipLeft = 1;
inline constexpr std::uint8_t kClipTop = 2;
inline constexpr std::uint8_t kClipRight = 4;
inline constexpr std::uint8_t kClipBottom = 8;
inline constexpr std::uint8_t kClipNear = 16;
inline constexpr std::uint8_t kClipFar = 32;

// Projection kinds (only the low four bits of the kind count).
inline constexpr std::int32_t kPerspective = 1;
inline constexpr std::int32_t kParallel = 2;
// Kinds 4 and 8 project from the eye point onto z = 0; kind 4 counts its far from the eye.
inline constexpr std::int32_t kEyePointFar = 4;
inline constexpr std::int32_t kEyePoint = 8;

class C3DCamera {
 public:
  // Perspective, 76 degrees across a 640 x 480 screen of aspect 4:3, near 1, far 32000; the
  // owner sets the centre and the clip rectangle before projecting.
  C3DCamera();

  // Below 1 (or NaN) the near distance is 1.
  void SetNear(float distance);
  void SetFar(float distance);
  void SetCenter(float x, float y);
  // A width of -1 keeps the screen size and aspect.
  void SetFov(float fov, std::int32_t width, std::int32_t height, std::int32_t aspectX,
              std::int32_t aspectY);
  void SetScreenRect(const CPixelRect& rect);

  // Bits kClipLeft ... kClipFar of a camera-space point.
  std::uint8_t GetClipCodes(const C3DVector& p) const;
  // (screen x, screen y, 1 / z); a point at z = 0 gives non-finite values.
  C3DVector Project(const C3DVector& p) const;
  // The camera-space point of a screen point at a reciprocal depth (0.0001 for a point on the
  // view ray, 10000 away).
  C3DVector Unproject(float x, float y, float reciprocalDepth) const;

  // Field of view, near, far, orientation and position (both in RootFrame) and name of a frame
  // database camera; the screen size and aspect stay.
  static void SetFromDesc(const FrameDbCamera& record, C3DCamera& camera);

  float m_FocalX = 0.0f;
  float m_FocalY = 0.0f;
  float m_CenterX = 0.0f;
  float m_CenterY = 0.0f;
  float m_InverseFocalX = 0.0f;
  float m_InverseFocalY = 0.0f;
  float m_Near = 1.0f;
  float m_Far = 32000.0f;
  // x/z and y/z at the clip rectangle's edges widened by one pixel (perspective kind).
  float m_SlopeLeft = 0.0f;
  float m_SlopeTop = 0.0f;
  float m_SlopeRight = 0.0f;
  float m_SlopeBottom = 0.0f;
  // Unit normals of the side planes; a point is inside a plane when normal . p <= 0.
  C3DVector m_PlaneLeft;
  C3DVector m_PlaneRight;
  C3DVector m_PlaneTop;
  C3DVector m_PlaneBottom;
  // a - b / z maps near to 0 and far to 1.
  float m_DepthA = 0.0f;
  float m_DepthB = 0.0f;
  C3DFrame m_Frame;
  float m_Fov = 0.0f;  // radians across the screen width
  std::int32_t m_ScreenWidth = 0;
  std::int32_t m_ScreenHeight = 0;
  std::int32_t m_AspectX = 0;
  std::int32_t m_AspectY = 0;
  CPixelRect m_Clip;
  std::int32_t m_Kind = kPerspective;
  std::string m_Name;
  C3DVector m_Eye;  // kinds 4 and 8
  // The last SetFar value; kind 4 measures its far distance from the eye with it. Starts at the
  // constructor's far so that kind 4 never reads an unset value.
  float m_FarSetting = 32000.0f;

 private:
  void UpdateFocal();
  void UpdateFrustum();
};

// One point of a cube face: its pixel and the face index (-1 when no face holds the point).
struct CCubeFacePoint {
  std::int32_t m_X = 0;
  std::int32_t m_Y = 0;
  std::int32_t m_Face = -1;

  friend constexpr bool operator==(const CCubeFacePoint&, const CCubeFacePoint&) = default;
};

class CCubeCamera {
 public:
  // Faces of n x n pixels seen with a square field of view of about 90.22 degrees.
  explicit CCubeCamera(std::uint32_t faceSize);

  // The camera turned to face 0 ... 5; the frame is left alone when it already is.
  C3DCamera& SelectFace(std::int32_t face);
  // The face pixel under a point of the source camera's screen; (x, y, -1) when no face holds it.
  // The camera stays turned to the last face tried.
  CCubeFacePoint ScreenPointToFace(const C3DCamera& source, const CPixelPoint& point);

  std::array<CQuaternion, 6> m_Faces;
  C3DCamera m_Camera;
  std::int32_t m_CurFace = -1;
};
