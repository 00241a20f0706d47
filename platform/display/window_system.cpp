/*
 * Emulates a Windows-style window and message layer on top of SDL: it keeps registered classes,
 * windows keyed by handles counted up from 1, and one message ring. PumpSystemEvents and
 * PeekAppMessage drain SDL's events, and Route turns them into WM_* messages posted to the ring,
 * while keyboard and mouse events go to RouteInputEvent. PeekAppMessage reads the front of the
 * ring, and DispatchAppMessage or SendAppMessage call the window's procedure directly. The video
 * subsystem starts once, lazily, in StartSdlVideo, which records why it failed for
 * VideoStartProblem. All state lives in one WindowSystem that is never freed, and nothing here
 * takes a lock.
 */
#include "platform/display/window_system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/sdl_video.h"
#include "platform/display/video_start.h"
#include "platform/system/debug_output.h"

namespace platform {

namespace {

using Procedure = std::shared_ptr<const WindowProcedure>;

// Per-window state: the SDL window, SDL's id used to match incoming events, the style, the class
// name and the class-sized slot array.
struct WindowRecord {
  SDL_Window* sdl = nullptr;
  Uint32 sdlId = 0;
  std::uint32_t style = WS_OVERLAPPEDWINDOW;
  std::string className;
  // As many pointer slots as the class asks for, all null at creation; SetWindowSlot and
  // GetWindowSlot reject indices outside them.
  std::vector<void*> slots;
  Procedure procedure;  // shared, so a procedure that replaces itself finishes its call
};

// A ring that grows when full and never shrinks, so a steady flow of messages allocates nothing.
class MessageRing {
 public:
  // Growing before the write keeps (head + count) mod size off any unread message; e.g. size 64,
  // head 60, count 10 writes at index 6.
  void Push(const Message& message) {
    if (m_Count == m_Ring.size()) Grow();
    m_Ring[(m_Head + m_Count) % m_Ring.size()] = message;
    ++m_Count;
  }
  // Copies the oldest message without removing it; on an empty ring it returns false and leaves
  // *message untouched.
  bool Front(Message* message) const {
    if (m_Count == 0) return false;
    *message = m_Ring[m_Head];
    return true;
  }
  // Popping an empty ring does nothing.
  void Pop() {
    if (m_Count == 0) return;
    m_Head = (m_Head + 1) % m_Ring.size();
    --m_Count;
  }
  // Drops every queued message but keeps the capacity.
  void Clear() { m_Head = m_Count = 0; }

 private:
  // Doubles the capacity and unrolls the ring so the oldest message sits at index 0; e.g. size 64,
  // head 10, full: old index 10 moves to 0, old index 9 to 63, and the next push writes index 64.
  void Grow() {
    std::vector<Message> bigger(m_Ring.size() * 2);
    for (std::size_t i = 0; i < m_Count; ++i) bigger[i] = m_Ring[(m_Head + i) % m_Ring.size()];
    m_Ring.swap(bigger);
    m_Head = 0;
  }

  // Starts with 64 default-constructed messages.
  std::vector<Message> m_Ring = std::vector<Message>(64);
  std::size_t m_Head = 0;
  std::size_t m_Count = 0;
};

// The comparator std::less<> lets classes be found by string_view without building a std::string.
// nextHandle only grows, so handles are not reused and 0 stays free to mean no window.
struct WindowSystem {
  std::map<std::string, WindowClass, std::less<>> classes;
  std::map<WindowHandle, WindowRecord> windows;
  WindowHandle nextHandle = 1;
  MessageRing queue;
  bool active = false;  // the program has the foreground
};

// Never destroyed, like the windows the program still has when it ends.
WindowSystem& System() {
  static auto* system = new WindowSystem;
  return *system;
}

// A std::map node stays put until erased, so the pointer is good until that window is destroyed.
WindowRecord* Find(WindowHandle window) {
  auto& windows = System().windows;
  const auto it = windows.find(window);
  return it == windows.end() ? nullptr : &it->second;
}

// Linear search; 0 when no window has the id, e.g. an event for a window already destroyed, which
// TranslateWindowEvent then drops.
WindowHandle HandleOfSdlId(Uint32 id) {
  for (const auto& [handle, record] : System().windows) {
    if (record.sdlId == id) return handle;
  }
  return 0;
}

// x goes in the low 16 bits and y in the next 16, each truncated; e.g. x = -1, y = 2 gives
// 0x0002ffff.
std::intptr_t PackPoint(std::int32_t x, std::int32_t y) {
  return std::intptr_t((std::uint32_t(x) & 0xffff) | (std::uint32_t(y) & 0xffff) << 16);
}

// Queues without checking that the window exists; PostAppMessage is the checked entry point.
void Post(WindowHandle window, std::uint32_t message, std::uintptr_t wParam = 0,
          std::intptr_t lParam = 0) {
  System().queue.Push({window, message, wParam, lParam});
}

// Acts only on a change of state, so repeated focus events yield one pair. Activation delivers
// WM_ACTIVATEAPP before WM_ACTIVATE and deactivation the reverse; send calls the procedure at
// once, otherwise the messages are queued.
void Activate(WindowHandle window, bool active, bool send) {
  WindowSystem& system = System();
  if (system.active == active) return;
  system.active = active;
  const auto deliver = [&](std::uint32_t message, std::uintptr_t wParam) {
    if (send) {
      SendAppMessage(window, message, wParam, 0);
    } else {
      Post(window, message, wParam);
    }
  };
  if (active) {
    deliver(WM_ACTIVATEAPP, 1);
    deliver(WM_ACTIVATE, WA_ACTIVE);
  } else {
    deliver(WM_ACTIVATE, WA_INACTIVE);
    deliver(WM_ACTIVATEAPP, 0);
  }
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
  const WindowHandle window = HandleOfSdlId(event.windowID);
  if (window == 0) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
      Post(window, WM_PAINT);
      break;
    case SDL_WINDOWEVENT_MOVED:
      Post(window, WM_MOVE, 0, PackPoint(event.data1, event.data2));
      break;
    // A size change and a restore both post SIZE_RESTORED with SDL's two event values packed into
    // lParam.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
      Post(window, WM_SIZE, SIZE_RESTORED, PackPoint(event.data1, event.data2));
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      Post(window, WM_SIZE, SIZE_MAXIMIZED);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      Post(window, WM_SIZE, SIZE_MINIMIZED);
      break;
    // Besides queued activation, WM_SETCURSOR carries the window in wParam; DefWindowProc answers
    // it by showing the system cursor.
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      Activate(window, true, false);
      Post(window, WM_SETCURSOR, window);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      Activate(window, false, false);
      break;
    case SDL_WINDOWEVENT_ENTER:
      Post(window, WM_SETCURSOR, window);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      Post(window, WM_CLOSE);
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      Post(window, WM_DISPLAYCHANGE);
      break;
    default:
      break;
  }
}

// Posts in ascending handle order, the map's order.
void PostToEveryWindow(std::uint32_t message) {
  for (const auto& entry : System().windows) Post(entry.first, message);
}

// Input event types go to RouteInputEvent; any type not listed is dropped.
void Route(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(event.window);
      break;
    case SDL_QUIT:
      // The system asks the program to end: as when its window is closed.
      if (System().windows.empty()) {
        // With no window to receive WM_CLOSE, the quit message is posted directly.
        PostQuitMessage(0);
      } else {
        PostToEveryWindow(WM_CLOSE);
      }
      break;
    case SDL_DISPLAYEVENT:
      PostToEveryWindow(WM_DISPLAYCHANGE);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      RouteInputEvent(event);
      break;
    default:
      break;
  }
}

// Empty until StartSdlVideo fails; holds the text VideoStartProblem returns.
std::string& VideoProblem() {
  static std::string problem;
  return problem;
}

// The display the environment names for windows, as "NAME=value"; empty when none is named.
std::string NamedDisplay() {
  // WAYLAND_DISPLAY is checked before DISPLAY, and the first non-empty one wins.
  for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return std::string(name) + "=" + value;
  }
  return {};
}

// Starts the video service on the drivers of the named displays, each asked for by name; false
// with SDL's reasons when none starts.
bool StartDisplayDriver(std::string* why) {
  // Tries the wayland driver, then x11, each only when its variable is set and non-empty. The hint
  // is reset after each try so later starts do not inherit it, and a headless start counts as a
  // failure. Reasons are joined with "; ", e.g. "wayland: <error>; x11: <error>".
  why->clear();
  for (const auto& [variable, driver] :
       {std::pair{"WAYLAND_DISPLAY", "wayland"}, std::pair{"DISPLAY", "x11"}}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    // Over SDL_VIDEODRIVER too, which may stand empty in the environment.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (up && HeadlessVideo()) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      SDL_SetError("started without a display");
      up = false;
    }
    if (up) return true;
    if (!why->empty()) *why += "; ";
    *why += std::string(driver) + ": " + SDL_GetError();
  }
  return false;
}

}  // namespace

bool StartSdlVideo() {
  // The static lambda runs on the first call only, so a failed start is cached and never retried
  // by later calls.
  static const bool started = [] {
    const std::string display = NamedDisplay();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool driverAsked = asked != nullptr && *asked != '\0';
    bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    std::string why = up ? "" : SDL_GetError();
    // Only a headless start with a display named and no driver asked for gets the second attempt.
    if (up && HeadlessVideo() && !driverAsked && !display.empty()) {
      // SDL fell through to a driver without a display because the display's own did not
      // start: a game started for a screen would run where nobody sees it. The display's
      // driver is asked once more by name, which also tells why it does not start.
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      up = StartDisplayDriver(&why);
    }
    if (up) return true;
    // Without a named display, or with a driver asked for by name, the failure carries only SDL's
    // reason and is also written to debug output.
    if (display.empty() || driverAsked) {
      VideoProblem() = "SDL video: " + why;
      OutputDebugText(VideoProblem() + "\n");
      return false;
    }
    // The start-up tells the player, who can mend it.
    VideoProblem() = "No window can be opened on the display that " + display + " names (" + why +
                     "). Set SDL_VIDEODRIVER=offscreen to run without a display.";
    return false;
  }();
  return started;
}

std::string VideoStartProblem() { return VideoProblem(); }

// Counts as headless when SDL has no current driver or it is the offscreen or dummy one.
bool HeadlessVideo() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
         std::strcmp(driver, "dummy") == 0;
}

SDL_Window* SdlWindowOf(WindowHandle window) {
  const WindowRecord* record = Find(window);
  return record ? record->sdl : nullptr;
}

// Rejects an empty name, an empty procedure or negative slots; a duplicate name returns false and
// keeps the first class.
bool RegisterWindowClass(const WindowClass& windowClass) {
  if (windowClass.name.empty() || !windowClass.procedure || windowClass.slots < 0) return false;
  return System().classes.emplace(windowClass.name, windowClass).second;
}

bool IsWindowClassRegistered(std::string_view name) {
  const auto& classes = System().classes;
  return classes.find(name) != classes.end();
}

// Returns 0 for an unknown class, a non-positive size, video that does not start or an SDL
// failure. The window starts hidden until ShowAppWindow, and it gets its own copy of the class
// procedure, so SetWindowProcedure changes only that window.
WindowHandle CreateAppWindow(std::string_view className, std::string_view title, std::int32_t width,
                             std::int32_t height) {
  WindowSystem& system = System();
  const auto found = system.classes.find(className);
  if (found == system.classes.end() || width <= 0 || height <= 0) return 0;
  if (!StartSdlVideo()) return 0;
  const std::string text(title);
  SDL_Window* sdl = SDL_CreateWindow(text.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     width, height, SDL_WINDOW_HIDDEN);
  if (sdl == nullptr) {
    OutputDebugText(std::string("SDL window: ") + SDL_GetError() + "\n");
    return 0;
  }
  WindowRecord record;
  record.sdl = sdl;
  record.sdlId = SDL_GetWindowID(sdl);
  record.className = found->first;
  record.slots.assign(std::size_t(found->second.slots), nullptr);
  record.procedure = std::make_shared<const WindowProcedure>(found->second.procedure);
  const WindowHandle handle = system.nextHandle++;
  system.windows.emplace(handle, std::move(record));
  return handle;
}

bool DestroyAppWindow(WindowHandle window) {
  if (Find(window) == nullptr) return false;
  // The destructor runs after WM_DESTROY returns, or if the procedure throws, so the procedure
  // still finds the window while handling WM_DESTROY; the window's screens are forgotten before
  // the SDL window goes.
  struct Remove {
    WindowHandle window;
    ~Remove() {
      auto& windows = System().windows;
      const auto it = windows.find(window);
      if (it == windows.end()) return;  // destroyed again from inside WM_DESTROY
      ForgetWindowScreens(it->second.sdl);
      SDL_DestroyWindow(it->second.sdl);
      windows.erase(it);
    }
  } remove{window};
  SendAppMessage(window, WM_DESTROY, 0, 0);
  return true;
}

bool IsWindow(WindowHandle window) { return Find(window) != nullptr; }

bool SetWindowSlot(WindowHandle window, int slot, void* value) {
  WindowRecord* record = Find(window);
  if (record == nullptr || slot < 0 || std::size_t(slot) >= record->slots.size()) return false;
  record->slots[std::size_t(slot)] = value;
  return true;
}

void* GetWindowSlot(WindowHandle window, int slot) {
  const WindowRecord* record = Find(window);
  if (record == nullptr || slot < 0 || std::size_t(slot) >= record->slots.size()) return nullptr;
  return record->slots[std::size_t(slot)];
}

std::uint32_t GetWindowStyle(WindowHandle window) {
  const WindowRecord* record = Find(window);
  return record ? record->style : 0;
}

// The border follows WS_CAPTION, while resizing is switched off whatever the style holds.
void SetWindowStyle(WindowHandle window, std::uint32_t style) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  record->style = style;
  SDL_SetWindowBordered(record->sdl, (style & WS_CAPTION) ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowResizable(record->sdl, SDL_FALSE);
}

// Edge-exclusive, from SDL's position and size; e.g. a 640 x 480 window at (100, 50) gives {100,
// 50, 740, 530}.
ScreenRect GetClientScreenRect(WindowHandle window) {
  SDL_Window* sdl = SdlWindowOf(window);
  if (sdl == nullptr) return {};
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(sdl, &x, &y);
  SDL_GetWindowSize(sdl, &w, &h);
  return {x, y, x + w, y + h};
}

// Grows the client rectangle by SDL's border sizes; when SDL cannot report them the frame equals
// the client rectangle.
ScreenRect GetWindowFrameRect(WindowHandle window) {
  SDL_Window* sdl = SdlWindowOf(window);
  if (sdl == nullptr) return {};
  ScreenRect rect = GetClientScreenRect(window);
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right) == 0) {
    rect.left -= left;
    rect.top -= top;
    rect.right += right;
    rect.bottom += bottom;
  }
  return rect;
}

void SetClientSize(WindowHandle window, std::int32_t width, std::int32_t height) {
  if (SDL_Window* sdl = SdlWindowOf(window); sdl && width > 0 && height > 0) {
    SDL_SetWindowSize(sdl, width, height);
  }
}

// SDL positions the client area, so the border offset is added; e.g. borders of 1 left and 30 top
// put the client at (1, 30) when the frame goes to (0, 0).
void MoveWindowFrame(WindowHandle window, std::int32_t left, std::int32_t top) {
  SDL_Window* sdl = SdlWindowOf(window);
  if (sdl == nullptr) return;
  const ScreenRect client = GetClientScreenRect(window);
  const ScreenRect frame = GetWindowFrameRect(window);
  SDL_SetWindowPosition(sdl, left + (client.left - frame.left), top + (client.top - frame.top));
}

void SetTopmost(WindowHandle window, bool topmost) {
  if (SDL_Window* sdl = SdlWindowOf(window)) {
    SDL_SetWindowAlwaysOnTop(sdl, topmost ? SDL_TRUE : SDL_FALSE);
  }
}

// Display 0's usable bounds, falling back to its full bounds; an empty rectangle when both queries
// fail.
ScreenRect GetWorkArea() {
  if (!StartSdlVideo()) return {};
  SDL_Rect r{};
  if (SDL_GetDisplayUsableBounds(0, &r) != 0 && SDL_GetDisplayBounds(0, &r) != 0) return {};
  return {r.x, r.y, r.x + r.w, r.y + r.h};
}

// 32 when video or the query fails; two-byte formats report 15 or 16, e.g. a 5-5-5 format gives
// 15.
std::uint32_t GetDesktopBitsPerPixel() {
  SDL_DisplayMode mode{};
  if (!StartSdlVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return 32;
  // Four-byte pixels count as 32 bits whatever their padding.
  if (SDL_BYTESPERPIXEL(mode.format) != 2) return 32;
  return SDL_BITSPERPIXEL(mode.format) == 15 ? 15u : 16u;
}

std::string GetWindowClassName(WindowHandle window) {
  const WindowRecord* record = Find(window);
  return record ? record->className : std::string();
}

bool IsAppActive() { return System().active; }

// Falls back to 640 x 480 when the desktop mode cannot be read.
Point GetDesktopSize() {
  SDL_DisplayMode mode{};
  if (!StartSdlVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return {640, 480};
  return {mode.w, mode.h};
}

void ShowAppWindow(WindowHandle window) {
  if (SDL_Window* sdl = SdlWindowOf(window)) SDL_ShowWindow(sdl);
}

// Raises the window only when it is shown, but activation messages are sent to the procedure
// either way.
void SetFocus(WindowHandle window) {
  SDL_Window* sdl = SdlWindowOf(window);
  if (sdl == nullptr) return;
  if (SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN) SDL_RaiseWindow(sdl);
  Activate(window, true, true);
}

// Calls the procedure with WM_PAINT at once rather than queueing it.
void UpdateWindow(WindowHandle window) { SendAppMessage(window, WM_PAINT, 0, 0); }

void SetWindowTitle(WindowHandle window, std::string_view title) {
  if (SDL_Window* sdl = SdlWindowOf(window)) SDL_SetWindowTitle(sdl, std::string(title).c_str());
}

std::string GetWindowTitle(WindowHandle window) {
  SDL_Window* sdl = SdlWindowOf(window);
  return sdl ? SDL_GetWindowTitle(sdl) : "";
}

// Pixels are ARGB8888 rows packed at width * 4 bytes; the SDL surface wraps the caller's buffer
// and is freed right after it is set as the icon.
bool SetWindowIcon(WindowHandle window, std::int32_t width, std::int32_t height,
                   const std::uint32_t* pixels) {
  SDL_Window* sdl = SdlWindowOf(window);
  if (sdl == nullptr || pixels == nullptr || width <= 0 || height <= 0) return false;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(pixels), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return false;
  SDL_SetWindowIcon(sdl, icon);
  SDL_FreeSurface(icon);
  return true;
}

// Does nothing before the video subsystem has started.
void ShowSystemCursor(bool show) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// Returns a copy of the previous procedure, or an empty one for an unknown window; the record gets
// a new shared pointer, so a call already running keeps the old procedure.
WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return {};
  WindowProcedure previous = *record->procedure;
  record->procedure = std::make_shared<const WindowProcedure>(std::move(procedure));
  return previous;
}

// When the ring is empty while the program is in the background with windows and video up, it
// waits up to kInactiveWaitMs for one SDL event instead of returning at once. With remove false
// the message stays at the front.
bool PeekAppMessage(Message* message, bool remove) {
  PumpSystemEvents();
  WindowSystem& system = System();
  MessageRing& queue = system.queue;
  if (!queue.Front(message)) {
    // The scheduler spins through its ticks; in the background they have no frame to show,
    // and no present waits for the display.
    if (system.active || system.windows.empty() || !SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, int(kInactiveWaitMs)) == 1) Route(event);
    PumpSystemEvents();
    if (!queue.Front(message)) return false;
  }
  if (remove) queue.Pop();
  return true;
}

// Window 0 is accepted, e.g. for WM_QUIT; an unknown non-zero handle is refused.
bool PostAppMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                    std::intptr_t lParam) {
  if (window != 0 && Find(window) == nullptr) return false;
  Post(window, message, wParam, lParam);
  return true;
}

// The exit code is sign-extended into wParam, so reading it back through intptr_t restores
// negative codes.
void PostQuitMessage(int exitCode) { Post(0, WM_QUIT, std::uintptr_t(std::intptr_t(exitCode))); }

// Returns 0 for an unknown window or an empty procedure. The shared pointer copy keeps the
// procedure alive even if the call replaces it or destroys the window, which erases the record.
LResult SendAppMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam) {
  const WindowRecord* record = Find(window);
  if (record == nullptr || !*record->procedure) return 0;
  const Procedure procedure = record->procedure;
  return (*procedure)({window, message, wParam, lParam});
}

LResult DispatchAppMessage(const Message& message) {
  return SendAppMessage(message.window, message.message, message.wParam, message.lParam);
}

// The low four bits of a system command are masked off before comparing; a close command goes
// through WM_CLOSE, and that destroys the window. Every message yields 0.
LResult DefWindowProc(const Message& message) {
  switch (message.message) {
    case WM_CLOSE:
      DestroyAppWindow(message.window);
      return 0;
    case WM_SYSCOMMAND:
      if ((message.wParam & 0xFFF0) == SC_CLOSE) {
        SendAppMessage(message.window, WM_CLOSE, 0, 0);
      } else if ((message.wParam & 0xFFF0) == SC_MINIMIZE) {
        if (SDL_Window* sdl = SdlWindowOf(message.window)) SDL_MinimizeWindow(sdl);
      }
      return 0;
    case WM_SETCURSOR:
      ShowSystemCursor(true);
      return 0;
    default:
      return 0;
  }
}

namespace {
// Called at the start of each PumpSystemEvents, before SDL's events.
std::function<void()> g_ExtraEventSource;
}  // namespace

void SetExtraEventSource(std::function<void()> source) { g_ExtraEventSource = std::move(source); }

// Drains SDL's queue in batches of 32 until none are left; routing may post messages but does not
// call window procedures.
void PumpSystemEvents() {
  if (g_ExtraEventSource) {
    // The source may pump in turn (its messages reach window procedures): a copy keeps it
    // alive while it runs, even when it removes itself.
    const std::function<void()> source = g_ExtraEventSource;
    source();
  }
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_PumpEvents();
  SDL_Event events[32];
  int count;
  while ((count = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
    for (int i = 0; i < count; ++i) Route(events[i]);
  }
}

// Discards pending SDL events and queued messages and marks the program inactive without sending
// deactivation messages, so the next focus gain activates it again.
void ResetMessageQueue() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  System().queue.Clear();
  System().active = false;
}

}  // namespace platform
