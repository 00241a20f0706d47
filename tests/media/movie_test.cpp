/*
 * Exercises CHnmMovie end to end on HNM files that are built in memory and written to a scratch
 * directory: opening, playback state, volume, frame pacing against a manual clock, and drawing
 * into memory pixel buffers of several formats. SolidMovie builds one-colour frames in either
 * codec. ColourAt reads a target pixel back as 8-bit channels, and Close compares two colours with
 * a tolerance for codec loss and 16-bit rounding. The MovieTest fixture moves its clock 40 ms at a
 * time, one frame period at 25 frames a second, so frames arrive only when a test steps the clock.
 */
#include "media/movie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "framework/draw2d.h"
#include "framework/pixel_format.h"
#include "hnm/hnm_fixture.h"
#include "media/hnm/hnm_player.h"
#include "support/fake_engine.h"
#include "support/temp_dir.h"

namespace {

using namespace hnmtest;
using Morwen::CHnmMovie;

// Selects the frame chunk: "JP" chunks carry one JPEG each, "XV" chunks carry what one
// CHnmVideoEncoder produced for the frame.
enum class Codec { kJpeg, kMpeg4 };

// One solid picture per frame, in the given codec.
std::string SolidMovie(Codec codec, int width, int height, const std::vector<Colour>& colours) {
  std::vector<std::string> frames;
  // The encoder is created only for MPEG-4 and reused for every frame of the movie; JPEG frames
  // never touch it.
  CHnmVideoEncoder encoder;
  if (codec == Codec::kMpeg4) {
    EXPECT_TRUE(encoder.Create(width, height));
  }
  for (const Colour& c : colours) {
    if (codec == Codec::kJpeg) {
      frames.push_back(BuildHnmFrame(BuildHnmChunk("JP", 0, SolidJpeg(width, height, c))));
    } else {
      // SolidBgra gives 4 bytes a pixel, so a row is width * 4 bytes, the stride Encode is handed.
      const auto pixels = SolidBgra(width, height, c);
      frames.push_back(
          BuildHnmFrame(BuildHnmChunk("XV", 0, encoder.Encode(pixels.data(), width * 4))));
    }
  }
  HnmHeaderFields fields;
  fields.width = static_cast<std::uint16_t>(width);
  fields.height = static_cast<std::uint16_t>(height);
  // frameCount is a 16-bit field, so the colour count is truncated past 65535.
  fields.frameCount = static_cast<std::uint16_t>(colours.size());
  fields.timing = 8;  // 25 frames a second
  return BuildHnmMovie(fields, frames);
}

// A pixel of a 32-bit, 5:6:5 or 5:5:5 buffer as 8-bit channels.
Colour ColourAt(const CPixelBuffer& buffer, int x, int y) {
  const std::uint8_t* p = buffer.PixelAddress(x, y);
  // A 32-bit pixel is read as its first three bytes, blue, green and red, which is Colour's field
  // order.
  if (buffer.m_Format.m_BitsPerPixel == 32) return {p[0], p[1], p[2]};
  std::uint16_t v;
  // Copied rather than cast so a 16-bit read needs no alignment of the pixel address.
  std::memcpy(&v, p, 2);
  // A green mask of 0x7e0 marks 5:6:5, where green has six bits and red starts at bit 11; anything
  // else is read as 5:5:5 with red at bit 10.
  const bool wide = buffer.m_Format.m_GreenMask == 0x7e0;
  // Channels are shifted up without filling their low bits, so full white in 5:6:5 reads back as
  // 248,252,248.
  return {std::uint8_t((v & 0x1f) << 3),
          std::uint8_t(wide ? (v >> 5 & 0x3f) << 2 : (v >> 5 & 0x1f) << 3),
          std::uint8_t((v >> (wide ? 11 : 10) & 0x1f) << 3)};
}

// A default tolerance of 20 covers codec loss plus the up to 7 a 5-bit channel loses on the way
// back up.
bool Close(Colour a, Colour b, int tolerance = 20) {
  return Near(a.blue, b.blue, tolerance) && Near(a.green, b.green, tolerance) &&
         Near(a.red, b.red, tolerance);
}

// Prints blue, green, red, the order ColourAt fills, for failure messages.
std::string Text(Colour c) {
  return std::to_string(c.blue) + "," + std::to_string(c.green) + "," + std::to_string(c.red);
}

class MovieTest : public ::testing::Test {
 protected:
  // The counter gives each call its own file name within the test's directory.
  std::string WriteMovie(const std::string& data) {
    return m_Dir.Write("movie" + std::to_string(m_Count++) + ".hnm", data).string();
  }

  // Opens and plays the movie, and waits for its first frame.
  void Start(CHnmMovie& movie, const std::string& data) {
    // Open's result needs no check here: a file that fails to open throws, as
    // MissingFileThrowsAndStaysClosed shows.
    movie.Open(WriteMovie(data).c_str());
    ASSERT_EQ(movie.Play(), kHnmOk);
    ASSERT_TRUE(NextFrame(movie));
  }

  // The player's timer skips its first tick: a frame comes within two.
  bool NextFrame(CHnmMovie& movie) {
    // Three steps of 40 ms are one more than the two ticks the first frame can take; the loop
    // stops as soon as a frame is ready.
    for (int i = 0; i < 3 && !movie.IsFrameReady(); ++i) {
      m_Clock.Advance(40);
      movie.WaitFrame();
    }
    return movie.IsFrameReady();
  }

  platform::ManualClock m_Clock;
  testsupport::TempDir m_Dir;
  int m_Count = 0;
};

// A failed Open throws CMovieException with a fixed message and leaves the movie with no surface
// and no player.
TEST_F(MovieTest, MissingFileThrowsAndStaysClosed) {
  CHnmMovie movie;
  try {
    movie.Open((m_Dir / "none.hnm").c_str());
    FAIL() << "no exception";
  } catch (const Morwen::CMovieException& e) {
    EXPECT_STREQ(e.what(), "CHnmMovie::Open : error opening Hnm file");
  }
  EXPECT_EQ(movie.GetSurface(), nullptr);
  EXPECT_EQ(movie.GetPlayer(), nullptr);
  // No frame rate: no time and no length, never a division by zero.
  EXPECT_EQ(movie.GetCurTime(), 0.0f);
  EXPECT_EQ(movie.GetLength(), 0.0f);
  movie.Close();
  EXPECT_EQ(movie.GetState(), Morwen::kMovieStopped);
  // SoundTrack throws without a player, yet the requested track number is what GetSoundTrack
  // answers afterwards.
  EXPECT_THROW(movie.SoundTrack(2), Morwen::CHnmMovieException);
  EXPECT_EQ(movie.GetSoundTrack(), 2);
}

TEST_F(MovieTest, OpenPlayAndTheTextureRectangle) {
  CHnmMovie movie;
  movie.Open(WriteMovie(SolidMovie(Codec::kJpeg, 640, 480, {ColourOf(1)})).c_str());
  EXPECT_EQ(movie.GetWidth(), 640);
  EXPECT_EQ(movie.GetHeight(), 480);
  EXPECT_EQ(movie.GetNbFrames(), 1);
  // A timing of 8 gives 25 frames a second, so the single frame lasts 1 / 25 = 0.04 s.
  EXPECT_FLOAT_EQ(movie.GetFrameRate(), 25.0f);
  EXPECT_FLOAT_EQ(movie.GetLength(), 0.04f);
  ASSERT_NE(movie.GetSurface(), nullptr);
  // The surface is 32-bit A8R8G8B8 right after Open, before any frame is decoded.
  EXPECT_EQ(movie.GetSurface()->m_Format, CPixelFormat(kPixelFormatA8R8G8B8));
  EXPECT_EQ(movie.Play(), kHnmOk);
  EXPECT_EQ(movie.GetState(), Morwen::kMoviePlaying);
  Morwen::MovieTexRect rect;
  movie.GetTexRect(rect);
  EXPECT_FLOAT_EQ(rect.left, 0.0f);
  EXPECT_FLOAT_EQ(rect.top, 0.0f);
  // The rectangle ends at 640 / 1024 = 0.625 and 480 / 512 = 0.9375, the share of its texture that
  // the picture fills.
  EXPECT_FLOAT_EQ(rect.right, 0.625f);
  EXPECT_FLOAT_EQ(rect.bottom, 0.9375f);
}

TEST_F(MovieTest, VolumeStopAndPause) {
  CHnmMovie movie;
  movie.Open(WriteMovie(SolidMovie(Codec::kJpeg, 16, 16, {ColourOf(0), ColourOf(1)})).c_str());
  EXPECT_TRUE(movie.SetVolume(0.5f));
  // SetVolume maps 0..1 onto the player's 0..100.
  EXPECT_EQ(movie.GetPlayer()->GetVolume(), 50);
  EXPECT_TRUE(movie.SetVolume(1.0f));
  EXPECT_EQ(movie.GetPlayer()->GetVolume(), 100);
  // 1.5 is refused, yet GetVolume still answers the requested value.
  EXPECT_FALSE(movie.SetVolume(1.5f));
  EXPECT_FLOAT_EQ(movie.GetVolume(), 1.5f);

  // Stop answers 1 when nothing plays and 0 when it did stop playback.
  EXPECT_EQ(movie.Stop(), 1);  // not playing yet
  ASSERT_EQ(movie.Play(), kHnmOk);
  movie.Pause(true);
  EXPECT_EQ(movie.GetState(), Morwen::kMoviePaused);
  movie.Pause(false);
  EXPECT_EQ(movie.GetState(), Morwen::kMoviePlaying);
  EXPECT_EQ(movie.Stop(), 0);
  EXPECT_EQ(movie.GetState(), Morwen::kMovieStopped);
  // Stopping closes the player but keeps the movie's surface.
  EXPECT_FALSE(movie.GetPlayer()->IsOpen());
  EXPECT_EQ(movie.Stop(), 1);
  EXPECT_NE(movie.GetSurface(), nullptr);  // kept until Close
  movie.Close();
  EXPECT_EQ(movie.GetSurface(), nullptr);
  // Close puts the volume back to 1.0.
  EXPECT_FLOAT_EQ(movie.GetVolume(), 1.0f);
}

TEST_F(MovieTest, DrawsOncePerFrame) {
  CHnmMovie movie;
  const Colour colour = ColourOf(2);
  movie.Open(WriteMovie(SolidMovie(Codec::kJpeg, 16, 16, {colour, colour})).c_str());
  ASSERT_EQ(movie.Play(), kHnmOk);
  CMemoryPixelBuffer target(16, 16, CPixelFormat(kPixelFormatA8R8G8B8));
  // Before the first frame Draw answers 0 and writes nothing; the target starts zeroed.
  EXPECT_EQ(movie.Draw(target, CPixelRect(0, 0, 15, 15), false), 0);  // no frame yet
  EXPECT_EQ(target.m_Pixels[0], 0);

  ASSERT_TRUE(NextFrame(movie));
  // The first frame counts as frame 1, so its time is 1 × 0.04 s.
  EXPECT_EQ(movie.GetCurFrame(), 1);
  EXPECT_FLOAT_EQ(movie.GetCurTime(), 0.04f);
  movie.Draw(target, CPixelRect(0, 0, 15, 15), false);
  EXPECT_TRUE(Close(ColourAt(target, 8, 8), colour)) << Text(ColourAt(target, 8, 8));
  std::memset(target.m_Pixels, 0, 16 * 16 * 4);
  movie.Draw(target, CPixelRect(0, 0, 15, 15), false);
  // Byte 8 * 64 + 32 is the first byte of pixel (8, 8): a row is 16 × 4 = 64 bytes and the pixel
  // starts 8 × 4 = 32 bytes in.
  EXPECT_EQ(target.m_Pixels[8 * 64 + 32], 0);  // the same frame is not drawn twice
}

TEST_F(MovieTest, WaitFrameIsBoundedAndStopsAtTheEnd) {
  CHnmMovie movie;
  movie.Open(WriteMovie(SolidMovie(Codec::kJpeg, 16, 16, {ColourOf(0), ColourOf(1)})).c_str());
  ASSERT_EQ(movie.Play(), kHnmOk);
  movie.WaitFrame();  // the clock does not move: no frame, but it returns
  EXPECT_FALSE(movie.IsFrameReady());
  EXPECT_EQ(movie.GetState(), Morwen::kMoviePlaying);

  // The cap of 200 steps keeps a movie that never stops from hanging the test; two frames need
  // only a few.
  for (int i = 0; i < 200 && movie.GetState() == Morwen::kMoviePlaying; ++i) {
    m_Clock.Advance(40);
    movie.WaitFrame();
  }
  EXPECT_EQ(movie.GetState(), Morwen::kMovieStopped);
  EXPECT_EQ(movie.GetCurFrame(), 2);
}

// A frame is ready when the movie stops, and again when it closes: the player's decoder and
// picture are gone, so nothing is drawn, not even the borders.
TEST_F(MovieTest, AStoppedOrClosedMovieDrawsNothing) {
  for (Codec codec : {Codec::kJpeg, Codec::kMpeg4}) {
    CHnmMovie movie;
    Start(movie, SolidMovie(codec, 16, 16, {ColourOf(1), ColourOf(2)}));
    CMemoryPixelBuffer target(32, 32, CPixelFormat(kPixelFormatA8R8G8B8));
    // Filling with 0x5a and keeping a copy makes any write, picture or border, visible.
    std::memset(target.m_Pixels, 0x5a, 32 * 32 * 4);
    const std::vector<std::uint8_t> before(target.m_Pixels, target.m_Pixels + 32 * 32 * 4);
    const auto unchanged = [&] {
      return std::equal(before.begin(), before.end(), target.m_Pixels);
    };

    ASSERT_EQ(movie.Stop(), 0);
    // The frame is still marked ready after Stop, so Draw's refusal is not just a lack of frames.
    ASSERT_TRUE(movie.IsFrameReady());
    EXPECT_EQ(movie.Draw(target, CPixelRect(8, 8, 23, 23), true), 0) << int(codec);
    EXPECT_TRUE(unchanged()) << int(codec);

    movie.Close();
    EXPECT_EQ(movie.Draw(target, CPixelRect(8, 8, 23, 23), true), 0) << int(codec);
    EXPECT_TRUE(unchanged()) << int(codec);
    // Once closed, Play and both directions of Pause answer kHnmOpenRefused.
    EXPECT_EQ(movie.Play(), kHnmOpenRefused) << int(codec);
    EXPECT_EQ(movie.Pause(true), kHnmOpenRefused) << int(codec);
    EXPECT_EQ(movie.Pause(false), kHnmOpenRefused) << int(codec);
    EXPECT_EQ(movie.GetState(), Morwen::kMovieStopped) << int(codec);
  }
}

// The borders reach the screen's edge, the target's while the engine knows no screen; beyond
// the screen the target keeps what it had.
TEST_F(MovieTest, BordersAroundTheCentredPicture) {
  // A screen size of 0 means no engine, so the target's own 800 × 600 stands for the screen; the
  // second case has a target larger than its screen.
  const struct {
    const char* what;
    std::uint16_t screenWidth, screenHeight;  // 0: no engine
    int targetWidth, targetHeight;
  } screens[] = {{"no engine", 0, 0, 800, 600}, {"an 800 x 600 screen", 800, 600, 1000, 700}};
  for (const auto& s : screens) {
    SCOPED_TRACE(s.what);
    // The engine exists only within its iteration and only when a screen size is given.
    std::optional<testsupport::CFakeEngine> engine;
    if (s.screenWidth != 0) {
      engine.emplace();
      engine->m_Display.m_ScreenWidth = s.screenWidth;
      engine->m_Display.m_ScreenHeight = s.screenHeight;
    }
    CHnmMovie movie;
    const Colour colour{200, 60, 120};
    // The 640 × 480 picture is centred in an 800 × 600 area: (800 − 640) / 2 = 80 and (600 − 480)
    // / 2 = 60, so it spans 80..719 and 60..539, the rectangle Draw is given.
    Start(movie, SolidMovie(Codec::kJpeg, 640, 480, {colour}));
    CMemoryPixelBuffer target(s.targetWidth, s.targetHeight, CPixelFormat(kPixelFormatA8R8G8B8));
    // White makes visible every pixel that Draw leaves alone.
    FillRect(target, target.Bounds(), 0xffffffff);
    movie.Draw(target, CPixelRect(80, 60, 719, 539), true);

    const Colour black{0, 0, 0}, white{255, 255, 255};
    struct Probe {
      int x, y;
      Colour expected;
    };
    // Probes sit on both sides of each picture edge, 79 / 80, 719 / 720, 539 / 540, and on the
    // screen's corners.
    std::vector<Probe> probes = {{0, 0, black},      {799, 59, black},  {400, 60, colour},
                                 {400, 539, colour}, {400, 540, black}, {799, 599, black},
                                 {79, 300, black},   {80, 300, colour}, {719, 300, colour},
                                 {720, 300, black},  {0, 539, black},   {400, 300, colour}};
    // Only the 1000 × 700 target has pixels past the 800 × 600 screen, and these must stay white.
    if (s.targetWidth > 800) {
      probes.insert(probes.end(),
                    {{800, 30, white}, {900, 300, white}, {400, 600, white}, {999, 699, white}});
    }
    for (const Probe& p : probes) {
      // A tighter tolerance of 12 suffices here, since the target is 32-bit and nothing is rounded
      // to 5 or 6 bits.
      EXPECT_TRUE(Close(ColourAt(target, p.x, p.y), p.expected, 12))
          << p.x << "," << p.y << ": " << Text(ColourAt(target, p.x, p.y));
    }
  }
}

// enlarge is the requested enlargement; width and height are what a test expects the drawn picture
// to measure.
struct LayoutCase {
  Codec codec;
  std::uint32_t format;
  std::int32_t enlarge;
  int width, height;  // of the drawn picture
};

class MovieLayoutTest : public MovieTest, public testing::WithParamInterface<LayoutCase> {};

// Each green layout and codec, at its size and enlarged: the picture covers exactly its area.
TEST_P(MovieLayoutTest, PictureCoversItsArea) {
  const LayoutCase& c = GetParam();
  CHnmMovie movie;
  const Colour colour{40, 170, 220};
  Start(movie, SolidMovie(c.codec, 640, 480, {colour}));
  movie.SetEnlargement(c.enlarge);
  // An 1100 × 800 target is larger than every expected size, so the pixels just past the picture
  // lie inside it and must stay zero.
  CMemoryPixelBuffer target(1100, 800, CPixelFormat(c.format));
  movie.Draw(target, CPixelRect(0, 0, 1099, 799), false);
  const Colour none{0, 0, 0};
  // Corners and centre must show the colour; the first pixel past the right edge and the one below
  // the bottom edge must not.
  const struct {
    int x, y;
    Colour expected;
  } probes[] = {{0, 0, colour},
                {c.width / 2, c.height / 2, colour},
                {c.width - 1, c.height - 1, colour},
                {c.width, 0, none},
                {0, c.height, none}};
  for (const auto& p : probes) {
    EXPECT_TRUE(Close(ColourAt(target, p.x, p.y), p.expected))
        << p.x << "," << p.y << ": " << Text(ColourAt(target, p.x, p.y));
  }
}

std::vector<LayoutCase> LayoutCases() {
  std::vector<LayoutCase> cases;
  for (Codec codec : {Codec::kJpeg, Codec::kMpeg4}) {
    // One 32-bit layout and the two 16-bit green layouts ColourAt tells apart.
    for (std::uint32_t format : {kPixelFormatA8R8G8B8, kPixelFormatR5G6B5, kPixelFormatR5G5B5}) {
      cases.push_back({codec, format, 0, 640, 480});
      cases.push_back({codec, format, 800, 800, 600});
      cases.push_back({codec, format, 1024, 1024, 768});
      cases.push_back({codec, format, 1280, 640, 480});  // no enlarger: drawn at its size
    }
  }
  return cases;
}

// Two codecs × three formats × four enlargements make 24 cases.
INSTANTIATE_TEST_SUITE_P(Layouts, MovieLayoutTest, testing::ValuesIn(LayoutCases()));

TEST_F(MovieTest, EnlargementThatDoesNotFitDrawsAtSize) {
  CHnmMovie movie;
  const Colour colour{40, 170, 220};
  Start(movie, SolidMovie(Codec::kJpeg, 640, 480, {colour}));
  // 1024 × 768 cannot fit the 800 × 600 target, so the picture keeps 640 × 480: (639, 479) has the
  // colour and (640, 0) stays black.
  movie.SetEnlargement(1024);
  CMemoryPixelBuffer target(800, 600, CPixelFormat(kPixelFormatR5G6B5));
  movie.Draw(target, CPixelRect(0, 0, 799, 599), false);
  EXPECT_TRUE(Close(ColourAt(target, 639, 479), colour));
  EXPECT_TRUE(Close(ColourAt(target, 640, 0), {0, 0, 0}));
}

// Targets no layout matches: a 24-bit target with a 32-bit target's green, a palette target, a
// 4-bit green. Nothing is written, at size or enlarged.
TEST_F(MovieTest, ATargetWithoutALayoutIsLeftAsItWas) {
  for (Codec codec : {Codec::kJpeg, Codec::kMpeg4}) {
    const std::string data = SolidMovie(codec, 640, 480, {ColourOf(4)});
    for (std::uint32_t format : {kPixelFormatR8G8B8, kPixelFormatPalette8, kPixelFormatA4R4G4B4}) {
      for (std::int32_t enlarge : {0, 800, 1024}) {
        CHnmMovie movie;
        Start(movie, data);
        movie.SetEnlargement(enlarge);
        CMemoryPixelBuffer target(1100, 800, CPixelFormat(format));
        // The byte count is pitch × 800 rows × bytes per pixel, all of which the fill and the
        // check cover.
        const std::size_t bytes = std::size_t(target.m_Pitch) * 800 * target.BytesPerPixel();
        std::memset(target.m_Pixels, 0x5a, bytes);
        EXPECT_EQ(movie.Draw(target, CPixelRect(0, 0, 1099, 799), false), 0);
        EXPECT_TRUE(std::all_of(target.m_Pixels, target.m_Pixels + bytes,
                                [](std::uint8_t b) { return b == 0x5a; }))
            << int(codec) << " " << format << " enlarged to " << enlarge;
      }
    }
  }
}

// The enlargers work from a copy of the picture in the target's layout: a target of another
// format gets a copy of its own, and pixels of its own.
TEST_F(MovieTest, EnlargingIntoATargetOfAnotherFormatRemakesTheWorkCopy) {
  for (Codec codec : {Codec::kJpeg, Codec::kMpeg4}) {
    CHnmMovie movie;
    const Colour colour{40, 170, 220};
    // Three frames, one for each target format, because a frame already drawn is not drawn again.
    Start(movie, SolidMovie(codec, 640, 480, {colour, colour, colour}));
    movie.SetEnlargement(1024);
    const std::uint32_t formats[] = {kPixelFormatR5G6B5, kPixelFormatA8R8G8B8, kPixelFormatR5G5B5};
    for (const std::uint32_t format : formats) {
      // Every format after the first waits for a fresh frame before its draw.
      if (format != formats[0]) {
        ASSERT_TRUE(NextFrame(movie)) << int(codec) << " " << format;
      }
      CMemoryPixelBuffer target(1100, 800, CPixelFormat(format));
      movie.Draw(target, CPixelRect(0, 0, 1099, 799), false);
      // The work copy takes the format of the target just drawn into.
      EXPECT_EQ(movie.GetWorkTexture().m_Format, target.m_Format) << int(codec) << " " << format;
      const struct {
        int x, y;
        Colour expected;
      } probes[] = {{0, 0, colour}, {1023, 767, colour}, {512, 384, colour}, {1024, 0, {0, 0, 0}}};
      for (const auto& p : probes) {
        EXPECT_TRUE(Close(ColourAt(target, p.x, p.y), p.expected))
            << int(codec) << " " << format << " at " << p.x << "," << p.y << ": "
            << Text(ColourAt(target, p.x, p.y));
      }
    }
  }
}

TEST_F(MovieTest, PictureClippedToTheTarget) {
  for (Codec codec : {Codec::kJpeg, Codec::kMpeg4}) {
    for (std::uint32_t format : {kPixelFormatA8R8G8B8, kPixelFormatR5G6B5}) {
      CHnmMovie movie;
      const Colour colour = ColourOf(3);
      // The 64 × 48 picture at (8, 6) would reach (71, 53), past the 40 × 30 target; only 32 × 24
      // of it lands, ending on the target's last pixel (39, 29).
      Start(movie, SolidMovie(codec, 64, 48, {colour}));
      CMemoryPixelBuffer target(40, 30, CPixelFormat(format));
      movie.Draw(target, CPixelRect(8, 6, 71, 53), false);
      EXPECT_TRUE(Close(ColourAt(target, 39, 29), colour))
          << int(codec) << " " << format << ": " << Text(ColourAt(target, 39, 29)) << " for "
          << Text(colour);
      // (7, 5) lies just above and left of the picture and must stay untouched.
      EXPECT_TRUE(Close(ColourAt(target, 7, 5), {0, 0, 0}));
    }
  }
}

}  // namespace
