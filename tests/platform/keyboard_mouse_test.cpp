#include "platform/input/keyboard_mouse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/directx_results.h"
#include "platform/input/event_injection.h"

namespace {

using platform::DIDeviceObjectData;
using platform::HResult;

// USB HID usage ids of the keys used below.
constexpr int kUsbA = 4, kUsbOne = 30, kUsbEnter = 40, kUsbEscape = 41, kUsbSpace = 44;
constexpr int kUsbF1 = 58, kUsbUp = 82, kUsbKeypadOne = 89, kUsbLeftShift = 225;
constexpr int kUsbDelete = 76;
// Left Control as the system reports it with a key event.
constexpr std::uint16_t kModifierLeftControl = 0x0040;

class InputDeviceTest : public testing::Test {
 protected:
  void SetUp() override { platform::ResetMessageQueue(); }
  void TearDown() override { platform::ResetMessageQueue(); }

  static std::shared_ptr<platform::IInputDevice> Keyboard(std::uint32_t buffer) {
    auto keyboard = platform::CreateSystemKeyboard();
    EXPECT_EQ(keyboard->SetDataFormat(platform::InputDataFormat::kKeyboard), platform::DI_OK);
    EXPECT_EQ(keyboard->SetBufferSize(buffer), platform::DI_OK);
    EXPECT_EQ(keyboard->Acquire(), platform::DI_OK);
    return keyboard;
  }
  static std::shared_ptr<platform::IInputDevice> Mouse() {
    auto mouse = platform::CreateSystemMouse();
    EXPECT_EQ(mouse->SetDataFormat(platform::InputDataFormat::kMouse), platform::DI_OK);
    EXPECT_EQ(mouse->Acquire(), platform::DI_OK);
    return mouse;
  }

  // Every buffered event as (scan code, data).
  static std::vector<std::pair<std::uint32_t, std::uint32_t>> Drain(
      platform::IInputDevice& keyboard, HResult* result = nullptr) {
    DIDeviceObjectData records[16];
    std::uint32_t count = 16;
    const HResult r = keyboard.GetDeviceData(records, &count);
    if (result) *result = r;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> events;
    for (std::uint32_t i = 0; i < count; ++i) events.emplace_back(records[i].ofs, records[i].data);
    return events;
  }
};

TEST(ScanCodeTable, SdlKeysGiveTheirScanCodes) {
  struct Case {
    int usb;
    std::uint8_t scanCode;
  };
  // clang-format off
  const Case cases[] = {
      {kUsbA, 30},       {kUsbEscape, 1},  {kUsbSpace, 57},
      {kUsbUp, 200},     {61, 62},         // F4
      {68, 87},          {104, 100},       // F11, F13
      {224, 29},         {228, 157},       // left and right control
      {226, 56},         {230, 184},       // left and right alt
      {88, 156},         {76, 211},        // keypad enter, delete
      {70, 183},         {154, 183},       // print screen and sysrq: one key
      {49, 43},          {50, 43},         // backslash and the ISO key at its place
      {100, 86},                           // the extra ISO key beside left shift
      {127, 0},          {0, 0},           // mute: no key of the engine; nothing
      {100000, 0},       {-1, 0},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(platform::ScanCodeOfSdlKey(c.usb), c.scanCode) << c.usb;
}

TEST(ScanCodeTable, ScanCodesGoBackToTheFirstSdlKeyListed) {
  EXPECT_EQ(platform::SdlKeyOfScanCode(200), kUsbUp);
  EXPECT_EQ(platform::SdlKeyOfScanCode(43), 49);   // backslash before the ISO key
  EXPECT_EQ(platform::SdlKeyOfScanCode(183), 70);  // print screen before sysrq
  EXPECT_EQ(platform::SdlKeyOfScanCode(150), 0);   // no SDL key
  EXPECT_EQ(platform::SdlKeyOfScanCode(0), 0);
}

TEST_F(InputDeviceTest, KeyCharactersFollowShiftCapsLockAndNumLock) {
  auto keyboard = Keyboard(16);
  struct Case {
    int usb;
    std::uint16_t modifiers;
    int character;
  };
  const Case cases[] = {
      {kUsbA, 0, 'a'},
      {kUsbA, platform::kModifierLeftShift, 'A'},
      {kUsbA, platform::kModifierCapsLock, 'A'},
      {kUsbA, platform::kModifierRightShift | platform::kModifierCapsLock, 'a'},
      {kUsbOne, 0, '1'},
      {kUsbOne, platform::kModifierLeftShift, '!'},
      {kUsbSpace, 0, ' '},
      {kUsbEnter, 0, '\r'},
      {kUsbUp, platform::kModifierLeftShift, 0},
      {kUsbF1, 0, 0},
      {kUsbKeypadOne, platform::kModifierNumLock, '1'},
      {kUsbKeypadOne, 0, 0},
      // Delete types nothing; Control with a letter gives a control code, which is no character.
      {kUsbDelete, 0, 0},
      {kUsbA, kModifierLeftControl, 0},
      {kUsbA, kModifierLeftControl | platform::kModifierLeftShift, 0},
  };
  for (const Case& c : cases) {
    platform::InjectKey(c.usb, true, c.modifiers);
    Drain(*keyboard);  // the key event carries the modifiers
    EXPECT_EQ(platform::KeyCharacter(platform::ScanCodeOfSdlKey(c.usb)), c.character)
        << c.usb << " modifiers " << c.modifiers;
  }
}

TEST_F(InputDeviceTest, TheKeyboardBuffersPressesAndReleasesInOrderWithoutRepeats) {
  auto keyboard = Keyboard(16);
  platform::InjectKey(kUsbLeftShift, true);
  platform::InjectKey(kUsbA, true);
  platform::InjectKey(kUsbA, true, 0, /*repeat=*/true);
  platform::InjectKey(127, true);  // a key the engine does not know
  platform::InjectKey(kUsbA, false);
  platform::InjectKey(kUsbLeftShift, false);
  HResult result;
  const auto events = Drain(*keyboard, &result);
  EXPECT_EQ(result, platform::DI_OK);
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
      {42, 0x80}, {30, 0x80}, {30, 0}, {42, 0}};
  EXPECT_EQ(events, expected);
  EXPECT_TRUE(Drain(*keyboard).empty());
}

TEST_F(InputDeviceTest, AFullKeyboardBufferKeepsTheOldestAndReportsTheLoss) {
  auto keyboard = Keyboard(2);
  platform::InjectKey(kUsbA, true);
  platform::InjectKey(kUsbA, false);
  platform::InjectKey(kUsbSpace, true);
  HResult result;
  const auto events = Drain(*keyboard, &result);
  EXPECT_EQ(result, platform::DI_BUFFEROVERFLOW);
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {{30, 0x80}, {30, 0}};
  EXPECT_EQ(events, expected);
  Drain(*keyboard, &result);
  EXPECT_EQ(result, platform::DI_OK);
}

TEST_F(InputDeviceTest, AShortReadLeavesTheRestForTheNext) {
  auto keyboard = Keyboard(16);
  platform::InjectKey(kUsbA, true);
  platform::InjectKey(kUsbSpace, true);
  DIDeviceObjectData record;
  std::uint32_t count = 1;
  ASSERT_EQ(keyboard->GetDeviceData(&record, &count), platform::DI_OK);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(record.ofs, 30u);
  const auto rest = Drain(*keyboard);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].first, 57u);
}

TEST_F(InputDeviceTest, DevicesRefuseReadsUntilSetUpAndAcquired) {
  auto keyboard = platform::CreateSystemKeyboard();
  DIDeviceObjectData record;
  std::uint32_t count = 1;
  EXPECT_EQ(keyboard->GetDeviceData(&record, &count), platform::DIERR_NOTINITIALIZED);
  EXPECT_EQ(keyboard->SetDataFormat(platform::InputDataFormat::kMouse),
            platform::DIERR_INVALIDPARAM);
  EXPECT_EQ(keyboard->SetDataFormat(platform::InputDataFormat::kKeyboard), platform::DI_OK);
  EXPECT_EQ(keyboard->GetDeviceData(&record, &count), platform::DIERR_NOTBUFFERED);
  keyboard->SetBufferSize(4);
  EXPECT_EQ(keyboard->GetDeviceData(&record, &count), platform::DIERR_NOTACQUIRED);
  EXPECT_EQ(
      keyboard->SetCooperativeLevel(0, platform::DISCL_EXCLUSIVE | platform::DISCL_FOREGROUND),
      platform::DIERR_INVALIDPARAM);  // no such window

  // Events while the device is not acquired are not kept.
  platform::InjectKey(kUsbA, true);
  EXPECT_EQ(keyboard->GetDeviceData(&record, &count), platform::DIERR_NOTACQUIRED);
  keyboard->Acquire();
  EXPECT_TRUE(Drain(*keyboard).empty());
  EXPECT_EQ(keyboard->SetBufferSize(8), platform::DIERR_ACQUIRED);

  auto mouse = platform::CreateSystemMouse();
  platform::DIMouseState state;
  EXPECT_EQ(mouse->GetDeviceState(&state), platform::DIERR_NOTINITIALIZED);
  mouse->SetDataFormat(platform::InputDataFormat::kMouse);
  EXPECT_EQ(mouse->GetDeviceState(&state), platform::DIERR_NOTACQUIRED);
}

TEST_F(InputDeviceTest, TheMouseSumsItsMovementUntilRead) {
  auto mouse = Mouse();
  platform::InjectMouseMotion(3, -2);
  platform::InjectMouseMotion(4, 5);
  platform::InjectMouseWheel(1);
  platform::DIMouseState state;
  ASSERT_EQ(mouse->GetDeviceState(&state), platform::DI_OK);
  EXPECT_EQ(state.x, 7);
  EXPECT_EQ(state.y, 3);
  EXPECT_EQ(state.z, 1);
  ASSERT_EQ(mouse->GetDeviceState(&state), platform::DI_OK);
  EXPECT_EQ(state.x, 0);
  EXPECT_EQ(state.y, 0);

  mouse->Unacquire();
  platform::InjectMouseMotion(50, 50);  // not taken while unacquired
  mouse->Acquire();
  ASSERT_EQ(mouse->GetDeviceState(&state), platform::DI_OK);
  EXPECT_EQ(state.x, 0);
}

TEST_F(InputDeviceTest, MouseButtonsComeInTheEngineOrder) {
  auto mouse = Mouse();
  for (int button = 0; button < 4; ++button) {
    platform::InjectMouseButton(button, true);
    platform::DIMouseState state;
    ASSERT_EQ(mouse->GetDeviceState(&state), platform::DI_OK);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(state.buttons[i], i == button ? 0x80 : 0) << "button " << button << " byte " << i;
    }
    platform::InjectMouseButton(button, false);
  }
  platform::DIMouseState state;
  mouse->GetDeviceState(&state);
  EXPECT_EQ(state.buttons[0] | state.buttons[1] | state.buttons[2] | state.buttons[3], 0);
}

// A click shorter than a frame (xdotool's is 12 ms) presses and releases between two reads of
// the state: the reads show the press, then the release, one change of each button a read,
// so the game sees every click once.
TEST_F(InputDeviceTest, AClickBetweenTwoReadsShowsAsAPressThenARelease) {
  auto mouse = Mouse();
  const auto read = [&mouse] {
    platform::DIMouseState state;
    EXPECT_EQ(mouse->GetDeviceState(&state), platform::DI_OK);
    std::string buttons;
    for (int i = 0; i < 2; ++i) buttons += state.buttons[i] ? 'D' : 'u';
    return buttons;
  };
  // Left clicked, right clicked twice, all before the first read.
  platform::InjectMouseButton(0, true);
  platform::InjectMouseButton(0, false);
  platform::InjectMouseButton(1, true);
  platform::InjectMouseButton(1, false);
  platform::InjectMouseButton(1, true);
  platform::InjectMouseButton(1, false);
  EXPECT_EQ(read(), "DD");
  EXPECT_EQ(read(), "uu");
  EXPECT_EQ(read(), "uD");
  EXPECT_EQ(read(), "uu");
  EXPECT_EQ(read(), "uu");

  // A button held through many quick changes still ends where it is.
  for (int i = 0; i < 21; ++i) platform::InjectMouseButton(0, i % 2 == 0);
  std::string reads;
  for (int i = 0; i < 12; ++i) reads += read()[0];
  EXPECT_EQ(reads.back(), 'D') << reads;

  // What happened while the mouse was not acquired is not replayed.
  platform::InjectMouseButton(0, false);
  mouse->Unacquire();
  platform::InjectMouseButton(0, true);
  platform::InjectMouseButton(0, false);
  mouse->Acquire();
  EXPECT_EQ(read(), "uu");
}

}  // namespace
