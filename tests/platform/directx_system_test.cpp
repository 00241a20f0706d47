#include "platform/display/directx_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "display_formats.h"
#include "platform/display/directx_results.h"

namespace {

using platform::DDPixelFormat;
using platform::DisplayModeDesc;

using testformats::k555;
using testformats::k565;
using testformats::k888;
using testformats::k8888;

// Compares all four fields so expected mode lists can be checked entry by entry; the format
// comparison uses DDPixelFormat's own ==.
bool operator==(const DisplayModeDesc& a, const DisplayModeDesc& b) {
  return a.width == b.width && a.height == b.height && a.refreshRate == b.refreshRate &&
         a.format == b.format;
}

TEST(DirectXStandIn, GameModesJoinEverySize) {
  // Missing 565 and 8888 modes are appended to a size with refresh rate 0, right after that size's
  // reported modes, and sizes keep the order in which they first appear. In the last case
  // 1280x1024 already has both formats, so nothing is added to it, while 640x480 gains only 565.
  const struct {
    const char* what;
    std::vector<DisplayModeDesc> reported;
    std::vector<DisplayModeDesc> listed;
  } cases[] = {
      {"nothing reported", {}, {}},
      {"a 32-bit desktop gains the 16-bit mode",
       {{1024, 768, 60, k8888}},
       {{1024, 768, 60, k8888}, {1024, 768, 0, k565}}},
      {"both missing, after the size's own modes",
       {{800, 600, 60, k888}, {800, 600, 75, k555}},
       {{800, 600, 60, k888}, {800, 600, 75, k555}, {800, 600, 0, k565}, {800, 600, 0, k8888}}},
      {"every refresh rate stays; nothing is added twice",
       {{640, 480, 60, k565}, {640, 480, 75, k565}, {640, 480, 60, k8888}},
       {{640, 480, 60, k565}, {640, 480, 75, k565}, {640, 480, 60, k8888}}},
      {"sizes keep their first order and their modes stay together",
       {{1280, 1024, 60, k8888}, {640, 480, 60, k8888}, {1280, 1024, 75, k565}},
       {{1280, 1024, 60, k8888},
        {1280, 1024, 75, k565},
        {640, 480, 60, k8888},
        {640, 480, 0, k565}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto listed = platform::WithGameModes(c.reported);
    ASSERT_EQ(listed.size(), c.listed.size());
    // Compared by index so that a failure names the position where the lists part.
    for (std::size_t i = 0; i < listed.size(); ++i) EXPECT_TRUE(listed[i] == c.listed[i]) << i;
  }
}

class DirectXStandInTest : public testing::Test {
 protected:
  // The overwrite flag of 0 keeps any video driver already chosen in the environment; otherwise
  // SDL uses its dummy driver, so no real display is needed.
  void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 0); }
  // Bound once per fixture to the object DirectXSystem returns; every test here goes through this
  // reference.
  platform::IDirectXSystem& m_System = platform::DirectXSystem();
};

TEST_F(DirectXStandInTest, OneDisplayDriverWithTheGameModesAndTheSoftware3DDevice) {
  std::vector<std::string> names;
  m_System.EnumerateDrivers(
      [&](const platform::Guid* guid, const char* description, const char* name) {
        // The single driver is reported with a null GUID, and that null GUID is what
        // CreateDisplayDriver accepts below.
        EXPECT_EQ(guid, nullptr);
        EXPECT_STREQ(description, "Primary Display Driver");
        names.push_back(name);
        return true;
      });
  EXPECT_EQ(names, std::vector<std::string>{"display"});

  std::shared_ptr<platform::IDisplayDriver> display;
  ASSERT_EQ(m_System.CreateDisplayDriver(nullptr, &display), platform::DD_OK);
  ASSERT_NE(display, nullptr);
  platform::DDCaps hardware, emulation;
  EXPECT_EQ(display->GetCaps(&hardware, &emulation), platform::DD_OK);
  EXPECT_NE(hardware.caps2 & platform::DDCAPS2_CANRENDERWINDOWED, 0u);

  // Every listed size must carry both the 565 and the 8888 mode, which are the two formats
  // WithGameModes adds.
  std::set<std::pair<std::uint32_t, std::uint32_t>> sizes, with565, with8888;
  display->EnumDisplayModes([&](const DisplayModeDesc& mode) {
    sizes.emplace(mode.width, mode.height);
    if (mode.format == k565) with565.emplace(mode.width, mode.height);
    if (mode.format == k8888) with8888.emplace(mode.width, mode.height);
    return true;
  });
  EXPECT_FALSE(sizes.empty());
  EXPECT_EQ(with565, sizes);
  EXPECT_EQ(with8888, sizes);

  std::shared_ptr<platform::IDirect3DSystem> direct3D;
  ASSERT_EQ(display->QueryDirect3D(&direct3D), platform::DD_OK);
  std::vector<std::string> devices;
  direct3D->EnumDevices([&](const platform::Guid* guid, const char* description, const char* name,
                            const platform::D3DDeviceDesc* hardware,
                            const platform::D3DDeviceDesc* software) {
    devices.push_back(name);
    EXPECT_NE(hardware->flags, 0u);
    EXPECT_EQ(hardware->triCaps.rasterCaps & 0x8000, 0u);  // needs its depth buffer
    EXPECT_NE(hardware->triCaps.srcBlendCaps & platform::D3DPBLENDCAPS_BOTHSRCALPHA, 0u);
    EXPECT_NE(hardware->triCaps.alphaCmpCaps & platform::D3DPCMPCAPS_LESS, 0u);
    std::vector<std::uint32_t> depths;
    // Depth formats are asked for with the GUID the device was listed under; they must come as 16
    // then 32 bits.
    direct3D->EnumZBufferFormats(*guid, [&](const platform::DDPixelFormat& format) {
      depths.push_back(format.bitCount);
      return true;
    });
    EXPECT_EQ(depths, (std::vector<std::uint32_t>{16, 32}));
    return true;
  });
  EXPECT_EQ(devices, std::vector<std::string>{"Direct3D HAL"});
  platform::DDDeviceIdentifier identifier;
  ASSERT_EQ(display->GetDeviceIdentifier(&identifier, 0), platform::DD_OK);
  EXPECT_NE(identifier.vendorId, 0x10DEu);

  // Any non-null GUID is refused with the invalid-GUID error, and the out pointer stays empty.
  const platform::Guid other{1, 2, 3, {}};
  std::shared_ptr<platform::IDisplayDriver> none;
  EXPECT_EQ(m_System.CreateDisplayDriver(&other, &none), platform::DDERR_INVALIDDIRECTDRAWGUID);
  EXPECT_EQ(none, nullptr);
}

TEST_F(DirectXStandInTest, OneKeyboardAndOneMouse) {
  std::shared_ptr<platform::IInputSystem> input;
  // Version 0x800 is refused as an old DirectInput version, while 0x700 succeeds.
  EXPECT_EQ(m_System.CreateInput(0x800, &input), platform::DIERR_OLDDIRECTINPUTVERSION);
  ASSERT_EQ(m_System.CreateInput(0x700, &input), platform::DI_OK);
  std::vector<platform::DIDeviceInstance> devices;
  input->EnumDevices([&](const platform::DIDeviceInstance& d) {
    devices.push_back(d);
    return true;
  });
  ASSERT_EQ(devices.size(), 2u);
  // Only the low byte of devType holds the device type, so it is masked before comparing; the
  // keyboard is listed before the mouse.
  EXPECT_EQ(devices[0].devType & 0xff, platform::DIDEVTYPE_KEYBOARD);
  EXPECT_EQ(devices[1].devType & 0xff, platform::DIDEVTYPE_MOUSE);
  for (const auto& d : devices) {
    std::shared_ptr<platform::IInputDevice> device;
    ASSERT_EQ(input->CreateDevice(d.guidInstance, &device), platform::DI_OK) << d.instanceName;
    EXPECT_EQ(device->Acquire(), platform::DI_OK);
    EXPECT_EQ(device->Unacquire(), platform::DI_OK);
  }
  std::shared_ptr<platform::IInputDevice> device;
  // A zero GUID matches neither listed instance, so creating a device from it fails as not
  // registered.
  EXPECT_EQ(input->CreateDevice(platform::Guid{}, &device), platform::DIERR_DEVICENOTREG);
}

}  // namespace
