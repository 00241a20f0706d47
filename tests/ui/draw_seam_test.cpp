// Drawing through the 3D renderer, as far as it reaches the renderer's seam: the sprite's tiles
// as textured quads of the right work texture, material and corners, and the text box as one
// quad of the vertex batch between its device states.
#include "render3d/draw_seam.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "ui/sprite_fixture.h"
#include "ui/vyx_sprite.h"

namespace {

// Records the colour, every vertex and the number of flushes, so a test can check the quad the
// text box sends.
class RecordingBatch : public CSeamVertexBatch {
 public:
  void SetColour(std::uint32_t colour) override { m_Colour = colour; }
  void Add(const TLVertex& vertex) override { m_Added.push_back(vertex); }
  void Flush() override { ++m_Flushes; }
  std::uint32_t m_Colour = 0;
  std::vector<TLVertex> m_Added;
  int m_Flushes = 0;
};

class RecordingSeam : public C3DDrawSeam {
 public:
  void DrawSortedFaces(const DrawRecord& record) override { m_Records.push_back(record); }
  void SetTextBoxStates(bool on, CDirectDrawSurface* texture) override {
    m_States.push_back(on);
    // The texture is read only while the states are switched on.
    if (on) m_TextureWidth = texture->m_Width;
  }
  CSeamVertexBatch& GetVertexBatch() override { return m_Batch; }
  std::vector<DrawRecord> m_Records;
  std::vector<bool> m_States;
  std::uint32_t m_TextureWidth = 0;
  RecordingBatch m_Batch;
};

void SetUpCamera(C3DCamera& camera, std::int32_t width, std::int32_t height) {
  // Centre, screen rectangle, field of view and near plane are set for a full 640 x 480 screen,
  // identically for both cameras.
  camera.SetCenter(0.5f * float(width), 0.5f * float(height));
  camera.SetScreenRect(CPixelRect(0, 0, width - 1, height - 1));
  camera.SetFov(std::numbers::pi_v<float> * 0.42222222f, width, height, width, height);
  camera.SetNear(1.5f);
}

class DrawSeamTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    // The seam is installed and the vyx library started again under hardware rendering and
    // A8R8G8B8, so sprites draw through the work textures. Each size from 16 to 128 gets its
    // surface before any draw.
    SetDrawSeam(&m_Seam);
    ReleaseVyxLib();
    m_Core->m_HardwareRendering = true;
    m_Core->m_SpriteTextureFormat = CPixelFormat(kPixelFormatA8R8G8B8);
    ASSERT_TRUE(InitializeVyxLib());
    for (const std::int32_t size : {16, 32, 64, 128}) {
      m_Core->GetWorkSurface(size).m_Surface.Initialize(
          std::uint32_t(size), std::uint32_t(size), CPixelFormat(kPixelFormatA8R8G8B8),
          SurfaceFlag::kTexture | SurfaceFlag::kManaged);
    }
    SetUpCamera(m_Core->m_InterfaceCamera, 640, 480);
    SetUpCamera(m_Core->m_ScreenCamera, 640, 480);
  }
  void TearDown() override {
    // The work textures are destroyed and the seam removed, so that later tests draw without them.
    for (CFaceTexture& texture : m_Core->m_WorkTextures) texture.m_Surface.Destroy();
    SetDrawSeam(nullptr);
    SpriteTest::TearDown();
  }
  RecordingSeam m_Seam;
};

TEST_F(DrawSeamTest, ASmallFrameIsOneQuadOfItsWorkTexture) {
  WriteSprite("vyx\\Small.vyx", uitest::SpriteFile(1, 15, 40));
  CVyxSprite sprite;
  ASSERT_TRUE(sprite.Load("vyx\\Small.vyx"));
  // The 15 x 40 frame is too tall for the 32 texture and goes into the 64 one. Its corners sit
  // half a pixel up and left: (100 - 0.5, 50 - 0.5) to (100 + 15 - 0.5, 50 + 40 - 0.5), with
  // texture coordinates 15/64 and 40/64.
  EXPECT_EQ(sprite.Draw(BackBuffer, 100, 50, 0, false), 0);
  ASSERT_EQ(m_Seam.m_Records.size(), 1u);
  const DrawRecord& record = m_Seam.m_Records[0];
  EXPECT_EQ(record.m_Texture, &m_Core->GetWorkSurface(64).m_Surface);
  EXPECT_FALSE(record.m_Translucent);
  EXPECT_TRUE(record.m_PointFilter);
  ASSERT_EQ(record.m_Vertices.size(), 4u);
  EXPECT_NEAR(record.m_Vertices[0].x, 99.5f, 0.01f);
  EXPECT_NEAR(record.m_Vertices[0].y, 49.5f, 0.01f);
  EXPECT_NEAR(record.m_Vertices[2].x, 114.5f, 0.01f);
  EXPECT_NEAR(record.m_Vertices[2].y, 89.5f, 0.01f);
  EXPECT_FLOAT_EQ(record.m_Vertices[2].u0, 15.0f / 64.0f);
  EXPECT_FLOAT_EQ(record.m_Vertices[2].v0, 40.0f / 64.0f);
  // The frame went into the texture at texel (0, 0) after a transparent border column; its own
  // first column is transparent too.
  CDirectDrawSurface& texture = m_Core->GetWorkSurface(64).m_Surface;
  // The texture is locked to read back the texels the draw wrote, and the flag is masked again
  // before unlocking.
  texture.m_Flags |= PixelBufferFlag::kLockedSource;
  texture.Lock(0);
  const auto* texels = reinterpret_cast<const std::uint32_t*>(texture.m_Pixels);
  EXPECT_EQ(texels[1], 0u);
  EXPECT_EQ(texels[2], 0xFFFF0000u);
  texture.m_Flags &= PixelBufferFlag::kUnlockMask;
  texture.Unlock();
}

TEST_F(DrawSeamTest, ALargeTranslucentFrameGoesAsTilesOf128) {
  WriteSprite("vyx\\Wide.vyx", uitest::SpriteFile(1, 200, 100));
  CVyxSprite sprite;
  ASSERT_TRUE(sprite.Load("vyx\\Wide.vyx"));
  sprite.m_Level = 20;
  // m_Level 20 makes the quads translucent with a diffuse alpha of 167. The 200-pixel width splits
  // into tiles of 128 and 72, so the second tile starts at 10 + 128 - 0.5 = 137.5 and spans 72/128
  // of its texture.
  sprite.Draw(BackBuffer, 10, 20, 0, false);
  ASSERT_EQ(m_Seam.m_Records.size(), 2u);
  for (const DrawRecord& record : m_Seam.m_Records) {
    EXPECT_EQ(record.m_Texture, &m_Core->GetWorkSurface(128).m_Surface);
    EXPECT_TRUE(record.m_Translucent);
    EXPECT_EQ(record.m_Diffuse >> 24, 167u);
  }
  EXPECT_NEAR(m_Seam.m_Records[1].m_Vertices[0].x, 137.5f, 0.01f);
  EXPECT_FLOAT_EQ(m_Seam.m_Records[1].m_Vertices[1].u0, 72.0f / 128.0f);
}

TEST_F(DrawSeamTest, TheTextBoxIsOneQuadOfTheBatchBetweenItsStates) {
  // The rectangle {10, 20, 110, 70} becomes six vertices, two triangles, flushed once between
  // switching the states on and off; vertex 2 is its bottom-right corner with texture coordinates
  // (1, 1).
  m_Core->DrawTextSurface3D(&BackBuffer, {10, 20, 110, 70}, 0x80102030);
  EXPECT_EQ(m_Seam.m_States, (std::vector<bool>{true, false}));
  EXPECT_EQ(m_Seam.m_TextureWidth, 2u);
  EXPECT_EQ(m_Seam.m_Batch.m_Colour, 0x80102030u);
  ASSERT_EQ(m_Seam.m_Batch.m_Added.size(), 6u);
  EXPECT_EQ(m_Seam.m_Batch.m_Flushes, 1);
  const TLVertex& corner = m_Seam.m_Batch.m_Added[2];
  EXPECT_FLOAT_EQ(corner.x, 110.0f);
  EXPECT_FLOAT_EQ(corner.y, 70.0f);
  EXPECT_FLOAT_EQ(corner.z, 0.9f);
  EXPECT_FLOAT_EQ(corner.rhw, 0.1f);
  EXPECT_FLOAT_EQ(corner.u0, 1.0f);
  EXPECT_FLOAT_EQ(corner.v0, 1.0f);
}

}  // namespace
