#pragma once
// The movie player's own display library, for a movie shown in a window of the player's own:
// the display drivers with their modes, one driver opened on a window, a full-screen or windowed
// mode with a primary surface and a back buffer, frames presented by flipping or blitting,
// surfaces loaded from bitmap files that it rebuilds after a mode change, colour keys, and the
// window's messages followed through a procedure chained in front of the window's own.
//
// Its calls are plain functions like those of the engine's Sound library and archives: every
// operation answers 1 or 0 (or a value) and leaves a last-error pair (code, detail) behind, so a
// caller checks one answer and asks for the reason only when it needs one. It runs over the
// platform's display services; there is one monitor and no 3D device.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/picture/bitmap_file.h"
#include "platform/display/directx_system.h"
#include "platform/display/display_output.h"
#include "platform/display/surface_system.h"
#include "platform/display/window_system.h"

class CDDLibrary;
struct CDDSURFACE;

inline constexpr std::int32_t kDDLibraryVersion = 102026;
inline constexpr const char* kDDLibraryBanner = "Zelk DirectDraw Library Version 1.02.2 DX6";

// The library's failure codes (the detail says more where noted).
enum DDError : std::int32_t {
  kDDOk = 0,
  kDDAlreadyOpen = -2010,
  kDDCreateFailed = -2030,  // detail: the result
  kDDCooperativeLevel = -2040,
  kDDNotOpen = -2060,
  kDDEnumerateDevices = -2080,
  kDDOutOfMemory = -2120,
  kDDCaps = -2270,
  kDDNoInterface = -2350,
  kDDBadArgument = -2360,  // detail: which argument
  kDDTooOld = -2410,       // detail: the minor number
  kDDVersionNotRead = -2420,
  kDDVersionMissing = -2430,
  kDDVersionNotParsed = -2440,
  kDDDisplayMode = -2500,
  kDDSurfaceNotCreated = -2510,
  kDDBackBufferNotFound = -2520,
  kDDInterface4 = -2530,
  kDDFlipFailed = -2550,
  kDDBlitFailed = -2560,
  kDDClipperNotCreated = -2580,
  kDDClipperNotAttached = -2600,
  kDDClipListNotSet = -2610,
  kDDColorKey = -2620,
  kDDEnumerate = -2640,
  kDDDeviceNotListed = -2660,
  kDDPalette = -2700,
  kDDPaletteEntries = -2720,
  kDDDeviceContext = -2740,
  kDDEnumerate3D = -2780,
  kDDMonitorInfo = -2810,
};

// Cooperative types of OpenDevice and SetCooperativeLevel.
inline constexpr std::int32_t kDDFullScreen = 1;
inline constexpr std::int32_t kDDWindowed = 2;
// Open flags: bit 0 asks for floating-point set-up, bits 0 and 1 for 3D-device buffers.
inline constexpr std::uint32_t kDDOpenFpuSetup = 0x1;
inline constexpr std::uint32_t kDDOpen3DDevice = 0x2;

// Restore-function flags: what a surface the library cannot rebuild needs.
inline constexpr std::uint32_t kDDNeedsReload = 0x1;
inline constexpr std::uint32_t kDDNeedsRecreate = 0x2;
inline constexpr std::uint32_t kDDNeedsColorKey = 0x4;
inline constexpr std::uint32_t kDDNeedsColorKeyIfAny = 0x8;
// The surface was made for another display mode (its restore answered DDERR_WRONGMODE).
inline constexpr std::uint32_t kDDMadeForAnotherMode = 0x10;

// Source colour key flag of SetColorKeyRGB.
inline constexpr std::uint32_t DDCKEY_SRCBLT = 0x8;

struct DDModeRecord {
  std::uint32_t m_Size = 20;
  std::uint32_t m_RefreshRate = 0;
  std::uint32_t m_BitsPerPixel = 0;
  std::uint32_t m_Height = 0;
  std::uint32_t m_Width = 0;
};

struct DD3DDeviceRecord {
  std::uint32_t m_Size = 520;
  platform::Guid m_Guid{};
  std::string m_Description;
  std::string m_DriverName;
  platform::D3DDeviceDesc m_Hardware;
  platform::D3DDeviceDesc m_Software;
};

struct DDDeviceRecord {
  std::uint32_t m_Size = 48;
  std::optional<platform::Guid> m_Guid;  // none: the primary display driver
  std::string m_Description;
  std::string m_DriverName;
  bool m_HasMonitor = false;
  platform::ScreenRect m_Monitor;  // the monitor's area on the desktop
  platform::ScreenRect m_WorkArea;
  platform::DDCaps m_HardwareCaps;
  platform::DDCaps m_EmulationCaps;
  std::vector<DDModeRecord> m_Modes;
  std::vector<DD3DDeviceRecord> m_3DDevices;
};

// Rebuilds a record's picture: phase 1 reloads into the record's surface, phase 2 makes the
// surface again (record none) and answers it.
using DDReloadFunction = CDDSURFACE* (*)(CDDLibrary* library, CDDSURFACE* record, const char* name,
                                         std::int32_t phase, std::uint32_t caps);
// Called for a surface the library cannot rebuild itself (flags: kDDNeeds*); the surface is none
// for the primary, which is no plain surface.
using DDRestoreFunction = std::int32_t (*)(CDDLibrary* library,
                                           platform::IDirectDrawSurface* surface,
                                           std::uint32_t flags);
using DDAfterModeFunction = void (*)(CDDLibrary* library);

// A surface loaded from a bitmap file, with what it needs to be rebuilt.
struct CDDSURFACE {
  std::uint32_t m_Size = 40;
  std::shared_ptr<platform::IDirectDrawSurface> m_Surface;
  std::string m_FileName;
  DDReloadFunction m_Reload = nullptr;
  bool m_KeySet = false;
  std::uint8_t m_KeyRed = 0, m_KeyGreen = 0, m_KeyBlue = 0, m_KeyAlpha = 0;
  std::uint32_t m_Caps = 0;
};

// The restore function a library starts with: it only says, while the library's trace is on,
// what the surface would need.
std::int32_t DDDefaultRestore(CDDLibrary* library, platform::IDirectDrawSurface* surface,
                              std::uint32_t flags);

class CDDLibrary {
 public:
  CDDLibrary();
  ~CDDLibrary();
  CDDLibrary(const CDDLibrary&) = delete;
  CDDLibrary& operator=(const CDDLibrary&) = delete;

  std::int32_t Init(std::int32_t version, bool checkVersion);
  void Release();
  std::int32_t OpenDevice(platform::WindowHandle window, const DDDeviceRecord* device,
                          std::int32_t type, std::uint32_t flags);
  void Close();
  std::int32_t SetCooperativeLevel(platform::WindowHandle window, std::int32_t type);
  std::int32_t SetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                              std::uint32_t refresh);
  std::int32_t ResizeBackBuffer(std::uint32_t width, std::uint32_t height);
  std::int32_t Present();
  // A null destination is the back buffer; null rectangles are whole surfaces.
  std::int32_t Blit(platform::IDirectDrawSurface* source, platform::IDirectDrawSurface* destination,
                    const platform::Rect* destinationRect, const platform::Rect* sourceRect);
  std::int32_t BlitBitmapSurface(std::int32_t x, std::int32_t y, CDDSURFACE* record,
                                 std::int32_t widthPercent, std::int32_t heightPercent);
  std::int32_t SetColorKeyRGB(CDDSURFACE* record, std::uint32_t keyFlags, std::uint8_t red,
                              std::uint8_t green, std::uint8_t blue, std::uint8_t alpha);
  std::uint32_t ColorToPixel(platform::IDirectDrawSurface* surface, std::uint8_t red,
                             std::uint8_t green, std::uint8_t blue, std::uint8_t alpha);
  std::int32_t ClearSurface(platform::IDirectDrawSurface* surface);
  CDDSURFACE* CreateSurface(std::uint32_t width, std::uint32_t height, std::uint32_t caps);
  CDDSURFACE* CreateBitmapSurface(CDDSURFACE* record, const char* name, DDReloadFunction reload,
                                  const platform::BitmapImage& bitmap, std::uint32_t caps);
  CDDSURFACE* LoadBitmapSurface(CDDSURFACE* record, const char* fileName, std::uint32_t caps);
  std::shared_ptr<platform::IDirectDrawSurface> LoadBitmap(
      std::shared_ptr<platform::IDirectDrawSurface> surface, const char* fileName,
      std::uint32_t caps);
  // Width and height 0: the bitmap's.
  std::int32_t CopyBitmap(platform::IDirectDrawSurface* surface,
                          const platform::BitmapImage& bitmap, std::int32_t x, std::int32_t y,
                          std::int32_t width, std::int32_t height);
  void DeleteBitmapSurface(CDDSURFACE* record);
  std::int32_t RestoreSurfaces();
  std::int32_t GetDDrawVersion();
  std::int32_t FindBestMode(std::uint32_t maxWidth, std::uint32_t maxHeight, std::uint32_t bits,
                            std::uint32_t* width, std::uint32_t* height, std::uint32_t* outBits);
  std::int32_t FitWindow(platform::WindowHandle window, std::int32_t width, std::int32_t height);

  std::int32_t GetLastError() const { return m_ErrorCode; }
  std::int32_t GetLastErrorDetail() const { return m_ErrorDetail; }
  void SetWaitFlag(bool wait) { m_Wait = wait; }
  // Nothing in the program turns the trace on; it is for debugging sessions and tests.
  void SetTrace(bool on) { m_Trace = on; }
  bool IsTraceOn() const { return m_Trace; }
  platform::IDirectDrawSurface* GetBackBuffer() const { return m_BackBuffer.get(); }
  // None for a record whose size field is wrong.
  platform::IDirectDrawSurface* GetSurface(const CDDSURFACE* record) const;
  void SetRestoreFunction(DDRestoreFunction function) { m_RestoreFunction = function; }
  void SetAfterModeFunction(DDAfterModeFunction function) { m_AfterMode = function; }
  void SetSubclass(bool subclass) { m_Subclass = subclass; }

  // Read-only views of the state.
  const char* GetBanner() const { return m_Banner; }
  const std::string& GetDDrawVersionText() const { return m_VersionText; }
  const std::uint32_t* GetDDrawVersionNumbers() const { return m_Version; }
  const std::vector<DDDeviceRecord>& GetDevices() const { return m_Devices; }
  std::int32_t GetDeviceIndex() const { return m_DeviceIndex; }
  bool IsOpen() const { return m_Open; }
  bool IsActive() const { return m_Active; }
  bool IsFullScreen() const { return m_FullScreen; }
  bool HasSeparateBackBuffer() const { return m_SeparateBackBuffer; }
  bool BitDepthChanged() const { return m_BitDepthChanged; }
  const DDModeRecord& GetMode() const { return m_Mode; }
  std::int32_t GetFramesPerSecond() const { return m_FramesPerSecond; }
  platform::WindowHandle GetWindow() const { return m_Window; }
  std::size_t GetBitmapSurfaceCount() const;

 private:
  std::int32_t Fail(std::int32_t code, std::int32_t detail = 0);
  void Trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  // ColorToPixel on a colour-mapped surface: the exact colour's index in its palette, 0 when
  // absent.
  std::uint32_t PaletteIndex(platform::IDirectDrawSurface* surface, std::uint8_t red,
                             std::uint8_t green, std::uint8_t blue);
  std::int32_t EnumerateDevices();
  void ReadMonitors();
  void ReleaseSurfaces();
  std::int32_t CreateSurfaces();
  std::int32_t CreateClippers();
  std::shared_ptr<platform::IDirectDrawSurface> NewSurface(std::uint32_t width,
                                                           std::uint32_t height,
                                                           std::uint32_t caps);
  CDDSURFACE* AddRecord();
  CDDSURFACE* FindRecord(const platform::IDirectDrawSurface* surface) const;
  // The pixel format of the surfaces made in the current mode.
  platform::DDPixelFormat ModeFormat() const;
  // A video-memory surface of another depth than the mode's, after a depth change.
  bool MadeForAnotherDepth(platform::IDirectDrawSurface* surface) const;
  // One surface of a restore pass; none is the primary.
  void RestoreSurface(platform::IDirectDrawSurface* plain);
  void Recreate(CDDSURFACE* record);
  platform::LResult WindowProc(const platform::Message& message);
  // Closes the device and its window's ties; the settings stay.
  void Shut();
  // The device's state, and the settings a caller makes (trace, functions, subclass, last error).
  void ResetState();
  void ResetSettings();

  const char* m_Banner = nullptr;
  std::string m_VersionText;
  std::uint32_t m_Version[4] = {};
  std::int32_t m_FrameCount = 0;
  std::uint32_t m_SecondStart = 0;
  std::int32_t m_FramesPerSecond = 0;
  bool m_Active = false;
  bool m_Open = false;
  bool m_Trace = false;
  std::int32_t m_ErrorCode = kDDOk;
  std::int32_t m_ErrorDetail = 0;
  std::uint32_t m_OpenFlags = 0;
  bool m_Subclass = true;
  DDRestoreFunction m_RestoreFunction = DDDefaultRestore;
  DDAfterModeFunction m_AfterMode = nullptr;
  bool m_BitDepthChanged = true;
  DDModeRecord m_Mode;
  bool m_FullScreen = false;
  bool m_SeparateBackBuffer = false;
  bool m_Wait = true;
  bool m_InModeChange = false;
  bool m_SettingMode = false;
  platform::Rect m_ClipList;
  std::shared_ptr<platform::IDisplayDriver> m_Driver;
  std::shared_ptr<platform::IPrimarySurface> m_Primary;
  std::shared_ptr<platform::IDirectDrawSurface> m_BackBuffer;
  std::shared_ptr<platform::IClipper> m_BackClipper;
  std::shared_ptr<platform::IClipper> m_PrimaryClipper;
  // Every plain surface the library made, so a restore pass can walk them.
  std::vector<std::weak_ptr<platform::IDirectDrawSurface>> m_Made;
  std::vector<std::unique_ptr<CDDSURFACE>> m_BitmapSurfaces;  // empty entries reused
  platform::WindowHandle m_Window = 0;
  std::uint32_t m_SavedStyle = 0;
  bool m_SavedTopmost = false;
  std::int32_t m_DeviceIndex = -1;
  std::vector<DDDeviceRecord> m_Devices;
  platform::WindowProcedure m_SavedProcedure;
  bool m_Subclassed = false;
};
