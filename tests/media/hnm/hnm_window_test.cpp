// A movie played in the player's own window on SDL's offscreen display: through the window
// bitmap, and through a display library the player owns; what the window shows is read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "media/hnm/dd_library.h"
#include "media/hnm/hnm_player.h"
#include "platform/display/window_system.h"
#include "tests/media/hnm/hnm_fixture.h"
#include "tools/hnm_writer.h"

namespace {

using hnmtest::Near;

const bool kVideoDriverChosen = [] {
  return setenv("SDL_VIDEODRIVER", "offscreen", 0) == 0 &&
         setenv("SDL_VIDEO_EGL_DRIVER", "none", 0) == 0;
}();

constexpr hnmtest::Colour kColour{40, 160, 220};  // blue, green, red

// Frames of one colour, so whichever frame the window shows last is the one checked.
std::string SolidMovie(int frames) {
  std::vector<std::string> records;
  for (int i = 0; i < frames; ++i) {
    records.push_back(BuildHnmFrame(BuildHnmChunk("JP", 0, hnmtest::SolidJpeg(32, 16, kColour))));
  }
  HnmHeaderFields fields;
  fields.width = 32;
  fields.height = 16;
  fields.frameCount = static_cast<std::uint16_t>(frames);
  fields.timing = 8;
  return BuildHnmMovie(fields, records);
}

void* PointerOf(platform::WindowHandle window) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
}

class HnmWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kVideoDriverChosen);
    static const bool registered = platform::RegisterWindowClass(
        {"HnmParent", [](const platform::Message& m) { return platform::DefWindowProc(m); }});
    (void)registered;
    m_Parent = platform::CreateAppWindow("HnmParent", "parent", 200, 120);
    ASSERT_NE(m_Parent, 0u);
    m_Movie = SolidMovie(16);
  }
  void TearDown() override {
    m_Player.Close();
    m_Player.Destroy();
    platform::DestroyAppWindow(m_Parent);
  }
  std::int32_t PlayInWindow() {
    EXPECT_TRUE(m_Player.SetSource(2, nullptr, m_Movie.size()));
    EXPECT_TRUE(m_Player.SetWindowed(true, 4, 4));
    return m_Player.PlayInWindow(m_Movie.data(), PointerOf(m_Parent), 0);
  }
  bool WaitForEnd() {
    for (int i = 0; i < 5000 && m_Player.IsRunning(); ++i) platform::SleepMilliseconds(1);
    return !m_Player.IsRunning();
  }
  // The colour the player's window shows at (x, y), as 0xAARRGGBB.
  std::uint32_t Shown(int x, int y) {
    const auto window =
        platform::WindowHandle(reinterpret_cast<std::uintptr_t>(m_Player.GetWindow()));
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0, height = 0;
    if (!platform::ReadWindowPixels(window, &pixels, &width, &height) || x >= width ||
        y >= height) {
      return 0;
    }
    return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
  static void ExpectColour(std::uint32_t argb) {
    EXPECT_TRUE(Near(int(argb >> 16 & 0xff), kColour.red)) << std::hex << argb;
    EXPECT_TRUE(Near(int(argb >> 8 & 0xff), kColour.green)) << std::hex << argb;
    EXPECT_TRUE(Near(int(argb & 0xff), kColour.blue)) << std::hex << argb;
  }

  platform::WindowHandle m_Parent = 0;
  std::string m_Movie;
  CHnmPlayer m_Player;
};

TEST_F(HnmWindowTest, WindowBitmapShowsTheMovieInAChildWindow) {
  ASSERT_EQ(m_Player.Init(kHnmLibraryVersion, 0, nullptr, nullptr), kHnmOk);
  ASSERT_EQ(PlayInWindow(), kHnmOk);
  const auto window =
      platform::WindowHandle(reinterpret_cast<std::uintptr_t>(m_Player.GetWindow()));
  ASSERT_NE(window, m_Parent);
  EXPECT_EQ(platform::GetWindowClassName(window), "HnmParent");
  EXPECT_EQ(platform::GetClientScreenRect(window).Width(), 32);
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(m_Player.GetError(), kHnmOk);
  // A movie opened without a pixel type draws 32-bit pixels into the bitmap.
  ASSERT_EQ(m_Player.GetBytesPerPixel(), 4);
  const std::uint8_t* bitmap = m_Player.GetWindowBitmapPixels();
  ASSERT_NE(bitmap, nullptr);
  ExpectColour(std::uint32_t(bitmap[2]) << 16 | std::uint32_t(bitmap[1]) << 8 | bitmap[0]);
  ExpectColour(Shown(20, 8));
  m_Player.Close();
  EXPECT_FALSE(platform::IsWindow(window));
  EXPECT_EQ(m_Player.GetWindowBitmapPixels(), nullptr);
}

TEST_F(HnmWindowTest, OwnedDisplayLibraryPresentsEachFrame) {
  ASSERT_EQ(m_Player.Init(kHnmLibraryVersion, kHnmOwnDisplayLibrary, nullptr, nullptr), kHnmOk);
  CDDLibrary* library = m_Player.GetDisplayLibrary();
  ASSERT_NE(library, nullptr);
  ASSERT_FALSE(library->GetDevices().empty());
  ASSERT_EQ(PlayInWindow(), kHnmOk);
  EXPECT_TRUE(library->IsOpen());
  EXPECT_EQ(library->GetMode().m_Width, 32u);
  EXPECT_EQ(library->GetMode().m_Height, 16u);
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(m_Player.GetError(), kHnmOk);
  ExpectColour(Shown(20, 8));
  m_Player.Close();
  EXPECT_FALSE(library->IsOpen());
}

// The display thread may still be on its last frame when the movie has ended: Destroy stops it
// before the library it draws through is deleted.
TEST_F(HnmWindowTest, DestroyAfterTheEndStopsTheDisplayThreadFirst) {
  ASSERT_EQ(m_Player.Init(kHnmLibraryVersion, kHnmOwnDisplayLibrary, nullptr, nullptr), kHnmOk);
  ASSERT_EQ(PlayInWindow(), kHnmOk);
  const auto window =
      platform::WindowHandle(reinterpret_cast<std::uintptr_t>(m_Player.GetWindow()));
  ASSERT_TRUE(WaitForEnd());
  m_Player.Destroy();
  EXPECT_EQ(m_Player.GetDisplayLibrary(), nullptr);
  EXPECT_FALSE(platform::IsWindow(window));
}

TEST_F(HnmWindowTest, FailuresLeaveThePlayerClosed) {
  ASSERT_EQ(m_Player.Init(kHnmLibraryVersion, 0, nullptr, nullptr), kHnmOk);
  EXPECT_EQ(m_Player.PlayInWindow("no such movie.hnm", PointerOf(m_Parent), 0), kHnmOpenRefused);
  // A parent that is no window has no class to make the player's window of.
  ASSERT_TRUE(m_Player.SetSource(2, nullptr, m_Movie.size()));
  EXPECT_EQ(m_Player.PlayInWindow(m_Movie.data(), nullptr, 0), kHnmWindow);
  EXPECT_FALSE(m_Player.IsOpen());
  EXPECT_FALSE(m_Player.IsRunning());
}

TEST_F(HnmWindowTest, FrameLimitShortensTheMovie) {
  ASSERT_EQ(m_Player.Init(kHnmLibraryVersion, 0, nullptr, nullptr), kHnmOk);
  ASSERT_TRUE(m_Player.SetSource(2, nullptr, m_Movie.size()));
  ASSERT_EQ(m_Player.PlayInWindow(m_Movie.data(), PointerOf(m_Parent), 3), kHnmOk);
  EXPECT_EQ(m_Player.GetFrameCount(), 3);
  ASSERT_TRUE(WaitForEnd());
}

}  // namespace
