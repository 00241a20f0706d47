#include "framework/directdraw_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "fake_screen.h"
#include "framework/application.h"
#include "framework/directx_errors.h"
#include "framework/directx_layer.h"
#include "framework/input.h"
#include "framework/key_press.h"
#include "platform/display/display_output.h"
#include "platform/input/event_injection.h"
#include "support/png_frame.h"
#include "support/temp_dir.h"

namespace {

using platform::WindowHandle;

// Shared format objects; the Case structs below hold references to them, so they must outlive
// every test.
const CPixelFormat kR5G6B5(kPixelFormatR5G6B5);
const CPixelFormat kX8R8G8B8(kPixelFormatX8R8G8B8);
const CPixelFormat kD16(kPixelFormatD16);

// USB HID usage ids of the keys used below.
constexpr int kUsbA = 4, kUsbEscape = 41, kUsbUp = 82, kUsbLeftShift = 225;
// These are the ids InjectKey takes; the tests then check the matching indices, such as
// kKeyEscape, through IsKeyDown.
constexpr int kUsbSpace = 44, kUsbF4 = 61;

// Clears the test's state before and after: the display layer, the window's display objects,
// the input state, the scheduler and the message queue.
class DisplayWindowFixture : public testing::Test {
 protected:
  // Starts from cleared state, so globals left by an earlier test cannot leak into this one.
  void SetUp() override { Reset(); }
  void TearDown() override {
    // The window goes first, so its destructor runs against the state the test built, before Reset
    // clears that state.
    m_Window.reset();
    Reset();
    // Detaches any scripted system a fake test installed, so the next test does not see it.
    platform::SetDirectXSystem(nullptr);
  }
  // Static, so TearDown and the looping tests can call it between cases without a fixture method.
  static void Reset() {
    ResetDisplayWindow();
    ResetDirectXLayer();
    ResetInputState();
    ResetScheduler();
    platform::ResetMessageQueue();
  }

  // Reset clears the layer, so tests call this again after each reset; called while a window is
  // open, it releases that window's surfaces, as RebuildingTheDisplayKeepsTheWindowAndItsTask
  // checks.
  void SelectDisplay() { CDirectDraw::Driver(*CDirectDraw::DriverBegin()); }
  void Open(std::int32_t width, std::int32_t height, const CPixelFormat& format,
            std::uint32_t flags, const CPixelFormat& depth = CPixelFormat()) {
    // An existing window object is reused, so a second Open keeps the same window handle and input
    // task, and an Open that throws still leaves m_Window set for the test to inspect.
    if (!m_Window) m_Window = std::make_unique<CDirectDrawWindow>();
    m_Window->Open(width, height, format, flags, depth, "DisplayWindowTest");
  }
  WindowHandle Handle() const { return m_Window->GetWindow(); }

  // The window under test; nullptr until the first Open and again after each reset in a looping
  // test.
  std::unique_ptr<CDirectDrawWindow> m_Window;
};

// ---- on the SDL stand-in

class DisplayWindowTest : public DisplayWindowFixture {
 protected:
  void SetUp() override {
    DisplayWindowFixture::SetUp();
    SelectDisplay();
  }

  // Paints the four quadrants of BackBuffer with a8r8g8b8 colours.
  static void PaintQuadrants(const std::uint32_t (&colours)[4]) {
    // Halves use integer division: for 640x480 the quadrants span x 0..319 and 320..639 and y
    // 0..239 and 240..479.
    const std::int32_t w = std::int32_t(BackBuffer.m_Width), h = std::int32_t(BackBuffer.m_Height);
    BackBuffer.ClearRect(CPixelRect(0, 0, w / 2 - 1, h / 2 - 1), colours[0]);
    BackBuffer.ClearRect(CPixelRect(w / 2, 0, w - 1, h / 2 - 1), colours[1]);
    BackBuffer.ClearRect(CPixelRect(0, h / 2, w / 2 - 1, h - 1), colours[2]);
    BackBuffer.ClearRect(CPixelRect(w / 2, h / 2, w - 1, h - 1), colours[3]);
  }

  // The four quadrant centres of a picture of 0xAARRGGBB values, as 0xRRGGBB.
  static std::vector<std::uint32_t> Centres(const std::vector<std::uint32_t>& pixels,
                                            std::int32_t w, std::int32_t h) {
    std::vector<std::uint32_t> centres;
    // Samples one quarter and three quarters along each side, e.g. x 160 and 480 for a width of
    // 640, well inside each quadrant; the order is top-left, top-right, bottom-left, bottom-right,
    // matching PaintQuadrants.
    for (std::int32_t y : {h / 4, 3 * h / 4}) {
      for (std::int32_t x : {w / 4, 3 * w / 4}) {
        // Masking drops the alpha byte, so the result compares with the tests' 0xRRGGBB colours.
        centres.push_back(pixels[std::size_t(y) * w + x] & 0xffffff);
      }
    }
    return centres;
  }

  std::vector<std::uint32_t> ShownCentres() {
    std::vector<std::uint32_t> pixels;
    std::int32_t w = 0, h = 0;
    // An empty result when the pixels cannot be read makes the callers' size check of 4 fail
    // rather than index out of range.
    if (!platform::ReadWindowPixels(Handle(), &pixels, &w, &h)) return {};
    return Centres(pixels, w, h);
  }

  // Runs the input task once.
  static void Dispatch() { DXDispatch(&WindowTask()); }
};

// Checks the back buffer, client rectangle, mouse bounds and window globals after a windowed Open
// at each size.
TEST_F(DisplayWindowTest, OpensEachSizeWithABackBufferInTheFormatAsked) {
  struct Case {
    std::int32_t width, height;
    const CPixelFormat& format;
  };
  // Sizes alternate the two formats, so each format is opened at more than one size.
  const Case cases[] = {
      {640, 480, kR5G6B5}, {800, 600, kX8R8G8B8}, {1024, 768, kR5G6B5}, {1280, 1024, kX8R8G8B8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Open(c.width, c.height, c.format, 0);
    EXPECT_EQ(BackBuffer.m_Width, std::uint32_t(c.width));
    EXPECT_EQ(BackBuffer.m_Height, std::uint32_t(c.height));
    EXPECT_EQ(BackBuffer.m_Format, c.format);
    EXPECT_EQ(m_Window->GetClientRect().Width(), c.width);
    EXPECT_EQ(m_Window->GetClientRect().Height(), c.height);
    // Mouse bounds are the last pixel, inclusive: 640 wide gives maxX 639.
    EXPECT_EQ(MouseBounds.maxX, c.width - 1);
    EXPECT_EQ(MouseBounds.maxY, c.height - 1);
    // KeyMode is 1 with a keyboard present; WithoutKeyboardAndMouseTheInputStateStays sees 0.
    EXPECT_EQ(KeyMode, 1);
    EXPECT_TRUE(m_Window->CanDraw());
    EXPECT_FALSE(m_Window->IsOpening());
    EXPECT_EQ(CurrentWindow, m_Window.get());
    // The window is destroyed and the state reset, so the next case opens a new window on a
    // freshly chosen driver.
    m_Window.reset();
    Reset();
    SelectDisplay();
  }
}

TEST_F(DisplayWindowTest, APresentedFrameIsWhatTheWindowShowsAndWhatThePngHolds) {
  const testsupport::TempDir dir;
  const std::uint32_t colours[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};
  // Both formats are presented, so the 16-bit conversion and the 32-bit path are each checked
  // against the screen and the PNG.
  for (const CPixelFormat* format : {&kR5G6B5, &kX8R8G8B8}) {
    SCOPED_TRACE(format->GetDescription());
    Open(640, 480, *format, 0);
    PaintQuadrants(colours);
    m_Window->Flip();
    const std::vector<std::uint32_t> shown = ShownCentres();
    ASSERT_EQ(shown.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      for (int shift : {0, 8, 16}) {
        // Each colour byte may be off by up to 2 on screen, which allows for the 16-bit format's
        // conversion when shown.
        EXPECT_NEAR(int(shown[i] >> shift & 0xff), int(colours[i] >> shift & 0xff), 2) << i;
      }
    }

    // Reads back the 640x480 frame written to the PNG in the temporary directory.
    const std::vector<std::uint32_t> read =
        testsupport::BackBufferFrame(dir / "frame.png", 640, 480);
    // Unlike the shown pixels, the PNG must give back the exact colours at the quadrant centres.
    EXPECT_EQ(Centres(read, 640, 480), std::vector<std::uint32_t>(colours, colours + 4));
    m_Window.reset();
    Reset();
    SelectDisplay();
  }
  // After Reset there is no back buffer, so the write reports failure instead of producing a file.
  EXPECT_FALSE(WriteBackBufferPng((dir / "none.png").string()));  // no back buffer now
}

// The stand-in's own 3D device: the window opens on the 3D path and triangles reach the
// back buffer that is shown.
TEST_F(DisplayWindowTest, The3DPathDrawsTrianglesIntoTheShownBackBuffer) {
  ASSERT_FALSE(CDirect3D::Devices().empty());
  CDirect3D::SelectDevice(CDirect3D::Devices().front());
  ASSERT_EQ(CDirect3D::GetDevice()->m_Name, "Direct3D HAL");
  // kD16 is the requested depth format, which the window creates alongside the back buffer.
  Open(640, 480, kR5G6B5, DisplayFlag::kDirect3D, kD16);
  EXPECT_EQ(m_Window->GetFlags(), DisplayFlag::kDirect3D);
  EXPECT_EQ(DepthBuffer.m_Format, kD16);
  EXPECT_EQ(CDirect3DDevice::TextureFormats().size(), 4u);
  platform::IDirect3DDevice* device = CDirect3DDevice::GetInterface();
  ASSERT_NE(device, nullptr);

  // The whole back buffer starts black, so only the drawn half turns green.
  PaintQuadrants({0x000000, 0x000000, 0x000000, 0x000000});
  m_Window->Clear(0, true);  // depth back to 1
  using platform::D3DRenderState;
  using platform::D3DStageState;
  // Culling is off, so both triangles draw whatever their winding.
  device->SetRenderState(D3DRenderState::kCullMode, platform::D3DCull::kNone);
  // The colour comes from argument 2, set to the vertex's diffuse colour, so no texture is needed.
  device->SetTextureStageState(0, D3DStageState::kColourOperation,
                               platform::D3DOperation::kSelectArgument2);
  device->SetTextureStageState(0, D3DStageState::kColourArgument2, platform::D3DArgument::kDiffuse);
  // The right half in green.
  std::vector<platform::TransformedVertex> quad(6);
  // Two triangles, (320,0)-(640,0)-(640,480) and (320,0)-(640,480)-(320,480), cover the right half
  // x 320..640 over the full height.
  const float corners[6][2] = {{320, 0}, {640, 0}, {640, 480}, {320, 0}, {640, 480}, {320, 480}};
  for (int i = 0; i < 6; ++i) {
    quad[i].x = corners[i][0];
    quad[i].y = corners[i][1];
    // Already transformed vertices with rhw 1; z 0.5 is in front of the depth cleared to 1, so
    // every pixel passes the depth test.
    quad[i].z = 0.5f;
    quad[i].rhw = 1.0f;
    // Opaque green in 0xAARRGGBB.
    quad[i].diffuse = 0xFF00FF00;
  }
  ASSERT_EQ(device->BeginScene(), platform::DD_OK);
  ASSERT_EQ(device->DrawPrimitive(platform::D3DPrimitiveType::kTriangleList,
                                  platform::kTransformedVertexFormat, quad.data(), 6,
                                  platform::kDrawNoLightNoExtents),
            platform::DD_OK);
  device->EndScene();
  m_Window->Flip();
  const std::vector<std::uint32_t> shown = ShownCentres();
  ASSERT_EQ(shown.size(), 4u);
  // The left centres stay black and the right ones are green within 4, which allows for the 16-bit
  // target.
  EXPECT_EQ(shown[0], 0x000000u);
  EXPECT_NEAR(int(shown[1] >> 8 & 0xff), 0xff, 4);
  EXPECT_EQ(shown[2], 0x000000u);
  EXPECT_NEAR(int(shown[3] >> 8 & 0xff), 0xff, 4);
}

TEST_F(DisplayWindowTest, FullScreenByBlitKeepsOnlyThatFlagAndStillPresents) {
  Open(640, 480, kR5G6B5, DisplayFlag::kFullScreen | DisplayFlag::kPresentByBlit);
  EXPECT_EQ(m_Window->GetFlags(), DisplayFlag::kPresentByBlit);
  EXPECT_EQ(BackBuffer.m_Format, kR5G6B5);
  PaintQuadrants({0x0000ff, 0x0000ff, 0x0000ff, 0x0000ff});
  m_Window->Flip();
  const std::vector<std::uint32_t> shown = ShownCentres();
  ASSERT_EQ(shown.size(), 4u);
  // Index 3 is the bottom-right centre; its low byte is blue.
  EXPECT_NEAR(int(shown[3] & 0xff), 0xff, 2);
}

// Plain full screen keeps kFullScreen and a 640-wide back buffer in the requested 16-bit format.
TEST_F(DisplayWindowTest, FullScreenFlipsTheChainInTheModesFormat) {
  Open(640, 480, kR5G6B5, DisplayFlag::kFullScreen);
  EXPECT_EQ(m_Window->GetFlags(), DisplayFlag::kFullScreen);
  EXPECT_EQ(BackBuffer.m_Width, 640u);
  EXPECT_EQ(BackBuffer.m_Format, kR5G6B5);
  PaintQuadrants({0x00ff00, 0x00ff00, 0x00ff00, 0x00ff00});
  m_Window->Flip();
  const std::vector<std::uint32_t> shown = ShownCentres();
  ASSERT_EQ(shown.size(), 4u);
  // The green byte of the top-left centre shows the flipped frame.
  EXPECT_NEAR(int(shown[0] >> 8 & 0xff), 0xff, 2);
}

// SDL's display-less driver has one 1024 x 768 mode: a mode of another size is shown scaled to
// fit with its aspect kept, and mouse movements over the window come back in the mode's pixels.
TEST_F(DisplayWindowTest, AMissingFullScreenModeShowsTheWholePictureFittedWithBars) {
  struct Case {
    std::uint32_t flags;
    std::int32_t width, height;
  };
  // Both presenting paths at 800x500, plus a taller 500x600 picture, so both bar orientations are
  // covered.
  const Case cases[] = {{DisplayFlag::kFullScreen | DisplayFlag::kPresentByBlit, 800, 500},
                        {DisplayFlag::kFullScreen, 800, 500},
                        {DisplayFlag::kFullScreen | DisplayFlag::kPresentByBlit, 500, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.width));
    Open(c.width, c.height, kX8R8G8B8, c.flags);
    PaintQuadrants({0xff0000, 0x00ff00, 0x0000ff, 0xffffff});
    m_Window->Flip();
    std::vector<std::uint32_t> pixels;
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(platform::ReadWindowPixels(Handle(), &pixels, &w, &h));
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 768);
    // Worked: 800x500 gives min(1.28, 1.536) = 1.28, a 1024x640 picture with left 0 and top 64, so
    // there are bars above and below; 500x600 gives min(2.048, 1.28) = 1.28, a 640x768 picture
    // with left 192 and top 0, so there are bars at the sides.
    const double scale = std::min(1024.0 / c.width, 768.0 / c.height);
    const int shownW = int(c.width * scale), shownH = int(c.height * scale);
    const int left = (w - shownW) / 2, top = (h - shownH) / 2;
    const auto at = [&](int x, int y) { return pixels[std::size_t(y) * w + x] & 0xffffff; };
    // Each quadrant of the picture, near its outer corner, and the bars around it.
    EXPECT_EQ(at(left + 2, top + 2), 0xff0000u);
    EXPECT_EQ(at(left + shownW - 3, top + 2), 0x00ff00u);
    EXPECT_EQ(at(left + 2, top + shownH - 3), 0x0000ffu);
    EXPECT_EQ(at(left + shownW - 3, top + shownH - 3), 0xffffffu);
    // Bars are checked only on the sides where the fit leaves them; each is sampled in its middle.
    if (top > 0) {
      EXPECT_EQ(at(w / 2, top / 2), 0u);
      EXPECT_EQ(at(w / 2, h - 1 - top / 2), 0u);
    }
    if (left > 0) {
      EXPECT_EQ(at(left / 2, h / 2), 0u);
      EXPECT_EQ(at(w - 1 - left / 2, h / 2), 0u);
    }

    // A movement across the whole window crosses the whole picture, no more.
    Dispatch();
    MousePosition = {0, 0};
    // Half the shown picture in window pixels, e.g. 512x320 for 800x500, must come back as half
    // the mode, 400x250; the tolerance of 1 allows for rounding.
    platform::InjectMouseMotion(shownW / 2, shownH / 2, Handle());
    Dispatch();
    EXPECT_NEAR(MousePosition.x, c.width / 2, 1);
    EXPECT_NEAR(MousePosition.y, c.height / 2, 1);
    m_Window.reset();
    Reset();
    SelectDisplay();
  }
}

// Re-selecting the driver while a window is open releases its surfaces, and the next Open rebuilds
// them on the same window and task.
TEST_F(DisplayWindowTest, RebuildingTheDisplayKeepsTheWindowAndItsTask) {
  Open(640, 480, kR5G6B5, 0);
  const WindowHandle window = Handle();
  SelectDisplay();  // the layer releases everything first, the window's surfaces among them
  // A zero pitch is how the back buffer shows it has no surface.
  EXPECT_EQ(BackBuffer.m_Pitch, 0);
  Open(800, 600, kX8R8G8B8, DisplayFlag::kFullScreen | DisplayFlag::kPresentByBlit);
  EXPECT_EQ(Handle(), window);
  // The second Open adds no second input task.
  EXPECT_EQ(ScheduledTaskCount(), 1u);
  EXPECT_EQ(BackBuffer.m_Width, 800u);
  EXPECT_EQ(BackBuffer.m_Format, kX8R8G8B8);
}

// Checks that queued key events update KeyState and LastKey and call one callback per event, in
// order.
TEST_F(DisplayWindowTest, KeyEventsReachTheStateLastKeyAndOneCallbackEach) {
  Open(640, 480, kR5G6B5, 0);
  std::string log;
  // The callbacks read LastKey when called, so the log records the key index each event set.
  KeyPressCallback = CKeyCallback([&](CKeyEvent*) { log += "P" + std::to_string(LastKey) + " "; });
  KeyReleaseCallback =
      CKeyCallback([&](CKeyEvent*) { log += "R" + std::to_string(LastKey) + " "; });
  // Three events are queued before a single Dispatch, so the one tick must handle them one after
  // another.
  platform::InjectKey(kUsbEscape, true);
  platform::InjectKey(kUsbUp, true);
  platform::InjectKey(kUsbUp, false);
  Dispatch();
  // Escape arrives as index 1 and Up as 200; Up's press and release each call their own callback.
  EXPECT_EQ(log, "P1 P200 R200 ");
  EXPECT_EQ(LastKey, 200);
  EXPECT_TRUE(IsKeyDown(kKeyEscape));
  // Up was released within the same tick, so it ends up; Escape stays down.
  EXPECT_FALSE(IsKeyDown(kKeyUp));
  EXPECT_EQ(KeyState[1], 1);
  // Both callbacks capture the local log by reference, so they are cleared before it goes out of
  // scope.
  KeyPressCallback.Clear();
  KeyReleaseCallback.Clear();
}

// A key pressed and released between two reads leaves the state up, yet its press is taken once:
// in the frame after that read, not in the next. A key held down is taken once too.
TEST_F(DisplayWindowTest, APressReleasedBeforeTheFrameLooksIsTakenOnce) {
  Open(640, 480, kR5G6B5, 0);
  struct Case {
    const char* name;
    int usb;
    std::int32_t index;
  } const cases[] = {
      {"Escape", kUsbEscape, kKeyEscape}, {"space", kUsbSpace, kKeySpace}, {"F4", kUsbF4, kKeyF4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One seenDown lives through all of a case's TakeKeyPress calls.
    bool seenDown = false;
    platform::InjectKey(c.usb, true);
    platform::InjectKey(c.usb, false);
    // The press and release both land before this read, so the key is up yet its press is still
    // taken once.
    Dispatch();
    EXPECT_FALSE(IsKeyDown(c.index));
    EXPECT_TRUE(TakeKeyPress(c.index, seenDown));
    // A second tick with no new press yields nothing.
    Dispatch();
    EXPECT_FALSE(TakeKeyPress(c.index, seenDown));

    // A held key is taken on the tick after its press, not on the next tick, and not on its
    // release.
    platform::InjectKey(c.usb, true);
    Dispatch();
    EXPECT_TRUE(TakeKeyPress(c.index, seenDown));
    Dispatch();
    EXPECT_FALSE(TakeKeyPress(c.index, seenDown));
    platform::InjectKey(c.usb, false);
    Dispatch();
    EXPECT_FALSE(TakeKeyPress(c.index, seenDown));
  }
}

TEST_F(DisplayWindowTest, TheLastKeyGivesItsCharacter) {
  Open(640, 480, kR5G6B5, 0);
  // The modifier goes with each event, so A's press carries Shift.
  platform::InjectKey(kUsbLeftShift, true, platform::kModifierLeftShift);
  platform::InjectKey(kUsbA, true, platform::kModifierLeftShift);
  Dispatch();
  // 65 is 'A', upper case under Shift.
  EXPECT_EQ(GetLastKeyChar(), 65);
  platform::InjectKey(kUsbUp, true, platform::kModifierLeftShift);
  Dispatch();
  // Up has no character, so it gives 0.
  EXPECT_EQ(GetLastKeyChar(), 0);
  // The last event is now A's release with no modifier, which gives lower-case 'a'.
  platform::InjectKey(kUsbLeftShift, false);
  platform::InjectKey(kUsbA, false);
  Dispatch();
  EXPECT_EQ(GetLastKeyChar(), 'a');
}

TEST_F(DisplayWindowTest, TheMouseMovesBySensitivityAndStaysOnTheScreen) {
  Open(640, 480, kR5G6B5, 0);
  MousePosition = {100, 100};
  MouseSensitivity = {0.5f, 0.5f};
  struct Case {
    std::int32_t dx, dy;
    std::int32_t x, y;
  };
  // Worked at sensitivity 0.5: 3 gives 1.5, truncated to 1, so 101, and -3 gives -1, so 99; 10000
  // gives 5000, held at 639; the last case gives 0.5, truncated to 0, so the position stays at 0.
  const Case cases[] = {{3, -3, 101, 99},          // 1.5 and -1.5 truncate towards zero
                        {10000, 20000, 639, 479},  // held at the last pixel
                        {-5000, -5000, 0, 0},
                        {1, 1, 0, 0}};  // 0.5 moves nothing
  for (const Case& c : cases) {
    platform::InjectMouseMotion(c.dx, c.dy);
    Dispatch();
    EXPECT_EQ(MousePosition.x, c.x) << c.dx;
    EXPECT_EQ(MousePosition.y, c.y) << c.dy;
    // MouseDelta holds the raw movement, not the sensitivity-scaled step.
    EXPECT_EQ(MouseDelta.x, c.dx);
    EXPECT_EQ(MouseDelta.y, c.dy);
  }
  platform::InjectMouseButton(0, true);
  platform::InjectMouseButton(2, true);
  Dispatch();
  // Buttons 0 and 2 set bits 0 and 2, giving 0b101.
  EXPECT_EQ(MouseButtons, 0b101u);
  platform::InjectMouseButton(0, false);
  platform::InjectMouseButton(2, false);
  Dispatch();
  EXPECT_EQ(MouseButtons, 0u);
}

// The recorder's replay writes the buttons between two reads: they stay until the device's own
// buttons change, so the game's next input step sees the replayed press.
TEST_F(DisplayWindowTest, ReplayedButtonsStayUntilTheDeviceChanges) {
  Open(640, 480, kR5G6B5, 0);
  // Drains pending input first, so the replayed buttons are not overwritten by earlier events.
  Dispatch();
  // Stands in for the replay writing the buttons between two reads; the next Dispatch must keep
  // them.
  SetMouseButtons(0b10);
  Dispatch();
  EXPECT_EQ(MouseButtons, 0b10u);
  platform::InjectMouseMotion(5, 5);
  Dispatch();
  EXPECT_EQ(MouseButtons, 0b10u);  // a movement is no change of the buttons
  platform::InjectMouseButton(0, true);
  Dispatch();
  // A real button change replaces the replayed state entirely: bit 1 is gone and bit 0 is set.
  EXPECT_EQ(MouseButtons, 0b1u);
  // Setting zero is likewise kept through a tick, and the device's later release, which leaves its
  // buttons at zero, keeps it at zero.
  SetMouseButtons(0);
  Dispatch();
  EXPECT_EQ(MouseButtons, 0u);
  platform::InjectMouseButton(0, false);
  Dispatch();
  EXPECT_EQ(MouseButtons, 0u);
}

TEST_F(DisplayWindowTest, WhileInactiveTheStateStaysButMessagesArePumped) {
  Open(640, 480, kR5G6B5, 0);
  int custom = 0;
  platform::WindowProcedure previous;
  // The wrapper counts WM_USER and passes every message on; previous is captured by reference and
  // is assigned as soon as SetWindowProcedure returns, before any message reaches the wrapper.
  previous = platform::SetWindowProcedure(Handle(), [&](const platform::Message& m) {
    if (m.message == platform::WM_USER) ++custom;
    return previous(m);
  });
  // Losing focus makes the window inactive, and it then reports it cannot draw.
  platform::InjectWindowEvent(Handle(), platform::WindowEvent::kFocusLost);
  Dispatch();
  ASSERT_FALSE(m_Window->IsActive());
  EXPECT_FALSE(m_Window->CanDraw());

  MousePosition = {10, 10};
  platform::InjectKey(kUsbEscape, true);
  platform::InjectMouseMotion(50, 50);
  // A posted application message must still reach the procedure while key and mouse input are
  // ignored.
  platform::PostAppMessage(Handle(), platform::WM_USER, 0, 0);
  Dispatch();
  EXPECT_EQ(custom, 1);
  EXPECT_FALSE(IsKeyDown(kKeyEscape));
  // The motion of 50 left the position at 10, so no input was applied while inactive.
  EXPECT_EQ(MousePosition.x, 10);

  platform::InjectWindowEvent(Handle(), platform::WindowEvent::kFocusGained);
  Dispatch();
  ASSERT_TRUE(m_Window->IsActive());
  platform::InjectKey(kUsbUp, true);
  Dispatch();
  // Escape was pressed while inactive and is not replayed on return; only Up, pressed after
  // regaining focus, is down.
  EXPECT_FALSE(IsKeyDown(kKeyEscape));  // pressed while away: lost
  EXPECT_TRUE(IsKeyDown(kKeyUp));
  // The wrapper captures locals, so the original procedure is put back before they go out of
  // scope.
  platform::SetWindowProcedure(Handle(), previous);
}

TEST_F(DisplayWindowTest, TheProcedureKeepsTheWindowsSizeAndSwallowsScreenSavers) {
  Open(640, 480, kR5G6B5, 0);
  // Erasing the background is reported as handled, returning 1.
  EXPECT_EQ(platform::SendAppMessage(Handle(), platform::WM_ERASEBKGND, 0, 0), 1);
  platform::MinMaxInfo info;
  platform::SendAppMessage(Handle(), platform::WM_GETMINMAXINFO, 0,
                           reinterpret_cast<std::intptr_t>(&info));
  const platform::ScreenRect frame = platform::GetWindowFrameRect(Handle());
  // Maximised, minimum and maximum tracking sizes all equal the frame size, so the window cannot
  // be resized.
  for (const platform::Point& p : {info.maxSize, info.minTrackSize, info.maxTrackSize}) {
    EXPECT_EQ(p.x, frame.Width());
    EXPECT_EQ(p.y, frame.Height());
  }
  // Both system commands return 0 and the window still exists afterwards.
  for (std::uintptr_t command : {platform::SC_SCREENSAVE, platform::SC_MONITORPOWER | 2}) {
    EXPECT_EQ(platform::SendAppMessage(Handle(), platform::WM_SYSCOMMAND, command, 0), 0);
  }
  EXPECT_TRUE(platform::IsWindow(Handle()));
  // Minimising and restoring are followed through WM_SIZE, and IsMinimised reports the current
  // state.
  platform::SendAppMessage(Handle(), platform::WM_SIZE, platform::SIZE_MINIMIZED, 0);
  EXPECT_TRUE(m_Window->IsMinimised());
  platform::SendAppMessage(Handle(), platform::WM_SIZE, platform::SIZE_RESTORED, 0);
  EXPECT_FALSE(m_Window->IsMinimised());
}

TEST_F(DisplayWindowTest, TheDestructorReleasesTheSurfacesAndTheCurrentWindow) {
  Open(640, 480, kR5G6B5, 0);
  // A non-zero pitch shows the back buffer has a surface while the window is open.
  ASSERT_NE(BackBuffer.m_Pitch, 0);
  m_Window.reset();
  // The destructor clears CurrentWindow and releases the back buffer's surface and interface.
  EXPECT_EQ(CurrentWindow, nullptr);
  EXPECT_EQ(BackBuffer.m_Pitch, 0);
  EXPECT_EQ(BackBuffer.GetInterface(), nullptr);
}

// The quit message ends the program through the exit callback, also when the window is
// destroyed inside the same pump.
TEST_F(DisplayWindowTest, ClosingTheWindowEndsTheProgramThroughTheExitCallback) {
  // The threadsafe style runs the death test in a freshly started child, so the exit does not end
  // this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The quit is tested both as the window's own close and as a quit from the system.
  for (const bool systemQuit : {false, true}) {
    // The child must exit with code 0 and print the callback's line; if Dispatch returned, it
    // would print "still running" and exit with 5, failing the check.
    EXPECT_EXIT(
        {
          Open(640, 480, kR5G6B5, 0);
          SetExitCallback(CApplicationCallback(
              [](CApplication*) { std::fputs("exit callback ran\n", stderr); }));
          if (systemQuit) {
            platform::InjectQuit();
          } else {
            platform::InjectWindowEvent(Handle(), platform::WindowEvent::kClose);
          }
          Dispatch();
          std::fputs("still running\n", stderr);
          std::exit(5);
        },
        testing::ExitedWithCode(0), "exit callback ran");
  }
}

// SIGTERM ends the program as the window's close does, through the quit message and the exit
// callback, also when the clock has just stepped far back: the scheduler's time holds, so the
// input task that takes the signal's quit runs on the next tick.
TEST_F(DisplayWindowTest, TheTermSignalEndsTheRunThroughTheExitCallbackAfterTheClockStepsBack) {
  // The threadsafe style runs the statement below in a freshly started child process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(30);  // a run that never takes the signal is killed rather than left spinning
        // One second a reading; from the third, a trillion seconds behind.
        static int reads = 0;
        SetSchedulerClock([] {
          ++reads;
          return reads < 3 ? double(reads) : reads - 1e12;
        });
        Open(640, 480, kR5G6B5, 0);
        static CTask raiser;
        raiser.m_StepCallback = CTaskCallback([](CTask* self) {
          // It stops itself first, so SIGTERM is raised only once.
          self->Stop();
          std::raise(SIGTERM);
        });
        raiser.StartNow();
        SetExitCallback(
            CApplicationCallback([](CApplication*) { std::fputs("exit callback ran\n", stderr); }));
        CApplication().Run();
        std::fputs("the run returned\n", stderr);
        std::exit(5);
      },
      testing::ExitedWithCode(0), "exit callback ran");
}

// ---- on a scripted display driver and input devices

class DisplayWindowFakeTest : public DisplayWindowFixture {
 protected:
  void SetUp() override {
    DisplayWindowFixture::SetUp();
    // The scripted system is installed after the reset, so SelectDisplay in each test lists its
    // drivers and devices.
    platform::SetDirectXSystem(&m_System);
  }

  fakescreen::Journal& Journal() { return m_System.screen.journal; }
  // Counts journal entries equal to the given string.
  int Count(const std::string& call) { return Journal().Count(call); }

  // Runs the input task once.
  static void Dispatch() { DXDispatch(&WindowTask()); }

  // Builds the journal string for a primary surface creation, its caps with DDSCAPS_PRIMARYSURFACE
  // added and then the back buffer count; e.g. PrimaryCall(0, 0) matches a plain primary with no
  // back buffers.
  std::string PrimaryCall(std::uint32_t caps, std::uint32_t backBuffers) {
    return "primary " + std::to_string(platform::DDSCAPS_PRIMARYSURFACE | caps) + " " +
           std::to_string(backBuffers);
  }

  // Each test scripts its fields before SelectDisplay or before the call it steers.
  fakescreen::System m_System;
};

TEST_F(DisplayWindowFakeTest, ADriverThatCannotRenderInAWindowOpensFullScreen) {
  // With caps2 cleared, the driver cannot render in a window, so a windowed request is turned into
  // full screen.
  m_System.screen.caps.caps2 = 0;
  SelectDisplay();
  Open(640, 480, kR5G6B5, 0);
  EXPECT_EQ(m_Window->GetFlags(), DisplayFlag::kFullScreen);
  // An exclusive full-screen cooperative level is set once.
  EXPECT_EQ(Count("level " + std::to_string(platform::DDSCL_FULLSCREEN | platform::DDSCL_EXCLUSIVE |
                                            platform::DDSCL_ALLOWREBOOT)),
            1);
  // A 16-bit mode matches the R5G6B5 back buffer.
  EXPECT_EQ(Count("mode 640x480x16"), 1);
  // Full screen first asks for a flip chain with two back buffers.
  EXPECT_EQ(Count(PrimaryCall(platform::DDSCAPS_FLIP | platform::DDSCAPS_COMPLEX, 2)), 1);
}

// The script has no 3D devices by default, so the 3D request drops to a plain 2D window.
TEST_F(DisplayWindowFakeTest, A3DRequestWithoutADeviceOpensInTwoDimensions) {
  SelectDisplay();
  Open(640, 480, kR5G6B5, DisplayFlag::kDirect3D, kD16);
  EXPECT_EQ(m_Window->GetFlags(), 0u);
  // A plain primary with the normal cooperative level, with no depth buffer and no device.
  EXPECT_EQ(Count(PrimaryCall(0, 0)), 1);
  EXPECT_EQ(Count("level " + std::to_string(platform::DDSCL_NORMAL)), 1);
  EXPECT_EQ(CDirect3DDevice::GetInterface(), nullptr);
  EXPECT_EQ(DepthBuffer.m_Pitch, 0);
}

TEST_F(DisplayWindowFakeTest, The3DPathMakesDepthBufferDeviceAndViewport) {
  platform::D3DDeviceDesc hardware;
  // The variable names this device hardware; with it selected, the primary is a 3D target in video
  // memory.
  hardware.flags = 1;
  m_System.screen.devices = {hardware};
  SelectDisplay();
  CDirect3D::SelectDevice(CDirect3D::Devices().front());
  Open(640, 480, kR5G6B5, DisplayFlag::kDirect3D, kD16);

  EXPECT_EQ(m_Window->GetFlags(), DisplayFlag::kDirect3D);
  EXPECT_EQ(Count(PrimaryCall(platform::DDSCAPS_3DDEVICE | platform::DDSCAPS_VIDEOMEMORY, 0)), 1);
  EXPECT_EQ(Count("attach depth"), 1);
  EXPECT_EQ(Count("device"), 1);
  EXPECT_EQ(Count("add viewport"), 1);
  EXPECT_EQ(Count("current viewport"), 1);
  EXPECT_EQ(DepthBuffer.m_Width, 640u);
  EXPECT_EQ(DepthBuffer.m_Format, kD16);
  EXPECT_EQ(CDirect3DDevice::TextureFormats().size(), 2u);
  const platform::D3DViewport2& viewport = m_System.screen.viewport;
  EXPECT_EQ(viewport.size, 44u);
  EXPECT_EQ(viewport.width, 640u);
  EXPECT_EQ(viewport.height, 480u);
  // The clip region spans -1..1 in both axes, so the whole 640x480 viewport maps to the full clip
  // space, with depth up to 1.
  EXPECT_EQ(viewport.clipX, -1.0f);
  EXPECT_EQ(viewport.clipY, 1.0f);
  EXPECT_EQ(viewport.clipWidth, 2.0f);
  EXPECT_EQ(viewport.clipHeight, 2.0f);
  EXPECT_EQ(viewport.maxZ, 1.0f);
  // Open ends with a clear of the target and the depth buffer through the viewport.
  EXPECT_EQ(Count("clear 3 641x481 z1"), 1);
  m_Window->Clear(0, true);
  // Clear with its flag set writes its own journal entry, distinct from the one at Open.
  EXPECT_EQ(Count("clear 2 641x481 z1"), 1);
}

TEST_F(DisplayWindowFakeTest, NoDepthBufferForADeviceThatNeedsNoneOrAFormatWithoutDepth) {
  struct Case {
    std::uint32_t rasterCaps;
    CPixelFormat depth;
  };
  // The first case's device is given a raster capability and asks for kD16; the second asks for a
  // colour format as depth; neither gets a depth buffer.
  const Case cases[] = {{0x8000, kD16}, {0, kR5G6B5}};
  for (const Case& c : cases) {
    platform::D3DDeviceDesc software;
    software.triCaps.rasterCaps = c.rasterCaps;
    m_System.screen.devices = {software};
    SelectDisplay();
    CDirect3D::SelectDevice(CDirect3D::Devices().front());
    Open(640, 480, kR5G6B5, DisplayFlag::kDirect3D, c.depth);
    EXPECT_EQ(Count("attach depth"), 0);
    // Unlike the hardware device above, this one's target is in system memory.
    EXPECT_EQ(Count(PrimaryCall(platform::DDSCAPS_3DDEVICE | platform::DDSCAPS_SYSTEMMEMORY, 0)),
              1);
    EXPECT_EQ(Count("clear 1 641x481 z1"), 1);  // the target only
    m_Window->Clear(0, true);                   // nothing to clear
    // With no depth buffer, Clear with its flag set makes no clear call.
    EXPECT_EQ(Count("clear 2 641x481 z1"), 0);
    m_Window.reset();
    Reset();
    // The journal is emptied, so each case's counts start from zero.
    Journal().calls.clear();
  }
}

TEST_F(DisplayWindowFakeTest, WithoutAFlipChainFullScreenPresentsByBlit) {
  // The first two primary creations fail for video memory and the third succeeds.
  m_System.screen.primary = {platform::DDERR_OUTOFVIDEOMEMORY, platform::DDERR_OUTOFVIDEOMEMORY,
                             platform::DD_OK};
  SelectDisplay();
  Open(640, 480, kR5G6B5, DisplayFlag::kFullScreen);
  const std::uint32_t chain = platform::DDSCAPS_FLIP | platform::DDSCAPS_COMPLEX;
  // The fallback order is a chain of two back buffers, then one, then a plain primary.
  EXPECT_EQ(Count(PrimaryCall(chain, 2)), 1);
  EXPECT_EQ(Count(PrimaryCall(chain, 1)), 1);
  EXPECT_EQ(Count(PrimaryCall(0, 0)), 1);
  // Without a chain, full screen drops to blit presenting and the flags hold only kPresentByBlit.
  EXPECT_EQ(m_Window->GetFlags(), DisplayFlag::kPresentByBlit);
  EXPECT_EQ(BackBuffer.m_Width, 640u);
  // The whole screen, whatever size the window's client area has on the desktop, at the
  // vertical blank: a blit does not wait for it on its own.
  Journal().calls.clear();
  m_Window->Flip();
  // Each Flip waits for the vertical blank and then blits the whole screen, in that order.
  EXPECT_EQ(Journal().calls, (std::vector<std::string>{"vblank", "blt whole"}));
}

TEST_F(DisplayWindowFakeTest, FlipRetriesEndAndOnlyRealFailuresThrow) {
  using platform::DD_OK;
  using platform::DDERR_GENERIC;
  using platform::DDERR_SURFACEBUSY;
  using platform::DDERR_SURFACELOST;
  struct Case {
    const char* what;
    std::uint32_t flags;
    fakescreen::Results results;
    int presents, restores;
    const char* thrown;
  };
  // A one-entry list keeps returning that entry, as the counts show: a flip that stays busy is
  // tried 1000 times and then given up without a throw, while a blit that stays lost is tried and
  // restored 4 times.
  const Case cases[] = {
      {"busy then done", 1, {DDERR_SURFACEBUSY, DDERR_SURFACEBUSY, DD_OK}, 3, 0, nullptr},
      {"busy for good", 1, {DDERR_SURFACEBUSY}, 1000, 0, nullptr},
      {"flip lost",
       1,
       {DDERR_SURFACELOST},
       1,
       0,
       "Direct Draw (DDERR_SURFACELOST) : CDirectDrawWindow::Flip\n"},
      {"blit lost once", 0, {DDERR_SURFACELOST, DD_OK}, 2, 1, nullptr},
      {"blit lost for good", 0, {DDERR_SURFACELOST}, 4, 4, nullptr},
      {"blit failed",
       0,
       {DDERR_GENERIC},
       1,
       0,
       "Direct Draw (DDERR_GENERIC) : CDirectDrawWindow::Flip\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectDisplay();
    Open(640, 480, kR5G6B5, c.flags);
    Journal().calls.clear();
    (c.flags ? m_System.screen.flip : m_System.screen.blt) = c.results;
    if (c.thrown) {
      try {
        m_Window->Flip();
        ADD_FAILURE() << "no exception";
      } catch (const Morwen::CDirectDrawException& e) {
        EXPECT_STREQ(e.what(), c.thrown);
      }
    } else {
      EXPECT_NO_THROW(m_Window->Flip());
    }
    // Flips and full blits are counted separately to match the presenting path.
    const int presents = c.flags ? Count("flip") : Count("blt 640x480");
    EXPECT_EQ(presents, c.presents);
    EXPECT_EQ(Count("restore"), c.restores);
    // Both scripts are emptied, so the next case's Open is not steered by them.
    m_System.screen.flip = m_System.screen.blt = {};
  }
}

TEST_F(DisplayWindowFakeTest, NothingIsPresentedWhileMinimisedOrWithoutSurfaces) {
  SelectDisplay();
  Open(640, 480, kR5G6B5, 0);
  Journal().calls.clear();
  // While minimised, Flip presents nothing.
  platform::SendAppMessage(Handle(), platform::WM_SIZE, platform::SIZE_MINIMIZED, 0);
  m_Window->Flip();
  EXPECT_EQ(Count("blt 640x480"), 0);
  platform::SendAppMessage(Handle(), platform::WM_SIZE, platform::SIZE_RESTORED, 0);
  m_Window->Flip();
  // A WM_PAINT blits the back buffer again, so Flip and the paint give 2.
  platform::SendAppMessage(Handle(), platform::WM_PAINT, 0, 0);  // a window repaints itself
  EXPECT_EQ(Count("blt 640x480"), 2);
  // With the surfaces released, Flip presents nothing.
  m_Window->ReleaseSurfaces();
  m_Window->Flip();
  EXPECT_EQ(Count("blt 640x480"), 2);
}

TEST_F(DisplayWindowFakeTest, InputReadsAcquireAgainABoundedNumberOfTimes) {
  using platform::DI_OK;
  using platform::DIERR_INPUTLOST;
  using platform::DIERR_NOTACQUIRED;
  SelectDisplay();
  Open(640, 480, kR5G6B5, 0);
  const int acquired = m_System.keyboard.acquired;

  // The first read is lost, the keyboard is acquired again once and the second read succeeds, so
  // Escape's press arrives.
  m_System.keyboard.read = {DIERR_INPUTLOST, DI_OK};
  // A record's first field is the key index and 0x80 in the second marks a press, 0 a release.
  m_System.keyboard.events = {{1, 0x80, 0, 0}};
  Dispatch();
  EXPECT_EQ(m_System.keyboard.acquired, acquired + 1);
  EXPECT_TRUE(IsKeyDown(kKeyEscape));

  // Now the keyboard stays unacquired; the read is tried a bounded number of times, then the tick
  // goes on without throwing.
  m_System.keyboard.read = {DIERR_NOTACQUIRED};
  m_System.keyboard.events = {{1, 0, 0, 0}};
  m_System.keyboard.reads = 0;
  m_System.mouse.state.x = 7;
  EXPECT_NO_THROW(Dispatch());
  // Five reads in all, then the keyboard is left for this tick.
  EXPECT_EQ(m_System.keyboard.reads, 5);
  EXPECT_TRUE(IsKeyDown(kKeyEscape));  // nothing was read
  // The mouse is read even though the keyboard failed.
  EXPECT_EQ(MouseDelta.x, 7);          // the mouse still was
}

// A mouse still lost after the attempts reads no movement in that tick: the last read's
// movement, left in MouseDelta, would turn the panorama's mouse look on every frame.
TEST_F(DisplayWindowFakeTest, AMouseLostForTheTickMovesNothing) {
  SelectDisplay();
  Open(640, 480, kR5G6B5, 0);
  MousePosition = {100, 100};
  m_System.mouse.state.x = 7;
  m_System.mouse.state.y = -3;
  m_System.mouse.state.buttons[0] = 0x80;
  Dispatch();
  ASSERT_EQ(MouseDelta.x, 7);
  // Sensitivity is left as Reset set it, so a movement of 7 moves the position by 7, from 100 to
  // 107.
  ASSERT_EQ(MousePosition.x, 107);

  // The mouse read now fails with input lost for the whole tick.
  m_System.mouse.read = {platform::DIERR_INPUTLOST};
  Dispatch();
  // The delta is zeroed, not left at the last read's 7 and -3.
  EXPECT_EQ(MouseDelta.x, 0);
  EXPECT_EQ(MouseDelta.y, 0);
  EXPECT_EQ(MousePosition.x, 107);
  // The position stays where the last good read left it: 100 - 3 = 97 in y.
  EXPECT_EQ(MousePosition.y, 97);
  EXPECT_EQ(MouseButtons, 1u);  // nothing was read: the buttons stay as they were
}

TEST_F(DisplayWindowFakeTest, OtherInputFailuresThrowWithTheDevicesLabel) {
  SelectDisplay();
  Open(640, 480, kR5G6B5, 0);
  struct Case {
    fakescreen::DeviceScript& device;
    const char* thrown;
  };
  // Each device's failure carries that device's label, so the message tells which read failed.
  const Case cases[] = {
      {m_System.keyboard, "Direct Input (DIERR_GENERIC) : DXDispatch, keyboard handling\n"},
      {m_System.mouse, "Direct Input (DIERR_GENERIC) : DXDispatch, mouse handling\n"},
  };
  for (const Case& c : cases) {
    c.device.read = {platform::DIERR_GENERIC};
    try {
      Dispatch();
      ADD_FAILURE() << "no exception";
    } catch (const Morwen::CDirectInputException& e) {
      EXPECT_STREQ(e.what(), c.thrown);
      EXPECT_EQ(e.GetResult(), platform::DIERR_GENERIC);
    }
    // The script is emptied, so the next case and teardown read successfully.
    c.device.read = {};
  }
}

TEST_F(DisplayWindowFakeTest, KeyEventsAfterOneAnotherEachCallOneCallback) {
  SelectDisplay();
  Open(640, 480, kR5G6B5, 0);
  std::vector<std::int32_t> presses, releases;
  KeyPressCallback = CKeyCallback([&](CKeyEvent*) { presses.push_back(LastKey); });
  KeyReleaseCallback = CKeyCallback([&](CKeyEvent*) { releases.push_back(LastKey); });
  // Four records in one read: 62 down, 56 down, 62 up, then 300 down, which lies beyond the key
  // state.
  m_System.keyboard.events = {{62, 0x80, 0, 0}, {56, 0x80, 0, 0}, {62, 0, 0, 0}, {300, 0x80, 0, 0}};
  Dispatch();
  // Each record calls one callback, in order.
  EXPECT_EQ(presses, (std::vector<std::int32_t>{62, 56}));
  EXPECT_EQ(releases, (std::vector<std::int32_t>{62}));
  EXPECT_EQ(LastKey, 62);  // the record beyond the key state is passed over
  // Index 56 is checked as kKeyAlt and stays down; index 62 is checked as kKeyF4 and was released.
  EXPECT_TRUE(IsKeyDown(kKeyAlt));
  EXPECT_FALSE(IsKeyDown(kKeyF4));
  // Both callbacks capture local vectors by reference, so they are cleared before those go out of
  // scope.
  KeyPressCallback.Clear();
  KeyReleaseCallback.Clear();
}

TEST_F(DisplayWindowFakeTest, ActivationTakesTheDevicesAndRestoresTheDisplay) {
  SelectDisplay();
  Open(640, 480, kR5G6B5, DisplayFlag::kFullScreen);
  int restored = 0;
  DisplayRestoreCallback = CCallback<CDirectDrawWindow*>([&](CDirectDrawWindow* window) {
    EXPECT_EQ(window, m_Window.get());
    ++restored;
  });
  const int acquired = m_System.keyboard.acquired;

  // Deactivation releases both devices and calls the restore callback once.
  platform::SendAppMessage(Handle(), platform::WM_ACTIVATEAPP, 0, 0);
  EXPECT_FALSE(m_Window->IsActive());
  EXPECT_EQ(m_System.keyboard.unacquired, 1);
  EXPECT_EQ(m_System.mouse.unacquired, 1);
  EXPECT_EQ(restored, 1);

  // The back buffer is filled white, so the clear to black on restore can be seen.
  BackBuffer.Clear(0xffffff);
  Journal().calls.clear();
  // The cooperative level test fails twice for lack of exclusive mode, then succeeds, so it is
  // tried three times before the display is restored.
  m_System.screen.test = {platform::DDERR_NOEXCLUSIVEMODE, platform::DDERR_NOEXCLUSIVEMODE,
                          platform::DD_OK};
  platform::SendAppMessage(Handle(), platform::WM_ACTIVATEAPP, 1, 0);
  EXPECT_TRUE(m_Window->IsActive());
  // Activation acquires the keyboard again.
  EXPECT_EQ(m_System.keyboard.acquired, acquired + 1);
  EXPECT_EQ(Count("test"), 3);
  EXPECT_EQ(Count("restore"), 1);
  EXPECT_EQ(restored, 2);
  {
    CPixelBufferLock lock(BackBuffer, PixelBufferFlag::kLockedSource);
    // The first 16-bit pixel is 0, so the restore cleared the back buffer to black.
    EXPECT_EQ(*reinterpret_cast<std::uint16_t*>(BackBuffer.m_Pixels), 0);  // cleared to black
  }

  platform::SendAppMessage(Handle(), platform::WM_ACTIVATEAPP, 1, 0);  // no change: nothing
  EXPECT_EQ(restored, 2);
  // The second activation made no test call, so the display was not checked again.
  EXPECT_EQ(Count("test"), 3);
  DisplayRestoreCallback.Clear();
}

TEST_F(DisplayWindowFakeTest, WaitingForTheDisplayOnActivationEnds) {
  struct Case {
    std::uint32_t flags;
    platform::HResult waiting;
  };
  // Full screen waits on lacking exclusive mode; a window waits on another application holding it.
  const Case cases[] = {{DisplayFlag::kFullScreen, platform::DDERR_NOEXCLUSIVEMODE},
                        {0, platform::DDERR_EXCLUSIVEMODEALREADYSET}};
  for (const Case& c : cases) {
    SelectDisplay();
    Open(640, 480, kR5G6B5, c.flags);
    platform::SendAppMessage(Handle(), platform::WM_ACTIVATEAPP, 0, 0);
    Journal().calls.clear();
    m_System.screen.test = {c.waiting};
    platform::SendAppMessage(Handle(), platform::WM_ACTIVATEAPP, 1, 0);
    // A test result that never changes is tried 1000 times, and then activation goes on without
    // restoring.
    EXPECT_EQ(Count("test"), 1000) << c.flags;
    EXPECT_EQ(Count("restore"), 0);
    // CanDraw checks the display again on each call: false while the script still fails, true once
    // the script is emptied.
    EXPECT_FALSE(m_Window->CanDraw());
    m_System.screen.test = {};
    EXPECT_TRUE(m_Window->CanDraw());
  }
}

TEST_F(DisplayWindowFakeTest, ADisplayChangeRepaintsAWindowOnlyInTheWrongMode) {
  SelectDisplay();
  Open(640, 480, kR5G6B5, 0);
  Journal().calls.clear();
  // Only a display change that leaves the window in the wrong mode repaints it with one blit.
  m_System.screen.test = {platform::DDERR_WRONGMODE};
  platform::SendAppMessage(Handle(), platform::WM_DISPLAYCHANGE, 0, 0);
  EXPECT_EQ(Count("blt 640x480"), 1);
  m_System.screen.test = {};
  platform::SendAppMessage(Handle(), platform::WM_DISPLAYCHANGE, 0, 0);
  EXPECT_EQ(Count("blt 640x480"), 1);
}

// An opening that a step ends with an exception is over: the input task reads the devices again
// (a window left "opening" would never read them, nor take the devices back on activation).
TEST_F(DisplayWindowFakeTest, AFailedOpeningLeavesTheWindowReadingItsInput) {
  // Primary creation fails, so Open throws part way through.
  m_System.screen.primary = {platform::DDERR_OUTOFMEMORY};
  SelectDisplay();
  EXPECT_THROW(Open(640, 480, kR5G6B5, 0), Morwen::CDirectDrawException);
  // Even after the throw the window is no longer opening, so the input task reads the devices
  // again.
  EXPECT_FALSE(m_Window->IsOpening());
  m_System.keyboard.events = {{1, 0x80, 0, 0}};
  Dispatch();
  // The keyboard event reaches the key state after the failed opening.
  EXPECT_TRUE(IsKeyDown(kKeyEscape));
}

TEST_F(DisplayWindowFakeTest, WithoutKeyboardAndMouseTheInputStateStays) {
  // With no keyboard and no mouse, Open sets KeyMode to 0.
  m_System.hasKeyboard = m_System.hasMouse = false;
  SelectDisplay();
  Open(640, 480, kR5G6B5, 0);
  EXPECT_EQ(KeyMode, 0);
  MousePosition = {5, 6};
  EXPECT_NO_THROW(Dispatch());
  EXPECT_EQ(MousePosition.x, 5);
  // No device is read, and the tick leaves MousePosition as it was.
  EXPECT_EQ(m_System.keyboard.reads + m_System.mouse.reads, 0);
}

}  // namespace
