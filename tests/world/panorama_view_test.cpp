// A place rendered by the panorama generator, read back through the JP6 reader and drawn through
// the cube and the warp: markers show where the view looks, the sky above, the ground below.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/file_manager_fixture.h"
#include "framework/log.h"
#include "framework/pixel_buffer.h"
#include "framework/pixel_format.h"
#include "platform/picture/png_writer.h"
#include "render3d/camera.h"
#include "render3d/warp_renderer.h"
#include "support/debug_capture.h"
#include "tools/panorama_gen.h"
#include "world/jp6_loader.h"
#include "world/panorama_cube.h"

namespace {

constexpr char kPlace[] =
    "# a test place\n"
    "sky 40 80 200\n"
    "ground 60 160 40\n"
    "marker 0 0 12 250 30 30      # ahead\n"
    "marker -90 0 12 250 250 30   # to the left\n";

class PanoramaView : public filetest::GameFolderTest {
 protected:
  static constexpr std::int32_t kWidth = 800, kHeight = 600;
  static constexpr std::uint32_t kSide = 128;

  void SetUp() override {
    if (!m_Generated) return;
    Prepare(false);
    PanoramaPlace place;
    std::string error;
    ASSERT_TRUE(ParsePanoramaPlace(kPlace, place, error)) << error;
    Write("CMN\\CMN\\PANO\\PLACE.JP6", BuildPanoramaFile(place, kSide));
    ASSERT_TRUE(m_Files.AddFile("PANO\\PLACE.JP6", CFileManager::kLooseLocation, 0));
    LoadFaces(m_Files, "PANO\\PLACE.JP6");
  }

  // Reads the six faces into 32-bit textures, colour from the picture and alpha from its plane.
  void LoadFaces(CFileManager& files, const char* name) {
    CJP6Loader loader(files);
    ASSERT_TRUE(loader.CheckVersion("v2.00.00"));
    ASSERT_TRUE(loader.Open(name));
    const std::uint32_t side = loader.FaceWidth();
    CMemoryPixelBuffer rows(side, side, CPixelFormat(kPixelFormatR8G8B8));
    for (std::uint32_t k = 0; k < 6; ++k) {
      ASSERT_TRUE(loader.ReadFace(rows));
      m_Faces[k].Create(side, side, CPixelFormat(kPixelFormatA8R8G8B8));
      EXPECT_TRUE(loader.ReadChunk(m_Faces[k], jp6::kAlpha));
      for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
          std::memcpy(m_Faces[k].PixelAddress(x, y), rows.PixelAddress(x, y), 3);
        }
      }
    }
    loader.Close();
  }

  void Draw(const C3DMatrix& view) {
    m_Target.Create(kWidth, kHeight, CPixelFormat(kPixelFormatA8R8G8B8));
    C3DCamera camera;
    camera.SetCenter(kWidth * 0.5f, kHeight * 0.5f);
    camera.SetScreenRect(CPixelRect(0, 0, kWidth - 1, kHeight - 1));
    camera.SetFov(76.0f * 3.1415927f * 0.0055555557f, kWidth, kHeight, kWidth, kHeight);
    CWarpRenderer warp;
    warp.SetViewport(CPixelRect(0, 0, kWidth - 1, kHeight - 1));
    warp.SetRenderTarget(&m_Target);
    warp.SetZBuffer(nullptr);
    warp.BeginScene(0);
    CPanoramaCube cube;
    cube.Turn(view);
    std::array<CPixelBuffer*, 6> faces;
    for (std::uint32_t k = 0; k < 6; ++k) faces[k] = &m_Faces[k];
    cube.DrawWarp(warp, camera, faces);
    warp.EndScene();
  }

  // The pixel is the colour within JPEG's tolerance.
  void ExpectColour(std::int32_t x, std::int32_t y, int r, int g, int b) {
    const std::uint8_t* p = m_Target.PixelAddress(x, y);
    EXPECT_LE(std::abs(p[2] - r), 24) << x << "," << y;
    EXPECT_LE(std::abs(p[1] - g), 24) << x << "," << y;
    EXPECT_LE(std::abs(p[0] - b), 24) << x << "," << y;
  }

  CMemoryPixelBuffer m_Faces[6];
  CMemoryPixelBuffer m_Target;
  bool m_Generated = true;  // the fixture's own place, or data loaded by the test
};

C3DMatrix LeftSideAhead() {
  // The view in which a point's turned z is minus its x: the left side is ahead.
  C3DMatrix view;
  const float rows[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  std::memcpy(view.m, rows, sizeof rows);
  return view;
}

TEST_F(PanoramaView, AheadTheFirstMarkerIsAtTheCentre) {
  Draw(C3DMatrix());
  ExpectColour(kWidth / 2, kHeight / 2, 250, 30, 30);
  ExpectColour(kWidth / 2, 20, 40, 80, 200);
  ExpectColour(kWidth / 2, kHeight - 20, 60, 160, 40);
  EXPECT_EQ(m_Faces[0].PixelAddress(5, 5)[3], 255);  // the opaque alpha plane
}

TEST_F(PanoramaView, TurnedLeftTheSecondMarkerIsAtTheCentre) {
  Draw(LeftSideAhead());
  ExpectColour(kWidth / 2, kHeight / 2, 250, 250, 30);
  ExpectColour(kWidth / 2, 20, 40, 80, 200);
}

#ifdef QZR_DEMO_DIR
// The demo's hall as the build made it, read from the demo's data folder, drawn into PNGs beside
// the demo folder: other tests copy that folder while this one runs.
class DemoPanorama : public PanoramaView {
 protected:
  DemoPanorama() { m_Generated = false; }
  void TearDown() override {
    PanoramaView::TearDown();
    ResetLog();
  }
  void WritePicture(const char* name) {
    platform::PngSource source{m_Target.m_Pixels, kWidth,  kHeight, kWidth * 4, 4,
                               0xFF0000u,         0xFF00u, 0xFFu};
    const std::filesystem::path folder =
        std::filesystem::path(QZR_DEMO_DIR).parent_path() / "demo_pictures";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    EXPECT_TRUE(platform::WritePng((folder / name).string(), source));
  }
};

TEST_F(DemoPanorama, TheHallAheadAndTurnedLeft) {
  ResetLog();
  Prepare(true);  // the demo runs from loose files
  m_Engine->SetLogSwitch(true);
  testsupport::DebugCapture log;
  CFileManager& files = m_Engine->m_Files;
  files.SetRoot((std::string(QZR_DEMO_DIR) + "/data/").c_str());
  ASSERT_TRUE(files.Init(nullptr));
  LoadFaces(files, "Pano\\Hall.jp6");
  EXPECT_EQ(m_Faces[0].m_Width, 768u);  // the demo's data set 1
  Draw(C3DMatrix());
  WritePicture("hall_ahead.png");
  ExpectColour(kWidth / 2, kHeight / 2, 200, 40, 40);  // the door
  Draw(LeftSideAhead());
  WritePicture("hall_left.png");
  ExpectColour(kWidth / 2, kHeight / 2 - 30, 250, 220, 80);  // the left lamp, 5 degrees up
  EXPECT_EQ(log.text(), "");
}
#endif

TEST(PanoramaPlaceText, BadLinesAreNamed) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {{"sky 1 2\n", "line 1"},
               {"\nground 1 2 300\n", "line 2"},
               {"marker 0 0 0 1 2 3\n", "line 1"},
               {"cloud 1 2 3\n", "line 1"},
               {"sky 1 2 3 4\n", "line 1"}};
  for (const auto& c : cases) {
    PanoramaPlace place;
    std::string error;
    EXPECT_FALSE(ParsePanoramaPlace(c.text, place, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

}  // namespace
