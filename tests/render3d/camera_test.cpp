/*
 * Tests C3DCamera's defaults and setters, its clip codes, projection and unprojection for each
 * kind, and CCubeCamera's six faces. The setters keep derived fields in step: SetNear and SetFar
 * recompute the depth factors, SetFov the focal lengths and edge slopes, and SetCenter the
 * eye-point kinds' side planes and far distance, so tests read those fields straight after each
 * call. The cube tests cover the face orientations, SelectFace and ScreenPointToFace, which finds
 * the face and pixel that a source camera's screen point looks at.
 */
#include "render3d/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "expect_3d.h"
#include "world/frame_database.h"

namespace {

using test3d::Near;

using test3d::kPi;

// The core's screen camera on a 640 x 480 screen.
class CameraTest : public testing::Test {
 protected:
  void SetUp() override {
    m_Camera.SetCenter(320, 240);
    m_Camera.SetScreenRect(CPixelRect(0, 0, 639, 479));
  }
  C3DCamera m_Camera;
};

// The default focal length is half the 640-pixel width over tan(fov / 2): 320 / tan(0.66323) =
// 409.58. DepthA is far / (far - near), 32000 / 31999, and DepthB equals it because near is 1.
TEST(Camera, Defaults) {
  const C3DCamera camera;
  EXPECT_EQ(camera.m_Kind, kPerspective);
  EXPECT_NEAR(camera.m_FocalX, 409.58f, 0.01f);
  EXPECT_EQ(camera.m_FocalY, camera.m_FocalX);
  EXPECT_EQ(camera.m_InverseFocalX, 1.0f / camera.m_FocalX);
  EXPECT_NEAR(camera.m_Fov, 1.3264502f, 1e-7f);
  EXPECT_EQ(camera.m_Near, 1.0f);
  EXPECT_EQ(camera.m_Far, 32000.0f);
  EXPECT_EQ(camera.m_FarSetting, 32000.0f);
  EXPECT_EQ(camera.m_DepthA, 32000.0f / 31999.0f);
  EXPECT_EQ(camera.m_DepthB, camera.m_DepthA);
  EXPECT_EQ(camera.m_ScreenWidth, 640);
  EXPECT_EQ(camera.m_ScreenHeight, 480);
  EXPECT_EQ(camera.m_AspectX, 4);
  EXPECT_EQ(camera.m_AspectY, 3);
  EXPECT_EQ(camera.m_Clip, CPixelRect());
  EXPECT_EQ(camera.m_CenterX, 0.0f);
  EXPECT_TRUE(camera.m_Name.empty());
  EXPECT_EQ(camera.m_Frame.Parent(), RootFrame);
}

// Values below 1, zero, negatives and NaN all raise near to 1. With near 2, DepthB is near times
// DepthA, and SetFar(102) gives DepthA = 102 / (102 - 2).
TEST_F(CameraTest, NearIsAtLeastOne) {
  for (const float n : {0.5f, 0.0f, -3.0f, std::nanf("")}) {
    m_Camera.SetNear(n);
    EXPECT_EQ(m_Camera.m_Near, 1.0f) << n;
  }
  m_Camera.SetNear(2.0f);
  EXPECT_EQ(m_Camera.m_Near, 2.0f);
  EXPECT_EQ(m_Camera.m_DepthB, 2.0f * m_Camera.m_DepthA);
  m_Camera.SetFar(102.0f);
  EXPECT_EQ(m_Camera.m_DepthA, 102.0f / 100.0f);
}

TEST_F(CameraTest, FieldOfViewWithWidthMinusOneKeepsTheScreen) {
  // A width of -1 keeps the 640 x 480 screen and 4:3 aspect, so only the field of view changes:
  // 320 / tan 45 degrees gives focal 320. Column 0 lies 320 pixels left of the centre, so the left
  // slope is -321 / 320; row 479 lies 239 below, giving 240 / 320.
  m_Camera.SetFov(kPi / 2, -1, 7, 1, 1);
  EXPECT_EQ(m_Camera.m_ScreenWidth, 640);
  EXPECT_EQ(m_Camera.m_ScreenHeight, 480);
  EXPECT_EQ(m_Camera.m_AspectX, 4);
  EXPECT_NEAR(m_Camera.m_FocalX, 320.0f, 1e-4f);
  EXPECT_EQ(m_Camera.m_FocalY, m_Camera.m_FocalX);
  // Slopes follow the new focal length: the rectangle's edge widened by a pixel.
  EXPECT_NEAR(m_Camera.m_SlopeLeft, -321.0f / 320.0f, 1e-6f);
  EXPECT_NEAR(m_Camera.m_SlopeBottom, 240.0f / 320.0f, 1e-6f);
  // A non-square aspect scales the vertical focal length.
  m_Camera.SetFov(kPi / 2, 800, 600, 16, 9);
  // Here 9 / 16 times 800 / 600 is 0.75.
  EXPECT_NEAR(m_Camera.m_FocalY, m_Camera.m_FocalX * 0.75f, 1e-4f);
}

struct ClipCase {
  const char* what;
  C3DVector point;
  std::uint8_t codes;
};

// A point exactly on a slope, at x or y equal to z times the slope, is accepted, as are z = 1 and
// z = 32000. At z = -5 the bounds change sides, so the point (1, 1), right of and below the axis,
// gets the left and top codes rather than right and bottom.
TEST_F(CameraTest, PerspectiveClipCodesAcceptTheExactSlopes) {
  const float l = m_Camera.m_SlopeLeft, r = m_Camera.m_SlopeRight;
  const float t = m_Camera.m_SlopeTop, b = m_Camera.m_SlopeBottom;
  const ClipCase cases[] = {
      {"centre", {0, 0, 10}, 0},
      {"on the left slope", {10 * l, 0, 10}, 0},
      {"past the left slope", {10 * l - 0.01f, 0, 10}, kClipLeft},
      {"on the right slope", {10 * r, 0, 10}, 0},
      {"past the right slope", {10 * r + 0.01f, 0, 10}, kClipRight},
      {"on the top slope", {0, 10 * t, 10}, 0},
      {"past the top slope", {0, 10 * t - 0.01f, 10}, kClipTop},
      {"past the bottom slope", {0, 10 * b + 0.01f, 10}, kClipBottom},
      {"at the near plane", {0, 0, 1}, 0},
      {"nearer", {0, 0, 0.999f}, kClipNear},
      {"behind, right and down: the slopes turn over",
       {1, 1, -5},
       kClipNear | kClipLeft | kClipTop},
      {"at the far plane", {0, 0, 32000}, 0},
      {"beyond, left and up", {-32000, -32000, 32001}, kClipFar | kClipLeft | kClipTop},
  };
  for (const ClipCase& c : cases) {
    EXPECT_EQ(m_Camera.GetClipCodes(c.point), c.codes) << c.what;
  }
  // The exact slope lies one pixel beyond the rectangle.
  const C3DVector s = m_Camera.Project({10 * l, 0, 10});
  EXPECT_NEAR(s.x, -1.0f, 1e-4f);
}

// Parallel projection maps x to 320 + 0.5 x, so -640 lands on column 0 and 638 on 639, both
// inside, while -642 and 640 fall on -1 and 640, with no pixel of widening. y = 480 maps to row
// 480, past 479, and z = 0.5 is nearer than 1.
TEST_F(CameraTest, ProjectedKindsClipOnTheRectangleItself) {
  m_Camera.m_Kind = kParallel;
  m_Camera.SetFov(kPi / 2, 640, 480, 4, 3);  // the parallel focal length: 1 / (2 tan 45)
  EXPECT_NEAR(m_Camera.m_FocalX, 0.5f, 1e-6f);
  const ClipCase cases[] = {
      {"centre", {0, 0, 10}, 0},
      {"on the left edge", {-640, 0, 10}, 0},
      {"past the left edge", {-642, 0, 10}, kClipLeft},
      {"on the right edge", {638, 0, 10}, 0},
      {"past the right edge", {640, 0, 10}, kClipRight},
      {"past the bottom edge", {0, 480, 10}, kClipBottom},
      {"nearer and above", {0, -482, 0.5f}, kClipNear | kClipTop},
  };
  for (const ClipCase& c : cases) {
    EXPECT_EQ(m_Camera.GetClipCodes(c.point), c.codes) << c.what;
  }
  m_Camera.m_Kind = 3;  // no kind of its own
  // An unknown kind clips nothing and projects and unprojects to the zero vector.
  EXPECT_EQ(m_Camera.GetClipCodes({0, 0, -1}), 0);
  EXPECT_EQ(m_Camera.Project({1, 2, 3}), C3DVector());
  EXPECT_EQ(m_Camera.Unproject(1, 2, 3), C3DVector());
}

TEST_F(CameraTest, UnprojectUndoesProject) {
  const C3DVector points[] = {{0, 0, 1}, {3, -2, 10}, {-100, 50, 400}, {0.25f, 0.5f, 2}};
  for (const std::int32_t kind : {kPerspective, kParallel}) {
    m_Camera.m_Kind = kind;
    m_Camera.SetFov(1.2f, 640, 480, 4, 3);
    for (const C3DVector& p : points) {
      const C3DVector s = m_Camera.Project(p);
      EXPECT_EQ(s.z, 1.0f / p.z);
      EXPECT_TRUE(Near(m_Camera.Unproject(s.x, s.y, s.z), p, 1e-4f * p.z)) << kind;
    }
  }
  m_Camera.m_Kind = kPerspective;
  m_Camera.SetFov(kPi / 2, 640, 480, 4, 3);
  // Known points: the focal length is 320 pixels per unit of x / z.
  EXPECT_TRUE(Near(m_Camera.Project({1, -0.5f, 2}), {480, 160, 0.5f}, 1e-4f));
  EXPECT_TRUE(Near(m_Camera.Unproject(320, 240, 0.0001f), {0, 0, 10000}, 1e-2f));
  // Unclipped points at z = 0 are the caller's affair: infinite coordinates.
  const C3DVector atZero = m_Camera.Project({1, 0, 0});
  EXPECT_TRUE(std::isinf(atZero.x));
  EXPECT_TRUE(std::isinf(atZero.z));
}

TEST_F(CameraTest, EyePointKindsProjectOntoTheScreenPlane) {
  m_Camera.SetFov(kPi / 2, 640, 480, 4, 3);
  m_Camera.m_Eye = {0, 0, -10};
  for (const std::int32_t kind : {kEyePoint, kEyePointFar}) {
    m_Camera.m_Kind = kind;
    m_Camera.SetCenter(320, 240);
    // Halfway between the eye and the point lies the screen plane.
    EXPECT_TRUE(Near(m_Camera.Project({1, 1, 10}), {320 + 160, 240 + 160, 0.1f}, 1e-4f));
    const C3DVector onPlane = m_Camera.Project({1, 1, 0});
    EXPECT_TRUE(Near({onPlane.x, onPlane.y, 0}, {640, 560, 0}, 1e-4f));
    EXPECT_TRUE(std::isinf(onPlane.z));
    // Kind 4's far, counted from the eye, lies behind it: every point is beyond.
    const std::uint8_t far = kind == kEyePointFar ? kClipFar : 0;
    EXPECT_EQ(m_Camera.GetClipCodes({1, 0, 10}), far);
    // The ray to (-2.1, 0, 10) crosses the plane at x = -1.05, column 320 - 336 = -16.
    EXPECT_EQ(m_Camera.GetClipCodes({-2.1f, 0, 10}), kClipLeft | far);  // screen x < 0
    // Each side plane holds the eye and its edge of the rectangle on z = 0.
    const float f = m_Camera.m_FocalX;
    const C3DVector eye = m_Camera.m_Eye;
    const C3DVector topLeft(-320 / f, -240 / f, 0), bottomRight(319 / f, 239 / f, 0);
    for (const auto& [normal, corner] :
         {std::pair{m_Camera.m_PlaneLeft, topLeft}, std::pair{m_Camera.m_PlaneTop, topLeft},
          std::pair{m_Camera.m_PlaneRight, bottomRight},
          std::pair{m_Camera.m_PlaneBottom, bottomRight}}) {
      // Each normal is a unit vector perpendicular to the line from its corner to the eye, so the
      // plane holds both.
      EXPECT_NEAR(normal.LengthSquared(), 1.0f, 1e-6f);
      EXPECT_NEAR(DotProduct(normal, eye - corner), 0.0f, 1e-5f);
    }
  }
  // Kind 4 counts its far from the eye, with the constructor's far before any SetFar.
  m_Camera.m_Kind = kEyePointFar;
  m_Camera.SetCenter(320, 240);
  // SetCenter puts far at the eye's z minus the 32000 setting; SetFar(100) then gives -10 - 100 =
  // -110 and keeps 100 as the setting.
  EXPECT_EQ(m_Camera.m_Far, -10.0f - 32000.0f);
  m_Camera.SetFar(100);
  EXPECT_EQ(m_Camera.m_Far, -110.0f);
  EXPECT_EQ(m_Camera.m_FarSetting, 100.0f);
}

// Though the camera hangs under a moved, turned and scaled frame, the record's position and
// orientation come out as world placement. Its field of view gives focal 320 on the kept screen
// and clip rectangle, and its near of 0.5 is raised to 1.
TEST_F(CameraTest, SetFromDescTakesTheRecordAndKeepsTheScreen) {
  FrameDbCamera record;
  record.Name = "Camera01";
  record.Orientation = CQuaternion({0, 1, 0}, kPi / 2);
  record.Position = {1, 2, 3};
  record.FieldOfView = kPi / 2;
  record.Near = 0.5f;
  record.Far = 5000;
  const float two = 2.0f;
  C3DFrame parent(*RootFrame, {5, 5, 5}, CQuaternion({1, 0, 0}, 1), two);
  m_Camera.m_Frame.SetParent(parent, 0);
  C3DCamera::SetFromDesc(record, m_Camera);
  EXPECT_EQ(m_Camera.m_Name, "Camera01");
  EXPECT_EQ(m_Camera.m_ScreenWidth, 640);
  EXPECT_EQ(m_Camera.m_AspectX, 4);
  EXPECT_NEAR(m_Camera.m_FocalX, 320.0f, 1e-4f);
  EXPECT_EQ(m_Camera.m_Near, 1.0f);
  EXPECT_EQ(m_Camera.m_Far, 5000.0f);
  EXPECT_TRUE(Near(m_Camera.m_Frame.GetPosition(*RootFrame), {1, 2, 3}, 1e-5f));
  EXPECT_TRUE(Near(m_Camera.m_Frame.GetOrientation(*RootFrame), record.Orientation, 1e-6f));
  EXPECT_EQ(m_Camera.m_Clip, CPixelRect(0, 0, 639, 479));
}

// Copy construction and assignment keep the frame's parent, not RootFrame, with its local
// position, name, near, clip rectangle, slopes and centre.
TEST_F(CameraTest, CopiesShareTheParentAndPlacement) {
  const float one = 1.0f;
  C3DFrame parent(*RootFrame, {5, 0, 0}, {}, one);
  m_Camera.m_Frame.SetParent(parent, 0);
  m_Camera.m_Frame.SetPosition(parent, {1, 2, 3});
  m_Camera.m_Name = "view";
  m_Camera.SetNear(3);
  const C3DCamera copy(m_Camera);
  EXPECT_EQ(copy.m_Frame.Parent(), &parent);
  EXPECT_EQ(copy.m_Frame.LocalPosition(), C3DVector(1, 2, 3));
  EXPECT_EQ(copy.m_Name, "view");
  EXPECT_EQ(copy.m_Near, 3.0f);
  EXPECT_EQ(copy.m_Clip, m_Camera.m_Clip);
  EXPECT_EQ(copy.m_SlopeLeft, m_Camera.m_SlopeLeft);
  C3DCamera assigned;
  assigned = m_Camera;
  EXPECT_EQ(assigned.m_Frame.Parent(), &parent);
  EXPECT_EQ(assigned.m_CenterX, 320.0f);
  EXPECT_EQ(assigned.m_Name, "view");
}

TEST(CubeCamera, SquareFacesOfAboutNinetyDegrees) {
  // Focal is half the face size over tan(fov / 2): fov 1.5747104 is about 90.22 degrees, tan 45.11
  // = 1.0039, and 256 / 1.0039 = 255. m_CurFace stays -1 until a face is selected.
  for (const auto& [size, focal] : {std::pair{512u, 255.0f}, std::pair{1024u, 510.0f}}) {
    const CCubeCamera cube(size);
    const C3DCamera& camera = cube.m_Camera;
    const float half = static_cast<float>(size / 2);
    EXPECT_EQ(camera.m_CenterX, half);
    EXPECT_EQ(camera.m_CenterY, half);
    const auto last = static_cast<std::int32_t>(size) - 1;
    EXPECT_EQ(camera.m_Clip, CPixelRect(0, 0, last, last));
    EXPECT_NEAR(camera.m_FocalX, focal, 1e-3f);
    EXPECT_EQ(camera.m_FocalY, camera.m_FocalX);
    EXPECT_NEAR(camera.m_Fov, 1.5747104f, 1e-7f);
    EXPECT_EQ(camera.m_Near, 1.0f);
    EXPECT_EQ(cube.m_CurFace, -1);
  }
}

TEST(CubeCamera, FacesLookAlongTheAxesWithTheirUpAtTheTop) {
  struct Face {
    C3DVector direction, up;
  };
  const Face faces[6] = {{{0, 0, 1}, {0, -1, 0}},  {{0, 0, -1}, {0, -1, 0}},
                         {{0, -1, 0}, {0, 0, -1}}, {{0, 1, 0}, {0, 0, 1}},
                         {{-1, 0, 0}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}}};
  const CCubeCamera cube(512);
  for (int i = 0; i < 6; ++i) {
    // Faces 0 to 5 look along +z, -z, -y, +y, -x and +x; each quaternion must carry +z to its
    // direction and screen-up -y to its up vector.
    EXPECT_TRUE(Near(RotateVector(cube.m_Faces[i], {0, 0, 1}), faces[i].direction, 1e-6f)) << i;
    // Screen y grows downwards, away from the up vector.
    EXPECT_TRUE(Near(RotateVector(cube.m_Faces[i], {0, -1, 0}), faces[i].up, 1e-6f)) << i;
  }
}

// SelectFace returns the cube's own camera; selecting the face already current keeps a turn
// applied since, while changing face resets the orientation to that face.
TEST(CubeCamera, SelectingTheCurrentFaceLeavesTheFrameAlone) {
  CCubeCamera cube(512);
  C3DCamera& camera = cube.SelectFace(2);
  EXPECT_EQ(&camera, &cube.m_Camera);
  EXPECT_EQ(cube.m_CurFace, 2);
  EXPECT_TRUE(Near(camera.m_Frame.GetOrientation(*RootFrame), cube.m_Faces[2], 1e-7f));
  const CQuaternion turned({1, 0, 0}, 0.3f);
  camera.m_Frame.SetOrientation(*RootFrame, turned);
  cube.SelectFace(2);
  EXPECT_EQ(camera.m_Frame.GetOrientation(*RootFrame), turned);
  cube.SelectFace(3);
  EXPECT_TRUE(Near(camera.m_Frame.GetOrientation(*RootFrame), cube.m_Faces[3], 1e-7f));
}

struct FaceCase {
  const char* what;
  C3DVector axis;
  float degrees;      // the source camera's turn
  std::int32_t face;  // that holds the source's screen centre
  float x, y;         // on that face, within a pixel
};

TEST(CubeCamera, ScreenPointToFaceFindsTheFacePixel) {
  // tan 40 = 0.8391, tan 44 = 0.9657; a face spans tan 45.11 = 1.0039 on either side.
  const FaceCase cases[] = {
      {"ahead", {0, 1, 0}, 0, 0, 256, 256},
      {"40 to the right", {0, 1, 0}, 40, 0, 256 + 255 * 0.8391f, 256},
      {"45 is still ahead", {0, 1, 0}, 45, 0, 511, 256},
      {"46 to the right", {0, 1, 0}, 46, 5, 256 - 255 * 0.9657f, 256},
      {"right", {0, 1, 0}, 90, 5, 256, 256},
      {"behind", {0, 1, 0}, 180, 1, 256, 256},
      {"left", {0, 1, 0}, -90, 4, 256, 256},
      {"up", {1, 0, 0}, 90, 2, 256, 256},
      {"down", {1, 0, 0}, -90, 3, 256, 256},
      {"down and 40 forward", {1, 0, 0}, -50, 3, 256, 256 - 255 * 0.8391f},  // face 3 has -z up
  };
  CCubeCamera cube(512);
  for (const FaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    C3DCamera source;
    source.SetCenter(320, 240);
    source.SetScreenRect(CPixelRect(0, 0, 639, 479));
    source.m_Frame.SetOrientation(*RootFrame, CQuaternion(c.axis, c.degrees * kPi / 180));
    const CCubeFacePoint found = cube.ScreenPointToFace(source, {320, 240});
    // The found face is left selected. At 45 degrees the centre stays on face 0 at column 256 +
    // 255 * 1 = 511, within the 1.0039 span; tan 46 exceeds it, so face 5 takes the point 44
    // degrees left of its axis.
    EXPECT_EQ(found.m_Face, c.face);
    EXPECT_NEAR(found.m_X, c.x, 1.01f);
    EXPECT_NEAR(found.m_Y, c.y, 1.01f);
    EXPECT_EQ(cube.m_CurFace, c.face);
  }
}

TEST(CubeCamera, ScreenCentreOfAnUnturnedSourceIsTheCentreOfFaceZero) {
  for (const std::uint32_t n : {512u, 768u, 1024u}) {
    CCubeCamera cube(n);
    C3DCamera source;
    source.SetCenter(320, 240);
    source.SetScreenRect(CPixelRect(0, 0, 639, 479));
    const auto half = static_cast<std::int32_t>(n / 2);
    EXPECT_EQ(cube.ScreenPointToFace(source, {320, 240}), (CCubeFacePoint{half, half, 0}));
  }
}

TEST(CubeCamera, NoFaceGivesThePointBack) {
  CCubeCamera cube(512);
  C3DCamera source;
  source.m_Kind = kEyePoint;  // unprojects nothing: the ray has no depth
  // With no face found, the result is the input point with face -1.
  EXPECT_EQ(cube.ScreenPointToFace(source, {12, 34}), (CCubeFacePoint{12, 34, -1}));
  EXPECT_EQ(cube.m_CurFace, 5);  // the last face tried
}

}  // namespace
