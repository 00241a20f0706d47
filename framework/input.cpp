/*
 * Keeps the process-wide keyboard and mouse state and the tables that link the engine's key
 * indexes to KeyState positions. Tables() builds, once, each index's scan code and virtual key and
 * the 256-entry inverses from kKeys. SetKeyMode points KeyIndexTable and ScanToKeyIndex at one
 * pair or the other. IsKeyDown and TakeKeyPress read KeyState through KeyIndexTable, so the mode
 * must match the codes the input step writes into KeyState. ResetInputState returns every value
 * here to its first state.
 */
#include "framework/input.h"
#include "framework/key_press.h"

#include <array>
#include <cstring>

#include "platform/input/keyboard_mouse.h"

namespace {

struct KeyRecord {
  const char* name;
  std::int32_t scanCode;
  std::int32_t virtualKey;  // 255 where the key has none
};

// Index i is row i - 1.
constexpr KeyRecord kKeys[kKeyIndexCount - 1] = {
    {"escape", 1, 27},
    {"one", 2, '1'},
    {"two", 3, '2'},
    {"three", 4, '3'},
    {"four", 5, '4'},
    {"five", 6, '5'},
    {"six", 7, '6'},
    {"seven", 8, '7'},
    {"eight", 9, '8'},
    {"nine", 10, '9'},
    {"zero", 11, '0'},
    {"minus", 12, 255},
    {"equals", 13, 255},
    {"backspace", 14, 8},
    {"tab", 15, 9},
    {"q", 16, 'Q'},
    {"w", 17, 'W'},
    {"e", 18, 'E'},
    {"r", 19, 'R'},
    {"t", 20, 'T'},
    {"y", 21, 'Y'},
    {"u", 22, 'U'},
    {"i", 23, 'I'},
    {"o", 24, 'O'},
    {"p", 25, 'P'},
    {"leftBracket", 26, 255},
    {"rightBracket", 27, 255},
    {"enter", 28, 13},
    {"leftControl", 29, 162},
    {"a", 30, 'A'},
    {"s", 31, 'S'},
    {"d", 32, 'D'},
    {"f", 33, 'F'},
    {"g", 34, 'G'},
    {"h", 35, 'H'},
    {"j", 36, 'J'},
    {"k", 37, 'K'},
    {"l", 38, 'L'},
    {"semicolon", 39, 255},
    {"apostrophe", 40, 255},
    {"grave", 41, 255},
    {"leftShift", 42, 160},
    {"backslash", 43, 255},
    {"z", 44, 'Z'},
    {"x", 45, 'X'},
    {"c", 46, 'C'},
    {"v", 47, 'V'},
    {"b", 48, 'B'},
    {"n", 49, 'N'},
    {"m", 50, 'M'},
    {"comma", 51, 255},
    {"period", 52, 255},
    {"slash", 53, 255},
    {"rightShift", 54, 161},
    {"numpadMultiply", 55, 106},
    {"leftAlt", 56, 164},
    {"space", 57, 32},
    {"capital", 58, 20},
    {"f1", 59, 112},
    {"f2", 60, 113},
    {"f3", 61, 114},
    {"f4", 62, 115},
    {"f5", 63, 116},
    {"f6", 64, 117},
    {"f7", 65, 118},
    {"f8", 66, 119},
    {"f9", 67, 120},
    {"f10", 68, 121},
    {"numLock", 69, 144},
    {"scrollLock", 70, 145},
    {"numpadSeven", 71, 103},
    {"numpadEight", 72, 104},
    {"numpadNine", 73, 105},
    {"numpadSubtract", 74, 109},
    {"numpadFour", 75, 100},
    {"numpadFive", 76, 101},
    {"numpadSix", 77, 102},
    {"numpadAdd", 78, 107},
    {"numpadOne", 79, 97},
    {"numpadTwo", 80, 98},
    {"numpadThree", 81, 99},
    {"numpadZero", 82, 96},
    {"numapdDecimal", 83, 110},
    {"f11", 87, 122},
    {"f12", 88, 123},
    {"f13", 100, 124},
    {"f14", 101, 125},
    {"f15", 102, 126},
    {"kana", 112, 255},
    {"convert", 121, 255},
    {"noConvert", 123, 255},
    {"yen", 125, 255},
    {"numpadEquals", 141, 255},
    {"circumflex", 144, 255},
    {"at", 145, 255},
    {"colon", 146, 255},
    {"underline", 147, 255},
    {"kanji", 148, 255},
    {"stop", 149, 255},
    {"ax", 150, 255},
    {"unlabeled", 151, 255},
    {"numpadEnter", 156, 108},
    {"rightControl", 157, 163},
    {"numpadComma", 179, 110},
    {"numpadDivide", 181, 111},
    {"sysrq", 183, 255},
    {"rightAlt", 184, 165},
    {"home", 199, 36},
    {"up", 200, 38},
    {"pageUp", 201, 33},
    {"left", 203, 37},
    {"right", 205, 39},
    {"end", 207, 35},
    {"down", 208, 40},
    {"pageDown", 209, 34},
    {"insert", 210, 45},
    {"erase", 211, 46},
    {"leftWindows", 219, 91},
    {"rightWindows", 220, 92},
    {"appMenu", 221, 93},
    {"control", 29, 17},
    {"alt", 56, 18},
    {"shift", 42, 16},
};

struct KeyTables {
  std::array<std::int32_t, kKeyIndexCount> scanCodes{};
  std::array<std::int32_t, kKeyIndexCount> virtualKeys{};
  std::array<std::int32_t, 256> scanToIndex{};
  std::array<std::int32_t, 256> virtualToIndex{};
};

// Built by walking the indexes upwards, so a later index wins a shared position.
const KeyTables& Tables() {
  // A function-local static, built on first use, so the globals below can take their pointers
  // during static initialisation.
  static const KeyTables tables = [] {
    KeyTables t;
    for (std::int32_t index = 1; index < kKeyIndexCount; ++index) {
      const KeyRecord& key = kKeys[index - 1];
      t.scanCodes[index] = key.scanCode;
      t.virtualKeys[index] = key.virtualKey;
      // Example: leftControl (29) and control (121) share scan code 29, so scanToIndex[29] ends as
      // 121; numpadDecimal and numpadComma share virtual key 110, and the comma wins. Every key
      // without a virtual key writes virtualToIndex[255], which keeps the last of them, sysrq. All
      // codes in kKeys are below 256, so both writes stay inside the arrays.
      t.scanToIndex[key.scanCode] = index;
      t.virtualToIndex[key.virtualKey] = index;
    }
    return t;
  }();
  return tables;
}

std::array<bool, 256> g_KeyPressed{};  // by KeyState position: pressed in the last read

}  // namespace

std::uint8_t KeyState[256];
std::int32_t LastKey = 0;
// Mode 0 from the start, until SetKeyMode(1).
const std::int32_t* KeyIndexTable = Tables().virtualKeys.data();
const std::int32_t* ScanToKeyIndex = Tables().virtualToIndex.data();
std::int32_t KeyMode = 0;
CKeyCallbackHolder KeyPressCallback;
CKeyCallbackHolder KeyReleaseCallback;
CMousePoint MousePosition;
CMousePoint MouseDelta;
namespace {
std::uint32_t g_MouseButtons = 0;
}  // namespace
// Other files read the buttons through this reference, and only SetMouseButtons writes them.
const std::uint32_t& MouseButtons = g_MouseButtons;
void SetMouseButtons(std::uint32_t buttons) { g_MouseButtons = buttons; }
CMouseFactors MouseSensitivity;
CMouseBounds MouseBounds;

bool IsKeyDown(std::int32_t index) {
  if (index < 0 || index >= kKeyIndexCount) return false;
  // Index 0 reads KeyState[0], since both tables hold 0 there. In mode 0 every key without a
  // virtual key reads the same byte, KeyState[255].
  return KeyState[KeyIndexTable[index] & 0xff] != 0;
}

void ForgetKeyPresses() { g_KeyPressed.fill(false); }

void NoteKeyPress(std::int32_t position) {
  if (position >= 0 && position < 256) g_KeyPressed[std::size_t(position)] = true;
}

// Example: a replay writes a key down without noting a press, so the first call with seenDown
// false returns true and sets it. Later calls return false while the key stays down. A press noted
// in the last read returns true on every call until the next read forgets it, even once the key is
// up.
bool TakeKeyPress(std::int32_t index, bool& seenDown) {
  const bool down = IsKeyDown(index);
  const bool pressed =
      (index >= 0 && index < kKeyIndexCount && g_KeyPressed[KeyIndexTable[index] & 0xff]) ||
      (down && !seenDown);
  seenDown = down;
  return pressed;
}

// An unknown mode returns before KeyMode changes, so KeyMode and the table pointers stay in step.
void SetKeyMode(std::int32_t mode) {
  const KeyTables& tables = Tables();
  if (mode == 0) {
    KeyIndexTable = tables.virtualKeys.data();
    ScanToKeyIndex = tables.virtualToIndex.data();
  } else if (mode == 1) {
    KeyIndexTable = tables.scanCodes.data();
    ScanToKeyIndex = tables.scanToIndex.data();
  } else {
    return;
  }
  KeyMode = mode;
}

// Example in mode 0: LastKey 65 ('A') gives index kKeyA (30), whose scan code 30 goes to the
// platform. A virtual key that no index maps to reaches index 0, then scan code 0, and the result
// is 0.
std::int8_t GetLastKeyChar() {
  std::int32_t scanCode = LastKey;
  if (KeyMode == 0) {
    // A virtual key: its scan code through the key index it belongs to.
    scanCode = (LastKey >= 0 && LastKey < 256) ? KeyScanCode(Tables().virtualToIndex[LastKey]) : 0;
  }
  if (scanCode <= 0 || scanCode > 255) return 0;
  const int character = platform::KeyCharacter(std::uint8_t(scanCode));
  // Characters from 128 to 255 come back negative through the signed byte.
  return character >= 32 && character <= 255 ? std::int8_t(character) : 0;
}

const char* KeyName(std::int32_t index) {
  // The same row, index - 1, that Tables() reads.
  return index >= 1 && index < kKeyIndexCount ? kKeys[index - 1].name : nullptr;
}

std::int32_t KeyScanCode(std::int32_t index) {
  return index >= 1 && index < kKeyIndexCount ? Tables().scanCodes[index] : 0;
}

std::int32_t KeyVirtualKey(std::int32_t index) {
  return index >= 1 && index < kKeyIndexCount ? Tables().virtualKeys[index] : 0;
}

// MouseSensitivity = {} restores factors of 1 through the member initialisers. SetKeyMode(0) puts
// both table pointers back on the virtual-key tables.
void ResetInputState() {
  std::memset(KeyState, 0, sizeof(KeyState));
  ForgetKeyPresses();
  LastKey = 0;
  SetKeyMode(0);
  KeyPressCallback.Clear();
  KeyReleaseCallback.Clear();
  MousePosition = {};
  MouseDelta = {};
  SetMouseButtons(0);
  MouseSensitivity = {};
  MouseBounds = {};
}
