// Drawing through the 3D renderer: the sprite's tiles as producer scenes of the renderer's scene
// buffer (work texture, material, point filtering, corners) and the text box as one quad of the
// renderer's vertex batch between its device states, first as they reach a recording device,
// then as pixels of the software 3D device against the software path's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/device3d/software_device.h"
#include "render3d/renderer.h"
#include "render3d/renderer_fixture.h"
#include "support/core_test_peer.h"
#include "ui/sprite_fixture.h"
#include "ui/vyx_sprite.h"

namespace {

using platform::D3DRenderState;
using platform::D3DStageState;

void SetUpCamera(C3DCamera& camera, std::int32_t width, std::int32_t height) {
  camera.SetCenter(0.5f * float(width), 0.5f * float(height));
  camera.SetScreenRect(CPixelRect(0, 0, width - 1, height - 1));
  camera.SetFov(std::numbers::pi_v<float> * 0.42222222f, width, height, width, height);
  camera.SetNear(1.5f);
}

// A core on the 3D path with its renderer over the given device, the sprite library started for
// 32-bit ARGB sprites and the four work textures made.
class HardwareDrawTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    ReleaseVyxLib();
    CDisplayFacts facts = m_Core->Display();
    facts.m_HardwareRendering = true;
    facts.m_SpriteTextureFormat = CPixelFormat(kPixelFormatA8R8G8B8);
    SetUpCamera(facts.m_InterfaceCamera, 640, 480);
    SetUpCamera(facts.m_ScreenCamera, 640, 480);
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    ASSERT_TRUE(InitializeVyxLib());
    for (const std::int32_t size : {16, 32, 64, 128}) {
      m_Core->GetWorkSurface(size).m_Surface.Initialize(
          std::uint32_t(size), std::uint32_t(size), CPixelFormat(kPixelFormatA8R8G8B8),
          SurfaceFlag::kTexture | SurfaceFlag::kManaged);
    }
  }
  void TearDown() override {
    CCoreTestPeer::SetRenderer(*m_Core, nullptr);
    CDirect3DDevice::Release();
    CCoreTestPeer::DestroyWorkTextures(*m_Core);
    SpriteTest::TearDown();
  }
  void UseDevice(std::shared_ptr<platform::IDirect3DDevice> device) {
    CDirect3DDevice::Set(std::move(device));
    CCoreTestPeer::SetRenderer(*m_Core, std::make_unique<C3DRenderer>());
    m_Core->Renderer()->InitDevice();
  }
  CDirectDrawSurface& WorkTexture(std::int32_t size) {
    return m_Core->GetWorkSurface(size).m_Surface;
  }
};

class RecordedDrawTest : public HardwareDrawTest {
 protected:
  void SetUp() override {
    HardwareDrawTest::SetUp();
    UseDevice(m_Device);
    m_Device->m_Calls.clear();
  }
  std::shared_ptr<render3dtest::RecordingDevice> m_Device =
      std::make_shared<render3dtest::RecordingDevice>();
};

TEST_F(RecordedDrawTest, ASmallFrameIsOneQuadOfItsWorkTexture) {
  WriteSprite("vyx\\Small.vyx", uitest::SpriteFile(1, 15, 40));
  CVyxSprite sprite;
  ASSERT_TRUE(sprite.Load("vyx\\Small.vyx"));
  EXPECT_EQ(sprite.Draw(BackBuffer, 100, 50, 0, false), 0);
  ASSERT_EQ(m_Device->m_Draws.size(), 1u);
  EXPECT_EQ(m_Device->m_Texture, WorkTexture(64).GetTexture());
  EXPECT_EQ(m_Device->Stage(0, D3DStageState::kMagnificationFilter), platform::D3DFilter::kPoint);
  EXPECT_EQ(m_Device->Stage(0, D3DStageState::kMinificationFilter), platform::D3DFilter::kPoint);
  // Opaque: the texture's own alpha over the screen.
  EXPECT_EQ(m_Device->Render(D3DRenderState::kAlphaBlendEnable), 1u);
  EXPECT_EQ(m_Device->Render(D3DRenderState::kSourceBlend), platform::D3DBlend::kOne);
  EXPECT_EQ(m_Device->Render(D3DRenderState::kDestinationBlend),
            platform::D3DBlend::kInverseSourceAlpha);
  // The quad A, B, C, D as the triangles (A, B, C), (C, A, D), inside one scene.
  const std::vector<CBatchVertex>& quad = m_Device->m_Draws[0];
  ASSERT_EQ(quad.size(), 6u);
  EXPECT_NEAR(quad[0].x, 99.5f, 0.01f);
  EXPECT_NEAR(quad[0].y, 49.5f, 0.01f);
  EXPECT_NEAR(quad[2].x, 114.5f, 0.01f);
  EXPECT_NEAR(quad[2].y, 89.5f, 0.01f);
  EXPECT_FLOAT_EQ(quad[2].u, 15.0f / 64.0f);
  EXPECT_FLOAT_EQ(quad[2].v, 40.0f / 64.0f);
  const std::vector<std::string>& calls = m_Device->m_Calls;
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front(), "Begin");
  EXPECT_EQ(calls.back(), "End");
  // Texel (0, 0) is the frame's own first column (transparent), not the library's border.
  CDirectDrawSurface& texture = WorkTexture(64);
  texture.m_Flags |= PixelBufferFlag::kLockedSource;
  texture.Lock(0);
  const auto* texels = reinterpret_cast<const std::uint32_t*>(texture.m_Pixels);
  EXPECT_EQ(texels[0], 0u);
  EXPECT_EQ(texels[1], 0xFFFF0000u);
  EXPECT_EQ(texels[14], 0xFFFF0000u);
  texture.m_Flags &= PixelBufferFlag::kUnlockMask;
  texture.Unlock();
}

TEST_F(RecordedDrawTest, ALargeTranslucentFrameGoesAsTilesOf128) {
  WriteSprite("vyx\\Wide.vyx", uitest::SpriteFile(1, 200, 100));
  CVyxSprite sprite;
  ASSERT_TRUE(sprite.Load("vyx\\Wide.vyx"));
  sprite.m_Level = 20;
  sprite.Draw(BackBuffer, 10, 20, 0, false);
  ASSERT_EQ(m_Device->m_Draws.size(), 2u);
  EXPECT_EQ(m_Device->m_Texture, WorkTexture(128).GetTexture());
  // The texture modulated by a white factor of alpha 20 x 8 + 7.
  EXPECT_EQ(m_Device->Render(D3DRenderState::kTextureFactor), 0xA7FFFFFFu);
  EXPECT_EQ(m_Device->Stage(0, D3DStageState::kColourArgument2),
            platform::D3DArgument::kTextureFactor);
  EXPECT_EQ(m_Device->Render(D3DRenderState::kSourceBlend), platform::D3DBlend::kBothSourceAlpha);
  EXPECT_NEAR(m_Device->m_Draws[1][0].x, 137.5f, 0.01f);
  EXPECT_FLOAT_EQ(m_Device->m_Draws[1][1].u, 72.0f / 128.0f);
  EXPECT_EQ(std::count(m_Device->m_Calls.begin(), m_Device->m_Calls.end(), "Begin"), 2);
}

TEST_F(RecordedDrawTest, TheClipRectangleNarrowsTheQuad) {
  WriteSprite("vyx\\Small.vyx", uitest::SpriteFile(1, 15, 40));
  CVyxSprite sprite;
  ASSERT_TRUE(sprite.Load("vyx\\Small.vyx"));
  sprite.SetClip({108, -1, -1, -1});
  sprite.Draw(BackBuffer, 100, 50, 0, false);
  ASSERT_EQ(m_Device->m_Draws.size(), 1u);
  EXPECT_NEAR(m_Device->m_Draws[0][0].x, 99.5f, 0.01f);
  EXPECT_NEAR(m_Device->m_Draws[0][2].x, 107.5f, 0.01f);  // 8 of the 15 columns
}

TEST_F(RecordedDrawTest, AQuadCrossingTheNearPlaneIsDropped) {
  WriteSprite("vyx\\Small.vyx", uitest::SpriteFile(1, 15, 40));
  CVyxSprite sprite;
  ASSERT_TRUE(sprite.Load("vyx\\Small.vyx"));
  CDisplayFacts facts = m_Core->Display();
  facts.m_InterfaceCamera.SetNear(1e6f);
  CCoreTestPeer::SetDisplay(*m_Core, facts);
  sprite.Draw(BackBuffer, 100, 50, 0, false);
  EXPECT_TRUE(m_Device->m_Draws.empty());
}

TEST_F(RecordedDrawTest, TheTextBoxIsOneQuadOfTheBatchBetweenItsStates) {
  CVertexBatch& batch = m_Core->Renderer()->Batch();
  batch.m_UseConstantColour = false;
  batch.m_UseConstantAlpha = false;
  m_Core->DrawTextSurface3D(&BackBuffer, {10, 20, 110, 70}, 0x80102030);
  ASSERT_EQ(m_Device->m_Draws.size(), 1u);
  const std::vector<CBatchVertex>& quad = m_Device->m_Draws[0];
  ASSERT_EQ(quad.size(), 6u);
  for (const CBatchVertex& vertex : quad) EXPECT_EQ(vertex.diffuse, 0x80102030u);
  const CBatchVertex& corner = quad[2];
  EXPECT_FLOAT_EQ(corner.x, 110.0f);
  EXPECT_FLOAT_EQ(corner.y, 70.0f);
  EXPECT_FLOAT_EQ(corner.z, 0.9f);
  EXPECT_FLOAT_EQ(corner.rhw, 0.1f);
  EXPECT_FLOAT_EQ(corner.u, 1.0f);
  EXPECT_FLOAT_EQ(corner.v, 1.0f);
  // Its own small texture (gone with the call; the pixel tests show its colour).
  EXPECT_NE(m_Device->m_Texture, nullptr);
  for (const std::int32_t size : {16, 32, 64, 128}) {
    EXPECT_NE(m_Device->m_Texture, WorkTexture(size).GetTexture());
  }
  EXPECT_EQ(m_Device->Stage(0, D3DStageState::kColourOperation),
            platform::D3DOperation::kSelectArgument1);
  EXPECT_EQ(m_Device->Render(D3DRenderState::kDestinationBlend),
            platform::D3DBlend::kInverseSourceAlpha);
  // Blending off and z writes on again afterwards; the batch's overrides as they were.
  EXPECT_EQ(m_Device->Render(D3DRenderState::kAlphaBlendEnable), 0u);
  EXPECT_EQ(m_Device->Render(D3DRenderState::kZWriteEnable), 1u);
  EXPECT_FALSE(batch.m_UseConstantColour);
  EXPECT_FALSE(batch.m_UseConstantAlpha);
  const std::vector<std::string>& calls = m_Device->m_Calls;
  const auto begin = std::find(calls.begin(), calls.end(), "Begin");
  const auto draw = std::find(calls.begin(), calls.end(), "Draw6");
  const auto end = std::find(calls.begin(), calls.end(), "End");
  EXPECT_TRUE(begin < draw && draw < end);
}

// The software 3D device drawing into the back buffer.
class DrawnPixelsTest : public HardwareDrawTest {
 protected:
  void SetUp() override {
    HardwareDrawTest::SetUp();
    std::shared_ptr<platform::IDirect3DDevice> device;
    ASSERT_EQ(platform::CreateSoftwareDirect3D(std::make_shared<platform::DepthAttachments>())
                  ->CreateDevice(platform::kSoftwareHalDevice, BackBuffer.GetInterface(), &device),
              platform::DD_OK);
    UseDevice(device);
  }
  std::vector<std::uint32_t> Screen() {
    std::vector<std::uint32_t> pixels;
    for (std::int32_t y = 0; y < 480; ++y) {
      for (std::int32_t x = 0; x < 640; ++x) pixels.push_back(Pixel(x, y) & 0xFFFFFF);
    }
    return pixels;
  }
  // The number of pixels where a channel differs by more than the tolerance.
  static std::size_t Differing(const std::vector<std::uint32_t>& a,
                               const std::vector<std::uint32_t>& b, int tolerance) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      for (const int shift : {0, 8, 16}) {
        if (std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF)) > tolerance) {
          ++count;
          break;
        }
      }
    }
    return count;
  }
  // The back buffer after drawing on the 3D path, and on the software path with the screen's
  // own sprite format.
  template <class Draw>
  void Compare(Draw draw, int tolerance) {
    BackBuffer.Clear(0x336699);
    draw();
    const std::vector<std::uint32_t> hardware = Screen();
    CDisplayFacts facts = m_Core->Display();
    facts.m_HardwareRendering = false;
    facts.m_SpriteTextureFormat = facts.m_ScreenFormat;
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    ReleaseVyxLib();
    ASSERT_TRUE(InitializeVyxLib());
    BackBuffer.Clear(0x336699);
    draw();
    const std::vector<std::uint32_t> software = Screen();
    EXPECT_EQ(Differing(hardware, software, tolerance), 0u);
    EXPECT_NE(Differing(software, std::vector<std::uint32_t>(software.size(), 0x336699), 0), 0u);
  }
};

// Opaque frames: the library's transparent drawing takes other frame kinds than these, and the
// translucent states are checked on the recording device above.
struct SpriteCase {
  const char* name;
  int width;
  int height;
  int x;
  int y;
};
constexpr SpriteCase kSpriteCases[] = {
    {"small", 15, 40, 100, 50},
    {"small at the left edge", 15, 40, 0, 50},
    {"one texel narrower than its texture", 15, 12, 200, 100},
    {"tiled", 200, 150, 30, 20},
    {"cut at the right edge", 100, 30, 600, 5},
};

TEST_F(DrawnPixelsTest, SpritesAsTilesMatchTheSoftwarePath) {
  for (const SpriteCase& c : kSpriteCases) {
    SCOPED_TRACE(c.name);
    CDisplayFacts facts = m_Core->Display();
    facts.m_HardwareRendering = true;
    facts.m_SpriteTextureFormat = CPixelFormat(kPixelFormatA8R8G8B8);
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    ReleaseVyxLib();
    ASSERT_TRUE(InitializeVyxLib());
    WriteSprite("vyx\\Case.vyx", uitest::SpriteFile(1, c.width, c.height));
    Compare(
        [&] {
          CVyxSprite sprite;
          ASSERT_TRUE(sprite.Load("vyx\\Case.vyx"));
          sprite.Draw(BackBuffer, c.x, c.y, 0, false);
        },
        0);
  }
}

TEST_F(DrawnPixelsTest, AHalfBlackTextBoxMatchesTheSoftwarePath) {
  // The 3D box adds the colour at full strength over the screen dimmed by its alpha, the
  // software box half the colour over half the screen: for black they agree up to rounding.
  Compare([&] { m_Core->DrawTextSurface3D(&BackBuffer, {10, 20, 110, 70}, 0x80000000); }, 2);
}

}  // namespace
