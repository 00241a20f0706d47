// The video item over a development core and a 640 x 480 back buffer: its placement and
// enlargement by movie and screen size, the end of a movie that cannot be found or read, a movie
// played to its end on a manual clock, and subtitles shown only when switched on.
#include "ui/video_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/movie.h"
#include "platform/system/timer.h"
#include "support/core_test_peer.h"
#include "tools/hnm_writer.h"
#include "ui/screen_fixture.h"
#include "ui/transition.h"

namespace {

// Builds a movie of identical frames, each one JPEG of a single colour stored in blue, green, red
// byte order: blue 200, green 90 and red 30, the values the playing test reads back from the
// screen.
std::string SolidJpegMovie(int width, int height, int frames) {
  std::vector<std::uint8_t> rows(std::size_t(width) * height * 3, 0);
  for (std::size_t i = 0; i < rows.size(); i += 3)
    rows[i] = 200, rows[i + 1] = 90, rows[i + 2] = 30;
  const std::string picture = BuildHnmJpegPayload(
      rows.data(), width, height, std::size_t(width) * 3, platform::JpegColor::kBgr, 90);
  // Every record is one frame holding one "JP" chunk with the same picture, so any frame shown
  // looks the same.
  std::vector<std::string> records(frames, BuildHnmFrame(BuildHnmChunk("JP", 0, picture)));
  HnmHeaderFields fields;
  fields.width = static_cast<std::uint16_t>(width);
  fields.height = static_cast<std::uint16_t>(height);
  fields.frameCount = static_cast<std::uint16_t>(frames);
  fields.timing = 8;  // 25 frames a second
  return BuildHnmMovie(fields, records);
}

// Records the transitions the item starts.
class TransitionCore : public CCore {
 public:
  using CCore::CCore;
  // Records each requested transition kind and returns no transition, so nothing runs one and the
  // tests only check which kinds were asked for.
  CTransition* CreateTransition(std::int32_t kind) override {
    m_Kinds.push_back(kind);
    return nullptr;
  }
  std::vector<std::int32_t> m_Kinds;
};

class VideoItemTest : public uitest::ScreenTest {
 protected:
  // The screen fixture's set-up, on a core that records its transitions.
  void SetUp() override {
    // Builds the recording core from a configuration with DEVMODE=1 and makes it the instance
    // before its files, display, text system, scripts, screen and fonts are set up; m_Transitions
    // keeps the derived type so tests can read the kinds.
    ResetLog();
    m_Dir.Write("config.ini", "[OPTION]\nDEVMODE=1\n");
    m_Transitions = new TransitionCore(m_Dir / "config.ini");
    m_Core = m_Transitions;
    CCore::SetInstance(m_Core);
    m_Core->SetLogSwitch(true);
    m_Core->Files().SetRoot((m_Dir.path().string() + "/").c_str());
    m_Core->Files().Init(nullptr);
    m_Display.Install();
    platform::SetTextSystem(&m_Text);
    ASSERT_TRUE(m_Core->Scripts().Create(nullptr));
    OpenScreen(CPixelFormat(kPixelFormatX8R8G8B8));
    MakeFonts();
  }

  // Changes only the screen size the core reports; the back buffer stays 640 x 480.
  void Screen(std::uint16_t width, std::uint16_t height) {
    CDisplayFacts facts = m_Core->Display();
    facts.m_ScreenWidth = width;
    facts.m_ScreenHeight = height;
    CCoreTestPeer::SetDisplay(*m_Core, facts);
  }

  platform::ManualClock m_Clock;
  TransitionCore* m_Transitions = nullptr;
  // Any window but 0, which Create refuses.
  static constexpr platform::WindowHandle kWindow = 7;
};

TEST_F(VideoItemTest, PlacementAndEnlargement) {
  WriteData("Movies\\Wide.hnm", SolidJpegMovie(640, 480, 1));
  WriteData("Movies\\Small.hnm", SolidJpegMovie(512, 384, 1));
  // Expected values are fractions of the screen: a 640 x 480 movie on 800 x 600 is 0.8 wide, and
  // so is a 512 x 384 one on 640 x 480, centred at (1 - 0.8) / 2 = 0.1, as are 80 and 60 given on
  // 800 x 600. An enlarged movie still reports its own size, 640 / 1024 = 0.625. On 1280 x 1024,
  // 480 / 1024 = 0.46875, so y is (1 - 0.46875) / 2 = 0.265625.
  const struct {
    const char* file;
    std::uint16_t screenWidth, screenHeight;
    float x, y, width, height;
    float expectX, expectY, expectWidth, expectHeight;
    std::int32_t enlarge;
  } cases[] = {
      {"Movies\\Wide.hnm", 640, 480, -1, -1, 640, 480, 0, 0, 1, 1, 0},
      {"Movies\\Wide.hnm", 800, 600, -1, -1, 800, 600, 0, 0, 0.8f, 0.8f, 800},
      {"Movies\\Wide.hnm", 1024, 768, -1, -1, 1024, 768, 0, 0, 0.625f, 0.625f, 1024},
      {"Movies\\Small.hnm", 640, 480, -1, -1, 640, 480, 0.1f, 0.1f, 0.8f, 0.8f, 0},
      {"Movies\\Wide.hnm", 800, 600, 80, 60, 640, 480, 0.1f, 0.1f, 0.8f, 0.8f, 0},
      // No enlarger for 1280: the picture at its size, centred.
      {"Movies\\Wide.hnm", 1280, 1024, -1, -1, 1280, 1024, 0.25f, 0.265625f, 0.5f, 0.46875f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " on " << c.screenWidth);
    Screen(c.screenWidth, c.screenHeight);
    CVideoItem item;
    EXPECT_EQ(item.GetState(), CVideoItem::kNotCreated);
    ASSERT_TRUE(item.Create("Intro", kWindow, c.file, c.x, c.y, c.width, c.height, 1, 1));
    EXPECT_EQ(item.GetState(), CVideoItem::kIdle);
    EXPECT_NEAR(item.GetX(), c.expectX, 1e-6);
    EXPECT_NEAR(item.GetY(), c.expectY, 1e-6);
    EXPECT_FLOAT_EQ(item.GetWidth(), c.expectWidth);
    EXPECT_FLOAT_EQ(item.GetHeight(), c.expectHeight);
    EXPECT_EQ(item.GetMovie()->GetEnlargement(), c.enlarge);
    // A work texture exists exactly when the movie is enlarged, that is, on the 800 and 1024
    // screens.
    EXPECT_EQ(item.GetMovie()->GetWorkTexture().m_Pixels != nullptr, c.enlarge != 0);
  }
}

// Each refused Create leaves the item not created; Play on it then fails yet moves the state to
// finished, and Stop fails too.
TEST_F(VideoItemTest, RefusedArguments) {
  CVideoItem item;
  EXPECT_FALSE(item.Create("v", 0, "Movies\\A.hnm", -1, -1, 640, 480, 1, 1));
  EXPECT_FALSE(item.Create("v", kWindow, nullptr, -1, -1, 640, 480, 1, 1));
  EXPECT_FALSE(item.Create("v", kWindow, "Movies\\A.hnm", -1, -1, 0, 480, 1, 1));
  EXPECT_FALSE(item.Create("v", kWindow, "Movies\\A.hnm", -1, -1, 640, -1, 1, 1));
  EXPECT_EQ(item.GetState(), CVideoItem::kNotCreated);
  EXPECT_FALSE(item.Play());
  EXPECT_EQ(item.GetState(), CVideoItem::kFinished);
  EXPECT_FALSE(item.Stop());
}

TEST_F(VideoItemTest, MissingOrBrokenMovieEndsAtTheFirstPaint) {
  WriteData("Movies\\Broken.hnm", "HNM6 not a movie at all");
  for (const char* file : {"Movies\\None.hnm", "Movies\\Broken.hnm"}) {
    SCOPED_TRACE(file);
    m_Transitions->m_Kinds.clear();
    ClearLog();
    CVideoItem item;
    // Create and Play both succeed on a missing or unreadable file; the first update and paint end
    // the item, asking for a single closing transition.
    ASSERT_TRUE(item.Create("Intro", kWindow, file, -1, -1, 640, 480, 1, 1));
    EXPECT_EQ(item.GetFileName(), file);
    EXPECT_TRUE(item.Play());
    item.Update(40);
    item.OnPaint();
    EXPECT_EQ(item.GetState(), CVideoItem::kFinished);
    EXPECT_EQ(m_Transitions->m_Kinds, std::vector<std::int32_t>{CVideoItem::kClosingTransition});
  }
  // Checked once after both cases, so the line may come from either file.
  EXPECT_NE(Log().find("CHnmMovie::Open : error opening Hnm file"), std::string::npos) << Log();
}

// At a timing of 8 each of the three frames lasts 40 ms, one loop step each; the 20 steps bound
// the loop if the movie never ends. The subtitle runs from 30 ms to 1 s.
TEST_F(VideoItemTest, PlaysToTheEndWithBordersAndSubtitles) {
  WriteData("Movies\\Short.hnm", SolidJpegMovie(320, 240, 3));
  WriteData("Movies\\Short.srt", "1\r\n00:00:00,030 --> 00:00:01,000\r\nHello\r\n\r\n");
  // On the white screen the 320 x 240 picture is drawn centred with black borders, so (0, 0) turns
  // black and (320, 240) holds the picture.
  BackBuffer.Clear(0xFFFFFFFF);
  CVideoItem item;
  ASSERT_TRUE(item.Create("Intro", kWindow, "Movies\\Short.hnm", -1, -1, 640, 480, 1, 1));
  ASSERT_TRUE(item.SetSubTitles("Movies\\Short.srt", 1, nullptr));
  ASSERT_NE(item.GetSubTitleItem(), nullptr);
  ASSERT_TRUE(item.Play());
  int painted = 0;
  for (int i = 0; i < 20 && item.GetState() != CVideoItem::kFinished; ++i) {
    m_Clock.Advance(40);
    item.Update(40);
    item.OnPaint();
    if (item.GetState() == CVideoItem::kPlaying) ++painted;
  }
  EXPECT_EQ(item.GetState(), CVideoItem::kFinished);
  EXPECT_GE(painted, 3);
  EXPECT_EQ(m_Transitions->m_Kinds, std::vector<std::int32_t>{CVideoItem::kClosingTransition});
  EXPECT_EQ(Pixel(0, 0) & 0xFFFFFF, 0u);         // border
  const std::uint32_t middle = Pixel(320, 240);  // the picture: blue 200, green 90, red 30
  // JPEG loses some colour, so each channel may be up to 12 off.
  EXPECT_NEAR(int(middle & 0xFF), 200, 12);
  EXPECT_NEAR(int(middle >> 8 & 0xFF), 90, 12);
  EXPECT_NEAR(int(middle >> 16 & 0xFF), 30, 12);
  const auto texts = DrawnTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Hello"), texts.end());
  // After the end, Stop succeeds and returns the item to idle.
  EXPECT_TRUE(item.Stop());
  EXPECT_EQ(item.GetState(), CVideoItem::kIdle);
}

TEST_F(VideoItemTest, SubtitlesSwitchedOffDrawNothing) {
  WriteData("Movies\\Short.hnm", SolidJpegMovie(320, 240, 3));
  WriteData("Movies\\Short.srt", "1\r\n00:00:00,000 --> 00:00:01,000\r\nHello\r\n\r\n");
  CVideoItem item;
  // The 0 in the next-to-last argument of Create, where the other tests pass 1, keeps the
  // subtitles off: the file loads and its line starts at 0, yet no text is drawn.
  ASSERT_TRUE(item.Create("Intro", kWindow, "Movies\\Short.hnm", -1, -1, 640, 480, 0, 1));
  ASSERT_TRUE(item.SetSubTitles("Movies\\Short.srt", 1, nullptr));
  ASSERT_TRUE(item.Play());
  for (int i = 0; i < 20 && item.GetState() != CVideoItem::kFinished; ++i) {
    m_Clock.Advance(40);
    item.Update(40);
    item.OnPaint();
  }
  EXPECT_TRUE(DrawnTexts().empty());
}

}  // namespace
