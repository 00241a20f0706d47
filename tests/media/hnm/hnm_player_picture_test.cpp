/*
 * Drives the player's picture path from a movie in memory to a target. Each movie is built from
 * JPEG ("JP") and MPEG-4 ("XV") chunks, opened through the PlayerTest fixture with a pixel type,
 * then played onto a memory buffer or a framework surface and advanced with the fixture's ticks.
 * The tests cover which decoder wins when both chunks are present, conversion to each pixel type,
 * the rows and planes given out for type none, and frames that do not match the header's size.
 * They also cover alpha chunks routed through the hook, surface output with clipping and offsets,
 * and enlargement to 800 or 1024.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/directdraw_surface.h"
#include "framework/pixel_format.h"
#include "hnm_fixture.h"
#include "media/hnm/hnm_player.h"
#include "platform/display/surface_system.h"

namespace {

using namespace hnmtest;

// A movie of the given frames' chunks under a header of the given size.
std::string MovieOf(int width, int height, const std::vector<std::string>& chunks,
                    bool jpegRgb = false) {
  // Each chunk string becomes one frame. The header takes the size, the frame count and a timing
  // of 8; jpegRgb sets the header's colour order for JPEG rows.
  std::vector<std::string> frames;
  for (const std::string& c : chunks) frames.push_back(BuildHnmFrame(c));
  HnmHeaderFields fields;
  fields.width = static_cast<std::uint16_t>(width);
  fields.height = static_cast<std::uint16_t>(height);
  fields.frameCount = static_cast<std::uint16_t>(chunks.size());
  fields.timing = 8;
  fields.jpegRgb = jpegRgb;
  return BuildHnmMovie(fields, frames);
}

// "XV" payloads of solid pictures, one encoder per movie.
std::vector<std::string> Mpeg4Frames(int width, int height, const std::vector<Colour>& colours) {
  // A single encoder serves all frames of a movie, so later payloads can depend on earlier ones,
  // and the frames must be played in this order.
  CHnmVideoEncoder encoder;
  EXPECT_TRUE(encoder.Create(width, height));
  std::vector<std::string> out;
  for (const Colour& c : colours) {
    const auto pixels = SolidBgra(width, height, c);
    out.push_back(encoder.Encode(pixels.data(), std::size_t(width) * 4));
  }
  return out;
}

std::uint16_t Pack565(Colour c) {
  // Each 8-bit channel is truncated to its top 5, 6 and 5 bits.
  return static_cast<std::uint16_t>((c.red >> 3) << 11 | (c.green >> 2) << 5 | c.blue >> 3);
}
std::uint16_t Pack555(Colour c) {
  return static_cast<std::uint16_t>((c.red >> 3) << 10 | (c.green >> 3) << 5 | c.blue >> 3);
}

// Channel distance of two 16-bit pixels in 8-bit units.
int Distance16(std::uint16_t a, std::uint16_t b, bool wideGreen) {
  // Each channel is shifted back to an 8-bit scale (a 5-bit value by 3, a 6-bit green by 2), so
  // one tolerance works for both layouts. The widest channel difference is returned.
  const int greenBits = wideGreen ? 6 : 5;
  const int blueShift = 0, greenShift = 5, redShift = wideGreen ? 11 : 10;
  auto channel = [](std::uint16_t p, int shift, int bits) {
    return ((p >> shift) & ((1 << bits) - 1)) << (8 - bits);
  };
  return std::max({std::abs(channel(a, blueShift, 5) - channel(b, blueShift, 5)),
                   std::abs(channel(a, greenShift, greenBits) - channel(b, greenShift, greenBits)),
                   std::abs(channel(a, redShift, 5) - channel(b, redShift, 5))});
}

class HnmPictures : public PlayerTest {
 protected:
  // One extra tick is needed because the first tick after a start is skipped; Tick(1 + frames)
  // therefore shows exactly that many frames.
  void PlayFrames(void* target, int frames, std::int32_t mode = kHnmOutputMemory) {
    ASSERT_EQ(m_Player.Play(target, mode, nullptr, 16), kHnmOk);
    Tick(1 + frames);
  }
};

TEST_F(HnmPictures, Mpeg4IsChosenOverJpeg) {
  const Colour red{10, 20, 230}, blue{230, 20, 10};
  const auto xv = Mpeg4Frames(64, 48, {red});
  const std::string frame =
      BuildHnmChunk("JP", 0, SolidJpeg(64, 48, blue)) + BuildHnmChunk("XV", 0, xv[0]);
  ASSERT_EQ(OpenMemory(MovieOf(64, 48, {frame}), hnm::kPixel32), kHnmOk);
  std::vector<std::uint8_t> pixels(64 * 48 * 4, 0);
  PlayFrames(pixels.data(), 1);
  EXPECT_TRUE(Near(pixels[0], red.blue, 12)) << int(pixels[0]);
  EXPECT_TRUE(Near(pixels[2], red.red, 12)) << int(pixels[2]);
}

TEST_F(HnmPictures, Mpeg4PixelTypesWithinTolerance) {
  const Colour colour{60, 140, 200};
  const auto xv = Mpeg4Frames(64, 48, {colour});
  // The same XV payload is reopened for each pixel type. The player is closed at the end of each
  // pass so the next OpenMemory succeeds.
  for (std::int32_t type : {hnm::kPixel32, hnm::kPixel555, hnm::kPixel565}) {
    ASSERT_EQ(OpenMemory(MovieOf(64, 48, {BuildHnmChunk("XV", 0, xv[0])}), type), kHnmOk);
    std::vector<std::uint8_t> pixels(64 * 48 * 4, 0);
    PlayFrames(pixels.data(), 1);
    // Row 24, column 32 is the centre of the 64 x 48 picture, away from any block edge.
    const std::size_t middle = 24 * 64 + 32;
    if (type == hnm::kPixel32) {
      EXPECT_TRUE(Near(pixels[middle * 4], colour.blue, 12));
      EXPECT_TRUE(Near(pixels[middle * 4 + 1], colour.green, 12));
      EXPECT_TRUE(Near(pixels[middle * 4 + 2], colour.red, 12));
    } else {
      std::uint16_t shown;
      std::memcpy(&shown, &pixels[middle * 2], 2);
      const bool wide = type == hnm::kPixel565;
      // A 16-bit target holds the pixel in its first two bytes at middle * 2. The tolerance of 16
      // on an 8-bit scale allows for coding loss plus truncation.
      EXPECT_LE(Distance16(shown, wide ? Pack565(colour) : Pack555(colour), wide), 16) << type;
    }
    m_Player.Close();
  }
}

TEST_F(HnmPictures, PixelTypeNoneLeavesTheTargetAndHandsOutThePlanes) {
  const Colour grey{128, 128, 128};
  const auto xv = Mpeg4Frames(64, 48, {grey});
  ASSERT_EQ(OpenMemory(MovieOf(64, 48, {BuildHnmChunk("XV", 0, xv[0])}), hnm::kPixelNone), kHnmOk);
  // Type none reports 0 bytes per pixel. The player leaves the target alone, and the decoded
  // planes must be read through GetDecoderImage.
  EXPECT_EQ(m_Player.GetBytesPerPixel(), 0);
  std::vector<std::uint8_t> target(64 * 48 * 4, 0x5a);
  PlayFrames(target.data(), 1);
  EXPECT_EQ(target, std::vector<std::uint8_t>(64 * 48 * 4, 0x5a));
  const platform::Mpeg4Image& image = m_Player.GetDecoderImage();
  ASSERT_NE(image.m_Planes[0], nullptr);
  ASSERT_NE(image.m_Planes[1], nullptr);
  ASSERT_NE(image.m_Planes[2], nullptr);
  EXPECT_GE(image.m_Strides[0], 64);
  // The chroma planes are half as wide as the 64-pixel luma plane, so their stride is at least 32.
  EXPECT_GE(image.m_Strides[1], 32);
  const auto* y = static_cast<const std::uint8_t*>(image.m_Planes[0]);
  const auto* u = static_cast<const std::uint8_t*>(image.m_Planes[1]);
  const auto* v = static_cast<const std::uint8_t*>(image.m_Planes[2]);
  // Studio-range luma of mid grey, neutral chroma.
  EXPECT_TRUE(Near(y[20 * image.m_Strides[0] + 30], 126, 6));
  EXPECT_TRUE(Near(u[10 * image.m_Strides[1] + 15], 128, 6));
  EXPECT_TRUE(Near(v[10 * image.m_Strides[1] + 15], 128, 6));
}

TEST_F(HnmPictures, JpegRowsInTheHeadersColourOrder) {
  const Colour colour{30, 90, 210};
  for (bool rgb : {false, true}) {
    // With type none a JPEG frame is written as 3-byte rows. The header's jpegRgb flag decides
    // whether red or blue comes first.
    ASSERT_EQ(OpenMemory(MovieOf(16, 16, {BuildHnmChunk("JP", 0, SolidJpeg(16, 16, colour))}, rgb),
                         hnm::kPixelNone),
              kHnmOk);
    std::vector<std::uint8_t> rows(16 * 16 * 3, 0);
    PlayFrames(rows.data(), 1);
    EXPECT_TRUE(Near(rows[0], rgb ? colour.red : colour.blue)) << rgb;
    EXPECT_TRUE(Near(rows[1], colour.green)) << rgb;
    EXPECT_TRUE(Near(rows[2], rgb ? colour.blue : colour.red)) << rgb;
    m_Player.Close();
  }
}

TEST_F(HnmPictures, JpegConvertedToSixteenBitTypes) {
  const Colour colour{30, 90, 210};
  for (std::int32_t type : {hnm::kPixel555, hnm::kPixel565}) {
    ASSERT_EQ(
        OpenMemory(MovieOf(16, 16, {BuildHnmChunk("JP", 0, SolidJpeg(16, 16, colour))}), type),
        kHnmOk);
    std::vector<std::uint16_t> pixels(16 * 16, 0);
    PlayFrames(pixels.data(), 1);
    const bool wide = type == hnm::kPixel565;
    // pixels[255] is the last pixel of the 16 x 16 picture.
    EXPECT_LE(Distance16(pixels[255], wide ? Pack565(colour) : Pack555(colour), wide), 8) << type;
    m_Player.Close();
  }
}

TEST_F(HnmPictures, MismatchedFramesLeaveTheTargetAsItWas) {
  const Colour first{200, 100, 50}, other{10, 10, 10};
  const auto xvLarge = Mpeg4Frames(64, 48, {other});
  // Only frame 0 matches the header's 16 x 16. Frame 1 is 32 x 16 JPEG, frame 2 is a 64 x 48
  // MPEG-4 picture, and frame 3 is not a picture at all.
  const std::vector<std::string> frames = {
      BuildHnmChunk("JP", 0, SolidJpeg(16, 16, first)),
      BuildHnmChunk("JP", 0, SolidJpeg(32, 16, other)),
      BuildHnmChunk("XV", 0, xvLarge[0]),
      BuildHnmChunk("JP", 0, "not a picture"),
  };
  ASSERT_EQ(OpenMemory(MovieOf(16, 16, frames), hnm::kPixel32), kHnmOk);
  std::vector<std::uint8_t> pixels(16 * 16 * 4, 0);
  ASSERT_EQ(m_Player.Play(pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmOk);
  // Two ticks show frame 0. The next three ticks play the three mismatched frames, and each must
  // leave the picture and the error code as they were.
  Tick(2);
  const std::vector<std::uint8_t> shown = pixels;
  EXPECT_TRUE(Near(shown[0], first.blue));
  Tick(3);
  EXPECT_EQ(pixels, shown);
  EXPECT_EQ(m_Player.GetError(), kHnmOk);
  m_Player.Close();

  // With pixel type "none" the decoder image of a mismatched frame has no planes.
  ASSERT_EQ(OpenMemory(MovieOf(16, 16, {BuildHnmChunk("XV", 0, xvLarge[0])}), hnm::kPixelNone),
            kHnmOk);
  PlayFrames(pixels.data(), 1);
  EXPECT_EQ(m_Player.GetDecoderImage().m_Planes[0], nullptr);
}

TEST_F(HnmPictures, FrameWithoutPictureIsErrorFour) {
  // Frame 0 has only an unknown "ZZ" chunk and so no picture. Frame 1 has a JPEG, and playing it
  // clears the error again.
  ASSERT_EQ(OpenMemory(MovieOf(16, 16,
                               {BuildHnmChunk("ZZ", 0, "none"),
                                BuildHnmChunk("JP", 0, SolidJpeg(16, 16, {1, 2, 3}))}),
                       hnm::kPixel32),
            kHnmOk);
  std::vector<std::uint8_t> pixels(16 * 16 * 4, 0);
  ASSERT_EQ(m_Player.Play(pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmOk);
  Tick(2);
  EXPECT_EQ(m_Player.GetError(), kHnmNoPicture);
  Tick();
  EXPECT_EQ(m_Player.GetError(), kHnmOk);  // a failure of that frame only
}

// The hook records the phase of each call. m_Background is the 565 value it paints in phase 0.
struct HookLog {
  std::vector<int> m_Phases;
  std::uint16_t m_Background = 0;
};

// The hook's arguments are the player's buffer, the call's phase, a pitch to write to, and the
// user value given to SetAlphaHook.
void PaintBackground(std::uint8_t* buffer, std::int32_t phase, std::int32_t* pitch,
                     std::intptr_t user) {
  auto* log = reinterpret_cast<HookLog*>(user);
  log->m_Phases.push_back(phase);
  if (phase == 0) {
    // In phase 0 the whole 16 x 16 buffer of 2-byte pixels is filled with the background before
    // the alpha runs are applied.
    for (int i = 0; i < 16 * 16; ++i) std::memcpy(buffer + i * 2, &log->m_Background, 2);
  }
  *pitch = 100000;  // ignored: the buffer is the player's
}

TEST_F(HnmPictures, AlphaPlaneThroughTheHook) {
  const Colour colour{200, 100, 50};
  const std::string picture = BuildHnmChunk("JP", 0, SolidJpeg(16, 16, colour));
  // The pair {255, 31} is one full run of 256 pixels. The pairs {15, 0}, {239, 31} keep the first
  // 16 pixels (one row) and copy the other 240. The third frame has no "AL" chunk.
  const std::vector<std::string> frames = {
      picture + BuildHnmChunk("AL", 0, BuildHnmAlphaRuns({{255, 31}})),
      picture + BuildHnmChunk("AL", 0, BuildHnmAlphaRuns({{15, 0}, {239, 31}})),
      picture,
  };
  ASSERT_EQ(OpenMemory(MovieOf(16, 16, frames), hnm::kPixel565), kHnmOk);
  HookLog log;
  log.m_Background = 0x1234;
  m_Player.SetAlphaHook(&PaintBackground, reinterpret_cast<std::intptr_t>(&log));
  std::vector<std::uint16_t> pixels(16 * 16, 0);
  ASSERT_EQ(m_Player.Play(pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmOk);
  Tick(2);
  // One run of 256 at level 31 copies every pixel of the picture.
  for (std::uint16_t p : pixels) EXPECT_LE(Distance16(p, Pack565(colour), true), 8);
  // Each frame with an "AL" chunk calls the hook twice, phase 0 and then phase 1.
  EXPECT_EQ(log.m_Phases, (std::vector<int>{0, 1}));
  Tick();
  // Level 0 keeps the background the hook painted: the first row here.
  EXPECT_EQ(pixels[0], 0x1234);
  EXPECT_EQ(pixels[15], 0x1234);
  EXPECT_LE(Distance16(pixels[16], Pack565(colour), true), 8);
  Tick();  // no "AL" chunk: no hook calls
  // Two calls for each of the two alpha frames make 4, and the plain third frame adds none.
  EXPECT_EQ(log.m_Phases.size(), 4u);
  EXPECT_LE(Distance16(pixels[0], Pack565(colour), true), 8);
}

// A surface of the memory stand-in, wrapped as the framework's surface.
struct Surface {
  // The surface is made in system memory with the given pixel format and wrapped in the
  // framework's surface type, which the player then writes into.
  Surface(std::uint32_t width, std::uint32_t height, std::uint32_t format) {
    platform::DDSurfaceDesc desc;
    desc.flags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT |
                 platform::DDSD_PIXELFORMAT;
    desc.width = width;
    desc.height = height;
    desc.pixelFormat = ToDDPixelFormat(CPixelFormat(format));
    desc.caps.caps = platform::DDSCAPS_OFFSCREENPLAIN | platform::DDSCAPS_SYSTEMMEMORY;
    EXPECT_EQ(platform::MemorySurfaceSystem().CreateSurface(desc, &m_Service), 0);
    m_Surface.Initialize(m_Service.get());
  }
  template <class Pixel>
  Pixel At(int x, int y) {
    m_Surface.Lock(0);
    Pixel p;
    std::memcpy(&p, m_Surface.PixelAddress(x, y), sizeof p);
    m_Surface.Unlock();
    return p;
  }
  void Fill(std::uint8_t byte) {
    m_Surface.Lock(0);
    for (std::uint32_t y = 0; y < m_Surface.m_Height; ++y) {
      // Each row is filled over width times bytes per pixel only, starting at the row's own
      // address, so padding in the pitch is left alone.
      std::memset(m_Surface.PixelAddress(0, y), byte,
                  m_Surface.m_Width * m_Surface.BytesPerPixel());
    }
    m_Surface.Unlock();
  }
  std::shared_ptr<platform::IDirectDrawSurface> m_Service;
  CDirectDrawSurface m_Surface;
};

TEST_F(HnmPictures, SurfaceOutputTakesItsFormatAndClips) {
  // Columns 0 to 15 black, the rest white: the edge lies on whole JPEG blocks.
  std::vector<std::uint8_t> rows(640 * 16 * 3, 255);
  for (int y = 0; y < 16; ++y) std::memset(&rows[std::size_t(y) * 640 * 3], 0, 16 * 3);
  const std::string jpeg =
      BuildHnmJpegPayload(rows.data(), 640, 16, 640 * 3, platform::JpegColor::kBgr, 95);
  // With type none and surface output, the surface's format sets the pixel type; here R5G6B5 gives
  // 2 bytes per pixel.
  ASSERT_EQ(OpenMemory(MovieOf(640, 16, {BuildHnmChunk("JP", 0, jpeg)}), hnm::kPixelNone), kHnmOk);
  Surface surface(640, 20, kPixelFormatR5G6B5);
  surface.Fill(0x11);
  // An output position of -10 drops source columns 0 to 9: surface columns 0 to 5 show source
  // columns 10 to 15 (black), and surface column 6 shows source column 16 (white).
  m_Player.SetOutputPosition(-10, 0);
  PlayFrames(&surface.m_Surface, 1, kHnmOutputSurface);
  EXPECT_EQ(m_Player.GetBytesPerPixel(), 2);
  EXPECT_LE(surface.At<std::uint16_t>(0, 0) & 0xe71c, 0x0000);  // source column 10: black
  EXPECT_LE(surface.At<std::uint16_t>(5, 15) & 0xe71c, 0x0000);
  EXPECT_EQ(surface.At<std::uint16_t>(6, 0) & 0xe71c, 0xe71c);  // source column 16: white
  EXPECT_EQ(surface.At<std::uint16_t>(629, 15) & 0xe71c, 0xe71c);
  // The source ends at surface column 629, so column 630 and row 16, below the 16-row picture,
  // keep the fill 0x1111.
  EXPECT_EQ(surface.At<std::uint16_t>(630, 0), 0x1111);  // nothing copied past the source
  EXPECT_EQ(surface.At<std::uint16_t>(0, 16), 0x1111);
}

TEST_F(HnmPictures, SurfaceSmallerThanThePictureIsClipped) {
  const Colour colour{40, 80, 160};
  ASSERT_EQ(OpenMemory(MovieOf(32, 32, {BuildHnmChunk("JP", 0, SolidJpeg(32, 32, colour))}),
                       hnm::kPixelNone),
            kHnmOk);
  // The 32 x 32 picture is clipped to the 8 x 8 surface, so even pixel (7, 7) is the picture's
  // colour.
  Surface surface(8, 8, kPixelFormatX8R8G8B8);
  PlayFrames(&surface.m_Surface, 1, kHnmOutputSurface);
  EXPECT_EQ(m_Player.GetBytesPerPixel(), 4);
  const std::uint32_t shown = surface.At<std::uint32_t>(7, 7);
  EXPECT_TRUE(Near(shown & 0xff, colour.blue));
  // In X8R8G8B8 blue is the low byte and red sits in bits 16 to 23.
  EXPECT_TRUE(Near(shown >> 16 & 0xff, colour.red));
}

TEST_F(HnmPictures, EnlargementForEachGreenLayout) {
  const Colour colour{40, 120, 200};
  const std::string movie =
      MovieOf(640, 480, {BuildHnmChunk("JP", 0, SolidJpeg(640, 480, colour))});
  for (std::int32_t scale : {800, 1024}) {
    for (std::int32_t type : {hnm::kPixel555, hnm::kPixel565, hnm::kPixel32}) {
      ASSERT_EQ(OpenMemory(movie, type), kHnmOk);
      ASSERT_TRUE(m_Player.SetScale(scale));
      // An output width of 800 gives a height of 600, and 1024 gives 768, for the 640 x 480 movie.
      const int height = scale == 800 ? 600 : 768;
      const int bytes = type == hnm::kPixel32 ? 4 : 2;
      std::vector<std::uint8_t> pixels(std::size_t(scale) * height * bytes, 0);
      PlayFrames(pixels.data(), 1);
      const std::size_t last = (std::size_t(height) * scale - 1) * bytes;
      for (std::size_t at :
           {std::size_t(0), std::size_t(height / 2 * scale + scale / 2) * bytes, last}) {
        if (bytes == 4) {
          EXPECT_TRUE(Near(pixels[at], colour.blue)) << scale << " " << type;
          EXPECT_TRUE(Near(pixels[at + 2], colour.red)) << scale << " " << type;
        } else {
          std::uint16_t p;
          std::memcpy(&p, &pixels[at], 2);
          const bool wide = type == hnm::kPixel565;
          EXPECT_LE(Distance16(p, wide ? Pack565(colour) : Pack555(colour), wide), 8)
              << scale << " " << type;
        }
      }
      m_Player.Close();
    }
  }
}

TEST_F(HnmPictures, EnlargementNeedsAPictureItCanRead) {
  const std::string movie = MovieOf(16, 16, {BuildHnmChunk("JP", 0, SolidJpeg(16, 16, {1, 2, 3}))});
  std::vector<std::uint8_t> pixels(800 * 600 * 4, 0);
  for (std::int32_t type : {hnm::kPixel32, hnm::kPixelNone}) {
    // A 16 x 16 movie cannot be enlarged, so Play fails with an invalid argument and closes the
    // player. This holds for both pixel types tried.
    ASSERT_EQ(OpenMemory(movie, type), kHnmOk);
    ASSERT_TRUE(m_Player.SetScale(800));
    EXPECT_EQ(m_Player.Play(pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmInvalidArgument);
    EXPECT_FALSE(m_Player.IsOpen());
  }
  ASSERT_EQ(OpenMemory(movie, hnm::kPixel32), kHnmOk);
  // The window bitmap needs a window.
  EXPECT_EQ(m_Player.Play(pixels.data(), kHnmOutputWindow, nullptr, 16), kHnmWindow);
  EXPECT_FALSE(m_Player.IsOpen());
  ASSERT_EQ(OpenMemory(movie, hnm::kPixel32), kHnmOk);
  // 5 is not an output mode, so Play refuses it.
  EXPECT_EQ(m_Player.Play(pixels.data(), 5, nullptr, 16), kHnmInvalidArgument);
}

}  // namespace
