#pragma once
// The program's one top-level window: its class, creation, full-screen or windowed sizing,
// showing and destruction. The first opening also starts the process-wide window task with the
// given step, which is how the input task comes to run every tick.
#include <cstdint>
#include <string>

#include "framework/pixel_format.h"
#include "framework/task.h"
#include "platform/display/window_system.h"

// The window's pointer slots: the window object and the display window built on it.
inline constexpr int kWindowSlotBase = 0;
inline constexpr int kWindowSlotDisplay = 1;
inline constexpr int kWindowSlotCount = 2;

// Window flags: bit 0 full screen; the other bits belong to the display window.
inline constexpr std::uint32_t kWindowFullScreen = 0x1;

class CMSWindowBase {
 public:
  using TaskStep = void (*)(CTask* task);

  CMSWindowBase() = default;
  virtual ~CMSWindowBase() = 0;
  CMSWindowBase(const CMSWindowBase&) = delete;
  CMSWindowBase& operator=(const CMSWindowBase&) = delete;

  // The first call registers the class `name` (unless it exists), creates the window (title
  // `name`) and starts the window task with `step`; later calls only take the new name and flags.
  // Every call sizes the window: full screen (flags bit 0) a frameless pop-up at 0, 0; windowed
  // a framed window whose client area is exactly width x height, kept inside the work area.
  // The pixel format is not used here. Throws Morwen::CException when the class cannot be
  // registered or the window cannot be made.
  void Open(std::int32_t width, std::int32_t height, const CPixelFormat& format,
            std::uint32_t flags, platform::WindowProcedure procedure, TaskStep step,
            const char* name);
  // Destroys the window; false when there was none. The window can be opened again afterwards.
  bool Close();

  bool IsOpened() const { return m_Opened; }
  bool IsMinimised() const { return m_Minimised; }
  bool IsActive() const { return m_Active; }
  std::uint32_t GetFlags() const { return m_Flags; }
  platform::WindowHandle GetWindow() const { return m_Window; }
  const std::string& GetName() const { return m_Name; }
  // The client area in screen coordinates.
  const platform::ScreenRect& GetClientRect() const { return m_ClientRect; }
  // Re-reads the client area from the window.
  void UpdateClientRect();
  // Kept by the display window's procedure.
  void SetMinimised(bool minimised) { m_Minimised = minimised; }
  void SetActive(bool active) { m_Active = active; }

 protected:
  std::string m_Name;
  bool m_Opened = false;
  bool m_Minimised = false;
  bool m_Active = false;
  std::uint32_t m_Flags = 0;
  platform::WindowHandle m_Window = 0;
  platform::ScreenRect m_ClientRect;
};

// The process-wide window task that the first Open starts.
CTask& WindowTask();
