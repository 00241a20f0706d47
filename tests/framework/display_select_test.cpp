/*
 * Tests SelectDisplayDriver and SelectDisplayDevice, which find a driver, and optionally a 3D
 * device, by exact name through the DirectX layer and report what they found. Log lines are
 * captured by testsupport::DebugCapture, and DebugStream text is captured apart into
 * g_DebugStreamText. The base fixture switches logging on and sets DirectXVersion to 0x700,
 * restoring the old value afterwards. FakeDisplaySelectTest installs one fakedx driver with many
 * modes and three devices, while the last test runs with no fake system installed.
 */
#include "framework/display_select.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fake_directx.h"
#include "framework/directx_layer.h"
#include "framework/exceptions.h"
#include "framework/log.h"
#include "framework/processor.h"
#include "support/debug_capture.h"

namespace {

using fakedx::DepthRecord;
using fakedx::MakeGuid;
using platform::RgbPixelFormat;

// Collects everything written to DebugStream; SetUp clears it, so each test sees only its own
// output.
std::string g_DebugStreamText;
void CaptureDebugStream(const char* text) { g_DebugStreamText += text; }

// Log lines and DebugStream lines are captured apart.
class DisplaySelectTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetDirectXLayer();
    ResetLog();
    SetLogSwitch(true);
    OpenLog(nullptr, false, true);  // log lines reach the debugger output only
    g_DebugStreamText.clear();
    SetDebugStreamOutput(CaptureDebugStream);
    m_Log.clear();
    // The global version is saved and then set, because 0x601 makes both selectors refuse.
    // TearDown restores it so later tests see the original value.
    m_SavedVersion = DirectXVersion;
    DirectXVersion = 0x700;
  }
  void TearDown() override {
    DirectXVersion = m_SavedVersion;
    SetDebugStreamOutput(nullptr);
    SetLogSwitch(false);
    ResetLog();
    ResetDirectXLayer();
    // Detaches whatever system a derived fixture installed; the base fixture itself installs none.
    platform::SetDirectXSystem(nullptr);
  }

  std::uint32_t m_SavedVersion = 0;
  testsupport::DebugCapture m_Log;
};

class FakeDisplaySelectTest : public DisplaySelectTest {
 protected:
  void SetUp() override {
    DisplaySelectTest::SetUp();
    platform::SetDirectXSystem(&m_System);
    fakedx::Driver driver;
    driver.description = "Primary Display Driver";
    driver.name = "display";
    const auto r5g6b5 = RgbPixelFormat(16, 0xf800, 0x7e0, 0x1f);
    // 800x600 appears in 8-, 24- and 32-bit formats and four 16-bit layouts. 600x800 swaps the
    // sizes, to check that width and height must both match.
    driver.modes = {
        {640, 480, 60, r5g6b5},
        {800, 600, 60, RgbPixelFormat(8, 0xe0, 0x1c, 0x3)},
        {800, 600, 60, r5g6b5},
        {800, 600, 85, r5g6b5},  // one line pair per refresh rate
        {800, 600, 60, RgbPixelFormat(16, 0x1f, 0x3e0, 0x7c00)},
        {800, 600, 60, RgbPixelFormat(16, 0x7c00, 0x3e0, 0x1f)},
        {800, 600, 60, RgbPixelFormat(16, 0x1f, 0x7e0, 0xf800)},
        {800, 600, 60, RgbPixelFormat(24, 0xff0000, 0xff00, 0xff)},
        {800, 600, 60, RgbPixelFormat(32, 0xff0000, 0xff00, 0xff)},
        {600, 800, 60, r5g6b5},
        {1024, 768, 60, RgbPixelFormat(32, 0xff0000, 0xff00, 0xff)},
    };
    fakedx::Device3D emulation =
        fakedx::MakeDevice(MakeGuid(1), "Software emulation", "RGB Emulation");
    fakedx::Device3D hal = fakedx::MakeDevice(MakeGuid(2), "Test card rasteriser", "Direct3D HAL");
    hal.hardware->flags = 1;
    platform::DDPixelFormat d24s8 = DepthRecord(24, 0xffffff00);
    // The stencil flag and masks turn this record into a format with no name, which is later
    // written as an "unknown : ..." line.
    d24s8.flags |= platform::DDPF_STENCILBUFFER;
    d24s8.mask1 = 8;
    d24s8.mask3 = 0xff;
    hal.depthFormats = {DepthRecord(16, 0xffff), DepthRecord(32, 0xffffffff), d24s8};
    // This device has the same name as hal; selection by name picks the earlier one.
    fakedx::Device3D secondHal = fakedx::MakeDevice(MakeGuid(3), "Another HAL", "Direct3D HAL");
    driver.devices = {emulation, hal, secondHal};
    m_System.drivers = {driver};
  }

  fakedx::System m_System;
};

// For 800x600 the log gets one Resolution/Pixel format pair per 16-bit mode, in the driver's
// order: rgb565 at 60 and 85 Hz, then bgr555, rgb555 and bgr565. The 8-, 24- and 32-bit modes and
// 600x800 are skipped, and no device is selected.
TEST_F(FakeDisplaySelectTest, DriverReportsEvery16BitModeOfTheScreenSize) {
  EXPECT_TRUE(SelectDisplayDriver("display", 800, 600));
  EXPECT_EQ(m_Log.text(),
            "Resolution : 800 600\nPixel format rgb565\n"
            "Resolution : 800 600\nPixel format rgb565\n"
            "Resolution : 800 600\nPixel format bgr555\n"
            "Resolution : 800 600\nPixel format rgb555\n"
            "Resolution : 800 600\nPixel format bgr565\n");
  EXPECT_EQ(g_DebugStreamText, "");
  ASSERT_NE(CDirectDraw::GetDriver(), nullptr);
  EXPECT_EQ(CDirectDraw::GetDriver()->m_Name, "display");
  EXPECT_EQ(CDirect3D::Devices().size(), 3u);
  EXPECT_EQ(CDirect3D::GetDevice(), nullptr);
}

// The result is true whenever the driver is found, even if no mode of that size exists.
TEST_F(FakeDisplaySelectTest, AScreenWithoutA16BitModeReportsNothing) {
  EXPECT_TRUE(SelectDisplayDriver("display", 1024, 768));
  EXPECT_TRUE(SelectDisplayDriver("display", 1280, 1024));  // no mode of that size at all
  EXPECT_EQ(m_Log.text(), "");
}

// The description, the name and the heading go to the log. Each depth format goes to DebugStream
// instead: named formats by name, and unknown ones with their flags and masks.
TEST_F(FakeDisplaySelectTest, DeviceReportsItsTextsAndDepthFormats) {
  EXPECT_TRUE(SelectDisplayDevice("display", "Direct3D HAL"));
  EXPECT_EQ(m_Log.text(),
            "Test card rasteriser\n"
            "Direct3D HAL\n"
            "Formats disponibles pour le ZBuffer : \n");
  EXPECT_EQ(g_DebugStreamText,
            "d16\n"
            "d32\n"
            "unknown : depth stencil (208), bpp 24, r ff, g 0, b 0, a ffffff00\n");
  ASSERT_NE(CDirect3D::GetDevice(), nullptr);
  EXPECT_EQ(CDirect3D::GetDevice()->m_Guid, MakeGuid(2));  // the first of that name
}

// A case difference, a trailing space, a prefix or an empty name all fail. Each gives false, logs
// nothing and leaves no device selected.
TEST_F(FakeDisplaySelectTest, NamesMustMatchExactly) {
  const struct {
    const char* driver;
    const char* device;  // null: select the driver alone
  } cases[] = {
      {"Display", nullptr},
      {"displa", nullptr},
      {"display ", nullptr},
      {"", nullptr},
      {"Display", "Direct3D HAL"},
      {"display", "direct3d hal"},
      {"display", "Direct3D HAL "},
      {"display", "Direct3D"},
      {"display", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.driver << "/" << (c.device ? c.device : "-"));
    ResetDirectXLayer();
    m_Log.clear();
    EXPECT_FALSE(c.device ? SelectDisplayDevice(c.driver, c.device)
                          : SelectDisplayDriver(c.driver, 800, 600));
    EXPECT_EQ(m_Log.text(), "");
    EXPECT_EQ(g_DebugStreamText, "");
    EXPECT_EQ(CDirect3D::GetDevice(), nullptr);
  }
}

// With version 0x601 both calls return false before any display object is made or any enumeration
// runs.
TEST_F(FakeDisplaySelectTest, OlderDirectXSelectsNothing) {
  DirectXVersion = 0x601;
  EXPECT_FALSE(SelectDisplayDriver("display", 800, 600));
  EXPECT_FALSE(SelectDisplayDevice("display", "Direct3D HAL"));
  EXPECT_TRUE(m_System.events.empty());  // no display object was ever made
  EXPECT_EQ(m_System.enumerations, 0);
  EXPECT_EQ(m_Log.text(), "");
  EXPECT_EQ(CDirectDraw::GetDriver(), nullptr);
}

// With the log off, the depth formats still reach DebugStream.
TEST_F(FakeDisplaySelectTest, LogSwitchedOffLeavesOnlyTheDebugStream) {
  SetLogSwitch(false);
  EXPECT_TRUE(SelectDisplayDevice("display", "Direct3D HAL"));
  EXPECT_EQ(m_Log.text(), "");
  EXPECT_EQ(g_DebugStreamText.substr(0, 8), "d16\nd32\n");
}

// Layer exceptions reach the caller unchanged, and nothing is logged before the throw.
TEST_F(FakeDisplaySelectTest, SelectionFailuresReachTheCaller) {
  m_System.drivers[0].direct3DResult = platform::DDERR_NO3D;
  EXPECT_THROW(SelectDisplayDriver("display", 800, 600), Morwen::CDirectDrawException);
  EXPECT_EQ(m_Log.text(), "");
}

// The SDL stand-in without a display: one driver, its modes, no 3D device yet.
TEST_F(DisplaySelectTest, StandInOffersTheDisplayAndTheSoftware3DDevice) {
  // An overwrite flag of 0 keeps any SDL_VIDEODRIVER already set in the environment. The first
  // selection at 0x0 only serves to learn the first mode's size. Selecting that size then expects
  // a single rgb565 pair, and one device that reports as hardware with two depth formats.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  ASSERT_TRUE(SelectDisplayDriver("display", 0, 0));
  ASSERT_FALSE(CDirectDraw::DisplayModes().empty());
  const DisplayModeRecord& first = CDirectDraw::DisplayModes().front();
  const int width = static_cast<int>(first.m_Width);
  const int height = static_cast<int>(first.m_Height);

  m_Log.clear();
  EXPECT_TRUE(SelectDisplayDriver("display", width, height));
  const std::string resolution =
      "Resolution : " + std::to_string(width) + " " + std::to_string(height) + "\n";
  EXPECT_EQ(m_Log.text(), resolution + "Pixel format rgb565\n");
  ASSERT_EQ(CDirect3D::Devices().size(), 1u);
  EXPECT_TRUE(CDirect3D::Devices().front().IsHardware());
  m_Log.clear();
  EXPECT_TRUE(SelectDisplayDevice("display", "Direct3D HAL"));
  EXPECT_EQ(m_Log.text(),
            "Software triangle drawer\nDirect3D HAL\nFormats disponibles pour le ZBuffer : \n");
  EXPECT_EQ(CDirect3D::DepthFormats().size(), 2u);
  EXPECT_EQ(CDirectDraw::GetDriver()->m_Description, "Primary Display Driver");
  EXPECT_FALSE(CDirectDraw::GetDriver()->m_Guid.has_value());
}

}  // namespace
