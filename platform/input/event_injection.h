#pragma once
// Puts system events into the event queue as if the user had made them (tests and tools that
// drive the program without a person at the keyboard). They are taken by the next
// PumpSystemEvents like real ones.
#include <cstdint>

#include "platform/display/window_system.h"

namespace platform {

// Modifier state carried by a key event.
inline constexpr std::uint16_t kModifierLeftShift = 0x0001;
inline constexpr std::uint16_t kModifierRightShift = 0x0002;
inline constexpr std::uint16_t kModifierLeftAlt = 0x0100;
inline constexpr std::uint16_t kModifierNumLock = 0x1000;
inline constexpr std::uint16_t kModifierCapsLock = 0x2000;

// A key by its USB HID usage id (4 A, 41 Escape, 44 Space, 82 Up ...).
bool InjectKey(int usbUsage, bool pressed, std::uint16_t modifiers = 0, bool repeat = false);
// A movement over a window (0: none) is one the window's display may scale.
bool InjectMouseMotion(std::int32_t dx, std::int32_t dy, WindowHandle window = 0);
// Buttons in the engine's order: 0 left, 1 right, 2 middle, 3 first extra.
bool InjectMouseButton(int button, bool pressed);
bool InjectMouseWheel(std::int32_t dz);

enum class WindowEvent { kFocusGained, kFocusLost, kMinimised, kRestored, kExposed, kClose };
bool InjectWindowEvent(WindowHandle window, WindowEvent event);
// The system asks the program to end.
bool InjectQuit();

}  // namespace platform
