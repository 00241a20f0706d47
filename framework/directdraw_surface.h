#pragma once
// Surfaces and palettes of the display service as pixel buffers: screen buffers, offscreen
// pictures, textures with mip levels and depth buffers. Every failing service call throws
// Morwen::CDirectDrawException with the operation's label (directx_errors.h).
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/pixel_buffer.h"
#include "platform/display/surface_system.h"

// Creation flags of a surface (the low 28 bits of its m_Flags).
namespace SurfaceFlag {
inline constexpr std::uint32_t kTexture = 0x1;
inline constexpr std::uint32_t kSystemMemory = 0x2;
inline constexpr std::uint32_t kLocalVideoMemory = 0x4;
inline constexpr std::uint32_t kNonLocalVideoMemory = 0x8;
inline constexpr std::uint32_t kManaged = 0x10;
inline constexpr std::uint32_t kHintDynamic = 0x20;
inline constexpr std::uint32_t kHintStatic = 0x40;
inline constexpr std::uint32_t kDepth = 0x80;  // on a texture also the opaque hint
inline constexpr std::uint32_t kStageMask = 0x700;
inline constexpr std::uint32_t kMipChain = 0x100000;  // with kTexture
inline constexpr std::uint32_t kStaged = 0x1000000;   // set by the surface: locks go through a copy
}  // namespace SurfaceFlag

// A palette: width entries of four bytes (red, green, blue, flags) in "x8b8g8r8", height 1.
// Lock does nothing: callers write the entries through m_Pixels and publish them with Unlock.
class CDirectDrawPalette : public CPixelBuffer {
 public:
  CDirectDrawPalette() = default;
  ~CDirectDrawPalette() override { Destroy(); }

  // count 2, 4, 16 or 256 makes a service palette; 0 makes none; any other count throws with
  // the count as the result.
  void Initialize(std::uint32_t count);
  void Destroy();

  void Lock(std::uint32_t) override {}
  // Writes every entry into the service palette (when there is one).
  void Unlock() override;

  const std::shared_ptr<platform::IDirectDrawPalette>& GetInterface() const { return m_Palette; }

 private:
  std::vector<std::uint8_t> m_Entries;
  std::shared_ptr<platform::IDirectDrawPalette> m_Palette;
};

class CDirectDrawSurface : public CPixelBuffer {
 public:
  CDirectDrawSurface() = default;
  CDirectDrawSurface(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
                     std::uint32_t flags);
  ~CDirectDrawSurface() override;

  // Creates a surface (flags: SurfaceFlag). Without a display object only destroys what it had.
  // Formats of fewer than 8 bits a pixel are refused.
  void Initialize(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
                  std::uint32_t flags);
  // Wraps a surface made elsewhere; it is used, never released.
  void Initialize(platform::IDirectDrawSurface* surface);
  // Unlocks, releases what it owns, detaches.
  void Destroy();

  // Publishes one mip level (its size, pitch and pixels) until Unlock.
  void Lock(std::uint32_t level) override;
  void Unlock() override;

  platform::IDeviceContext* GetDC();
  void ReleaseDC(platform::IDeviceContext* dc);
  // The source colour key (an a8r8g8b8 colour, as Clear takes it) that the owner leaves out when
  // it copies the surface; text drawn through GetDC keeps its edges off it.
  void SetColorKey(std::uint32_t colour);

  // The service's fill when the surface is not locked, else drawn in software into the lock.
  void Clear(std::uint32_t colour);
  void ClearRect(const CPixelRect& rect, std::uint32_t colour);
  // The service's blit (stretching to the destination) when neither surface is locked, else
  // the whole source converted into the destination in software.
  static void Blit(CDirectDrawSurface& destination, CDirectDrawSurface& source,
                   std::uint32_t flags = platform::DDBLT_WAIT);
  static void BlitRect(CDirectDrawSurface& destination, const CPixelRect& destinationRect,
                       CDirectDrawSurface& source, const CPixelRect& sourceRect,
                       std::uint32_t flags = platform::DDBLT_WAIT);

  platform::IDirectDrawSurface* GetInterface() const { return m_Surface; }
  platform::IDirect3DTexture* GetTexture() const { return m_Texture.get(); }
  const std::shared_ptr<platform::IDirect3DTexture>& GetTextureShared() const { return m_Texture; }
  CDirectDrawPalette& GetPalette() { return m_Palette; }
  std::uint32_t GetLockedLevel() const { return m_LockedLevel; }

 private:
  // The surface of a mip level; stays on the last level the chain has.
  std::shared_ptr<platform::IDirectDrawSurface> Level(std::uint32_t level,
                                                      platform::IDirectDrawSurface** surface);
  platform::IDirectDrawSurface* LockService(platform::IDirectDrawSurface* surface,
                                            platform::DDSurfaceDesc* desc);

  platform::IDirectDrawSurface* m_Surface = nullptr;
  std::shared_ptr<platform::IDirectDrawSurface> m_Owned;  // when this object created it
  std::shared_ptr<platform::IDirectDrawSurface> m_Staging;
  std::shared_ptr<platform::IDirectDrawSurface> m_LevelSurface;  // keeps a locked level alive
  platform::IDirectDrawSurface* m_Locked = nullptr;
  std::uint32_t m_SavedWidth = 0;
  std::uint32_t m_SavedHeight = 0;
  std::uint32_t m_LockedLevel = 0;
  std::uint32_t m_BytesPerPixel = 0;  // as the pitch was measured at creation
  CDirectDrawPalette m_Palette;
  std::shared_ptr<platform::IDirect3DTexture> m_Texture;
};
