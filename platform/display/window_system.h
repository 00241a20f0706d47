#pragma once
// Top-level windows and their messages, backed by SDL: window classes, windows of a given client
// size, styles, placement, the message queue with its procedures, the title, icon and cursor.
// A window is named by a handle that stays invalid once the window is gone. System events
// become the messages below; keyboard and mouse events go to the input devices instead
// (keyboard_mouse.h). Without a display, SDL's offscreen or dummy video driver serves.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// 0 is no window.
using WindowHandle = std::uint32_t;
using LResult = std::intptr_t;

// Messages, with the numbers the window procedures know them by.
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_MOVE = 0x0003;
inline constexpr std::uint32_t WM_SIZE = 0x0005;
inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr std::uint32_t WM_SETCURSOR = 0x0020;
inline constexpr std::uint32_t WM_GETMINMAXINFO = 0x0024;
inline constexpr std::uint32_t WM_COPYDATA = 0x004A;
inline constexpr std::uint32_t WM_DISPLAYCHANGE = 0x007E;
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr std::uint32_t WM_ENTERSIZEMOVE = 0x0231;
inline constexpr std::uint32_t WM_EXITSIZEMOVE = 0x0232;
inline constexpr std::uint32_t WM_USER = 0x0400;

// WM_SIZE wParam.
inline constexpr std::uintptr_t SIZE_RESTORED = 0;
inline constexpr std::uintptr_t SIZE_MINIMIZED = 1;
inline constexpr std::uintptr_t SIZE_MAXIMIZED = 2;
// WM_ACTIVATE wParam.
inline constexpr std::uintptr_t WA_INACTIVE = 0;
inline constexpr std::uintptr_t WA_ACTIVE = 1;
// WM_SYSCOMMAND wParam (the low four bits are the system's own).
inline constexpr std::uintptr_t SC_MINIMIZE = 0xF020;
inline constexpr std::uintptr_t SC_CLOSE = 0xF060;
inline constexpr std::uintptr_t SC_KEYMENU = 0xF100;
inline constexpr std::uintptr_t SC_SCREENSAVE = 0xF140;
inline constexpr std::uintptr_t SC_MONITORPOWER = 0xF170;

// Window styles.
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr std::uint32_t WS_OVERLAPPEDWINDOW =
    WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Edges in screen pixels; right and bottom lie one past the last pixel.
struct ScreenRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t Width() const { return right - left; }
  std::int32_t Height() const { return bottom - top; }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// WM_GETMINMAXINFO: lParam points to this record, filled with the defaults.
struct MinMaxInfo {
  Point reserved;
  Point maxSize;
  Point maxPosition;
  Point minTrackSize;
  Point maxTrackSize;
};

struct Message {
  WindowHandle window = 0;
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

// A window procedure answers the message's result. Procedures chain: one installed with
// SetWindowProcedure sees every message first and hands the rest to the one it replaced.
using WindowProcedure = std::function<LResult(const Message& message)>;

// A window class: its name, procedure and the number of pointer slots of each window.
struct WindowClass {
  std::string name;
  WindowProcedure procedure;
  int slots = 0;
};

// False for an empty name, a name already registered or a missing procedure. Classes stay
// registered for the life of the process.
bool RegisterWindowClass(const WindowClass& windowClass);
bool IsWindowClassRegistered(std::string_view name);

// A hidden window of the class, with a client area of width x height, placed by the system.
// 0 when the class is unknown, the size is not positive, or the video service cannot make it.
WindowHandle CreateAppWindow(std::string_view className, std::string_view title, std::int32_t width,
                             std::int32_t height);
// Sends WM_DESTROY to the window's procedure, then removes it. False for an unknown handle.
bool DestroyAppWindow(WindowHandle window);
bool IsWindow(WindowHandle window);

// The window's pointer slots (0 to the class's count - 1), null when unset. A set on an unknown
// window or slot answers false.
bool SetWindowSlot(WindowHandle window, int slot, void* value);
void* GetWindowSlot(WindowHandle window, int slot);

// The class the window was made of; empty for an unknown window.
std::string GetWindowClassName(WindowHandle window);
// Whether the program has the foreground (its windows get the keyboard).
bool IsAppActive();

// Styles: WS_CAPTION gives a decorated window, without it the window has no frame. Windows
// are never resizable by the user.
std::uint32_t GetWindowStyle(WindowHandle window);
void SetWindowStyle(WindowHandle window, std::uint32_t style);

// The client area in screen coordinates, and the whole window with its frame.
ScreenRect GetClientScreenRect(WindowHandle window);
ScreenRect GetWindowFrameRect(WindowHandle window);
// Sets the client size, keeping the position.
void SetClientSize(WindowHandle window, std::int32_t width, std::int32_t height);
// Moves the frame's top-left corner, keeping the size.
void MoveWindowFrame(WindowHandle window, std::int32_t left, std::int32_t top);
void SetTopmost(WindowHandle window, bool topmost);
// The desktop without its panels, and the desktop's size.
ScreenRect GetWorkArea();
Point GetDesktopSize();
// The desktop's bits per pixel (32 when the display does not say).
std::uint32_t GetDesktopBitsPerPixel();

void ShowAppWindow(WindowHandle window);
// Gives the window the keyboard focus. When the program was not active, the window's procedure
// receives WM_ACTIVATEAPP (and WM_ACTIVATE) at once, as the system does for the foreground
// program.
void SetFocus(WindowHandle window);
// Sends WM_PAINT now.
void UpdateWindow(WindowHandle window);

void SetWindowTitle(WindowHandle window, std::string_view title);
std::string GetWindowTitle(WindowHandle window);
// pixels: width x height values 0xAARRGGBB, rows from the top.
bool SetWindowIcon(WindowHandle window, std::int32_t width, std::int32_t height,
                   const std::uint32_t* pixels);
void ShowSystemCursor(bool show);

// Replaces the window's procedure and answers the one it replaced (empty for an unknown window).
WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure);

// Takes pending system events into the queue first, then looks at its head: false when the
// queue is empty. With remove the message leaves the queue. While the program has windows but
// not the foreground it finds nothing to do: an empty queue then waits up to a frame
// (kInactiveWaitMs) for the next system event instead of answering at once, so that a game
// in the background leaves the processor alone. Otherwise it never waits.
bool PeekAppMessage(Message* message, bool remove);
inline constexpr std::uint32_t kInactiveWaitMs = 16;
bool PostAppMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                    std::intptr_t lParam);
// WM_QUIT with the code as wParam.
void PostQuitMessage(int exitCode);
// Calls the window's procedure now; 0 for an unknown window.
LResult SendAppMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam);
// Hands a message taken from the queue to its window's procedure; 0 for a window that is gone.
LResult DispatchAppMessage(const Message& message);
// What the system does with a message no procedure took: WM_CLOSE destroys the window,
// WM_SYSCOMMAND SC_CLOSE sends WM_CLOSE and SC_MINIMIZE minimises it, WM_SETCURSOR shows the
// cursor; everything else answers 0.
LResult DefWindowProc(const Message& message);

// WM_COPYDATA: lParam points to this record, valid for the call only; wParam is the sender.
struct CopyDataRecord {
  std::uintptr_t command = 0;
  std::uint32_t size = 0;
  const void* data = nullptr;
};

// Takes pending system events: window events become queued messages, keyboard and mouse events
// go to the input devices. The system part does nothing before the first window exists.
void PumpSystemEvents();

// A source of messages beside the system's own (the debugger link's socket), which every
// PumpSystemEvents polls first, window or not. An empty source removes it.
void SetExtraEventSource(std::function<void()> source);

// Drops pending system events and queued messages and forgets the activation (tests).
void ResetMessageQueue();

}  // namespace platform
