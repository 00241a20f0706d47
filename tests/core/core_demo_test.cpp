// The demo game's data as the build makes it, run by the core on SDL's offscreen display: its
// arrow cursor is a real sprite item, loaded through the file manager and drawn at the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/offscreen_fixture.h"
#include "core/save_manager.h"
#include "engine/core.h"
#include "framework/directdraw_window.h"
#include "framework/directx_layer.h"
#include "framework/input.h"
#include "framework/log.h"
#include "framework/task.h"
#include "platform/display/window_system.h"
#include "platform/picture/png_writer.h"
#include "scriptapi/script_save_manager.h"
#include "support/demo_frames.h"
#include "support/png_frame.h"
#include "support/temp_dir.h"
#include "ui/cursor_item.h"
#include "ui/interface.h"

namespace {

class DemoCursorTest : public offscreen::OffscreenTest {};

// The channels of two colours differ by at most the encoder's rounding.
bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d > 8 || d < -8) return false;
  }
  return true;
}

TEST_F(DemoCursorTest, TheArrowCursorIsDrawnAtTheMouse) {
  testsupport::CopyDemo(QZR_DEMO_DIR, m_Dir.path());
  // Installed where the test put it: the shipped "..\data" is seen from the program's folder.
  testsupport::SetDemoOption(m_Dir.path(), "PATH", (m_Dir / "data").string());
  auto* core = new CCore(m_Dir / "game/config.ini");
  CCore::SetInstance(core);
  static const FontDesc kFonts[] = {{"Arial", 16, 700, 0}};
  const std::string data = (m_Dir / "data").string();
  CCore::CCreateParams params;
  params.m_DataPath = data.c_str();
  params.m_Interface = new CInterface(800, 600);
  params.m_SaveManager = new CScriptSaveManager();
  params.m_TextBank = "Txt\\qzr_new.bin";
  params.m_FontCount = 1;
  params.m_Fonts = kFonts;
  ASSERT_TRUE(core->Create(params));

  ASSERT_TRUE(core->Cursor(8, "vyx\\C_Arrow.VYX"));
  CCursorItem* cursor = core->GetCurCursor();
  ASSERT_NE(cursor, nullptr);
  ASSERT_NE(cursor->GetSprite(), nullptr);
  const CMousePoint mouse{300, 200};
  for (int tick = 0; tick < 200; ++tick) {
    MousePosition = mouse;
    TickTasks();
  }
  CFrameRect rect;
  cursor->GetFrameRect(rect);
  const std::vector<std::uint32_t> frame = testsupport::BackBufferFrame(m_Dir / "frame.png");
  core->Destroy();
  CCore::SetInstance(nullptr);

  EXPECT_LE(rect.m_Left, mouse.x);
  EXPECT_LE(rect.m_Top, mouse.y);
  EXPECT_GT(rect.m_Left + rect.m_Width, mouse.x);
  EXPECT_GT(rect.m_Top + rect.m_Height, mouse.y);
  std::vector<std::uint32_t> arrow;
  std::int32_t arrowWidth = 0;
  std::int32_t arrowHeight = 0;
  ASSERT_TRUE(platform::ReadPng(QZR_DEMO_SOURCE_DIR "/data/CMN/CMN/Vyx/C_Arrow.png", &arrow,
                                &arrowWidth, &arrowHeight));
  // The encoder keeps the picture's drawn part: the frame is its bounding box.
  std::int32_t left = arrowWidth;
  std::int32_t top = arrowHeight;
  for (std::int32_t y = 0; y < arrowHeight; ++y) {
    for (std::int32_t x = 0; x < arrowWidth; ++x) {
      if (arrow[std::size_t(y * arrowWidth + x)] >> 24 == 0) continue;
      left = std::min(left, x);
      top = std::min(top, y);
    }
  }
  int opaque = 0;
  for (std::int32_t y = top; y < arrowHeight; ++y) {
    for (std::int32_t x = left; x < arrowWidth; ++x) {
      const std::uint32_t source = arrow[std::size_t(y * arrowWidth + x)];
      if (source >> 24 != 0xFF) continue;
      ++opaque;
      const std::uint32_t drawn =
          frame[std::size_t((rect.m_Top + y - top) * 800 + rect.m_Left + x - left)];
      EXPECT_TRUE(Near(drawn, source))
          << x << "," << y << std::hex << " " << drawn << " " << source;
    }
  }
  EXPECT_GT(opaque, 0);
  const std::string report = testsupport::ReadFile(m_Dir / "game/report.log");
  EXPECT_EQ(report.find("CVyx"), std::string::npos) << report;
  EXPECT_EQ(report.find("InitializeVyxLib"), std::string::npos) << report;
}

}  // namespace
