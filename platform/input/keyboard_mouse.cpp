#include "platform/input/keyboard_mouse.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/display/directx_results.h"
#include "platform/display/sdl_video.h"

namespace platform {

namespace {

struct KeyPair {
  SDL_Scancode sdl;
  std::uint8_t scanCode;
};

// Every key the engine names, by its PC set-1 scan code. Several SDL keys may give one code;
// the first listed is the one a code maps back to. The ax (150) and unlabeled (151) keys of old
// Japanese keyboards have no SDL key.
constexpr KeyPair kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_NONUSHASH, 43},  // the same key on ISO keyboards
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86},  // the extra key beside left shift
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_F13, 100},
    {SDL_SCANCODE_F14, 101},
    {SDL_SCANCODE_F15, 102},
    {SDL_SCANCODE_INTERNATIONAL2, 112},  // kana
    {SDL_SCANCODE_INTERNATIONAL4, 121},  // convert
    {SDL_SCANCODE_INTERNATIONAL5, 123},  // no convert
    {SDL_SCANCODE_INTERNATIONAL3, 125},  // yen
    {SDL_SCANCODE_KP_EQUALS, 141},
    {SDL_SCANCODE_AUDIOPREV, 144},  // circumflex on Japanese keyboards, previous track elsewhere
    {SDL_SCANCODE_KP_AT, 145},
    {SDL_SCANCODE_KP_COLON, 146},
    {SDL_SCANCODE_INTERNATIONAL1, 147},  // underline
    {SDL_SCANCODE_LANG2, 148},           // kanji
    {SDL_SCANCODE_STOP, 149},
    {SDL_SCANCODE_KP_ENTER, 156},
    {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_KP_COMMA, 179},
    {SDL_SCANCODE_KP_DIVIDE, 181},
    {SDL_SCANCODE_PRINTSCREEN, 183},
    {SDL_SCANCODE_SYSREQ, 183},
    {SDL_SCANCODE_RALT, 184},
    {SDL_SCANCODE_PAUSE, 197},
    {SDL_SCANCODE_HOME, 199},
    {SDL_SCANCODE_UP, 200},
    {SDL_SCANCODE_PAGEUP, 201},
    {SDL_SCANCODE_LEFT, 203},
    {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_END, 207},
    {SDL_SCANCODE_DOWN, 208},
    {SDL_SCANCODE_PAGEDOWN, 209},
    {SDL_SCANCODE_INSERT, 210},
    {SDL_SCANCODE_DELETE, 211},
    {SDL_SCANCODE_LGUI, 219},
    {SDL_SCANCODE_RGUI, 220},
    {SDL_SCANCODE_APPLICATION, 221},
};

struct KeyTables {
  std::array<std::uint8_t, SDL_NUM_SCANCODES> scanOfSdl{};
  std::array<std::uint16_t, 256> sdlOfScan{};
};

const KeyTables& Tables() {
  static const KeyTables tables = [] {
    KeyTables t;
    for (const KeyPair& key : kKeys) {
      t.scanOfSdl[key.sdl] = key.scanCode;
      if (t.sdlOfScan[key.scanCode] == 0) t.sdlOfScan[key.scanCode] = std::uint16_t(key.sdl);
    }
    return t;
  }();
  return tables;
}

// What the input devices share: the modifiers of the last key event, the buttons held now and
// the devices that take events.
class Keyboard;
class Mouse;

struct Hub {
  Uint16 lastModifiers = 0;
  std::uint8_t buttons = 0;   // bit i: button i down (left, right, middle, first extra)
  float motionCarryX = 0.0f;  // fractions of a mode pixel not yet moved
  float motionCarryY = 0.0f;
  std::uint32_t sequence = 0;
  std::vector<Keyboard*> keyboards;
  std::vector<Mouse*> mice;
};

// Never destroyed: devices may be released while the process ends.
Hub& TheHub() {
  static auto* hub = new Hub;
  return *hub;
}

int ButtonBit(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    case SDL_BUTTON_X1:
      return 3;
    default:
      return -1;
  }
}

bool ValidCooperativeLevel(std::uint32_t flags) {
  const bool exclusive = flags & DISCL_EXCLUSIVE, shared = flags & DISCL_NONEXCLUSIVE;
  const bool foreground = flags & DISCL_FOREGROUND, background = flags & DISCL_BACKGROUND;
  return exclusive != shared && foreground != background;
}

// What both devices do alike: data format, cooperative level, acquisition.
class Device : public IInputDevice {
 public:
  explicit Device(InputDataFormat format) : m_Format(format) {}

  HResult SetDataFormat(InputDataFormat format) override {
    if (format != m_Format) return DIERR_INVALIDPARAM;
    if (m_Acquired) return DIERR_ACQUIRED;
    m_FormatSet = true;
    return DI_OK;
  }
  HResult SetCooperativeLevel(WindowHandle window, std::uint32_t flags) override {
    if (!ValidCooperativeLevel(flags) || !IsWindow(window)) return DIERR_INVALIDPARAM;
    if (m_Acquired) return DIERR_ACQUIRED;
    m_Level = flags;
    return DI_OK;
  }
  // Events that came before a change of acquisition are taken under the state they came in.
  HResult Acquire() override {
    PumpSystemEvents();
    if (!m_Acquired) {
      m_Acquired = true;
      OnAcquire();
    }
    return DI_OK;
  }
  HResult Unacquire() override {
    PumpSystemEvents();
    if (m_Acquired) {
      m_Acquired = false;
      OnUnacquire();
    }
    return DI_OK;
  }
  bool Acquired() const { return m_Acquired; }
  bool Ready() const { return m_FormatSet; }

 protected:
  virtual void OnAcquire() {}
  virtual void OnUnacquire() {}
  bool Exclusive() const { return m_Level & DISCL_EXCLUSIVE; }

 private:
  InputDataFormat m_Format;
  bool m_FormatSet = false;
  bool m_Acquired = false;
  std::uint32_t m_Level = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
};

class Keyboard final : public Device {
 public:
  Keyboard() : Device(InputDataFormat::kKeyboard) { TheHub().keyboards.push_back(this); }
  ~Keyboard() override { std::erase(TheHub().keyboards, this); }

  HResult SetBufferSize(std::uint32_t events) override {
    if (Acquired()) return DIERR_ACQUIRED;
    m_Ring.assign(events, DIDeviceObjectData{});
    m_Head = m_Count = 0;
    return DI_OK;
  }

  HResult GetDeviceData(DIDeviceObjectData* records, std::uint32_t* count) override {
    if (count == nullptr || (records == nullptr && *count != 0)) return DIERR_INVALIDPARAM;
    if (!Ready()) return DIERR_NOTINITIALIZED;
    if (m_Ring.empty()) return DIERR_NOTBUFFERED;
    PumpSystemEvents();
    if (!Acquired()) return DIERR_NOTACQUIRED;
    const std::uint32_t taken = std::min<std::uint32_t>(*count, std::uint32_t(m_Count));
    for (std::uint32_t i = 0; i < taken; ++i) {
      records[i] = m_Ring[m_Head];
      m_Head = (m_Head + 1) % m_Ring.size();
    }
    m_Count -= taken;
    *count = taken;
    const bool overflow = m_Overflow;
    m_Overflow = false;
    return overflow ? DI_BUFFEROVERFLOW : DI_OK;
  }

  // A full buffer loses the newest events, as the system's does.
  void Take(const SDL_KeyboardEvent& event, std::uint8_t scanCode) {
    if (!Acquired() || m_Ring.empty()) return;
    if (m_Count == m_Ring.size()) {
      m_Overflow = true;
      return;
    }
    DIDeviceObjectData& record = m_Ring[(m_Head + m_Count) % m_Ring.size()];
    record.ofs = scanCode;
    record.data = event.state == SDL_PRESSED ? 0x80 : 0;
    record.timeStamp = event.timestamp;
    record.sequence = ++TheHub().sequence;
    ++m_Count;
  }

 protected:
  void OnAcquire() override {
    m_Head = m_Count = 0;
    m_Overflow = false;
  }

 private:
  std::vector<DIDeviceObjectData> m_Ring;
  std::size_t m_Head = 0;
  std::size_t m_Count = 0;
  bool m_Overflow = false;
};

class Mouse final : public Device {
 public:
  Mouse() : Device(InputDataFormat::kMouse) { TheHub().mice.push_back(this); }
  ~Mouse() override {
    if (Acquired()) OnUnacquire();
    std::erase(TheHub().mice, this);
  }

  HResult GetDeviceState(DIMouseState* state) override {
    if (state == nullptr) return DIERR_INVALIDPARAM;
    if (!Ready()) return DIERR_NOTINITIALIZED;
    PumpSystemEvents();
    if (!Acquired()) return DIERR_NOTACQUIRED;
    const auto narrow = [](std::int64_t v) {
      return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    state->x = narrow(m_X);
    state->y = narrow(m_Y);
    state->z = narrow(m_Z);
    // One change of each button a read: a press and its release between two reads show as
    // down, then up, where the state of the moment would have shown nothing.
    for (int i = 0; i < kButtons; ++i) {
      if (m_Unread[i] > 0) {
        m_Shown ^= std::uint8_t(1u << i);
        --m_Unread[i];
      }
      state->buttons[i] = (m_Shown >> i) & 1 ? 0x80 : 0;
    }
    m_X = m_Y = m_Z = 0;
    return DI_OK;
  }

  // A button went down or up.
  void Toggle(int button) {
    if (!Acquired()) return;
    std::uint8_t& unread = m_Unread[button];
    // Changes beyond a few are a blur to a reader that takes one a frame; the pairs dropped
    // keep the shown state ending where the button is.
    unread = std::uint8_t(unread >= kMostUnread ? unread - 1 : unread + 1);
  }

  void Move(std::int32_t x, std::int32_t y) {
    if (!Acquired()) return;
    m_X += x;
    m_Y += y;
  }
  void Wheel(std::int32_t z) {
    if (Acquired()) m_Z += z;
  }

 protected:
  void OnAcquire() override {
    m_X = m_Y = m_Z = 0;
    m_Shown = TheHub().buttons;
    m_Unread = {};
    if (Exclusive() && SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(SDL_TRUE);
  }
  void OnUnacquire() override {
    if (Exclusive() && SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(SDL_FALSE);
  }

 private:
  static constexpr int kButtons = 4;
  static constexpr std::uint8_t kMostUnread = 4;

  std::int64_t m_X = 0;
  std::int64_t m_Y = 0;
  std::int64_t m_Z = 0;
  std::uint8_t m_Shown = 0;                          // the buttons as the last read gave them
  std::array<std::uint8_t, kButtons> m_Unread = {};  // changes of each not read yet
};

int UsShifted(int character) {
  static constexpr char kPlain[] = "1234567890-=[]\\;',./`";
  static constexpr char kShifted[] = "!@#$%^&*()_+{}|:\"<>?~";
  for (int i = 0; kPlain[i] != 0; ++i) {
    if (kPlain[i] == character) return kShifted[i];
  }
  return 0;
}

int KeypadCharacter(SDL_Scancode key, bool numLock) {
  switch (key) {
    case SDL_SCANCODE_KP_DIVIDE:
      return '/';
    case SDL_SCANCODE_KP_MULTIPLY:
      return '*';
    case SDL_SCANCODE_KP_MINUS:
      return '-';
    case SDL_SCANCODE_KP_PLUS:
      return '+';
    case SDL_SCANCODE_KP_ENTER:
      return '\r';
    case SDL_SCANCODE_KP_PERIOD:
      return numLock ? '.' : 0;
    default:
      break;
  }
  if (key >= SDL_SCANCODE_KP_1 && key <= SDL_SCANCODE_KP_9) {
    return numLock ? '1' + (key - SDL_SCANCODE_KP_1) : 0;
  }
  if (key == SDL_SCANCODE_KP_0) return numLock ? '0' : 0;
  return -1;  // not a keypad key
}

}  // namespace

void RouteInputEvent(const SDL_Event& event) {
  Hub& hub = TheHub();
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      hub.lastModifiers = event.key.keysym.mod;
      const std::uint8_t scanCode = ScanCodeOfSdlKey(event.key.keysym.scancode);
      if (event.key.repeat != 0 || scanCode == 0) return;
      for (Keyboard* keyboard : hub.keyboards) keyboard->Take(event.key, scanCode);
      return;
    }
    case SDL_MOUSEMOTION: {
      // On a scaled-up mode, or a window stretched by the system, a movement across the window
      // is one across the picture; what the division leaves over joins the next movement.
      const PictureScale scale = WindowToPictureScale(SDL_GetWindowFromID(event.motion.windowID));
      std::int32_t dx = event.motion.xrel, dy = event.motion.yrel;
      if (scale.x != 1.0f || scale.y != 1.0f) {
        const float x = float(dx) * scale.x + hub.motionCarryX;
        const float y = float(dy) * scale.y + hub.motionCarryY;
        dx = std::int32_t(x);
        dy = std::int32_t(y);
        hub.motionCarryX = x - float(dx);
        hub.motionCarryY = y - float(dy);
      }
      for (Mouse* mouse : hub.mice) mouse->Move(dx, dy);
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int bit = ButtonBit(event.button.button);
      if (bit < 0) return;
      const std::uint8_t before = hub.buttons;
      if (event.button.state == SDL_PRESSED) {
        hub.buttons |= std::uint8_t(1u << bit);
      } else {
        hub.buttons &= std::uint8_t(~(1u << bit));
      }
      if (hub.buttons != before) {
        for (Mouse* mouse : hub.mice) mouse->Toggle(bit);
      }
      return;
    }
    case SDL_MOUSEWHEEL:
      for (Mouse* mouse : hub.mice) mouse->Wheel(event.wheel.y);
      return;
    default:
      return;
  }
}

std::shared_ptr<IInputDevice> CreateSystemKeyboard() { return std::make_shared<Keyboard>(); }
std::shared_ptr<IInputDevice> CreateSystemMouse() { return std::make_shared<Mouse>(); }

std::uint8_t ScanCodeOfSdlKey(int sdlScancode) {
  if (sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
  return Tables().scanOfSdl[std::size_t(sdlScancode)];
}

int SdlKeyOfScanCode(std::uint8_t scanCode) { return Tables().sdlOfScan[scanCode]; }

int KeyCharacter(std::uint8_t scanCode) {
  const int sdl = SdlKeyOfScanCode(scanCode);
  if (sdl == 0) return 0;
  const Uint16 modifiers = TheHub().lastModifiers;
  const bool shift = modifiers & KMOD_SHIFT;
  const bool capsLock = modifiers & KMOD_CAPS;
  const int keypad = KeypadCharacter(SDL_Scancode(sdl), modifiers & KMOD_NUM);
  if (keypad >= 0) return keypad;

  const SDL_Keycode key = SDL_GetKeyFromScancode(SDL_Scancode(sdl));
  // Control without Alt (Alt with Control is AltGr) turns a letter into a control code.
  const bool control = (modifiers & KMOD_CTRL) && !(modifiers & KMOD_ALT);
  if (key >= 'a' && key <= 'z') {
    if (control) return 0;
    return shift != capsLock ? key - 'a' + 'A' : key;
  }
  // Delete types nothing.
  if (key <= 0 || key > 0xff || key == SDLK_DELETE) return 0;
  if (shift) {
    if (const int shifted = UsShifted(key)) return shifted;
  }
  return key;
}

}  // namespace platform
