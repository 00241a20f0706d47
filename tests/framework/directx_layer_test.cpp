/*
 * Tests the static DirectX layer (CDirectDraw, CDirect3D, CDirect3DDevice, CDirect3DViewport,
 * CDirectInput, CDirectInputDevice) against a fakedx::System installed with
 * platform::SetDirectXSystem. The layer keeps global state, so each test starts and ends with
 * ResetDirectXLayer. The expected flow: driver enumeration happens lazily and once;
 * CDirectDraw::Driver opens a driver and its 3D interface and fills the mode and device lists;
 * CDirect3D::SelectDevice fills the depth formats; ShutdownDirectX releases in reverse order. The
 * fake system records opens and releases in m_System.events, so tests can compare exact sequences.
 */
#include "framework/directx_layer.h"

#include <gtest/gtest.h>

#include "fake_directx.h"
#include "framework/directx_errors.h"

namespace {

using fakedx::MakeGuid;
using platform::DisplayModeDesc;

// Collects each record's m_Name in list order, so a device list can be compared with a plain
// vector of strings.
std::vector<std::string> Names(const Direct3DDeviceList& devices) {
  std::vector<std::string> names;
  for (const auto& d : devices) names.push_back(d.m_Name);
  return names;
}

class DirectXLayerTest : public testing::Test {
 protected:
  // The reset comes before installing the system, so nothing from an earlier test carries over,
  // such as an already enumerated driver list.
  void SetUp() override {
    ResetDirectXLayer();
    platform::SetDirectXSystem(&m_System);
  }
  void TearDown() override {
    ResetDirectXLayer();
    platform::SetDirectXSystem(nullptr);
  }

  // Two drivers: the primary one (no identifier) with a HAL device, and a secondary card.
  void AddTwoDrivers() {
    // The primary driver leaves its guid unset, which the layer reports as an empty m_Guid.
    fakedx::Driver primary;
    primary.description = "Primary Display Driver";
    primary.name = "display";
    primary.hardwareCaps.caps2 = platform::DDCAPS2_CANRENDERWINDOWED;
    primary.emulationCaps.caps = 0x40;
    // The two 640x480 modes differ only in refresh rate, and the layer keeps both.
    primary.modes = {{640, 480, 60, platform::RgbPixelFormat(16, 0xf800, 0x7e0, 0x1f)},
                     {640, 480, 75, platform::RgbPixelFormat(16, 0xf800, 0x7e0, 0x1f)},
                     {800, 600, 60, platform::RgbPixelFormat(32, 0xff0000, 0xff00, 0xff)}};
    fakedx::Device3D hal = fakedx::MakeDevice(MakeGuid(10), "Hardware rasteriser", "Direct3D HAL");
    // Gives the HAL's hardware description a nonzero flags value. Later checks expect IsHardware
    // to be true for this device and false for the emulation device.
    hal.hardware->flags = 1;
    hal.depthFormats = {fakedx::DepthRecord(16, 0xffff), fakedx::DepthRecord(24, 0xffffff00)};
    primary.devices = {fakedx::MakeDevice(MakeGuid(11), "Software rasteriser", "RGB Emulation"),
                       hal};
    fakedx::Driver second;
    second.guid = MakeGuid(2);
    second.description = "Second card";
    second.name = "card2";
    second.modes = {{1024, 768, 0, platform::RgbPixelFormat(16, 0x7c00, 0x3e0, 0x1f)}};
    second.devices = {fakedx::MakeDevice(MakeGuid(20), "Card HAL", "Direct3D HAL")};
    m_System.drivers = {primary, second};
  }

  // Walks the enumerated list and returns the first record with that m_Name; the first walk also
  // triggers enumeration. An unknown name throws instead of returning a dangling reference.
  const DriverRecord& Driver(const std::string& name) {
    for (auto it = CDirectDraw::DriverBegin(); it != CDirectDraw::DriverEnd(); ++it) {
      if (it->m_Name == name) return *it;
    }
    throw std::runtime_error("no driver " + name);
  }

  fakedx::System m_System;
};

TEST_F(DirectXLayerTest, DriversAreListedOnceInOrderWithoutThoseThatCannotOpen) {
  AddTwoDrivers();
  fakedx::Driver broken;
  broken.guid = MakeGuid(3);
  broken.name = "broken";
  broken.openResult = platform::DDERR_NODIRECTDRAWHW;
  // Inserting the failing driver between the two working ones checks that skipping it keeps the
  // order of the drivers after it.
  m_System.drivers.insert(m_System.drivers.begin() + 1, broken);

  std::vector<const DriverRecord*> listed;
  for (auto it = CDirectDraw::DriverBegin(); it != CDirectDraw::DriverEnd(); ++it) {
    listed.push_back(&*it);
  }
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_FALSE(listed[0]->m_Guid.has_value());
  EXPECT_EQ(listed[0]->m_Description, "Primary Display Driver");
  EXPECT_EQ(listed[0]->m_Name, "display");
  EXPECT_EQ(listed[0]->m_HardwareCaps.caps2, platform::DDCAPS2_CANRENDERWINDOWED);
  EXPECT_EQ(listed[0]->m_EmulationCaps.caps, 0x40u);
  EXPECT_EQ(listed[1]->m_Guid, MakeGuid(2));
  EXPECT_EQ(listed[1]->m_Name, "card2");
  // Enumeration opened each working driver and released it again.
  EXPECT_EQ(m_System.events, (fakedx::Events{"open display display", "release display display",
                                             "open display card2", "release display card2"}));
  EXPECT_EQ(CDirectDraw::GetDriver(), nullptr);
  EXPECT_EQ(CDirectDraw::GetInterface(), nullptr);

  // A second walk does not enumerate again, whatever the system now reports.
  m_System.drivers.clear();
  // Temporary CDirectDraw objects read the same static list. After the system's drivers are
  // cleared, the count stays 2 and enumerations stays 1.
  EXPECT_EQ(std::distance(CDirectDraw().DriverBegin(), CDirectDraw().DriverEnd()), 2);
  EXPECT_EQ(m_System.enumerations, 1);
}

// Selecting a driver sets GetDriver and opens both the display and 3D interfaces. It lists one
// mode per reported mode, with no merging of refresh rates, and the devices in reported order, but
// selects no device.
TEST_F(DirectXLayerTest, SelectingADriverListsItsModesAndDevices) {
  AddTwoDrivers();
  CDirectDraw::Driver(Driver("display"));

  ASSERT_NE(CDirectDraw::GetDriver(), nullptr);
  EXPECT_EQ(CDirectDraw::GetDriver()->m_Name, "display");
  EXPECT_NE(CDirectDraw::GetInterface(), nullptr);
  EXPECT_NE(CDirect3D::GetInterface(), nullptr);
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> modes;
  for (const auto& m : CDirectDraw::DisplayModes()) {
    modes.emplace_back(m.m_Width, m.m_Height, m.m_Format.GetId());
  }
  // One entry per refresh rate.
  EXPECT_EQ(modes, (decltype(modes){{640, 480, kPixelFormatR5G6B5},
                                    {640, 480, kPixelFormatR5G6B5},
                                    {800, 600, kPixelFormatX8R8G8B8}}));
  EXPECT_EQ(Names(CDirect3D::Devices()),
            (std::vector<std::string>{"RGB Emulation", "Direct3D HAL"}));
  const Direct3DDeviceRecord& hal = CDirect3D::Devices().back();
  EXPECT_EQ(hal.m_Guid, MakeGuid(10));
  EXPECT_EQ(hal.m_Description, "Hardware rasteriser");
  EXPECT_TRUE(hal.IsHardware());
  EXPECT_FALSE(CDirect3D::Devices().front().IsHardware());
  EXPECT_EQ(CDirect3D::GetDevice(), nullptr);
}

// The device list stops at the first null device, or at the first device lacking a guid, a
// hardware description or a software description. Devices after that point are dropped even if
// complete: for {a, b, noSoftware, a} only a and b are listed.
TEST_F(DirectXLayerTest, DeviceListEndsAtTheNullDeviceOrAnIncompleteDevice) {
  const fakedx::Device3D a = fakedx::MakeDevice(MakeGuid(1), "A", "a");
  const fakedx::Device3D b = fakedx::MakeDevice(MakeGuid(2), "B", "b");
  fakedx::Device3D null = fakedx::MakeDevice(platform::kDirect3DNullDevice, "Null", "null");
  fakedx::Device3D noGuid = fakedx::MakeDevice(std::nullopt, "?", "no guid");
  fakedx::Device3D noHardware = fakedx::MakeDevice(MakeGuid(3), "?", "no hardware");
  noHardware.hardware.reset();
  fakedx::Device3D noSoftware = fakedx::MakeDevice(MakeGuid(4), "?", "no software");
  noSoftware.software.reset();

  const struct {
    std::vector<fakedx::Device3D> reported;
    std::vector<std::string> listed;
  } cases[] = {
      {{a, b}, {"a", "b"}},
      {{a, null, b}, {"a"}},
      {{null, b}, {}},
      {{a, noGuid, b}, {"a"}},
      {{noHardware, a}, {}},
      {{a, b, noSoftware, a}, {"a", "b"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    // A reset per case forces a fresh enumeration of the new m_System.drivers; otherwise the list
    // built by the first case would be reused.
    ResetDirectXLayer();
    fakedx::Driver driver;
    driver.name = "display";
    driver.devices = c.reported;
    m_System.drivers = {driver};
    CDirectDraw::Driver(Driver("display"));
    EXPECT_EQ(Names(CDirect3D::Devices()), c.listed);
  }
}

// Selecting another driver releases the 3D interface and then the display interface of the old
// driver before opening the new one. It drops the device given to CDirect3DDevice::Set, clears the
// device selection and rebuilds the modes and devices from card2.
TEST_F(DirectXLayerTest, SelectingAgainReleasesEverythingFirstAndRebuildsTheLists) {
  AddTwoDrivers();
  CDirectDraw::Driver(Driver("display"));
  CDirect3D::SelectDevice(CDirect3D::Devices().back());
  auto device = std::make_shared<platform::IDirect3DDevice>();
  // The weak_ptr watches the device without keeping it alive, so its expiring later proves the
  // layer released the last owning reference it held.
  std::weak_ptr<platform::IDirect3DDevice> deviceAlive = device;
  CDirect3DDevice::Set(std::move(device));
  m_System.events.clear();

  CDirectDraw::Driver(Driver("card2"));
  EXPECT_TRUE(deviceAlive.expired());
  EXPECT_EQ(m_System.events, (fakedx::Events{"release 3d display", "release display display",
                                             "open display card2", "open 3d card2"}));
  EXPECT_EQ(CDirect3D::GetDevice(), nullptr);
  ASSERT_EQ(CDirectDraw::DisplayModes().size(), 1u);
  EXPECT_EQ(CDirectDraw::DisplayModes().front().m_Format.GetId(), kPixelFormatR5G5B5);
  EXPECT_EQ(Names(CDirect3D::Devices()), (std::vector<std::string>{"Direct3D HAL"}));
  EXPECT_EQ(CDirect3D::Devices().front().m_Guid, MakeGuid(20));

  // Selecting the selected record itself works on a copy.
  CDirectDraw::Driver(*CDirectDraw::GetDriver());
  EXPECT_EQ(CDirectDraw::GetDriver()->m_Name, "card2");
  EXPECT_EQ(CDirectDraw::DisplayModes().size(), 1u);
}

// An open failure throws with the label CDirectDraw::Driver. A 3D creation failure throws with the
// label CDirect3D::Initialize and keeps its code. Initialize with no display interface open throws
// DDERR_NOTINITIALIZED.
TEST_F(DirectXLayerTest, SelectionFailuresThrowWithTheirLabels) {
  AddTwoDrivers();
  // Taken by value, so the record outlives the failed selections that follow.
  const DriverRecord primary = Driver("display");

  m_System.drivers[0].openResult = platform::DDERR_NODIRECTDRAWHW;
  try {
    CDirectDraw::Driver(primary);
    FAIL();
  } catch (const Morwen::CDirectDrawException& e) {
    EXPECT_STREQ(e.what(), "Direct Draw (DDERR_NODIRECTDRAWHW) : CDirectDraw::Driver\n");
  }

  m_System.drivers[0].openResult = platform::DD_OK;
  m_System.drivers[0].direct3DResult = platform::DDERR_NO3D;
  try {
    CDirectDraw::Driver(primary);
    FAIL();
  } catch (const Morwen::CDirectDrawException& e) {
    EXPECT_STREQ(e.what(), "Direct Draw (DDERR_NO3D) : CDirect3D::Initialize\n");
    EXPECT_EQ(e.GetResult(), platform::DDERR_NO3D);
  }

  ShutdownDirectX();  // nothing open: asks nothing
  try {
    CDirect3D::Initialize();
    FAIL();
  } catch (const Morwen::CDirectDrawException& e) {
    EXPECT_STREQ(e.what(), "Direct Draw (DDERR_NOTINITIALIZED) : CDirect3D::Initialize\n");
  }
}

// The HAL's 16-bit depth record converts to kPixelFormatD16, while the 24-bit record converts to a
// format whose id is checked as the raw value 0x80 and which is also compared whole. The emulation
// device reports no depth records, so selecting it empties the list, and CDirect3D::Release clears
// both the device and the interface.
TEST_F(DirectXLayerTest, SelectingADeviceListsItsDepthFormats) {
  AddTwoDrivers();
  CDirectDraw::Driver(Driver("display"));
  // A static member called through a temporary object, which acts the same as the static calls
  // used elsewhere.
  CDirect3D().SelectDevice(CDirect3D::Devices().back());
  ASSERT_NE(CDirect3D::GetDevice(), nullptr);
  EXPECT_EQ(CDirect3D::GetDevice()->m_Name, "Direct3D HAL");
  std::vector<std::uint32_t> ids;
  for (const CPixelFormat& f : CDirect3D::DepthFormats()) ids.push_back(f.GetId());
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{kPixelFormatD16, 0x80}));
  EXPECT_EQ(CDirect3D::DepthFormats().back(), CPixelFormat(24, 0x8, 0, 0, 0, 0, 0xffffff00));

  // Selecting another device replaces the list.
  CDirect3D::SelectDevice(CDirect3D::Devices().front());
  EXPECT_TRUE(CDirect3D::DepthFormats().empty());

  CDirect3D::Release();
  EXPECT_EQ(CDirect3D::GetDevice(), nullptr);
  EXPECT_EQ(CDirect3D::GetInterface(), nullptr);
}

// No driver is selected here. AppendTextureFormat converts each DDPixelFormat, returns true when
// it accepts it and keeps the formats in call order. The 32-bit format with the alpha flag and
// mask4 becomes kPixelFormatA8R8G8B8.
TEST_F(DirectXLayerTest, TextureFormatsAreConvertedAndAppended) {
  EXPECT_TRUE(
      CDirect3DDevice::AppendTextureFormat(platform::RgbPixelFormat(16, 0x7c00, 0x3e0, 0x1f)));
  platform::DDPixelFormat argb = platform::RgbPixelFormat(32, 0xff0000, 0xff00, 0xff);
  argb.flags |= platform::DDPF_ALPHAPIXELS;
  argb.mask4 = 0xff000000;
  EXPECT_TRUE(CDirect3DDevice::AppendTextureFormat(argb));
  std::vector<std::uint32_t> ids;
  for (const CPixelFormat& f : CDirect3DDevice::TextureFormats()) ids.push_back(f.GetId());
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{kPixelFormatR5G5B5, kPixelFormatA8R8G8B8}));
  CDirect3DDevice::ClearTextureFormats();
  EXPECT_TRUE(CDirect3DDevice::TextureFormats().empty());
}

// Keeps the last viewport passed in and returns a settable result, so a test can read the applied
// D3DViewport2 and make the call fail.
class RecordingViewport final : public platform::IDirect3DViewport {
 public:
  platform::HResult SetViewport2(const platform::D3DViewport2& viewport) override {
    applied = viewport;
    return result;
  }
  platform::D3DViewport2 applied;
  platform::HResult result = platform::DD_OK;
};

// The rectangle is inclusive, so width = right - left + 1 = 329 - 10 + 1 = 320 and height = 259 -
// 20 + 1 = 240. The clip space and depth range are fixed whatever the rectangle.
TEST_F(DirectXLayerTest, ViewportCoversTheInclusiveRectangle) {
  auto viewport = std::make_shared<RecordingViewport>();
  CDirect3DViewport::Set(viewport);
  CDirect3DViewport::Viewport(CPixelRect(10, 20, 329, 259));  // left, top, right, bottom
  const platform::D3DViewport2& v = viewport->applied;
  EXPECT_EQ(v.size, 44u);
  EXPECT_EQ(v.x, 10u);
  EXPECT_EQ(v.y, 20u);
  EXPECT_EQ(v.width, 320u);
  EXPECT_EQ(v.height, 240u);
  EXPECT_EQ(v.clipX, -1.0f);
  EXPECT_EQ(v.clipY, 1.0f);
  EXPECT_EQ(v.clipWidth, 2.0f);
  EXPECT_EQ(v.clipHeight, 2.0f);
  EXPECT_EQ(v.minZ, 0.0f);
  EXPECT_EQ(v.maxZ, 1.0f);
  EXPECT_EQ(CDirect3DViewport::Record().width, 320u);  // the kept record follows

  // Edges far apart: the size is still the 32-bit distance, never an overflow.
  CDirect3DViewport::Viewport(CPixelRect(-1, -2, INT32_MAX, INT32_MAX));
  EXPECT_EQ(v.x, 0xffffffffu);
  EXPECT_EQ(v.width, 0x80000001u);
  EXPECT_EQ(v.height, 0x80000002u);

  // A failing SetViewport2 turns into a CDirectDrawException labelled CDirect3DViewport::Viewport.
  viewport->result = platform::D3DERR_SETVIEWPORTDATA_FAILED;
  try {
    CDirect3DViewport::Viewport(CPixelRect(0, 0, 639, 479));
    FAIL();
  } catch (const Morwen::CDirectDrawException& e) {
    EXPECT_STREQ(e.what(),
                 "Direct Draw (D3DERR_SETVIEWPORTDATA_FAILED) : CDirect3DViewport::Viewport\n");
  }

  CDirect3DViewport::Release();
  EXPECT_EQ(CDirect3DViewport::GetInterface(), nullptr);
  // With no interface set, Viewport throws instead of calling through it.
  EXPECT_THROW(CDirect3DViewport::Viewport(CPixelRect(0, 0, 1, 1)), Morwen::CDirectDrawException);
}

TEST_F(DirectXLayerTest, ShutDownReleasesInOrderAndToleratesAbsentObjects) {
  // Tracked implements both interfaces and logs "release <name>" into the same event list from its
  // destructor. The moment the layer drops its shared_ptr therefore shows up in order among the
  // fake system's own releases.
  struct Tracked : platform::IDirect3DDevice, platform::IDirect3DViewport {
    Tracked(fakedx::Events& events, std::string name) : m_Events(events), m_Name(name) {}
    ~Tracked() override { m_Events.push_back("release " + m_Name); }
    platform::HResult SetViewport2(const platform::D3DViewport2&) override { return 0; }
    fakedx::Events& m_Events;
    std::string m_Name;
  };
  AddTwoDrivers();
  CDirectDraw::Driver(Driver("display"));
  CDirect3D::SelectDevice(CDirect3D::Devices().back());
  CDirect3DDevice::Set(std::make_shared<Tracked>(m_System.events, "device"));
  CDirect3DViewport::Set(std::make_shared<Tracked>(m_System.events, "viewport"));
  m_System.events.clear();

  ShutdownDirectX();
  // Expected order: viewport, device, 3D interface, then display interface, which is the reverse
  // of creation.
  EXPECT_EQ(m_System.events, (fakedx::Events{"release viewport", "release device",
                                             "release 3d display", "release display display"}));
  EXPECT_EQ(CDirect3D::GetDevice(), nullptr);
  EXPECT_EQ(CDirectDraw::GetInterface(), nullptr);
  EXPECT_EQ(CDirect3DDevice::GetInterface(), nullptr);
  // The selected driver and the lists stay until the next selection.
  EXPECT_NE(CDirectDraw::GetDriver(), nullptr);
  EXPECT_EQ(CDirect3D::Devices().size(), 2u);

  m_System.events.clear();
  ShutdownDirectX();
  EXPECT_TRUE(m_System.events.empty());
}

class DirectInputTest : public DirectXLayerTest {
 protected:
  void SetUp() override {
    DirectXLayerTest::SetUp();
    m_System.inputDevices = {Device(1, platform::DIDEVTYPE_KEYBOARD, "Keyboard"),
                             Device(2, platform::DIDEVTYPE_MOUSE, "Mouse")};
  }
  // Instance and product GUIDs are offset by n, so Device(2, ...) matches the mouse installed in
  // SetUp while Device(9, ...) matches no installed device.
  static platform::DIDeviceInstance Device(std::uint32_t n, std::uint32_t type, std::string name) {
    platform::DIDeviceInstance d;
    d.guidInstance = MakeGuid(100 + n);
    d.guidProduct = MakeGuid(200 + n);
    d.devType = type;
    d.instanceName = name;
    d.productName = name + " product";
    return d;
  }
};

// The first DriverBegin creates the input service once, asking for version 0x700, and lists its
// devices in reported order.
TEST_F(DirectInputTest, DevicesAreListedOnceTheServiceOpens) {
  std::vector<std::string> names;
  for (auto it = CDirectInput::DriverBegin(); it != CDirectInput::DriverEnd(); ++it) {
    names.push_back(it->instanceName);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Keyboard", "Mouse"}));
  EXPECT_EQ(CDirectInput::DriverBegin()->productName, "Keyboard product");
  EXPECT_EQ(CDirectInput::DriverBegin()->devType, platform::DIDEVTYPE_KEYBOARD);
  EXPECT_EQ(m_System.inputCreations, 1);
  EXPECT_EQ(m_System.inputVersion, 0x700u);
  EXPECT_NE(CDirectInput::GetInterface(), nullptr);
}

// A failed creation is not remembered: the next DriverBegin tries again and succeeds, making two
// creations in all.
TEST_F(DirectInputTest, AFailedOpenThrowsAndIsTriedAgain) {
  m_System.inputResult = platform::DIERR_OLDDIRECTINPUTVERSION;
  try {
    CDirectInput::DriverBegin();
    FAIL();
  } catch (const Morwen::CDirectInputException& e) {
    EXPECT_STREQ(e.what(),
                 "Direct Input (DIERR_OLDDIRECTINPUTVERSION) : CDirectInput::DriverBegin\n");
  }
  m_System.inputResult = platform::DI_OK;
  EXPECT_EQ(std::distance(CDirectInput::DriverBegin(), CDirectInput::DriverEnd()), 2);
  EXPECT_EQ(m_System.inputCreations, 2);
}

// Release with nothing open is allowed, and Driver before the input service exists throws
// DIERR_NOTINITIALIZED. Switching records unacquires and releases the old device before opening
// the new one, and destruction does the same. An unregistered device throws DIERR_DEVICENOTREG and
// leaves no interface.
TEST_F(DirectInputTest, DeviceOpensFromItsRecordAndUnacquiresOnRelease) {
  CDirectInputDevice mouse;
  EXPECT_EQ(mouse.GetInterface(), nullptr);
  mouse.Release();  // nothing to release
  // Before the input service is open there is nothing to open the device with.
  try {
    mouse.Driver(Device(2, platform::DIDEVTYPE_MOUSE, "Mouse"));
    FAIL();
  } catch (const Morwen::CDirectInputException& e) {
    EXPECT_STREQ(e.what(), "Direct Input (DIERR_NOTINITIALIZED) : CDirectInputDevice::Driver\n");
  }

  // The second enumerated record, the mouse, is copied.
  const InputDeviceRecord record = *std::next(CDirectInput::DriverBegin());
  {
    CDirectInputDevice device;
    device.Driver(record);
    ASSERT_NE(device.GetInterface(), nullptr);
    device.GetInterface()->Acquire();
    device.Driver(*CDirectInput::DriverBegin());  // the previous device goes first
    EXPECT_EQ(m_System.events, (fakedx::Events{"open Mouse", "acquire Mouse", "unacquire Mouse",
                                               "release Mouse", "open Keyboard"}));
    m_System.events.clear();
  }
  EXPECT_EQ(m_System.events, (fakedx::Events{"unacquire Keyboard", "release Keyboard"}));

  try {
    mouse.Driver(Device(9, platform::DIDEVTYPE_MOUSE, "Unplugged"));
    FAIL();
  } catch (const Morwen::CDirectInputException& e) {
    EXPECT_STREQ(e.what(), "Direct Input (DIERR_DEVICENOTREG) : CDirectInputDevice::Driver\n");
    EXPECT_EQ(mouse.GetInterface(), nullptr);
  }
}

}  // namespace
