/*
 * Tests scene assembly, ordering and material state on a scene buffer bound directly to a batch
 * and a device state of the test's own. Polygons are projected and clip-coded as they are added,
 * stored as faces with a mean reciprocal depth, and at EndScene drawn farthest first, with a state
 * change and a draw only where the material changes. ApplyMaterial is checked through the exact
 * sequence of state writes and the batch colour flags it leaves. Faces without a material get a
 * flat colour from a counter that steps by 0x102030 at each change and goes back to zero on Reset.
 */
#include "render3d/scene_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "renderer_fixture.h"

namespace {

using namespace render3dtest;

// Texture coordinates for the four corners of a quad, in the same order as Quad.
constexpr float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// A unit quad facing the camera at depth z, centred at x.
std::array<C3DVector, 4> Quad(float x, float z) {
  return {C3DVector{x - 1, -1, z}, C3DVector{x + 1, -1, z}, C3DVector{x + 1, 1, z},
          C3DVector{x - 1, 1, z}};
}

class SceneBufferTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    InstallDevice({});
    // Bound to the fixture's own batch and state rather than a renderer's, so the test can inspect
    // both.
    m_Scene.Bind(&m_Batch, &m_State);
    m_Scene.m_Camera.SetCenter(320, 240);
  }

  void AddQuad(float x, float z, const C3DMaterial* material) {
    m_Scene.m_CurrentMaterial = material;
    m_Scene.AddPolygon(Quad(x, z).data(), kUv, 4);
  }

  // x of the first corner of each drawn face, in draw order.
  std::vector<float> DrawnFaces() const {
    std::vector<float> firsts;
    for (const auto& draw : m_Device->m_Draws) {
      // A quad fans into two triangles, six vertices, so every sixth vertex starts a face.
      for (std::size_t i = 0; i < draw.size(); i += 6) firsts.push_back(draw[i].x);
    }
    return firsts;
  }

  CVertexBatch m_Batch;
  C3DDeviceState m_State;
  // C3DSceneBuffer constructed with 2048, 2048 and 16.
  C3DSceneBuffer m_Scene{2048, 2048, 16};
};

TEST(ProjectToScreen, NearMapsToZeroAndFarToOne) {
  C3DCamera camera;
  camera.SetCenter(320, 240);
  camera.SetNear(2);
  camera.SetFar(100);
  // Depth runs from 0 at near to 1 at far, and w is 1/z, so z = 2 gives 0.5.
  const CProjected near = ProjectToScreen(camera, {0, 0, 2});
  const CProjected far = ProjectToScreen(camera, {4, -2, 100});
  EXPECT_NEAR(near.z, 0.0f, 1e-6f);
  EXPECT_NEAR(far.z, 1.0f, 1e-6f);
  EXPECT_EQ(near.w, 0.5f);
  // Screen x is x * focal / z plus the centre: 4 * m_FocalX / 100 + 320.
  EXPECT_FLOAT_EQ(far.x, 4 * camera.m_FocalX / 100 + 320);
  EXPECT_FLOAT_EQ(far.y, -2 * camera.m_FocalY / 100 + 240);
}

TEST_F(SceneBufferTest, FacesDrawFarthestFirstAndEqualDepthsInAppendOrder) {
  m_Scene.BeginScene();
  AddQuad(0, 10, nullptr);
  AddQuad(1, 50, nullptr);
  AddQuad(2, 10, nullptr);
  AddQuad(3, 20, nullptr);
  // Depths 50, 20, 10, 10 give that draw order; the two at 10 keep the order they were added in.
  m_Scene.EndScene();
  const float p = m_Scene.m_Camera.m_FocalX;
  // Screen x of the quad's first corner, which sits at x - 1.
  const auto first = [&](float x, float z) { return (x - 1) * p / z + 320; };
  const std::vector<float> drawn = DrawnFaces();
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_FLOAT_EQ(drawn[0], first(1, 50));
  EXPECT_FLOAT_EQ(drawn[1], first(3, 20));
  EXPECT_FLOAT_EQ(drawn[2], first(0, 10));
  EXPECT_FLOAT_EQ(drawn[3], first(2, 10));
  EXPECT_EQ(m_Device->m_Calls.front(), "Begin");
  EXPECT_EQ(m_Device->m_Calls.back(), "End");
}

TEST_F(SceneBufferTest, OneMaterialIsOneStateChangeAndOneDraw) {
  C3DMaterial material;
  m_Scene.BeginScene();
  for (int i = 0; i < 5; ++i) AddQuad(float(i), 10.0f + float(i), &material);
  m_Scene.EndScene();
  // Five quads of one material give one state write and one draw of 5 * 6 = 30 vertices.
  EXPECT_EQ(std::count(m_Device->m_Calls.begin(), m_Device->m_Calls.end(), "S0.1=3"), 1);
  ASSERT_EQ(m_Device->m_Draws.size(), 1u);
  EXPECT_EQ(m_Device->m_Draws[0].size(), 30u);
}

TEST_F(SceneBufferTest, ANearCornerDropsOnlyItsFace) {
  m_Scene.BeginScene();
  AddQuad(0, 10, nullptr);
  std::array<C3DVector, 4> nearQuad = Quad(1, 10);
  // A depth of 0.5 is in front of the near distance of 1.
  nearQuad[2].z = 0.5f;  // nearer than the near distance 1
  m_Scene.AddPolygon(nearQuad.data(), kUv, 4);
  AddQuad(2, 10, nullptr);
  EXPECT_EQ(m_Scene.m_Faces.size(), 2u);
  // The face is dropped at its third corner, so 4 + 2 + 4 vertices remain and the next face starts
  // at 6.
  EXPECT_EQ(m_Scene.m_Vertices.size(), 10u);  // its two first corners stay, unused
  EXPECT_EQ(m_Scene.m_Faces[1].first, 6u);
  m_Scene.EndScene();
  EXPECT_EQ(DrawnFaces().size(), 2u);
}

TEST_F(SceneBufferTest, FacesCarryTheirClipCodesAndMeanReciprocalDepth) {
  m_Scene.BeginScene();
  std::array<C3DVector, 4> quad = Quad(0, 10);
  quad[1] = {1, -1, 40};
  // A corner at x = -1000 sets kClipLeft, which the face's flags must carry.
  quad[3] = {-1000, 1, 20};
  m_Scene.AddPolygon(quad.data(), kUv, 4);
  ASSERT_EQ(m_Scene.m_Faces.size(), 1u);
  std::uint32_t codes = 0;
  for (const C3DVector& corner : quad) codes |= m_Scene.m_Camera.GetClipCodes(corner);
  EXPECT_NE(codes & kClipLeft, 0u);
  EXPECT_EQ(m_Scene.m_Faces[0].flags, codes);
  // Corner depths 10, 40, 10 and 20 give reciprocals 0.1, 0.025, 0.1 and 0.05, whose mean is the
  // face depth.
  EXPECT_FLOAT_EQ(m_Scene.m_Faces[0].depth, (0.1f + 0.025f + 0.1f + 0.05f) / 4);
}

TEST_F(SceneBufferTest, FacesWithoutMaterialTakeANewFlatColourAtEachChange) {
  C3DMaterial material;
  m_Scene.BeginScene();
  // The material's faces take the scratch diffuse value 0xFF123456.
  m_Scene.m_Scratch.diffuse = 0xFF123456;
  AddQuad(0, 40, &material);
  AddQuad(1, 30, nullptr);
  AddQuad(2, 20, &material);
  AddQuad(3, 10, nullptr);
  m_Scene.EndScene();
  // Depths 40, 30, 20, 10 alternate between the material and none, so each face is its own draw;
  // the flat faces get 0x102030 and then 0x204060.
  ASSERT_EQ(m_Device->m_Draws.size(), 4u);
  EXPECT_EQ(m_Device->m_Draws[0][0].diffuse, 0xFF123456u);
  EXPECT_EQ(m_Device->m_Draws[1][0].diffuse, 0x102030u);
  EXPECT_EQ(m_Device->m_Draws[3][0].diffuse, 0x204060u);
  EXPECT_EQ(m_State.m_ColourCounter, 0x204060u);
}

// ---- ApplyMaterial

TEST(PackMaterialColour, TruncatesAndClampsToTheByte) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float rgba[4];
    std::uint32_t packed;
  };
  // One byte per channel, alpha highest, then red, green and blue; fractions truncate, so 0.5
  // gives 0x7F and 0.2 gives 0x33, and values above 1 give 0xFF.
  const Case cases[] = {{{1, 0.5f, 0, 1}, 0xFFFF7F00},
                        {{-0.1f, 0, 0, 0}, 0x00FF0000},
                        {{0, nan, 0, 0}, 0x0000FF00},
                        {{0, 0, 2.0f, 0.2f}, 0x330000FF},
                        {{0, 0, 0, 1e30f}, 0xFF000000}};
  for (const Case& c : cases) EXPECT_EQ(PackMaterialColour(c.rgba), c.packed);
}

struct MaterialCase {
  const char* name;
  std::uint32_t flags;
  bool textured;
  CPixelFormat format;
  // calls holds the exact recorder strings ApplyMaterial must write; useColour, useAlpha and
  // constant are the batch fields expected afterwards.
  std::vector<std::string> calls;  // the state writes, in order
  bool useColour, useAlpha;
  std::uint32_t constant;
};

TEST_F(SceneBufferTest, ApplyMaterialCases) {
  const CPixelFormat alpha(kPixelFormatA8R8G8B8);
  const CPixelFormat oneBit(kPixelFormatA1R5G5B5);
  // m_Colour2 below packs to 0xFFFF7F00, the constant colour and texture factor the cases expect.
  const std::vector<MaterialCase> cases = {
      {"untextured", 0x3, false, alpha, {"S0.1=3", "R15=0"}, false, false, 0},
      {"additive constant",
       0x2000002,
       true,
       alpha,
       {"T0", "S0.1=5", "R27=1", "R19=2", "R20=2", "R14=0"},
       true,
       false,
       0xFFFF7F00},
      {"additive",
       0x2,
       true,
       alpha,
       {"T0", "S0.1=2", "R27=1", "R19=2", "R20=2", "R14=0"},
       false,
       false,
       0},
      {"texture factor",
       0x8001,
       true,
       oneBit,
       {"T0", "S0.2=2", "S0.1=4", "S0.3=3", "S0.5=2", "S0.4=4", "S0.6=3", "S1.1=1", "S1.4=1",
        "S2.1=1", "S2.4=1", "R60=" + std::to_string(0xFFFF7F00u), "R27=1", "R19=12", "R20=6",
        "R15=1", "R24=1", "R25=7"},
       true,  // unchanged
       false,
       0},
      {"alpha texture",
       0x1,
       true,
       alpha,
       {"T0", "S0.2=2", "S0.1=2", "S0.3=1", "S0.6=2", "S0.4=2", "S0.6=1", "S1.1=1", "S1.4=1",
        "S2.1=1", "S2.4=1", "R27=1", "R19=2", "R20=6"},
       false,
       false,
       0},
      {"plain texture",
       0x0,
       true,
       oneBit,
       {"T0", "S0.1=4", "S0.4=3", "R27=1", "R19=5", "R20=6", "R15=0"},
       false,
       true,
       0xFFFF7F00},
  };
  for (const MaterialCase& c : cases) {
    SCOPED_TRACE(c.name);
    CDirectDrawSurface texture;
    texture.Initialize(4, 4, c.format, SurfaceFlag::kTexture);
    C3DMaterial material;
    material.m_Flags = c.flags;
    material.m_Colour2[0] = 1;
    material.m_Colour2[1] = 0.5f;
    material.m_Colour2[3] = 1;
    material.m_Texture = c.textured ? &texture : nullptr;
    // Preset so each case shows which flags ApplyMaterial changes; the untextured case does not
    // touch them, so only the colour flag is checked there.
    m_Batch.m_UseConstantColour = true;  // the untextured case leaves them
    m_Batch.m_UseConstantAlpha = false;
    m_Batch.m_ConstantColour = 0;
    m_Device->m_Calls.clear();
    m_State.ApplyMaterial(m_Batch, &material, nullptr, 0);
    EXPECT_EQ(m_Device->m_Calls, c.calls);
    if (c.textured) {
      EXPECT_EQ(m_Device->m_Texture, texture.GetTexture());
    }
    if (std::string(c.name) != "untextured") {
      EXPECT_EQ(m_Batch.m_UseConstantColour, c.useColour);
      EXPECT_EQ(m_Batch.m_UseConstantAlpha, c.useAlpha);
    } else {
      EXPECT_TRUE(m_Batch.m_UseConstantColour);
    }
    // A non-zero constant is checked along with its alpha, 0xFF000000 because m_Colour2's alpha is
    // 1.
    if (c.constant) {
      EXPECT_EQ(m_Batch.m_ConstantColour, c.constant);
      EXPECT_EQ(m_Batch.m_ConstantAlpha, 0xFF000000u);
    }
  }
}

TEST_F(SceneBufferTest, NoMaterialAdvancesTheCounter) {
  for (std::uint32_t step = 1; step <= 3; ++step) {
    m_Device->m_Calls.clear();
    m_State.ApplyMaterial(m_Batch, nullptr, nullptr, 0);
    EXPECT_EQ(m_Device->m_Calls, (std::vector<std::string>{"S0.1=3", "R15=0"}));
    // Each call with no material adds 0x102030, so three calls reach 0x306090; the constant alpha
    // is its top byte, zero here.
    EXPECT_EQ(m_Batch.m_ConstantColour, 0x102030u * step);
    EXPECT_EQ(m_Batch.m_ConstantAlpha, (0x102030u * step) & 0xFF000000u);
    EXPECT_TRUE(m_Batch.m_UseConstantColour);
  }
  m_State.Reset();
  EXPECT_EQ(m_State.m_ColourCounter, 0u);
}

}  // namespace
