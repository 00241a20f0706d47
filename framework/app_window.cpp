/*
 * Manages the program's top-level window through the platform layer. The first Open registers the
 * window class, creates a desktop-sized window and starts the shared window task. Every Open then
 * restyles and sizes the window for full-screen or windowed use and puts the object in its base
 * slot. Close clears that slot and destroys the window, and resets the opened flag so that the
 * next Open starts again from creation.
 */
#include "framework/app_window.h"

#include <algorithm>

#include "framework/exceptions.h"

namespace {

// Style bits removed for full screen, leaving a frameless pop-up.
constexpr std::uint32_t kFullScreenRemoved = platform::WS_CAPTION | platform::WS_SYSMENU |
                                             platform::WS_THICKFRAME | platform::WS_MINIMIZEBOX |
                                             platform::WS_MAXIMIZEBOX;
// Windowed style: a framed window with a minimise box but no maximise box.
constexpr std::uint32_t kWindowedSet = platform::WS_CAPTION | platform::WS_SYSMENU |
                                       platform::WS_THICKFRAME | platform::WS_MINIMIZEBOX;

}  // namespace

CTask& WindowTask() {
  // The scheduler is made first so that it outlives the task at process exit.
  static CTask& task = []() -> CTask& {
    SchedulerNow();
    static CTask made;
    return made;
  }();
  return task;
}

CMSWindowBase::~CMSWindowBase() { Close(); }

void CMSWindowBase::Open(std::int32_t width, std::int32_t height, const CPixelFormat& format,
                         std::uint32_t flags, platform::WindowProcedure procedure, TaskStep step,
                         const char* name) {
  // Taken before anything changes, since m_Opened is only set at the end.
  const bool first = !m_Opened;
  m_Name = name ? name : "";
  m_Flags = flags;
  if (first) {
    if (!platform::IsWindowClassRegistered(m_Name) &&
        !platform::RegisterWindowClass({m_Name, procedure, kWindowSlotCount})) {
      throw Morwen::CException("CMSWindowBase::Open, window class registration impossible");
    }
    // Screen-sized at first; sized for its use below.
    const platform::Point screen = platform::GetDesktopSize();
    m_Window = platform::CreateAppWindow(m_Name, m_Name, screen.x, screen.y);
    if (m_Window == 0) throw Morwen::CException("CMSWindowBase::Open, cannot create window");
    // Only the first opening sets the step; later Opens keep the task running with the step it
    // started with.
    WindowTask().m_StepCallback = CTaskCallback(step);
    WindowTask().StartNow();
  }

  // Both slots stay empty while the window is restyled and sized; afterwards only the base slot is
  // set again.
  platform::SetWindowSlot(m_Window, kWindowSlotBase, nullptr);
  platform::SetWindowSlot(m_Window, kWindowSlotDisplay, nullptr);

  const std::uint32_t style = platform::GetWindowStyle(m_Window);
  if (flags & kWindowFullScreen) {
    platform::SetWindowStyle(m_Window, (style & ~kFullScreenRemoved) | platform::WS_POPUP);
    platform::MoveWindowFrame(m_Window, 0, 0);
  } else {
    platform::SetWindowStyle(
        m_Window, (style & ~(platform::WS_POPUP | platform::WS_MAXIMIZEBOX)) | kWindowedSet);
    // The client area, not the frame, becomes width x height.
    platform::SetClientSize(m_Window, width, height);
    platform::SetTopmost(m_Window, false);
    const platform::ScreenRect work = platform::GetWorkArea();
    const platform::ScreenRect frame = platform::GetWindowFrameRect(m_Window);
    // Only a frame above or left of the work area is moved: a frame at (-8, 20) with the work area
    // at (0, 0) goes to (0, 20). A frame running past the right or bottom edge is left where it
    // is.
    if (frame.left < work.left || frame.top < work.top) {
      platform::MoveWindowFrame(m_Window, std::max(frame.left, work.left),
                                std::max(frame.top, work.top));
    }
  }

  platform::SetWindowSlot(m_Window, kWindowSlotBase, this);

  if (first) {
    platform::SetFocus(m_Window);
    platform::ShowAppWindow(m_Window);
    platform::UpdateWindow(m_Window);
  }
  m_Opened = true;
  // Read after sizing, so the stored rectangle matches the new style and size.
  UpdateClientRect();
}

bool CMSWindowBase::Close() {
  if (m_Window == 0) return false;
  // Copied first so that m_Window is already 0 and the slot empty when DestroyAppWindow runs.
  const platform::WindowHandle window = m_Window;
  platform::SetWindowSlot(window, kWindowSlotBase, nullptr);
  m_Window = 0;
  // Forgetting the opening too: a later Open makes a new window instead of sizing a dead one.
  m_Opened = false;
  return platform::DestroyAppWindow(window);
}

void CMSWindowBase::UpdateClientRect() { m_ClientRect = platform::GetClientScreenRect(m_Window); }
