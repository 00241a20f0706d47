// The core's movie command with the real video item: a short movie plays through the frame loop
// on a manual clock to its end, and the script hears "End"; a broken movie file ends the same
// way instead of ending the program.
#include <vector>

#include "framework/directdraw_surface.h"
#include "media/sound_manager_ex.h"
#include "places_fixture.h"
#include "platform/system/timer.h"
#include "print/print_manager.h"
#include "support/core_test_peer.h"
#include "support/fake_display.h"
#include "tools/hnm_writer.h"
#include "ui/tga_item.h"
#include "ui/video_item.h"
#include "world/level.h"

namespace placestest {
namespace {

std::string ShortMovie(int frames) {
  std::vector<std::uint8_t> rows(16 * 16 * 3, 128);
  const std::string picture =
      BuildHnmJpegPayload(rows.data(), 16, 16, 16 * 3, platform::JpegColor::kBgr, 90);
  std::vector<std::string> records(frames, BuildHnmFrame(BuildHnmChunk("JP", 0, picture)));
  HnmHeaderFields fields;
  fields.width = 16;
  fields.height = 16;
  fields.frameCount = static_cast<std::uint16_t>(frames);
  fields.timing = 8;
  return BuildHnmMovie(fields, records);
}

// The recording services, with the real movie item.
class MovieServices : public PlacesServices {
 public:
  using PlacesServices::PlacesServices;
  CVideoItem* NewVideoItem() override { return new CVideoItem(); }
};

class CoreVideoTest : public PlacesTest {
 public:
  void SetUp() override {
    PlacesTest::SetUp();
    SetEngineCoreServices(&m_Movies);
    // A back buffer of fake surfaces for the item to draw into.
    m_Display.Install();
    BackBuffer.Initialize(640, 480, CPixelFormat(kPixelFormatX8R8G8B8), 0);
  }
  void TearDown() override {
    PlacesTest::TearDown();
    SetEngineCoreServices(nullptr);
    BackBuffer.Destroy();
    m_Display.Remove();
  }
  // Frames on the movie's clock until the movie item is gone; answers whether it went.
  bool PlayToTheEnd(PlacesCore& core) {
    for (int i = 0; i < 40; ++i) {
      m_Clock.Advance(40);
      Frame();
      if (CCoreTestPeer::Video(core) == nullptr) return true;
    }
    return false;
  }

  static constexpr platform::WindowHandle kWindow = 7;  // the item needs a window to play in
  testsupport::FakeDisplay m_Display;
  platform::ManualClock m_Clock;
  MovieServices m_Movies{m_Log};
};

TEST_F(CoreVideoTest, AShortMovieEndsWithEnd) {
  WriteData("CMN/CMN/vid/short.hnm", ShortMovie(4));
  PlacesCore& core = Core();
  CCoreTestPeer::SetWindowHandle(core, kWindow);
  core.PlayVideo("vid\\short.hnm", 0, 0, -1, -1, "");
  Frame();
  ASSERT_NE(CCoreTestPeer::Video(core), nullptr) << Log();
  EXPECT_EQ(CCoreTestPeer::Video(core)->GetState(), CVideoItem::kPlaying);
  ASSERT_TRUE(PlayToTheEnd(core));
  EXPECT_TRUE(m_Log.Has("Event " +
                        std::to_string(CCoreTestPeer::RootInterface(core)->GetScriptId()) +
                        " VID\\SHORT.HNM End"))
      << ::testing::PrintToString(m_Log.Entries());
}

TEST_F(CoreVideoTest, ABrokenMovieEndsWithEnd) {
  WriteData("CMN/CMN/vid/broken.hnm", "not a movie");
  PlacesCore& core = Core();
  CCoreTestPeer::SetWindowHandle(core, kWindow);
  core.PlayVideo("vid\\broken.hnm", 0, 0, -1, -1, "");
  ASSERT_TRUE(PlayToTheEnd(core));
  EXPECT_TRUE(m_Log.Has("Event " +
                        std::to_string(CCoreTestPeer::RootInterface(core)->GetScriptId()) +
                        " VID\\BROKEN.HNM End"));
  EXPECT_NE(Log().find("CHnmMovie::Open : error opening Hnm file"), std::string::npos);
}

}  // namespace
}  // namespace placestest
