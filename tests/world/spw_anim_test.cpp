// The SPW animation object: pieces painted into the visible face images and their face blocks
// marked, hidden faces left alone, and the hardware tiles: work texture sizes, 127-pixel tiles,
// the face border, the quad laid on the face and cut at the near plane.
#include "world/spw_anim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numbers>

#include "framework/directx_layer.h"
#include "framework/pixel_buffer.h"
#include "render3d/camera.h"
#include "render3d/renderer.h"
#include "render3d/renderer_fixture.h"
#include "sprite_fixture.h"
#include "support/core_test_peer.h"
#include "tools/panorama_gen.h"
#include "tools/spw_gen.h"

namespace {

using namespace worldtest;
using platform::D3DRenderState;
using platform::D3DStageState;

// Each case is one tile whose texture is the smallest of 16, 32, 64 and 128 that is wider than the
// piece's larger side: 15 fits 16 but 16 needs 32, 63 takes 64, and 127 still fits 128.
TEST(SpwTileTest, SmallPieceTakesTheSmallestTextureThatHoldsIt) {
  // A 512 face with no image behind it; only the layout of the tiles is checked.
  const VyxTarget face{nullptr, 0, 0, 512, 0, 512};
  struct Case {
    VyxRect piece;
    std::int32_t texture;
  } cases[] = {{{5, 6, 100, 40}, 128},
               {{0, 0, 15, 3}, 16},
               {{0, 0, 16, 3}, 32},
               {{0, 0, 40, 63}, 64},
               {{0, 0, 127, 1}, 128}};
  for (const Case& c : cases) {
    const std::vector<SpwTile> tiles = SpwTiles(c.piece, face);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].m_TextureSize, c.texture) << c.piece.width << "x" << c.piece.height;
    // A piece held in a single tile has m_ExtraRight 0, unlike the cut tiles of the next test,
    // which have 1.
    EXPECT_EQ(tiles[0].m_ExtraRight, 0);
  }
  // A piece of no width yields no tile at all.
  EXPECT_TRUE(SpwTiles({0, 0, 0, 40}, face).empty());
}

TEST(SpwTileTest, LargePieceIsCutIn127PixelTiles) {
  const VyxTarget face{nullptr, 0, 0, 768, 0, 768};
  // 300 = 127 + 127 + 46 columns and 130 = 127 + 3 rows give 3 x 2 = 6 tiles.
  const std::vector<SpwTile> tiles = SpwTiles({100, 200, 300, 130}, face);
  ASSERT_EQ(tiles.size(), 6u);
  // Tiles run down each column before moving to the next: the widths come in pairs and the heights
  // alternate 127, 3.
  const std::int32_t widths[] = {127, 127, 127, 127, 46, 46};
  const std::int32_t heights[] = {127, 3, 127, 3, 127, 3};
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    // Every tile, the 3-pixel and 46-pixel ones included, takes the 128 texture.
    EXPECT_EQ(tiles[i].m_TextureSize, 128);
    EXPECT_EQ(tiles[i].m_Rect.width, widths[i]) << i;
    EXPECT_EQ(tiles[i].m_Rect.height, heights[i]) << i;
    // The clip spans a full 127 columns from the tile's left edge, even where the tile itself is
    // only 46 wide.
    EXPECT_EQ(tiles[i].m_Clip.right - tiles[i].m_Clip.left, 127);
    EXPECT_EQ(tiles[i].m_Clip.left, tiles[i].m_Rect.left);
    EXPECT_EQ(tiles[i].m_ExtraRight, 1);
    EXPECT_EQ(tiles[i].m_ExtraBottom, 1);
  }
  // The third column starts two tile widths in, at 100 + 254 = 354; the second row starts at 200 +
  // 127 = 327.
  EXPECT_EQ(tiles[4].m_Rect.left, 100 + 254);
  EXPECT_EQ(tiles[1].m_Rect.top, 200 + 127);
}

TEST(SpwTileTest, TilesStayOffTheFaceBorder) {
  // The border is one pixel on the 512 and 768 faces and two on the 1024 face.
  for (auto [faceSize, border] : {std::pair{512, 1}, {768, 1}, {1024, 2}}) {
    VyxTarget clip{nullptr, 0, 0, 40, 0, 40};
    VyxRect tile{0, 0, 40, 40};
    // A tile at the face's corner loses the border on its left and top: at 512 it starts at 1 and
    // is 39 wide.
    ASSERT_TRUE(ClipTileToFace(clip, tile, faceSize));
    EXPECT_EQ(tile.left, border);
    EXPECT_EQ(tile.width, 40 - border);
    EXPECT_EQ(clip.left, border);
    EXPECT_EQ(clip.top, border);
    // A tile 40 wide starting 30 short of the right edge runs 10 past it; at 512 it is cut to end
    // at 511, and its clip's right goes from 522 to 511.
    VyxTarget far{nullptr, 0, 0, 40, faceSize - 30, faceSize + 10};
    VyxRect edge{faceSize - 30, 0, 40, 40};
    ASSERT_TRUE(ClipTileToFace(far, edge, faceSize));
    EXPECT_EQ(edge.left + edge.width, faceSize - border);
    EXPECT_EQ(far.right, faceSize + 10 - (10 + border));
    // A tile lying wholly inside the border has nothing left to draw and is refused.
    VyxTarget none{nullptr, 0, 0, 1, 0, 1};
    VyxRect corner{0, 0, border, border};
    EXPECT_FALSE(ClipTileToFace(none, corner, faceSize));
  }
}

TEST(SpwTileTest, QuadLiesOnTheFaceAndIsCutAtTheNearPlane) {
  EXPECT_FLOAT_EQ(kSpwTileFov, std::numbers::pi_v<float> * 0.5012556f);
  CCubeCamera cube(512);
  C3DCamera panorama;
  int whole = 0, empty = 0, cut = 0;
  // Each face is laid as one whole 512 tile and seen through a default panorama camera.
  for (std::int32_t face = 0; face < 6; ++face) {
    const std::vector<SpwTileVertex> polygon =
        SpwTilePolygon(cube, panorama, face, 512, {0, 0, 512, 512}, 512);
    // The face behind the camera comes out empty.
    if (polygon.empty()) {
      ++empty;
      continue;
    }
    bool onPlane = false;
    for (const SpwTileVertex& v : polygon) {
      // No vertex lies nearer than one unit past the near plane; a face cut by that plane has
      // vertices on it.
      EXPECT_GE(v.m_Position.z, panorama.m_Near + 1.0f - 1e-3f) << face;
      onPlane = onPlane || std::abs(v.m_Position.z - (panorama.m_Near + 1.0f)) < 1e-3f;
    }
    if (onPlane) {
      // Cutting a quad by one plane can add at most one corner, so a cut face has five corners at
      // most.
      ++cut;
      EXPECT_LE(polygon.size(), 5u);
    } else {
      ++whole;
      ASSERT_EQ(polygon.size(), 4u);
      // The third corner carries the far texture corner: 512 pixels of a 512 texture give u = 1.
      EXPECT_FLOAT_EQ(polygon[2].m_U, 1.0f);
    }
  }
  EXPECT_EQ(whole, 1) << "the face ahead";
  EXPECT_EQ(empty, 1) << "the face behind";
  EXPECT_EQ(cut, 4) << "the side faces";
  // A 100 x 40 piece in a 128 texture maps to u = 100/128 and v = 40/128 at its far corner; this
  // is checked only when face 0 comes out uncut.
  const std::vector<SpwTileVertex> small =
      SpwTilePolygon(cube, panorama, 0, 512, {5, 6, 100, 40}, 128);
  if (small.size() == 4) {
    EXPECT_FLOAT_EQ(small[2].m_U, 100.0f / 128.0f);
    EXPECT_FLOAT_EQ(small[2].m_V, 40.0f / 128.0f);
  }
}

// Six 64 x 64 software faces, placed in the warp statics, each with a dirty region of the same
// size.
class SpwAnimTest : public SpriteItemTest {
 protected:
  void SetUp() override {
    SpriteItemTest::SetUp();
    CWarpStatics& s = CWarpItem::Statics();
    for (std::int32_t face = 0; face < 6; ++face) {
      m_Faces[face].Create(64, 64, CPixelFormat(kPixelFormatX8R8G8B8));
      s.m_SoftFaces[face] = &m_Faces[face];
      m_Warp->DirtyRegions()[face].Resize(64, 64);
    }
  }
  void TearDown() override {
    // Without this, the statics would keep pointers to m_Faces after the fixture is gone.
    for (CPixelBuffer*& face : CWarpItem::Statics().m_SoftFaces) face = nullptr;
    SpriteItemTest::TearDown();
  }
  void Show(std::int32_t face, bool visible) {
    auto& rect = m_Warp->m_FaceRects[face];
    rect.m_Top = 0;
    rect.m_Left = 0;
    rect.m_Bottom = 99;  // past the image: cut to its real size
    rect.m_Right = 99;
    rect.m_Visible = visible;
  }
  std::uint32_t Pixel(std::int32_t face, std::int32_t x, std::int32_t y) {
    // Reads the pixel as one 32-bit word; the callers mask off the unused top byte of X8R8G8B8.
    return *reinterpret_cast<const std::uint32_t*>(m_Faces[face].PixelAddress(x, y));
  }
  CMemoryPixelBuffer m_Faces[6];
};

TEST_F(SpwAnimTest, PaintsTheVisibleFaceAndMarksItsBlocks) {
  // Two groups, each with an 8 x 6 piece at (10, 12) of face 4 in colour 1, which SpwFile's
  // palette gives as 0xFF0000.
  WriteFile("spr\\ABxC.spw", SpwFile(2, 4, Piece(10, 12, 8, 6)));
  CSpwAnim anim;
  ASSERT_TRUE(anim.Load("spr\\ABxC.spw"));
  EXPECT_EQ(anim.GroupCount(), 2u);
  // With no panorama bound, marking and drawing leave face 4's region clean.
  anim.MarkDirty(1);
  anim.Draw(1);
  EXPECT_FALSE(m_Warp->DirtyRegions()[4].IsDirty()) << "no panorama bound yet";
  ASSERT_TRUE(anim.SetWarpItem(m_Warp.get()));
  Show(4, true);
  Show(2, false);
  // Only the visible face's region is marked, because face 2 is hidden.
  anim.MarkDirty(1);
  EXPECT_TRUE(m_Warp->DirtyRegions()[4].IsDirty());
  EXPECT_FALSE(m_Warp->DirtyRegions()[2].IsDirty());
  anim.Draw(1);
  for (std::int32_t y = 0; y < 64; ++y) {
    for (std::int32_t x = 0; x < 64; ++x) {
      // The piece covers x 10 to 17 and y 12 to 17; every other pixel stays black.
      const bool inside = x >= 10 && x < 18 && y >= 12 && y < 18;
      EXPECT_EQ(Pixel(4, x, y) & 0xFFFFFF, inside ? 0xFF0000u : 0u) << x << "," << y;
    }
  }
  Show(4, false);
  // A fresh image and a cleared region, so any drawing or marking would show.
  m_Faces[4].Create(64, 64, CPixelFormat(kPixelFormatX8R8G8B8));
  m_Warp->DirtyRegions()[4].Clear();
  anim.MarkDirty(1);
  anim.Draw(1);
  EXPECT_FALSE(m_Warp->DirtyRegions()[4].IsDirty()) << "a hidden face is not marked";
  EXPECT_EQ(Pixel(4, 12, 14), 0u) << "nor drawn";
}

TEST_F(SpwAnimTest, GeneratedMarkerPaintsTheTexelsOfThePanoramaMarker) {
  SpwMarkerAnimation marker;
  marker.yaw = 40;
  marker.pitch = 20;
  marker.size = 30;
  marker.rgb = {0, 255, 0};
  // Two frames, the second one turned 10 further in yaw.
  marker.frames = 2;
  marker.stepYaw = 10;
  WriteFile("spr\\Mark.spw", BuildSpwMarkerFile(marker, 64));
  CSpwAnim anim;
  ASSERT_TRUE(anim.Load("spr\\Mark.spw"));
  ASSERT_EQ(anim.GroupCount(), 2u);
  anim.SetWarpItem(m_Warp.get());
  // All six faces are shown, so the marker is drawn wherever it falls.
  for (std::int32_t face = 0; face < 6; ++face) Show(face, true);
  // Group 1 is the second frame.
  anim.Draw(1);
  PanoramaPlace place;
  place.sky = place.ground = {0, 0, 0};
  // The panorama's own marker at yaw 50, which is the frame's 40 plus one step of 10, with the
  // same pitch, size and colour.
  place.markers = {{50, 20, 30, {0, 255, 0}}};
  int covered = 0;
  for (std::uint32_t face = 0; face < 6; ++face) {
    const std::vector<std::uint8_t> bgr = RenderPanoramaFace(place, face, 64);
    for (std::int32_t y = 0; y < 64; ++y) {
      for (std::int32_t x = 0; x < 64; ++x) {
        // Each texel is stored as the bytes B, G, R, so the middle byte is green.
        const bool marked = bgr[(std::size_t(y) * 64 + std::size_t(x)) * 3 + 1] == 255;
        covered += marked ? 1 : 0;
        // Texel for texel, the sprite paints exactly what the panorama generator paints for its
        // marker.
        ASSERT_EQ(Pixel(std::int32_t(face), x, y) & 0xFFFFFF, marked ? 0x00FF00u : 0u)
            << face << ": " << x << "," << y;
      }
    }
  }
  // Keeps the test from passing with a marker too small to cover anything.
  EXPECT_GT(covered, 20);
}

TEST_F(SpwAnimTest, LoadRefusesWhatItCannotKeep) {
  CSpwAnim anim;
  // A null or empty name, a missing file and a 300-character name are each refused, and so is a
  // file with the right tag but a broken body.
  EXPECT_FALSE(anim.Load(nullptr));
  EXPECT_FALSE(anim.Load(""));
  EXPECT_FALSE(anim.Load("spr\\Missing.spw"));
  EXPECT_FALSE(anim.Load(std::string(300, 'a').c_str()));
  WriteFile("spr\\Bad.spw", "SPWZELK broken");
  EXPECT_FALSE(anim.Load("spr\\Bad.spw"));
  // A refused load keeps no body and no groups.
  EXPECT_EQ(anim.Body(), nullptr);
  EXPECT_EQ(anim.GroupCount(), 0u);
}

// On the 3D path: pieces as tiles of the work textures, laid on the face ahead and handed to the
// device through the renderer's scene buffer.
class SpwHardwareTest : public SpriteItemTest {
 protected:
  void SetUp() override {
    SpriteItemTest::SetUp();
    m_Clock.reset();
    // The lib is released here and initialized again only once hardware rendering, the A8R8G8B8
    // sprite format and the data set are in place.
    ReleaseVyxLib();
    CDisplayFacts facts = m_Core->Display();
    facts.m_HardwareRendering = true;
    facts.m_SpriteTextureFormat = CPixelFormat(kPixelFormatA8R8G8B8);
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    // The tiles are laid on faces of the data set's size: the low set's 512, as the faces here.
    m_Core->Files().SetDataSetIndex(kLowDataSet);
    ASSERT_TRUE(InitializeVyxLib());
    // Work textures of each size a tile may take.
    for (const std::int32_t size : {16, 32, 64, 128}) {
      m_Core->GetWorkSurface(size).m_Surface.Initialize(
          std::uint32_t(size), std::uint32_t(size), CPixelFormat(kPixelFormatA8R8G8B8),
          SurfaceFlag::kTexture | SurfaceFlag::kManaged);
    }
    // Draws reach the recording device, which keeps each call and each batch of vertices.
    CDirect3DDevice::Set(m_Device);
    CCoreTestPeer::SetRenderer(*m_Core, std::make_unique<C3DRenderer>());
    m_Core->Renderer()->InitDevice();
    // The panorama camera and the screen and window cameras the batch maps through, alike.
    for (C3DCamera* camera :
         {&CWarpItem::Statics().m_Camera, &facts.m_ScreenCamera, &facts.m_InterfaceCamera}) {
      camera->SetCenter(320, 240);
      camera->SetScreenRect(CPixelRect(0, 0, 639, 479));
      camera->SetFov(std::numbers::pi_v<float> * 0.42222222f, 640, 480, 640, 480);
    }
    // facts is a copy, so it is handed back to install the screen and interface cameras set above.
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    const C3DCamera& camera = CWarpItem::Statics().m_Camera;
    // The face straight ahead of the panorama camera.
    for (std::int32_t face = 0; face < 6; ++face) {
      const std::vector<SpwTileVertex> whole = SpwTilePolygon(
          *CWarpItem::Statics().m_CubeCamera, camera, face, 512, {0, 0, 512, 512}, 512);
      // Only the face ahead keeps its four corners uncut.
      const bool uncut = std::all_of(whole.begin(), whole.end(), [&](const SpwTileVertex& v) {
        // Cut vertices lie at near + 1, so the margin of 1.01 tells an uncut corner from a cut
        // one.
        return v.m_Position.z > camera.m_Near + 1.01f;
      });
      if (whole.size() == 4 && uncut) m_Ahead = face;
    }
    ASSERT_GE(m_Ahead, 0);
    // The face ahead is shown over its whole 512 pixels.
    auto& rect = m_Warp->m_FaceRects[m_Ahead];
    rect.m_Top = rect.m_Left = 0;
    rect.m_Bottom = rect.m_Right = 511;
    rect.m_Visible = true;
    // The calls made during set-up are dropped, so each test counts only its own draw.
    m_Device->m_Calls.clear();
  }
  void TearDown() override {
    CCoreTestPeer::SetRenderer(*m_Core, nullptr);
    CDirect3DDevice::Release();
    CCoreTestPeer::DestroyWorkTextures(*m_Core);
    SpriteItemTest::TearDown();
  }
  // A sprite of one group whose piece of w x h pixels lies on the face ahead at (x, y).
  void Draw(int x, int y, int w, int h) {
    // The piece goes on the face ahead.
    WriteFile("spr\\Hw.spw", SpwFile(1, m_Ahead, Piece(x, y, w, h)));
    CSpwAnim anim;
    ASSERT_TRUE(anim.Load("spr\\Hw.spw"));
    anim.SetWarpItem(m_Warp.get());
    // The file holds one group, which is drawn as group 0.
    anim.Draw(0);
  }
  // Where the panorama camera shows the point (x, y) of a face of `side` pixels: its direction
  // on the cube as the panorama generator paints the faces (the centre of a texel of a face 64
  // times finer, 1/128 pixel off), projected.
  CProjected Shown(std::int32_t face, std::int32_t side, float x, float y) const {
    const std::array<float, 3> d =
        PanoramaTexelDirection(std::uint32_t(face), std::uint32_t(side) * 64, std::uint32_t(x * 64),
                               std::uint32_t(y * 64));
    const C3DCamera& camera = CWarpItem::Statics().m_Camera;
    // The direction is scaled out from the camera and then projected the way the panorama would
    // show it.
    return ProjectToScreen(
        camera, camera.m_Frame.FromWorld(C3DVector(d[0] * 1000, d[1] * 1000, d[2] * 1000)));
  }
  static constexpr std::int32_t kLowDataSet = CFileManager::kDataSetMed - 1;
  std::shared_ptr<render3dtest::RecordingDevice> m_Device =
      std::make_shared<render3dtest::RecordingDevice>();
  std::int32_t m_Ahead = -1;
};

TEST_F(SpwHardwareTest, SmallPieceIsOneLinearlyFilteredQuadOnTheFaceAhead) {
  // Depth test and depth write are switched on first, so the check that the draw puts them back
  // means something.
  m_Device->SetRenderState(D3DRenderState::kZEnable, 1);
  m_Device->SetRenderState(D3DRenderState::kZWriteEnable, 1);
  m_Device->m_Calls.clear();
  // 100 x 40 at (206, 236): its centre is (256, 256), the middle of the 512 face.
  Draw(206, 236, 100, 40);
  ASSERT_EQ(m_Device->m_Draws.size(), 1u);
  // 100 is under 128, so the 128 work texture is used.
  EXPECT_EQ(m_Device->m_Texture, m_Core->GetWorkSurface(128).m_Surface.GetTexture());
  EXPECT_EQ(m_Device->Stage(0, D3DStageState::kMagnificationFilter), platform::D3DFilter::kLinear);
  float uMax = 0, vMax = 0, xMin = 1e9f, xMax = -1e9f;
  for (const CBatchVertex& v : m_Device->m_Draws[0]) {
    uMax = std::max(uMax, v.u);
    vMax = std::max(vMax, v.v);
    xMin = std::min(xMin, v.x);
    xMax = std::max(xMax, v.x);
  }
  // The piece fills 100 of the texture's 128 columns and 40 of its 128 rows.
  EXPECT_FLOAT_EQ(uMax, 100.0f / 128.0f);
  EXPECT_FLOAT_EQ(vMax, 40.0f / 128.0f);
  // The quad is the tile's polygon seen through the panorama camera.
  const C3DCamera& camera = CWarpItem::Statics().m_Camera;
  float pxMin = 1e9f, pxMax = -1e9f;
  // The same tile's polygon, projected here, bounds the x range the device should receive.
  for (const SpwTileVertex& v : SpwTilePolygon(*CWarpItem::Statics().m_CubeCamera, camera, m_Ahead,
                                               512, {206, 236, 100, 40}, 128)) {
    const float x = ProjectToScreen(camera, v.m_Position).x;
    pxMin = std::min(pxMin, x);
    pxMax = std::max(pxMax, x);
  }
  EXPECT_LT(pxMin, 320.0f);
  EXPECT_GT(pxMax, 320.0f) << "the piece at the face's centre lies at the view's centre";
  EXPECT_NEAR(xMin, pxMin, 0.01f);
  EXPECT_NEAR(xMax, pxMax, 0.01f);
  EXPECT_EQ(m_Device->Render(D3DRenderState::kZEnable), 1u) << "depth states put back";
  EXPECT_EQ(m_Device->Render(D3DRenderState::kZWriteEnable), 1u);
}

TEST_F(SpwHardwareTest, LargePieceIsSixTilesEachItsOwnScene) {
  // 300 x 130 is cut into 3 columns of 127, 127 and 46 and 2 rows of 127 and 3.
  Draw(100, 200, 300, 130);
  EXPECT_EQ(m_Device->m_Draws.size(), 6u);
  // Each tile opens its own scene.
  EXPECT_EQ(std::count(m_Device->m_Calls.begin(), m_Device->m_Calls.end(), "Begin"), 6);
}

TEST_F(SpwHardwareTest, PieceOnTheFaceBorderLeavesTheBorderUncovered) {
  // A piece 20 wide takes a 32 texture; the one-column border of the 512 face trims it to 19.
  Draw(0, 0, 20, 20);
  ASSERT_EQ(m_Device->m_Draws.size(), 1u);
  float uMax = 0;
  for (const CBatchVertex& v : m_Device->m_Draws[0]) uMax = std::max(uMax, v.u);
  EXPECT_FLOAT_EQ(uMax, 19.0f / 32.0f) << "one texel column given to the 512 face's border";
}

// Each corner of a tile reaches the device where the panorama shows the face point it stands
// for, at every face size a data set gives: the tiles and the faces they lie on agree in scale
// and place.
TEST_F(SpwHardwareTest, TileCornersLandWhereThePanoramaShowsTheirFacePoints) {
  // The three data sets and the face size each one gives.
  const struct {
    std::int32_t dataSet, faceSize;
  } cases[] = {
      {kLowDataSet, 512}, {CFileManager::kDataSetMed, 768}, {CFileManager::kDataSetMed + 1, 1024}};
  for (const auto& c : cases) {
    m_Core->Files().SetDataSetIndex(c.dataSet);
    // The face size follows the chosen data set.
    ASSERT_EQ(CSpwAnim::FaceSize(), c.faceSize);
    auto& rect = m_Warp->m_FaceRects[m_Ahead];
    // The face ahead is shown over the whole of the new size.
    rect.m_Bottom = rect.m_Right = c.faceSize - 1;
    // Off the centre, so a scale or a shift shows.
    const std::int32_t x = c.faceSize / 2 - 90, y = c.faceSize / 2 + 30;
    m_Device->m_Draws.clear();
    // At 512 the piece sits at (166, 286).
    Draw(x, y, 100, 40);
    ASSERT_EQ(m_Device->m_Draws.size(), 1u) << c.faceSize;
    for (const CBatchVertex& v : m_Device->m_Draws[0]) {
      const CProjected shown =
          Shown(m_Ahead, c.faceSize, float(x) + v.u * 128, float(y) + v.v * 128);
      // Each corner lands within a pixel of where the panorama shows it.
      EXPECT_NEAR(v.x, shown.x, 1.0f) << c.faceSize << " at u " << v.u;
      EXPECT_NEAR(v.y, shown.y, 1.0f) << c.faceSize << " at v " << v.v;
    }
  }
}

}  // namespace
