#include "render3d/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "expect_3d.h"

namespace {

using test3d::Near;

using test3d::kPi;

// The triangle (0, 0, 0), (1, 0, 0), (0, 1, 0): its normal is +z, so a segment running down z
// meets its front face.
const C3DVector kA(0, 0, 0), kB(1, 0, 0), kC(0, 1, 0);

struct HitCase {
  const char* what;
  C3DVector p, q;
  std::int32_t faces;
  std::int32_t code;
  C3DVector point;  // the hit point (P on a miss)
};

TEST(IntersectSegmentTriangle, HitsMissesAndEdges) {
  const HitCase cases[] = {
      {"through the middle", {0.25f, 0.25f, 1}, {0.25f, 0.25f, -1}, 1, 9, {0.25f, 0.25f, 0}},
      {"ending on the triangle", {0.25f, 0.25f, 1}, {0.25f, 0.25f, 0}, 1, 9, {0.25f, 0.25f, 0}},
      {"stopping short", {0.25f, 0.25f, 1}, {0.25f, 0.25f, 0.001f}, 1, 0, {0.25f, 0.25f, 1}},
      {"starting beyond", {0.25f, 0.25f, -0.5f}, {0.25f, 0.25f, -1}, 1, 0, {0.25f, 0.25f, -0.5f}},
      {"through the long edge", {0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}, 1, 9, {0.5f, 0.5f, 0}},
      {"through a corner", {0, 0, 1}, {0, 0, -1}, 1, 9, {0, 0, 0}},
      {"beside the long edge", {0.6f, 0.6f, 1}, {0.6f, 0.6f, -1}, 1, 0, {0.6f, 0.6f, 1}},
      {"beside the x edge", {0.5f, -0.01f, 1}, {0.5f, -0.01f, -1}, 1, 0, {0.5f, -0.01f, 1}},
      {"from the back, front only",
       {0.25f, 0.25f, -1},
       {0.25f, 0.25f, 1},
       1,
       0,
       {0.25f, 0.25f, -1}},
      {"from the back, both faces",
       {0.25f, 0.25f, -1},
       {0.25f, 0.25f, 1},
       3,
       10,
       {0.25f, 0.25f, 0}},
      {"from the back, back only", {0.25f, 0.25f, -1}, {0.25f, 0.25f, 1}, 2, 10, {0.25f, 0.25f, 0}},
      {"from the front, back only", {0.25f, 0.25f, 1}, {0.25f, 0.25f, -1}, 2, 0, {0.25f, 0.25f, 1}},
      {"other bits ignored", {0.25f, 0.25f, 1}, {0.25f, 0.25f, -1}, 0xF1, 9, {0.25f, 0.25f, 0}},
      {"no face accepted", {0.25f, 0.25f, 1}, {0.25f, 0.25f, -1}, 0, 0, {0.25f, 0.25f, 1}},
      {"in the plane", {-1, 0.25f, 0}, {2, 0.25f, 0}, 3, 0, {-1, 0.25f, 0}},
      {"a slanted segment", {0, 0, 2}, {1, 1, -2}, 1, 9, {0.5f, 0.5f, 0}},
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.what);
    const CSegmentHit hit = IntersectSegmentTriangle(c.p, c.q, kA, kB, kC, c.faces);
    EXPECT_EQ(hit.m_Code, c.code);
    EXPECT_TRUE(Near(hit.m_Point, c.point, 1e-6f));
    if (c.code == 0) {
      EXPECT_EQ(hit.m_Point, c.p);  // exactly P
    }
  }
}

TEST(IntersectSegmentTriangle, DegenerateTrianglesNeverHit) {
  const C3DVector p(0.5f, 0, 1), q(0.5f, 0, -1);
  EXPECT_EQ(IntersectSegmentTriangle(p, q, kA, kB, {2, 0, 0}, 3).m_Code, 0);
  EXPECT_EQ(IntersectSegmentTriangle(p, q, kA, kA, kA, 3).m_Code, 0);
  // A determinant just above the threshold still hits.
  EXPECT_EQ(
      IntersectSegmentTriangle({0.1f, 0.1f, 1e-4f}, {0.1f, 0.1f, -1e-3f}, kA, kB, kC, 1).m_Code, 9);
}

// A camera on a 640 x 480 screen, placed by a turn about y.
C3DCamera ScreenCamera(float yawDegrees = 0) {
  C3DCamera camera;
  camera.SetCenter(320, 240);
  camera.SetScreenRect(CPixelRect(0, 0, 639, 479));
  camera.m_Frame.SetOrientation(*RootFrame, CQuaternion({0, 1, 0}, yawDegrees * kPi / 180));
  return camera;
}

void ExpectNear(const CPixelRect& got, const CPixelRect& wanted, std::int32_t tolerance) {
  EXPECT_NEAR(got.m_Top, wanted.m_Top, tolerance);
  EXPECT_NEAR(got.m_Bottom, wanted.m_Bottom, tolerance);
  EXPECT_NEAR(got.m_Right, wanted.m_Right, tolerance);
  EXPECT_NEAR(got.m_Left, wanted.m_Left, tolerance);
}

TEST(ProjectRect, IdenticalCamerasGiveTheRectangleWithAPixelOfMargin) {
  const C3DCamera a = ScreenCamera(), b = ScreenCamera();
  ExpectNear(ProjectRectBetweenCameras(b, a, a.m_Clip), CPixelRect(-1, -1, 640, 480), 1);
  const CCameraRect seen = ProjectCameraRect(a, b);
  EXPECT_EQ(seen.m_Valid, 1);
  EXPECT_EQ(seen.m_Rect, a.m_Clip);
}

TEST(ProjectRect, RectangleBehindTheDestinationGivesZeros) {
  const C3DCamera front = ScreenCamera(), back = ScreenCamera(180);
  EXPECT_EQ(ProjectRectBetweenCameras(back, front, front.m_Clip), CPixelRect());
  // Nothing seen is not the pixel (0, 0): both directions answer no overlap.
  for (const CCameraRect& seen : {ProjectCameraRect(front, back), ProjectCameraRect(back, front)}) {
    EXPECT_EQ(seen.m_Valid, 0);
    EXPECT_EQ(seen.m_Rect, CPixelRect());
  }
}

TEST(ProjectRect, CornersBehindTheDestinationAreReplacedByTheirNearPlaneCrossings) {
  // Looking along +x, the destination has the source's right corners ahead and its left corners
  // behind; the crossings at z = near project far out to the left, above and below.
  const C3DCamera source = ScreenCamera(), destination = ScreenCamera(90);
  const CPixelRect r = ProjectRectBetweenCameras(destination, source, source.m_Clip);
  const float f = destination.m_FocalX;
  // The right corners: 10000 along x_dest = -z_source, 7788 along z_dest = x_source.
  const float rightX = 320 + f * (-10000.0f / (319 / f * 10000));
  EXPECT_NEAR(r.m_Right, std::trunc(rightX) + 1, 1);
  EXPECT_NEAR(r.m_Left, std::trunc(320 - f * 10000) - 1, 2);
  EXPECT_NEAR(r.m_Top, std::trunc(240 - 240 * 10000) - 1, 2);
  EXPECT_NEAR(r.m_Bottom, std::trunc(240 + 239 * 10000) + 1, 2);
  EXPECT_EQ(ProjectCameraRect(source, destination).m_Valid, 0);  // all left of the screen
}

TEST(ProjectRect, ATurnedCameraCoversTheRightPartOfTheView) {
  const C3DCamera a = ScreenCamera(), b = ScreenCamera(20);
  const CCameraRect seen = ProjectCameraRect(a, b);
  EXPECT_EQ(seen.m_Valid, 1);
  // b's left edge, half a field of view (atan 321 / f) left of its axis, in a's screen.
  const float f = a.m_FocalX;
  const float edge = 320 + f * std::tan(20 * kPi / 180 - std::atan(321 / f));
  EXPECT_NEAR(seen.m_Rect.m_Left, edge, 3);
  EXPECT_EQ(seen.m_Rect.m_Right, 639);
  EXPECT_EQ(seen.m_Rect.m_Top, 0);
  EXPECT_EQ(seen.m_Rect.m_Bottom, 479);
}

TEST(ProjectRect, CornersBeyondThirtyTwoBitsDoNotOverflow) {
  const C3DCamera a = ScreenCamera(), b = ScreenCamera();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // The left edge truncates to -2^31; its margin stays there.
  const CPixelRect wide = ProjectRectBetweenCameras(b, a, CPixelRect(-kMax, 0, 10, 10));
  EXPECT_EQ(wide.m_Left, kMin);
  // Beyond the range the processor's answer is -2^31 as well, whatever the sign.
  const CPixelRect huge = ProjectRectBetweenCameras(b, a, CPixelRect(0, 0, kMax, kMax));
  EXPECT_EQ(huge.m_Left, kMin);
  EXPECT_EQ(huge.m_Top, kMin);
}

}  // namespace
