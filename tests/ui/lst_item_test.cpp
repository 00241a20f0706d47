// The focusable items and their shared key buffer: the focus passes to the newest item, key
// presses become codes or characters, a held key repeats on the focused item's ticks, and the
// input layer gets its own key callbacks back when the last item goes.
#include "ui/lst_item.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/input.h"
#include "platform/display/directx_system.h"
#include "platform/input/event_injection.h"
#include "platform/input/keyboard_mouse.h"
#include "platform/display/window_system.h"

namespace {

// Each test resets the input state on the way in and on the way out, so callback slots filled in
// one test do not reach the next.
class LstItemTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetInputState();
    SetKeyMode(1);
    // The tick time is static and outlives any one buffer, so it is cleared here before the first
    // tick of the test.
    CKeyBuffer::ForgetTickTime();
  }
  void TearDown() override {
    CKeyBuffer::Release();
    ResetInputState();
  }

  // The callbacks take the key from LastKey, not from the event, so the scan code is set first and
  // an empty event is passed.
  static void Press(std::int32_t key) {
    LastKey = KeyScanCode(key);
    CKeyEvent event;
    KeyPressCallback.Invoke(&event);
  }
  static void Release(std::int32_t key) {
    LastKey = KeyScanCode(key);
    CKeyEvent event;
    KeyReleaseCallback.Invoke(&event);
  }
  // Every code waiting, each with the time it is read at.
  void Drain(std::int32_t now) {
    while (const std::int32_t code = CKeyBuffer::Get().Pop()) m_Read.emplace_back(now, code);
  }

  // Pairs of the time a code was drained at and the code itself, in reading order.
  std::vector<std::pair<std::int32_t, std::int32_t>> m_Read;
};

using Reads = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The press itself writes the first code, which is read at tick 0. With 50 ms ticks the repeats
// come five ticks apart, at 250 and at 500, and none comes at 200.
TEST_F(LstItemTest, AHeldKeyRepeatsAfterMoreThanTheDelay) {
  CLstItem item;
  ASSERT_TRUE(item.Init("List", 0, 0, 0.5f, 0.5f));
  Press(kKeyDown);
  for (std::int32_t now = 0; now <= 500; now += 50) {
    item.Update(now);
    Drain(now);
  }
  EXPECT_EQ(m_Read, (Reads{{0, kKeyCodeDown}, {250, kKeyCodeDown}, {500, kKeyCodeDown}}));

  // Released, it stops.
  m_Read.clear();
  // After the release, no tick from 550 to 1000 writes a code, so the one drain at the end finds
  // the queue empty.
  Release(kKeyDown);
  for (std::int32_t now = 550; now <= 1000; now += 50) item.Update(now);
  Drain(1000);
  EXPECT_TRUE(m_Read.empty());
}

// Up is held from tick 0. F1 pressed at 100 writes nothing, and releasing F1 or the never-pressed
// Left does not end the hold, so Up still repeats on time at 250.
TEST_F(LstItemTest, OtherKeysLeaveTheRepeatRunning) {
  CLstItem item;
  ASSERT_TRUE(item.Init("List", 0, 0, 0.5f, 0.5f));
  Press(kKeyUp);
  item.Update(0);
  Drain(0);
  item.Update(100);
  Press(kKeyF1);  // neither edits nor types
  Drain(100);
  item.Update(150);
  Release(kKeyF1);
  Release(kKeyLeft);  // never pressed
  item.Update(250);
  Drain(250);
  EXPECT_EQ(m_Read, (Reads{{0, kKeyCodeUp}, {250, kKeyCodeUp}}));
}

// An inactive buffer takes no press at all, and m_Written stays 0. Once active it takes the press,
// but a disabled item gets no ticks, so nothing repeats by 1000 and its elapsed time stays 0.
TEST_F(LstItemTest, NothingWhileTheBufferIsInactiveOrTheItemDisabled) {
  CLstItem item;
  ASSERT_TRUE(item.Init("List", 0, 0, 0.5f, 0.5f));
  CKeyBuffer& buffer = CKeyBuffer::Get();
  buffer.m_Active = false;
  Press(kKeyDown);
  EXPECT_EQ(buffer.m_Written, 0);
  buffer.m_Active = true;
  Press(kKeyDown);
  item.Update(0);
  Drain(0);
  item.SetEnabled(false);  // no ticks: no repeat
  item.Update(1000);
  Drain(1000);
  EXPECT_EQ(m_Read, (Reads{{0, kKeyCodeDown}}));
  EXPECT_EQ(item.GetElapsed(), 0);
}

TEST_F(LstItemTest, KeysGiveTheirCodeOrTheirCharacter) {
  const struct {
    std::int32_t key;
    std::int32_t code;
  } keys[] = {
      {kKeyEscape, 15},     {kKeyBackspace, 1}, {kKeyTab, 14},  {kKeyEnter, 3},
      {kKeyNumpadEnter, 6}, {kKeyHome, 4},      {kKeyUp, 9},    {kKeyPageUp, 12},
      {kKeyLeft, 7},        {kKeyRight, 8},     {kKeyEnd, 5},   {kKeyDown, 10},
      {kKeyPageDown, 13},   {kKeyInsert, 11},   {kKeyErase, 2}, {kKeyA, 0},
      {kKeyF1, 0},          {kKeySpace, 0},     {0, 0},         {kKeyIndexCount, 0},
  };
  // Editing and navigation keys map to nonzero codes. A letter, F1, space, key 0 and
  // kKeyIndexCount all map to 0, the value for no code.
  for (const auto& k : keys) EXPECT_EQ(CKeyBuffer::KeyCode(k.key), k.code) << k.key;

  CLstItem item;
  ASSERT_TRUE(item.Init("List", 0, 0, 0.5f, 0.5f));
  // Only keys with a code are pressed here, so the queue holds those fifteen codes in table order,
  // ahead of the two characters.
  for (const auto& k : keys) {
    if (k.code != 0) Press(k.key);
  }
  // Characters come from the keyboard layout, through the system keyboard's last event.
  platform::ResetMessageQueue();
  auto keyboard = platform::CreateSystemKeyboard();
  ASSERT_EQ(keyboard->SetDataFormat(platform::InputDataFormat::kKeyboard), platform::DI_OK);
  ASSERT_EQ(keyboard->SetBufferSize(16), platform::DI_OK);
  ASSERT_EQ(keyboard->Acquire(), platform::DI_OK);
  // Each key is injected and read back through GetDeviceData before Press. The keyboard's last
  // event is then that key when the press turns it into 'a' or ' '.
  for (const std::int32_t key : {kKeyA, kKeySpace}) {
    platform::InjectKey(platform::SdlKeyOfScanCode(std::uint8_t(KeyScanCode(key))), true);
    platform::DIDeviceObjectData records[4];
    std::uint32_t count = 4;
    keyboard->GetDeviceData(records, &count);
    Press(key);
  }
  platform::ResetMessageQueue();
  Drain(0);
  std::vector<std::int32_t> codes;
  for (const auto& read : m_Read) codes.push_back(read.second);
  EXPECT_EQ(codes, (std::vector<std::int32_t>{15, 1, 14, 3, 6, 4, 9, 12, 7, 8, 5, 10, 13, 11, 2,
                                              'a', ' '}));
}

TEST_F(LstItemTest, AFullQueueDropsOrMakesRoom) {
  // Zero is what Pop returns for an empty queue, and Push ignores it.
  CKeyBuffer& buffer = CKeyBuffer::Get();
  buffer.Push(0);  // no code
  EXPECT_EQ(buffer.m_Written, 0);
  for (std::int32_t code = 1; code <= CKeyBuffer::kCapacity; ++code) buffer.Push(code);
  buffer.Push(999);  // nothing read yet: dropped
  EXPECT_EQ(buffer.m_Written, CKeyBuffer::kCapacity);
  EXPECT_EQ(buffer.m_Codes.back(), CKeyBuffer::kCapacity);

  // After two pops m_Read is 2. The next push finds no room at the end, so it first shifts the
  // kCapacity - 2 unread codes to index 0 and then appends, which gives m_Written kCapacity - 1.
  EXPECT_EQ(buffer.Pop(), 1);
  EXPECT_EQ(buffer.Pop(), 2);
  buffer.Push(1000);  // the 254 unread move to the front first
  EXPECT_EQ(buffer.m_Read, 0);
  EXPECT_EQ(buffer.m_Written, CKeyBuffer::kCapacity - 1);
  EXPECT_EQ(buffer.m_Codes[0], 3);
  EXPECT_EQ(buffer.m_Codes[CKeyBuffer::kCapacity - 2], 1000);
  // The pushed code also becomes the code a held key repeats.
  EXPECT_EQ(buffer.m_RepeatCode, 1000);

  // Popping the last code resets both indexes to 0, and a Pop on the empty queue returns 0.
  std::int32_t last = 0;
  while (const std::int32_t code = buffer.Pop()) last = code;
  EXPECT_EQ(last, 1000);
  EXPECT_EQ(buffer.m_Read, 0);
  EXPECT_EQ(buffer.m_Written, 0);
  EXPECT_EQ(buffer.Pop(), 0);
}

// The test's own lambdas fill the slots first. While items live, the buffer's callbacks replace
// them, and the last item to go puts them back.
TEST_F(LstItemTest, TheNewestItemHasTheFocusAndTheLastOneGivesTheKeysBack) {
  std::string seen;
  KeyPressCallback = CKeyCallback([&seen](CKeyEvent*) { seen += "press "; });
  KeyReleaseCallback = CKeyCallback([&seen](CKeyEvent*) { seen += "release "; });
  {
    CLstItem first;
    CLstItem second;
    ASSERT_TRUE(first.Init("First", 0, 0, 0.5f, 0.5f));
    CKeyBuffer* buffer = CKeyBuffer::Find();
    ASSERT_NE(buffer, nullptr);
    ASSERT_TRUE(second.Init("Second", 0, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(CKeyBuffer::Find(), buffer);  // one buffer for all
    EXPECT_EQ(CLstItem::GetFocused(), &second);
    EXPECT_FALSE(first.IsFocused());
    EXPECT_TRUE(second.IsFocused());
    EXPECT_EQ(CLstItem::GetLiveCount(), 2);
    ASSERT_TRUE(second.Init("Second", 0, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(CLstItem::GetLiveCount(), 2);  // an item is counted once, as its Reset is

    Press(kKeyEnter);
    Release(kKeyEnter);
    EXPECT_EQ(seen, "");  // the buffer's callbacks stand in the slots
    EXPECT_EQ(buffer->Pop(), kKeyCodeEnter);

    // Focus moves to first and leaves second, so one item holds it at a time.
    first.SetFocus(true);
    EXPECT_TRUE(first.IsFocused());
    EXPECT_FALSE(second.IsFocused());
    EXPECT_EQ(CLstItem::GetFocused(), &first);

    // Resetting the focused item clears the focus, and the buffer lives on for second.
    first.Reset();
    first.Reset();  // counted once
    EXPECT_EQ(CLstItem::GetLiveCount(), 1);
    EXPECT_EQ(CLstItem::GetFocused(), nullptr);
    EXPECT_FALSE(first.IsFocused());  // its Update makes no buffer again
    EXPECT_NE(CKeyBuffer::Find(), nullptr);
  }
  // With both items gone the buffer is ended and the saved callbacks are back, so these presses
  // reach the test's lambdas.
  EXPECT_EQ(CLstItem::GetLiveCount(), 0);
  EXPECT_EQ(CKeyBuffer::Find(), nullptr);
  Press(kKeyEnter);
  Release(kKeyEnter);
  EXPECT_EQ(seen, "press release ");
}

// The slots were empty before the first item, as SetUp reset them, and that emptiness is what
// comes back.
TEST_F(LstItemTest, EmptySlotsStayEmptyAfterTheBuffer) {
  {
    CLstItem item;
    ASSERT_TRUE(item.Init("List", 0, 0, 0.5f, 0.5f));
    EXPECT_TRUE(KeyPressCallback.IsSet());
    EXPECT_TRUE(KeyReleaseCallback.IsSet());
  }
  EXPECT_FALSE(KeyPressCallback.IsSet());
  EXPECT_FALSE(KeyReleaseCallback.IsSet());
}

}  // namespace
