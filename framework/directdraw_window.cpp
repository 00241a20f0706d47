/*
 * Opens the display window and runs its input and presentation. Open chooses full screen or
 * windowed, a flip chain or a separate back buffer shown by blit, and optionally a 3D device with
 * a depth buffer and a viewport; it also opens the keyboard and the mouse. All display objects
 * live in one DisplayState, reached through Display() and never freed, and BackBuffer and
 * DepthBuffer wrap its surfaces. DXDispatch reads the input devices into the input layer's globals
 * and pumps the window messages, ending the application on quit. Flip shows each frame and
 * restores lost surfaces a bounded number of times; WindowProc and OnActivateApp reacquire devices
 * and restore surfaces as the application gains or loses focus.
 */
#include "framework/directdraw_window.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/application.h"
#include "framework/directx_errors.h"
#include "framework/directx_layer.h"
#include "framework/input.h"
#include "framework/key_press.h"
#include "framework/pixel_buffer.h"
#include "platform/display/directx_results.h"
#include "platform/picture/png_writer.h"

using namespace platform;
using namespace DisplayFlag;

namespace {

// Each failure throws with one of these labels, so the exception names the operation.
constexpr const char* kOpenLabel = "CDirectDrawWindow::Open";
constexpr const char* kFlipLabel = "CDirectDrawWindow::Flip";
constexpr const char* kClearLabel = "CDirectDrawWindow::Clear";
constexpr const char* kZBufferLabel = "CDirectDrawWindow::CreateZBuffer";
constexpr const char* kDeviceLabel = "CDirectDrawWindow::CreateD3DDevice";
constexpr const char* kViewportLabel = "CDirectDrawWindow::CreateViewport";
constexpr const char* kKeyboardLabel = "DXDispatch, keyboard handling";
constexpr const char* kMouseLabel = "DXDispatch, mouse handling";

// Conditions that the system clears on its own are waited for a bounded number of times; past
// that the tick (or the frame, or the activation) goes on without them.
constexpr int kReacquireAttempts = 4;
constexpr int kBusyFlipAttempts = 1000;
constexpr int kRestoreAttempts = 4;
constexpr int kCooperativeLevelPolls = 1000;

// At most 256 buffered keyboard events are taken in a read; OpenKeyboard gives the device the same
// buffer size.
constexpr std::uint32_t kKeyboardEvents = 256;
constexpr std::uint32_t kZBufferlessHsr = 0x8000;  // triangle raster caps: no depth buffer needed

// The keyboard and the mouse are held here with the surfaces, so ResetDisplayWindow drops them all
// in one assignment.
struct DisplayState {
  std::shared_ptr<IPrimarySurface> primary;
  std::shared_ptr<IDirectDrawSurface> backSurface;
  std::shared_ptr<IDirectDrawSurface> depthSurface;
  std::unique_ptr<CDirectInputDevice> keyboard;
  std::unique_ptr<CDirectInputDevice> mouse;
  // Kept so that ReadMouse reports the buttons only when the device's state changes.
  std::uint32_t mouseButtons = 0;  // the mouse device's buttons at its last read
};

// Never destroyed: the layer's last shut-down reaches the surfaces through CurrentWindow while
// the process ends, in whatever order the other static objects go.
DisplayState& Display() {
  static DisplayState* state = new DisplayState;
  return *state;
}

void Check(HResult result, const char* label) {
  if (Failed(result)) ThrowDirectDrawError(label, result);
}

IDisplayDriver& DirectDraw() {
  IDisplayDriver* driver = CDirectDraw::GetInterface();
  if (driver == nullptr) ThrowDirectDrawError(kOpenLabel, DDERR_NOTINITIALIZED);
  return *driver;
}

std::uint32_t DeviceMemory() {
  const Direct3DDeviceRecord* device = CDirect3D::GetDevice();
  // A hardware device gets video memory; a software device, or no device, gets system memory.
  return device && device->IsHardware() ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
}

std::shared_ptr<IPrimarySurface> MakePrimary(std::uint32_t caps, std::uint32_t backBuffers,
                                             HResult* result) {
  std::shared_ptr<IPrimarySurface> primary;
  *result =
      DirectDraw().CreatePrimarySurface({DDSCAPS_PRIMARYSURFACE | caps, backBuffers}, &primary);
  // A success that hands back no object becomes a generic failure, so Check throws instead of
  // leaving a null primary in use.
  if (!Failed(*result) && !primary) *result = DDERR_GENERIC;
  return primary;
}

void OpenPrimary(std::uint32_t caps, std::uint32_t backBuffers) {
  HResult result;
  // The result is stored before Check, so a failure leaves a null primary in the state when the
  // throw happens.
  Display().primary = MakePrimary(caps, backBuffers, &result);
  Check(result, kOpenLabel);
}

// The flip chain's back buffer, wrapped in BackBuffer.
void TakeAttachedBackBuffer() {
  std::shared_ptr<IDirectDrawSurface> back;
  HResult result = Display().primary->GetBackBuffer(&back);
  // A success with no back buffer is reported as not attached, so it throws.
  if (!Failed(result) && !back) result = DDERR_SURFACENOTATTACHED;
  Check(result, kOpenLabel);
  Display().backSurface = std::move(back);
  // BackBuffer only wraps the surface; backSurface holds the reference that keeps it alive.
  BackBuffer.Initialize(Display().backSurface.get());
}

// A back buffer of its own, in the display format whatever the desktop's, wrapped in BackBuffer.
void MakeSeparateBackBuffer(std::int32_t width, std::int32_t height, const CPixelFormat& format,
                            std::uint32_t caps) {
  DDSurfaceDesc desc;
  desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.caps.caps = DDSCAPS_OFFSCREENPLAIN | caps;
  desc.width = std::uint32_t(width);
  desc.height = std::uint32_t(height);
  desc.pixelFormat = ToDDPixelFormat(format);
  std::shared_ptr<IDirectDrawSurface> back;
  HResult result = SurfaceSystem().CreateSurface(desc, &back);
  if (!Failed(result) && !back) result = DDERR_GENERIC;
  Check(result, kOpenLabel);
  Display().backSurface = std::move(back);
  BackBuffer.Initialize(Display().backSurface.get());
}

// Reads a device, acquiring it again while the system reports it lost.
template <class Read>
HResult ReadDevice(CDirectInputDevice& device, Read read) {
  HResult result = read();
  // A lost or unacquired device is acquired again up to 4 times, which makes at most 5 reads.
  for (int attempt = 0;
       attempt < kReacquireAttempts && (result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED);
       ++attempt) {
    device.GetInterface()->Acquire();
    result = read();
  }
  return result;
}

bool StillLost(HResult result) { return result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED; }

void ReadKeyboard(CDirectInputDevice& keyboard) {
  DIDeviceObjectData records[kKeyboardEvents];
  std::uint32_t count = 0;
  const HResult result = ReadDevice(keyboard, [&] {
    // The count is set back to the capacity before each read, because the read replaces it with
    // the number of records it returned.
    count = kKeyboardEvents;
    return keyboard.GetInterface()->GetDeviceData(records, &count);
  });
  if (StillLost(result)) return;  // the system keeps the keyboard; try again next tick
  if (Failed(result)) ThrowDirectInputError(kKeyboardLabel, result);
  CKeyEvent event;
  // min keeps the loop inside the array even if the count comes back above the capacity.
  for (std::uint32_t i = 0; i < std::min(count, kKeyboardEvents); ++i) {
    const DIDeviceObjectData& record = records[i];
    // Only offsets 0 to 255 are stored in KeyState.
    if (record.ofs > 255) continue;
    // Any non-zero data marks the key as down in KeyState; press or release is then decided by bit
    // 0x80.
    KeyState[record.ofs] = record.data != 0 ? 1 : 0;
    LastKey = std::int32_t(record.ofs);
    if (record.data & 0x80) {
      NoteKeyPress(std::int32_t(record.ofs));
      // The event goes out as it was made here; the key is in LastKey and KeyState.
      KeyPressCallback.Invoke(&event);
    } else {
      KeyReleaseCallback.Invoke(&event);
    }
  }
}

// position + movement x factor (truncated towards zero), kept within [low, high].
std::int32_t MoveAxis(std::int32_t position, std::int32_t movement, float factor, std::int32_t low,
                      std::int32_t high) {
  const float step = float(movement) * factor;
  // For example a movement of 3 at factor 1.5 gives 4.5, and 4 is added. An infinite or NaN step
  // counts as 0, and the clamp keeps the 64-bit conversion defined.
  const double bounded = std::isfinite(step) ? std::clamp<double>(step, -4e9, 4e9) : 0.0;
  const std::int64_t moved = std::int64_t(position) + std::int64_t(bounded);
  // For example, position 638 plus 4 with a high bound of 639 gives 639.
  return std::int32_t(std::max<std::int64_t>(low, std::min<std::int64_t>(moved, high)));
}

void ReadMouse(CDirectInputDevice& mouse, std::uint32_t& deviceButtons) {
  DIMouseState state;
  const HResult result = ReadDevice(mouse, [&] {
    state = DIMouseState{};
    return mouse.GetInterface()->GetDeviceState(&state);
  });
  if (StillLost(result)) {
    MouseDelta = {};  // no movement was read this tick
    return;
  }
  if (Failed(result)) ThrowDirectInputError(kMouseLabel, result);
  MouseDelta = {state.x, state.y};
  MousePosition.x =
      MoveAxis(MousePosition.x, state.x, MouseSensitivity.x, MouseBounds.minX, MouseBounds.maxX);
  MousePosition.y =
      MoveAxis(MousePosition.y, state.y, MouseSensitivity.y, MouseBounds.minY, MouseBounds.maxY);
  std::uint32_t buttons = 0;
  for (int i = 0; i < 4; ++i) {
    // Button i sets bit i when byte i has its high bit set; left and right held give 0b11, that is
    // 3.
    if (state.buttons[i] & 0x80) buttons |= 1u << i;
  }
  // Like the keys, the buttons change only when the device's do: a replayed press stays until
  // the game's next input step has seen it.
  if (buttons != deviceButtons) SetMouseButtons(buttons);
  deviceButtons = buttons;
}

// The first input device of a type, or null.
const InputDeviceRecord* FindInputDevice(std::uint32_t type) {
  for (auto it = CDirectInput::DriverBegin(); it != CDirectInput::DriverEnd(); ++it) {
    // Only the low byte of devType names the device type.
    if ((it->devType & 0xff) == type) return &*it;
  }
  return nullptr;
}

}  // namespace

CDirectDrawWindow* CurrentWindow = nullptr;
// Both buffers are allocated once and never deleted, so they outlive the other static objects.
CDirectDrawSurface& BackBuffer = *new CDirectDrawSurface;
CDirectDrawSurface& DepthBuffer = *new CDirectDrawSurface;
CCallbackHolder<CDirectDrawWindow*> DisplayRestoreCallback;

// Whichever window was made last is current; the destructor clears CurrentWindow only if it still
// points at this window.
CDirectDrawWindow::CDirectDrawWindow() { CurrentWindow = this; }

CDirectDrawWindow::~CDirectDrawWindow() {
  // The slot is cleared first, so messages that arrive during shutdown find no display window.
  if (m_Window) SetWindowSlot(m_Window, kWindowSlotDisplay, nullptr);
  ShutdownDirectX();
  if (CurrentWindow == this) CurrentWindow = nullptr;
}

void CDirectDrawWindow::Open(std::int32_t width, std::int32_t height,
                             const CPixelFormat& displayFormat, std::uint32_t flags,
                             const CPixelFormat& depthFormat, const char* title) {
  // m_Opening stays true for the whole of Open, and the guard resets it when Open throws. While it
  // is set, OnActivateApp and DXDispatch leave the devices alone.
  m_Opening = true;
  m_WholeScreen = false;
  struct Opening {
    bool& flag;
    ~Opening() { flag = false; }
  } opening{m_Opening};

  const DriverRecord* driver = CDirectDraw::GetDriver();
  // A driver that cannot render into a window forces full screen, and without a selected 3D device
  // the 3D flag is dropped.
  if (driver && !(driver->m_HardwareCaps.caps2 & DDCAPS2_CANRENDERWINDOWED)) flags |= kFullScreen;
  if (!CDirect3D::GetDevice()) flags &= ~kDirect3D;

  CMSWindowBase::Open(width, height, displayFormat, flags, &CDirectDrawWindow::WindowProc,
                      &DXDispatch, title);
  SetWindowSlot(m_Window, kWindowSlotDisplay, this);
  OpenKeyboard(flags);
  OpenMouse(flags);
  // The mouse stays within the pixels of the window; a width of 640 gives x from 0 to 639.
  MouseBounds = {0, width - 1, 0, height - 1};

  const bool direct3D = flags & kDirect3D;
  const std::uint32_t memory = DeviceMemory();
  if (flags & kFullScreen) {
    // Exclusive full-screen cooperation is set before the display mode is changed.
    Check(DirectDraw().SetCooperativeLevel(m_Window,
                                           DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT),
          kOpenLabel);
    Check(DirectDraw().SetDisplayMode(std::uint32_t(width), std::uint32_t(height),
                                      displayFormat.m_BitsPerPixel, 0),
          kOpenLabel);
    const std::uint32_t chain = DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    if (direct3D) {
      // The order matters here: the depth buffer attaches to the back surface, the device is made
      // on that surface, and the viewport is added to the device.
      OpenPrimary(chain | DDSCAPS_3DDEVICE | memory, 1);
      TakeAttachedBackBuffer();
      CreateZBuffer(width, height, depthFormat);
      CreateD3DDevice();
      CreateViewport(width, height);
    } else if (flags & kPresentByBlit) {
      // From here on the window presents like a windowed one, onto the whole screen.
      m_Flags = kPresentByBlit;
      m_WholeScreen = true;
      OpenPrimary(0, 0);
      MakeSeparateBackBuffer(width, height, displayFormat, DDSCAPS_SYSTEMMEMORY);
    } else {
      HResult result;
      Display().primary = MakePrimary(chain, 2, &result);  // triple buffering when it can
      // If triple buffering fails, double buffering is tried next.
      if (Failed(result)) Display().primary = MakePrimary(chain, 1, &result);
      if (Failed(result)) {
        // No flip chain at all: present by blit rather than fail on a missing back buffer.
        m_Flags = kPresentByBlit;
        m_WholeScreen = true;
        OpenPrimary(0, 0);
        MakeSeparateBackBuffer(width, height, displayFormat, DDSCAPS_SYSTEMMEMORY);
      } else {
        TakeAttachedBackBuffer();
      }
    }
  } else {
    Check(DirectDraw().SetCooperativeLevel(m_Window, DDSCL_NORMAL), kOpenLabel);
    if (direct3D) {
      OpenPrimary(DDSCAPS_3DDEVICE | memory, 0);
      MakeSeparateBackBuffer(width, height, displayFormat, DDSCAPS_3DDEVICE | memory);
      CreateZBuffer(width, height, depthFormat);
      CreateD3DDevice();
      CreateViewport(width, height);
    } else {
      OpenPrimary(0, 0);
      MakeSeparateBackBuffer(width, height, displayFormat, DDSCAPS_SYSTEMMEMORY);
    }
    // The clipper restricts the blits onto the primary to the window's visible part of the screen.
    AttachClipper();
  }
  m_Opening = false;
  // Runs after m_Opening is cleared and paints the first picture black.
  Clear(0, false);
}

void CDirectDrawWindow::CreateZBuffer(std::int32_t width, std::int32_t height,
                                      const CPixelFormat& depthFormat) {
  const Direct3DDeviceRecord* device = CDirect3D::GetDevice();
  if (device == nullptr) return;
  // A format with neither depth nor stencil bits gets no depth buffer.
  if (!depthFormat.Has(PixelFormatFlag::kDepth) && !depthFormat.Has(PixelFormatFlag::kStencil)) {
    return;
  }
  const D3DDeviceDesc& description = device->IsHardware() ? device->m_Hardware : device->m_Software;
  // The device removes hidden surfaces without a depth buffer, so none is made.
  if (description.triCaps.rasterCaps & kZBufferlessHsr) return;

  DDSurfaceDesc desc;
  desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.caps.caps = DDSCAPS_ZBUFFER | DeviceMemory();
  desc.width = std::uint32_t(width);
  desc.height = std::uint32_t(height);
  desc.pixelFormat = ToDDPixelFormat(depthFormat);
  std::shared_ptr<IDirectDrawSurface> depth;
  HResult result = SurfaceSystem().CreateSurface(desc, &depth);
  if (!Failed(result) && !depth) result = DDERR_GENERIC;
  Check(result, kZBufferLabel);
  // The state takes its reference before the attach, so a throw there still leaves the surface
  // held.
  Display().depthSurface = depth;
  IDisplayDriver* driver = CDirectDraw::GetInterface();
  Check(
      driver ? driver->AttachDepthBuffer(Display().backSurface.get(), depth) : DDERR_NOTINITIALIZED,
      kZBufferLabel);
  DepthBuffer.Initialize(depth.get());
}

void CDirectDrawWindow::CreateD3DDevice() {
  IDirect3DSystem* direct3D = CDirect3D::GetInterface();
  const Direct3DDeviceRecord* record = CDirect3D::GetDevice();
  std::shared_ptr<IDirect3DDevice> device;
  HResult result = DDERR_NOTINITIALIZED;
  if (direct3D && record) {
    result = direct3D->CreateDevice(record->m_Guid, Display().backSurface.get(), &device);
    if (!Failed(result) && !device) result = DDERR_GENERIC;
  }
  Check(result, kDeviceLabel);
  CDirect3DDevice::Set(device);
  // The cached texture formats are emptied first, then refilled from the new device's enumeration.
  CDirect3DDevice::ClearTextureFormats();
  Check(device->EnumTextureFormats(&CDirect3DDevice::AppendTextureFormat), kDeviceLabel);
}

void CDirectDrawWindow::CreateViewport(std::int32_t width, std::int32_t height) {
  D3DViewport2& record = CDirect3DViewport::Record();
  record = D3DViewport2{};
  record.width = std::uint32_t(width);
  record.height = std::uint32_t(height);
  // The record is reset, sized to the window and given the whole clip volume before any viewport
  // exists.
  CDirect3DViewport::SetWholeClipVolume(record);

  IDirect3DSystem* direct3D = CDirect3D::GetInterface();
  IDirect3DDevice* device = CDirect3DDevice::GetInterface();
  std::shared_ptr<IDirect3DViewport> viewport;
  HResult result = DDERR_NOTINITIALIZED;
  if (direct3D && device) {
    result = direct3D->CreateViewport(&viewport);
    if (!Failed(result) && !viewport) result = DDERR_GENERIC;
  }
  Check(result, kViewportLabel);
  CDirect3DViewport::Set(viewport);
  // Steps run in order: add to the device, make current, then load the record; each failure
  // throws.
  Check(device->AddViewport(viewport.get()), kViewportLabel);
  Check(device->SetCurrentViewport(viewport.get()), kViewportLabel);
  Check(viewport->SetViewport2(record), kViewportLabel);
}

void CDirectDrawWindow::AttachClipper() {
  std::shared_ptr<IClipper> clipper;
  HResult result = DirectDraw().CreateClipper(&clipper);
  if (!Failed(result) && !clipper) result = DDERR_GENERIC;
  Check(result, kOpenLabel);
  Check(clipper->SetWindow(m_Window), kOpenLabel);
  Check(Display().primary->SetClipper(clipper), kOpenLabel);
}

void CDirectDrawWindow::OpenKeyboard(std::uint32_t flags) {
  DisplayState& display = Display();
  // A keyboard that is already open is kept; a second Open does not make another.
  if (display.keyboard) return;
  const InputDeviceRecord* record = FindInputDevice(DIDEVTYPE_KEYBOARD);
  if (record == nullptr) return;  // no keyboard: the key state stays as it is
  auto keyboard = std::make_unique<CDirectInputDevice>();
  keyboard->Driver(*record);
  IInputDevice* device = keyboard->GetInterface();
  device->SetDataFormat(InputDataFormat::kKeyboard);
  device->SetCooperativeLevel(m_Window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
  device->SetBufferSize(kKeyboardEvents);
  // Acquire's result is not checked here; if the device is not acquired, ReadDevice acquires it
  // again on the next read.
  device->Acquire();
  display.keyboard = std::move(keyboard);
  SetKeyMode(1);
}

void CDirectDrawWindow::OpenMouse(std::uint32_t flags) {
  DisplayState& display = Display();
  if (display.mouse) return;
  const InputDeviceRecord* record = FindInputDevice(DIDEVTYPE_MOUSE);
  if (record == nullptr) return;
  auto mouse = std::make_unique<CDirectInputDevice>();
  mouse->Driver(*record);
  IInputDevice* device = mouse->GetInterface();
  device->SetDataFormat(InputDataFormat::kMouse);
  device->SetCooperativeLevel(
      m_Window, DISCL_FOREGROUND | ((flags & kSharedMouse) ? DISCL_NONEXCLUSIVE : DISCL_EXCLUSIVE));
  device->Acquire();
  display.mouse = std::move(mouse);
  // Starting from no buttons, the first read reports any button that is already held.
  display.mouseButtons = 0;
}

void CDirectDrawWindow::Flip() {
  DisplayState& display = Display();
  // A minimised window, or one without surfaces, shows nothing and returns.
  if (m_Minimised || !display.primary || !display.backSurface) return;
  for (int attempt = 0; attempt < kRestoreAttempts; ++attempt) {
    HResult result;
    // Only a full-screen flip chain flips; every other mode presents by blit.
    if ((m_Flags & kFullScreen) && !(m_Flags & kPresentByBlit)) {
      result = display.primary->Flip(DDFLIP_WAIT);
      for (int busy = 1; result == DDERR_SURFACEBUSY && busy < kBusyFlipAttempts; ++busy) {
        result = display.primary->Flip(DDFLIP_WAIT);
      }
      if (result == DDERR_SURFACEBUSY) return;  // this frame is not shown
      Check(result, kFlipLabel);
      return;
    }
    // A blit is no flip: it waits for the vertical blank itself, so an idle game does not show
    // frames faster than the display does.
    if (attempt == 0) DirectDraw().WaitForVerticalBlank();
    // The client area in full screen is the desktop's size, not the mode's.
    if ((m_Flags & kFullScreen) || m_WholeScreen) {
      // A full-screen or whole-screen window blits the back buffer onto the whole primary.
      result = display.primary->Blt(nullptr, display.backSurface.get(), nullptr, DDBLT_WAIT);
    } else {
      // A windowed blit targets the client rectangle that the window updates on WM_MOVE and
      // WM_SIZE.
      const Rect client{m_ClientRect.left, m_ClientRect.top, m_ClientRect.right,
                        m_ClientRect.bottom};
      result = display.primary->Blt(&client, display.backSurface.get(), nullptr, DDBLT_WAIT);
    }
    if (result != DDERR_SURFACELOST) {
      Check(result, kFlipLabel);
      return;
    }
    // A lost surface is restored and the present is tried again, up to 4 times in all.
    RestoreAllSurfaces();
  }
  // Still lost: this frame is not shown; the next one tries again.
}

void CDirectDrawWindow::Clear(std::uint32_t colour, bool depthOnly) {
  IDirect3DViewport* viewport = CDirect3DViewport::GetInterface();
  if (viewport == nullptr) {
    // Without a 3D viewport, only the back buffer is filled with the colour.
    BackBuffer.Clear(colour);
    return;
  }
  const D3DViewport2& record = CDirect3DViewport::Record();
  const Rect area{std::int32_t(record.x), std::int32_t(record.y),
                  std::int32_t(record.x + record.width + 1),
                  std::int32_t(record.y + record.height + 1)};
  const bool depth = Display().depthSurface != nullptr;
  std::uint32_t what = depthOnly ? 0 : D3DCLEAR_TARGET;
  if (depth) what |= D3DCLEAR_ZBUFFER;
  // A depth-only clear without a depth surface has nothing to clear.
  if (what == 0) return;
  // Depth is cleared to 1.0 and stencil to 0.
  Check(viewport->Clear2(1, &area, what, colour, 1.0f, 0), kClearLabel);
}

bool CDirectDrawWindow::CanDraw() {
  IDisplayDriver* driver = CDirectDraw::GetInterface();
  // Drawing is allowed only while the window is active and the cooperative-level test does not
  // fail.
  return m_Active && driver && !Failed(driver->TestCooperativeLevel());
}

HResult CDirectDrawWindow::RestoreAllSurfaces() {
  IDisplayDriver* driver = CDirectDraw::GetInterface();
  return driver ? driver->RestoreAllSurfaces() : DDERR_NOTINITIALIZED;
}

void CDirectDrawWindow::ReleaseSurfaces() {
  // The wrappers are detached before the references they point at are dropped.
  BackBuffer.Destroy();
  DepthBuffer.Destroy();
  DisplayState& display = Display();
  display.backSurface.reset();
  display.depthSurface.reset();
  display.primary.reset();
}

void CDirectDrawWindow::OnActivateApp(bool active) {
  DisplayState& display = Display();
  if (active) {
    // Activation during Open is ignored; Open sets the devices up itself.
    if (m_Opening) return;
    if (display.keyboard) display.keyboard->GetInterface()->Acquire();
    if (display.mouse) display.mouse->GetInterface()->Acquire();
    IDisplayDriver* driver = CDirectDraw::GetInterface();
    if (driver == nullptr) return;
    const bool fullScreen = m_Flags & kFullScreen;
    // Full screen waits while the exclusive mode is not yet back; a window waits while another
    // program holds it. Both wait for at most 1000 polls.
    const HResult waiting = fullScreen ? DDERR_NOEXCLUSIVEMODE : DDERR_EXCLUSIVEMODEALREADYSET;
    HResult result = driver->TestCooperativeLevel();
    for (int poll = 1; result == waiting && poll < kCooperativeLevelPolls; ++poll) {
      result = driver->TestCooperativeLevel();
    }
    if (Failed(result)) return;
    // The restore's result is not checked. The callback runs on gaining and on losing focus, with
    // this window as its argument.
    RestoreAllSurfaces();
    DisplayRestoreCallback.Invoke(this);
    if (fullScreen) Clear(0, false);
  } else {
    if (m_Opening) return;
    if (display.keyboard) display.keyboard->GetInterface()->Unacquire();
    if (display.mouse) display.mouse->GetInterface()->Unacquire();
    DisplayRestoreCallback.Invoke(this);
  }
}

LResult CDirectDrawWindow::WindowProc(const Message& message) {
  // Either slot can be null before Open sets it or after the destructor clears it, so each case
  // checks the one it uses.
  auto* base = static_cast<CMSWindowBase*>(GetWindowSlot(message.window, kWindowSlotBase));
  auto* window = static_cast<CDirectDrawWindow*>(GetWindowSlot(message.window, kWindowSlotDisplay));
  switch (message.message) {
    case WM_DESTROY:
      // The quit message reaches DXDispatch, which ends the application.
      PostQuitMessage(0);
      return 0;
    case WM_MOVE:
    case WM_SIZE:
      if (base == nullptr) return 0;
      if (message.message == WM_SIZE) {
        if (message.wParam == SIZE_MINIMIZED) {
          base->SetMinimised(true);
        } else if (message.wParam == SIZE_RESTORED || message.wParam == SIZE_MAXIMIZED) {
          base->SetMinimised(false);
        }
      }
      base->UpdateClientRect();
      return 0;
    case WM_ACTIVATE:
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
      return 0;
    case WM_PAINT:
      if (window == nullptr) return 0;
      // A windowed paint shows the back buffer again.
      if (!(window->GetFlags() & kFullScreen)) window->Flip();
      DefWindowProc(message);
      return 0;
    case WM_ERASEBKGND:
      // Answering 1 tells the system the background is done, so it does not paint over the frame.
      return 1;
    case WM_ACTIVATEAPP: {
      if (base == nullptr) return 0;
      const bool active = message.wParam != 0;
      // A repeated activation message with the same state changes nothing.
      if (base->IsActive() == active) return 0;
      base->SetActive(active);
      if (window) window->OnActivateApp(active);
      return 0;
    }
    case WM_SETCURSOR:
      if (base && base->IsActive()) ShowSystemCursor(false);
      return 0;
    case WM_GETMINMAXINFO: {
      if (base == nullptr || base->IsMinimised() || message.lParam == 0) {
        return DefWindowProc(message);
      }
      // The window keeps its size.
      const ScreenRect frame = GetWindowFrameRect(message.window);
      const Point size{frame.Width(), frame.Height()};
      auto* info = reinterpret_cast<MinMaxInfo*>(message.lParam);
      info->maxSize = info->minTrackSize = info->maxTrackSize = size;
      return 0;
    }
    case WM_DISPLAYCHANGE: {
      if (window == nullptr || (window->GetFlags() & kFullScreen)) return 0;
      IDisplayDriver* driver = CDirectDraw::GetInterface();
      // When the desktop mode changes under a window, the cooperative test reports a wrong mode
      // and the window presents again.
      if (driver && driver->TestCooperativeLevel() == DDERR_WRONGMODE) window->Flip();
      return 0;
    }
    case WM_SYSCOMMAND: {
      // The low four bits of the command are masked off. The screen saver and monitor power-off
      // are refused by returning without the default handling.
      const std::uintptr_t command = message.wParam & 0xFFF0;
      if (command == SC_SCREENSAVE || command == SC_MONITORPOWER) return 0;
      return DefWindowProc(message);
    }
    default:
      return DefWindowProc(message);
  }
}

void DXDispatch(CTask*) {
  CDirectDrawWindow* window = CurrentWindow;
  ForgetKeyPresses();
  // Input is read only while the window is active and not opening, but messages are pumped on
  // every call.
  if (window && window->IsActive() && !window->IsOpening()) {
    DisplayState& display = Display();
    if (display.keyboard && display.keyboard->GetInterface()) ReadKeyboard(*display.keyboard);
    if (display.mouse && display.mouse->GetInterface()) {
      ReadMouse(*display.mouse, display.mouseButtons);
    }
  }
  Message message;
  while (PeekAppMessage(&message, true)) {
    // ExitApplication runs the exit callback and ends the process; it does not return here.
    if (message.message == WM_QUIT) CApplication().ExitApplication(0);
    DispatchAppMessage(message);
  }
}

bool WriteBackBufferPng(const std::string& path) {
  // An uninitialised back buffer has pitch 0; then nothing is written and the answer is false.
  if (BackBuffer.m_Pitch == 0) return false;
  // The lock lasts for the whole function, so m_Pixels stays valid through WritePng.
  CPixelBufferLock lock(BackBuffer, PixelBufferFlag::kLockedSource);
  const CPixelFormat& format = BackBuffer.m_Format;
  PngSource source;
  source.pixels = BackBuffer.m_Pixels;
  source.width = std::int32_t(BackBuffer.m_Width);
  source.height = std::int32_t(BackBuffer.m_Height);
  source.bytesPerPixel = BackBuffer.BytesPerPixel();
  // The pitch is held in pixels and the writer wants bytes: 640 pixels at 4 bytes give 2560.
  source.pitch = BackBuffer.m_Pitch * std::int32_t(source.bytesPerPixel);
  source.redMask = format.m_RedMask;
  source.greenMask = format.m_GreenMask;
  source.blueMask = format.m_BlueMask;
  return WritePng(path, source);
}

void ResetDisplayWindow() {
  // The wrappers are destroyed before the state that holds their surfaces is replaced.
  BackBuffer.Destroy();
  DepthBuffer.Destroy();
  // A fresh DisplayState drops the surfaces and the input devices together.
  Display() = DisplayState{};
  DisplayRestoreCallback.Clear();
  WindowTask().Stop();
}
