// The player's own window: PlayInWindow, the window bitmap of output mode 1 and the display
// thread that shows each presented frame, through the display library or the bitmap.
#include <cstring>
#include <exception>
#include <string>

#include "framework/directdraw_surface.h"
#include "framework/pixel_format.h"
#include "media/hnm/dd_library.h"
#include "media/hnm/hnm_player.h"
#include "platform/display/directx_system.h"
#include "platform/display/window_system.h"

namespace {

// Window handles travel through void* parameters; going through uintptr_t keeps the round trip
// with PointerOf exact.
platform::WindowHandle HandleOf(const void* window) {
  return static_cast<platform::WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

void* PointerOf(platform::WindowHandle window) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
}

// The slot count that PlayInWindow passes to Play.
constexpr std::int32_t kWindowSlots = 16;

}  // namespace

// The picture's rows as the player writes them, and a screen on the window to show them.
struct HnmWindowBitmap {
  // Sized to width × height × bytes per pixel, and only ever written packed.
  std::vector<std::uint8_t> m_Pixels;  // top-down rows, no padding
  std::int32_t m_Width = 0;
  std::int32_t m_Height = 0;
  std::int32_t m_BytesPerPixel = 0;
  platform::WindowHandle m_Window = 0;
  // True only when exclusive full screen and the display mode both succeeded; the deleter then
  // gives the display back.
  bool m_ModeChanged = false;
  std::shared_ptr<platform::IDisplayDriver> m_Driver;
  std::shared_ptr<platform::IPrimarySurface> m_Primary;
  std::shared_ptr<platform::IClipper> m_Clipper;
  std::shared_ptr<platform::IDirectDrawSurface> m_Staging;
};

// The cooperative level is reset only while the window still exists and a driver was created. The
// bitmap is then deleted, which releases its shared display objects.
void HnmWindowBitmapDeleter::operator()(HnmWindowBitmap* bitmap) const {
  // The display goes back to the desktop's mode with the screen.
  if (bitmap->m_ModeChanged && bitmap->m_Driver && platform::IsWindow(bitmap->m_Window)) {
    bitmap->m_Driver->SetCooperativeLevel(bitmap->m_Window, platform::DDSCL_NORMAL);
  }
  delete bitmap;
}

// Null when no window bitmap exists.
const std::uint8_t* CHnmPlayer::GetWindowBitmapPixels() const {
  return m_WindowBitmap ? m_WindowBitmap->m_Pixels.data() : nullptr;
}

// Forces a pixel type the bitmap can hold: none becomes 32-bit and 565 becomes 555. SetPixelFormat
// then reallocates the player's buffers. The bitmap is assembled in a unique_ptr, so every early
// kHnmWindow return frees it, and restores the display mode if it was changed. Only full success
// points m_Target at its pixels and hands ownership to the player.
std::int32_t CHnmPlayer::CreateWindowBitmap(void* window) {
  const platform::WindowHandle handle = HandleOf(window);
  if (!platform::IsWindow(handle)) return kHnmWindow;
  // The bitmap holds real pixels: a movie opened without a pixel type gets 32-bit ones, and
  // 16-bit bitmaps are 5:5:5.
  std::int32_t type = hnm::PixelTypeOfGreenBits(m_Layout.m_GreenBits);
  if (m_BytesPerPixel == 0) type = hnm::kPixel32;
  if (type == hnm::kPixel565) type = hnm::kPixel555;
  const std::int32_t error = SetPixelFormat(type);
  if (error != kHnmOk) return error;

  auto bitmap = std::unique_ptr<HnmWindowBitmap, HnmWindowBitmapDeleter>(new HnmWindowBitmap);
  bitmap->m_Width = m_OutputWidth;
  bitmap->m_Height = m_OutputHeight;
  bitmap->m_BytesPerPixel = m_BytesPerPixel;
  bitmap->m_Window = handle;
  // 2-byte pixels use R5G5B5; every other size uses X8R8G8B8.
  const CPixelFormat format(m_BytesPerPixel == 2 ? kPixelFormatR5G5B5 : kPixelFormatX8R8G8B8);
  try {
    bitmap->m_Pixels.assign(
        std::size_t(m_OutputWidth) * std::size_t(m_OutputHeight) * std::size_t(m_BytesPerPixel), 0);
  } catch (const std::bad_alloc&) {
    return kHnmWindow;
  }
  if (platform::Failed(platform::DirectXSystem().CreateDisplayDriver(nullptr, &bitmap->m_Driver)) ||
      !bitmap->m_Driver) {
    return kHnmWindow;
  }
  platform::IDisplayDriver& driver = *bitmap->m_Driver;
  // Full screen tries exclusive mode at the output size and bit depth. If either call fails, the
  // player falls back to windowed mode for good.
  if (!m_Windowed) {
    const bool changed = platform::Succeeded(driver.SetCooperativeLevel(
                             handle, platform::DDSCL_FULLSCREEN | platform::DDSCL_EXCLUSIVE)) &&
                         platform::Succeeded(driver.SetDisplayMode(
                             std::uint32_t(m_OutputWidth), std::uint32_t(m_OutputHeight),
                             format.m_BitsPerPixel == 32 ? 32 : 16, 0));
    bitmap->m_ModeChanged = changed;
    // Nothing to give back when the display kept its mode.
    if (!changed) m_Windowed = true;
  }
  if (m_Windowed && platform::Failed(driver.SetCooperativeLevel(handle, platform::DDSCL_NORMAL))) {
    return kHnmWindow;
  }
  // The clipper is bound to the window, so blits to the primary surface are clipped to it.
  if (platform::Failed(driver.CreatePrimarySurface({}, &bitmap->m_Primary)) ||
      platform::Failed(driver.CreateClipper(&bitmap->m_Clipper)) ||
      platform::Failed(bitmap->m_Clipper->SetWindow(handle)) ||
      platform::Failed(bitmap->m_Primary->SetClipper(bitmap->m_Clipper))) {
    return kHnmWindow;
  }
  platform::DDSurfaceDesc desc;
  desc.flags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT |
               platform::DDSD_PIXELFORMAT;
  // An off-screen system-memory surface at the output size and format, which ShowWindowBitmap
  // fills each frame.
  desc.caps.caps = platform::DDSCAPS_OFFSCREENPLAIN | platform::DDSCAPS_SYSTEMMEMORY;
  desc.width = std::uint32_t(m_OutputWidth);
  desc.height = std::uint32_t(m_OutputHeight);
  desc.pixelFormat = ToDDPixelFormat(format);
  if (platform::Failed(platform::SurfaceSystem().CreateSurface(desc, &bitmap->m_Staging)) ||
      !bitmap->m_Staging) {
    return kHnmWindow;
  }
  m_Target = bitmap->m_Pixels.data();
  m_WindowBitmap = std::move(bitmap);
  return kHnmOk;
}

// Rows are copied one by one because the staging surface's pitch may be wider than a packed row
// (800 pixels × 2 = 1600 bytes). A failed lock drops this frame. Full screen blits to the whole
// primary surface; windowed mode blits to the client area at the bitmap's size.
void CHnmPlayer::ShowWindowBitmap() {
  HnmWindowBitmap& bitmap = *m_WindowBitmap;
  platform::DDSurfaceDesc desc;
  if (platform::Failed(bitmap.m_Staging->Lock(nullptr, &desc, platform::DDLOCK_WAIT))) return;
  const std::size_t row = std::size_t(bitmap.m_Width) * std::size_t(bitmap.m_BytesPerPixel);
  for (std::int32_t y = 0; y < bitmap.m_Height; ++y) {
    std::memcpy(static_cast<std::uint8_t*>(desc.surface) + std::ptrdiff_t(y) * desc.pitch,
                bitmap.m_Pixels.data() + std::size_t(y) * row, row);
  }
  bitmap.m_Staging->Unlock();
  const platform::ScreenRect client = platform::GetClientScreenRect(bitmap.m_Window);
  const platform::Rect destination{client.left, client.top, client.left + bitmap.m_Width,
                                   client.top + bitmap.m_Height};
  bitmap.m_Primary->Blt(bitmap.m_ModeChanged ? nullptr : &destination, bitmap.m_Staging.get(),
                        nullptr, platform::DDBLT_WAIT);
}

void CHnmPlayer::CloseWindowOutput() {
  // m_Target is cleared only when it points into the bitmap, so a caller's memory target survives.
  if (m_WindowBitmap && m_Target == m_WindowBitmap->m_Pixels.data()) m_Target = nullptr;
  m_WindowBitmap.reset();
  m_LibraryTarget.reset();
  // The library's bitmap surface is deleted before the library is closed, and the library is
  // closed only when the player owns it.
  if (m_LibrarySurface != nullptr && m_DisplayLibrary != nullptr) {
    m_DisplayLibrary->DeleteBitmapSurface(m_LibrarySurface);
  }
  m_LibrarySurface = nullptr;
  if ((m_Owned & kHnmOwnDisplayLibrary) && m_DisplayLibrary != nullptr) m_DisplayLibrary->Close();
  // Window calls belong to the owner's thread: the window goes here rather than on the
  // display thread.
  if (m_OwnWindow != 0) platform::DestroyAppWindow(m_OwnWindow);
  m_OwnWindow = 0;
}

// Opens the movie with no pixel type and creates the player's own window. The movie then plays
// either through the display library onto a surface or into the window bitmap. Display starts only
// after Play succeeds. m_UseLibraries 255 is settled here from whether a library is present.
// Failures before Play close the player through `fail`; an error from Play itself is returned as
// it is.
std::int32_t CHnmPlayer::PlayInWindow(const char* name, void* parent, std::int32_t frameLimit) {
  if (Open(name, hnm::kPixelNone) != kHnmOk) return kHnmOpenRefused;
  CreateFrameEvent();
  if (m_UseLibraries == 255) m_UseLibraries = m_DisplayLibrary != nullptr ? 1 : 0;
  const bool library = m_UseLibraries != 0 && m_DisplayLibrary != nullptr;
  if (frameLimit != 0) SetFrameLimit(frameLimit);

  const auto fail = [this](std::int32_t error) {
    Close();
    m_Error = error;
    return error;
  };
  const platform::WindowHandle parentWindow = HandleOf(parent);
  m_OwnWindow = platform::CreateAppWindow(platform::GetWindowClassName(parentWindow), "",
                                          m_OutputWidth, m_OutputHeight);
  if (m_OwnWindow == 0) return fail(kHnmWindow);
  // Windowed or bitmap output puts the window inside the parent's client area at the window
  // position.
  if (!library || m_Windowed) {
    // A child of the parent: no frame, at the window position inside the parent's client area.
    platform::SetWindowStyle(m_OwnWindow, 0);
    const platform::ScreenRect client = platform::GetClientScreenRect(parentWindow);
    platform::MoveWindowFrame(m_OwnWindow, client.left + m_WindowX, client.top + m_WindowY);
  }

  std::int32_t error;
  if (library) {
    CDDLibrary& display = *m_DisplayLibrary;
    if (m_Owned & kHnmOwnDisplayLibrary) {
      // A windowed device opens on the player's window; a full-screen one opens on the parent.
      const platform::WindowHandle on = m_Windowed ? m_OwnWindow : parentWindow;
      if (display.GetDevices().empty() ||
          !display.OpenDevice(on, &display.GetDevices()[0],
                              m_Windowed ? kDDWindowed : kDDFullScreen, 0)) {
        return fail(kHnmDisplayLibrary);
      }
      display.SetWaitFlag(false);
    }
    if (!display.SetDisplayMode(std::uint32_t(m_OutputWidth), std::uint32_t(m_OutputHeight), 16,
                                0)) {
      return fail(kHnmDisplayLibrary);
    }
    platform::IDirectDrawSurface* target = display.GetBackBuffer();
    // With a scale, the player enlarges straight into the back buffer. Without one, it draws into
    // a system-memory bitmap surface that the display thread blits before presenting.
    if (m_Scale == 0) {
      m_LibrarySurface =
          display.CreateSurface(std::uint32_t(m_OutputWidth), std::uint32_t(m_OutputHeight),
                                platform::DDSCAPS_SYSTEMMEMORY);
      if (m_LibrarySurface == nullptr) return fail(kHnmDisplayLibrary);
      target = display.GetSurface(m_LibrarySurface);
    }
    m_LibraryTarget = std::make_unique<CDirectDrawSurface>();
    try {
      m_LibraryTarget->Initialize(target);
    } catch (const std::exception&) {
      return fail(kHnmDisplayLibrary);
    }
    // SetUpOutput's surface case chooses the pixel type from this surface's format.
    error = Play(m_LibraryTarget.get(), kHnmOutputSurface, PointerOf(m_OwnWindow), kWindowSlots);
  } else {
    error = Play(nullptr, kHnmOutputWindow, PointerOf(m_OwnWindow), kWindowSlots);
  }
  if (error != kHnmOk) return error;

  platform::ShowAppWindow(m_OwnWindow);
  platform::SetTopmost(m_OwnWindow, true);
  // Focus goes back to the parent even though the player's window is topmost.
  if (parentWindow != 0) platform::SetFocus(parentWindow);
  // The thread starts only after Play has succeeded, and runs until m_Running is cleared.
  if (!m_DisplayThread.Start([this] { return DisplayThread(); })) return fail(kHnmThread);
  return kHnmOk;
}

// The frame event is copied once under m_NotifyLock and then waited on without the lock. Each pass
// sleeps 1 ms, waits for a frame and shows it under m_PictureLock, through the library or the
// window bitmap. m_Running is checked again under the lock, so a stopping player shows nothing
// more. Returns the last error.
std::uint32_t CHnmPlayer::DisplayThread() {
  std::shared_ptr<platform::Event> frame;
  {
    std::lock_guard lock(m_NotifyLock);
    frame = m_FrameEvent;
  }
  while (m_Running.IsSet()) {
    platform::SleepMilliseconds(1);
    if (frame) frame->Wait();
    // Held so a frame is never shown while the next one is decoded into the same pixels.
    std::lock_guard picture(m_PictureLock);
    if (m_OutputMode == kHnmOutputSurface && m_Running.IsSet() && m_DisplayLibrary != nullptr) {
      if (m_Scale != 0) {
        m_DisplayLibrary->Present();
      } else if (m_DisplayLibrary->BlitBitmapSurface(0, 0, m_LibrarySurface, 100, 100)) {
        m_DisplayLibrary->Present();
      }
    }
    if (m_WindowBitmap && m_Running.IsSet()) ShowWindowBitmap();
  }
  return static_cast<std::uint32_t>(m_Error.load());
}
