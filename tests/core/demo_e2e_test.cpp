// The demo game as the build makes it, run by the core on SDL's offscreen display: its interface
// script sets the arrow cursor and greets the player with a message box; a frame is kept as a PNG
// while the box shows, and a click on the box closes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/save_manager.h"
#include "framework/directdraw_window.h"
#include "framework/directx_layer.h"
#include "framework/input.h"
#include "framework/log.h"
#include "framework/task.h"
#include "platform/png_writer.h"
#include "platform/window_system.h"
#include "support/temp_dir.h"
#include "ui/interface.h"
#include "ui/msg_box.h"
#include "ui/widget.h"

namespace {

const bool kOffscreenVideo = [] {
  return setenv("SDL_VIDEODRIVER", "offscreen", 0) == 0 &&
         setenv("SDL_VIDEO_EGL_DRIVER", "none", 0) == 0;
}();

// The game's part: the left button as the test holds it, and the frames that ran.
class DemoCore : public CCore {
 public:
  explicit DemoCore(const std::filesystem::path& config) : CCore(config) {}
  void UpdateInput() override {
    m_PreviousLeftButton = m_LeftButton;
    m_LeftButton = m_Held;
  }
  void PresentFrame(bool completed) override {
    if (completed) ++m_Frames;
    CCore::PresentFrame(completed);
  }
  bool m_Held = false;
  int m_Frames = 0;
};

void ResetFramework() {
  ResetDisplayWindow();
  ResetDirectXLayer();
  ResetInputState();
  ResetScheduler();
  platform::ResetMessageQueue();
  ResetLog();
}

class DemoTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreenVideo);
    ResetFramework();
    std::filesystem::copy(QZR_DEMO_DIR, m_Dir.path(), std::filesystem::copy_options::recursive);
  }
  void TearDown() override {
    CCore::SetInstance(nullptr);
    CMsgBox::GetLook() = {};
    ResetFramework();
  }
  void RunFrames(DemoCore& core, int count) {
    const int until = core.m_Frames + count;
    for (int tick = 0; tick < 2000 && core.m_Frames < until; ++tick) TickTasks();
    ASSERT_GE(core.m_Frames, until);
  }
  testsupport::TempDir m_Dir;
};

// The pixel's colour without alpha.
std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y) {
  return pixels[std::size_t(y) * 800 + std::size_t(x)] & 0xFFFFFF;
}

TEST_F(DemoTest, TheGreetingBoxShowsWithItsTextAndTheCursorAndAClickClosesIt) {
  auto* core = new DemoCore(m_Dir / "game/config.ini");
  CCore::SetInstance(core);
  static const FontDesc kFonts[] = {{"Arial", 16, 700, 0}, {"Arial", 20, 700, 0}};
  CCore::CCreateParams params;
  const std::string data = (m_Dir / "data").string() + "/";
  params.m_DataPath = data.c_str();
  params.m_Interface = new CInterface(800, 600);
  params.m_SaveManager = new CSaveManager();
  params.m_TextBank = "Txt\\qzr_new.bin";
  params.m_FontCount = 2;
  params.m_Fonts = kFonts;
  ASSERT_TRUE(core->Create(params));
  CInterface* interface = core->m_RootInterface;
  ASSERT_TRUE(interface->IsMsgBoxShown());
  ASSERT_NE(core->GetCurCursor(), nullptr);

  MousePosition = {700, 500};
  RunFrames(*core, 5);
  const std::string png = (m_Dir / "frame.png").string();
  ASSERT_TRUE(WriteBackBufferPng(png));
  // A copy for a person to look at.
  if (const char* keep = std::getenv("QZR_KEEP_FRAME")) {
    std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
  }
  std::vector<std::uint32_t> pixels;
  std::int32_t width = 0;
  std::int32_t height = 0;
  ASSERT_TRUE(platform::ReadPng(png, &pixels, &width, &height));
  ASSERT_EQ(width, 800);
  ASSERT_EQ(height, 600);

  // The box (400 x 160 on the 800 x 600 screen) is centred: its border and its face.
  EXPECT_EQ(At(pixels, 201, 300), 0x604830u);
  EXPECT_EQ(At(pixels, 210, 230), 0xE8DCC0u);
  // Its text: dark pixels on the face in the middle of the box.
  int text = 0;
  for (int y = 230; y < 370; ++y) {
    for (int x = 210; x < 590; ++x) text += At(pixels, x, y) != 0xE8DCC0u;
  }
  EXPECT_GT(text, 50);
  // The arrow beside the mouse, away from the box.
  int cursor = 0;
  for (int y = 500 - 32; y < 500 + 32; ++y) {
    for (int x = 700 - 32; x < 700 + 32; ++x) cursor += At(pixels, x, y) != At(pixels, 780, 20);
  }
  EXPECT_GT(cursor, 20);

  // A click on the box reaches the interface script, which closes it.
  MousePosition = {400, 260};
  RunFrames(*core, 2);
  core->m_Held = true;
  RunFrames(*core, 2);
  core->m_Held = false;
  RunFrames(*core, 2);
  EXPECT_FALSE(interface->IsMsgBoxShown());

  core->Destroy();
  CCore::SetInstance(nullptr);
  const std::string report = testsupport::ReadFile(m_Dir / "game/report.log");
  EXPECT_EQ(report.find("CInterface"), std::string::npos) << report;
  EXPECT_EQ(report.find("CMsgBox"), std::string::npos) << report;
  EXPECT_EQ(report.find("Curseur"), std::string::npos) << report;
}

}  // namespace
