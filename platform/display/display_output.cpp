#include "platform/display/display_output.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/debug_output.h"
#include "platform/display/directx_results.h"
#include "platform/display/present_rows.h"
#include "platform/display/sdl_video.h"

namespace platform {

struct ScreenState {
  ScreenState();
  ~ScreenState();

  void DropRenderer();
  HResult MakeRenderer();
  // Converts the source once into what the screen shows and shows it in dest (window pixels, or
  // the mode's on a scaled mode; null: the whole window).
  HResult Present(IDirectDrawSurface* source, const Rect* sourceRect, const SDL_Rect* dest);
  HResult PresentToTexture(const DDSurfaceDesc& desc, Uint32 format, const SDL_Rect& area,
                           const SDL_Rect* dest);
  HResult PresentToWindow(const DDSurfaceDesc& desc, Uint32 format, const SDL_Rect& area,
                          const SDL_Rect* dest);
  // Waits for the display's next refresh where nothing else does.
  void Pace();
  SDL_Rect DesktopToMode(const SDL_Rect& rect) const;
  // Where the mode's area shows in a window of that size: scaled to fit, aspect kept, centred.
  SDL_Rect FittedArea(int windowWidth, int windowHeight) const;

  WindowHandle window = 0;
  SDL_Window* sdl = nullptr;
  std::uint32_t level = 0;  // 0 until a cooperative level is set
  bool modeSet = false;
  bool scaled = false;  // the mode is missing: desktop-sized full screen, scaled
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bits = 0;
  // An accelerated renderer and its streaming texture; without one (no display, or a renderer
  // that draws in software anyway) frames go straight into the window's own framebuffer.
  bool ready = false;
  SDL_Renderer* renderer = nullptr;
  bool vsync = false;  // the renderer's present waits for the vertical blank
  SDL_Texture* texture = nullptr;
  Uint32 textureFormat = 0;  // the renderer's own: frames are converted into it once
  int textureWidth = 0;
  int textureHeight = 0;
  SDL_Surface* stretch = nullptr;  // a scaled frame's rows before they are stretched
  Uint64 lastShown = 0;            // performance counter at the last paced present
  // Frame pixels per window pixel of the last windowed present: a window the system gave
  // another size than asked shows the frame stretched.
  PictureScale windowedScale;
};

namespace {

// Never destroyed: displays are released by the display layer's last shut-down while the process
// ends, in whatever order the static objects go.
std::vector<ScreenState*>& Screens() {
  static auto* screens = new std::vector<ScreenState*>;
  return *screens;
}

bool Exclusive(const ScreenState& state) { return state.level & DDSCL_EXCLUSIVE; }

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

Uint32 SdlFormatOf(const DDPixelFormat& format) {
  if (!(format.flags & DDPF_RGB) || (format.flags & (DDPF_FOURCC | DDPF_PALETTEINDEXED8))) {
    return SDL_PIXELFORMAT_UNKNOWN;
  }
  const Uint32 alpha = (format.flags & DDPF_ALPHAPIXELS) ? format.mask4 : 0;
  return SDL_MasksToPixelFormatEnum(int(format.bitCount), format.mask1, format.mask2, format.mask3,
                                    alpha);
}

// One pass from the frame's rows into rows of the screen's format.
bool ConvertFrame(const std::uint8_t* from, std::int32_t fromPitch, Uint32 format, std::uint8_t* to,
                  int toPitch, Uint32 textureFormat, int w, int h) {
  // Our own rows where the texture has the screens' usual layout; SDL's converter for the rest.
  const bool xrgb =
      textureFormat == SDL_PIXELFORMAT_RGB888 || textureFormat == SDL_PIXELFORMAT_ARGB8888;
  const bool copy =
      format == textureFormat ||
      (xrgb && (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888));
  if (copy || (xrgb && (format == SDL_PIXELFORMAT_RGB565 || format == SDL_PIXELFORMAT_RGB555))) {
    const std::size_t rowBytes = std::size_t(w) * SDL_BYTESPERPIXEL(format);
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* row = from + std::ptrdiff_t(y) * fromPitch;
      std::uint8_t* out = to + std::ptrdiff_t(y) * toPitch;
      if (copy) {
        std::memcpy(out, row, rowBytes);
      } else if (format == SDL_PIXELFORMAT_RGB565) {
        WidenRow565(reinterpret_cast<const std::uint16_t*>(row),
                    reinterpret_cast<std::uint32_t*>(out), std::size_t(w));
      } else {
        WidenRow555(reinterpret_cast<const std::uint16_t*>(row),
                    reinterpret_cast<std::uint32_t*>(out), std::size_t(w));
      }
    }
    return true;
  }
  return SDL_ConvertPixels(w, h, format, from, fromPitch, textureFormat, to, toPitch) == 0;
}

const std::uint8_t* FrameAt(const DDSurfaceDesc& desc, const SDL_Rect& area) {
  return static_cast<const std::uint8_t*>(desc.surface) +
         std::size_t(area.y) * std::size_t(desc.pitch) +
         std::size_t(area.x) * (desc.pixelFormat.bitCount / 8);
}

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

  HResult Flip(std::uint32_t flags) override {
    if (!m_BackBuffer) return DDERR_NOTFLIPPABLE;
    // A flip shows at the vertical blank unless told not to wait for it.
    if (!(flags & DDFLIP_NOVSYNC)) m_State->Pace();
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
    if (!Exclusive(*m_State)) {
      const WindowHandle window = m_Clipper ? m_Clipper->Window() : m_State->window;
      const ScreenRect client = GetClientScreenRect(window);
      dest.x -= client.left;
      dest.y -= client.top;
    } else if (m_State->scaled) {
      // The window covers the desktop while the renderer draws in the mode's area: a rect in
      // desktop pixels is the same part of the mode's area.
      dest = m_State->DesktopToMode(dest);
    }
    if (dest.w <= 0 || dest.h <= 0) return DDERR_INVALIDRECT;
    return m_State->Present(source, sourceRect, &dest);
  }

  HResult SetClipper(std::shared_ptr<IClipper> clipper) override {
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

ScreenState::ScreenState() { Screens().push_back(this); }

ScreenState::~ScreenState() {
  DropRenderer();
  std::erase(Screens(), this);
}

void ScreenState::DropRenderer() {
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (stretch) SDL_FreeSurface(stretch);
  texture = nullptr;
  renderer = nullptr;
  stretch = nullptr;
  ready = false;
}

namespace {

bool g_PresentWaits = true;

// The rasteriser names of Mesa's and others' software OpenGL.
bool SoftwareOpenGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const char* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
  if (name == nullptr) return true;
  for (const char* software : {"llvmpipe", "softpipe", "Software", "SWR", "swrast"}) {
    if (std::strstr(name, software) != nullptr) return true;
  }
  return false;
}

}  // namespace

HResult ScreenState::MakeRenderer() {
  if (ready) return DD_OK;
  if (sdl == nullptr || SdlWindowOf(window) != sdl) return DDERR_NOHWND;
  // Mouse movements are brought to the picture's pixels by the input layer (WindowToPictureScale),
  // injected ones included.
  SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SCALING, "0");
  // The window's framebuffer is the system's own, never a texture of an emulated 3D device.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!HeadlessVideo()) {
    renderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // A renderer that rasterises in software costs more than the framebuffer it would fill.
    if (renderer && SoftwareOpenGl(renderer)) {
      SDL_DestroyRenderer(renderer);
      renderer = nullptr;
    }
  }
  if (renderer == nullptr) {
    if (SDL_GetWindowSurface(sdl) == nullptr) {
      OutputDebugText(std::string("SDL window surface: ") + SDL_GetError() + "\n");
      return DDERR_NODIRECTDRAWHW;
    }
    ready = true;
    return DD_OK;
  }
  SDL_RendererInfo info;
  vsync = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
  if (scaled) SDL_RenderSetLogicalSize(renderer, int(width), int(height));
  // The window's own format when the renderer takes it (no conversion left to SDL), else the
  // renderer's first.
  textureFormat = SDL_PIXELFORMAT_ARGB8888;
  if (SDL_GetRendererInfo(renderer, &info) == 0 && info.num_texture_formats > 0) {
    textureFormat = info.texture_formats[0];
    const Uint32 windowFormat = SDL_GetWindowPixelFormat(sdl);
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
      if (info.texture_formats[i] == windowFormat) textureFormat = windowFormat;
    }
  }
  ready = true;
  return DD_OK;
}

SDL_Rect ScreenState::FittedArea(int windowWidth, int windowHeight) const {
  const double fit = std::min(double(windowWidth) / double(width), double(windowHeight) / height);
  const int w = std::max(1, int(double(width) * fit)), h = std::max(1, int(double(height) * fit));
  return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

SDL_Rect ScreenState::DesktopToMode(const SDL_Rect& rect) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  if (w <= 0 || h <= 0) return rect;
  const auto map = [](int v, int from, std::uint32_t to) {
    return int(std::int64_t(v) * std::int64_t(to) / from);
  };
  const int left = map(rect.x, w, width), top = map(rect.y, h, height);
  return {left, top, map(rect.x + rect.w, w, width) - left, map(rect.y + rect.h, h, height) - top};
}

HResult ScreenState::Present(IDirectDrawSurface* source, const Rect* sourceRect,
                             const SDL_Rect* dest) {
  if (!ready) return DDERR_NOHWND;
  DDSurfaceDesc desc;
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
  SDL_Rect area{0, 0, w, h};
  if (sourceRect) {
    area = {sourceRect->left, sourceRect->top, sourceRect->right - sourceRect->left,
            sourceRect->bottom - sourceRect->top};
    if (!SDL_IntersectRect(&area, std::array{SDL_Rect{0, 0, w, h}}.data(), &area)) {
      return DDERR_INVALIDRECT;
    }
  }
  if (!Exclusive(*this)) {
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(sdl, &windowWidth, &windowHeight);
    const int shownWidth = dest ? dest->w : windowWidth;
    const int shownHeight = dest ? dest->h : windowHeight;
    if (shownWidth > 0 && shownHeight > 0) {
      windowedScale = {float(area.w) / float(shownWidth), float(area.h) / float(shownHeight)};
    }
  }
  return renderer ? PresentToTexture(desc, format, area, dest)
                  : PresentToWindow(desc, format, area, dest);
}

HResult ScreenState::PresentToTexture(const DDSurfaceDesc& desc, Uint32 format,
                                      const SDL_Rect& area, const SDL_Rect* dest) {
  const int w = int(desc.width), h = int(desc.height);
  if (texture == nullptr || w != textureWidth || h != textureHeight) {
    if (texture) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer, textureFormat, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (texture == nullptr) return DDERR_OUTOFMEMORY;
    // The frame is opaque: its top byte, whatever it holds, is no alpha.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    textureWidth = w;
    textureHeight = h;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture, &area, &pixels, &pitch) != 0) return DDERR_GENERIC;
  const bool converted =
      ConvertFrame(FrameAt(desc, area), desc.pitch, format, static_cast<std::uint8_t*>(pixels),
                   pitch, textureFormat, area.w, area.h);
  SDL_UnlockTexture(texture);
  if (!converted) return DDERR_GENERIC;
  // The present waits for the vertical blank unless the run goes flat out.
  const bool wait = g_PresentWaits;
  if (wait != vsync && SDL_RenderSetVSync(renderer, wait ? 1 : 0) == 0) vsync = wait;
  if (SDL_RenderCopy(renderer, texture, &area, dest) != 0) return DDERR_INVALIDRECT;
  SDL_RenderPresent(renderer);
  return DD_OK;
}

HResult ScreenState::PresentToWindow(const DDSurfaceDesc& desc, Uint32 format, const SDL_Rect& area,
                                     const SDL_Rect* dest) {
  SDL_Surface* screen = SDL_GetWindowSurface(sdl);
  if (screen == nullptr) return DDERR_SURFACELOST;
  SDL_Rect to = dest ? *dest : SDL_Rect{0, 0, screen->w, screen->h};
  if (scaled) {
    // The mode's area, fitted into the window with black bars around it.
    const SDL_Rect fitted = FittedArea(screen->w, screen->h);
    const SDL_Rect modeRect = dest ? *dest : SDL_Rect{0, 0, int(width), int(height)};
    const auto x = [&](int v) { return fitted.x + int(std::int64_t(v) * fitted.w / width); };
    const auto y = [&](int v) { return fitted.y + int(std::int64_t(v) * fitted.h / height); };
    to = {x(modeRect.x), y(modeRect.y), x(modeRect.x + modeRect.w) - x(modeRect.x),
          y(modeRect.y + modeRect.h) - y(modeRect.y)};
    const SDL_Rect bars[] = {
        {0, 0, screen->w, fitted.y},
        {0, fitted.y + fitted.h, screen->w, screen->h - fitted.y - fitted.h},
        {0, fitted.y, fitted.x, fitted.h},
        {fitted.x + fitted.w, fitted.y, screen->w - fitted.x - fitted.w, fitted.h}};
    SDL_FillRects(screen, bars, 4, 0);
  }
  if (to.w <= 0 || to.h <= 0) return DDERR_INVALIDRECT;
  const Uint32 screenFormat = screen->format->format;
  if (to.w == area.w && to.h == area.h) {
    // Straight into the framebuffer: the part of the frame that falls inside the window.
    SDL_Rect inside;
    const SDL_Rect whole{0, 0, screen->w, screen->h};
    if (!SDL_IntersectRect(&to, &whole, &inside)) return DD_OK;
    const SDL_Rect from{area.x + inside.x - to.x, area.y + inside.y - to.y, inside.w, inside.h};
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return DDERR_SURFACEBUSY;
    auto* pixels = static_cast<std::uint8_t*>(screen->pixels) +
                   std::size_t(inside.y) * std::size_t(screen->pitch) +
                   std::size_t(inside.x) * screen->format->BytesPerPixel;
    const bool converted = ConvertFrame(FrameAt(desc, from), desc.pitch, format, pixels,
                                        screen->pitch, screenFormat, inside.w, inside.h);
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
    if (!converted) return DDERR_GENERIC;
  } else {
    // A stretch: the rows are converted once, then SDL stretches them into the framebuffer.
    if (stretch == nullptr || stretch->w != area.w || stretch->h != area.h ||
        stretch->format->format != screenFormat) {
      if (stretch) SDL_FreeSurface(stretch);
      stretch = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h,
                                               int(SDL_BITSPERPIXEL(screenFormat)), screenFormat);
      if (stretch == nullptr) return DDERR_OUTOFMEMORY;
    }
    if (!ConvertFrame(FrameAt(desc, area), desc.pitch, format,
                      static_cast<std::uint8_t*>(stretch->pixels), stretch->pitch, screenFormat,
                      area.w, area.h)) {
      return DDERR_GENERIC;
    }
    if (SDL_BlitScaled(stretch, nullptr, screen, &to) != 0) return DDERR_GENERIC;
  }
  return SDL_UpdateWindowSurface(sdl) == 0 ? DD_OK : DDERR_SURFACELOST;
}

void ScreenState::Pace() {
  // Headless and stepped runs go flat out; a renderer that waits for the vertical blank paces
  // itself; a display without one is held to its refresh rate.
  if (!g_PresentWaits || HeadlessVideo() || (renderer && vsync)) return;
  SDL_DisplayMode mode{};
  int rate = 60;
  if (SDL_GetWindowDisplayMode(sdl, &mode) == 0 && mode.refresh_rate >= 24) {
    rate = std::min(mode.refresh_rate, 240);
  }
  const Uint64 frequency = SDL_GetPerformanceFrequency();
  const Uint64 period = frequency / Uint64(rate);
  const Uint64 now = SDL_GetPerformanceCounter();
  const Uint64 due = lastShown + period;
  if (lastShown != 0 && now < due) {
    SDL_Delay(Uint32((due - now) * 1000 / frequency));
    // The rest of the period, under a millisecond, is not worth a processor spinning.
    lastShown = due;
  } else {
    lastShown = now;
  }
}

PictureScale WindowToPictureScale(SDL_Window* window) {
  if (window == nullptr) return {};
  for (const ScreenState* state : Screens()) {
    if (state->sdl != window) continue;
    if (!Exclusive(*state)) return state->windowedScale;
    if (!state->scaled || !state->modeSet) continue;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w <= 0 || h <= 0) return {};
    // The picture keeps its aspect: the smaller of the two scales fits it in the window.
    const float fit = std::min(float(w) / float(state->width), float(h) / float(state->height));
    if (fit <= 0.0f) return {};
    return {1.0f / fit, 1.0f / fit};
  }
  return {};
}

void ForgetWindowScreens(SDL_Window* window) {
  for (ScreenState* state : Screens()) {
    if (state->sdl != window) continue;
    state->DropRenderer();
    state->sdl = nullptr;
  }
}

SdlScreen::SdlScreen() : m_State(std::make_shared<ScreenState>()) {}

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
  if (fullScreen != exclusive || normal == exclusive) return DDERR_INVALIDPARAMS;
  SDL_Window* sdl = SdlWindowOf(window);
  if (sdl == nullptr) return DDERR_INVALIDPARAMS;
  ScreenState& state = *m_State;
  if (state.ready && state.sdl != sdl) return DDERR_HWNDALREADYSET;
  if (normal && state.modeSet) SDL_SetWindowFullscreen(sdl, 0);
  state.window = window;
  state.sdl = sdl;
  state.level = flags;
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

HResult SdlScreen::WaitForVerticalBlank() {
  if (!m_State->ready) return DDERR_NOHWND;
  m_State->Pace();
  return DD_OK;
}

HResult SdlScreen::CreatePrimarySurface(const PrimarySurfaceDesc& desc,
                                        std::shared_ptr<IPrimarySurface>* surface) {
  if (surface == nullptr || !(desc.caps & DDSCAPS_PRIMARYSURFACE)) return DDERR_INVALIDPARAMS;
  // A 3D-device chain is an ordinary one: the software 3D device draws into memory surfaces.
  ScreenState& state = *m_State;
  if (state.level == 0) return DDERR_NOCOOPERATIVELEVELSET;
  std::shared_ptr<IDirectDrawSurface> backBuffer;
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

void SetPresentWaits(bool wait) { g_PresentWaits = wait; }

bool ReadWindowPixels(WindowHandle window, std::vector<std::uint32_t>* pixels, std::int32_t* width,
                      std::int32_t* height) {
  SDL_Window* sdl = SdlWindowOf(window);
  if (sdl == nullptr || pixels == nullptr) return false;
  for (ScreenState* state : Screens()) {
    if (state->sdl != sdl || !state->ready) continue;
    int w = 0, h = 0;
    if (state->renderer) {
      if (SDL_GetRendererOutputSize(state->renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        return false;
      }
      pixels->assign(std::size_t(w) * std::size_t(h), 0);
      const SDL_Rect all{0, 0, w, h};
      if (SDL_RenderReadPixels(state->renderer, &all, SDL_PIXELFORMAT_ARGB8888, pixels->data(),
                               w * 4) != 0) {
        return false;
      }
    } else {
      SDL_Surface* screen = SDL_GetWindowSurface(sdl);
      if (screen == nullptr || screen->w <= 0 || screen->h <= 0) return false;
      w = screen->w;
      h = screen->h;
      pixels->assign(std::size_t(w) * std::size_t(h), 0);
      if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return false;
      const int converted =
          SDL_ConvertPixels(w, h, screen->format->format, screen->pixels, screen->pitch,
                            SDL_PIXELFORMAT_ARGB8888, pixels->data(), w * 4);
      if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
      if (converted != 0) return false;
    }
    if (width) *width = w;
    if (height) *height = h;
    return true;
  }
  return false;
}

}  // namespace platform
