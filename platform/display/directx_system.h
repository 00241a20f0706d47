#pragma once
// The display, 3D and input services the engine's DirectX layer is written against. The stand-in
// offers one display driver backed by SDL (every display mode SDL reports, plus 16-bit r5g6b5
// and 32-bit x8r8g8b8 modes for every size, which the presenter converts), the software 3D
// device of software_device.h, and one keyboard and one mouse. Tests install a system of their
// own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/device3d/direct3d_states.h"
#include "platform/display/directx_results.h"
#include "platform/display/directx_types.h"
#include "platform/display/display_output.h"

namespace platform {

// One display mode of a driver; a mode offered at several refresh rates is reported for each.
struct DisplayModeDesc {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t refreshRate = 0;  // 0: the default rate
  DDPixelFormat format;
};

// A callback answers true to ask for more, false to stop the enumeration.
using DriverCallback =
    std::function<bool(const Guid* guid, const char* description, const char* name)>;
using DisplayModeCallback = std::function<bool(const DisplayModeDesc& mode)>;
using Direct3DDeviceCallback =
    std::function<bool(const Guid* guid, const char* description, const char* name,
                       const D3DDeviceDesc* hardware, const D3DDeviceDesc* software)>;
using PixelFormatCallback = std::function<bool(const DDPixelFormat& format)>;
using InputDeviceCallback = std::function<bool(const DIDeviceInstance& device)>;

// The identifier of the 3D null device, which ends every device list.
inline constexpr Guid kDirect3DNullDevice = {
    0x51a2c7e0, 0x3b8d, 0x4f16, {0x9e, 0x41, 0x0c, 0x6d, 0x72, 0xa5, 0x18, 0xf3}};

// The 3D service of a display driver.
class IDirect3DViewport;
class IDirect3DTexture;
class IDirect3DDevice;

class IDirect3DSystem {
 public:
  virtual ~IDirect3DSystem() = default;
  virtual HResult EnumDevices(const Direct3DDeviceCallback& callback) = 0;
  virtual HResult EnumZBufferFormats(const Guid& device, const PixelFormatCallback& callback) = 0;
  // The display window's steps; a service without 3D devices offers neither.
  virtual HResult CreateDevice(const Guid& device, IDirectDrawSurface* renderTarget,
                               std::shared_ptr<IDirect3DDevice>* created) {
    return DDERR_UNSUPPORTED;
  }
  virtual HResult CreateViewport(std::shared_ptr<IDirect3DViewport>* viewport) {
    return DDERR_UNSUPPORTED;
  }
};

// Viewport clear flags.
inline constexpr std::uint32_t D3DCLEAR_TARGET = 0x1;
inline constexpr std::uint32_t D3DCLEAR_ZBUFFER = 0x2;
inline constexpr std::uint32_t D3DCLEAR_STENCIL = 0x4;

// A 3D device made on a render target (by the display window).
class IDirect3DDevice {
 public:
  virtual ~IDirect3DDevice() = default;
  virtual HResult EnumTextureFormats(const PixelFormatCallback& callback) {
    return DDERR_UNSUPPORTED;
  }
  virtual HResult AddViewport(IDirect3DViewport* viewport) { return DDERR_UNSUPPORTED; }
  virtual HResult SetCurrentViewport(IDirect3DViewport* viewport) { return DDERR_UNSUPPORTED; }
  // The drawing states (direct3d_states.h); unknown states are refused.
  virtual HResult SetRenderState(D3DRenderState state, std::uint32_t value) {
    return DDERR_UNSUPPORTED;
  }
  virtual HResult GetRenderState(D3DRenderState state, std::uint32_t* value) {
    return DDERR_UNSUPPORTED;
  }
  virtual HResult SetTextureStageState(std::uint32_t stage, D3DStageState state,
                                       std::uint32_t value) {
    return DDERR_UNSUPPORTED;
  }
  virtual HResult GetTextureStageState(std::uint32_t stage, D3DStageState state,
                                       std::uint32_t* value) {
    return DDERR_UNSUPPORTED;
  }
  // The texture a stage samples; null for none. The device shares it while it is set, so a
  // surface destroyed meanwhile never leaves it pointing at freed pixels.
  virtual HResult SetTexture(std::uint32_t stage, std::shared_ptr<IDirect3DTexture> texture) {
    return DDERR_UNSUPPORTED;
  }
  virtual HResult BeginScene() { return DDERR_UNSUPPORTED; }
  virtual HResult EndScene() { return DDERR_UNSUPPORTED; }
  // Draws count vertices of the given format (kTransformedVertexFormat) as the primitive type.
  virtual HResult DrawPrimitive(D3DPrimitiveType type, std::uint32_t vertexFormat,
                                const void* vertices, std::uint32_t count, std::uint32_t flags) {
    return DDERR_UNSUPPORTED;
  }
};

// Sends one write of a state table to the device.
inline HResult ApplyStateWrite(IDirect3DDevice& device, const D3DStateWrite& write) {
  return write.stage
             ? device.SetTextureStageState(0, static_cast<D3DStageState>(write.state), write.value)
             : device.SetRenderState(static_cast<D3DRenderState>(write.state), write.value);
}

// The 3D viewport of a device.
class IDirect3DViewport {
 public:
  virtual ~IDirect3DViewport() = default;
  virtual HResult SetViewport2(const D3DViewport2& viewport) = 0;
  // Clears the rectangles of the render target to the colour and of the depth buffer to z.
  virtual HResult Clear2(std::uint32_t count, const Rect* rects, std::uint32_t flags,
                         std::uint32_t colour, float z, std::uint32_t stencil) {
    return DDERR_UNSUPPORTED;
  }
};

// What a display driver says of its card.
struct DDDeviceIdentifier {
  std::string driver;
  std::string description;
  std::uint32_t vendorId = 0;
  std::uint32_t deviceId = 0;
};

// The display object of one driver.
class IDisplayDriver {
 public:
  virtual ~IDisplayDriver() = default;
  virtual HResult GetCaps(DDCaps* hardware, DDCaps* emulation) = 0;
  virtual HResult EnumDisplayModes(const DisplayModeCallback& callback) = 0;
  virtual HResult QueryDirect3D(std::shared_ptr<IDirect3DSystem>* direct3D) = 0;
  // The screen (display_output.h); a driver that cannot show anything refuses all of it.
  virtual HResult SetCooperativeLevel(WindowHandle window, std::uint32_t flags) {
    return DDERR_UNSUPPORTED;
  }
  virtual HResult SetDisplayMode(std::uint32_t width, std::uint32_t height,
                                 std::uint32_t bitsPerPixel, std::uint32_t refreshRate) {
    return DDERR_UNSUPPORTED;
  }
  virtual HResult TestCooperativeLevel() { return DDERR_NOCOOPERATIVELEVELSET; }
  virtual HResult RestoreAllSurfaces() { return DD_OK; }
  // Returns at the display's next vertical blank; at once where there is no screen.
  virtual HResult WaitForVerticalBlank() { return DD_OK; }
  virtual HResult CreatePrimarySurface(const PrimarySurfaceDesc& desc,
                                       std::shared_ptr<IPrimarySurface>* surface) {
    return DDERR_UNSUPPORTED;
  }
  virtual HResult CreateClipper(std::shared_ptr<IClipper>* clipper) { return DDERR_UNSUPPORTED; }
  // Attaches a depth buffer to the render target that a 3D device will draw into.
  virtual HResult AttachDepthBuffer(IDirectDrawSurface* renderTarget,
                                    std::shared_ptr<IDirectDrawSurface> depthBuffer) {
    return DDERR_UNSUPPORTED;
  }
  virtual HResult GetDeviceIdentifier(DDDeviceIdentifier* identifier, std::uint32_t flags) {
    return DDERR_UNSUPPORTED;
  }
};

// One opened input device.
// What an input device reports: buffered key events, or the mouse's immediate state.
enum class InputDataFormat { kKeyboard, kMouse };

// Input cooperative levels.
inline constexpr std::uint32_t DISCL_EXCLUSIVE = 0x1;
inline constexpr std::uint32_t DISCL_NONEXCLUSIVE = 0x2;
inline constexpr std::uint32_t DISCL_FOREGROUND = 0x4;
inline constexpr std::uint32_t DISCL_BACKGROUND = 0x8;

// A read that lost buffered events still succeeds, with this result.
inline constexpr HResult DI_BUFFEROVERFLOW = 1;

// One buffered key event: the key's scan code and 0x80 in data while pressed.
struct DIDeviceObjectData {
  std::uint32_t ofs = 0;
  std::uint32_t data = 0;
  std::uint32_t timeStamp = 0;  // milliseconds
  std::uint32_t sequence = 0;
};
static_assert(sizeof(DIDeviceObjectData) == 16);

// The mouse's movement since the last read and its buttons (0x80 while down).
struct DIMouseState {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;  // the wheel
  std::uint8_t buttons[4] = {};
};

class IInputDevice {
 public:
  virtual ~IInputDevice() = default;
  virtual HResult Acquire() = 0;
  virtual HResult Unacquire() = 0;
  virtual HResult SetDataFormat(InputDataFormat format) { return DIERR_UNSUPPORTED; }
  virtual HResult SetCooperativeLevel(WindowHandle window, std::uint32_t flags) {
    return DIERR_UNSUPPORTED;
  }
  // How many events the device keeps between reads.
  virtual HResult SetBufferSize(std::uint32_t events) { return DIERR_UNSUPPORTED; }
  // Moves up to *count buffered events (oldest first) into records; *count becomes how many.
  virtual HResult GetDeviceData(DIDeviceObjectData* records, std::uint32_t* count) {
    return DIERR_UNSUPPORTED;
  }
  virtual HResult GetDeviceState(DIMouseState* state) { return DIERR_UNSUPPORTED; }
};

// The input service.
class IInputSystem {
 public:
  virtual ~IInputSystem() = default;
  // Lists the attached devices of every type.
  virtual HResult EnumDevices(const InputDeviceCallback& callback) = 0;
  virtual HResult CreateDevice(const Guid& instance, std::shared_ptr<IInputDevice>* device) = 0;
};

// The entry points of the services.
class IDirectXSystem {
 public:
  virtual ~IDirectXSystem() = default;
  // Reports every display driver; the primary display driver has no identifier.
  virtual HResult EnumerateDrivers(const DriverCallback& callback) = 0;
  // Opens the display object of a driver (null: the primary display driver).
  virtual HResult CreateDisplayDriver(const Guid* guid,
                                      std::shared_ptr<IDisplayDriver>* driver) = 0;
  virtual HResult CreateInput(std::uint32_t version, std::shared_ptr<IInputSystem>* input) = 0;
};

// The system in use: the SDL stand-in unless one was installed.
IDirectXSystem& DirectXSystem();
// Installs a system (tests); null restores the stand-in. The caller keeps it alive while in use.
void SetDirectXSystem(IDirectXSystem* system);

// The stand-in's mode list for the modes SDL reports: every reported mode in order, and after the
// modes of each size an r5g6b5 and an x8r8g8b8 mode of that size unless one was reported.
std::vector<DisplayModeDesc> WithGameModes(const std::vector<DisplayModeDesc>& reported);

// The pixel-format records of the two modes the game asks for.
DDPixelFormat R5G6B5Format();
DDPixelFormat X8R8G8B8Format();

// The identifiers of the stand-in's keyboard and mouse.
inline constexpr Guid kSystemKeyboard = {
    0x8c31e4a2, 0x17d5, 0x4b09, {0xa6, 0x3e, 0x52, 0x90, 0x0f, 0xc8, 0x7b, 0x14}};
inline constexpr Guid kSystemMouse = {
    0x8c31e4a3, 0x17d5, 0x4b09, {0xa6, 0x3e, 0x52, 0x90, 0x0f, 0xc8, 0x7b, 0x14}};

}  // namespace platform
