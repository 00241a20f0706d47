/*
 * Shows software-drawn surfaces in SDL windows behind a DirectDraw-style screen interface.
 * SdlScreen owns a ScreenState shared with every Primary it makes. Calls must come in order:
 * SetCooperativeLevel binds the state to a window, SetDisplayMode then switches to full screen,
 * either in an exact display mode or on the scaled desktop, and CreatePrimarySurface makes the
 * renderer. A Primary's Flip and Blt lock a memory surface, copy it into a streaming texture and
 * present it. Every ScreenState sits in a process-wide list, so ForgetWindowScreens and
 * ReadWindowPixels can find the screens of a given SDL window.
 */
#include "platform/display_output.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/directx_results.h"
#include "platform/sdl_video.h"

namespace platform {

// Held through shared_ptr by SdlScreen and by each Primary it made, so it lives as long as the
// longest of them.
struct ScreenState {
  ScreenState();
  ~ScreenState();

  void DropRenderer();
  HResult MakeRenderer();
  // Uploads the source into the streaming texture and shows it in dest (window pixels; null:
  // the whole window).
  HResult Present(IDirectDrawSurface* source, const Rect* sourceRect, const SDL_Rect* dest);

  WindowHandle window = 0;
  SDL_Window* sdl = nullptr;
  // Holds the whole flag set passed to SetCooperativeLevel.
  std::uint32_t level = 0;  // 0 until a cooperative level is set
  bool modeSet = false;
  bool scaled = false;  // the mode is missing: desktop-sized full screen, scaled
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bits = 0;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  // Format and size of the current texture; Present remakes the texture only when a source differs
  // from these.
  Uint32 textureFormat = 0;
  int textureWidth = 0;
  int textureHeight = 0;
};

namespace {

// Never destroyed: displays are released by the display layer's last shut-down while the process
// ends, in whatever order the static objects go.
std::vector<ScreenState*>& Screens() {
  static auto* screens = new std::vector<ScreenState*>;
  return *screens;
}

// True only after SetCooperativeLevel with DDSCL_EXCLUSIVE, which that method accepts only
// together with DDSCL_FULLSCREEN.
bool Exclusive(const ScreenState& state) { return state.level & DDSCL_EXCLUSIVE; }

// Back-buffer format for a mode depth: 15 is 5-5-5 packed in 16 bits, 16 is 5-6-5. Any other value
// falls to 32-bit RGB; SetDisplayMode only lets 15, 16, 24 or 32 through.
DDPixelFormat ModeFormat(std::uint32_t bits) {
  switch (bits) {
    case 15:
      return RgbPixelFormat(16, 0x7c00, 0x3e0, 0x1f);
    case 16:
      return RgbPixelFormat(16, 0xf800, 0x7e0, 0x1f);
    case 24:
      return RgbPixelFormat(24, 0xff0000, 0xff00, 0xff);
    default:
      return RgbPixelFormat(32, 0xff0000, 0xff00, 0xff);
  }
}

// Only plain RGB surfaces map to an SDL format. The alpha mask counts only when DDPF_ALPHAPIXELS
// is set, and a mask combination SDL has no enum for yields UNKNOWN, which Present reports as
// unsupported.
Uint32 SdlFormatOf(const DDPixelFormat& format) {
  if (!(format.flags & DDPF_RGB) || (format.flags & (DDPF_FOURCC | DDPF_PALETTEINDEXED8))) {
    return SDL_PIXELFORMAT_UNKNOWN;
  }
  const Uint32 alpha = (format.flags & DDPF_ALPHAPIXELS) ? format.mask4 : 0;
  return SDL_MasksToPixelFormatEnum(int(format.bitCount), format.mask1, format.mask2, format.mask3,
                                    alpha);
}

// Remembers a window, so Blt can turn screen coordinates into that window's client pixels.
class Clipper final : public IClipper {
 public:
  HResult SetWindow(WindowHandle window) override {
    if (!IsWindow(window)) return DDERR_INVALIDPARAMS;
    m_Window = window;
    return DD_OK;
  }
  WindowHandle Window() const { return m_Window; }

 private:
  WindowHandle m_Window = 0;
};

class Primary final : public IPrimarySurface {
 public:
  Primary(std::shared_ptr<ScreenState> state, std::shared_ptr<IDirectDrawSurface> backBuffer)
      : m_State(std::move(state)), m_BackBuffer(std::move(backBuffer)) {}

  HResult GetBackBuffer(std::shared_ptr<IDirectDrawSurface>* surface) override {
    if (surface == nullptr) return DDERR_INVALIDPARAMS;
    if (!m_BackBuffer) return DDERR_NOTFOUND;
    *surface = m_BackBuffer;
    return DD_OK;
  }

  // Presents the back buffer over the whole window. Nothing swaps, so GetBackBuffer keeps
  // answering the same surface.
  HResult Flip(std::uint32_t flags) override {
    if (!m_BackBuffer) return DDERR_NOTFLIPPABLE;
    return m_State->Present(m_BackBuffer.get(), nullptr, nullptr);
  }

  HResult Blt(const Rect* destRect, IDirectDrawSurface* source, const Rect* sourceRect,
              std::uint32_t flags) override {
    if (source == nullptr) return DDERR_INVALIDPARAMS;
    if (destRect == nullptr) return m_State->Present(source, sourceRect, nullptr);
    // Screen coordinates: the window's client area starts at its position on the screen
    // (at 0, 0 in full screen).
    SDL_Rect dest{destRect->left, destRect->top, destRect->right - destRect->left,
                  destRect->bottom - destRect->top};
    // In windowed mode, subtracts the client area's screen position. Example: client at (100, 50),
    // destRect from (120, 70) to (440, 310) gives dest {20, 20, 320, 240}.
    if (!Exclusive(*m_State)) {
      const WindowHandle window = m_Clipper ? m_Clipper->Window() : m_State->window;
      const ScreenRect client = GetClientScreenRect(window);
      dest.x -= client.left;
      dest.y -= client.top;
    }
    // Catches empty or inverted rectangles, such as right equal to left.
    if (dest.w <= 0 || dest.h <= 0) return DDERR_INVALIDRECT;
    return m_State->Present(source, sourceRect, &dest);
  }

  HResult SetClipper(std::shared_ptr<IClipper> clipper) override {
    // Only this file's Clipper is accepted; a null clipper clears it and answers DD_OK.
    m_Clipper = std::dynamic_pointer_cast<Clipper>(clipper);
    if (clipper && !m_Clipper) return DDERR_INVALIDPARAMS;
    return DD_OK;
  }

 private:
  std::shared_ptr<ScreenState> m_State;
  std::shared_ptr<IDirectDrawSurface> m_BackBuffer;
  std::shared_ptr<Clipper> m_Clipper;
};

}  // namespace

// Registers the state so window-wide lookups can reach it.
ScreenState::ScreenState() { Screens().push_back(this); }

ScreenState::~ScreenState() {
  DropRenderer();
  std::erase(Screens(), this);
}

// The texture belongs to the renderer, so it goes first; both pointers are nulled so a second call
// does nothing.
void ScreenState::DropRenderer() {
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  texture = nullptr;
  renderer = nullptr;
}

HResult ScreenState::MakeRenderer() {
  if (renderer) return DD_OK;
  // The handle must still map to the SDL window stored here; ForgetWindowScreens nulls sdl once
  // that window is gone.
  if (sdl == nullptr || SdlWindowOf(window) != sdl) return DDERR_NOHWND;
  // Without a display only the software renderer can be relied on, drawing straight into the
  // window's memory rather than through an emulated 3D device.
  const bool headless = HeadlessVideo();
  if (headless) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  renderer = SDL_CreateRenderer(sdl, -1, headless ? SDL_RENDERER_SOFTWARE : 0);
  if (renderer == nullptr) {
    OutputDebugText(std::string("SDL renderer: ") + SDL_GetError() + "\n");
    return DDERR_NODIRECTDRAWHW;
  }
  // SDL scales the mode-sized logical image onto the desktop-sized full screen.
  if (scaled) SDL_RenderSetLogicalSize(renderer, int(width), int(height));
  return DD_OK;
}

HResult ScreenState::Present(IDirectDrawSurface* source, const Rect* sourceRect,
                             const SDL_Rect* dest) {
  if (renderer == nullptr) return DDERR_NOHWND;
  DDSurfaceDesc desc;
  // The lock yields the pixels, pitch and format; the Unlock guard below releases it on every
  // return path after this one.
  const HResult locked = source->Lock(nullptr, &desc, DDLOCK_WAIT);
  if (Failed(locked)) return locked;
  struct Unlock {
    IDirectDrawSurface* surface;
    ~Unlock() { surface->Unlock(); }
  } unlock{source};

  const Uint32 format = SdlFormatOf(desc.pixelFormat);
  if (format == SDL_PIXELFORMAT_UNKNOWN || desc.surface == nullptr) {
    return DDERR_UNSUPPORTEDFORMAT;
  }
  const int w = int(desc.width), h = int(desc.height);
  // Example: after a 640x480 back buffer, an 800x600 source replaces the texture.
  if (texture == nullptr || format != textureFormat || w != textureWidth || h != textureHeight) {
    if (texture) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (texture == nullptr) return DDERR_OUTOFMEMORY;
    textureFormat = format;
    textureWidth = w;
    textureHeight = h;
  }
  // Copies the whole surface row by row, using the surface's own pitch.
  if (SDL_UpdateTexture(texture, nullptr, desc.surface, desc.pitch) != 0) return DDERR_GENERIC;

  SDL_Rect area;
  const SDL_Rect* from = nullptr;
  // Turns edge coordinates into x, y, width and height; without a sourceRect the whole texture is
  // drawn.
  if (sourceRect) {
    area = {sourceRect->left, sourceRect->top, sourceRect->right - sourceRect->left,
            sourceRect->bottom - sourceRect->top};
    from = &area;
  }
  if (SDL_RenderCopy(renderer, texture, from, dest) != 0) return DDERR_INVALIDRECT;
  SDL_RenderPresent(renderer);
  return DD_OK;
}

// For each screen on the given SDL window, drops its renderer and clears sdl, so
// TestCooperativeLevel and MakeRenderer answer DDERR_NOHWND from then on.
void ForgetWindowScreens(SDL_Window* window) {
  for (ScreenState* state : Screens()) {
    if (state->sdl != window) continue;
    state->DropRenderer();
    state->sdl = nullptr;
  }
}

SdlScreen::SdlScreen() : m_State(std::make_shared<ScreenState>()) {}

// Leaves full screen only when this screen set a mode and its window still exists. modeSet is
// cleared because Primary objects may keep the state alive.
SdlScreen::~SdlScreen() {
  ScreenState& state = *m_State;
  if (state.modeSet && state.sdl && SdlWindowOf(state.window) == state.sdl) {
    SDL_SetWindowFullscreen(state.sdl, 0);
  }
  state.modeSet = false;
}

HResult SdlScreen::SetCooperativeLevel(WindowHandle window, std::uint32_t flags) {
  const bool fullScreen = flags & DDSCL_FULLSCREEN, exclusive = flags & DDSCL_EXCLUSIVE;
  const bool normal = flags & DDSCL_NORMAL;
  // Accepts FULLSCREEN with EXCLUSIVE and no NORMAL, or NORMAL alone. EXCLUSIVE without FULLSCREEN
  // fails, and so does NORMAL combined with the other two.
  if (fullScreen != exclusive || normal == exclusive) return DDERR_INVALIDPARAMS;
  SDL_Window* sdl = SdlWindowOf(window);
  if (sdl == nullptr) return DDERR_INVALIDPARAMS;
  ScreenState& state = *m_State;
  // Once a renderer exists, the state cannot move to another window.
  if (state.renderer && state.sdl != sdl) return DDERR_HWNDALREADYSET;
  if (normal && state.modeSet) SDL_SetWindowFullscreen(sdl, 0);
  state.window = window;
  state.sdl = sdl;
  state.level = flags;
  // Windowed mode forgets any full-screen mode, so a later flip chain needs SetDisplayMode again.
  if (normal) state.modeSet = state.scaled = false;
  return DD_OK;
}

HResult SdlScreen::SetDisplayMode(std::uint32_t width, std::uint32_t height,
                                  std::uint32_t bitsPerPixel, std::uint32_t refreshRate) {
  ScreenState& state = *m_State;
  if (!Exclusive(state)) return DDERR_NOEXCLUSIVEMODE;
  if (SdlWindowOf(state.window) != state.sdl) return DDERR_NOHWND;
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return DDERR_INVALIDMODE;
  if (bitsPerPixel != 15 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) {
    return DDERR_INVALIDMODE;
  }
  // The display's own mode of that size when it has one; otherwise the desktop, scaled.
  const int display = std::max(0, SDL_GetWindowDisplayIndex(state.sdl));
  bool exact = false;
  SDL_DisplayMode mode{};
  // Stops at the first match, leaving it in mode. A refreshRate of 0 accepts any rate.
  for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n && !exact; ++i) {
    exact = SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w == int(width) &&
            mode.h == int(height) && (refreshRate == 0 || mode.refresh_rate == int(refreshRate));
  }
  int result;
  if (exact) {
    SDL_SetWindowSize(state.sdl, mode.w, mode.h);
    SDL_SetWindowDisplayMode(state.sdl, &mode);
    result = SDL_SetWindowFullscreen(state.sdl, SDL_WINDOW_FULLSCREEN);
  } else {
    result = SDL_SetWindowFullscreen(state.sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  if (result != 0) return DDERR_UNSUPPORTEDMODE;
  state.modeSet = true;
  state.scaled = !exact;
  state.width = width;
  state.height = height;
  state.bits = bitsPerPixel;
  // A logical size of 0 turns scaling off when an exact mode was found.
  if (state.renderer)
    SDL_RenderSetLogicalSize(state.renderer, state.scaled ? int(width) : 0,
                             state.scaled ? int(height) : 0);
  return DD_OK;
}

HResult SdlScreen::TestCooperativeLevel() {
  const ScreenState& state = *m_State;
  if (state.level == 0) return DDERR_NOCOOPERATIVELEVELSET;
  if (state.sdl == nullptr || SdlWindowOf(state.window) != state.sdl) return DDERR_NOHWND;
  return DD_OK;
}

// Memory surfaces are never lost.
HResult SdlScreen::RestoreAllSurfaces() { return DD_OK; }

HResult SdlScreen::CreatePrimarySurface(const PrimarySurfaceDesc& desc,
                                        std::shared_ptr<IPrimarySurface>* surface) {
  if (surface == nullptr || !(desc.caps & DDSCAPS_PRIMARYSURFACE)) return DDERR_INVALIDPARAMS;
  // A 3D-device chain is an ordinary one: the software 3D device draws into memory surfaces.
  ScreenState& state = *m_State;
  if (state.level == 0) return DDERR_NOCOOPERATIVELEVELSET;
  std::shared_ptr<IDirectDrawSurface> backBuffer;
  // A flip chain needs exclusive mode and a set mode. backBufferCount may be 1 or 2, but one
  // system-memory buffer in the mode's size and format is made either way.
  if (desc.caps & DDSCAPS_FLIP) {
    if (!Exclusive(state)) return DDERR_NOEXCLUSIVEMODE;
    if (!state.modeSet) return DDERR_INVALIDMODE;
    if (desc.backBufferCount < 1 || desc.backBufferCount > 2) return DDERR_INVALIDPARAMS;
    DDSurfaceDesc back;
    back.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    back.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    back.width = state.width;
    back.height = state.height;
    back.pixelFormat = ModeFormat(state.bits);
    const HResult made = SurfaceSystem().CreateSurface(back, &backBuffer);
    if (Failed(made)) return made;
    if (!backBuffer) return DDERR_GENERIC;
  }
  // A primary made without DDSCAPS_FLIP has no back buffer, so its Flip answers DDERR_NOTFLIPPABLE
  // and only Blt draws.
  const HResult ready = state.MakeRenderer();
  if (Failed(ready)) return ready;
  *surface = std::make_shared<Primary>(m_State, std::move(backBuffer));
  return DD_OK;
}

HResult SdlScreen::CreateClipper(std::shared_ptr<IClipper>* clipper) {
  if (clipper == nullptr) return DDERR_INVALIDPARAMS;
  *clipper = std::make_shared<Clipper>();
  return DD_OK;
}

// Reads from the first screen on the window that has a renderer. It takes the renderer's full
// output size, not the logical mode size, as ARGB8888 rows of w*4 bytes, and answers false when no
// screen renders there.
bool ReadWindowPixels(WindowHandle window, std::vector<std::uint32_t>* pixels, std::int32_t* width,
                      std::int32_t* height) {
  SDL_Window* sdl = SdlWindowOf(window);
  if (sdl == nullptr || pixels == nullptr) return false;
  for (ScreenState* state : Screens()) {
    if (state->sdl != sdl || state->renderer == nullptr) continue;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(state->renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    pixels->assign(std::size_t(w) * std::size_t(h), 0);
    const SDL_Rect all{0, 0, w, h};
    if (SDL_RenderReadPixels(state->renderer, &all, SDL_PIXELFORMAT_ARGB8888, pixels->data(),
                             w * 4) != 0) {
      return false;
    }
    if (width) *width = w;
    if (height) *height = h;
    return true;
  }
  return false;
}

}  // namespace platform
