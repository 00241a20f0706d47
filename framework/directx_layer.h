#pragma once
// The process-wide display, 3D and input state and the lists that describe the machine: display
// drivers, the display modes and 3D devices of the selected driver, the texture and depth-buffer
// formats of the selected device, and the input devices. The classes hold no data: any instance,
// usually a temporary, reaches the same objects and lists. The layer chooses nothing; the engine
// selects by name (display_select.h) and the display window builds on the selection.
// Failures throw Morwen::CDirectDrawException / Morwen::CDirectInputException (directx_errors.h).
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "framework/pixel_format.h"
#include "framework/pixel_rect.h"
#include "platform/display/directx_system.h"

struct DriverRecord {
  std::optional<platform::Guid> m_Guid;  // none for the primary display driver
  std::string m_Description;
  std::string m_Name;
  platform::DDCaps m_HardwareCaps;
  platform::DDCaps m_EmulationCaps;
};

// Modes offered at several refresh rates appear once per rate; the rate is not kept.
struct DisplayModeRecord {
  std::uint32_t m_Width = 0;
  std::uint32_t m_Height = 0;
  CPixelFormat m_Format;
};

struct Direct3DDeviceRecord {
  platform::Guid m_Guid;
  std::string m_Description;
  std::string m_Name;
  platform::D3DDeviceDesc m_Hardware;
  platform::D3DDeviceDesc m_Software;

  bool IsHardware() const { return m_Hardware.flags != 0; }
};

using InputDeviceRecord = platform::DIDeviceInstance;

using DriverList = std::list<DriverRecord>;
using DisplayModeList = std::list<DisplayModeRecord>;
using Direct3DDeviceList = std::list<Direct3DDeviceRecord>;
using PixelFormatList = std::list<CPixelFormat>;
using InputDeviceList = std::list<InputDeviceRecord>;

class CDirectDraw {
 public:
  // The driver list; the first call enumerates the drivers, later calls keep what it found.
  static DriverList::const_iterator DriverBegin();
  static DriverList::const_iterator DriverEnd();
  // Releases everything built on a previous driver, opens this one's display object, lists its
  // display modes and 3D devices.
  static void Driver(const DriverRecord& driver);
  // The selected driver, or null before the first selection.
  static const DriverRecord* GetDriver();
  static const DisplayModeList& DisplayModes();
  static platform::IDisplayDriver* GetInterface();
  static void Release();
};

class CDirect3D {
 public:
  // Opens the 3D service of the display object and lists its devices up to the first incomplete
  // one or the null device.
  static void Initialize();
  // Selects a device and lists its depth-buffer formats.
  static void SelectDevice(const Direct3DDeviceRecord& device);
  static const Direct3DDeviceRecord* GetDevice();
  static const Direct3DDeviceList& Devices();
  static const PixelFormatList& DepthFormats();
  static platform::IDirect3DSystem* GetInterface();
  // Releases the 3D service and forgets the selected device.
  static void Release();
};

// The 3D device, made and stored by the display window.
class CDirect3DDevice {
 public:
  static void Set(std::shared_ptr<platform::IDirect3DDevice> device);
  static platform::IDirect3DDevice* GetInterface();
  static const PixelFormatList& TextureFormats();
  static void ClearTextureFormats();
  // The enumeration callback of the texture formats: appends one and asks for more.
  static bool AppendTextureFormat(const platform::DDPixelFormat& format);
  static void Release();
};

// The 3D viewport, made and stored by the display window.
class CDirect3DViewport {
 public:
  static void Set(std::shared_ptr<platform::IDirect3DViewport> viewport);
  static platform::IDirect3DViewport* GetInterface();
  // The viewport record: filled by the window, updated by Viewport.
  static platform::D3DViewport2& Record();
  // Maps the clip volume onto the inclusive rectangle and applies it.
  static void Viewport(const CPixelRect& rect);
  // The clip volume every viewport of the engine uses: -1 to 1 across and down, depth 0 to 1.
  static void SetWholeClipVolume(platform::D3DViewport2& record);
  static void Release();
};

class CDirectInput {
 public:
  // The input device list; the first call opens the input service and lists the devices.
  static InputDeviceList::const_iterator DriverBegin();
  static InputDeviceList::const_iterator DriverEnd();
  static platform::IInputSystem* GetInterface();
};

// One opened input device (an ordinary object, unlike the classes above).
class CDirectInputDevice {
 public:
  CDirectInputDevice() = default;
  ~CDirectInputDevice() { Release(); }
  CDirectInputDevice(const CDirectInputDevice&) = delete;
  CDirectInputDevice& operator=(const CDirectInputDevice&) = delete;

  // Opens the device of the record, releasing any device held before.
  void Driver(const InputDeviceRecord& device);
  // Unacquires and releases the device, if any.
  void Release();
  platform::IInputDevice* GetInterface() const { return m_Device.get(); }

 private:
  std::shared_ptr<platform::IInputDevice> m_Device;
};

// Releases, in order, the viewport, the 3D device, the display window's surfaces, the 3D service
// (forgetting the selected device) and the display object. What is absent is skipped.
void ShutdownDirectX();

// Restores the first state: everything released, all lists empty, drivers and input devices not
// yet listed. For tests.
void ResetDirectXLayer();

// Every file that uses the layer holds one of each: the first constructed creates the lists, the
// last destroyed shuts the layer down (or releases the input service) and frees them.
struct CDirectXLayerInit {
  CDirectXLayerInit();
  ~CDirectXLayerInit();
};
struct CDirectInputInit {
  CDirectInputInit();
  ~CDirectInputInit();
};
static CDirectXLayerInit s_DirectXLayerInit;
static CDirectInputInit s_DirectInputInit;
