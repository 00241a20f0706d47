#pragma once
// The stand-in's 3D device: one device "Direct3D HAL" whose triangles the software triangle
// drawer (triangle_drawer.h) draws into the display's back buffer and its attached depth
// buffer. It keeps the states the engine sets, shares the textures it is given, and locks
// target, depth buffer and textures only for the length of one draw or clear.
#include <map>
#include <memory>

#include "platform/display/directx_system.h"

namespace platform {

// The identifier of the stand-in's one 3D device.
inline constexpr Guid kSoftwareHalDevice = {
    0x3d6a01f0, 0x5c21, 0x4e7b, {0x8a, 0x13, 0x27, 0x64, 0xd9, 0x0e, 0x4b, 0xc2}};

// Depth buffers attached to render targets by the display object, for the devices made on them.
using DepthAttachments = std::map<IDirectDrawSurface*, std::shared_ptr<IDirectDrawSurface>>;

// The 3D service of the stand-in display driver.
std::shared_ptr<IDirect3DSystem> CreateSoftwareDirect3D(
    std::shared_ptr<DepthAttachments> attachments);

// The device description the stand-in lists (hardware flags set, no z-buffer-less drawing).
D3DDeviceDesc SoftwareHalDescription();

}  // namespace platform
