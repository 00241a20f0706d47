#pragma once
// The display window: on top of the program's window it opens the display (full screen with a
// mode of its own, or in a window on the desktop), makes the back buffer every part draws the
// frame into and, for the 3D path, the depth buffer, 3D device and viewport; it opens the
// keyboard and mouse, presents the back buffer, clears it, and says whether drawing is possible.
// Its input task DXDispatch, the step of the window task, reads the keyboard and mouse into the
// input state (input.h) and pumps the window messages once per tick, before the engine's frame.
// The display objects themselves are process-wide; failures throw Morwen::CDirectDrawException
// (directx_errors.h) with the step's label.
#include <cstdint>
#include <string>

#include "framework/app_window.h"
#include "framework/callback.h"
#include "framework/directdraw_surface.h"
#include "framework/pixel_format.h"
#include "framework/task.h"
#include "platform/display/window_system.h"

// Display flags (the window's flags).
namespace DisplayFlag {
inline constexpr std::uint32_t kFullScreen = 0x1;      // exclusive mode, own display mode
inline constexpr std::uint32_t kDirect3D = 0x2;        // 3D render target, depth buffer, device
inline constexpr std::uint32_t kSharedMouse = 0x4;     // the mouse is not taken exclusively
inline constexpr std::uint32_t kPresentByBlit = 0x20;  // a separate back buffer copied to screen
}  // namespace DisplayFlag

class CDirectDrawWindow : public CMSWindowBase {
 public:
  // Becomes CurrentWindow.
  CDirectDrawWindow();
  // Shuts the display layer down (which releases this window's surfaces), forgets CurrentWindow
  // and closes the window.
  ~CDirectDrawWindow() override;

  void Open(std::int32_t width, std::int32_t height, const CPixelFormat& displayFormat,
            std::uint32_t flags, const CPixelFormat& depthFormat, const char* title);
  // Presents BackBuffer; nothing while minimised or without surfaces.
  void Flip();
  // Clears the render target (and the depth buffer) through the viewport when there is one,
  // else fills BackBuffer with the colour.
  void Clear(std::uint32_t colour, bool depthOnly);
  bool CanDraw();
  platform::HResult RestoreAllSurfaces();
  // Destroys BackBuffer and the depth-buffer object and releases the display surfaces.
  void ReleaseSurfaces();

  // The steps of Open.
  void CreateZBuffer(std::int32_t width, std::int32_t height, const CPixelFormat& depthFormat);
  void CreateD3DDevice();
  void CreateViewport(std::int32_t width, std::int32_t height);
  void AttachClipper();
  void OpenKeyboard(std::uint32_t flags);
  void OpenMouse(std::uint32_t flags);

  bool IsOpening() const { return m_Opening; }

  // The window procedure of the window class.
  static platform::LResult WindowProc(const platform::Message& message);

 private:
  void OnActivateApp(bool active);

  bool m_Opening = false;
  bool m_WholeScreen = false;  // full screen presented by blit: the whole screen is the target
};

// The input-and-message step of the window task.
void DXDispatch(CTask* task);

// The one display window, or null.
extern CDirectDrawWindow* CurrentWindow;
// The frame every part draws into; Flip presents it.
extern CDirectDrawSurface& BackBuffer;
// The depth buffer of the 3D path.
extern CDirectDrawSurface& DepthBuffer;
// Called with the window when the display comes back after activation, and when it goes.
extern CCallbackHolder<CDirectDrawWindow*> DisplayRestoreCallback;

// Writes BackBuffer into a PNG file (tests and debugging). False when there is no back buffer,
// its format is not one of 16, 24 or 32 bits, or the file cannot be written.
bool WriteBackBufferPng(const std::string& path);

// Releases the keyboard, the mouse and the display surfaces and forgets the state they were in,
// so that the next Open starts afresh (tests).
void ResetDisplayWindow();
