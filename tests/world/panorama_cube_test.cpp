// The panorama cube: which faces survive the near plane and with how many corners, the crossing
// points, projecting each corner once, and drawing through the warp and through a recording
// 3D device.
#include "world/panorama_cube.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/directx_layer.h"
#include "framework/pixel_buffer.h"
#include "framework/pixel_format.h"
#include "render3d/camera.h"
#include "render3d/renderer_fixture.h"
#include "render3d/vertex_batch.h"
#include "render3d/warp_renderer.h"

namespace {

constexpr float kPi = 3.14159265f;

// Builds an 800x600-style camera centred on the screen whose field of view is 76 degrees turned to
// radians (times pi, times 1/180), with near 1.5 and far 100000; every test projects through this.
C3DCamera Camera(std::int32_t width, std::int32_t height) {
  C3DCamera camera;
  camera.SetCenter(width * 0.5f, height * 0.5f);
  camera.SetScreenRect(CPixelRect(0, 0, width - 1, height - 1));
  camera.SetFov(76.0f * 3.1415927f * 0.0055555557f, width, height, width, height);
  camera.SetNear(1.5f);
  camera.SetFar(100000.0f);
  return camera;
}

// The view that brings the left face ahead: a point's turned z is minus its x.
C3DMatrix LeftAhead() {
  C3DMatrix m;
  const float rows[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  std::memcpy(m.m, rows, sizeof rows);
  return m;
}

// Counts how many of the face's four corners carry kBehind after the last Turn, giving 0 to 4,
// which the tests use to index their tables of expected polygon sizes.
std::uint32_t BehindCount(const CPanoramaCube& cube, std::uint32_t face) {
  std::uint32_t behind = 0;
  for (std::uint16_t c : CPanoramaCube::kFaceCorners[face]) {
    behind += (cube.CornerFlags()[c] & CPanoramaCube::kBehind) ? 1 : 0;
  }
  return behind;
}

TEST(PanoramaCube, LookingAheadSkipsTheFaceBehindAndClipsTheSides) {
  CPanoramaCube cube;
  const C3DCamera camera = Camera(800, 600);
  cube.Turn(C3DMatrix());
  std::array<CPanoramaCube::Vertex, CPanoramaCube::kMaxPolygon> polygon;
  // With no turn, face 0 lies fully ahead and keeps its four corners, face 1 lies fully behind and
  // emits nothing, and each side face loses its two rear corners and gains two crossings.
  const std::uint32_t expected[6] = {4, 0, 4, 4, 4, 4};
  for (std::uint32_t f = 0; f < 6; ++f) EXPECT_EQ(cube.Emit(f, camera, polygon), expected[f]) << f;

  // Left face: corners 3, 7, 4, 0 with (hi, lo), (lo, lo), (lo, hi), (hi, hi). Its walk starts
  // with (0, 3): corner 3 is in front; then 7 behind gives the crossing 40% along 3 -> 7.
  ASSERT_EQ(cube.Emit(4, camera, polygon), 4u);
  const float lo = CPanoramaCube::kLow, hi = CPanoramaCube::kHighWhole;
  // Reading w as 1/z, corner 3 sits at depth 10; a crossing 40% of the way to a corner at depth
  // -10 lands at 10 - 0.4 * 20 = 2, so w is 0.5, and an x of -10 there projects to -10 * FocalX /
  // 2 + 400, the screen centre.
  EXPECT_FLOAT_EQ(polygon[0].w, 0.1f);
  // An exact compare holds because the crossing depth comes out as exactly 2.
  EXPECT_EQ(polygon[1].w, 0.5f);
  EXPECT_FLOAT_EQ(polygon[1].u, hi + 0.4f * (lo - hi));
  EXPECT_FLOAT_EQ(polygon[1].v, lo);
  EXPECT_FLOAT_EQ(polygon[1].x, -10.0f * camera.m_FocalX * 0.5f + 400.0f);
  EXPECT_EQ(polygon[2].w, 0.5f);
  EXPECT_FLOAT_EQ(polygon[2].u, hi + 0.4f * (lo - hi));
  EXPECT_FLOAT_EQ(polygon[2].v, hi);
  EXPECT_FLOAT_EQ(polygon[3].u, hi);
  EXPECT_FLOAT_EQ(polygon[3].v, hi);
}

TEST(PanoramaCube, CornersBehindGiveTheirPolygons) {
  CPanoramaCube cube;
  const C3DCamera camera = Camera(800, 600);
  // Corners behind the plane -> corners of the clipped polygon.
  const std::uint32_t sizes[5] = {4, 5, 4, 3, 0};
  std::uint32_t seen[5] = {};
  std::array<CPanoramaCube::Vertex, CPanoramaCube::kMaxPolygon> polygon;
  // A grid of yaw and pitch turns meant to reach every count of corners behind, from none to four.
  for (float yaw = 0.0f; yaw < 2 * kPi; yaw += 0.37f) {
    for (float pitch = -1.2f; pitch < 1.2f; pitch += 0.29f) {
      const CQuaternion q =
          CQuaternion::Multiply(CQuaternion({0, 1, 0}, yaw), CQuaternion({1, 0, 0}, pitch));
      cube.Turn(C3DMatrix(q));
      for (std::uint32_t f = 0; f < 6; ++f) {
        const std::uint32_t behind = BehindCount(cube, f);
        ++seen[behind];
        const std::uint32_t count = cube.Emit(f, camera, polygon);
        ASSERT_EQ(count, sizes[behind]) << yaw << " " << pitch << " face " << f;
        for (std::uint32_t i = 0; i < count; ++i) {
          // No emitted vertex is nearer than the crossing depth of 2, so every w stays in (0,
          // 0.5].
          EXPECT_GT(polygon[i].w, 0.0f);
          EXPECT_LE(polygon[i].w, 0.5f);
        }
      }
      // Every corner in front belongs to a drawn face and was projected exactly once.
      std::uint32_t front = 0;
      for (std::uint32_t c = 0; c < 8; ++c) {
        const bool behind = cube.CornerFlags()[c] & CPanoramaCube::kBehind;
        front += behind ? 0 : 1;
        // kProjected must be set exactly on the corners in front, whichever faces share them.
        EXPECT_EQ((cube.CornerFlags()[c] & CPanoramaCube::kProjected) != 0, !behind);
      }
      // One projection per front corner proves that corners shared by up to three faces are not
      // projected again for each face.
      EXPECT_EQ(cube.ProjectionCount(), front);
    }
  }
  // Each row of the sizes table must have been reached at least once, or that row was never
  // checked.
  for (std::uint32_t behind = 0; behind < 5; ++behind) EXPECT_GT(seen[behind], 0u) << behind;
}

TEST(PanoramaCube, TextureBoundsFor768FacesIn1024Textures) {
  CPanoramaCube cube;
  cube.SetGeometry(CPanoramaCube::kLow, CPanoramaCube::kHigh768In1024);
  const C3DCamera camera = Camera(800, 600);
  cube.Turn(C3DMatrix());
  std::array<CPanoramaCube::Vertex, CPanoramaCube::kMaxPolygon> polygon;
  // Unclipped corners take the texture bounds as given, so exact compares are used; corner 0 has
  // (low, high) and corner 2 has (high, low).
  ASSERT_EQ(cube.Emit(0, camera, polygon), 4u);
  EXPECT_EQ(polygon[0].u, 0.001953125f);
  EXPECT_EQ(polygon[0].v, 0.748046875f);
  EXPECT_EQ(polygon[2].u, 0.748046875f);
  EXPECT_EQ(polygon[2].v, 0.001953125f);
}

// Solid faces of their own colours drawn through the warp into a small 32-bit target.
class WarpCube : public testing::Test {
 protected:
  static constexpr std::int32_t kWidth = 64, kHeight = 48;

  void SetUp() override {
    for (std::uint32_t f = 0; f < 6; ++f) {
      // Each face is a 16x16 texture filled with one colour, so a target pixel's value names the
      // face that drew it.
      m_Faces[f].Create(16, 16, CPixelFormat(kPixelFormatA8R8G8B8));
      for (std::uint32_t i = 0; i < 16 * 16; ++i) {
        // Writes pixel i at byte offset 4 * i, treating the 16x16 buffer as one unbroken run of
        // 32-bit words.
        std::memcpy(m_Faces[f].m_Pixels + 4 * i, &kColours[f], 4);
      }
    }
    m_Target.Create(kWidth, kHeight, CPixelFormat(kPixelFormatA8R8G8B8));
  }

  std::uint32_t Pixel(std::int32_t x, std::int32_t y) const {
    std::uint32_t p;
    // memcpy reads the 32-bit pixel without assuming the address is aligned.
    std::memcpy(&p, m_Target.PixelAddress(x, y), 4);
    return p;
  }

  // Each call sets up a fresh warp renderer with no depth buffer, turns a new cube and draws it
  // between BeginScene and EndScene; the target is never cleared, so each test draws only once.
  void Draw(const C3DMatrix& view, const std::array<CPixelBuffer*, 6>& faces) {
    CWarpRenderer warp;
    warp.SetViewport(CPixelRect(0, 0, kWidth - 1, kHeight - 1));
    warp.SetRenderTarget(&m_Target);
    warp.SetZBuffer(nullptr);
    warp.BeginScene(0);
    CPanoramaCube cube;
    cube.Turn(view);
    cube.DrawWarp(warp, Camera(kWidth, kHeight), faces);
    warp.EndScene();
  }

  std::array<CPixelBuffer*, 6> AllFaces() {
    std::array<CPixelBuffer*, 6> faces;
    for (std::uint32_t f = 0; f < 6; ++f) faces[f] = &m_Faces[f];
    return faces;
  }

  // Six distinct opaque colours, indexed by face number.
  static constexpr std::uint32_t kColours[6] = {0xFF102030, 0xFF405060, 0xFF708090,
                                                0xFFA0B0C0, 0xFFD0E0F0, 0xFF302010};
  CMemoryPixelBuffer m_Faces[6];
  CMemoryPixelBuffer m_Target;
};

TEST_F(WarpCube, TheFaceAheadFillsTheScreen) {
  Draw(C3DMatrix(), AllFaces());
  // Samples every seventh pixel in both directions; with the identity view, face 0 must cover all
  // of them.
  for (std::int32_t y = 0; y < kHeight; y += 7) {
    for (std::int32_t x = 0; x < kWidth; x += 7)
      ASSERT_EQ(Pixel(x, y), kColours[0]) << x << "," << y;
  }
}

TEST_F(WarpCube, TurnedLeftTheLeftFaceIsAhead) {
  Draw(LeftAhead(), AllFaces());
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), kColours[4]);
  // The left face reaches even the corner pixel, so it fills the view as face 0 did in the test
  // before.
  EXPECT_EQ(Pixel(0, 0), kColours[4]);
}

TEST_F(WarpCube, ANullFaceLeavesTheOthersDrawn) {
  // Looking at the edge between the left face and the face ahead: both show.
  const CQuaternion q({0, 1, 0}, kPi / 4);
  std::array<CPixelBuffer*, 6> faces = AllFaces();
  faces[0] = nullptr;
  C3DMatrix view(q);
  Draw(view, faces);
  std::uint32_t found = 0;
  for (std::int32_t x = 0; x < kWidth; ++x) {
    const std::uint32_t p = Pixel(x, kHeight / 2);
    // Bit f of found is set when face f's colour shows anywhere on the middle row.
    for (std::uint32_t f = 1; f < 6; ++f) found |= (p == kColours[f]) << f;
  }
  // Passes when face 4 or face 5 shows, so leaving face 0 out still lets the other faces draw.
  EXPECT_NE(found & (1u << 4 | 1u << 5), 0u);
}

// The 3D-device way on the renderer tests' recording device.
class DeviceCube : public testing::Test {
 protected:
  // Installs the recording device as the global device that DrawDevice draws through; TearDown
  // removes it again.
  void SetUp() override { CDirect3DDevice::Set(m_Device); }
  void TearDown() override { CDirect3DDevice::Set(nullptr); }
  std::shared_ptr<render3dtest::RecordingDevice> m_Device =
      std::make_shared<render3dtest::RecordingDevice>();
};

TEST_F(DeviceCube, OneTriangleListPerFaceWithTheFaceStates) {
  using platform::D3DRenderState;
  using platform::D3DStageState;
  // Depth test and write start on, so the test can see DrawDevice turn them off before drawing and
  // leave them on afterwards.
  m_Device->SetRenderState(D3DRenderState::kZEnable, 1);
  m_Device->SetRenderState(D3DRenderState::kZWriteEnable, 1);
  CVertexBatch batch;
  batch.Reset();
  CPanoramaCube cube;
  cube.Turn(C3DMatrix());
  // All six textures are empty pointers, yet five draws are still expected.
  std::array<std::shared_ptr<platform::IDirect3DTexture>, 6> faces{};
  // Clears the call log so that only calls made by DrawDevice are searched.
  m_Device->m_Calls.clear();
  cube.DrawDevice(batch, Camera(800, 600), faces);
  // Ahead: a quad (two triangles); behind: skipped; the four sides: clipped quads.
  ASSERT_EQ(m_Device->m_Draws.size(), 5u);
  // Six vertices make two triangles, so every drawn face, clipped sides included, is sent as a
  // quad.
  for (const auto& draw : m_Device->m_Draws) EXPECT_EQ(draw.size(), 6u);
  const CBatchVertex& first = m_Device->m_Draws[0][0];
  // The first vertex of face 0 keeps the same w of 0.1 seen in the first test.
  EXPECT_FLOAT_EQ(first.rhw, 0.1f);
  EXPECT_FLOAT_EQ(first.z, 0.9f);
  EXPECT_FLOAT_EQ(first.u, CPanoramaCube::kLow);
  EXPECT_EQ(m_Device->Render(D3DRenderState::kZEnable), 1u);
  EXPECT_EQ(m_Device->Render(D3DRenderState::kZWriteEnable), 1u);
  EXPECT_EQ(m_Device->Render(D3DRenderState::kAlphaTestEnable), 1u);
  EXPECT_EQ(m_Device->Render(D3DRenderState::kAlphaReference), 1u);
  EXPECT_EQ(m_Device->Render(D3DRenderState::kAlphaFunction), platform::D3DCompare::kGreaterEqual);
  EXPECT_EQ(m_Device->Render(D3DRenderState::kAlphaBlendEnable), 1u);
  EXPECT_EQ(m_Device->Render(D3DRenderState::kSourceBlend), platform::D3DBlend::kSourceAlpha);
  EXPECT_EQ(m_Device->Render(D3DRenderState::kDestinationBlend),
            platform::D3DBlend::kInverseSourceAlpha);
  EXPECT_EQ(m_Device->Stage(0, D3DStageState::kColourOperation),
            platform::D3DOperation::kSelectArgument1);
  EXPECT_EQ(m_Device->Stage(0, D3DStageState::kAlphaOperation),
            platform::D3DOperation::kSelectArgument1);
  // Depth test and write are off while a face draws.
  const std::vector<std::string>& calls = m_Device->m_Calls;
  const auto draw = std::find(calls.begin(), calls.end(), "Draw6");
  ASSERT_NE(draw, calls.end());
  // Looks only at calls made before the first draw for the recorded strings that turn depth test
  // and depth write off.
  const auto zOff = std::find(calls.begin(), draw, "R7=0");
  const auto zWriteOff = std::find(calls.begin(), draw, "R14=0");
  EXPECT_NE(zOff, draw);
  EXPECT_NE(zWriteOff, draw);
  // An empty batch afterwards shows that DrawDevice sent every vertex it queued.
  EXPECT_EQ(batch.Count(), 0u);
}

}  // namespace
