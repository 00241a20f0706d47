/*
 * Stands in for the platform DirectX interfaces so tests can script drivers and input devices. A
 * test fills System's drivers and inputDevices. EnumerateDrivers reports them, CreateDisplayDriver
 * opens a Display copied from the matching Driver, and QueryDirect3D opens a Direct3D from that
 * copy. Every object writes its open, acquire and release lines into System::events, which it
 * holds by reference, so the System must outlive everything it creates. The enumerations,
 * inputCreations and inputVersion counters record how input and enumeration were requested.
 */
#pragma once
// A display, 3D and input system built by hand: drivers with their modes and 3D devices, input
// devices, injected failures, and a record of what was opened and released, in order.
#include <optional>
#include <string>
#include <vector>

#include "platform/display/directx_results.h"
#include "platform/display/directx_system.h"

namespace fakedx {

using platform::DDPixelFormat;
using platform::Guid;
using platform::HResult;

// Only the first field varies, so distinct n give distinct GUIDs.
inline Guid MakeGuid(std::uint32_t n) { return Guid{n, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}}; }

// A depth-buffer format record with the bit depth and its mask in mask2.
inline DDPixelFormat DepthRecord(std::uint32_t bits, std::uint32_t mask) {
  DDPixelFormat format;
  format.flags = platform::DDPF_ZBUFFER;
  format.bitCount = bits;
  format.mask2 = mask;
  return format;
}

struct Device3D {
  std::optional<Guid> guid;
  std::string description;
  std::string name;
  // Both descriptions are present by default; setting one to nullopt makes EnumDevices pass a null
  // pointer for it.
  std::optional<platform::D3DDeviceDesc> hardware = platform::D3DDeviceDesc{};
  std::optional<platform::D3DDeviceDesc> software = platform::D3DDeviceDesc{};
  std::vector<DDPixelFormat> depthFormats;
};

inline Device3D MakeDevice(std::optional<Guid> guid, std::string description, std::string name) {
  Device3D device;
  device.guid = guid;
  device.description = std::move(description);
  device.name = std::move(name);
  return device;
}

struct Driver {
  std::optional<Guid> guid;
  std::string description;
  std::string name;
  HResult openResult = platform::DD_OK;
  platform::DDCaps hardwareCaps;
  platform::DDCaps emulationCaps;
  std::vector<platform::DisplayModeDesc> modes;
  HResult direct3DResult = platform::DD_OK;
  std::vector<Device3D> devices;
};

using Events = std::vector<std::string>;

class Direct3D final : public platform::IDirect3DSystem {
 public:
  Direct3D(const Driver& driver, Events& events) : m_Driver(driver), m_Events(events) {}
  ~Direct3D() override { m_Events.push_back("release 3d " + m_Driver.name); }

  // Stops as soon as the callback returns false, and reports DD_OK either way.
  HResult EnumDevices(const platform::Direct3DDeviceCallback& callback) override {
    for (const Device3D& d : m_Driver.devices) {
      if (!callback(d.guid ? &*d.guid : nullptr, d.description.c_str(), d.name.c_str(),
                    d.hardware ? &*d.hardware : nullptr, d.software ? &*d.software : nullptr)) {
        break;
      }
    }
    return platform::DD_OK;
  }
  HResult EnumZBufferFormats(const Guid& device,
                             const platform::PixelFormatCallback& callback) override {
    for (const Device3D& d : m_Driver.devices) {
      // A device without a GUID never matches. DDERR_INVALIDPARAMS is returned only when no device
      // has the requested GUID.
      if (d.guid != device) continue;
      for (const DDPixelFormat& format : d.depthFormats) {
        if (!callback(format)) break;
      }
      return platform::DD_OK;
    }
    return platform::DDERR_INVALIDPARAMS;
  }

 private:
  const Driver m_Driver;  // a copy: tests may change the system while it is open
  Events& m_Events;
};

class Display final : public platform::IDisplayDriver {
 public:
  // The open event is recorded only once construction succeeds. A failing openResult returns
  // before any Display is built, so it leaves no event.
  Display(const Driver& driver, Events& events) : m_Driver(driver), m_Events(events) {
    m_Events.push_back("open display " + m_Driver.name);
  }
  ~Display() override { m_Events.push_back("release display " + m_Driver.name); }

  HResult GetCaps(platform::DDCaps* hardware, platform::DDCaps* emulation) override {
    *hardware = m_Driver.hardwareCaps;
    *emulation = m_Driver.emulationCaps;
    return platform::DD_OK;
  }
  HResult EnumDisplayModes(const platform::DisplayModeCallback& callback) override {
    for (const platform::DisplayModeDesc& mode : m_Driver.modes) {
      if (!callback(mode)) break;
    }
    return platform::DD_OK;
  }
  HResult QueryDirect3D(std::shared_ptr<platform::IDirect3DSystem>* direct3D) override {
    // A failing direct3DResult is returned before anything is opened, so no "open 3d" event is
    // recorded.
    if (platform::Failed(m_Driver.direct3DResult)) return m_Driver.direct3DResult;
    m_Events.push_back("open 3d " + m_Driver.name);
    *direct3D = std::make_shared<Direct3D>(m_Driver, m_Events);
    return platform::DD_OK;
  }

 private:
  const Driver m_Driver;  // a copy: tests may change the system while it is open
  Events& m_Events;
};

class InputDevice final : public platform::IInputDevice {
 public:
  InputDevice(std::string name, Events& events) : m_Name(std::move(name)), m_Events(events) {}
  ~InputDevice() override { m_Events.push_back("release " + m_Name); }
  HResult Acquire() override {
    m_Events.push_back("acquire " + m_Name);
    return platform::DI_OK;
  }
  HResult Unacquire() override {
    m_Events.push_back("unacquire " + m_Name);
    return platform::DI_OK;
  }

 private:
  std::string m_Name;
  Events& m_Events;
};

class Input final : public platform::IInputSystem {
 public:
  // Copies the device list, so later edits to System::inputDevices affect only inputs created
  // afterwards.
  Input(const std::vector<platform::DIDeviceInstance>& devices, Events& events)
      : m_Devices(devices), m_Events(events) {}

  HResult EnumDevices(const platform::InputDeviceCallback& callback) override {
    for (const platform::DIDeviceInstance& device : m_Devices) {
      if (!callback(device)) break;
    }
    return platform::DI_OK;
  }
  HResult CreateDevice(const Guid& instance,
                       std::shared_ptr<platform::IInputDevice>* device) override {
    for (const platform::DIDeviceInstance& d : m_Devices) {
      // Devices are matched by instance GUID. An unknown GUID yields DIERR_DEVICENOTREG and
      // records nothing.
      if (d.guidInstance != instance) continue;
      m_Events.push_back("open " + d.instanceName);
      *device = std::make_shared<InputDevice>(d.instanceName, m_Events);
      return platform::DI_OK;
    }
    return platform::DIERR_DEVICENOTREG;
  }

 private:
  const std::vector<platform::DIDeviceInstance> m_Devices;
  Events& m_Events;
};

class System final : public platform::IDirectXSystem {
 public:
  HResult EnumerateDrivers(const platform::DriverCallback& callback) override {
    ++enumerations;
    for (const Driver& d : drivers) {
      if (!callback(d.guid ? &*d.guid : nullptr, d.description.c_str(), d.name.c_str())) break;
    }
    return platform::DD_OK;
  }
  HResult CreateDisplayDriver(const Guid* guid,
                              std::shared_ptr<platform::IDisplayDriver>* driver) override {
    for (const Driver& d : drivers) {
      // A null GUID selects the first driver without a GUID, and a given GUID selects a driver
      // holding an equal one. The first check rules out dereferencing an empty d.guid.
      if (d.guid.has_value() != (guid != nullptr) || (guid && *d.guid != *guid)) continue;
      if (platform::Failed(d.openResult)) return d.openResult;
      *driver = std::make_shared<Display>(d, events);
      return platform::DD_OK;
    }
    return platform::DDERR_INVALIDDIRECTDRAWGUID;
  }
  HResult CreateInput(std::uint32_t version,
                      std::shared_ptr<platform::IInputSystem>* input) override {
    // The call count and version are recorded before inputResult is checked, so they count failed
    // calls too.
    ++inputCreations;
    inputVersion = version;
    if (platform::Failed(inputResult)) return inputResult;
    *input = std::make_shared<Input>(inputDevices, events);
    return platform::DI_OK;
  }

  std::vector<Driver> drivers;
  std::vector<platform::DIDeviceInstance> inputDevices;
  HResult inputResult = platform::DI_OK;
  Events events;
  int enumerations = 0;
  int inputCreations = 0;
  std::uint32_t inputVersion = 0;
};

}  // namespace fakedx
