#pragma once
// Plain records exchanged with the display, 3D and input services: result codes, identifiers,
// pixel layouts, capabilities and device descriptions, laid out as the engine reads them.
#include <cstdint>
#include <string>

namespace platform {

// A service result: 0 or positive for success, negative for a failure code.
using HResult = std::int32_t;

inline constexpr bool Succeeded(HResult result) { return result >= 0; }
inline constexpr bool Failed(HResult result) { return result < 0; }

// A 128-bit identifier of a driver or device.
struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::uint8_t data4[8] = {};

  friend bool operator==(const Guid&, const Guid&) = default;
};

// The DirectDraw pixel-format record: eight 32-bit words. The meaning of the four masks depends
// on the flags (colour masks, or depth and stencil sizes and masks).
struct DDPixelFormat {
  std::uint32_t size = sizeof(DDPixelFormat);
  std::uint32_t flags = 0;
  std::uint32_t fourCC = 0;
  std::uint32_t bitCount = 0;  // bits per pixel; the depth bits of a depth buffer
  std::uint32_t mask1 = 0;     // red mask; stencil bit depth
  std::uint32_t mask2 = 0;     // green mask; depth mask
  std::uint32_t mask3 = 0;     // blue mask; stencil mask
  std::uint32_t mask4 = 0;     // alpha mask

  friend bool operator==(const DDPixelFormat&, const DDPixelFormat&) = default;
};
static_assert(sizeof(DDPixelFormat) == 32);

// DDPixelFormat flags.
inline constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x1;
inline constexpr std::uint32_t DDPF_ALPHA = 0x2;
inline constexpr std::uint32_t DDPF_FOURCC = 0x4;
inline constexpr std::uint32_t DDPF_PALETTEINDEXED4 = 0x8;
inline constexpr std::uint32_t DDPF_PALETTEINDEXEDTO8 = 0x10;
inline constexpr std::uint32_t DDPF_PALETTEINDEXED8 = 0x20;
inline constexpr std::uint32_t DDPF_RGB = 0x40;
inline constexpr std::uint32_t DDPF_ZBUFFER = 0x400;
inline constexpr std::uint32_t DDPF_PALETTEINDEXED1 = 0x800;
inline constexpr std::uint32_t DDPF_PALETTEINDEXED2 = 0x1000;
inline constexpr std::uint32_t DDPF_ZPIXELS = 0x2000;
inline constexpr std::uint32_t DDPF_STENCILBUFFER = 0x4000;
inline constexpr std::uint32_t DDPF_LUMINANCE = 0x20000;
inline constexpr std::uint32_t DDPF_BUMPLUMINANCE = 0x40000;
inline constexpr std::uint32_t DDPF_BUMPDUDV = 0x80000;

// The palette flag of an index size of 1, 2, 4 or 8 bits; 0 for other sizes.
inline constexpr std::uint32_t PaletteIndexedFlag(std::uint32_t bits) {
  switch (bits) {
    case 1:
      return DDPF_PALETTEINDEXED1;
    case 2:
      return DDPF_PALETTEINDEXED2;
    case 4:
      return DDPF_PALETTEINDEXED4;
    case 8:
      return DDPF_PALETTEINDEXED8;
    default:
      return 0;
  }
}

// The record of a plain colour layout without alpha.
inline constexpr DDPixelFormat RgbPixelFormat(std::uint32_t bits, std::uint32_t red,
                                              std::uint32_t green, std::uint32_t blue) {
  DDPixelFormat format;
  format.flags = DDPF_RGB;
  format.bitCount = bits;
  format.mask1 = red;
  format.mask2 = green;
  format.mask3 = blue;
  return format;
}

// What a display driver can do (the capability words the engine reads).
struct DDCaps {
  std::uint32_t caps = 0;
  std::uint32_t caps2 = 0;
};

// DDCaps::caps2: the driver can render into a window on the desktop.
inline constexpr std::uint32_t DDCAPS2_CANRENDERWINDOWED = 0x80000;

// Capabilities of one kind of primitive (lines or triangles) of a 3D device.
struct D3DPrimCaps {
  std::uint32_t miscCaps = 0;
  std::uint32_t rasterCaps = 0;
  std::uint32_t zCmpCaps = 0;
  std::uint32_t srcBlendCaps = 0;
  std::uint32_t destBlendCaps = 0;
  std::uint32_t alphaCmpCaps = 0;
  std::uint32_t shadeCaps = 0;
  std::uint32_t textureCaps = 0;
  std::uint32_t textureFilterCaps = 0;
  std::uint32_t textureBlendCaps = 0;
  std::uint32_t textureAddressCaps = 0;
};

// The description of a 3D device; a hardware device has a non-zero flags word in its hardware
// description.
struct D3DDeviceDesc {
  std::uint32_t flags = 0;
  std::uint32_t devCaps = 0;
  D3DPrimCaps lineCaps;
  D3DPrimCaps triCaps;
  std::uint32_t renderBitDepth = 0;
  std::uint32_t zBufferBitDepth = 0;
};

// The 3D viewport record: a rectangle of the render target and the clip volume mapped onto it.
struct D3DViewport2 {
  std::uint32_t size = sizeof(D3DViewport2);
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float clipX = 0;
  float clipY = 0;
  float clipWidth = 0;
  float clipHeight = 0;
  float minZ = 0;
  float maxZ = 0;
};
static_assert(sizeof(D3DViewport2) == 44);

// Input device types (the low byte of DIDeviceInstance::devType).
inline constexpr std::uint32_t DIDEVTYPE_MOUSE = 2;
inline constexpr std::uint32_t DIDEVTYPE_KEYBOARD = 3;

// One input device as the input service lists it.
struct DIDeviceInstance {
  Guid guidInstance;
  Guid guidProduct;
  std::uint32_t devType = 0;
  std::string instanceName;
  std::string productName;
};

}  // namespace platform
