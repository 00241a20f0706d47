// The movie display library over a scripted display driver (journal of cooperative levels,
// modes, flips and blits), with real windows on SDL's display-less driver and memory surfaces.
#include "media/hnm/dd_library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/device3d/software_device.h"
#include "platform/display/surface_system.h"
#include "platform/display/window_system.h"
#include "support/trace_capture.h"
#include "support/temp_dir.h"
#include "tests/framework/fake_screen.h"

namespace {

using platform::HResult;

// This runs during static initialisation, before any fixture creates a window. The final 0
// argument keeps a driver the environment already chose. The flag is true only when both setenv
// calls succeed, and SetUp asserts it.
const bool kVideoDriverChosen = [] {
  return setenv("SDL_VIDEODRIVER", "offscreen", 0) == 0 &&
         setenv("SDL_VIDEO_EGL_DRIVER", "none", 0) == 0;
}();

// The bit depth is carried only by the pixel format: 16 gives R5G6B5 and any other value gives
// X8R8G8B8.
platform::DisplayModeDesc Mode(std::uint32_t width, std::uint32_t height, std::uint32_t bits) {
  platform::DisplayModeDesc mode;
  mode.width = width;
  mode.height = height;
  mode.format = bits == 16 ? platform::R5G6B5Format() : platform::X8R8G8B8Format();
  return mode;
}

// The scripted screen with a mode list of the test's own.
class ModesDisplay final : public platform::IDisplayDriver {
 public:
  // Every call is forwarded to fakescreen::Display except two. EnumDisplayModes lists the test's
  // own modes instead of the fake's, and CreatePrimarySurface also stores the made surface in the
  // referenced pointer.
  ModesDisplay(fakescreen::Screen& screen, const std::vector<platform::DisplayModeDesc>& modes,
               platform::IPrimarySurface*& primary)
      : m_Inner(screen), m_Modes(modes), m_Primary(primary) {}
  HResult GetCaps(platform::DDCaps* hardware, platform::DDCaps* emulation) override {
    return m_Inner.GetCaps(hardware, emulation);
  }
  HResult EnumDisplayModes(const platform::DisplayModeCallback& callback) override {
    for (const auto& mode : m_Modes) {
      // Enumeration stops as soon as the callback answers false, and always reports DD_OK.
      if (!callback(mode)) break;
    }
    return platform::DD_OK;
  }
  HResult QueryDirect3D(std::shared_ptr<platform::IDirect3DSystem>* direct3D) override {
    return m_Inner.QueryDirect3D(direct3D);
  }
  HResult SetCooperativeLevel(platform::WindowHandle window, std::uint32_t flags) override {
    return m_Inner.SetCooperativeLevel(window, flags);
  }
  HResult SetDisplayMode(std::uint32_t w, std::uint32_t h, std::uint32_t bits,
                         std::uint32_t rate) override {
    return m_Inner.SetDisplayMode(w, h, bits, rate);
  }
  HResult CreatePrimarySurface(const platform::PrimarySurfaceDesc& desc,
                               std::shared_ptr<platform::IPrimarySurface>* surface) override {
    const HResult made = m_Inner.CreatePrimarySurface(desc, surface);
    m_Primary = surface->get();
    return made;
  }
  HResult CreateClipper(std::shared_ptr<platform::IClipper>* clipper) override {
    return m_Inner.CreateClipper(clipper);
  }
  HResult WaitForVerticalBlank() override { return m_Inner.WaitForVerticalBlank(); }

 private:
  fakescreen::Display m_Inner;
  std::vector<platform::DisplayModeDesc> m_Modes;
  // This is a reference to ModesSystem::primary, so the system must outlive every driver it makes.
  platform::IPrimarySurface*& m_Primary;
};

// Each CreateDisplayDriver makes a new ModesDisplay over the shared screen, a copy of the current
// mode list, and the primary slot. Tests therefore change modes before Init or Open. Input
// creation is always refused.
class ModesSystem final : public platform::IDirectXSystem {
 public:
  HResult EnumerateDrivers(const platform::DriverCallback& callback) override {
    // One driver is listed, with a null GUID.
    callback(nullptr, "Primary Display Driver", "display");
    return platform::DD_OK;
  }
  HResult CreateDisplayDriver(const platform::Guid*,
                              std::shared_ptr<platform::IDisplayDriver>* driver) override {
    *driver = std::make_shared<ModesDisplay>(screen, modes, primary);
    return platform::DD_OK;
  }
  HResult CreateInput(std::uint32_t, std::shared_ptr<platform::IInputSystem>*) override {
    return platform::DIERR_UNSUPPORTED;
  }
  fakescreen::Screen screen;
  std::vector<platform::DisplayModeDesc> modes = {Mode(640, 480, 16), Mode(640, 480, 32)};
  platform::IPrimarySurface* primary = nullptr;  // the last one made
};

// A surface as the traces name it.
std::string Tag(const void* surface) {
  char text[16];
  // The address goes through unsigned, which keeps its low 32 bits, and is printed as lowercase
  // hex with no prefix.
  std::snprintf(text, sizeof text, "%x", unsigned(reinterpret_cast<std::uintptr_t>(surface)));
  return text;
}

struct Rgb {
  std::uint8_t red, green, blue;
};

// A 24-bit bitmap file (bottom-up rows padded to four bytes) whose left `split` columns are
// `left` and the others `right`.
std::string TwoColourBmp(int width, int height, int split, Rgb left, Rgb right) {
  // Rows are padded up to a multiple of four bytes: width 4 gives 12 bytes, width 5 gives 15
  // rounded up to 16.
  const int row = (width * 3 + 3) & ~3;
  // 54 is the 14-byte file header plus the 40-byte info header, and the pixels start there.
  const std::uint32_t size = 54 + std::uint32_t(row * height);
  std::string file(size, '\0');
  auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + std::size_t(i)] = char(value >> (8 * i));
  };
  file[0] = 'B', file[1] = 'M';
  // Little-endian header fields: file size at 2, pixel offset at 10, info header size at 14, width
  // and height at 18 and 22, one plane at 26, 24 bits at 28. Compression at 30 stays zero, which
  // means uncompressed.
  put(2, size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, std::uint32_t(width), 4);
  put(22, std::uint32_t(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Every row carries the same colours, so bottom-up row order does not change the picture.
      const std::size_t at = 54 + std::size_t(y * row + x * 3);
      const Rgb& colour = x < split ? left : right;
      // The file stores each pixel as blue, green, red.
      file[at] = char(colour.blue), file[at + 1] = char(colour.green),
      file[at + 2] = char(colour.red);
    }
  }
  return file;
}

std::string SolidBmp(int width, int height, std::uint8_t red, std::uint8_t green,
                     std::uint8_t blue) {
  // With split equal to width every column takes the left colour, and the right one goes unused.
  return TwoColourBmp(width, height, width, {red, green, blue}, {});
}

// Locks the whole surface and copies bitCount / 8 bytes at (x, y) into a zeroed value. A 16-bit
// pixel therefore comes back in 0..0xFFFF.
std::uint32_t PixelAt(platform::IDirectDrawSurface* surface, int x, int y) {
  platform::DDSurfaceDesc desc;
  EXPECT_EQ(surface->Lock(nullptr, &desc, platform::DDLOCK_WAIT), platform::DD_OK);
  const auto* row = static_cast<const std::uint8_t*>(desc.surface) + std::ptrdiff_t(y) * desc.pitch;
  std::uint32_t value = 0;
  std::memcpy(&value, row + x * int(desc.pixelFormat.bitCount / 8), desc.pixelFormat.bitCount / 8);
  surface->Unlock();
  return value;
}

class DDLibraryTest : public testing::Test {
 protected:
  // m_System is installed before any Init so the library enumerates the scripted driver.
  void SetUp() override {
    ASSERT_TRUE(kVideoDriverChosen);
    platform::SetDirectXSystem(&m_System);
    // The static makes the window class register once per process, however many tests run.
    static const bool registered = platform::RegisterWindowClass(
        {"DDLibraryTest", [](const platform::Message& m) { return platform::DefWindowProc(m); }});
    (void)registered;
    m_Window = platform::CreateAppWindow("DDLibraryTest", "movie", 320, 240);
    ASSERT_NE(m_Window, 0u);
  }
  // The surface system is reset and the library released before the window is destroyed and the
  // DirectX system removed.
  void TearDown() override {
    platform::SetSurfaceSystem(nullptr);
    m_Library.Release();
    platform::DestroyAppWindow(m_Window);
    platform::SetDirectXSystem(nullptr);
  }
  // Init runs only while no devices are listed, so a second Open in one test reuses the first
  // enumeration. It always opens the first device record.
  std::int32_t Open(std::int32_t type) {
    if (m_Library.GetDevices().empty()) {
      EXPECT_EQ(m_Library.Init(kDDLibraryVersion, false), 1);
    }
    return m_Library.OpenDevice(m_Window, &m_Library.GetDevices()[0], type, 0);
  }

  ModesSystem m_System;
  CDDLibrary m_Library;
  platform::WindowHandle m_Window = 0;
  // Counted by a window procedure that TearDown's window destruction still calls.
  int m_Seen = 0;
};

// Asking for 102027 prints the version warning, yet Init returns 1 and still lists the one driver
// with both scripted modes.
TEST_F(DDLibraryTest, InitWithAnotherVersionWarnsOnceAndStillEnumerates) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(m_Library.Init(102027, false), 1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("ZELKDD.H reports to be at version 102026\nand LIBRARY indicates version "
                      "102027."),
            std::string::npos);
  // find equal to rfind means the warning text appears exactly once.
  EXPECT_EQ(said.find("ZELKDD.H"), said.rfind("ZELKDD.H"));
  EXPECT_STREQ(m_Library.GetBanner(), "Zelk DirectDraw Library Version 1.02.2 DX6");
  ASSERT_EQ(m_Library.GetDevices().size(), 1u);
  EXPECT_EQ(m_Library.GetDevices()[0].m_Modes.size(), 2u);
  EXPECT_EQ(m_Library.GetDevices()[0].m_Modes[1].m_BitsPerPixel, 32u);
}

TEST_F(DDLibraryTest, VersionCheckComparesMajorAndMinor) {
  EXPECT_EQ(m_Library.Init(kDDLibraryVersion, true), 1);
  // The version text splits into the numbers checked next: 4 and 7.
  EXPECT_EQ(m_Library.GetDDrawVersionText(), "4.07.00.0700");
  EXPECT_EQ(m_Library.GetDDrawVersionNumbers()[0], 4u);
  EXPECT_EQ(m_Library.GetDDrawVersionNumbers()[1], 7u);
}

TEST_F(DDLibraryTest, OpenTwiceAnswersAlreadyOpen) {
  ASSERT_EQ(Open(kDDFullScreen), 1);
  EXPECT_TRUE(m_Library.IsOpen());
  EXPECT_EQ(m_Library.GetMode().m_Width, 640u);
  EXPECT_EQ(m_Library.GetMode().m_BitsPerPixel, 16u);
  m_Library.SetTrace(true);
  testsupport::TraceCapture traces;
  // A second Open fails with kDDAlreadyOpen and writes no trace line even though tracing is on.
  EXPECT_EQ(Open(kDDFullScreen), 0);
  EXPECT_EQ(m_Library.GetLastError(), kDDAlreadyOpen);
  EXPECT_TRUE(traces.lines().empty()) << traces.lines()[0];  // a failure is no trace line
}

// Each refused argument gives kDDBadArgument with a detail naming which one: 1 for a zero window,
// 2 for a null device, 3 for the unknown type 3. A copy of a listed record is refused with
// kDDDeviceNotListed, so the device must be one of the records GetDevices returns, not an equal
// copy.
TEST_F(DDLibraryTest, OpenRefusesBadArguments) {
  ASSERT_EQ(m_Library.Init(kDDLibraryVersion, false), 1);
  const DDDeviceRecord* device = &m_Library.GetDevices()[0];
  DDDeviceRecord stranger = *device;
  struct Case {
    platform::WindowHandle window;
    const DDDeviceRecord* device;
    std::int32_t type;
    std::int32_t code, detail;
  } const cases[] = {
      {0, device, kDDWindowed, kDDBadArgument, 1},
      {m_Window, nullptr, kDDWindowed, kDDBadArgument, 2},
      {m_Window, device, 3, kDDBadArgument, 3},
      {m_Window, &stranger, kDDWindowed, kDDDeviceNotListed, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m_Library.OpenDevice(c.window, c.device, c.type, 0), 0);
    EXPECT_EQ(m_Library.GetLastError(), c.code);
    EXPECT_EQ(m_Library.GetLastErrorDetail(), c.detail);
    EXPECT_FALSE(m_Library.IsOpen());
  }
  // Without an open device, SetDisplayMode fails with kDDNotOpen.
  EXPECT_EQ(m_Library.SetDisplayMode(640, 480, 16, 0), 0);
  EXPECT_EQ(m_Library.GetLastError(), kDDNotOpen);
}

TEST_F(DDLibraryTest, SameModeAgainDoesNothing) {
  ASSERT_EQ(Open(kDDFullScreen), 1);
  // The journal counts the fake screen's mode calls. Setting the current mode again returns 1
  // without adding one.
  const int modes = m_System.screen.journal.Count("mode 640x480x16");
  EXPECT_EQ(m_Library.SetDisplayMode(640, 480, 16, 0), 1);
  EXPECT_EQ(m_System.screen.journal.Count("mode 640x480x16"), modes);
}

// In full screen there is no separate back buffer, the primary is made as a flipping complex
// chain, and Present adds one flip. In a windowed mode Present adds one 320x200 blit and the
// client area follows the mode.
TEST_F(DDLibraryTest, FullScreenFlipsAndWindowedBlitsToTheClientArea) {
  ASSERT_EQ(Open(kDDFullScreen), 1);
  EXPECT_FALSE(m_Library.HasSeparateBackBuffer());
  EXPECT_GE(m_System.screen.journal.Count("primary " +
                                          std::to_string(platform::DDSCAPS_PRIMARYSURFACE |
                                                         platform::DDSCAPS_FLIP |
                                                         platform::DDSCAPS_COMPLEX) +
                                          " 2"),
            1);
  const int flips = m_System.screen.journal.Count("flip");
  EXPECT_EQ(m_Library.Present(), 1);
  EXPECT_EQ(m_System.screen.journal.Count("flip"), flips + 1);

  ASSERT_EQ(m_Library.SetCooperativeLevel(m_Window, kDDWindowed), 1);
  // The result is not checked here. The following lines check only the back buffer and what
  // Present does.
  m_Library.SetDisplayMode(320, 200, 16, 0);
  EXPECT_TRUE(m_Library.HasSeparateBackBuffer());
  const int blits = m_System.screen.journal.Count("blt 320x200");
  EXPECT_EQ(m_Library.Present(), 1);
  EXPECT_EQ(m_System.screen.journal.Count("blt 320x200"), blits + 1);
  // The window's client area follows the mode.
  EXPECT_EQ(platform::GetClientScreenRect(m_Window).Width(), 320);
}

// The wait flag: windowed presents wait for the vertical blank before their blit; without it
// they do not.
TEST_F(DDLibraryTest, WindowedPresentsWaitForTheVerticalBlankWhileTheWaitFlagIsSet) {
  ASSERT_EQ(Open(kDDWindowed), 1);
  ASSERT_TRUE(m_Library.HasSeparateBackBuffer());
  auto& calls = m_System.screen.journal.calls;
  // The journal is cleared before each Present, so calls.front() is that Present's first call.
  // With the flag set it is "vblank". Without it, the first call equals the last, a blit.
  for (const bool wait : {true, false}) {
    m_Library.SetWaitFlag(wait);
    calls.clear();
    EXPECT_EQ(m_Library.Present(), 1);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), wait ? "vblank" : calls.back()) << wait;
    EXPECT_EQ(calls.back().rfind("blt ", 0), 0u) << calls.back();
    EXPECT_EQ(m_System.screen.journal.Count("vblank"), wait ? 1 : 0);
  }
}

// Every device lists its 3D devices with both descriptions; the stand-in's software 3D device
// is one of them.
TEST_F(DDLibraryTest, DevicesListTheir3DDevices) {
  // The fake lists these two identical descriptions, and both come back as 3D devices with the
  // fields checked below.
  platform::D3DDeviceDesc desc;
  desc.renderBitDepth = 0x500;
  m_System.screen.devices = {desc, desc};
  ASSERT_EQ(m_Library.Init(kDDLibraryVersion, false), 1);
  ASSERT_EQ(m_Library.GetDevices().size(), 1u);
  const auto& listed = m_Library.GetDevices()[0].m_3DDevices;
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].m_Size, 520u);
  EXPECT_EQ(listed[0].m_Description, "Device");
  EXPECT_EQ(listed[0].m_DriverName, "Direct3D HAL");
  EXPECT_EQ(listed[1].m_Hardware.renderBitDepth, 0x500u);
  EXPECT_EQ(listed[1].m_Guid, fakescreen::kDevice);

  // After release, a library initialised with no DirectX system installed falls back to the
  // platform's software device, listed as a single 3D device.
  m_Library.Release();
  platform::SetDirectXSystem(nullptr);
  CDDLibrary standIn;
  ASSERT_EQ(standIn.Init(kDDLibraryVersion, false), 1);
  ASSERT_FALSE(standIn.GetDevices().empty());
  ASSERT_EQ(standIn.GetDevices()[0].m_3DDevices.size(), 1u);
  EXPECT_EQ(standIn.GetDevices()[0].m_3DDevices[0].m_Guid, platform::kSoftwareHalDevice);
  standIn.Release();
}

// A colour-mapped surface answers the index of the exact colour in its palette (0 when it is
// not there, or without a palette); other depths pack the channels.
TEST_F(DDLibraryTest, ColorToPixelFindsTheColourInTheSurfacesPalette) {
  // A 4x4 system-memory surface, palette-indexed at 8 bits. It has no palette yet, so ColorToPixel
  // answers 0.
  platform::DDSurfaceDesc desc;
  desc.flags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT |
               platform::DDSD_PIXELFORMAT;
  desc.caps.caps = platform::DDSCAPS_OFFSCREENPLAIN | platform::DDSCAPS_SYSTEMMEMORY;
  desc.width = desc.height = 4;
  desc.pixelFormat.flags = platform::DDPF_RGB | platform::DDPF_PALETTEINDEXED8;
  desc.pixelFormat.bitCount = 8;
  std::shared_ptr<platform::IDirectDrawSurface> indexed;
  ASSERT_EQ(platform::SurfaceSystem().CreateSurface(desc, &indexed), platform::DD_OK);
  EXPECT_EQ(m_Library.ColorToPixel(indexed.get(), 10, 20, 30, 0), 0u);

  struct Case {
    std::uint32_t caps, entries;
  };
  // For 256- and 16-entry palettes of four bytes an entry, the last entry holds exactly 10,20,30
  // and entry 5 differs only by blue 31. The answers are last, 5 and 0, so only exact matches
  // count and a near colour is never taken.
  for (const Case c : {Case{platform::DDPCAPS_8BIT, 256}, Case{platform::DDPCAPS_4BIT, 16}}) {
    std::vector<std::uint8_t> entries(std::size_t(c.entries) * 4, 0);
    const std::uint32_t last = c.entries - 1;
    entries[last * 4] = 10, entries[last * 4 + 1] = 20, entries[last * 4 + 2] = 30;
    entries[5 * 4] = 10, entries[5 * 4 + 1] = 20, entries[5 * 4 + 2] = 31;
    std::shared_ptr<platform::IDirectDrawPalette> palette;
    ASSERT_EQ(platform::SurfaceSystem().CreatePalette(c.caps, entries.data(), &palette),
              platform::DD_OK);
    ASSERT_EQ(indexed->SetPalette(palette), platform::DD_OK);
    EXPECT_EQ(m_Library.ColorToPixel(indexed.get(), 10, 20, 30, 0), last) << c.entries;
    EXPECT_EQ(m_Library.ColorToPixel(indexed.get(), 10, 20, 31, 0), 5u) << c.entries;
    EXPECT_EQ(m_Library.ColorToPixel(indexed.get(), 1, 2, 3, 0), 0u) << c.entries;
  }

  // The same description with a 5:6:5 format packs 255,0,255 into red 0xF800 plus blue 0x001F.
  desc.pixelFormat = platform::R5G6B5Format();
  std::shared_ptr<platform::IDirectDrawSurface> rgb;
  ASSERT_EQ(platform::SurfaceSystem().CreateSurface(desc, &rgb), platform::DD_OK);
  EXPECT_EQ(m_Library.ColorToPixel(rgb.get(), 255, 0, 255, 0), 0xF81Fu);
}

// The default restore function says what the surface it cannot rebuild needs, a line a flag,
// while the library traces; otherwise it writes nothing.
TEST_F(DDLibraryTest, TheDefaultRestoreFunctionWritesWhatTheSurfaceNeeds) {
  // With tracing off the default restore function writes nothing. With it on, it writes a header
  // naming the surface (the null one prints as 0) and then one line for each need in the flags.
  // Either way it returns 1.
  struct Case {
    std::uint32_t flags;
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {kDDNeedsReload, {"\tSurface only need to be reloaded in surface"}},
      {kDDNeedsRecreate | kDDNeedsColorKey,
       {"\tSurface need to be deleted, recreated and bitmap reloaded",
        "\tSurface need color key to be redefined"}},
      {kDDNeedsColorKeyIfAny,
       {"\tSurface need color key to be redefined if any was defined before"}},
  };
  for (const Case& c : cases) {
    {
      testsupport::TraceCapture traces;
      EXPECT_EQ(DDDefaultRestore(&m_Library, nullptr, c.flags), 1);
      EXPECT_TRUE(traces.lines().empty()) << c.flags;
    }
    m_Library.SetTrace(true);
    testsupport::TraceCapture traces;
    EXPECT_EQ(DDDefaultRestore(&m_Library, nullptr, c.flags), 1);
    std::vector<std::string> expected = {
        "\tCannot restore surface 0 and no user function defined...\n"};
    for (const char* line : c.lines) expected.push_back(std::string(line) + "\n");
    EXPECT_EQ(traces.lines(), expected) << c.flags;
    m_Library.SetTrace(false);
  }
}

// A memory surface whose answers to IsLost and Restore the test sets.
class ScriptedSurface final : public platform::IDirectDrawSurface {
 public:
  // Every call is forwarded to the wrapped memory surface except IsLost and Restore, which return
  // the test's two fields.
  explicit ScriptedSurface(std::shared_ptr<platform::IDirectDrawSurface> inner)
      : m_Inner(std::move(inner)) {}
  HResult GetSurfaceDesc(platform::DDSurfaceDesc* desc) override {
    return m_Inner->GetSurfaceDesc(desc);
  }
  HResult Lock(const platform::Rect* rect, platform::DDSurfaceDesc* desc,
               std::uint32_t flags) override {
    return m_Inner->Lock(rect, desc, flags);
  }
  HResult Unlock() override { return m_Inner->Unlock(); }
  HResult Blt(const platform::Rect* to, platform::IDirectDrawSurface* source,
              const platform::Rect* from, std::uint32_t flags,
              const platform::DDBltFx* fx) override {
    // When the source is this wrapper, the wrapped surface is handed on, so the memory surface's
    // Blt sees one of its own surfaces.
    return m_Inner->Blt(to, source == this ? m_Inner.get() : source, from, flags, fx);
  }
  HResult GetAttachedSurface(const platform::DDSCaps& caps,
                             std::shared_ptr<platform::IDirectDrawSurface>* surface) override {
    return m_Inner->GetAttachedSurface(caps, surface);
  }
  HResult SetPalette(std::shared_ptr<platform::IDirectDrawPalette> palette) override {
    return m_Inner->SetPalette(std::move(palette));
  }
  HResult GetPalette(std::shared_ptr<platform::IDirectDrawPalette>* palette) override {
    return m_Inner->GetPalette(palette);
  }
  HResult SetColorKey(std::uint32_t flags, const platform::DDColorKey* key) override {
    return m_Inner->SetColorKey(flags, key);
  }
  HResult GetColorKey(std::uint32_t flags, platform::DDColorKey* key) override {
    return m_Inner->GetColorKey(flags, key);
  }
  HResult QueryTexture(std::shared_ptr<platform::IDirect3DTexture>* texture) override {
    return m_Inner->QueryTexture(texture);
  }
  HResult GetDC(platform::IDeviceContext** dc) override { return m_Inner->GetDC(dc); }
  HResult ReleaseDC(platform::IDeviceContext* dc) override { return m_Inner->ReleaseDC(dc); }
  HResult IsLost() override { return lost; }
  HResult Restore() override { return restored; }

  HResult lost = platform::DD_OK;
  HResult restored = platform::DD_OK;

 private:
  std::shared_ptr<platform::IDirectDrawSurface> m_Inner;
};

class ScriptedSurfaces final : public platform::ISurfaceSystem {
 public:
  HResult CreateSurface(const platform::DDSurfaceDesc& desc,
                        std::shared_ptr<platform::IDirectDrawSurface>* surface) override {
    std::shared_ptr<platform::IDirectDrawSurface> made;
    const HResult result = platform::MemorySurfaceSystem().CreateSurface(desc, &made);
    // On failure the memory system's result is returned and the out pointer is left alone.
    if (platform::Failed(result)) return result;
    *surface = std::make_shared<ScriptedSurface>(std::move(made));
    return platform::DD_OK;
  }
  HResult CreatePalette(std::uint32_t caps, const std::uint8_t* entries,
                        std::shared_ptr<platform::IDirectDrawPalette>* palette) override {
    return platform::MemorySurfaceSystem().CreatePalette(caps, entries, palette);
  }
};

// What each call of the restore function was given.
std::vector<std::pair<platform::IDirectDrawSurface*, std::uint32_t>> g_Restores;

// Records the surface and flags of each call and reports success.
std::int32_t RecordRestore(CDDLibrary*, platform::IDirectDrawSurface* surface,
                           std::uint32_t flags) {
  g_Restores.emplace_back(surface, flags);
  return 1;
}

// A plain surface the library cannot rebuild goes to the restore function with what it needs:
// after a depth change a system-memory one needs making again, and its key again when it had
// one; a lost one made for another mode needs all that; a lost one restored needs its picture.
TEST_F(DDLibraryTest, APlainSurfaceGoesToTheRestoreFunctionWithWhatItNeeds) {
  struct Case {
    const char* name;
    HResult lost;
    HResult restored;
    bool keyed;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {"depth changed", platform::DD_OK, platform::DD_OK, false, kDDNeedsRecreate},
      {"depth changed, keyed", platform::DD_OK, platform::DD_OK, true,
       kDDNeedsRecreate | kDDNeedsColorKey},
      {"lost, wrong mode", platform::DDERR_SURFACELOST, platform::DDERR_WRONGMODE, false,
       kDDMadeForAnotherMode | kDDNeedsColorKeyIfAny | kDDNeedsRecreate},
      {"lost, restored", platform::DDERR_SURFACELOST, platform::DD_OK, true, kDDNeedsReload},
  };
  EXPECT_EQ(kDDMadeForAnotherMode | kDDNeedsColorKeyIfAny | kDDNeedsRecreate, 26u);
  testsupport::TempDir dir;
  const std::string file = dir.Write("plain.bmp", SolidBmp(4, 4, 255, 0, 0)).string();
  ScriptedSurfaces surfaces;
  platform::SetSurfaceSystem(&surfaces);
  // Each case opens at 640x480x16, loads an unrecorded system-memory bitmap, optionally keys it,
  // scripts its IsLost and Restore answers, then switches to 32 bits. Exactly one call must reach
  // RecordRestore, for this surface, with the case's flags. Close lets the next case open afresh.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Open(kDDFullScreen), 1);
    m_Library.SetRestoreFunction(RecordRestore);
    const std::shared_ptr<platform::IDirectDrawSurface> plain =
        m_Library.LoadBitmap(nullptr, file.c_str(), platform::DDSCAPS_SYSTEMMEMORY);
    ASSERT_NE(plain, nullptr);
    if (c.keyed) {
      const platform::DDColorKey key{1, 1};
      ASSERT_EQ(plain->SetColorKey(platform::DDCKEY_SRCBLT, &key), platform::DD_OK);
    }
    auto& scripted = static_cast<ScriptedSurface&>(*plain);
    scripted.lost = c.lost;
    scripted.restored = c.restored;
    g_Restores.clear();
    ASSERT_EQ(m_Library.SetDisplayMode(640, 480, 32, 0), 1);
    ASSERT_EQ(g_Restores.size(), 1u);
    EXPECT_EQ(g_Restores[0].first, plain.get());
    EXPECT_EQ(g_Restores[0].second, c.flags);
    m_Library.Close();
  }
}

TEST_F(DDLibraryTest, FailedFlipChainFallsBackToASeparateBackBuffer) {
  // The first two primary creations fail with out-of-memory and the third succeeds. The library
  // still opens, falls back to a separate back buffer, and presents.
  m_System.screen.primary = fakescreen::Results{platform::DDERR_OUTOFMEMORY,
                                                platform::DDERR_OUTOFMEMORY, platform::DD_OK};
  ASSERT_EQ(Open(kDDFullScreen), 1);
  EXPECT_TRUE(m_Library.HasSeparateBackBuffer());
  EXPECT_EQ(m_System.screen.journal.Count("primary " +
                                          std::to_string(platform::DDSCAPS_PRIMARYSURFACE |
                                                         platform::DDSCAPS_FLIP |
                                                         platform::DDSCAPS_COMPLEX) +
                                          " 1"),
            1);
  EXPECT_EQ(m_Library.Present(), 1);
}

TEST_F(DDLibraryTest, WindowedModeLargerThanTheDesktopTakesTheLargestModeBelowIt) {
  const platform::Point desktop = platform::GetDesktopSize();
  const std::uint32_t w = std::uint32_t(desktop.x), h = std::uint32_t(desktop.y);
  const std::uint32_t bits = platform::GetDesktopBitsPerPixel();
  // Modes relative to the desktop: half size, 16 smaller, the desktop's exact size, and 8 smaller
  // at the other depth. A request 256 larger than the desktop gets w - 16 by h - 16 at the
  // desktop's depth, not the requested 16. The exact desktop size and the wrong-depth mode are
  // both passed over.
  m_System.modes = {Mode(w / 2, h / 2, bits), Mode(w - 16, h - 16, bits), Mode(w, h, bits),
                    Mode(w - 8, h - 8, bits == 16 ? 32 : 16)};
  ASSERT_EQ(Open(kDDWindowed), 1);
  ASSERT_EQ(m_Library.SetDisplayMode(w + 256, h + 256, 16, 0), 1);
  EXPECT_EQ(m_Library.GetMode().m_Width, w - 16);
  EXPECT_EQ(m_Library.GetMode().m_Height, h - 16);
  EXPECT_EQ(m_Library.GetMode().m_BitsPerPixel, bits);

  std::uint32_t bw = 1, bh = 1, bb = 1;
  // FindBestMode answers 0 for the half-size request and sets all three outputs to zero.
  EXPECT_EQ(m_Library.FindBestMode(w / 2, h / 2, bits, &bw, &bh, &bb), 0);
  EXPECT_EQ(bw + bh + bb, 0u);
}

TEST_F(DDLibraryTest, ColorToPixelPacksByTheSurfaceMasks) {
  const auto s16 = fakescreen::MemorySurface(4, 4, 16);
  const auto s32 = fakescreen::MemorySurface(4, 4, 32);
  EXPECT_EQ(m_Library.ColorToPixel(s16.get(), 255, 0, 255, 0), 0xF81Fu);
  // 16 bits: 8 >> 3 = 1 gives red 0x0800, 4 >> 2 = 1 gives green 0x0020, and 8 >> 3 = 1 gives blue
  // 0x0001, for 0x0821. At 32 bits the channels go whole into the low three bytes and the alpha
  // 0xff is not in the result.
  EXPECT_EQ(m_Library.ColorToPixel(s16.get(), 8, 4, 8, 0), 0x0821u);
  EXPECT_EQ(m_Library.ColorToPixel(s32.get(), 0x12, 0x34, 0x56, 0xff), 0x123456u);
}

// A bitmap record is made again in the new depth with its picture and key, whether it was made
// in system memory (kept through the change) or where the library chose (lost with the mode).
TEST_F(DDLibraryTest, BitmapSurfacesAreLoadedAndRemadeAfterADepthChange) {
  testsupport::TempDir dir;
  const std::string file = dir.Write("Logo.bmp", SolidBmp(8, 4, 255, 0, 255)).string();
  // Each pass loads an 8x4 magenta record and keys it at 16 bits, then switches to 32 bits. The
  // record must point to a new surface, read 0xFF00FF in its low 24 bits, and keep its key fields.
  for (const std::uint32_t caps : {platform::DDSCAPS_SYSTEMMEMORY, 0u}) {
    SCOPED_TRACE(caps);
    ASSERT_EQ(Open(kDDFullScreen), 1);
    CDDSURFACE* record = m_Library.LoadBitmapSurface(nullptr, file.c_str(), caps);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_FileName, file);
    EXPECT_EQ(PixelAt(m_Library.GetSurface(record), 7, 3), 0xF81Fu);
    EXPECT_EQ(m_Library.SetColorKeyRGB(record, DDCKEY_SRCBLT, 1, 2, 3, 0), 1);
    const platform::IDirectDrawSurface* before = m_Library.GetSurface(record);

    ASSERT_EQ(m_Library.SetDisplayMode(640, 480, 32, 0), 1);
    EXPECT_FALSE(m_Library.BitDepthChanged());
    ASSERT_NE(m_Library.GetSurface(record), before);
    EXPECT_EQ(PixelAt(m_Library.GetSurface(record), 7, 3) & 0xffffff, 0xFF00FFu);
    EXPECT_TRUE(record->m_KeySet);
    EXPECT_EQ(record->m_KeyGreen, 2);
    EXPECT_EQ(m_Library.BlitBitmapSurface(0, 0, record, 100, 100), 1);
    m_Library.Close();
  }

  // A record of the wrong size is refused.
  ASSERT_EQ(Open(kDDFullScreen), 1);
  // DeleteBitmapSurface then leaves a count of 0, so the Close calls in the loop already dropped
  // the earlier records.
  CDDSURFACE* record = m_Library.LoadBitmapSurface(nullptr, file.c_str(), 0);
  CDDSURFACE stranger;
  // A record whose m_Size is 39 is not a library record: GetSurface and BlitBitmapSurface both
  // refuse it.
  stranger.m_Size = 39;
  EXPECT_EQ(m_Library.GetSurface(&stranger), nullptr);
  EXPECT_EQ(m_Library.BlitBitmapSurface(0, 0, &stranger, 100, 100), 0);
  m_Library.DeleteBitmapSurface(record);
  EXPECT_EQ(m_Library.GetBitmapSurfaceCount(), 0u);
}

// A restore pass visits every surface of the device, the primary and the back buffer among
// them; a lost surface of the flip chain is restored with the chain.
TEST_F(DDLibraryTest, ARestorePassVisitsEverySurfaceOfTheDevice) {
  ScriptedSurfaces surfaces;
  platform::SetSurfaceSystem(&surfaces);
  for (const std::int32_t type : {kDDFullScreen, kDDWindowed}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(Open(type), 1);
    m_Library.SetRestoreFunction(RecordRestore);
    // Marking the back buffer lost makes surface 1 of the pass the one restored. The static_cast
    // holds because ScriptedSurfaces made it.
    auto& back = static_cast<ScriptedSurface&>(*m_Library.GetBackBuffer());
    back.lost = platform::DDERR_SURFACELOST;
    const std::string primary = Tag(m_System.primary), backTag = Tag(&back);
    std::vector<std::string> expected = {"\nThere are 2 surfaces used", "Processing surface 0",
                                         "\tSurface : " + primary + " is not lost",
                                         "Processing surface 1",
                                         "\tRestoring Surface : " + backTag};
    // The separate back buffer is a plain surface the library cannot reload.
    expected.push_back(type == kDDFullScreen ? "\tThis surface is part of complex flipping chain..."
                                             : "\tIt's not a CDDSURFACE can't reload bitmap");
    m_Library.SetTrace(true);
    g_Restores.clear();
    {
      testsupport::TraceCapture traces;
      EXPECT_EQ(m_Library.RestoreSurfaces(), 1);
      // Each captured trace line ends with its newline.
      for (std::string& line : expected) line += '\n';
      EXPECT_EQ(traces.lines(), expected);
    }
    // A flip-chain back buffer is restored with the chain and never reaches the restore function.
    // The windowed separate back buffer reaches it once.
    EXPECT_EQ(g_Restores.size(), type == kDDFullScreen ? 0u : 1u);
    m_Library.Close();
  }
}

// Close leaves the library as constructed but for what Init found.
TEST_F(DDLibraryTest, CloseLeavesTheSettingsAsConstructed) {
  static int afterMode = 0;
  ASSERT_EQ(Open(kDDFullScreen), 1);
  m_Library.SetTrace(true);
  m_Library.SetRestoreFunction(RecordRestore);
  m_Library.SetAfterModeFunction([](CDDLibrary*) { ++afterMode; });
  m_Library.SetSubclass(false);
  // ResizeBackBuffer runs the after-mode function once.
  EXPECT_EQ(m_Library.ResizeBackBuffer(320, 240), 1);
  ASSERT_EQ(afterMode, 1);
  // The refused second Open sets an error. After Close the last error reads kDDOk and tracing is
  // off, so Close resets both.
  EXPECT_EQ(Open(kDDFullScreen), 0);
  m_Library.Close();
  EXPECT_FALSE(m_Library.IsTraceOn());
  EXPECT_EQ(m_Library.GetLastError(), kDDOk);
  EXPECT_FALSE(m_Library.GetDevices().empty());

  testsupport::TempDir dir;
  const std::string file = dir.Write("plain.bmp", SolidBmp(4, 4, 255, 0, 0)).string();
  testsupport::TraceCapture traces;
  g_Restores.clear();
  ASSERT_EQ(Open(kDDFullScreen), 1);
  const auto plain = m_Library.LoadBitmap(nullptr, file.c_str(), platform::DDSCAPS_SYSTEMMEMORY);
  ASSERT_NE(plain, nullptr);
  // After reopening, a depth change writes no trace and reaches no RecordRestore, and the
  // after-mode count stays 1. The restore and after-mode functions went back to their defaults
  // with Close.
  ASSERT_EQ(m_Library.SetDisplayMode(640, 480, 32, 0), 1);
  EXPECT_TRUE(traces.lines().empty());
  EXPECT_TRUE(g_Restores.empty());  // the default restore function took the plain surface
  EXPECT_EQ(afterMode, 1);
  // Subclassed again: the library follows activation.
  platform::SendAppMessage(m_Window, platform::WM_ACTIVATEAPP, 0, 0);
  EXPECT_FALSE(m_Library.IsActive());
  platform::SendAppMessage(m_Window, platform::WM_ACTIVATEAPP, 1, 0);
  EXPECT_TRUE(m_Library.IsActive());
}

TEST_F(DDLibraryTest, BitmapBlitScalesAndLeavesKeyedPixelsOut) {
  testsupport::TempDir dir;
  ASSERT_EQ(Open(kDDFullScreen), 1);
  platform::IDirectDrawSurface* back = m_Library.GetBackBuffer();
  CDDSURFACE* red = m_Library.LoadBitmapSurface(
      nullptr, dir.Write("red.bmp", SolidBmp(4, 4, 255, 0, 0)).string().c_str(), 0);
  ASSERT_NE(red, nullptr);
  // A 4x4 red bitmap drawn at 200 % by 50 % covers 8x2 pixels from (10, 10). So (17, 11) is red,
  // while (18, 11) and (17, 12) keep the back buffer's 0.
  EXPECT_EQ(m_Library.BlitBitmapSurface(10, 10, red, 200, 50), 1);
  EXPECT_EQ(PixelAt(back, 17, 11), 0xF800u);
  EXPECT_EQ(PixelAt(back, 18, 11), 0u);
  EXPECT_EQ(PixelAt(back, 17, 12), 0u);

  CDDSURFACE* green = m_Library.LoadBitmapSurface(
      nullptr, dir.Write("green.bmp", SolidBmp(4, 4, 0, 255, 0)).string().c_str(), 0);
  ASSERT_NE(green, nullptr);
  // Green is keyed on its own colour, so blitting it over the red leaves (11, 11) red.
  EXPECT_EQ(m_Library.SetColorKeyRGB(green, DDCKEY_SRCBLT, 0, 255, 0, 0), 1);
  EXPECT_EQ(m_Library.BlitBitmapSurface(10, 10, green, 100, 100), 1);
  EXPECT_EQ(PixelAt(back, 11, 11), 0xF800u);
  EXPECT_EQ(m_Library.LoadBitmapSurface(nullptr, "missing.bmp", 0), nullptr);
}

// A keyed blit at another size stretches as the same blit without a key does, leaving out the
// source pixels of the key. The key is the surface's own, of the kind its flags name, as the
// surface's pixel value of the colour.
TEST_F(DDLibraryTest, AKeyedBlitStretchesLikeAnUnkeyedOne) {
  testsupport::TempDir dir;
  ASSERT_EQ(Open(kDDFullScreen), 1);  // 640 x 480, 5:6:5
  platform::IDirectDrawSurface* back = m_Library.GetBackBuffer();
  // Fills the whole back buffer with one pixel value before each blit.
  const auto fill = [&](std::uint32_t value) {
    platform::DDBltFx fx;
    fx.fillColor = value;
    ASSERT_EQ(
        back->Blt(nullptr, nullptr, nullptr, platform::DDBLT_COLORFILL | platform::DDBLT_WAIT, &fx),
        platform::DD_OK);
  };
  // 4 x 4: the left half green, the right half red; drawn at 200 % x 50 %, 8 x 2 from (10, 10).
  const std::string file =
      dir.Write("half.bmp", TwoColourBmp(4, 4, 2, {0, 255, 0}, {255, 0, 0})).string();
  CDDSURFACE* record = m_Library.LoadBitmapSurface(nullptr, file.c_str(), 0);
  ASSERT_NE(record, nullptr);
  // Checks a 10x4 area around the 8x2 target. The two green source columns stretch to destination
  // columns 10-13 and take `left`, columns 14-17 are red 0xF800, and everything outside keeps
  // `outside`.
  const auto expect = [&](std::uint32_t left, std::uint32_t outside) {
    for (int y = 9; y <= 12; ++y) {
      for (int x = 9; x <= 18; ++x) {
        const bool inside = y >= 10 && y <= 11 && x >= 10 && x <= 17;
        const std::uint32_t want = !inside ? outside : x < 14 ? left : 0xF800u;
        EXPECT_EQ(PixelAt(back, x, y), want) << x << ", " << y;
      }
    }
  };
  fill(0x001F);
  EXPECT_EQ(m_Library.BlitBitmapSurface(10, 10, record, 200, 50), 1);
  // Unkeyed, the left half draws green 0x07E0 over the blue 0x001F fill.
  expect(0x07E0, 0x001F);

  EXPECT_EQ(m_Library.SetColorKeyRGB(record, DDCKEY_SRCBLT, 0, 255, 0, 0), 1);
  platform::DDColorKey key;
  ASSERT_EQ(m_Library.GetSurface(record)->GetColorKey(platform::DDCKEY_SRCBLT, &key),
            platform::DD_OK);
  // The key is stored as the surface's 5:6:5 value of pure green, 0x07E0.
  EXPECT_EQ(key.low, 0x07E0u);
  fill(0x001F);
  EXPECT_EQ(m_Library.BlitBitmapSurface(10, 10, record, 200, 50), 1);
  // Keyed, the green half is left out, so the blue fill shows where it would be.
  expect(0x001F, 0x001F);

  // A kind of key the surface does not take is refused and changes neither record nor surface.
  CDDSURFACE* other = m_Library.LoadBitmapSurface(nullptr, file.c_str(), 0);
  ASSERT_NE(other, nullptr);
  constexpr std::uint32_t kDestinationKey = 0x2;
  // The refused kind fails with kDDColorKey, leaves m_KeySet false, and sets no source key on the
  // surface. Its blit then matches the unkeyed one.
  EXPECT_EQ(m_Library.SetColorKeyRGB(other, kDestinationKey, 0, 255, 0, 0), 0);
  EXPECT_EQ(m_Library.GetLastError(), kDDColorKey);
  EXPECT_FALSE(other->m_KeySet);
  EXPECT_NE(m_Library.GetSurface(other)->GetColorKey(platform::DDCKEY_SRCBLT, &key),
            platform::DD_OK);
  fill(0x001F);
  EXPECT_EQ(m_Library.BlitBitmapSurface(10, 10, other, 200, 50), 1);
  expect(0x07E0, 0x001F);
}

// The traces name the surface they speak of.
TEST_F(DDLibraryTest, TracesNameTheirSurface) {
  ASSERT_EQ(Open(kDDFullScreen), 1);
  m_Library.SetTrace(true);
  testsupport::TraceCapture traces;
  CDDSURFACE* made = m_Library.CreateSurface(4, 4, platform::DDSCAPS_SYSTEMMEMORY);
  ASSERT_NE(made, nullptr);
  // The created-surface trace names the underlying surface in Tag's form.
  EXPECT_EQ(traces.lines(), std::vector<std::string>{"\tSurface " + Tag(made->m_Surface.get()) +
                                                     " created where user asked\n"});
  m_Library.SetTrace(false);
}

// The test's procedure is installed before Open, so the library subclasses over it. Activation
// messages toggle IsActive and still reach the test's procedure. After Close, a further message
// still arrives there (seen 3) and IsActive reads false.
TEST_F(DDLibraryTest, SubclassFollowsActivationAndCloseGivesTheProcedureBack) {
  int& seen = m_Seen;
  platform::SetWindowProcedure(m_Window, [this](const platform::Message&) {
    ++m_Seen;
    return platform::LResult{0};
  });
  ASSERT_EQ(Open(kDDWindowed), 1);
  platform::SendAppMessage(m_Window, platform::WM_ACTIVATEAPP, 0, 0);
  EXPECT_FALSE(m_Library.IsActive());
  platform::SendAppMessage(m_Window, platform::WM_ACTIVATEAPP, 1, 0);
  EXPECT_TRUE(m_Library.IsActive());
  EXPECT_EQ(seen, 2);  // the window's own procedure still sees every message
  m_Library.Close();
  EXPECT_FALSE(m_Library.IsOpen());
  platform::SendAppMessage(m_Window, platform::WM_ACTIVATEAPP, 0, 0);
  EXPECT_TRUE(m_Library.IsActive() == false && seen == 3);
}

}  // namespace
