/*
 * Scripted fakes of the display, 3D and input interfaces that share one Screen, which System owns
 * and every object refers to. Calls append text to Screen::journal, and their results come from
 * per-operation Results queues, so a test can make, say, the second Flip fail. SetDisplayMode
 * stores the width, height and bits that CreatePrimarySurface later uses to build a back buffer,
 * so the mode should be set first. Keyboard and mouse reads are driven by DeviceScript records,
 * which count acquires, releases and reads.
 */
#pragma once
// A display driver, 3D service and input devices whose answers a test scripts, with a journal of
// the calls. Windows stay real (SDL's display-less driver) and surfaces are memory surfaces.
#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/directx_results.h"
#include "platform/display/directx_system.h"

namespace fakescreen {

using platform::HResult;

// Results handed out in order; the last one stays (empty: success).
class Results {
 public:
  Results() = default;
  Results(std::initializer_list<HResult> results) : m_Queue(results) {}
  // An empty queue always gives DD_OK. Otherwise the front is popped only while more than one
  // result remains. {fail, ok} yields fail, ok, ok, ….
  HResult Next() {
    if (m_Queue.empty()) return platform::DD_OK;
    const HResult result = m_Queue.front();
    if (m_Queue.size() > 1) m_Queue.pop_front();
    return result;
  }

 private:
  std::deque<HResult> m_Queue;
};

struct Journal {
  std::vector<std::string> calls;
  // Counts exact matches of the whole string, so "blt whole" and "blt 8x8" are counted separately.
  int Count(const std::string& call) const {
    return int(std::count(calls.begin(), calls.end(), call));
  }
  void Add(std::string call) { calls.push_back(std::move(call)); }
};

inline std::shared_ptr<platform::IDirectDrawSurface> MemorySurface(std::uint32_t width,
                                                                   std::uint32_t height,
                                                                   std::uint32_t bits) {
  platform::DDSurfaceDesc desc;
  desc.flags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT |
               platform::DDSD_PIXELFORMAT;
  desc.caps.caps = platform::DDSCAPS_OFFSCREENPLAIN | platform::DDSCAPS_SYSTEMMEMORY;
  desc.width = width;
  desc.height = height;
  // 16 bits selects R5G6B5, and any other depth selects X8R8G8B8.
  desc.pixelFormat = bits == 16 ? platform::R5G6B5Format() : platform::X8R8G8B8Format();
  std::shared_ptr<platform::IDirectDrawSurface> surface;
  platform::SurfaceSystem().CreateSurface(desc, &surface);
  return surface;
}

// What the test scripts and reads back.
struct Screen {
  Journal journal;
  // GetCaps copies these same caps into both the hardware and emulation outputs.
  platform::DDCaps caps{0, platform::DDCAPS2_CANRENDERWINDOWED};
  Results primary;  // one per CreatePrimarySurface
  Results flip;
  Results blt;
  Results test;  // TestCooperativeLevel
  std::uint32_t width = 0, height = 0, bits = 32;
  // 3D devices the driver lists (none: a 2D driver).
  std::vector<platform::D3DDeviceDesc> devices;
  platform::D3DViewport2 viewport;
};

inline const platform::Guid kDevice = {0x3d, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};

class Primary final : public platform::IPrimarySurface {
 public:
  Primary(Screen& screen, std::shared_ptr<platform::IDirectDrawSurface> back)
      : m_Screen(screen), m_Back(std::move(back)) {}
  HResult GetBackBuffer(std::shared_ptr<platform::IDirectDrawSurface>* surface) override {
    *surface = m_Back;
    // The back buffer is null unless the primary was created with DDSCAPS_FLIP.
    return m_Back ? platform::DD_OK : platform::DDERR_NOTFOUND;
  }
  HResult Flip(std::uint32_t) override {
    m_Screen.journal.Add("flip");
    return m_Screen.flip.Next();
  }
  HResult Blt(const platform::Rect* dest, platform::IDirectDrawSurface*, const platform::Rect*,
              std::uint32_t) override {
    // A destination with left 10 and right 30 logs a width of 20. A null destination logs "blt
    // whole".
    m_Screen.journal.Add(dest ? "blt " + std::to_string(dest->right - dest->left) + "x" +
                                    std::to_string(dest->bottom - dest->top)
                              : "blt whole");
    return m_Screen.blt.Next();
  }
  HResult SetClipper(std::shared_ptr<platform::IClipper>) override {
    m_Screen.journal.Add("clipper");
    return platform::DD_OK;
  }

 private:
  Screen& m_Screen;
  std::shared_ptr<platform::IDirectDrawSurface> m_Back;
};

class Clipper final : public platform::IClipper {
 public:
  HResult SetWindow(platform::WindowHandle) override { return platform::DD_OK; }
};

class Viewport final : public platform::IDirect3DViewport {
 public:
  explicit Viewport(Screen& screen) : m_Screen(screen) {}
  // Stored so the test can read back the last viewport set.
  HResult SetViewport2(const platform::D3DViewport2& viewport) override {
    m_Screen.viewport = viewport;
    return platform::DD_OK;
  }
  HResult Clear2(std::uint32_t count, const platform::Rect* rects, std::uint32_t flags,
                 std::uint32_t colour, float z, std::uint32_t) override {
    // The first rectangle is read, so rects must point to at least one, and count is ignored.
    // Flags 3, a rectangle ending at 640 × 480 and z 1.0 log "clear 3 640x480 z1".
    m_Screen.journal.Add("clear " + std::to_string(flags) + " " + std::to_string(rects->right) +
                         "x" + std::to_string(rects->bottom) + " z" + std::to_string(int(z)));
    return platform::DD_OK;
  }

 private:
  Screen& m_Screen;
};

class Device final : public platform::IDirect3DDevice {
 public:
  explicit Device(Screen& screen) : m_Screen(screen) {}
  HResult EnumTextureFormats(const platform::PixelFormatCallback& callback) override {
    // The && makes the second format offered only if the callback accepts the first.
    callback(platform::R5G6B5Format()) && callback(platform::X8R8G8B8Format());
    return platform::DD_OK;
  }
  HResult AddViewport(platform::IDirect3DViewport*) override {
    m_Screen.journal.Add("add viewport");
    return platform::DD_OK;
  }
  HResult SetCurrentViewport(platform::IDirect3DViewport*) override {
    m_Screen.journal.Add("current viewport");
    return platform::DD_OK;
  }

 private:
  Screen& m_Screen;
};

class Direct3D final : public platform::IDirect3DSystem {
 public:
  explicit Direct3D(Screen& screen) : m_Screen(screen) {}
  HResult EnumDevices(const platform::Direct3DDeviceCallback& callback) override {
    for (const platform::D3DDeviceDesc& d : m_Screen.devices) {
      // Each scripted description is reported as both the hardware and software description, under
      // the one kDevice GUID.
      if (!callback(&kDevice, "Device", "Direct3D HAL", &d, &d)) break;
    }
    return platform::DD_OK;
  }
  HResult EnumZBufferFormats(const platform::Guid&, const platform::PixelFormatCallback&) override {
    return platform::DD_OK;
  }
  HResult CreateDevice(const platform::Guid&, platform::IDirectDrawSurface* target,
                       std::shared_ptr<platform::IDirect3DDevice>* device) override {
    m_Screen.journal.Add(target ? "device" : "device without target");
    *device = std::make_shared<Device>(m_Screen);
    return platform::DD_OK;
  }
  HResult CreateViewport(std::shared_ptr<platform::IDirect3DViewport>* viewport) override {
    *viewport = std::make_shared<Viewport>(m_Screen);
    return platform::DD_OK;
  }

 private:
  Screen& m_Screen;
};

class Display final : public platform::IDisplayDriver {
 public:
  explicit Display(Screen& screen) : m_Screen(screen) {}
  HResult GetCaps(platform::DDCaps* hardware, platform::DDCaps* emulation) override {
    *hardware = *emulation = m_Screen.caps;
    return platform::DD_OK;
  }
  HResult EnumDisplayModes(const platform::DisplayModeCallback&) override {
    // Lists no modes at all.
    return platform::DD_OK;
  }
  HResult QueryDirect3D(std::shared_ptr<platform::IDirect3DSystem>* direct3D) override {
    *direct3D = std::make_shared<Direct3D>(m_Screen);
    return platform::DD_OK;
  }
  HResult SetCooperativeLevel(platform::WindowHandle, std::uint32_t flags) override {
    m_Screen.journal.Add("level " + std::to_string(flags));
    return platform::DD_OK;
  }
  HResult SetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                         std::uint32_t) override {
    m_Screen.journal.Add("mode " + std::to_string(width) + "x" + std::to_string(height) + "x" +
                         std::to_string(bits));
    m_Screen.width = width;
    m_Screen.height = height;
    m_Screen.bits = bits;
    return platform::DD_OK;
  }
  HResult WaitForVerticalBlank() override {
    m_Screen.journal.Add("vblank");
    return platform::DD_OK;
  }
  HResult TestCooperativeLevel() override {
    m_Screen.journal.Add("test");
    return m_Screen.test.Next();
  }
  HResult RestoreAllSurfaces() override {
    m_Screen.journal.Add("restore");
    return platform::DD_OK;
  }
  HResult CreatePrimarySurface(const platform::PrimarySurfaceDesc& desc,
                               std::shared_ptr<platform::IPrimarySurface>* surface) override {
    // The call is logged before the scripted result is taken, so failed attempts still appear in
    // the journal.
    m_Screen.journal.Add("primary " + std::to_string(desc.caps) + " " +
                         std::to_string(desc.backBufferCount));
    const HResult result = m_Screen.primary.Next();
    if (platform::Failed(result)) return result;
    std::shared_ptr<platform::IDirectDrawSurface> back;
    // Only flipping primaries get a back buffer, sized from the last SetDisplayMode.
    if (desc.caps & platform::DDSCAPS_FLIP) {
      back = MemorySurface(m_Screen.width, m_Screen.height, m_Screen.bits);
    }
    *surface = std::make_shared<Primary>(m_Screen, std::move(back));
    return platform::DD_OK;
  }
  HResult CreateClipper(std::shared_ptr<platform::IClipper>* clipper) override {
    *clipper = std::make_shared<Clipper>();
    return platform::DD_OK;
  }
  HResult AttachDepthBuffer(platform::IDirectDrawSurface* target,
                            std::shared_ptr<platform::IDirectDrawSurface> depth) override {
    m_Screen.journal.Add(target && depth ? "attach depth" : "attach nothing");
    return platform::DD_OK;
  }

 private:
  Screen& m_Screen;
};

// One input device's script: read results, the events or state a good read hands out, and how
// often it was acquired.
struct DeviceScript {
  // One queue serves both GetDeviceData and GetDeviceState, and reads counts every call, including
  // failed ones.
  Results read;
  std::vector<platform::DIDeviceObjectData> events;
  platform::DIMouseState state;
  int acquired = 0;
  int unacquired = 0;
  int reads = 0;
};

class InputDevice final : public platform::IInputDevice {
 public:
  explicit InputDevice(DeviceScript& script) : m_Script(script) {}
  HResult Acquire() override {
    ++m_Script.acquired;
    return platform::DI_OK;
  }
  HResult Unacquire() override {
    ++m_Script.unacquired;
    return platform::DI_OK;
  }
  HResult SetDataFormat(platform::InputDataFormat) override { return platform::DI_OK; }
  HResult SetCooperativeLevel(platform::WindowHandle, std::uint32_t) override {
    return platform::DI_OK;
  }
  HResult SetBufferSize(std::uint32_t) override { return platform::DI_OK; }
  HResult GetDeviceData(platform::DIDeviceObjectData* records, std::uint32_t* count) override {
    ++m_Script.reads;
    const HResult result = m_Script.read.Next();
    if (platform::Failed(result)) return result;
    // *count is the caller's capacity on entry and the number copied on return. With 5 queued and
    // capacity 3, 3 are handed out and 2 remain for the next read.
    const std::size_t taken = std::min<std::size_t>(*count, m_Script.events.size());
    std::copy_n(m_Script.events.begin(), taken, records);
    m_Script.events.erase(m_Script.events.begin(), m_Script.events.begin() + taken);
    *count = std::uint32_t(taken);
    // The scripted result is returned rather than DI_OK, so a non-failing code other than DI_OK
    // reaches the caller.
    return result;
  }
  HResult GetDeviceState(platform::DIMouseState* state) override {
    ++m_Script.reads;
    const HResult result = m_Script.read.Next();
    if (platform::Failed(result)) return result;
    *state = m_Script.state;
    // The state is handed out once, and later reads see a zero-initialised state until the test
    // sets another.
    m_Script.state = {};
    return result;
  }

 private:
  DeviceScript& m_Script;
};

inline const platform::Guid kKeyboard = {0x4b, 0, 0, {}};
inline const platform::Guid kMouse = {0x4d, 0, 0, {}};

class Input final : public platform::IInputSystem {
 public:
  Input(DeviceScript* keyboard, DeviceScript* mouse) : m_Keyboard(keyboard), m_Mouse(mouse) {}
  HResult EnumDevices(const platform::InputDeviceCallback& callback) override {
    // The mouse is listed before the keyboard, and the callback's return value is ignored, so both
    // are always offered.
    if (m_Mouse) callback({kMouse, kMouse, platform::DIDEVTYPE_MOUSE | 0x100, "mouse", "mouse"});
    if (m_Keyboard) {
      callback({kKeyboard, kKeyboard, platform::DIDEVTYPE_KEYBOARD | 0x200, "keys", "keys"});
    }
    return platform::DI_OK;
  }
  HResult CreateDevice(const platform::Guid& instance,
                       std::shared_ptr<platform::IInputDevice>* device) override {
    // Any GUID other than kKeyboard selects the mouse script. A device switched off in System
    // leaves a null script, which makes creation fail.
    DeviceScript* script = instance == kKeyboard ? m_Keyboard : m_Mouse;
    if (script == nullptr) return platform::DIERR_DEVICENOTREG;
    *device = std::make_shared<InputDevice>(*script);
    return platform::DI_OK;
  }

 private:
  DeviceScript* m_Keyboard;
  DeviceScript* m_Mouse;
};

// One driver "display" (the primary display driver) and the scripted input devices.
class System final : public platform::IDirectXSystem {
 public:
  HResult EnumerateDrivers(const platform::DriverCallback& callback) override {
    // Reports exactly one driver, with a null GUID. CreateDisplayDriver ignores the GUID it is
    // given.
    callback(nullptr, "Primary Display Driver", "display");
    return platform::DD_OK;
  }
  HResult CreateDisplayDriver(const platform::Guid* guid,
                              std::shared_ptr<platform::IDisplayDriver>* driver) override {
    *driver = std::make_shared<Display>(screen);
    return platform::DD_OK;
  }
  HResult CreateInput(std::uint32_t, std::shared_ptr<platform::IInputSystem>* input) override {
    *input =
        std::make_shared<Input>(hasKeyboard ? &keyboard : nullptr, hasMouse ? &mouse : nullptr);
    return platform::DI_OK;
  }

  Screen screen;
  DeviceScript keyboard;
  DeviceScript mouse;
  bool hasKeyboard = true;
  bool hasMouse = true;
};

}  // namespace fakescreen
