/*
 * Keeps the process-wide display driver, 3D system, 3D device, viewport and input service behind
 * static facade classes, all sharing two heap records that are created by counted init objects or
 * lazily on first use. Drivers are listed on the first DriverBegin. Driver opens the chosen one,
 * lists its display modes and then initialises the 3D system and its device list. SelectDevice
 * fills the depth formats, and the window hands in the device and viewport it builds.
 * ShutdownDirectX releases them all in dependency order, and every failure throws through
 * directx_errors with the step's label.
 */
#include "framework/directx_layer.h"

#include "framework/directdraw_window.h"
#include "framework/directx_errors.h"
#include "platform/display/directx_results.h"

using platform::Failed;
using platform::HResult;

namespace {

// The version asked of the input service when CreateInput opens it.
constexpr std::uint32_t kInputVersion = 0x700;

// Everything the display facades share. enumerated marks that the driver list was built, even if
// it came out empty.
struct DirectXState {
  std::shared_ptr<platform::IDisplayDriver> directDraw;
  std::optional<DriverRecord> selectedDriver;
  std::shared_ptr<platform::IDirect3DSystem> direct3D;
  std::optional<Direct3DDeviceRecord> selectedDevice;
  std::shared_ptr<platform::IDirect3DDevice> device;
  std::shared_ptr<platform::IDirect3DViewport> viewport;
  platform::D3DViewport2 viewportRecord;
  bool enumerated = false;

  DriverList drivers;
  DisplayModeList modes;
  Direct3DDeviceList devices;
  PixelFormatList textureFormats;
  PixelFormatList depthFormats;
};

// created is set only after the service opened and its devices were listed, so a failed creation
// is tried again on the next DriverBegin.
struct InputState {
  std::shared_ptr<platform::IInputSystem> input;
  bool created = false;
  InputDeviceList devices;
};

// Counted by CDirectXLayerInit and CDirectInputInit; zero-initialised before any constructor runs.
int g_LayerUsers;
// Layer() can create this record before any CDirectXLayerInit runs. The init constructor then
// keeps it rather than replacing it.
DirectXState* g_Layer;
int g_InputUsers;
InputState* g_Input;

DirectXState& Layer() {
  // Lazy creation here is also what lets ShutdownDirectX and the facades work before any counted
  // user exists.
  if (g_Layer == nullptr) g_Layer = new DirectXState;  // used before any counted file started
  return *g_Layer;
}

InputState& Input() {
  if (g_Input == nullptr) g_Input = new InputState;
  return *g_Input;
}

// Turns a null name into an empty string, so records never hold null.
std::string Text(const char* text) { return text ? text : ""; }

// A call that reports success without handing over its object counts as a generic failure.
template <class T>
HResult Checked(HResult result, const std::shared_ptr<T>& object, HResult generic) {
  // Success with an object returns the result unchanged, and so does a failure. Success with a
  // null object returns generic instead, so callers only have to test Failed.
  return !Failed(result) && object == nullptr ? generic : result;
}

// Sets enumerated before listing, so a system that reports no drivers is not asked again. Each
// driver is probed by opening its display object for its caps, and the probe is dropped when the
// callback returns.
void EnumerateDrivers() {
  DirectXState& layer = Layer();
  layer.drivers.clear();
  layer.enumerated = true;
  platform::IDirectXSystem& system = platform::DirectXSystem();
  system.EnumerateDrivers([&](const platform::Guid* guid, const char* description,
                              const char* name) {
    // A driver whose display object cannot be opened is left out.
    std::shared_ptr<platform::IDisplayDriver> display;
    if (Failed(Checked(system.CreateDisplayDriver(guid, &display), display, platform::E_FAIL))) {
      return true;
    }
    DriverRecord record;
    if (guid) record.m_Guid = *guid;
    record.m_Description = Text(description);
    record.m_Name = Text(name);
    display->GetCaps(&record.m_HardwareCaps, &record.m_EmulationCaps);
    layer.drivers.push_back(std::move(record));
    return true;
  });
}

}  // namespace

CDirectXLayerInit::CDirectXLayerInit() {
  // Only the first user creates the state, and only if Layer() has not already done so.
  if (g_LayerUsers++ == 0 && g_Layer == nullptr) g_Layer = new DirectXState;
}

CDirectXLayerInit::~CDirectXLayerInit() {
  // The last user shuts the objects down before deleting the record. ShutdownDirectX goes through
  // Layer(), so deleting first would only build a fresh record.
  if (--g_LayerUsers != 0) return;
  ShutdownDirectX();
  delete g_Layer;
  g_Layer = nullptr;
}

CDirectInputInit::CDirectInputInit() {
  if (g_InputUsers++ == 0 && g_Input == nullptr) g_Input = new InputState;
}

CDirectInputInit::~CDirectInputInit() {
  // No shutdown step is needed: the input service and its list go away with the record.
  if (--g_InputUsers != 0) return;
  delete g_Input;
  g_Input = nullptr;
}

// ---- display driver

DriverList::const_iterator CDirectDraw::DriverBegin() {
  // The list is built once. Later calls return the same list until ResetDirectXLayer clears
  // enumerated.
  if (!Layer().enumerated) EnumerateDrivers();
  return Layer().drivers.cbegin();
}

DriverList::const_iterator CDirectDraw::DriverEnd() { return Layer().drivers.cend(); }

void CDirectDraw::Driver(const DriverRecord& driver) {
  DriverRecord chosen = driver;  // the argument may be the selected record itself
  // Releases the previous viewport, device, window surfaces, 3D system and display object before
  // the new driver is opened.
  ShutdownDirectX();
  DirectXState& layer = Layer();
  // The choice is recorded before the open, so a failed open leaves it selected with no display
  // object.
  layer.selectedDriver = std::move(chosen);

  // A record without a guid asks for the default driver with a null guid.
  const platform::Guid* guid =
      layer.selectedDriver->m_Guid ? &*layer.selectedDriver->m_Guid : nullptr;
  std::shared_ptr<platform::IDisplayDriver> display;
  const HResult result = Checked(platform::DirectXSystem().CreateDisplayDriver(guid, &display),
                                 display, platform::DDERR_GENERIC);
  if (Failed(result)) ThrowDirectDrawError("CDirectDraw::Driver", result);
  layer.directDraw = std::move(display);

  layer.modes.clear();
  layer.directDraw->EnumDisplayModes([&](const platform::DisplayModeDesc& mode) {
    layer.modes.push_back({mode.width, mode.height, FromDDPixelFormat(mode.format)});
    return true;
  });
  // Throws when the driver has no 3D system. The display object and mode list set above then stay
  // in place.
  CDirect3D::Initialize();
}

const DriverRecord* CDirectDraw::GetDriver() {
  const auto& selected = Layer().selectedDriver;
  return selected ? &*selected : nullptr;
}

const DisplayModeList& CDirectDraw::DisplayModes() { return Layer().modes; }

platform::IDisplayDriver* CDirectDraw::GetInterface() { return Layer().directDraw.get(); }

void CDirectDraw::Release() { Layer().directDraw.reset(); }

// ---- 3D

void CDirect3D::Initialize() {
  DirectXState& layer = Layer();
  std::shared_ptr<platform::IDirect3DSystem> direct3D;
  // Without a display object, Initialize throws this result.
  HResult result = platform::DDERR_NOTINITIALIZED;  // no display object to ask
  if (layer.directDraw) {
    result = Checked(layer.directDraw->QueryDirect3D(&direct3D), direct3D, platform::E_NOINTERFACE);
  }
  if (Failed(result)) ThrowDirectDrawError("CDirect3D::Initialize", result);
  layer.direct3D = std::move(direct3D);

  layer.devices.clear();
  layer.direct3D->EnumDevices([&](const platform::Guid* guid, const char* description,
                                  const char* name, const platform::D3DDeviceDesc* hardware,
                                  const platform::D3DDeviceDesc* software) {
    // The list ends at the first incomplete device and at the null device.
    if (!guid || !hardware || !software || *guid == platform::kDirect3DNullDevice) return false;
    layer.devices.push_back({*guid, Text(description), Text(name), *hardware, *software});
    return true;
  });
}

// The device is recorded even without a 3D system, and in that case its depth-format list stays
// empty.
void CDirect3D::SelectDevice(const Direct3DDeviceRecord& device) {
  DirectXState& layer = Layer();
  layer.selectedDevice = device;
  layer.depthFormats.clear();
  if (!layer.direct3D) return;
  layer.direct3D->EnumZBufferFormats(layer.selectedDevice->m_Guid,
                                     [&](const platform::DDPixelFormat& format) {
                                       layer.depthFormats.push_back(FromDDPixelFormat(format));
                                       return true;
                                     });
}

const Direct3DDeviceRecord* CDirect3D::GetDevice() {
  const auto& selected = Layer().selectedDevice;
  return selected ? &*selected : nullptr;
}

const Direct3DDeviceList& CDirect3D::Devices() { return Layer().devices; }

const PixelFormatList& CDirect3D::DepthFormats() { return Layer().depthFormats; }

platform::IDirect3DSystem* CDirect3D::GetInterface() { return Layer().direct3D.get(); }

// Forgets the selected device too, so after a new driver SelectDevice has to be called again.
void CDirect3D::Release() {
  Layer().direct3D.reset();
  Layer().selectedDevice.reset();
}

void CDirect3DDevice::Set(std::shared_ptr<platform::IDirect3DDevice> device) {
  Layer().device = std::move(device);
}

platform::IDirect3DDevice* CDirect3DDevice::GetInterface() { return Layer().device.get(); }

const PixelFormatList& CDirect3DDevice::TextureFormats() { return Layer().textureFormats; }

void CDirect3DDevice::ClearTextureFormats() { Layer().textureFormats.clear(); }

bool CDirect3DDevice::AppendTextureFormat(const platform::DDPixelFormat& format) {
  Layer().textureFormats.push_back(FromDDPixelFormat(format));
  return true;
}

void CDirect3DDevice::Release() { Layer().device.reset(); }

void CDirect3DViewport::Set(std::shared_ptr<platform::IDirect3DViewport> viewport) {
  Layer().viewport = std::move(viewport);
}

platform::IDirect3DViewport* CDirect3DViewport::GetInterface() { return Layer().viewport.get(); }

platform::D3DViewport2& CDirect3DViewport::Record() { return Layer().viewportRecord; }

// Sets the whole clip volume: x from -1 across 2, y from 1 down across 2, and depth from 0 to 1.
void CDirect3DViewport::SetWholeClipVolume(platform::D3DViewport2& record) {
  record.clipX = -1.0f;
  record.clipY = 1.0f;
  record.clipWidth = 2.0f;
  record.clipHeight = 2.0f;
  record.minZ = 0.0f;
  record.maxZ = 1.0f;
}

void CDirect3DViewport::Viewport(const CPixelRect& rect) {
  DirectXState& layer = Layer();
  platform::D3DViewport2& record = layer.viewportRecord;
  // Unsigned arithmetic: edges far apart wrap like the 32-bit record instead of overflowing.
  const auto left = static_cast<std::uint32_t>(rect.m_Left);
  const auto top = static_cast<std::uint32_t>(rect.m_Top);
  record.x = left;
  record.y = top;
  // The edges are inclusive: Left 0 and Right 639 give 640 - 0 + 1 = 640 wide.
  record.width = static_cast<std::uint32_t>(rect.m_Right) - left + 1u;
  record.height = static_cast<std::uint32_t>(rect.m_Bottom) - top + 1u;
  SetWholeClipVolume(record);
  const HResult result =
      layer.viewport ? layer.viewport->SetViewport2(record) : platform::D3DERR_NOCURRENTVIEWPORT;
  if (Failed(result)) ThrowDirectDrawError("CDirect3DViewport::Viewport", result);
}

void CDirect3DViewport::Release() { Layer().viewport.reset(); }

// ---- input

InputDeviceList::const_iterator CDirectInput::DriverBegin() {
  InputState& state = Input();
  if (!state.created) {
    std::shared_ptr<platform::IInputSystem> input;
    const HResult result = Checked(platform::DirectXSystem().CreateInput(kInputVersion, &input),
                                   input, platform::DIERR_GENERIC);
    if (Failed(result)) ThrowDirectInputError("CDirectInput::DriverBegin", result);
    state.input = std::move(input);
    state.input->EnumDevices([&](const platform::DIDeviceInstance& device) {
      state.devices.push_back(device);
      return true;
    });
    state.created = true;
  }
  return state.devices.cbegin();
}

InputDeviceList::const_iterator CDirectInput::DriverEnd() { return Input().devices.cend(); }

platform::IInputSystem* CDirectInput::GetInterface() { return Input().input.get(); }

// Closes the current device first, so a failed open leaves none open rather than the old one.
void CDirectInputDevice::Driver(const InputDeviceRecord& device) {
  Release();
  platform::IInputSystem* input = CDirectInput::GetInterface();
  std::shared_ptr<platform::IInputDevice> opened;
  HResult result = platform::DIERR_NOTINITIALIZED;  // the input service is not open yet
  if (input) {
    result =
        Checked(input->CreateDevice(device.guidInstance, &opened), opened, platform::DIERR_GENERIC);
  }
  if (Failed(result)) ThrowDirectInputError("CDirectInputDevice::Driver", result);
  m_Device = std::move(opened);
}

void CDirectInputDevice::Release() {
  if (!m_Device) return;
  // Gives the device up before dropping the reference to it.
  m_Device->Unacquire();
  m_Device.reset();
}

// ---- shut-down

void ShutdownDirectX() {
  // The viewport and device go before the window surfaces. The 3D system and display object they
  // came from go last.
  CDirect3DViewport::Release();
  CDirect3DDevice::Release();
  if (CurrentWindow) CurrentWindow->ReleaseSurfaces();
  CDirect3D::Release();
  CDirectDraw::Release();
}

// Fresh records clear the lists, the selections and both flags, so the next DriverBegin enumerates
// again. Devices already held by CDirectInputDevice objects are not closed here.
void ResetDirectXLayer() {
  ShutdownDirectX();
  Layer() = DirectXState{};
  Input() = InputState{};
}
