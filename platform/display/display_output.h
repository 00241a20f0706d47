#pragma once
// The screen of a display driver: the cooperative level it holds with a window, the display
// mode, the primary surface that shows what is flipped or blitted onto it, and the clipper that
// ties the primary surface to a window. The SDL stand-in presents in one pass: the frame is
// converted into a streaming texture of an accelerated renderer's own format or, where there is
// none, straight into the window's framebuffer. A full-screen mode the display lacks is shown
// desktop-sized, scaled to fit with its aspect kept.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/surface_system.h"
#include "platform/display/window_system.h"

namespace platform {

// Cooperative levels.
inline constexpr std::uint32_t DDSCL_FULLSCREEN = 0x1;
inline constexpr std::uint32_t DDSCL_ALLOWREBOOT = 0x2;
inline constexpr std::uint32_t DDSCL_NORMAL = 0x8;
inline constexpr std::uint32_t DDSCL_EXCLUSIVE = 0x10;

// Capabilities of the primary surface and its flip chain (DDSCaps::caps).
inline constexpr std::uint32_t DDSCAPS_BACKBUFFER = 0x4;
inline constexpr std::uint32_t DDSCAPS_FLIP = 0x10;
inline constexpr std::uint32_t DDSCAPS_PRIMARYSURFACE = 0x200;
inline constexpr std::uint32_t DDSCAPS_3DDEVICE = 0x2000;

inline constexpr std::uint32_t DDFLIP_WAIT = 0x1;
inline constexpr std::uint32_t DDFLIP_NOVSYNC = 0x8;

struct PrimarySurfaceDesc {
  std::uint32_t caps = DDSCAPS_PRIMARYSURFACE;  // with DDSCAPS_FLIP | DDSCAPS_COMPLEX: a chain
  std::uint32_t backBufferCount = 0;
};

// Binds a primary surface's blits to a window's client area.
class IClipper {
 public:
  virtual ~IClipper() = default;
  virtual HResult SetWindow(WindowHandle window) = 0;
};

class IPrimarySurface {
 public:
  virtual ~IPrimarySurface() = default;
  // The back buffer of a flip chain.
  virtual HResult GetBackBuffer(std::shared_ptr<IDirectDrawSurface>* surface) = 0;
  // Shows the back buffer of a flip chain.
  virtual HResult Flip(std::uint32_t flags) = 0;
  // Shows the source (its sourceRect, null: all of it) in destRect, in screen coordinates (null:
  // the whole screen, or the clipper's window).
  virtual HResult Blt(const Rect* destRect, IDirectDrawSurface* source, const Rect* sourceRect,
                      std::uint32_t flags) = 0;
  virtual HResult SetClipper(std::shared_ptr<IClipper> clipper) = 0;
  // The SDL screen keeps its picture through a mode change or a switch away: never lost.
  virtual HResult IsLost() { return DD_OK; }
  virtual HResult Restore() { return DD_OK; }
};

// The SDL stand-in's screen; one per display object.
class SdlScreen {
 public:
  SdlScreen();
  // Gives the display back: a full-screen window returns to the desktop.
  ~SdlScreen();
  SdlScreen(const SdlScreen&) = delete;
  SdlScreen& operator=(const SdlScreen&) = delete;

  // DDSCL_NORMAL, or DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE (DDSCL_ALLOWREBOOT allowed).
  HResult SetCooperativeLevel(WindowHandle window, std::uint32_t flags);
  // Exclusive level only; 15, 16, 24 or 32 bits a pixel (r5g6b5 for 16).
  HResult SetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel,
                         std::uint32_t refreshRate);
  HResult TestCooperativeLevel();
  HResult RestoreAllSurfaces();
  // Where the renderer waits for the vertical blank itself, or without a screen, at once;
  // otherwise at the next period of the display's refresh rate.
  HResult WaitForVerticalBlank();
  // A flip chain needs the exclusive level and a display mode; its back buffers (one or two are
  // asked for, one is kept) are memory surfaces in the mode's format.
  HResult CreatePrimarySurface(const PrimarySurfaceDesc& desc,
                               std::shared_ptr<IPrimarySurface>* surface);
  HResult CreateClipper(std::shared_ptr<IClipper>* clipper);

 private:
  std::shared_ptr<struct ScreenState> m_State;
};

// Flips and vertical-blank waits keep to the display's refresh (its vertical blank, or its rate
// where it has none), the default; a run that steps its own clock turns that off to go flat
// out. Displays without a screen never wait.
void SetPresentWaits(bool wait);

// What the window shows now, as 0xAARRGGBB values, rows from the top (tests, screenshots).
bool ReadWindowPixels(WindowHandle window, std::vector<std::uint32_t>* pixels, std::int32_t* width,
                      std::int32_t* height);

}  // namespace platform
