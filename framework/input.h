#pragma once
// The keyboard and mouse state: process-wide values that the input task DXDispatch writes at the
// start of every tick and that every interactive part polls during the frame of that tick. Keys
// are named by a key index of the engine's own (1 to 123), which KeyIndexTable turns into the
// position of the key's state in KeyState: the scan code once the keyboard device is open, the
// virtual-key code before. There is no event queue: a key pressed and released between two ticks
// is seen only by the key callbacks.
#include <cstdint>
#include <memory>

#include "framework/callback.h"

// The key indexes, in order.
enum EKeyIndex : std::int32_t {
  kKeyEscape = 1,
  kKeyOne,
  kKeyTwo,
  kKeyThree,
  kKeyFour,
  kKeyFive,
  kKeySix,
  kKeySeven,
  kKeyEight,
  kKeyNine,
  kKeyZero,
  kKeyMinus,
  kKeyEquals,
  kKeyBackspace,
  kKeyTab,
  kKeyQ,
  kKeyW,
  kKeyE,
  kKeyR,
  kKeyT,
  kKeyY,
  kKeyU,
  kKeyI,
  kKeyO,
  kKeyP,
  kKeyLeftBracket,
  kKeyRightBracket,
  kKeyEnter,
  kKeyLeftControl,
  kKeyA,
  kKeyS,
  kKeyD,
  kKeyF,
  kKeyG,
  kKeyH,
  kKeyJ,
  kKeyK,
  kKeyL,
  kKeySemicolon,
  kKeyApostrophe,
  kKeyGrave,
  kKeyLeftShift,
  kKeyBackslash,
  kKeyZ,
  kKeyX,
  kKeyC,
  kKeyV,
  kKeyB,
  kKeyN,
  kKeyM,
  kKeyComma,
  kKeyPeriod,
  kKeySlash,
  kKeyRightShift,
  kKeyNumpadMultiply,
  kKeyLeftAlt,
  kKeySpace,
  kKeyCapital,
  kKeyF1,
  kKeyF2,
  kKeyF3,
  kKeyF4,
  kKeyF5,
  kKeyF6,
  kKeyF7,
  kKeyF8,
  kKeyF9,
  kKeyF10,
  kKeyNumLock,
  kKeyScrollLock,
  kKeyNumpadSeven,
  kKeyNumpadEight,
  kKeyNumpadNine,
  kKeyNumpadSubtract,
  kKeyNumpadFour,
  kKeyNumpadFive,
  kKeyNumpadSix,
  kKeyNumpadAdd,
  kKeyNumpadOne,
  kKeyNumpadTwo,
  kKeyNumpadThree,
  kKeyNumpadZero,
  kKeyNumpadDecimal,
  kKeyF11,
  kKeyF12,
  kKeyF13,
  kKeyF14,
  kKeyF15,
  kKeyKana,
  kKeyConvert,
  kKeyNoConvert,
  kKeyYen,
  kKeyNumpadEquals,
  kKeyCircumflex,
  kKeyAt,
  kKeyColon,
  kKeyUnderline,
  kKeyKanji,
  kKeyStop,
  kKeyAx,
  kKeyUnlabeled,
  kKeyNumpadEnter,
  kKeyRightControl,
  kKeyNumpadComma,
  kKeyNumpadDivide,
  kKeySysRq,
  kKeyRightAlt,
  kKeyHome,
  kKeyUp,
  kKeyPageUp,
  kKeyLeft,
  kKeyRight,
  kKeyEnd,
  kKeyDown,
  kKeyPageDown,
  kKeyInsert,
  kKeyErase,
  kKeyLeftWindows,
  kKeyRightWindows,
  kKeyAppMenu,
  kKeyControl,  // left Control only
  kKeyAlt,      // left Alt only
  kKeyShift,    // left Shift only
};
inline constexpr std::int32_t kKeyIndexCount = 124;  // index 0 is unused and maps to 0

// The argument of the key callbacks; a callback reads LastKey and KeyState to learn what happened.
struct CKeyEvent {};

// The holder of a key callback, assigned directly by its users like any callback holder.
using CKeyCallbackHolder = CCallbackHolder<CKeyEvent*>;
using CKeyCallback = CCallback<CKeyEvent*>;

struct CMousePoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
struct CMouseFactors {
  float x = 1.0f;
  float y = 1.0f;
};
struct CMouseBounds {
  std::int32_t minX = 0;
  std::int32_t maxX = 0;
  std::int32_t minY = 0;
  std::int32_t maxY = 0;
};

// 1 while the key with that scan code (virtual key before the keyboard opens) is down.
extern std::uint8_t KeyState[256];
// Scan code of the last key event read.
extern std::int32_t LastKey;
// Key index -> KeyState position (124 entries), and its inverse (256 entries, 0 where no index
// maps to the position; among indexes sharing a position the highest wins).
extern const std::int32_t* KeyIndexTable;
extern const std::int32_t* ScanToKeyIndex;
// 0: virtual keys (before the keyboard opens), 1: scan codes.
extern std::int32_t KeyMode;
extern CKeyCallbackHolder KeyPressCallback;
extern CKeyCallbackHolder KeyReleaseCallback;
// Mouse position in display pixels, kept inside MouseBounds by the input task.
extern CMousePoint MousePosition;
// Raw movement of the last mouse read, before the sensitivity.
extern CMousePoint MouseDelta;
// Bits 0 to 3: buttons 1 to 4 (left, right, middle, first extra) down. Read only: the input
// task's step that reads the mouse, or replays its recorded events, sets them by SetMouseButtons.
extern const std::uint32_t& MouseButtons;
void SetMouseButtons(std::uint32_t buttons);
extern CMouseFactors MouseSensitivity;
// Set by the display window's Open: 0 to width - 1 and 0 to height - 1.
extern CMouseBounds MouseBounds;

// The key test: whether key index `index` is down (false outside 0 to 123).
bool IsKeyDown(std::int32_t index);

// 0 selects the virtual-key tables, 1 the scan-code tables; other modes change nothing.
void SetKeyMode(std::int32_t mode);

// The character the last key event gives with the current keyboard layout and shift state:
// 32 to 255 as a signed byte, else 0.
std::int8_t GetLastKeyChar();

// The name of a key index ("escape", "up" ...), null outside 1 to 123.
const char* KeyName(std::int32_t index);
// The scan code and the virtual key of a key index, whatever the mode; 0 outside 1 to 123.
std::int32_t KeyScanCode(std::int32_t index);
std::int32_t KeyVirtualKey(std::int32_t index);

// The first state: key and mouse state cleared, mode 0, sensitivity 1, empty callbacks (tests).
void ResetInputState();
