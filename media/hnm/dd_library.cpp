/*
 * Wraps a display-driver service for one window. Init reads the driver's version and lists every
 * device with its capabilities, display modes and 3D devices. OpenDevice then takes the window: it
 * may hook the window procedure, sets the cooperative level and a 640x480 16-bit mode, and that
 * mode's creation builds the primary surface, back buffer and clippers. Present copies or flips
 * the back buffer to the screen and counts frames per second. Bitmap surfaces live as CDDSURFACE
 * records, and every plain surface is also held weakly in m_Made, so RestoreSurfaces can reach
 * them all after a loss, a reactivation or a depth change. Most methods return 1 on success, or 0
 * through Fail, which keeps an error code and detail.
 */
#include "media/hnm/dd_library.h"

#include <algorithm>
#include <cstdarg>
#include <exception>

#include "framework/directdraw_surface.h"
#include "framework/library_version.h"
#include "framework/pixel_convert.h"
#include "framework/pixel_format.h"
#include "framework/trace.h"
#include "platform/display/directx_version.h"
#include "platform/system/monotonic_clock.h"

using platform::HResult;

namespace {

// The full-screen level asks for exclusive, full-screen use of the display, with DDSCL_ALLOWREBOOT
// also set.
constexpr std::uint32_t kFullScreenLevel =
    platform::DDSCL_EXCLUSIVE | platform::DDSCL_FULLSCREEN | platform::DDSCL_ALLOWREBOOT;

// A pointer counts as one of this library's records only when it is non-null and its size field
// reads 40. Every public entry that takes a record checks this first.
bool IsRecord(const CDDSURFACE* record) { return record != nullptr && record->m_Size == 40; }

// A surface as the traces print it: the low 32 bits of its address.
unsigned SurfaceTag(const void* surface) {
  // On 64-bit builds the cast keeps only the low half of the address. For example, 0x123456789
  // prints as 23456789.
  return unsigned(reinterpret_cast<std::uintptr_t>(surface));
}

// A surface description's capabilities (0 when it cannot be read).
std::uint32_t CapsOf(platform::IDirectDrawSurface* surface) {
  platform::DDSurfaceDesc desc;
  // A failed read gives 0, so a caller testing a caps bit sees it as unset rather than reading an
  // uninitialised description.
  return platform::Failed(surface->GetSurfaceDesc(&desc)) ? 0 : desc.caps.caps;
}

}  // namespace

// This restore function is installed by ResetSettings unless the caller sets another.
// RestoreSurface calls it for lost surfaces that are not records. It returns 1 whether or not it
// traced anything.
std::int32_t DDDefaultRestore(CDDLibrary* library, platform::IDirectDrawSurface* surface,
                              std::uint32_t flags) {
  // The logging one: these are trace lines like the library's own, written only while it traces.
  if (library == nullptr || !library->IsTraceOn()) return 1;
  WriteTrace("\tCannot restore surface %x and no user function defined...", SurfaceTag(surface));
  // Each set flag prints its own line, in table order. The flags RestoreSurface passes for a wrong
  // mode (kDDMadeForAnotherMode, kDDNeedsColorKeyIfAny, kDDNeedsRecreate) print the recreate line
  // and then the colour-key-if-any line. kDDMadeForAnotherMode has no entry here, so it prints
  // nothing.
  static constexpr struct {
    std::uint32_t flag;
    const char* text;
  } kNeeds[] = {
      {kDDNeedsReload, "\tSurface only need to be reloaded in surface"},
      {kDDNeedsRecreate, "\tSurface need to be deleted, recreated and bitmap reloaded"},
      {kDDNeedsColorKey, "\tSurface need color key to be redefined"},
      {kDDNeedsColorKeyIfAny, "\tSurface need color key to be redefined if any was defined before"},
  };
  for (const auto& need : kNeeds) {
    if (flags & need.flag) WriteTrace("%s", need.text);
  }
  return 1;
}

// Settings first, then device state. Close and Shut also run these two resets separately.
CDDLibrary::CDDLibrary() {
  ResetSettings();
  ResetState();
}

// Release closes an open device before dropping the device list.
CDDLibrary::~CDDLibrary() { Release(); }

// These are the options a caller chooses: tracing, the last error, subclassing, the restore
// function and the after-mode callback. Close resets them after Shut, so a closed library keeps
// none of the caller's choices.
void CDDLibrary::ResetSettings() {
  m_Trace = false;
  m_ErrorCode = kDDOk;
  m_ErrorDetail = 0;
  m_Subclass = true;
  m_RestoreFunction = DDDefaultRestore;
  m_AfterMode = nullptr;
}

// Everything that belongs to an open device is reset here, so the object can be opened again from
// scratch.
void CDDLibrary::ResetState() {
  m_FrameCount = 0;
  m_SecondStart = 0;
  m_FramesPerSecond = 0;
  m_Active = false;
  m_Open = false;
  m_OpenFlags = 0;
  // Starts true, so the first RestoreSurfaces after opening checks surfaces against the mode's
  // depth. RestoreSurfaces clears it once its pass is done.
  m_BitDepthChanged = true;
  m_Mode = DDModeRecord{};
  m_FullScreen = false;
  m_SeparateBackBuffer = false;
  // While set, a windowed Present waits for the vertical blank before its blit.
  m_Wait = true;
  m_InModeChange = false;
  m_SettingMode = false;
  m_ClipList = {};
  m_Driver.reset();
  m_Primary.reset();
  m_BackBuffer.reset();
  m_BackClipper.reset();
  m_PrimaryClipper.reset();
  m_Made.clear();
  m_BitmapSurfaces.clear();
  m_Window = 0;
  m_SavedStyle = 0;
  m_SavedTopmost = false;
  // -1 means no device is selected. FindBestMode then finds no mode, and Present reads device 0
  // through its max with 0.
  m_DeviceIndex = -1;
  m_SavedProcedure = nullptr;
  m_Subclassed = false;
}

// Returns 0 so callers can write `return Fail(...)`. The detail is either a failing HResult or a
// small number telling which argument or step was refused, as in OpenDevice's 1, 2 and 3.
std::int32_t CDDLibrary::Fail(std::int32_t code, std::int32_t detail) {
  m_ErrorCode = code;
  m_ErrorDetail = detail;
  return 0;
}

// When tracing is off, the arguments are never formatted.
void CDDLibrary::Trace(const char* format, ...) const {
  if (!m_Trace) return;
  va_list args;
  va_start(args, format);
  WriteTraceV(format, args);
  va_end(args);
}

// A header version that differs from the library's only shows a warning; start-up goes on. Devices
// are enumerated either way, and their result is Init's result.
std::int32_t CDDLibrary::Init(std::int32_t version, bool checkVersion) {
  if (version != kDDLibraryVersion)
    ShowLibraryVersionWarning("ZELKDD.H", kDDLibraryVersion, version);
  m_Banner = kDDLibraryBanner;
  if (checkVersion) {
    if (!GetDDrawVersion()) return 0;
    // Later driver files carry a higher first number and a lower second one: compare both.
    if (m_Version[0] < 4 || (m_Version[0] == 4 && m_Version[1] < 6)) {
      return Fail(kDDTooOld, std::int32_t(m_Version[1]));
    }
  }
  return EnumerateDevices();
}

// The version text comes from the platform's driver file version. If ReadDottedVersion finds no
// numbers in it, the call fails with kDDVersionNotParsed and m_Version is not to be trusted.
std::int32_t CDDLibrary::GetDDrawVersion() {
  m_VersionText = platform::kDisplayDriverFileVersion;
  if (ReadDottedVersion(m_VersionText, m_Version) == 0) return Fail(kDDVersionNotParsed);
  return 1;
}

// m_Devices is rebuilt from scratch. A null guid from the enumerator means the primary driver,
// stored as an empty optional. Any failure below stops the whole enumeration and leaves the
// devices listed so far, some of them partly filled.
std::int32_t CDDLibrary::EnumerateDevices() {
  m_Devices.clear();
  const HResult listed = platform::DirectXSystem().EnumerateDrivers(
      [this](const platform::Guid* guid, const char* description, const char* name) {
        DDDeviceRecord record;
        if (guid) record.m_Guid = *guid;
        record.m_Description = description ? description : "";
        record.m_DriverName = name ? name : "";
        Trace("Found device %s, driver %s, lpguid %x", record.m_Description.c_str(),
              record.m_DriverName.c_str(), guid ? guid->data1 : 0u);
        m_Devices.push_back(std::move(record));
        // Returning true asks the enumerator to continue to the next driver.
        return true;
      });
  if (platform::Failed(listed)) return Fail(kDDEnumerateDevices, listed);
  ReadMonitors();
  // A temporary driver is created for each device only to read its caps, modes and 3D devices. It
  // is released at the end of each pass.
  for (DDDeviceRecord& device : m_Devices) {
    std::shared_ptr<platform::IDisplayDriver> driver;
    const HResult made = platform::DirectXSystem().CreateDisplayDriver(
        device.m_Guid ? &*device.m_Guid : nullptr, &driver);
    if (platform::Failed(made) || !driver) return Fail(kDDCreateFailed, made);
    if (platform::Failed(driver->GetCaps(&device.m_HardwareCaps, &device.m_EmulationCaps))) {
      return Fail(kDDCaps);
    }
    // Modes are appended in the enumerator's order. FindBestMode later scans them in that same
    // order.
    const HResult modes = driver->EnumDisplayModes([&device](const platform::DisplayModeDesc& m) {
      DDModeRecord mode;
      mode.m_RefreshRate = m.refreshRate;
      mode.m_BitsPerPixel = m.format.bitCount;
      mode.m_Height = m.height;
      mode.m_Width = m.width;
      device.m_Modes.push_back(mode);
      return true;
    });
    if (platform::Failed(modes)) return Fail(kDDEnumerate, modes);
    // The device's 3D devices, the software one among them; a driver without a 3D service has
    // none.
    std::shared_ptr<platform::IDirect3DSystem> direct3D;
    // A device without a 3D service is not an error. Its 3D list simply stays empty.
    if (platform::Failed(driver->QueryDirect3D(&direct3D)) || !direct3D) continue;
    const HResult listed3D = direct3D->EnumDevices(
        [this, &device](const platform::Guid* guid, const char* description, const char* name,
                        const platform::D3DDeviceDesc* hardware,
                        const platform::D3DDeviceDesc* software) {
          DD3DDeviceRecord record;
          if (guid) record.m_Guid = *guid;
          record.m_Description = description ? description : "";
          record.m_DriverName = name ? name : "";
          if (hardware) record.m_Hardware = *hardware;
          if (software) record.m_Software = *software;
          Trace("Found 3D device %s, driver %s, lpguid %x", record.m_Description.c_str(),
                record.m_DriverName.c_str(), record.m_Guid.data1);
          device.m_3DDevices.push_back(std::move(record));
          return true;
        });
    if (platform::Failed(listed3D)) return Fail(kDDEnumerate3D, listed3D);
  }
  return 1;
}

// Called after enumeration and again on every display change, so the rectangles follow the
// desktop.
void CDDLibrary::ReadMonitors() {
  // One monitor: the primary display driver's, which is the desktop.
  for (DDDeviceRecord& device : m_Devices) {
    // Only the device with no guid, the primary driver, gets a monitor: the desktop size placed at
    // the origin, plus the work area. Present uses this origin to turn window coordinates into
    // device coordinates.
    device.m_HasMonitor = !device.m_Guid.has_value();
    if (!device.m_HasMonitor) continue;
    const platform::Point size = platform::GetDesktopSize();
    device.m_Monitor = {0, 0, size.x, size.y};
    device.m_WorkArea = platform::GetWorkArea();
  }
}

// After Release, only what Init set without the device list remains, such as the banner and the
// driver version.
void CDDLibrary::Release() {
  if (m_Open) Close();
  m_Devices.clear();
}

// The device must be the address of an entry in m_Devices, because matching is by identity: a copy
// with the same contents fails with kDDDeviceNotListed. The argument checks report the offending
// argument as detail 1, 2 or 3.
std::int32_t CDDLibrary::OpenDevice(platform::WindowHandle window, const DDDeviceRecord* device,
                                    std::int32_t type, std::uint32_t flags) {
  if (m_Open) return Fail(kDDAlreadyOpen);
  if (window == 0) return Fail(kDDBadArgument, 1);
  if (device == nullptr || device->m_Size != 48) return Fail(kDDBadArgument, 2);
  if (type != kDDFullScreen && type != kDDWindowed) return Fail(kDDBadArgument, 3);
  std::int32_t index = -1;
  for (std::size_t i = 0; i < m_Devices.size(); ++i) {
    if (&m_Devices[i] == device) index = std::int32_t(i);
  }
  Trace("Selected device = %s", device->m_Description.c_str());
  const HResult made = platform::DirectXSystem().CreateDisplayDriver(
      device->m_Guid ? &*device->m_Guid : nullptr, &m_Driver);
  if (platform::Failed(made) || !m_Driver) {
    m_Driver.reset();
    return Fail(kDDCreateFailed, made);
  }
  // The driver was already created for the unlisted device, so it is released before failing.
  if (index < 0) {
    m_Driver.reset();
    return Fail(kDDDeviceNotListed);
  }
  // WindowProc sees each message first and then passes it on. m_Subclassed is true only when a
  // previous procedure came back, and only then does Shut put that procedure back.
  if (m_Subclass) {
    m_SavedProcedure = platform::SetWindowProcedure(
        window, [this](const platform::Message& message) { return WindowProc(message); });
    m_Subclassed = static_cast<bool>(m_SavedProcedure);
  }
  // These fields are set, and m_Open made true, before the next two calls because both refuse with
  // kDDNotOpen on a closed library.
  m_DeviceIndex = index;
  m_OpenFlags = flags;
  m_Window = window;
  m_Open = true;
  // Every device starts at 640x480, 16 bits, refresh 0. Callers change the mode afterwards with
  // SetDisplayMode.
  if (!SetCooperativeLevel(window, type) || !SetDisplayMode(640, 480, 16, 0)) {
    // Closed again, with the settings the caller made before opening.
    const std::int32_t code = m_ErrorCode, detail = m_ErrorDetail;
    Shut();
    return Fail(code, detail);
  }
  // Frame counting for Present's rate starts at the moment the device opens.
  m_Active = platform::IsAppActive();
  m_FrameCount = 0;
  m_SecondStart = platform::TimeGetTime();
  return 1;
}

void CDDLibrary::Close() {
  // Everything back to its constructed value but what Init found (banner, driver version,
  // devices), which Release frees.
  Shut();
  ResetSettings();
}

// Undoes OpenDevice in reverse: normal cooperative level, then the saved window style and topmost
// state, then the original window procedure, then the surfaces. Each step checks its own
// precondition, so this also works on a half-opened device.
void CDDLibrary::Shut() {
  if (m_Driver && m_Window != 0) m_Driver->SetCooperativeLevel(m_Window, platform::DDSCL_NORMAL);
  if (m_FullScreen && m_Window != 0) {
    platform::SetWindowStyle(m_Window, m_SavedStyle);
    platform::SetTopmost(m_Window, m_SavedTopmost);
  }
  // IsWindow guards against a window that is already gone, whose procedure must not be set.
  if (m_Subclassed && platform::IsWindow(m_Window)) {
    platform::SetWindowProcedure(m_Window, m_SavedProcedure);
  }
  ReleaseSurfaces();
  ResetState();
}

// Window styles change only on a real switch, so setting the same level twice leaves the style
// untouched. Surfaces are restored afterwards because a change of level can lose them.
std::int32_t CDDLibrary::SetCooperativeLevel(platform::WindowHandle window, std::int32_t type) {
  if (!m_Open) return Fail(kDDNotOpen);
  if (window == 0 || !m_Driver) return Fail(kDDBadArgument, 1);
  std::uint32_t level;
  if (type == kDDFullScreen) {
    level = kFullScreenLevel;
  } else if (type == kDDWindowed) {
    level = platform::DDSCL_NORMAL;
  } else {
    return Fail(kDDBadArgument, 2);
  }
  // Open flag bit 0 (floating-point set-up) asks nothing of our display: the level stays.
  const HResult set = m_Driver->SetCooperativeLevel(window, level);
  if (platform::Failed(set)) return Fail(kDDCooperativeLevel, set);
  const bool fullScreen = type == kDDFullScreen;
  if (m_FullScreen && !fullScreen) {
    platform::SetWindowStyle(window, m_SavedStyle);
    platform::SetTopmost(window, m_SavedTopmost);
  } else if (!m_FullScreen && fullScreen) {
    m_SavedStyle = platform::GetWindowStyle(window);
    // The topmost state is saved as false, so leaving full-screen always makes the window
    // non-topmost.
    m_SavedTopmost = false;
    // No frame, no caption: the window is the screen.
    platform::SetWindowStyle(window, m_SavedStyle & 0x6F00FFFFu);
    platform::SetTopmost(window, true);
  }
  m_FullScreen = fullScreen;
  m_Window = window;
  RestoreSurfaces();
  return 1;
}

// m_SettingMode stays set for the whole call, so the WM_DISPLAYCHANGE this call itself causes is
// ignored. The Done guard clears it on every return path, including the early failures.
std::int32_t CDDLibrary::SetDisplayMode(std::uint32_t width, std::uint32_t height,
                                        std::uint32_t bits, std::uint32_t refresh) {
  if (!m_Open) return Fail(kDDNotOpen);
  if (!m_Driver) return Fail(kDDBadArgument, 1);
  // Asking again for the current mode does nothing. In windowed mode the depth is not compared,
  // because the desktop's depth is used anyway. Example: windowed at 800x600x32, a request for
  // 800x600x16 with refresh 0 returns 1 at once. During a display change (m_InModeChange) the same
  // mode is rebuilt instead.
  if (!m_InModeChange && m_Primary && m_Mode.m_Width == width && m_Mode.m_Height == height &&
      (!m_FullScreen || m_Mode.m_BitsPerPixel == bits) && m_Mode.m_RefreshRate == refresh) {
    return 1;
  }
  m_SettingMode = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{m_SettingMode};
  // Surfaces are dropped before the switch, so any failure below leaves the device without a
  // primary surface.
  ReleaseSurfaces();
  if (m_FullScreen) {
    const HResult set = m_Driver->SetDisplayMode(width, height, bits, refresh);
    if (platform::Failed(set)) return Fail(kDDDisplayMode, set);
    if (bits != m_Mode.m_BitsPerPixel) m_BitDepthChanged = true;
  } else {
    // A windowed device always takes the desktop's depth. When the previous depth was 0 (no mode
    // set yet), the change is not flagged here.
    bits = platform::GetDesktopBitsPerPixel();
    if (bits != m_Mode.m_BitsPerPixel && m_Mode.m_BitsPerPixel != 0) m_BitDepthChanged = true;
    const platform::Point desktop = platform::GetDesktopSize();
    // A requested size larger than the desktop falls back to the largest listed mode at the
    // desktop's depth. Example: desktop 1024x768, request 1280x1024, modes 800x600 and 1024x768 at
    // that depth: 1024x768 is not strictly smaller, so 800x600 is picked.
    if (std::int64_t{desktop.x} < width || std::int64_t{desktop.y} < height) {
      std::uint32_t bestWidth = 0, bestHeight = 0, bestBits = 0;
      FindBestMode(std::uint32_t(desktop.x), std::uint32_t(desktop.y), bits, &bestWidth,
                   &bestHeight, &bestBits);
      if (bestWidth == 0) return Fail(kDDDisplayMode, 1);
      width = bestWidth;
      height = bestHeight;
    }
  }
  m_Mode.m_Width = width;
  m_Mode.m_Height = height;
  m_Mode.m_BitsPerPixel = bits;
  m_Mode.m_RefreshRate = refresh;
  // m_Mode already holds the new values when CreateSurfaces fails, and its error is kept.
  if (!CreateSurfaces()) return 0;
  RestoreSurfaces();
  // The window's client area is sized to the mode, and the window is kept inside the work area.
  if (!m_FullScreen) FitWindow(m_Window, std::int32_t(width), std::int32_t(height));
  return 1;
}

// Scans only the selected device's modes at the given depth, each strictly smaller than the limits
// in both directions. A candidate replaces the current pick only if it is at least as wide and at
// least as tall. Example: 800x600 then 1000x500 keeps 800x600. Returns 1 with the pick, or 0 with
// all three outputs at zero.
std::int32_t CDDLibrary::FindBestMode(std::uint32_t maxWidth, std::uint32_t maxHeight,
                                      std::uint32_t bits, std::uint32_t* width,
                                      std::uint32_t* height, std::uint32_t* outBits) {
  *width = *height = *outBits = 0;
  if (m_DeviceIndex < 0 || std::size_t(m_DeviceIndex) >= m_Devices.size()) return 0;
  for (const DDModeRecord& mode : m_Devices[std::size_t(m_DeviceIndex)].m_Modes) {
    if (mode.m_BitsPerPixel != bits || mode.m_Width >= maxWidth || mode.m_Height >= maxHeight) {
      continue;
    }
    if (mode.m_Width >= *width && mode.m_Height >= *height) {
      *width = mode.m_Width;
      *height = mode.m_Height;
      *outBits = mode.m_BitsPerPixel;
    }
  }
  return *width != 0 ? 1 : 0;
}

// 16 bits gives R5G6B5. Every other depth gives X8R8G8B8.
platform::DDPixelFormat CDDLibrary::ModeFormat() const {
  return m_Mode.m_BitsPerPixel == 16 ? platform::R5G6B5Format() : platform::X8R8G8B8Format();
}

// Every surface is made in the mode's pixel format and remembered weakly in m_Made, so
// RestoreSurfaces reaches it while someone still holds it. Expired entries are pruned on each
// creation, so the list does not grow with surfaces already dropped.
std::shared_ptr<platform::IDirectDrawSurface> CDDLibrary::NewSurface(std::uint32_t width,
                                                                     std::uint32_t height,
                                                                     std::uint32_t caps) {
  platform::DDSurfaceDesc desc;
  desc.flags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT |
               platform::DDSD_PIXELFORMAT;
  desc.width = width;
  desc.height = height;
  desc.caps.caps = caps;
  desc.pixelFormat = ModeFormat();
  std::shared_ptr<platform::IDirectDrawSurface> surface;
  if (platform::Failed(platform::SurfaceSystem().CreateSurface(desc, &surface)) || !surface) {
    return nullptr;
  }
  std::erase_if(m_Made, [](const auto& made) { return made.expired(); });
  m_Made.push_back(surface);
  return surface;
}

// Full-screen tries a flipping chain first. The chain has two back buffers unless kDDOpenFpuSetup
// is set, and falls back to one. Without a chain, and always in windowed mode, a plain primary is
// paired with a separate offscreen back buffer. 3D caps are asked for only when both open flags
// are set.
std::int32_t CDDLibrary::CreateSurfaces() {
  m_SeparateBackBuffer = false;
  const bool device3D =
      (m_OpenFlags & (kDDOpenFpuSetup | kDDOpen3DDevice)) == (kDDOpenFpuSetup | kDDOpen3DDevice);
  if (m_FullScreen) {
    platform::PrimarySurfaceDesc chain;
    chain.caps = platform::DDSCAPS_PRIMARYSURFACE | platform::DDSCAPS_FLIP |
                 platform::DDSCAPS_COMPLEX | (device3D ? platform::DDSCAPS_3DDEVICE : 0);
    chain.backBufferCount = (m_OpenFlags & kDDOpenFpuSetup) ? 1 : 2;
    HResult made = m_Driver->CreatePrimarySurface(chain, &m_Primary);
    // The retry applies only when two back buffers were asked for. A refused single back buffer
    // goes straight to the separate path.
    if (platform::Failed(made) && chain.backBufferCount == 2) {
      chain.backBufferCount = 1;
      made = m_Driver->CreatePrimarySurface(chain, &m_Primary);
    }
    if (platform::Succeeded(made) && m_Primary) {
      // A chain that was made but has no attached back buffer fails here; there is no fallback to
      // a separate back buffer.
      if (platform::Failed(m_Primary->GetBackBuffer(&m_BackBuffer)) || !m_BackBuffer) {
        return Fail(kDDBackBufferNotFound);
      }
    } else {
      m_SeparateBackBuffer = true;
    }
  } else {
    m_SeparateBackBuffer = true;
  }
  // The separate back buffer comes from NewSurface, so it is also in m_Made and restored with the
  // plain surfaces.
  if (m_SeparateBackBuffer) {
    platform::PrimarySurfaceDesc plain;
    const HResult made = m_Driver->CreatePrimarySurface(plain, &m_Primary);
    if (platform::Failed(made) || !m_Primary) return Fail(kDDSurfaceNotCreated, made);
    m_BackBuffer =
        NewSurface(m_Mode.m_Width, m_Mode.m_Height,
                   platform::DDSCAPS_OFFSCREENPLAIN | (device3D ? platform::DDSCAPS_3DDEVICE : 0));
    if (!m_BackBuffer) return Fail(kDDSurfaceNotCreated);
  }
  // Then the new buffer is cleared to black and shown once, and the after-mode callback runs last,
  // when every surface already exists.
  if (!CreateClippers()) return 0;
  ClearSurface(m_BackBuffer.get());
  Present();
  if (m_AfterMode) m_AfterMode(this);
  return 1;
}

// In windowed mode the primary also gets a clipper bound to the window, so blits to the screen
// stay inside its visible client area. Full-screen gets only the back buffer's clipper.
std::int32_t CDDLibrary::CreateClippers() {
  // The back buffer's clip list is the mode's rectangle: our surfaces clip every blit to
  // themselves, so the clipper only keeps the list.
  m_ClipList = {0, 0, std::int32_t(m_Mode.m_Width), std::int32_t(m_Mode.m_Height)};
  const HResult back = m_Driver->CreateClipper(&m_BackClipper);
  if (platform::Failed(back) || !m_BackClipper) return Fail(kDDClipperNotCreated, back);
  if (!m_FullScreen) {
    const HResult made = m_Driver->CreateClipper(&m_PrimaryClipper);
    if (platform::Failed(made) || !m_PrimaryClipper) return Fail(kDDClipperNotCreated, made);
    if (platform::Failed(m_PrimaryClipper->SetWindow(m_Window))) return Fail(kDDClipListNotSet);
    if (platform::Failed(m_Primary->SetClipper(m_PrimaryClipper))) {
      return Fail(kDDClipperNotAttached);
    }
  }
  return 1;
}

// Clippers go first, then the back buffer, then the primary that a chain's back buffer belongs to.
void CDDLibrary::ReleaseSurfaces() {
  m_PrimaryClipper.reset();
  m_BackClipper.reset();
  m_BackBuffer.reset();
  m_Primary.reset();
}

// A zero size returns 0 without recording an error, keeping the current surfaces. Depth and
// refresh are kept, and every device surface is rebuilt, not only the back buffer.
std::int32_t CDDLibrary::ResizeBackBuffer(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return 0;
  if (!m_Open) return Fail(kDDNotOpen);
  ReleaseSurfaces();
  m_Mode.m_Width = width;
  m_Mode.m_Height = height;
  if (!CreateSurfaces()) return 0;
  return RestoreSurfaces();
}

// With a separate back buffer, the back buffer is blitted to the primary. In windowed mode the
// target is the client area in screen coordinates, shifted by the monitor origin. With a chain,
// the surfaces are flipped, retrying while the previous flip is still drawing.
std::int32_t CDDLibrary::Present() {
  if (!m_Primary || !m_Driver || !m_BackBuffer || m_Devices.empty()) {
    return Fail(kDDBadArgument);
  }
  if (m_SeparateBackBuffer) {
    const platform::Rect source{0, 0, std::int32_t(m_Mode.m_Width), std::int32_t(m_Mode.m_Height)};
    platform::Rect destination = source;
    if (!m_FullScreen) {
      const platform::ScreenRect client = platform::GetClientScreenRect(m_Window);
      destination = {client.left, client.top, client.left + source.right,
                     client.top + source.bottom};
      // An index of -1 (no device selected) is read as device 0.
      const DDDeviceRecord& device = m_Devices[std::size_t(std::max(m_DeviceIndex, 0))];
      if (device.m_HasMonitor) {
        destination.left -= device.m_Monitor.left;
        destination.right -= device.m_Monitor.left;
        destination.top -= device.m_Monitor.top;
        destination.bottom -= device.m_Monitor.top;
      }
      if (m_Wait) m_Driver->WaitForVerticalBlank();
    }
    const HResult shown =
        m_Primary->Blt(&destination, m_BackBuffer.get(), &source, platform::DDBLT_WAIT);
    if (platform::Failed(shown)) return Fail(kDDBlitFailed, shown);
  } else {
    HResult flipped;
    do {
      flipped = m_Primary->Flip(m_Wait ? platform::DDFLIP_NOVSYNC : platform::DDFLIP_WAIT);
    } while (flipped == platform::DDERR_WASSTILLDRAWING);
    if (platform::Failed(flipped)) return Fail(kDDFlipFailed, flipped);
  }
  ++m_FrameCount;
  const std::uint32_t now = platform::TimeGetTime();
  // Unsigned subtraction stays correct across the clock wrapping. Example: start 5000, now 6001
  // gives 1001 > 1000, so the frames counted become the rate and a new second starts.
  if (now - m_SecondStart > 1000) {
    m_FramesPerSecond = m_FrameCount;
    m_FrameCount = 0;
    m_SecondStart = now;
  }
  return 1;
}

// A linear search by surface pointer that skips emptied slots. It returns null for surfaces that
// are not records, such as the primary or those from LoadBitmap.
CDDSURFACE* CDDLibrary::FindRecord(const platform::IDirectDrawSurface* surface) const {
  for (const auto& record : m_BitmapSurfaces) {
    if (record && record->m_Surface.get() == surface) return record.get();
  }
  return nullptr;
}

// A null destination means the back buffer. The source's key is read on each call, so a key set or
// removed later applies at once.
std::int32_t CDDLibrary::Blit(platform::IDirectDrawSurface* source,
                              platform::IDirectDrawSurface* destination,
                              const platform::Rect* destinationRect,
                              const platform::Rect* sourceRect) {
  if (destination == nullptr) destination = m_BackBuffer.get();
  if (source == nullptr || destination == nullptr) return Fail(kDDBadArgument);
  // The source's own key leaves its pixels out, stretched or not.
  platform::DDColorKey key;
  const bool keyed = platform::Succeeded(source->GetColorKey(platform::DDCKEY_SRCBLT, &key));
  const HResult done =
      destination->Blt(destinationRect, source, sourceRect,
                       platform::DDBLT_WAIT | (keyed ? platform::DDBLT_KEYSRC : 0), nullptr);
  if (platform::Failed(done)) return Fail(kDDBlitFailed, done);
  return 1;
}

// Scales the whole surface by integer percentages. Example: a 200x100 surface at (10,20) with 50%
// and 150% lands on 10,20 to 110,170. The result always goes to the back buffer.
std::int32_t CDDLibrary::BlitBitmapSurface(std::int32_t x, std::int32_t y, CDDSURFACE* record,
                                           std::int32_t widthPercent, std::int32_t heightPercent) {
  if (!IsRecord(record) || !record->m_Surface) return Fail(kDDBadArgument);
  platform::DDSurfaceDesc desc;
  if (platform::Failed(record->m_Surface->GetSurfaceDesc(&desc))) return Fail(kDDBlitFailed);
  const platform::Rect destination{x, y, x + std::int32_t(desc.width) * widthPercent / 100,
                                   y + std::int32_t(desc.height) * heightPercent / 100};
  return Blit(record->m_Surface.get(), nullptr, &destination, nullptr);
}

// Surfaces of 8 bits or fewer get a palette index. Otherwise each channel keeps its top
// min(width,8) bits, is shifted by its mask's shift and is clipped to the mask. Example: a 5-bit
// red channel turns 255 into 255>>3 = 31. Alpha is used only when the format's alpha flag is set.
std::uint32_t CDDLibrary::ColorToPixel(platform::IDirectDrawSurface* surface, std::uint8_t red,
                                       std::uint8_t green, std::uint8_t blue, std::uint8_t alpha) {
  if (surface == nullptr) return 0;
  platform::DDSurfaceDesc desc;
  if (platform::Failed(surface->GetSurfaceDesc(&desc))) return 0;
  const platform::DDPixelFormat& format = desc.pixelFormat;
  if (format.bitCount <= 8) return PaletteIndex(surface, red, green, blue);
  const std::uint32_t masks[4] = {format.mask1, format.mask2, format.mask3,
                                  (format.flags & platform::DDPF_ALPHAPIXELS) ? format.mask4 : 0};
  const std::uint8_t values[4] = {red, green, blue, alpha};
  std::uint32_t pixel = 0;
  int total = 0;
  int counts[4];
  for (int i = 0; i < 4; ++i) {
    counts[i] = MaskWidth(masks[i]);
    total += counts[i];
    if (counts[i] == 0) continue;
    pixel += ((std::uint32_t(values[i]) >> (8 - std::min(counts[i], 8))) << MaskShift(masks[i])) &
             masks[i];
  }
  // Only a trace: the pixel is returned even when the channel widths do not add up to the format's
  // bit count.
  if (total != std::int32_t(format.bitCount)) {
    Trace("\twarning : Surface total r(%d)g(%d)b(%d)a(%d) count differs from rgbcount (%d)",
          counts[0], counts[1], counts[2], counts[3], format.bitCount);
  }
  return pixel;
}

// Tries 256, 16, 4 and then 2 entries until GetEntries accepts, then returns the first entry whose
// first three bytes match red, green and blue. No match, and no palette at all, both give 0, the
// same as index 0.
std::uint32_t CDDLibrary::PaletteIndex(platform::IDirectDrawSurface* surface, std::uint8_t red,
                                       std::uint8_t green, std::uint8_t blue) {
  std::shared_ptr<platform::IDirectDrawPalette> palette;
  const HResult got = surface->GetPalette(&palette);
  // Without a palette of its own the surface shows the system's, and this system has none
  // where a colour could be found.
  if (got == platform::DDERR_NOPALETTEATTACHED) return 0;
  if (platform::Failed(got) || !palette) return std::uint32_t(Fail(kDDPalette, got));
  // A palette holds 2, 4, 16 or 256 entries and refuses to give more than it holds.
  std::uint8_t entries[256 * 4] = {};
  std::uint32_t count = 0;
  HResult read = platform::DDERR_INVALIDPARAMS;
  for (const std::uint32_t size : {256u, 16u, 4u, 2u}) {
    read = palette->GetEntries(0, size, entries);
    if (platform::Succeeded(read)) {
      count = size;
      break;
    }
  }
  if (platform::Failed(read)) return std::uint32_t(Fail(kDDPaletteEntries, read));
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = entries + std::size_t(i) * 4;
    if (entry[0] == red && entry[1] == green && entry[2] == blue) return i;
  }
  return 0;
}

// The same pixel is used as both low and high key, so exactly one colour is keyed. The colour is
// kept in the record so Recreate can apply it again to a new surface.
std::int32_t CDDLibrary::SetColorKeyRGB(CDDSURFACE* record, std::uint32_t keyFlags,
                                        std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                        std::uint8_t alpha) {
  if (!IsRecord(record) || !record->m_Surface) return Fail(kDDColorKey);
  const std::uint32_t pixel = ColorToPixel(record->m_Surface.get(), red, green, blue, alpha);
  const platform::DDColorKey key{pixel, pixel};
  // A kind of key the surface refuses leaves the record as it was, so a restore sets no other.
  const HResult set = record->m_Surface->SetColorKey(keyFlags, &key);
  if (platform::Failed(set)) return Fail(kDDColorKey, set);
  record->m_KeySet = true;
  record->m_KeyRed = red;
  record->m_KeyGreen = green;
  record->m_KeyBlue = blue;
  record->m_KeyAlpha = alpha;
  return 1;
}

// A colour fill with value 0 over the whole surface, since no rectangle is given.
std::int32_t CDDLibrary::ClearSurface(platform::IDirectDrawSurface* surface) {
  if (surface == nullptr) return Fail(kDDBlitFailed);
  platform::DDBltFx fx;
  fx.fillColor = 0;
  const HResult filled = surface->Blt(nullptr, nullptr, nullptr,
                                      platform::DDBLT_COLORFILL | platform::DDBLT_WAIT, &fx);
  if (platform::Failed(filled)) return Fail(kDDBlitFailed, filled);
  return 1;
}

// The first slot emptied by DeleteBitmapSurface is reused before the list grows. Records are held
// by unique_ptr, so their addresses stay the same when the vector moves.
CDDSURFACE* CDDLibrary::AddRecord() {
  for (auto& entry : m_BitmapSurfaces) {
    if (!entry) {
      entry = std::make_unique<CDDSURFACE>();
      return entry.get();
    }
  }
  m_BitmapSurfaces.push_back(std::make_unique<CDDSURFACE>());
  return m_BitmapSurfaces.back().get();
}

// Counts live records only; emptied slots are skipped.
std::size_t CDDLibrary::GetBitmapSurfaceCount() const {
  return std::size_t(std::count_if(m_BitmapSurfaces.begin(), m_BitmapSurfaces.end(),
                                   [](const auto& entry) { return entry != nullptr; }));
}

// Non-zero caps are used as given, with offscreen-plain added unless they ask for a texture. Zero
// caps try video memory, then AGP memory, then system memory, and the first success wins. The
// record keeps the caps that worked, so recreation asks for the same placement.
CDDSURFACE* CDDLibrary::CreateSurface(std::uint32_t width, std::uint32_t height,
                                      std::uint32_t caps) {
  std::shared_ptr<platform::IDirectDrawSurface> surface;
  if (caps != 0) {
    if (!(caps & platform::DDSCAPS_TEXTURE)) caps |= platform::DDSCAPS_OFFSCREENPLAIN;
    surface = NewSurface(width, height, caps);
    if (surface) Trace("\tSurface %x created where user asked", SurfaceTag(surface.get()));
  } else {
    struct Place {
      std::uint32_t caps;
      const char* trace;
    };
    static constexpr Place kPlaces[] = {
        {platform::DDSCAPS_VIDEOMEMORY | platform::DDSCAPS_LOCALVIDMEM,
         "\tSurface %x created in video memory"},
        {platform::DDSCAPS_VIDEOMEMORY | platform::DDSCAPS_NONLOCALVIDMEM,
         "\tSurface %x created in agp memory"},
        {platform::DDSCAPS_SYSTEMMEMORY, "\tSurface %x created in system memory"},
    };
    for (const Place& place : kPlaces) {
      caps = place.caps | platform::DDSCAPS_OFFSCREENPLAIN;
      surface = NewSurface(width, height, caps);
      if (surface) {
        Trace(place.trace, SurfaceTag(surface.get()));
        break;
      }
    }
  }
  if (!surface) {
    Fail(kDDSurfaceNotCreated);
    return nullptr;
  }
  CDDSURFACE* record = AddRecord();
  record->m_Surface = std::move(surface);
  record->m_Caps = caps;
  return record;
}

// Restore is called first, so a lost target can be written. A width or height of 0 means the
// bitmap's own. The bitmap is converted into a system-memory staging surface in the target's
// format, then blitted into x,y to x+width-1,y+height-1 (inclusive). Any exception becomes
// kDDDeviceContext.
std::int32_t CDDLibrary::CopyBitmap(platform::IDirectDrawSurface* surface,
                                    const platform::BitmapImage& bitmap, std::int32_t x,
                                    std::int32_t y, std::int32_t width, std::int32_t height) {
  if (surface == nullptr || bitmap.width <= 0 || bitmap.height <= 0) {
    return Fail(kDDDeviceContext);
  }
  surface->Restore();
  if (width == 0) width = bitmap.width;
  if (height == 0) height = bitmap.height;
  try {
    CDirectDrawSurface to;
    to.Initialize(surface);
    // The picture in the surface's format first; the service's blit then stretches it.
    platform::DDSurfaceDesc desc;
    desc.flags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT |
                 platform::DDSD_PIXELFORMAT;
    desc.caps.caps = platform::DDSCAPS_OFFSCREENPLAIN | platform::DDSCAPS_SYSTEMMEMORY;
    desc.width = std::uint32_t(bitmap.width);
    desc.height = std::uint32_t(bitmap.height);
    desc.pixelFormat = ToDDPixelFormat(to.m_Format);
    std::shared_ptr<platform::IDirectDrawSurface> staging;
    if (platform::Failed(platform::SurfaceSystem().CreateSurface(desc, &staging)) || !staging) {
      return Fail(kDDDeviceContext);
    }
    CDirectDrawSurface converted;
    converted.Initialize(staging.get());
    CMemoryPixelBuffer picture;
    picture.Init(desc.width, desc.height, CPixelFormat(kPixelFormatA8R8G8B8),
                 std::int32_t(desc.width), 0, 1);
    // The picture borrows the bitmap's pixels without a copy. It is read as A8R8G8B8 with a row
    // stride equal to the bitmap's width.
    picture.m_Pixels =
        reinterpret_cast<std::uint8_t*>(const_cast<std::uint32_t*>(bitmap.pixels.data()));
    ConvertSurface(converted, picture);
    CDirectDrawSurface::BlitRect(to, to.Bounds(), converted,
                                 CPixelRect{x, y, x + width - 1, y + height - 1});
  } catch (const std::exception&) {
    return Fail(kDDDeviceContext);
  }
  return 1;
}

// A null record makes a new one sized to the bitmap, at least 1x1, and names it. A given record is
// reused with its surface and name. If the copy fails, the record is deleted, including one the
// caller passed in.
CDDSURFACE* CDDLibrary::CreateBitmapSurface(CDDSURFACE* record, const char* name,
                                            DDReloadFunction reload,
                                            const platform::BitmapImage& bitmap,
                                            std::uint32_t caps) {
  const bool made = record == nullptr;
  if (made) {
    record = CreateSurface(std::uint32_t(std::max(bitmap.width, 1)),
                           std::uint32_t(std::max(bitmap.height, 1)), caps);
    if (record == nullptr) return nullptr;
    record->m_FileName = name ? name : "";
  }
  if (!IsRecord(record)) return nullptr;
  if (!CopyBitmap(record->m_Surface.get(), bitmap, 0, 0, 0, 0)) {
    DeleteBitmapSurface(record);
    return nullptr;
  }
  record->m_Reload = reload;
  return record;
}

// No reload function is stored, so a later restore reloads this record from the same file through
// this method.
CDDSURFACE* CDDLibrary::LoadBitmapSurface(CDDSURFACE* record, const char* fileName,
                                          std::uint32_t caps) {
  platform::BitmapImage bitmap;
  if (fileName == nullptr || !platform::LoadBitmapFile(fileName, &bitmap)) {
    Fail(kDDDeviceContext);
    return nullptr;
  }
  return CreateBitmapSurface(record, fileName, nullptr, bitmap, caps);
}

// Unlike the record methods, a new surface here is tracked only in m_Made. A lost one is handed to
// the restore function, not reloaded from its file.
std::shared_ptr<platform::IDirectDrawSurface> CDDLibrary::LoadBitmap(
    std::shared_ptr<platform::IDirectDrawSurface> surface, const char* fileName,
    std::uint32_t caps) {
  platform::BitmapImage bitmap;
  if (fileName == nullptr || !platform::LoadBitmapFile(fileName, &bitmap)) {
    Fail(kDDDeviceContext);
    return nullptr;
  }
  if (!surface) {
    surface = NewSurface(std::uint32_t(bitmap.width), std::uint32_t(bitmap.height),
                         caps | platform::DDSCAPS_OFFSCREENPLAIN);
    if (!surface) {
      Fail(kDDSurfaceNotCreated);
      return nullptr;
    }
  }
  // On a failed copy a surface made here is dropped, and a caller's surface is not returned
  // either.
  if (!CopyBitmap(surface.get(), bitmap, 0, 0, 0, 0)) return nullptr;
  return surface;
}

// The slot is emptied for AddRecord to reuse. The surface itself lives on while anything else
// still holds it.
void CDDLibrary::DeleteBitmapSurface(CDDSURFACE* record) {
  for (auto& entry : m_BitmapSurfaces) {
    if (entry.get() == record) entry.reset();
  }
}

platform::IDirectDrawSurface* CDDLibrary::GetSurface(const CDDSURFACE* record) const {
  return IsRecord(record) ? record->m_Surface.get() : nullptr;
}

// With a reload function, it is called with no record and mode 2. If it returns a different
// record, that record's surface is taken over and the extra record deleted, so the caller's
// pointer stays valid. Without one, the file is loaded into a new surface, and the old surface
// stays on failure. A key set before is set again in both cases.
void CDDLibrary::Recreate(CDDSURFACE* record) {
  const std::string name = record->m_FileName;
  if (record->m_Reload != nullptr) {
    Trace("\tCDDSURFACE so Recreate surface at %x and ask user to reload bitmap %s ",
          SurfaceTag(record->m_Surface.get()), name.c_str());
    CDDSURFACE* made = record->m_Reload(this, nullptr, name.c_str(), 2, record->m_Caps);
    if (IsRecord(made) && made != record) {
      record->m_Surface = made->m_Surface;
      DeleteBitmapSurface(made);
    }
  } else {
    Trace("\tCDDSURFACE so Recreate surface at %x and reload bitmap %s ",
          SurfaceTag(record->m_Surface.get()), name.c_str());
    std::shared_ptr<platform::IDirectDrawSurface> surface =
        LoadBitmap(nullptr, name.c_str(), record->m_Caps);
    if (surface) record->m_Surface = std::move(surface);
  }
  if (record->m_KeySet) {
    SetColorKeyRGB(record, DDCKEY_SRCBLT, record->m_KeyRed, record->m_KeyGreen, record->m_KeyBlue,
                   record->m_KeyAlpha);
  }
}

// This applies only while a depth change is pending: a video-memory surface whose bit count
// differs from the mode's format. An unreadable description counts as not made for another depth.
bool CDDLibrary::MadeForAnotherDepth(platform::IDirectDrawSurface* surface) const {
  if (!m_BitDepthChanged) return false;
  platform::DDSurfaceDesc desc;
  if (platform::Failed(surface->GetSurfaceDesc(&desc))) return false;
  return !(desc.caps.caps & platform::DDSCAPS_SYSTEMMEMORY) &&
         desc.pixelFormat.bitCount != ModeFormat().bitCount;
}

// A null argument stands for the primary. The outcome depends on what is found. A chain's primary
// or back buffer is only restored, since the flip replaces its contents. A wrong-mode restore
// leads to recreation. A successful restore leads to a reload. Any other failure leaves the
// surface as it is.
void CDDLibrary::RestoreSurface(platform::IDirectDrawSurface* plain) {
  const bool primary = plain == nullptr;
  const void* tag = primary ? static_cast<const void*>(m_Primary.get()) : plain;
  const bool backBuffer = !primary && plain == m_BackBuffer.get();
  const bool chain = !m_SeparateBackBuffer && (primary || backBuffer);
  CDDSURFACE* record = primary ? nullptr : FindRecord(plain);
  // Our surface service keeps a video-memory surface through a depth change, where a display
  // loses it and refuses to restore it in the new mode: such a surface is taken as that one.
  const bool anotherDepth = !primary && !backBuffer && MadeForAnotherDepth(plain);
  // A surface of another depth is never asked: it is treated as lost, and its restore as a
  // wrong-mode failure.
  const HResult lost = anotherDepth ? platform::DDERR_SURFACELOST
                       : primary    ? m_Primary->IsLost()
                                    : plain->IsLost();
  if (lost == platform::DDERR_SURFACELOST) {
    Trace("\tRestoring Surface : %x", SurfaceTag(tag));
    const HResult restored = anotherDepth ? platform::DDERR_WRONGMODE
                             : primary    ? m_Primary->Restore()
                                          : plain->Restore();
    if (chain) {
      Trace("\tThis surface is part of complex flipping chain...");
      return;
    }
    if (restored == platform::DDERR_WRONGMODE) {
      if (record) {
        Recreate(record);
      } else {
        Trace("\tIt's not a CDDSURFACE can't recreate and reload bitmap");
        // A surface the library cannot rebuild itself goes to the restore function, flagged as
        // needing recreation and a colour key if one existed.
        m_RestoreFunction(this, plain,
                          kDDMadeForAnotherMode | kDDNeedsColorKeyIfAny | kDDNeedsRecreate);
      }
    } else if (platform::Succeeded(restored)) {
      if (record && record->m_Reload) {
        Trace("\tCDDSURFACE so ask user Reloading bitmap %s", record->m_FileName.c_str());
        record->m_Reload(this, record, record->m_FileName.c_str(), 1, record->m_Caps);
      } else if (record) {
        Trace("\tCDDSURFACE so Reloading bitmap %s", record->m_FileName.c_str());
        LoadBitmapSurface(record, record->m_FileName.c_str(), record->m_Caps);
      } else {
        Trace("\tIt's not a CDDSURFACE can't reload bitmap");
        m_RestoreFunction(this, plain, kDDNeedsReload);
      }
    }
    return;
  }
  Trace("\tSurface : %x is not lost", SurfaceTag(tag));
  if (primary || backBuffer) return;
  // A system-memory surface is never lost, but after a depth change its format no longer matches
  // the mode. It is recreated, or reported with its key state to the restore function.
  if (!m_BitDepthChanged || !(CapsOf(plain) & platform::DDSCAPS_SYSTEMMEMORY)) return;
  Trace("\tbut it's a system memory surface and bpp has changed");
  if (record) {
    Recreate(record);
  } else {
    platform::DDColorKey key;
    const bool keyed = platform::Succeeded(plain->GetColorKey(platform::DDCKEY_SRCBLT, &key));
    m_RestoreFunction(this, plain, kDDNeedsRecreate | (keyed ? kDDNeedsColorKey : 0u));
  }
}

// The plain surfaces are first copied into a list of strong references. A reload can call
// NewSurface, which prunes and appends to m_Made, so iterating m_Made itself during the pass would
// not hold.
std::int32_t CDDLibrary::RestoreSurfaces() {
  // Every surface of the device: the primary, the flip chain's back buffer, and the plain
  // surfaces made here (a separate back buffer among them). Held for the pass, as a reload may
  // make others.
  std::vector<std::shared_ptr<platform::IDirectDrawSurface>> plain;
  // A separate back buffer is already in m_Made. Only a chain's back buffer is added here, so no
  // surface is visited twice.
  if (m_BackBuffer && !m_SeparateBackBuffer) plain.push_back(m_BackBuffer);
  for (const auto& made : m_Made) {
    if (auto surface = made.lock()) plain.push_back(std::move(surface));
  }
  const int primaries = m_Primary ? 1 : 0;
  Trace("\nThere are %d surfaces used", primaries + int(plain.size()));
  if (m_Primary) {
    Trace("Processing surface %d", 0);
    RestoreSurface(nullptr);
  }
  for (std::size_t i = 0; i < plain.size(); ++i) {
    Trace("Processing surface %d", primaries + int(i));
    RestoreSurface(plain[i].get());
  }
  // Cleared after the pass, so the depth checks run once for each change.
  m_BitDepthChanged = false;
  return 1;
}

// Sets the client size, then turns topmost off and on again to bring the window back to the front.
// Finally it pulls the frame's top-left corner into the work area. Example: frame at -8,100 with
// the work area at 0,0 moves to 0,100.
std::int32_t CDDLibrary::FitWindow(platform::WindowHandle window, std::int32_t width,
                                   std::int32_t height) {
  if (!m_Open) return Fail(kDDNotOpen);
  if (window == 0) return Fail(kDDBadArgument);
  platform::SetClientSize(window, width, height);
  platform::SetTopmost(window, false);
  platform::SetTopmost(window, true);
  const platform::ScreenRect frame = platform::GetWindowFrameRect(window);
  const platform::ScreenRect work = platform::GetWorkArea();
  const std::int32_t left = std::max(frame.left, work.left);
  const std::int32_t top = std::max(frame.top, work.top);
  if (left != frame.left || top != frame.top) platform::MoveWindowFrame(window, left, top);
  return 1;
}

// Every message is handled first and then always passed on, to the saved procedure or else to the
// default one.
platform::LResult CDDLibrary::WindowProc(const platform::Message& message) {
  const bool ours = message.window == m_Window;
  switch (message.message) {
    case platform::WM_PAINT:
      // In windowed mode a repaint shows the back buffer again.
      if (m_Open && !m_FullScreen) Present();
      break;
    case platform::WM_CLOSE:
    case platform::WM_DESTROY:
      if (ours) {
        // Close and destroy both drop the surfaces. Destroy also forgets the window, so Shut
        // neither restores its style nor puts back its procedure.
        ReleaseSurfaces();
        // The window is going: its procedure goes with it, ours need not be put back.
        if (message.message == platform::WM_DESTROY) {
          m_Subclassed = false;
          m_Window = 0;
        }
      }
      break;
    case platform::WM_ACTIVATEAPP:
      // Regaining activation restores the surfaces that may have been lost while inactive.
      m_Active = message.wParam != 0;
      if (m_Active) RestoreSurfaces();
      break;
    case platform::WM_SIZE:
      // Our windows report a new client size rather than a changed position record.
      if (ours && m_Open && !m_FullScreen && !m_InModeChange) {
        const platform::ScreenRect client = platform::GetClientScreenRect(m_Window);
        // Negative sizes clamp to 0, which ResizeBackBuffer refuses, so a client area of zero size
        // keeps the old surfaces.
        ResizeBackBuffer(std::uint32_t(std::max(client.Width(), 0)),
                         std::uint32_t(std::max(client.Height(), 0)));
      }
      break;
    case platform::WM_DISPLAYCHANGE:
      // Only display changes this library did not cause are handled. m_InModeChange makes
      // SetDisplayMode rebuild the unchanged mode instead of skipping it, and stops the WM_SIZE
      // from FitWindow from resizing the back buffer in between.
      if (!m_SettingMode && !m_InModeChange) {
        ReadMonitors();
        if (m_Open && !m_FullScreen) {
          m_InModeChange = true;
          SetDisplayMode(m_Mode.m_Width, m_Mode.m_Height, m_Mode.m_BitsPerPixel,
                         m_Mode.m_RefreshRate);
          m_InModeChange = false;
        }
      }
      break;
    default:
      break;
  }
  // The saved procedure is copied out before the call, so the message is still passed on even if
  // handling it cleared the member.
  const platform::WindowProcedure saved = m_SavedProcedure;
  return saved ? saved(message) : platform::DefWindowProc(message);
}
