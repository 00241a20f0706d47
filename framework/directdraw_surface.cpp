/*
 * Wraps surfaces and palettes of the display service as pixel buffers. Initialize turns the
 * creation flags and format into a surface description and creates the surface, takes its texture
 * view, and reads back the actual description for the format and the pitch in pixels. It attaches
 * a palette to a paletted format, then probes whether the texture can be locked; when it cannot,
 * kStaged sends locks through a system-memory copy. Lock publishes one mip level's size, pitch and
 * pixels until Unlock, which puts the size back, unlocks and loads a staged copy into its level.
 * The fills and blits use the service when nothing is locked and draw in software into the lock
 * when something is.
 */
#include "framework/directdraw_surface.h"

#include <bit>
#include <climits>

#include "framework/directx_errors.h"
#include "framework/directx_layer.h"
#include "framework/draw2d.h"
#include "framework/pixel_convert.h"
#include "platform/display/directx_results.h"

using namespace platform;
using namespace PixelBufferFlag;
using namespace SurfaceFlag;

namespace {

// The service answers "busy" while another user holds the surface; a surface held for good
// must not hang the program.
constexpr int kBusyRetries = 1000;

constexpr const char* kInitializeLabel = "CDirectDrawSurface::Initialize";
constexpr const char* kLockLabel = "CDirectDrawSurface::Lock";
constexpr const char* kUnlockLabel = "CDirectDrawSurface::Unlock";

// Throws for any failing result; success codes, including ones that are not plain success, fall
// through.
void Check(HResult result, const char* label) {
  if (Failed(result)) ThrowDirectDrawError(label, result);
}

// The ids from DXT1 to DXT5 are taken as one range; these formats skip the whole-byte check in
// Initialize.
bool IsCompressed(const CPixelFormat& format) {
  const std::uint32_t id = format.GetId();
  return id >= kPixelFormatDxt1 && id <= kPixelFormatDxt5;
}

// Pitches are kept in pixels, so a pixel must fill whole bytes.
bool HasWholeBytes(const CPixelFormat& format) {
  return format.m_BitsPerPixel >= 8 && format.m_BitsPerPixel % 8 == 0;
}

// Every count other than 2, 4, 16 and 256 gives 0, which Initialize treats as a refusal unless the
// count is 0.
std::uint32_t PaletteCaps(std::uint32_t count) {
  switch (count) {
    case 2:
      return DDPCAPS_1BIT;
    case 4:
      return DDPCAPS_2BIT;
    case 16:
      return DDPCAPS_4BIT;
    case 256:
      return DDPCAPS_8BIT | DDPCAPS_ALLOW256;
    default:
      return 0;
  }
}

// Where a texture that names no memory goes: the selected 3D device decides.
std::uint32_t DeviceTextureMemory() {
  const Direct3DDeviceRecord* device = CDirect3D::GetDevice();
  // With no selected device, a texture goes to system memory.
  if (!device) return DDSCAPS_SYSTEMMEMORY;
  const std::uint32_t caps =
      device->IsHardware() ? device->m_Hardware.devCaps : device->m_Software.devCaps;
  // Non-local video memory is chosen ahead of local video memory when the device can use both.
  if (caps & D3DDEVCAPS_TEXTURENONLOCALVIDMEM) return DDSCAPS_VIDEOMEMORY | DDSCAPS_NONLOCALVIDMEM;
  if (caps & D3DDEVCAPS_TEXTUREVIDEOMEMORY) return DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
  return DDSCAPS_SYSTEMMEMORY;
}

// The service's rectangles end one past the last pixel.
Rect ServiceRect(const CPixelRect& rect) {
  const auto past = [](std::int32_t edge) {
    return edge == INT32_MAX ? edge : edge + 1;  // no pixel lies that far anyway
  };
  // For example the pixels {0, 0, 639, 479} become the service rectangle {0, 0, 640, 480}.
  return {rect.m_Left, rect.m_Top, past(rect.m_Right), past(rect.m_Bottom)};
}

}  // namespace

// ---- palette

void CDirectDrawPalette::Initialize(std::uint32_t count) {
  // The count is checked before anything is allocated: a wild count must not cost gigabytes.
  const std::uint32_t caps = PaletteCaps(count);
  // For example a count of 3 gives caps 0 and throws with HResult(3). A count of 0 passes and
  // makes an empty buffer with no service palette.
  if (count != 0 && caps == 0) {
    ThrowDirectDrawError("CDirectDrawPalette::Initialize", HResult(count));
  }
  Destroy();
  // Four bytes an entry, all zero at first; 256 entries take 1024 bytes.
  m_Entries.assign(std::size_t(count) * 4, 0);
  Init(count, 1, CPixelFormat(kPixelFormatX8B8G8R8), 0, kOwnsStorage, 1);
  // Points into m_Entries, so callers write the entries in place and Unlock hands them to the
  // service palette.
  m_Pixels = m_Entries.data();
  if (count == 0) return;
  std::shared_ptr<IDirectDrawPalette> palette;
  Check(SurfaceSystem().CreatePalette(caps, m_Entries.data(), &palette),
        "CDirectDrawPalette::Initialize");
  // The service palette starts from the zeroed entries it was given.
  m_Palette = std::move(palette);
}

void CDirectDrawPalette::Unlock() {
  // m_Width is the count given to Init, so every entry is written.
  if (m_Palette) m_Palette->SetEntries(0, m_Width, m_Entries.data());
}

void CDirectDrawPalette::Destroy() {
  m_Entries.clear();
  // Gives the memory back as well as emptying the vector.
  m_Entries.shrink_to_fit();
  m_Palette.reset();
  Detach();
}

// ---- surface

CDirectDrawSurface::CDirectDrawSurface(std::uint32_t width, std::uint32_t height,
                                       const CPixelFormat& format, std::uint32_t flags) {
  Initialize(width, height, format, flags);
}

CDirectDrawSurface::~CDirectDrawSurface() {
  // Destroy can unlock, and Unlock throws through Check; a destructor must not let that escape.
  try {
    Destroy();
  } catch (...) {
    // An unlock that fails while the surface goes away changes nothing for anyone.
  }
}

void CDirectDrawSurface::Initialize(std::uint32_t width, std::uint32_t height,
                                    const CPixelFormat& format, std::uint32_t flags) {
  // Destroying first lets a second Initialize release the previous surface before making the new
  // one.
  Destroy();
  // Without a display object the buffer stays detached and empty, and no error is raised.
  if (!CDirectDraw::GetInterface()) return;
  const bool compressed = IsCompressed(format);
  if (!compressed && !HasWholeBytes(format)) {
    ThrowDirectDrawError(kInitializeLabel, DDERR_INVALIDPIXELFORMAT);
  }

  std::uint32_t levels = 1;
  if ((flags & kMipChain) && (flags & kTexture)) {
    // For example a 256 x 64 texture gives bit_width(64) = 7 levels: 64, 32, 16, 8, 4, 2 and 1 on
    // the short side.
    levels = std::uint32_t(std::bit_width(std::min(width, height)));
  }
  DDSurfaceDesc desc;
  desc.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  desc.width = width;
  desc.height = height;
  desc.mipMapCount = levels;
  desc.pixelFormat = ToDDPixelFormat(format);
  // The texture stage comes from bits 8 to 10 (kStageMask); flags 0x300 give stage 3.
  desc.textureStage = (flags >> 8) & 7;

  // A compressed format always becomes a texture, even without kTexture.
  const bool texture = (flags & kTexture) || compressed;
  if (texture) {
    desc.flags |= DDSD_MIPMAPCOUNT | DDSD_TEXTURESTAGE;
    desc.caps.caps = DDSCAPS_COMPLEX | DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
    // The service defers the allocation of an uncompressed texture until the Load below.
    if (!compressed) desc.caps.caps |= DDSCAPS_ALLOCONLOAD;
  } else {
    desc.caps.caps = DDSCAPS_OFFSCREENPLAIN;
  }
  if ((flags & kDepth) || format.Has(PixelFormatFlag::kDepth)) desc.caps.caps |= DDSCAPS_ZBUFFER;

  // The first matching flag decides the memory, in this order: managed, local video, non-local
  // video, then system memory (which every non-texture gets). A texture that names no memory is
  // left to the device.
  if (flags & kManaged) {
    desc.caps.caps |= DDSCAPS_TEXTURE;
    desc.caps.caps2 |= DDSCAPS2_TEXTUREMANAGE;
  } else if (flags & kLocalVideoMemory) {
    desc.caps.caps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
  } else if (flags & kNonLocalVideoMemory) {
    desc.caps.caps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_NONLOCALVIDMEM;
  } else if ((flags & kSystemMemory) || !texture) {
    desc.caps.caps |= DDSCAPS_SYSTEMMEMORY;
  } else {
    desc.caps.caps |= DeviceTextureMemory();
  }
  if (texture) {
    if (flags & kHintDynamic) desc.caps.caps2 |= DDSCAPS2_HINTDYNAMIC;
    if (flags & kHintStatic) desc.caps.caps2 |= DDSCAPS2_HINTSTATIC;
    if (flags & kDepth) desc.caps.caps2 |= DDSCAPS2_OPAQUE;
  }

  std::shared_ptr<IDirectDrawSurface> created;
  Check(SurfaceSystem().CreateSurface(desc, &created), kInitializeLabel);
  m_Owned = std::move(created);
  // m_Owned keeps the reference; m_Surface is the pointer that every other method uses, and the
  // only one for a wrapped surface.
  m_Surface = m_Owned.get();

  if (texture) {
    std::shared_ptr<IDirect3DTexture> view;
    Check(m_Surface->QueryTexture(&view), kInitializeLabel);
    m_Texture = std::move(view);
    // Loading from itself makes the service allocate what it deferred.
    if (!compressed) Check(m_Texture->Load(m_Texture.get()), kInitializeLabel);
  }

  DDSurfaceDesc actual;
  Check(m_Surface->GetSurfaceDesc(&actual), kInitializeLabel);
  const CPixelFormat actualFormat = FromDDPixelFormat(actual.pixelFormat);
  // This comes from the requested format, not the actual one. For a format of fewer than 8 bits a
  // pixel it is 0, and then only a linear-size description avoids the throw below.
  m_BytesPerPixel = format.m_BitsPerPixel / 8;
  std::int32_t pitch = 0;
  if (actual.flags & DDSD_LINEARSIZE) {
    pitch = static_cast<std::int32_t>(actual.linearSize);
  } else if (m_BytesPerPixel != 0) {
    // For example a pitch of 2560 bytes at 4 bytes a pixel is kept as 640 pixels.
    pitch = actual.pitch / static_cast<std::int32_t>(m_BytesPerPixel);
  } else {
    ThrowDirectDrawError(kInitializeLabel, DDERR_INVALIDPIXELFORMAT);
  }
  // Only the kCreatorBits part of the caller's flags is kept, together with kOwnsStorage, so
  // Destroy later releases what this object created.
  Init(width, height, actualFormat, pitch, (flags & kCreatorBits) | kOwnsStorage, levels);

  if (actualFormat.Has(PixelFormatFlag::kPaletted)) {
    // The palette has 1 << bits entries: 256 for an 8-bit format, 16 for a 4-bit one.
    m_Palette.Initialize(1u << actualFormat.m_BitsPerPixel);
    Check(m_Surface->SetPalette(m_Palette.GetInterface()), kInitializeLabel);
  }

  if (texture) {
    DDSurfaceDesc probe;
    // This probe lock decides how later locks work: E_NOTIMPL marks the surface staged, a success
    // is undone at once, and any other failure leaves direct locking in place.
    const HResult result = m_Surface->Lock(nullptr, &probe, DDLOCK_WAIT);
    if (result == E_NOTIMPL) {
      m_Flags |= kStaged;
    } else if (Succeeded(result)) {
      m_Surface->Unlock();
    }
  }
}

void CDirectDrawSurface::Initialize(IDirectDrawSurface* surface) {
  Destroy();
  m_Surface = surface;
  DDSurfaceDesc desc;
  // A null surface fails through the same throw, as invalid parameters.
  Check(surface ? surface->GetSurfaceDesc(&desc) : DDERR_INVALIDPARAMS, kInitializeLabel);
  const CPixelFormat format = FromDDPixelFormat(desc.pixelFormat);
  if (!HasWholeBytes(format)) ThrowDirectDrawError(kInitializeLabel, DDERR_INVALIDPIXELFORMAT);
  m_BytesPerPixel = format.m_BitsPerPixel / 8;
  // Flags 0 carry no kOwnsStorage, so Destroy forgets the wrapped surface and never releases it.
  Init(desc.width, desc.height, format, desc.pitch / static_cast<std::int32_t>(m_BytesPerPixel), 0,
       1);
}

void CDirectDrawSurface::Destroy() {
  if (m_Pitch != 0) {
    if (m_Locked) Unlock();
    if (m_Flags & kOwnsStorage) {
      // The texture view and the palette go before m_Owned, the surface they were taken from or
      // attached to.
      m_Texture.reset();
      m_Palette.Destroy();
      m_Owned.reset();
    }
  }
  // These resets run whether or not anything was set up, which leaves the buffer fully detached.
  m_Surface = nullptr;
  m_Owned.reset();
  m_Staging.reset();
  m_LevelSurface.reset();
  m_Locked = nullptr;
  m_Texture.reset();
  Detach();
}

std::shared_ptr<IDirectDrawSurface> CDirectDrawSurface::Level(std::uint32_t level,
                                                              IDirectDrawSurface** surface) {
  std::shared_ptr<IDirectDrawSurface> held;
  *surface = m_Surface;
  if (!(m_Flags & kTexture)) return held;
  // Each step keeps the next surface in held, so its reference outlives the drop of the previous
  // one. When the chain runs out, the walk stays on the last level found. Level 0, or a buffer
  // without kTexture, returns an empty pointer with *surface set to m_Surface.
  for (std::uint32_t i = 0; i < level; ++i) {
    std::shared_ptr<IDirectDrawSurface> next;
    if (Failed((*surface)->GetAttachedSurface({DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0}, &next)) ||
        !next) {
      break;
    }
    held = std::move(next);
    *surface = held.get();
  }
  return held;
}

IDirectDrawSurface* CDirectDrawSurface::LockService(IDirectDrawSurface* surface,
                                                    DDSurfaceDesc* desc) {
  HResult result = DDERR_SURFACEBUSY;
  // While the surface is busy, the lock is tried up to 1000 times. Any other result, or busy after
  // the last try, goes to Check and throws.
  for (int attempt = 0; attempt < kBusyRetries && result == DDERR_SURFACEBUSY; ++attempt) {
    result = surface->Lock(nullptr, desc, DDLOCK_WAIT);
  }
  Check(result, kLockLabel);
  return surface;
}

void CDirectDrawSurface::Lock(std::uint32_t level) {
  if (!m_Surface) ThrowDirectDrawError(kLockLabel, DDERR_NOTINITIALIZED);
  // A second Lock throws instead of nesting; Unlock must come first.
  if (m_Locked) ThrowDirectDrawError(kLockLabel, DDERR_SURFACEBUSY);
  IDirectDrawSurface* target = nullptr;
  std::shared_ptr<IDirectDrawSurface> held = Level(level, &target);
  DDSurfaceDesc desc;
  if (m_Flags & kStaged) {
    // The level cannot be locked itself: the caller writes a fresh copy of the level's size,
    // which Unlock loads into the level.
    DDSurfaceDesc levelDesc;
    Check(target->GetSurfaceDesc(&levelDesc), kLockLabel);
    DDSurfaceDesc staging;
    staging.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    staging.width = levelDesc.width;
    staging.height = levelDesc.height;
    staging.pixelFormat = levelDesc.pixelFormat;
    staging.caps.caps = DDSCAPS_SYSTEMMEMORY | DDSCAPS_TEXTURE;
    std::shared_ptr<IDirectDrawSurface> made;
    Check(SurfaceSystem().CreateSurface(staging, &made), kLockLabel);
    // The copy is locked, not the level; m_Staging keeps it alive until Unlock.
    m_Locked = LockService(made.get(), &desc);
    m_Staging = std::move(made);
  } else {
    m_Locked = LockService(target, &desc);
  }
  m_LevelSurface = std::move(held);
  m_LockedLevel = level;
  // Saved in both cases, so that Unlock always restores the size the surface had.
  m_SavedWidth = m_Width;
  m_SavedHeight = m_Height;
  if (desc.flags & DDSD_LINEARSIZE) {
    // A compressed level publishes its size in bytes; the buffer keeps the surface's size.
    m_Pitch = static_cast<std::int32_t>(desc.linearSize);
  } else {
    // For example, level 2 of a 256 x 64 surface publishes a width of 64 and a height of 16 until
    // Unlock.
    m_Width = desc.width;
    m_Height = desc.height;
    // The pitch is kept in pixels, divided by the byte count measured at creation.
    if (m_BytesPerPixel != 0) m_Pitch = desc.pitch / static_cast<std::int32_t>(m_BytesPerPixel);
  }
  m_Pixels = static_cast<std::uint8_t*>(desc.surface);
}

void CDirectDrawSurface::Unlock() {
  if (!m_Locked) return;
  IDirectDrawSurface* locked = m_Locked;
  std::shared_ptr<IDirectDrawSurface> staging = std::move(m_Staging);
  std::shared_ptr<IDirectDrawSurface> level = std::move(m_LevelSurface);
  // The lock state and the size are put back before the service call, so a throw from Check still
  // leaves the buffer unlocked and at its own size.
  m_Locked = nullptr;
  m_Pixels = nullptr;
  m_Width = m_SavedWidth;
  m_Height = m_SavedHeight;
  Check(locked->Unlock(), kUnlockLabel);
  if (!staging) return;
  // An empty level means level 0 was locked, so the copy loads into the top surface.
  IDirectDrawSurface* target = level ? level.get() : m_Surface;
  std::shared_ptr<IDirect3DTexture> from;
  std::shared_ptr<IDirect3DTexture> to;
  Check(staging->QueryTexture(&from), kUnlockLabel);
  Check(target->QueryTexture(&to), kUnlockLabel);
  // The texture load copies the staged pixels into the level.
  Check(to->Load(from.get()), kUnlockLabel);
}

IDeviceContext* CDirectDrawSurface::GetDC() {
  if (!m_Surface) ThrowDirectDrawError("CDirectDrawSurface::GetDC", DDERR_NOTINITIALIZED);
  IDeviceContext* dc = nullptr;
  HResult result = DDERR_WASSTILLDRAWING;
  // While the surface is still drawing, the call is tried up to 1000 times; after that Check
  // throws.
  for (int attempt = 0; attempt < kBusyRetries && result == DDERR_WASSTILLDRAWING; ++attempt) {
    result = m_Surface->GetDC(&dc);
  }
  Check(result, "CDirectDrawSurface::GetDC");
  return dc;
}

void CDirectDrawSurface::ReleaseDC(IDeviceContext* dc) {
  Check(m_Surface ? m_Surface->ReleaseDC(dc) : DDERR_NOTINITIALIZED,
        "CDirectDrawSurface::ReleaseDC");
}

void CDirectDrawSurface::SetColorKey(std::uint32_t colour) {
  DDColorKey key;
  // The a8r8g8b8 colour is packed into the surface's format. Low and high are equal, so exactly
  // one colour is keyed.
  key.low = key.high = CPixelFormat::PackColor(m_Format, colour);
  Check(m_Surface ? m_Surface->SetColorKey(DDCKEY_SRCBLT, &key) : DDERR_NOTINITIALIZED,
        "CDirectDrawSurface::SetColorKey");
}

void CDirectDrawSurface::Clear(std::uint32_t colour) {
  // A locked surface is filled through the mapped pixels instead of the service.
  if (IsLocked()) {
    ClearSurface(*this, colour);
    return;
  }
  if (!m_Surface) return;
  DDBltFx fx;
  fx.fillColor = CPixelFormat::PackColor(m_Format, colour);
  Check(m_Surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), "Clear");
}

void CDirectDrawSurface::ClearRect(const CPixelRect& rect, std::uint32_t colour) {
  if (IsLocked()) {
    FillRect(*this, rect, colour);
    return;
  }
  if (!m_Surface) return;
  // The same pixels as the software fill: whatever of the rectangle lies on the surface.
  const CPixelRect inside = rect.Intersect(Bounds());
  // A rectangle wholly off the surface fills nothing and makes no service call.
  if (inside.IsEmpty()) return;
  const Rect area = ServiceRect(inside);
  DDBltFx fx;
  fx.fillColor = CPixelFormat::PackColor(m_Format, colour);
  Check(m_Surface->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), "Clear");
}

void CDirectDrawSurface::Blit(CDirectDrawSurface& destination, CDirectDrawSurface& source,
                              std::uint32_t flags) {
  // If either surface is locked, the whole source is converted in software and the service is not
  // used.
  if (destination.IsLocked() || source.IsLocked()) {
    ConvertSurface(destination, source);
    return;
  }
  // If either buffer has no service surface, nothing is copied and no error is raised.
  if (!destination.m_Surface || !source.m_Surface) return;
  // Null rectangles copy the whole source onto the whole destination, stretched when the sizes
  // differ.
  Check(destination.m_Surface->Blt(nullptr, source.m_Surface, nullptr, flags, nullptr), "Blit");
}

void CDirectDrawSurface::BlitRect(CDirectDrawSurface& destination,
                                  const CPixelRect& destinationRect, CDirectDrawSurface& source,
                                  const CPixelRect& sourceRect, std::uint32_t flags) {
  // The rectangles play no part in the locked path: the whole source is converted, as in Blit.
  if (destination.IsLocked() || source.IsLocked()) {
    ConvertSurface(destination, source);
    return;
  }
  if (!destination.m_Surface || !source.m_Surface) return;
  // Both rectangles are inclusive here and become one-past-the-end for the service.
  const Rect to = ServiceRect(destinationRect);
  const Rect from = ServiceRect(sourceRect);
  Check(destination.m_Surface->Blt(&to, source.m_Surface, &from, flags, nullptr), "Blit");
}
