// The sprite library's start for the engine: the screen's sprite layout, the file manager as the
// file source, started once and released once.
#include "ui/vyx_lib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "core/core_fixture.h"
#include "framework/log.h"
#include "support/debug_capture.h"
#include "support/temp_dir.h"
#include "tools/vyx_builder.h"
#include "vyx/vyx.h"

namespace {

// A development-mode core over a scratch data root; the library is released after each test.
class VyxLibTest : public coretest::CoreTest {
 protected:
  void TearDown() override {
    ReleaseVyxLib();
    coretest::CoreTest::TearDown();
  }
};

TEST_F(VyxLibTest, SpritesLoadThroughTheFileManager) {
  m_Core->m_SpriteTextureFormat = CPixelFormat(kPixelFormatR5G6B5);
  const std::string file = BuildVyxFile(
      "VYXZELK ", {vyx::flag::kRows | vyx::flag::kIndexStream | vyx::flag::kPalette32,
                   {0xFF0000, 0x00FF00},
                   {CVyxFrame::Of(3, {{CVyxRun::Copy({0, 1, 1})}, {CVyxRun::Skip(3)}})}});
  m_Dir.Write("CMN/CMN/Vyx/Arrow.vyx", file);

  ASSERT_TRUE(InitializeVyxLib());
  EXPECT_TRUE(VyxLibStarted());
  EXPECT_TRUE(InitializeVyxLib());  // started already: nothing happens
  std::vector<std::uint8_t> body(file.size());
  ASSERT_EQ(Vyx_Load("vyx\\arrow.vyx", body.data()), VYX_OK);  // the whole body at once
  EXPECT_EQ(Vyx_GetNb(body.data()), 1u);
  EXPECT_EQ(Vyx_Load("vyx\\missing.vyx", body.data()), VYX_ERR_NOT_FOUND);

  ReleaseVyxLib();
  EXPECT_FALSE(VyxLibStarted());
  ReleaseVyxLib();
  EXPECT_EQ(m_Debugger.text(), "");
}

TEST_F(VyxLibTest, ALayoutTheLibraryCannotDrawIsLoggedAndLeavesItStopped) {
  m_Core->m_SpriteTextureFormat = CPixelFormat(kPixelFormatA8R8G8B8);
  EXPECT_FALSE(InitializeVyxLib());
  EXPECT_FALSE(VyxLibStarted());
  EXPECT_EQ(m_Debugger.text().rfind("Erreur( InitializeVyxLib ) : ", 0), 0u) << m_Debugger.text();
}

}  // namespace
