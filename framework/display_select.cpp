/*
 * Looks up a display driver and a 3D device by exact name in the DirectX layer's lists, selects
 * them, and reports what it found to the log and to DebugStream. Both entry points check the
 * DirectX version, then select the driver. SelectDisplayDevice reads the device list that the
 * driver selection fills, and reads the depth formats only after SelectDevice has listed them.
 */
#include "framework/display_select.h"

#include <string>

#include "framework/directx_layer.h"
#include "framework/log.h"
#include "framework/processor.h"

namespace {

// The lowest DirectXVersion accepted; below it both entry points answer false before touching the
// layer.
constexpr std::uint32_t kNeededDirectX = 0x700;

// Selects the first driver of that name; false when there is none.
bool SelectDriver(std::string_view name) {
  for (auto driver = CDirectDraw::DriverBegin(); driver != CDirectDraw::DriverEnd(); ++driver) {
    if (driver->m_Name == name) {
      CDirectDraw::Driver(*driver);
      return true;
    }
  }
  return false;
}

// The log line of a 15- or 16-bit screen format; null for the others.
const char* PixelFormatLine(std::uint32_t id) {
  switch (id) {
    case kPixelFormatR5G5B5:
      return "Pixel format rgb555";
    case kPixelFormatB5G5R5:
      return "Pixel format bgr555";
    case kPixelFormatR5G6B5:
      return "Pixel format rgb565";
    case kPixelFormatB5G6R5:
      return "Pixel format bgr565";
    default:
      return nullptr;
  }
}

}  // namespace

bool SelectDisplayDriver(std::string_view driverName, int screenWidth, int screenHeight) {
  if (DirectXVersion < kNeededDirectX) return false;
  if (!SelectDriver(driverName)) return false;
  // Modes appear once per refresh rate, so the same pair of lines can be logged several times.
  for (const DisplayModeRecord& mode : CDirectDraw::DisplayModes()) {
    // Widened to 64 bits so the unsigned mode sizes compare exactly with the int arguments; a
    // negative size matches no mode.
    if (std::int64_t{mode.m_Width} != screenWidth || std::int64_t{mode.m_Height} != screenHeight) {
      continue;
    }
    if (const char* line = PixelFormatLine(mode.m_Format.GetId())) {
      WriteLog("Resolution : %d %d", screenWidth, screenHeight);
      WriteLog("%s", line);
    }
  }
  return true;
}

bool SelectDisplayDevice(std::string_view driverName, std::string_view deviceName) {
  if (DirectXVersion < kNeededDirectX) return false;
  if (!SelectDriver(driverName)) return false;
  for (const Direct3DDeviceRecord& device : CDirect3D::Devices()) {
    if (device.m_Name != deviceName) continue;
    WriteLog("%s", device.m_Description.c_str());
    WriteLog("%s", device.m_Name.c_str());
    // Selecting lists this device's depth formats, so DepthFormats is read only after this call.
    CDirect3D::SelectDevice(device);
    WriteLog("Formats disponibles pour le ZBuffer : ");
    for (const CPixelFormat& format : CDirect3D::DepthFormats()) {
      DebugStream << format.GetDescription() << '\n';
      DebugStream.flush();
    }
    return true;
  }
  // The driver stays selected when no device has the name.
  return false;
}
