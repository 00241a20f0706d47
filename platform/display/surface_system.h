#pragma once
// The surface service the engine's pixel buffers are written against: surfaces, their mip
// chains, palettes and texture views. The stand-in keeps every surface in system memory; it is
// never lost, blits only between surfaces of one pixel format (stretching with the nearest
// source pixel) and fills with a packed colour. Tests install a service of their own.
#include <cstdint>
#include <memory>

#include "platform/display/directx_results.h"
#include "platform/display/directx_types.h"

namespace platform {

// An edge-exclusive rectangle: right and bottom lie one past the last pixel.
struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  friend bool operator==(const Rect&, const Rect&) = default;
};

struct DDSCaps {
  std::uint32_t caps = 0;
  std::uint32_t caps2 = 0;
};

// A surface description, as given to CreateSurface and answered by GetSurfaceDesc and Lock.
struct DDSurfaceDesc {
  std::uint32_t flags = 0;  // DDSD_*: which fields hold something
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t pitch = 0;        // bytes from one row to the next
  std::uint32_t linearSize = 0;  // bytes of a compressed surface
  std::uint32_t mipMapCount = 0;
  std::uint32_t textureStage = 0;
  DDPixelFormat pixelFormat;
  DDSCaps caps;
  void* surface = nullptr;  // the first pixel while locked
};

// DDSurfaceDesc::flags.
inline constexpr std::uint32_t DDSD_CAPS = 0x1;
inline constexpr std::uint32_t DDSD_HEIGHT = 0x2;
inline constexpr std::uint32_t DDSD_WIDTH = 0x4;
inline constexpr std::uint32_t DDSD_PITCH = 0x8;
inline constexpr std::uint32_t DDSD_PIXELFORMAT = 0x1000;
inline constexpr std::uint32_t DDSD_MIPMAPCOUNT = 0x20000;
inline constexpr std::uint32_t DDSD_LINEARSIZE = 0x80000;
inline constexpr std::uint32_t DDSD_TEXTURESTAGE = 0x100000;

// DDSCaps::caps.
inline constexpr std::uint32_t DDSCAPS_COMPLEX = 0x8;
inline constexpr std::uint32_t DDSCAPS_OFFSCREENPLAIN = 0x40;
inline constexpr std::uint32_t DDSCAPS_SYSTEMMEMORY = 0x800;
inline constexpr std::uint32_t DDSCAPS_TEXTURE = 0x1000;
inline constexpr std::uint32_t DDSCAPS_VIDEOMEMORY = 0x4000;
inline constexpr std::uint32_t DDSCAPS_ZBUFFER = 0x20000;
inline constexpr std::uint32_t DDSCAPS_MIPMAP = 0x400000;
inline constexpr std::uint32_t DDSCAPS_ALLOCONLOAD = 0x4000000;
inline constexpr std::uint32_t DDSCAPS_LOCALVIDMEM = 0x10000000;
inline constexpr std::uint32_t DDSCAPS_NONLOCALVIDMEM = 0x20000000;

// DDSCaps::caps2.
inline constexpr std::uint32_t DDSCAPS2_HINTSTATIC = 0x4;
inline constexpr std::uint32_t DDSCAPS2_HINTDYNAMIC = 0x8;
inline constexpr std::uint32_t DDSCAPS2_TEXTUREMANAGE = 0x10;
inline constexpr std::uint32_t DDSCAPS2_OPAQUE = 0x80;

// Blt flags and its effects record. DDBLT_KEYSRC leaves out the source pixels that equal the
// source surface's DDCKEY_SRCBLT key.
inline constexpr std::uint32_t DDBLT_COLORFILL = 0x400;
inline constexpr std::uint32_t DDBLT_KEYSRC = 0x8000;
inline constexpr std::uint32_t DDBLT_WAIT = 0x1000000;

struct DDBltFx {
  std::uint32_t fillColor = 0;  // a packed pixel value
};

// Lock flags.
inline constexpr std::uint32_t DDLOCK_WAIT = 0x1;

// Colour key kinds and the key itself: a packed pixel value (the low and high values are one).
inline constexpr std::uint32_t DDCKEY_SRCBLT = 0x8;

struct DDColorKey {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
};

// Palette capabilities: the number of entries.
inline constexpr std::uint32_t DDPCAPS_4BIT = 0x1;
inline constexpr std::uint32_t DDPCAPS_8BIT = 0x4;
inline constexpr std::uint32_t DDPCAPS_ALLOW256 = 0x40;
inline constexpr std::uint32_t DDPCAPS_1BIT = 0x100;
inline constexpr std::uint32_t DDPCAPS_2BIT = 0x200;

// Device capabilities that decide where textures go.
inline constexpr std::uint32_t D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x200;
inline constexpr std::uint32_t D3DDEVCAPS_TEXTURENONLOCALVIDMEM = 0x1000;

// Entries of four bytes: red, green, blue, flags.
class IDirectDrawPalette {
 public:
  virtual ~IDirectDrawPalette() = default;
  virtual HResult SetEntries(std::uint32_t first, std::uint32_t count,
                             const std::uint8_t* entries) = 0;
  virtual HResult GetEntries(std::uint32_t first, std::uint32_t count, std::uint8_t* entries) = 0;
};

// A drawing context for text over a surface's pixels (platform/text/text_system.h).
class IDeviceContext;

class IDirectDrawSurface;

// The 3D view of a texture surface.
class IDirect3DTexture {
 public:
  virtual ~IDirect3DTexture() = default;
  // Copies the pixels of a texture of the same size and format into this one.
  virtual HResult Load(IDirect3DTexture* source) = 0;
  virtual IDirectDrawSurface* GetSurface() = 0;
};

class IDirectDrawSurface {
 public:
  virtual ~IDirectDrawSurface() = default;
  virtual HResult GetSurfaceDesc(DDSurfaceDesc* desc) = 0;
  // A null rectangle locks the whole surface; one lock at a time.
  virtual HResult Lock(const Rect* rect, DDSurfaceDesc* desc, std::uint32_t flags) = 0;
  virtual HResult Unlock() = 0;
  // Null rectangles mean whole surfaces; rectangles of different sizes stretch. With
  // DDBLT_COLORFILL the source is not used and fx gives the fill value.
  virtual HResult Blt(const Rect* destRect, IDirectDrawSurface* source, const Rect* sourceRect,
                      std::uint32_t flags, const DDBltFx* fx) = 0;
  // The next surface of a mip chain (caps DDSCAPS_TEXTURE | DDSCAPS_MIPMAP).
  virtual HResult GetAttachedSurface(const DDSCaps& caps,
                                     std::shared_ptr<IDirectDrawSurface>* surface) = 0;
  virtual HResult SetPalette(std::shared_ptr<IDirectDrawPalette> palette) = 0;
  // The palette set on the surface; DDERR_NOPALETTEATTACHED without one.
  virtual HResult GetPalette(std::shared_ptr<IDirectDrawPalette>* palette) {
    return DDERR_NOPALETTEATTACHED;
  }
  // DDCKEY_SRCBLT only: pixels of the key are the surface's see-through ones; a null key clears it.
  virtual HResult SetColorKey(std::uint32_t flags, const DDColorKey* key) = 0;
  // The key set for `flags`; DDERR_NOCOLORKEY without one.
  virtual HResult GetColorKey(std::uint32_t flags, DDColorKey* key) { return DDERR_NOCOLORKEY; }
  virtual HResult QueryTexture(std::shared_ptr<IDirect3DTexture>* texture) = 0;
  // A text context over the pixels; the surface counts as locked until ReleaseDC.
  virtual HResult GetDC(IDeviceContext** dc) = 0;
  virtual HResult ReleaseDC(IDeviceContext* dc) = 0;
  virtual HResult IsLost() = 0;
  virtual HResult Restore() = 0;
};

class ISurfaceSystem {
 public:
  virtual ~ISurfaceSystem() = default;
  // Needs DDSD_CAPS, DDSD_WIDTH, DDSD_HEIGHT and DDSD_PIXELFORMAT; a mip chain (DDSCAPS_MIPMAP)
  // has DDSD_MIPMAPCOUNT levels, or halves down to 1 x 1 without it.
  virtual HResult CreateSurface(const DDSurfaceDesc& desc,
                                std::shared_ptr<IDirectDrawSurface>* surface) = 0;
  // The entries (four bytes each) fill the palette; the caps give their number.
  virtual HResult CreatePalette(std::uint32_t caps, const std::uint8_t* entries,
                                std::shared_ptr<IDirectDrawPalette>* palette) = 0;
};

// The service in use: the memory stand-in unless one was installed.
ISurfaceSystem& SurfaceSystem();
// Installs a service (tests); null restores the stand-in. The caller keeps it alive while in use.
void SetSurfaceSystem(ISurfaceSystem* system);
// The memory stand-in itself, for services that wrap it.
ISurfaceSystem& MemorySurfaceSystem();

}  // namespace platform
