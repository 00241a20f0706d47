#pragma once
// Finds the display driver and the 3D device the engine asks for by name, selects them in the
// DirectX layer and reports what was found: the screen's 16-bit pixel format and the device's
// texts to the log, the device's depth-buffer formats to DebugStream. Names compare exactly.
// Both answer false, doing nothing, before DirectX 7 or when a name is not found; failures of the
// selection itself throw (directx_errors.h).
#include <string_view>

// Selects the first driver of that name and logs, for every display mode of the screen's size in
// a 15- or 16-bit format, "Resolution : W H" and the mode's "Pixel format ..." line.
bool SelectDisplayDriver(std::string_view driverName, int screenWidth, int screenHeight);

// Selects the driver as above (without the mode report), then the first 3D device of that name.
bool SelectDisplayDevice(std::string_view driverName, std::string_view deviceName);
