#include "platform/display/display_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "platform/display/directx_results.h"
#include "platform/input/event_injection.h"
#include "platform/input/keyboard_mouse.h"

namespace {

using namespace platform;

// From the top bits down the masks give red, green and blue: 5:6:5 in 16 bits, and 8:8:8 in the
// low 24 of 32 bits.
constexpr DDPixelFormat kR5G6B5 = RgbPixelFormat(16, 0xf800, 0x7e0, 0x1f);
constexpr DDPixelFormat kX8R8G8B8 = RgbPixelFormat(32, 0xff0000, 0xff00, 0xff);

// A memory surface whose four quadrants hold the given pixel values.
std::shared_ptr<IDirectDrawSurface> Quadrants(std::uint32_t width, std::uint32_t height,
                                              const DDPixelFormat& format,
                                              const std::uint32_t (&values)[4]) {
  // A system-memory off-screen surface, so the test can lock it and fill it directly.
  DDSurfaceDesc desc;
  desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  desc.width = width;
  desc.height = height;
  desc.pixelFormat = format;
  std::shared_ptr<IDirectDrawSurface> surface;
  EXPECT_EQ(SurfaceSystem().CreateSurface(desc, &surface), DD_OK);
  if (!surface) return nullptr;
  DDSurfaceDesc locked;
  EXPECT_EQ(surface->Lock(nullptr, &locked, DDLOCK_WAIT), DD_OK);
  // Bytes per pixel come from the format; memcpy takes the first bytes of value, which on a
  // little-endian host are its low bytes, so a 16-bit value lands as written.
  const std::uint32_t bytes = format.bitCount / 8;
  for (std::uint32_t y = 0; y < height; ++y) {
    // Rows are pitch bytes apart, and pitch may be more than width times bytes, so each row starts
    // from its own offset.
    auto* row = static_cast<std::uint8_t*>(locked.surface) + std::size_t(y) * locked.pitch;
    for (std::uint32_t x = 0; x < width; ++x) {
      // The index is 2 for the lower half plus 1 for the right half; on a 64x32 surface, pixel
      // (40, 20) takes values[3].
      const std::uint32_t value = values[(y >= height / 2) * 2 + (x >= width / 2)];
      std::memcpy(row + x * bytes, &value, bytes);
    }
  }
  surface->Unlock();
  return surface;
}

// Within the rounding of SDL's conversion of narrow channels.
testing::AssertionResult Near(std::uint32_t shown, std::uint32_t expected) {
  // Checks the blue, green and red bytes separately, allowing each to differ by 2; the top byte is
  // not compared.
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = int(shown >> shift & 0xff), b = int(expected >> shift & 0xff);
    if (a - b > 2 || b - a > 2) {
      return testing::AssertionFailure() << std::hex << shown << " is not " << expected;
    }
  }
  return testing::AssertionSuccess();
}

class DisplayOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    // Registered only when absent, since the tests in one process share the class name.
    if (!IsWindowClassRegistered("DisplayOutputTest")) {
      ASSERT_TRUE(RegisterWindowClass({"DisplayOutputTest", DefWindowProc, 0}));
    }
  }
  void TearDown() override {
    // The screen is released first, while its window still exists.
    m_Screen.reset();
    if (m_Window) DestroyAppWindow(m_Window);
    ResetMessageQueue();
  }

  void MakeWindow(std::int32_t width, std::int32_t height) {
    m_Window = CreateAppWindow("DisplayOutputTest", "screen", width, height);
    ASSERT_NE(m_Window, 0u);
    ShowAppWindow(m_Window);
    // Each window gets a fresh SdlScreen with no cooperative level; tests must set one before
    // creating surfaces.
    m_Screen = std::make_unique<SdlScreen>();
  }

  std::shared_ptr<IPrimarySurface> Primary(std::uint32_t caps = DDSCAPS_PRIMARYSURFACE,
                                           std::uint32_t backBuffers = 0) {
    std::shared_ptr<IPrimarySurface> primary;
    // The braces give the caps and then the back-buffer count.
    EXPECT_EQ(m_Screen->CreatePrimarySurface({caps, backBuffers}, &primary), DD_OK);
    return primary;
  }

  // The window's pixel at (x, y), as 0xRRGGBB.
  std::uint32_t Shown(std::int32_t x, std::int32_t y) {
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0, height = 0;
    // Also fails when the point lies past the pixels read, so a missing or smaller window fails
    // the test instead of indexing out of range.
    if (!ReadWindowPixels(m_Window, &pixels, &width, &height) || x >= width || y >= height) {
      ADD_FAILURE() << "nothing shown at " << x << ", " << y;
      return 0xdeadbeef;
    }
    // Pixels come row by row with width per row; the top byte is masked off so that only 0xRRGGBB
    // is compared.
    return pixels[std::size_t(y) * width + x] & 0xffffff;
  }

  WindowHandle m_Window = 0;
  std::unique_ptr<SdlScreen> m_Screen;
};

TEST_F(DisplayOutputTest, CooperativeLevelsAreNormalOrFullScreenExclusive) {
  MakeWindow(64, 32);
  struct Case {
    std::uint32_t flags;
    HResult result;
  };
  // Normal must stand alone, and full-screen and exclusive must come together; an extra flag such
  // as allow-reboot is accepted beside them. No flags at all, either of the pair alone, and normal
  // mixed with the pair are all refused.
  const Case cases[] = {
      {0, DDERR_INVALIDPARAMS},
      {DDSCL_NORMAL, DD_OK},
      {DDSCL_FULLSCREEN, DDERR_INVALIDPARAMS},
      {DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
      {DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT, DD_OK},
      {DDSCL_NORMAL | DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m_Screen->SetCooperativeLevel(m_Window, c.flags), c.result) << c.flags;
  }
  // A handle that names no window is refused even with a valid level.
  EXPECT_EQ(m_Screen->SetCooperativeLevel(m_Window + 1000, DDSCL_NORMAL), DDERR_INVALIDPARAMS);
}

TEST_F(DisplayOutputTest, ModesAndFlipChainsNeedTheExclusiveLevel) {
  MakeWindow(64, 32);
  std::shared_ptr<IPrimarySurface> primary;
  // Before any level is set, both testing the level and creating a primary report that none is
  // set.
  EXPECT_EQ(m_Screen->TestCooperativeLevel(), DDERR_NOCOOPERATIVELEVELSET);
  EXPECT_EQ(m_Screen->CreatePrimarySurface({DDSCAPS_PRIMARYSURFACE, 0}, &primary),
            DDERR_NOCOOPERATIVELEVELSET);
  ASSERT_EQ(m_Screen->SetCooperativeLevel(m_Window, DDSCL_NORMAL), DD_OK);
  EXPECT_EQ(m_Screen->TestCooperativeLevel(), DD_OK);
  // The normal level allows a single primary but neither a mode change nor a flip chain.
  EXPECT_EQ(m_Screen->SetDisplayMode(640, 480, 16, 0), DDERR_NOEXCLUSIVEMODE);
  const std::uint32_t chain = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  EXPECT_EQ(m_Screen->CreatePrimarySurface({chain, 1}, &primary), DDERR_NOEXCLUSIVEMODE);

  ASSERT_EQ(m_Screen->SetCooperativeLevel(m_Window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  // Exclusive alone is not enough for a chain: with no display mode set yet, it is refused as an
  // invalid mode.
  EXPECT_EQ(m_Screen->CreatePrimarySurface({chain, 1}, &primary), DDERR_INVALIDMODE);
  // An 8-bit depth and a zero width are refused; 640x480 at 16 bits is then accepted.
  EXPECT_EQ(m_Screen->SetDisplayMode(640, 480, 8, 0), DDERR_INVALIDMODE);
  EXPECT_EQ(m_Screen->SetDisplayMode(0, 480, 16, 0), DDERR_INVALIDMODE);
  ASSERT_EQ(m_Screen->SetDisplayMode(640, 480, 16, 0), DD_OK);
  // Three back buffers are refused, while the single back buffer below is accepted.
  EXPECT_EQ(m_Screen->CreatePrimarySurface({chain, 3}, &primary), DDERR_INVALIDPARAMS);
  // The software 3D device draws into the chain's memory back buffer.
  EXPECT_EQ(m_Screen->CreatePrimarySurface({chain | DDSCAPS_3DDEVICE, 1}, &primary), DD_OK);
  EXPECT_NE(primary, nullptr);
}

TEST_F(DisplayOutputTest, AWindowedBlitShowsTheSourceInTheClientArea) {
  MakeWindow(64, 32);
  ASSERT_EQ(m_Screen->SetCooperativeLevel(m_Window, DDSCL_NORMAL), DD_OK);
  auto primary = Primary();
  std::shared_ptr<IClipper> clipper;
  ASSERT_EQ(m_Screen->CreateClipper(&clipper), DD_OK);
  ASSERT_EQ(clipper->SetWindow(m_Window), DD_OK);
  ASSERT_EQ(primary->SetClipper(clipper), DD_OK);

  struct Case {
    DDPixelFormat format;
    std::uint32_t values[4];
    std::uint32_t shown[4];
  };
  // In 5:6:5 a full channel widens to 0xff, so 0xf800 shows as 0xff0000; 32-bit values show as
  // they are, within Near's slack.
  const Case cases[] = {
      {kR5G6B5, {0xf800, 0x07e0, 0x001f, 0xffff}, {0xff0000, 0x00ff00, 0x0000ff, 0xffffff}},
      {kX8R8G8B8, {0x123456, 0xabcdef, 0x000000, 0x808080}, {0x123456, 0xabcdef, 0, 0x808080}},
  };
  // The destination is the client area in screen coordinates, so the source covers the whole
  // window.
  const ScreenRect client = GetClientScreenRect(m_Window);
  const Rect dest{client.left, client.top, client.right, client.bottom};
  for (const Case& c : cases) {
    auto source = Quadrants(64, 32, c.format, c.values);
    ASSERT_EQ(primary->Blt(&dest, source.get(), nullptr, DDBLT_WAIT), DD_OK);
    // Samples one point well inside each quadrant of the 64x32 window in the order of values:
    // top-left, top-right, bottom-left, bottom-right.
    EXPECT_TRUE(Near(Shown(5, 5), c.shown[0]));
    EXPECT_TRUE(Near(Shown(60, 5), c.shown[1]));
    EXPECT_TRUE(Near(Shown(5, 30), c.shown[2]));
    EXPECT_TRUE(Near(Shown(60, 30), c.shown[3]));
  }
  // A 16-bit frame does not change the source's format or its pixels.
  auto source = Quadrants(64, 32, kR5G6B5, {0xf800, 0xf800, 0xf800, 0xf800});
  primary->Blt(&dest, source.get(), nullptr, DDBLT_WAIT);
  DDSurfaceDesc desc;
  ASSERT_EQ(source->Lock(nullptr, &desc, DDLOCK_WAIT), DD_OK);
  // After the blit the source still reports 5:6:5 and its first pixel still holds 0xf800, so
  // showing a 16-bit frame leaves the source as it was.
  EXPECT_EQ(desc.pixelFormat, kR5G6B5);
  EXPECT_EQ(*static_cast<std::uint16_t*>(desc.surface), 0xf800);
  source->Unlock();
}

// A window manager that ignores the size asked for (a tiling one) gives the window another
// size: the frame is stretched over it, and a movement of the mouse across the window is one
// across the frame, so the pointer stays over what the picture shows under it.
TEST_F(DisplayOutputTest, AWindowSizedOtherwiseStretchesTheFrameAndScalesTheMouse) {
  MakeWindow(80, 60);
  ASSERT_EQ(m_Screen->SetCooperativeLevel(m_Window, DDSCL_NORMAL), DD_OK);
  auto primary = Primary();
  // The mouse is set up as the game sets it up: data format first, then a non-exclusive foreground
  // level on this window, then acquire.
  auto mouse = CreateSystemMouse();
  ASSERT_EQ(mouse->SetDataFormat(InputDataFormat::kMouse), DI_OK);
  ASSERT_EQ(mouse->SetCooperativeLevel(m_Window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
  ASSERT_EQ(mouse->Acquire(), DI_OK);
  auto source = Quadrants(80, 60, kX8R8G8B8, {0x100000, 0x200000, 0x300000, 0x400000});
  // Reads the state once to take in earlier movement, injects the motion over the window, then
  // returns the position read after it.
  const auto moved = [&](std::int32_t dx, std::int32_t dy) {
    DIMouseState state;
    EXPECT_EQ(mouse->GetDeviceState(&state), DI_OK);  // what came before
    EXPECT_TRUE(InjectMouseMotion(dx, dy, m_Window));
    EXPECT_EQ(mouse->GetDeviceState(&state), DI_OK);
    return std::pair(state.x, state.y);
  };
  const auto show = [&] {
    const ScreenRect client = GetClientScreenRect(m_Window);
    const Rect dest{client.left, client.top, client.right, client.bottom};
    ASSERT_EQ(primary->Blt(&dest, source.get(), nullptr, DDBLT_WAIT), DD_OK);
  };

  show();
  // At the requested 80x60, a move of (40, 30) in the window is the same move in the frame.
  EXPECT_EQ(moved(40, 30), std::pair(40, 30));
  // A client size of 100x75 stands in for a window manager choosing its own size; show() reads the
  // client rectangle again, so the next blit stretches over it.
  SetClientSize(m_Window, 100, 75);
  show();
  // With the 80x60 frame stretched to 100x75, (95, 70) lies in the bottom-right quadrant, and (45,
  // 35) maps to about (36, 28), inside the top-left one.
  EXPECT_TRUE(Near(Shown(95, 70), 0x400000));
  EXPECT_TRUE(Near(Shown(45, 35), 0x100000));
  // The move of (100, 75) across the stretched window scales by 80/100 and 60/75, giving (80, 60)
  // in frame units.
  EXPECT_EQ(moved(100, 75), std::pair(80, 60));
}

// Every 16-bit value, shown through a windowed blit: each channel widens to eight bits by
// repeating its top bits, in 5:6:5 and 5:5:5 alike.
TEST_F(DisplayOutputTest, EverySixteenBitValueWidensByRepeatingItsTopBits) {
  MakeWindow(256, 256);
  ASSERT_EQ(m_Screen->SetCooperativeLevel(m_Window, DDSCL_NORMAL), DD_OK);
  auto primary = Primary();
  // Shifts an n-bit channel to the top of a byte and fills the low bits with its top bits. For 5
  // bits, 0x1f gives 0xf8 | 0x07 = 0xff, and 0x10 gives 0x80 | 0x04 = 0x84.
  const auto widen = [](std::uint32_t v, int bits) {
    v <<= 8 - bits;
    return v | v >> bits;
  };
  struct Case {
    DDPixelFormat format;
    int redShift, greenBits;
  };
  // For 5:6:5 red starts at bit 11 with six green bits; for 5:5:5 red starts at bit 10 with five.
  // Green always starts at bit 5 and blue at bit 0.
  const Case cases[] = {{kR5G6B5, 11, 6}, {RgbPixelFormat(16, 0x7c00, 0x3e0, 0x1f), 10, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.greenBits);
    DDSurfaceDesc desc;
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.width = desc.height = 256;
    desc.pixelFormat = c.format;
    std::shared_ptr<IDirectDrawSurface> source;
    ASSERT_EQ(SurfaceSystem().CreateSurface(desc, &source), DD_OK);
    DDSurfaceDesc locked;
    ASSERT_EQ(source->Lock(nullptr, &locked, DDLOCK_WAIT), DD_OK);
    for (std::uint32_t y = 0; y < 256; ++y) {
      auto* row = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(locked.surface) +
                                                   std::size_t(y) * locked.pitch);
      // Each pixel holds y<<8|x, so the 256x256 surface holds every 16-bit value exactly once, and
      // value v sits at index v in the rows read back.
      for (std::uint32_t x = 0; x < 256; ++x) row[x] = std::uint16_t(y << 8 | x);
    }
    source->Unlock();
    // With a null destination the frame fills the window; the size checks below confirm 256x256,
    // which keeps pixel v aligned with value v.
    ASSERT_EQ(primary->Blt(nullptr, source.get(), nullptr, DDBLT_WAIT), DD_OK);
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(ReadWindowPixels(m_Window, &pixels, &width, &height));
    ASSERT_EQ(width, 256);
    ASSERT_EQ(height, 256);
    int wrong = 0;
    for (std::uint32_t v = 0; v < 65536; ++v) {
      const std::uint32_t greenMask = (1u << c.greenBits) - 1;
      const std::uint32_t expected = widen(v >> c.redShift & 0x1f, 5) << 16 |
                                     widen(v >> 5 & greenMask, c.greenBits) << 8 |
                                     widen(v & 0x1f, 5);
      // Counts every mismatch but reports only the first four, so one systematic error does not
      // flood the log.
      if ((pixels[v] & 0xffffff) != expected && wrong++ < 4) {
        ADD_FAILURE() << std::hex << v << " shows " << pixels[v] << ", not " << expected;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Sources narrower than a step of eight pixels and rectangles that start inside a row.
TEST_F(DisplayOutputTest, ABlitOfPartOfTheSourceShowsJustThatPart) {
  MakeWindow(64, 32);
  ASSERT_EQ(m_Screen->SetCooperativeLevel(m_Window, DDSCL_NORMAL), DD_OK);
  auto primary = Primary();
  const ScreenRect client = GetClientScreenRect(m_Window);
  for (const DDPixelFormat& format : {kR5G6B5, kX8R8G8B8}) {
    // Full red and full blue in the surface's own format.
    const std::uint32_t red = format.bitCount == 16 ? 0xf800 : 0xff0000;
    const std::uint32_t blue = format.bitCount == 16 ? 0x001f : 0x0000ff;
    // On a 14-pixel width the left seven columns are red and the right seven blue, so the right
    // half is all blue.
    auto source = Quadrants(14, 6, format, {red, blue, red, blue});
    // The right half of the source, 7 pixels wide, onto the window's top-left corner.
    const Rect from{7, 0, 14, 6};
    const Rect dest{client.left, client.top, client.left + 7, client.top + 6};
    ASSERT_EQ(primary->Blt(&dest, source.get(), &from, DDBLT_WAIT), DD_OK);
    // Both the first and the last pixel of the 7x6 destination show blue, so each row was read
    // from column 7 and not from its start.
    EXPECT_EQ(Shown(0, 0), 0x0000ffu);
    EXPECT_EQ(Shown(6, 5), 0x0000ffu);
  }
}

TEST_F(DisplayOutputTest, AFlipShowsTheChainsBackBufferInTheModesFormat) {
  MakeWindow(64, 32);
  ASSERT_EQ(m_Screen->SetCooperativeLevel(m_Window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  ASSERT_EQ(m_Screen->SetDisplayMode(320, 240, 16, 0), DD_OK);
  // A primary with two back buffers in its chain; GetBackBuffer returns the one to draw into.
  auto primary = Primary(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX, 2);
  std::shared_ptr<IDirectDrawSurface> back;
  ASSERT_EQ(primary->GetBackBuffer(&back), DD_OK);
  DDSurfaceDesc desc;
  // The back buffer takes its 320x240 size and its 5:6:5 format from the 16-bit mode set above.
  ASSERT_EQ(back->Lock(nullptr, &desc, DDLOCK_WAIT), DD_OK);
  EXPECT_EQ(desc.width, 320u);
  EXPECT_EQ(desc.height, 240u);
  EXPECT_EQ(desc.pixelFormat, kR5G6B5);
  for (std::uint32_t y = 0; y < 240; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(desc.surface) +
                                                 std::size_t(y) * desc.pitch);
    // Left half blue, right half green, in 5:6:5.
    for (std::uint32_t x = 0; x < 320; ++x) row[x] = x < 160 ? 0x001f : 0x07e0;
  }
  back->Unlock();
  ASSERT_EQ(primary->Flip(DDFLIP_WAIT), DD_OK);

  // Shown at the display's size, whether the mode exists or is scaled onto the desktop.
  std::vector<std::uint32_t> pixels;
  std::int32_t width = 0, height = 0;
  ASSERT_TRUE(ReadWindowPixels(m_Window, &pixels, &width, &height));
  // Sampled at one quarter and three quarters of the width, so the checks hold at whatever size
  // the frame was shown.
  EXPECT_TRUE(Near(pixels[std::size_t(height / 2) * width + width / 4], 0x0000ff));
  EXPECT_TRUE(Near(pixels[std::size_t(height / 2) * width + 3 * width / 4], 0x00ff00));
}

TEST_F(DisplayOutputTest, ALoneSurfaceCannotFlipAndOddSourcesAreRefused) {
  MakeWindow(64, 32);
  ASSERT_EQ(m_Screen->SetCooperativeLevel(m_Window, DDSCL_NORMAL), DD_OK);
  auto primary = Primary();
  std::shared_ptr<IDirectDrawSurface> back;
  // A lone primary has no back buffer and cannot flip, and a blit with no source is refused.
  EXPECT_EQ(primary->GetBackBuffer(&back), DDERR_NOTFOUND);
  EXPECT_EQ(primary->Flip(DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
  EXPECT_EQ(primary->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT), DDERR_INVALIDPARAMS);

  // An 8-bit palette-indexed format: Quadrants can still build and fill it at one byte per pixel,
  // but the primary refuses to show it.
  DDPixelFormat paletted;
  paletted.flags = DDPF_RGB | DDPF_PALETTEINDEXED8;
  paletted.bitCount = 8;
  auto source = Quadrants(8, 8, paletted, {1, 2, 3, 4});
  ASSERT_TRUE(source);
  EXPECT_EQ(primary->Blt(nullptr, source.get(), nullptr, DDBLT_WAIT), DDERR_UNSUPPORTEDFORMAT);
}

TEST_F(DisplayOutputTest, AScreenWhoseWindowIsGoneRefusesToShow) {
  MakeWindow(64, 32);
  ASSERT_EQ(m_Screen->SetCooperativeLevel(m_Window, DDSCL_NORMAL), DD_OK);
  auto primary = Primary();
  auto source = Quadrants(64, 32, kX8R8G8B8, {1, 2, 3, 4});
  // m_Window is zeroed so that TearDown does not destroy the window a second time.
  DestroyAppWindow(m_Window);
  m_Window = 0;
  // Once the window is gone, both a blit and the cooperative-level test report that there is no
  // window.
  EXPECT_EQ(primary->Blt(nullptr, source.get(), nullptr, DDBLT_WAIT), DDERR_NOHWND);
  EXPECT_EQ(m_Screen->TestCooperativeLevel(), DDERR_NOHWND);
}

}  // namespace
