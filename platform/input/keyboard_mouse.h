#pragma once
// The SDL stand-ins of the keyboard and the mouse. Keys are reported by their PC set-1 scan code
// (1 Escape, 57 Space, 200 Up ...), the numbering the engine keeps its key state in; key repeats
// are not reported. The mouse reports its movement summed since the last read and four buttons
// (left, right, middle, first extra); acquired exclusively it runs in SDL's relative mode.
// Devices only take events while acquired.
#include <cstdint>
#include <memory>

#include "platform/display/directx_system.h"

namespace platform {

std::shared_ptr<IInputDevice> CreateSystemKeyboard();
std::shared_ptr<IInputDevice> CreateSystemMouse();

// The scan code of an SDL scancode, 0 for a key without one.
std::uint8_t ScanCodeOfSdlKey(int sdlScancode);
// An SDL scancode that gives the scan code, 0 when no SDL key does.
int SdlKeyOfScanCode(std::uint8_t scanCode);

// The character the key of the scan code gives with the current keyboard layout and the shift,
// control, caps-lock and num-lock state of the last key event; 0 when it gives none (arrows,
// F keys, Delete) or only a control code (Control with a letter).
// Letters follow shift and caps lock; other keys with shift give the US layout's shifted
// character where the layout's own is a US one.
int KeyCharacter(std::uint8_t scanCode);

}  // namespace platform
