/*
 * Tests the vertex batch and the renderer's setup paths against the recording device. The batch
 * tests check how polygons fan into triangle lists, how constant colour and alpha replace vertex
 * colours, and how a full batch is flushed before it overflows. The InitDevice tests check which
 * capabilities are logged, which start states are written and in what order, and how the hardware
 * and software scene buffers are bound. The LoadTexture tests check the chosen pixel format, the
 * path that is opened, and the checkerboard fallback for files that are missing or cannot be read.
 */
#include "render3d/renderer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "renderer_fixture.h"
#include "tools/tga_writer.h"

namespace {

using namespace render3dtest;

// The x coordinate tags each vertex so its position in a drawn list can be traced back to its
// corner.
CBatchVertex Marked(float x, std::uint32_t diffuse = 0x11223344) {
  CBatchVertex vertex;
  vertex.x = x;
  vertex.diffuse = diffuse;
  return vertex;
}

std::vector<float> Xs(const std::vector<CBatchVertex>& vertices) {
  std::vector<float> xs;
  for (const CBatchVertex& v : vertices) xs.push_back(v.x);
  return xs;
}

using BatchTest = RendererTest;

TEST_F(BatchTest, PolygonsFanIntoTriangleLists) {
  InstallDevice({});
  CVertexBatch batch;
  struct Case {
    std::size_t corners;
    std::vector<float> drawn;  // corner i has x = i
  };
  // A polygon with n corners gives (0,1,2), then (prev, 0, next) for each further corner, so 5
  // corners give 0,1,2 / 2,0,3 / 3,0,4.
  for (const Case& c :
       {Case{3, {0, 1, 2}}, Case{4, {0, 1, 2, 2, 0, 3}}, Case{5, {0, 1, 2, 2, 0, 3, 3, 0, 4}}}) {
    m_Device->m_Draws.clear();
    batch.Reset();
    batch.BeginPolygon();
    // Reset at the top of each pass empties the batch, so every case starts from slot 0.
    for (std::size_t i = 0; i < c.corners; ++i) batch.AddVertex(Marked(float(i)));
    batch.Flush();
    ASSERT_EQ(m_Device->m_Draws.size(), 1u);
    EXPECT_EQ(Xs(m_Device->m_Draws[0]), c.drawn) << c.corners;
  }
}

TEST_F(BatchTest, ColourOverrides) {
  InstallDevice({});
  CVertexBatch batch;
  batch.m_ConstantColour = 0x80FF0000;
  batch.m_ConstantAlpha = 0x40000000;
  struct Case {
    bool colour, alpha;
    std::uint32_t expected;
  };
  // The constant colour replaces the whole diffuse value and wins when both flags are set; the
  // constant alpha alone replaces only the top byte, so 0x11223344 becomes 0x40223344.
  for (const Case& c : {Case{false, false, 0x11223344}, Case{true, false, 0x80FF0000},
                        Case{true, true, 0x80FF0000}, Case{false, true, 0x40223344}}) {
    m_Device->m_Draws.clear();
    batch.m_UseConstantColour = c.colour;
    batch.m_UseConstantAlpha = c.alpha;
    batch.BeginPolygon();
    for (int i = 0; i < 3; ++i) batch.AddVertex(Marked(float(i)));
    batch.Flush();
    for (const CBatchVertex& v : m_Device->m_Draws.at(0)) EXPECT_EQ(v.diffuse, c.expected);
  }
}

TEST_F(BatchTest, AnEmptyFlushDrawsNothingAndClearsTheFlags) {
  InstallDevice({});
  CVertexBatch batch;
  batch.BeginPolygon(kClipNear | kClipLeft);
  // The test expects the or of kClipNear and kClipLeft to be 17.
  EXPECT_EQ(batch.m_Flags, 17u);
  batch.Flush();
  EXPECT_TRUE(m_Device->m_Draws.empty());
  // Flush clears the flags even when nothing was queued.
  EXPECT_EQ(batch.m_Flags, 0u);
}

// A quad that does not fit after the polygons before it: they are drawn first and the quad's
// written corners move to the start, so no slot past the storage is ever written.
TEST_F(BatchTest, ANearlyFullBatchDrawsThePolygonsBeforeTheOneThatOverflows) {
  InstallDevice({});
  // Heap-allocated because the batch stores kCapacity vertices.
  auto batch = std::make_unique<CVertexBatch>();
  const std::uint32_t triangles = (CVertexBatch::kCapacity - 4) / 3;  // 21843: 65529 slots
  for (std::uint32_t t = 0; t < triangles; ++t) {
    batch->BeginPolygon();
    for (int i = 0; i < 3; ++i) batch->AddVertex(Marked(-1));
  }
  batch->BeginPolygon(kClipTop);
  for (int i = 0; i < 5; ++i) batch->AddVertex(Marked(float(i)));  // 9 slots, 6 free
  // The overflowing quad has already forced a draw of just the earlier triangles, and its clip
  // flags replace theirs.
  ASSERT_EQ(m_Device->m_Draws.size(), 1u);
  EXPECT_EQ(m_Device->m_Draws[0].size(), triangles * 3);
  EXPECT_EQ(batch->m_Flags, std::uint32_t{kClipTop});
  batch->Flush();
  ASSERT_EQ(m_Device->m_Draws.size(), 2u);
  // After the move the quad fans from slot 0, just as it would in an empty batch.
  EXPECT_EQ(Xs(m_Device->m_Draws[1]), (std::vector<float>{0, 1, 2, 2, 0, 3, 3, 0, 4}));
}

TEST_F(BatchTest, APolygonLargerThanTheBatchGoesOnAsOneFan) {
  InstallDevice({});
  auto batch = std::make_unique<CVertexBatch>();
  // More corners than a single batch can hold, so the fan has to continue across a draw.
  const std::uint32_t corners = CVertexBatch::kCapacity / 3 + 10;
  batch->BeginPolygon();
  for (std::uint32_t i = 0; i < corners; ++i) batch->AddVertex(Marked(float(i)));
  batch->Flush();
  // In each triangle, x is the corner index; skipping the seam triangle, every real triangle is
  // the opening (0,1,2) or a (prev, 0, next) step, so exactly n-2 of them prove the fan went on
  // without a gap or a repeat.
  ASSERT_EQ(m_Device->m_Draws.size(), 2u);
  std::size_t fans = 0;
  for (const auto& draw : m_Device->m_Draws) {
    ASSERT_EQ(draw.size() % 3, 0u);
    for (std::size_t t = 0; t < draw.size(); t += 3) {
      const float a = draw[t].x, b = draw[t + 1].x, c = draw[t + 2].x;
      if (a == b) continue;                     // the degenerate seam triangle
      EXPECT_EQ(b == 0 ? c - a : b - a, 1.0f);  // (A, B, C) or (prev, A, next)
      ++fans;
    }
  }
  EXPECT_EQ(fans, corners - 2);
}

// ---- InitDevice

platform::D3DDeviceDesc Caps(std::uint32_t source, std::uint32_t destination, std::uint32_t raster,
                             std::uint32_t alphaCompare) {
  platform::D3DDeviceDesc desc;
  // A non-zero flags value makes the renderer read this description; InstallDevice({}) leaves the
  // hardware flags at zero.
  desc.flags = 1;
  desc.triCaps.srcBlendCaps = source;
  desc.triCaps.destBlendCaps = destination;
  desc.triCaps.rasterCaps = raster;
  desc.triCaps.alphaCmpCaps = alphaCompare;
  return desc;
}

TEST_F(RendererTest, InitDeviceSetsTheStartStatesWithTheResetLast) {
  // Each capability bit that is set produces one debug line in a fixed order, so the expected
  // lines both list and order them.
  InstallDevice(Caps(0x1830, 0x30, 0x80000, 0x2));
  TestRenderer renderer(m_Dir);
  renderer.InitDevice();
  EXPECT_EQ(DebugLines(),
            (std::vector<std::string>{
                "src D3DBLENDCAPS_BOTHSRCALPHA\n", "src D3DPBLENDCAPS_BOTHINVSRCALPHA\n",
                "src D3DPBLENDCAPS_SRCALPHA\n", "src D3DPBLENDCAPS_INVSRCALPHA\n",
                "dest D3DPBLENDCAPS_SRCALPHA\n", "dest D3DPBLENDCAPS_INVSRCALPHA\n",
                "D3DPRASTERCAPS_TRANSLUCENTSORTINDEPENDENT\n"}));
  const RecordingDevice& d = *m_Device;
  EXPECT_EQ(d.Render(D3DRenderState::kAlphaFunction), 5u);
  EXPECT_EQ(d.Render(D3DRenderState::kAlphaReference), 63u);
  EXPECT_EQ(d.Render(D3DRenderState::kCullMode), 1u);
  EXPECT_EQ(d.Render(D3DRenderState::kZEnable), 1u);
  EXPECT_EQ(d.Render(D3DRenderState::kTexturePerspective), 1u);
  EXPECT_EQ(d.Render(D3DRenderState::kZFunction), 4u);
  EXPECT_EQ(d.Render(D3DRenderState::kAlphaBlendEnable), 0u);
  EXPECT_EQ(d.Render(D3DRenderState::kSourceBlend), 2u);
  EXPECT_EQ(d.Render(D3DRenderState::kDestinationBlend), 2u);
  EXPECT_EQ(d.Stage(1, D3DStageState::kColourOperation), 1u);
  EXPECT_EQ(d.Stage(0, D3DStageState::kColourOperation), 3u);
  EXPECT_EQ(d.Stage(0, D3DStageState::kAlphaOperation), 3u);
  EXPECT_EQ(d.Stage(0, D3DStageState::kColourArgument1), 2u);
  EXPECT_EQ(d.Stage(0, D3DStageState::kAlphaArgument2), 0u);
  EXPECT_EQ(d.Stage(0, D3DStageState::kMagnificationFilter), 2u);
  EXPECT_EQ(d.Stage(0, D3DStageState::kMinificationFilter), 2u);
  // The reset's wrap comes after the clamp of the start states.
  EXPECT_EQ(d.Stage(0, D3DStageState::kAddressU), 1u);
  EXPECT_EQ(d.Stage(0, D3DStageState::kAddressV), 1u);
  // Call strings for stage 0, state 13: the clamp comes from the start states, the wrap from the
  // reset that follows.
  const auto clamp = std::find(d.m_Calls.begin(), d.m_Calls.end(), "S0.13=3");
  const auto wrap = std::find(d.m_Calls.begin(), d.m_Calls.end(), "S0.13=1");
  EXPECT_LT(clamp, wrap);
  // InitDevice leaves the flat-colour counter at zero.
  EXPECT_EQ(renderer.DeviceState().m_ColourCounter, 0u);
}

TEST_F(RendererTest, InitDeviceReadsTheSoftwareDescriptionOfADeviceWithoutHardwareFlags) {
  // Empty hardware flags send the renderer to the software description, whose source caps give the
  // single line.
  InstallDevice({}, Caps(0x10, 0, 0, 0x1));
  TestRenderer renderer(m_Dir);
  renderer.InitDevice();
  EXPECT_EQ(DebugLines(), (std::vector<std::string>{"src D3DPBLENDCAPS_SRCALPHA\n"}));
  EXPECT_EQ(m_Device->Render(D3DRenderState::kAlphaFunction), 5u);
}

TEST_F(RendererTest, InitDeviceNamesTheVendorAndSkipsTheAlphaTestWithoutCompareCaps) {
  // The vendor id set here produces the "NVIDIA card" line.
  m_System.m_Display->m_Vendor = 0x10DE;
  InstallDevice(Caps(0, 0, 0, 0x4));
  TestRenderer renderer(m_Dir);
  renderer.InitDevice();
  EXPECT_EQ(DebugLines(), (std::vector<std::string>{"NVIDIA card\n"}));
  // These compare caps do not lead to an alpha function being written, so the recorder still
  // reports its never-set sentinel.
  EXPECT_EQ(m_Device->Render(D3DRenderState::kAlphaFunction), 0xFFFFFFFFu);
}

TEST_F(RendererTest, WithoutADeviceOnlyTheSoftwareSurfacesAreMade) {
  // No device is installed, so InitDevice writes no state and only builds the software depth
  // buffer and surface at the context size.
  TestRenderer renderer(m_Dir);
  renderer.m_Context.width = 320;
  renderer.m_Context.height = 200;
  renderer.InitDevice();
  EXPECT_TRUE(DebugLines().empty());
  EXPECT_TRUE(m_Device->m_Calls.empty());
  EXPECT_EQ(renderer.SoftwareZBuffer().m_Width, 320u);
  EXPECT_EQ(renderer.SoftwareZBuffer().m_Format, CPixelFormat(kPixelFormatZ32));
  EXPECT_EQ(renderer.SoftwareSurface().m_Height, 200u);
  // The surface takes the context's display format from the TestRenderer constructor; the depth
  // buffer is always Z32.
  EXPECT_EQ(renderer.SoftwareSurface().m_Format, CPixelFormat(kPixelFormatR5G6B5));
  // Soft textures of one level, their pixels on a 64-byte boundary.
  for (const CSoftTexture* surface : {&renderer.SoftwareZBuffer(), &renderer.SoftwareSurface()}) {
    EXPECT_EQ(surface->m_Levels, 1u);
    EXPECT_EQ(surface->m_Pixels, surface->ChainStart());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(surface->m_Pixels) % 64, 0u);
  }
  EXPECT_EQ(renderer.SceneBuffer().Batch(), &renderer.Batch());
}

// Each scene buffer is bound to its device, with or without a 3D device: the hardware one to the
// batch and the device state, the software one to the rasteriser and the software state, 0 then
// 1, which no scene fills or draws through.
TEST_F(RendererTest, InitDeviceBindsEachSceneBufferToItsDevice) {
  // Each pass builds a new renderer; only the second installs the recording device, and the
  // bindings must come out the same both ways.
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device ? "with a 3D device" : "without");
    if (device) InstallDevice({});
    TestRenderer renderer(m_Dir);
    const C3DSceneBuffer& hardware = renderer.SceneBuffer();
    const C3DSceneBuffer& software = renderer.SoftwareSceneBuffer();
    for (const C3DSceneBuffer* buffer : {&hardware, &software}) {
      // Before InitDevice neither buffer is bound to anything.
      EXPECT_EQ(buffer->Batch(), nullptr);
      EXPECT_EQ(buffer->Rasterizer(), nullptr);
    }
    renderer.InitDevice();
    EXPECT_EQ(hardware.Batch(), &renderer.Batch());
    EXPECT_EQ(hardware.DeviceState(), &renderer.DeviceState());
    EXPECT_EQ(hardware.Rasterizer(), nullptr);
    EXPECT_EQ(hardware.SoftwareState(), nullptr);
    EXPECT_EQ(software.Rasterizer(), &renderer.Rasterizer());
    ASSERT_NE(software.SoftwareState(), nullptr);
    EXPECT_EQ(software.SoftwareState()->m_Bytes[0], 0u);
    EXPECT_EQ(software.SoftwareState()->m_Bytes[1], 1u);
    EXPECT_EQ(software.Batch(), nullptr);
    EXPECT_EQ(software.DeviceState(), nullptr);

    // A scene on a buffer bound as the software one draws nothing and leaves its state as it was.
    C3DSceneBuffer scene = software;
    scene.m_Camera.SetCenter(320, 240);
    const C3DVector triangle[] = {{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}};
    const float uv[3][2] = {};
    scene.BeginScene();
    scene.AddPolygon(triangle, uv, 3);
    scene.EndScene();
    EXPECT_TRUE(m_Device->m_Draws.empty());
    // The second state byte is unchanged after the scene.
    EXPECT_EQ(scene.SoftwareState()->m_Bytes[1], 1u);
  }
}

TEST_F(RendererTest, ReleaseAndRestoreAfterASizeChange) {
  TestRenderer renderer(m_Dir);
  renderer.InitDevice();
  // A cache entry whose file is missing, so restoring has to fall back to the checkerboard.
  renderer.m_TextureCache["t"].file = "missing.tga";
  renderer.ReleaseSurfaces();
  EXPECT_EQ(renderer.SoftwareSurface().m_Pixels, nullptr);
  renderer.m_Context.width = 800;
  renderer.m_Context.height = 600;
  renderer.RestoreSurfaces();
  EXPECT_EQ(renderer.SoftwareSurface().m_Width, 800u);
  EXPECT_EQ(renderer.SoftwareSurface().m_Height, 600u);
  // The test expects the depth buffer to keep 640 by 480 while the surface follows the new context
  // size.
  EXPECT_EQ(renderer.SoftwareZBuffer().m_Width, 640u);
  EXPECT_EQ(renderer.SoftwareZBuffer().m_Height, 480u);
  EXPECT_EQ(renderer.m_TextureCache["t"].surface->m_Width, 32u);  // reloaded: the checkerboard
}

// ---- LoadTexture

std::string Picture(std::uint8_t depth, std::uint8_t alphaBits) {
  TgaPicture picture;
  picture.depth = depth;
  picture.width = 2;
  picture.height = 1;
  // Two pixels of depth/8 bytes each, so a 32-bit picture has 8 bytes.
  picture.pixels = std::string(2 * depth / 8, '\x40');
  std::string file = BuildTga(picture);
  file[17] = static_cast<char>(alphaBits);  // the descriptor's alpha bits
  return file;
}

TEST_F(RendererTest, LoadTextureFormatsByPathAndAlpha) {
  struct Case {
    std::uint8_t depth;
    bool hardware;
    CPixelFormat expected;
  };
  const CPixelFormat display(kPixelFormatX8R8G8B8);
  // With a 3D device, eight alpha bits choose A8R8G8B8 and fewer choose the display format;
  // without one, every depth gives R5G6B5.
  const Case cases[] = {
      {32, true, CPixelFormat(kPixelFormatA8R8G8B8)},  // 8 alpha bits
      {16, true, display},                             // 1 alpha bit
      {24, true, display},                             // none
      {32, false, CPixelFormat(kPixelFormatR5G6B5)},
      {16, false, CPixelFormat(kPixelFormatR5G6B5)},
      {24, false, CPixelFormat(kPixelFormatR5G6B5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + (c.hardware ? " 3D" : " software"));
    // The alpha bits written match the depth: 8 for 32, 1 for 16, 0 for 24.
    m_Dir.Write("tga/p.tga", Picture(c.depth, c.depth == 32 ? 8 : c.depth == 16 ? 1 : 0));
    TestRenderer renderer(m_Dir);
    renderer.m_Context.hardware = c.hardware;
    renderer.m_Context.displayFormat = display;
    CDirectDrawSurface surface;
    renderer.LoadTexture("p.tga", surface);
    // The renderer asks for "tga\p.tga"; the opener turns that into tga/p.tga under the scratch
    // folder.
    EXPECT_EQ(renderer.m_Opened, (std::vector<std::string>{"tga\\p.tga"}));
    EXPECT_EQ(surface.m_Width, 2u);
    EXPECT_EQ(surface.m_Format, c.expected);
  }
}

TEST_F(RendererTest, LoadTextureFallsBackToACheckerboard) {
  m_Dir.Write("tga/short.tga", "TGA");
  TgaPicture paletted;
  paletted.imageType = 1;
  paletted.depth = 8;
  paletted.width = 1;
  paletted.height = 1;
  paletted.mapEntries = std::string(3, '\x10');
  paletted.pixels = std::string(1, '\0');
  m_Dir.Write("tga/map.tga", BuildTga(paletted));
  // An empty name, a file that is not there, a file too short to be a TGA, and a paletted image of
  // type 1 all give the same 32-wide fallback.
  for (const char* name : {"", "missing.tga", "short.tga", "map.tga"}) {
    SCOPED_TRACE(name);
    TestRenderer renderer(m_Dir);
    // The fallback takes the context's texture format, so R5G6B5 makes each pixel a 16-bit word
    // here.
    renderer.m_Context.textureFormat = CPixelFormat(kPixelFormatR5G6B5);
    CDirectDrawSurface surface;
    renderer.LoadTexture(name, surface);
    ASSERT_EQ(surface.m_Width, 32u);
    EXPECT_EQ(surface.m_Format, CPixelFormat(kPixelFormatR5G6B5));
    CPixelBufferLock lock(surface, PixelBufferFlag::kLockedSource);
    const auto pixel = [&](int x, int y) {
      return *reinterpret_cast<const std::uint16_t*>(surface.PixelAddress(x, y));
    };
    EXPECT_EQ(pixel(0, 0), 0xFFFF);  // white cells of two pixels from the corner
    EXPECT_EQ(pixel(1, 1), 0xFFFF);
    EXPECT_EQ(pixel(2, 0), 0x0000);
  }
}

}  // namespace
