#include "platform/display/directx_system.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/system/debug_output.h"
#include "platform/display/directx_results.h"
#include "platform/display/sdl_video.h"
#include "platform/display/video_start.h"
#include "platform/input/keyboard_mouse.h"
#include "platform/device3d/software_device.h"

namespace platform {

namespace {

// CreateInput refuses requests for any version above this one and accepts any lower one.
constexpr std::uint32_t kInputVersion = 0x700;

// Keeps SDL's video subsystem running while it lives (SDL counts the users). The service's first
// start, which chooses the driver, is the window system's.
class SdlVideo {
 public:
  // The && short-circuits, so SDL_InitSubSystem is skipped when the first start fails. m_Running
  // is true only when both steps succeed.
  SdlVideo() : m_Running(StartSdlVideo() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    // A first start that failed has said why already.
    if (!m_Running && VideoStartProblem().empty()) {
      OutputDebugText(std::string("SDL video: ") + SDL_GetError() + "\n");
    }
  }
  ~SdlVideo() {
    // Only a successful init is matched by a quit, which keeps SDL's count of users balanced.
    if (m_Running) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // A copy would quit the subsystem a second time when destroyed.
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;

  bool Running() const { return m_Running; }

 private:
  bool m_Running;
};

// Describes an SDL pixel format as a DirectDraw record; false for formats it cannot describe.
bool DescribeSdlFormat(Uint32 sdlFormat, DDPixelFormat* format) {
  // FOURCC formats such as YUV have no RGB masks to report.
  if (sdlFormat == SDL_PIXELFORMAT_UNKNOWN || SDL_ISPIXELFORMAT_FOURCC(sdlFormat)) return false;
  int bits = 0;
  Uint32 red = 0, green = 0, blue = 0, alpha = 0;
  if (!SDL_PixelFormatEnumToMasks(sdlFormat, &bits, &red, &green, &blue, &alpha)) return false;
  // Indexed formats carry no meaningful masks, only a depth. A depth that PaletteIndexedFlag has
  // no flag for (returns 0) is refused.
  if (SDL_ISPIXELFORMAT_INDEXED(sdlFormat)) {
    const std::uint32_t palette = PaletteIndexedFlag(SDL_BITSPERPIXEL(sdlFormat));
    if (palette == 0) return false;
    *format = DDPixelFormat{};
    format->flags = DDPF_RGB | palette;
    format->bitCount = SDL_BITSPERPIXEL(sdlFormat);
    return true;
  }
  // SDL counts the colour bits (24 for x8r8g8b8); the record counts the storage.
  *format = RgbPixelFormat(SDL_BYTESPERPIXEL(sdlFormat) * 8u, red, green, blue);
  // For example, SDL_PIXELFORMAT_ARGB8888 gives alpha 0xff000000, which sets DDPF_ALPHAPIXELS and
  // mask4.
  if (alpha != 0) {
    format->flags |= DDPF_ALPHAPIXELS;
    format->mask4 = alpha;
  }
  return true;
}

class StandInDisplayDriver final : public IDisplayDriver {
 public:
  // CreateDisplayDriver refuses the driver when this is false, so the other methods always run
  // with SDL video up.
  bool Open() { return m_Video.Running(); }

  // Hardware and emulation get the same caps, which offer only windowed rendering. Either pointer
  // may be null.
  HResult GetCaps(DDCaps* hardware, DDCaps* emulation) override {
    DDCaps caps;
    caps.caps2 = DDCAPS2_CANRENDERWINDOWED;
    if (hardware) *hardware = caps;
    if (emulation) *emulation = caps;
    return DD_OK;
  }

  HResult EnumDisplayModes(const DisplayModeCallback& callback) override {
    std::vector<DisplayModeDesc> reported;
    // Only display 0 is asked. A negative count (an SDL error) runs no iterations, and
    // WithGameModes of an empty list is empty, so the callback is never called.
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode sdlMode;
      if (SDL_GetDisplayMode(0, i, &sdlMode) != 0 || sdlMode.w <= 0 || sdlMode.h <= 0) continue;
      DisplayModeDesc mode;
      if (!DescribeSdlFormat(sdlMode.format, &mode.format)) continue;
      mode.width = static_cast<std::uint32_t>(sdlMode.w);
      mode.height = static_cast<std::uint32_t>(sdlMode.h);
      // A negative refresh rate becomes 0, the default rate.
      mode.refreshRate = static_cast<std::uint32_t>(std::max(sdlMode.refresh_rate, 0));
      reported.push_back(mode);
    }
    // The callback's false ends the walk early; the result is DD_OK either way.
    for (const DisplayModeDesc& mode : WithGameModes(reported)) {
      if (!callback(mode)) break;
    }
    return DD_OK;
  }

  HResult QueryDirect3D(std::shared_ptr<IDirect3DSystem>* direct3D) override {
    if (direct3D == nullptr) return DDERR_INVALIDPARAMS;
    *direct3D = CreateSoftwareDirect3D(m_Attachments);
    return DD_OK;
  }

  HResult SetCooperativeLevel(WindowHandle window, std::uint32_t flags) override {
    return m_Screen.SetCooperativeLevel(window, flags);
  }
  HResult SetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel,
                         std::uint32_t refreshRate) override {
    return m_Screen.SetDisplayMode(width, height, bitsPerPixel, refreshRate);
  }
  HResult TestCooperativeLevel() override { return m_Screen.TestCooperativeLevel(); }
  HResult RestoreAllSurfaces() override { return m_Screen.RestoreAllSurfaces(); }
  HResult WaitForVerticalBlank() override { return m_Screen.WaitForVerticalBlank(); }
  HResult CreatePrimarySurface(const PrimarySurfaceDesc& desc,
                               std::shared_ptr<IPrimarySurface>* surface) override {
    return m_Screen.CreatePrimarySurface(desc, surface);
  }
  HResult CreateClipper(std::shared_ptr<IClipper>* clipper) override {
    return m_Screen.CreateClipper(clipper);
  }
  HResult AttachDepthBuffer(IDirectDrawSurface* renderTarget,
                            std::shared_ptr<IDirectDrawSurface> depthBuffer) override {
    if (renderTarget == nullptr || depthBuffer == nullptr) return DDERR_INVALIDPARAMS;
    (*m_Attachments)[renderTarget] = std::move(depthBuffer);
    return DD_OK;
  }
  HResult GetDeviceIdentifier(DDDeviceIdentifier* identifier, std::uint32_t flags) override {
    if (identifier == nullptr) return DDERR_INVALIDPARAMS;
    *identifier = DDDeviceIdentifier{};
    identifier->driver = "sdl";
    identifier->description = "SDL display with a software triangle drawer";
    return DD_OK;  // vendor id 0: no card's workarounds apply
  }

 private:
  std::shared_ptr<DepthAttachments> m_Attachments = std::make_shared<DepthAttachments>();
  SdlVideo m_Video;
  SdlScreen m_Screen;  // after the video service, so it goes first
};

// The instance and product identifiers are the same GUID.
DIDeviceInstance MakeDevice(const Guid& guid, std::uint32_t type, const char* name) {
  DIDeviceInstance device;
  device.guidInstance = guid;
  device.guidProduct = guid;
  device.devType = type;
  device.instanceName = name;
  device.productName = name;
  return device;
}

class StandInInput final : public IInputSystem {
 public:
  HResult EnumDevices(const InputDeviceCallback& callback) override {
    // The keyboard comes first; the mouse is reported only if the callback asks for more.
    if (callback(MakeDevice(kSystemKeyboard, DIDEVTYPE_KEYBOARD, "Keyboard"))) {
      callback(MakeDevice(kSystemMouse, DIDEVTYPE_MOUSE, "Mouse"));
    }
    return DI_OK;
  }

  HResult CreateDevice(const Guid& instance, std::shared_ptr<IInputDevice>* device) override {
    if (device == nullptr) return DIERR_INVALIDPARAM;
    if (instance == kSystemKeyboard) {
      *device = CreateSystemKeyboard();
    } else if (instance == kSystemMouse) {
      *device = CreateSystemMouse();
    } else {
      return DIERR_DEVICENOTREG;
    }
    return DI_OK;
  }
};

class StandInSystem final : public IDirectXSystem {
 public:
  HResult EnumerateDrivers(const DriverCallback& callback) override {
    // The callback's answer is not needed, since there is only one driver to report.
    callback(nullptr, "Primary Display Driver", "display");
    return DD_OK;
  }

  HResult CreateDisplayDriver(const Guid* guid, std::shared_ptr<IDisplayDriver>* driver) override {
    if (driver == nullptr) return DDERR_INVALIDPARAMS;
    // Only the primary driver, which has no identifier, exists here.
    if (guid != nullptr) return DDERR_INVALIDDIRECTDRAWGUID;
    auto display = std::make_shared<StandInDisplayDriver>();
    if (!display->Open()) return DDERR_NODIRECTDRAWHW;
    *driver = std::move(display);
    return DD_OK;
  }

  HResult CreateInput(std::uint32_t version, std::shared_ptr<IInputSystem>* input) override {
    if (input == nullptr) return DIERR_INVALIDPARAM;
    if (version > kInputVersion) return DIERR_OLDDIRECTINPUTVERSION;
    *input = std::make_shared<StandInInput>();
    return DI_OK;
  }
};

IDirectXSystem* g_Installed = nullptr;

}  // namespace

IDirectXSystem& DirectXSystem() {
  // Built on the first call even when a system is installed; it holds no SDL resources until it
  // opens a driver.
  static StandInSystem standIn;
  return g_Installed ? *g_Installed : standIn;
}

// No ownership is taken; the pointer is only stored.
void SetDirectXSystem(IDirectXSystem* system) { g_Installed = system; }

// For example, red occupies bits 11 to 15 (0xf800), green 5 to 10 and blue 0 to 4.
DDPixelFormat R5G6B5Format() { return RgbPixelFormat(16, 0xf800, 0x7e0, 0x1f); }

DDPixelFormat X8R8G8B8Format() { return RgbPixelFormat(32, 0xff0000, 0xff00, 0xff); }

std::vector<DisplayModeDesc> WithGameModes(const std::vector<DisplayModeDesc>& reported) {
  // Sizes in the order they first appear; each size's modes stay together.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  for (const DisplayModeDesc& mode : reported) {
    const std::pair size(mode.width, mode.height);
    if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) sizes.push_back(size);
  }
  const DDPixelFormat gameFormats[] = {R5G6B5Format(), X8R8G8B8Format()};

  std::vector<DisplayModeDesc> modes;
  // For example, reported 800x600 x8r8g8b8 at 60, 1024x768 x8r8g8b8 at 60 and 800x600 x8r8g8b8 at
  // 75 give: 800x600 x8r8g8b8 at 60 and at 75, then 800x600 r5g6b5 at 0, then 1024x768 x8r8g8b8 at
  // 60 and 1024x768 r5g6b5 at 0.
  for (const auto& [width, height] : sizes) {
    // Marks where this size's modes begin, so the check below looks only at the modes of this
    // size.
    const std::size_t first = modes.size();
    for (const DisplayModeDesc& mode : reported) {
      if (mode.width == width && mode.height == height) modes.push_back(mode);
    }
    for (const DDPixelFormat& format : gameFormats) {
      const bool offered =
          std::any_of(modes.begin() + first, modes.end(),
                      [&](const DisplayModeDesc& m) { return m.format == format; });
      // An added mode has refresh rate 0, the default. Only a reported mode whose whole format
      // compares equal counts as offered.
      if (!offered) modes.push_back({width, height, 0, format});
    }
  }
  return modes;
}

}  // namespace platform
