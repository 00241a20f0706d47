/*
 * Checks the input module's key tables, key queries, key names and key callback holder. SetKeyMode
 * picks one pair of tables: KeyIndexTable maps an index to a code, and ScanToKeyIndex maps a code
 * back to an index. Mode 0, the state after ResetInputState, uses virtual keys, and mode 1 uses
 * scan codes. A callback holder must keep working when the callback it is running replaces or
 * clears that same holder.
 */
#include "framework/input.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>

#include "platform/input/keyboard_mouse.h"

namespace {

// The buttons are read everywhere and written in one place, the input task's SetMouseButtons: an
// assignment elsewhere does not compile.
static_assert(std::is_same_v<decltype(MouseButtons), const std::uint32_t&>);
static_assert(!std::is_assignable_v<decltype(MouseButtons), std::uint32_t>);

// Resetting before and after each test means every test starts in key mode 0. The virtual-key test
// reads that state and expects it, so a mode left set by another test would break it.
class KeyTableTest : public testing::Test {
 protected:
  void SetUp() override { ResetInputState(); }
  void TearDown() override { ResetInputState(); }
};

// Holds one table index and the value expected for it. It is used both ways: index to code for the
// forward checks, and code to index for the back checks.
struct Entry {
  std::int32_t key;
  std::int32_t value;
};

TEST_F(KeyTableTest, ScanCodeModeMapsIndexesToScanCodesAndBack) {
  SetKeyMode(1);
  EXPECT_EQ(KeyMode, 1);
  const Entry forward[] = {{kKeyEscape, 1},    {kKeySpace, 57},         {kKeyF4, 62},
                           {kKeyF10, 68},      {kKeyF11, 87},           {kKeyF12, 88},
                           {kKeyUp, 200},      {kKeyNumpadEnter, 156},  {kKeyErase, 211},
                           {kKeyAppMenu, 221}, {kKeyControl, 29},       {kKeyAlt, 56},
                           {kKeyShift, 42},    {kKeyNumpadDecimal, 83}, {0, 0}};
  for (const Entry& e : forward) EXPECT_EQ(KeyIndexTable[e.key], e.value) << e.key;
  // Shared scan codes go back to the later index: the left-hand keys read as control, alt, shift.
  const Entry back[] = {{29, kKeyControl}, {56, kKeyAlt}, {42, kKeyShift}, {200, kKeyUp},
                        {150, kKeyAx},     {86, 0},       {0, 0},          {255, 0}};
  // Codes that no index uses, such as 86 and 255 in this mode, read back as 0.
  for (const Entry& e : back) EXPECT_EQ(ScanToKeyIndex[e.key], e.value) << e.key;
}

TEST_F(KeyTableTest, VirtualKeyModeMapsIndexesToVirtualKeysAndBack) {
  EXPECT_EQ(KeyMode, 0);  // the first state
  const Entry forward[] = {{kKeyEscape, 27},       {kKeyA, 'A'},          {kKeyOne, '1'},
                           {kKeyF1, 112},          {kKeyF15, 126},        {kKeyNumpadZero, 96},
                           {kKeyLeftControl, 162}, {kKeyRightAlt, 165},   {kKeyNumpadEnter, 108},
                           {kKeyCapital, 20},      {kKeyControl, 17},     {kKeyMinus, 255},
                           {kKeySysRq, 255},       {kKeyNumpadComma, 110}};
  // In this mode kKeyMinus and kKeySysRq both map to 255. The back checks below expect 255 to read
  // back as kKeySysRq.
  for (const Entry& e : forward) EXPECT_EQ(KeyIndexTable[e.key], e.value) << e.key;
  const Entry back[] = {{110, kKeyNumpadComma}, {255, kKeySysRq}, {17, kKeyControl},
                        {38, kKeyUp},           {'A', kKeyA},     {0, 0}};
  for (const Entry& e : back) EXPECT_EQ(ScanToKeyIndex[e.key], e.value) << e.key;
}

TEST_F(KeyTableTest, OtherModesChangeNothing) {
  SetKeyMode(1);
  const std::int32_t* table = KeyIndexTable;
  SetKeyMode(2);
  SetKeyMode(-1);
  EXPECT_EQ(KeyMode, 1);
  // Comparing the pointer shows that modes 2 and -1 did not swap in another table. Both the mode
  // and the table stay as mode 1 left them.
  EXPECT_EQ(KeyIndexTable, table);
}

TEST_F(KeyTableTest, TheCombinedKeysTestTheLeftHandKeysOnly) {
  SetKeyMode(1);
  KeyState[157] = 1;  // right control
  EXPECT_TRUE(IsKeyDown(kKeyRightControl));
  EXPECT_FALSE(IsKeyDown(kKeyControl));
  KeyState[29] = 1;  // left control
  EXPECT_TRUE(IsKeyDown(kKeyControl));
  EXPECT_TRUE(IsKeyDown(kKeyLeftControl));
  // An index of -1 or kKeyIndexCount is outside the range, and IsKeyDown answers false for it.
  EXPECT_FALSE(IsKeyDown(-1));
  EXPECT_FALSE(IsKeyDown(kKeyIndexCount));
}

TEST_F(KeyTableTest, EveryIndexHasADistinctName) {
  const std::pair<std::int32_t, const char*> names[] = {{kKeyEscape, "escape"},
                                                        {kKeyNumpadDecimal, "numapdDecimal"},
                                                        {kKeyUp, "up"},
                                                        {kKeyShift, "shift"},
                                                        {kKeyLeftBracket, "leftBracket"}};
  for (const auto& [key, name] : names) EXPECT_STREQ(KeyName(key), name);
  EXPECT_EQ(KeyName(0), nullptr);
  EXPECT_EQ(KeyName(kKeyIndexCount), nullptr);
  std::set<std::string> seen;
  // Index 0 and kKeyIndexCount have no name. Every index in between must have a name, and
  // inserting each one into the set catches any name used twice.
  for (std::int32_t key = 1; key < kKeyIndexCount; ++key) {
    ASSERT_NE(KeyName(key), nullptr);
    EXPECT_TRUE(seen.insert(KeyName(key)).second) << KeyName(key);
  }
}

TEST_F(KeyTableTest, EveryKeyButTwoCanComeFromTheKeyboard) {
  for (std::int32_t key = 1; key < kKeyIndexCount; ++key) {
    const std::int32_t scanCode = KeyScanCode(key);
    const int sdl = platform::SdlKeyOfScanCode(std::uint8_t(scanCode));
    // A result of 0 means no SDL key gives this scan code. These two indexes are the only ones
    // expected to get 0. Every other index must map to an SDL key and back to the same scan code.
    if (key == kKeyAx || key == kKeyUnlabeled) {
      EXPECT_EQ(sdl, 0) << KeyName(key);
      continue;
    }
    ASSERT_NE(sdl, 0) << KeyName(key);
    EXPECT_EQ(platform::ScanCodeOfSdlKey(sdl), scanCode) << KeyName(key);
  }
}

TEST(KeyCallbackHolder, ACallbackMayReplaceItsOwnHolderWhileRunning) {
  CKeyCallbackHolder holder;
  std::string log;
  const std::string tail = " and back";  // read after the holder was replaced
  holder = CKeyCallback([&holder, &log, tail](CKeyEvent*) {
    log += "first";
    holder = CKeyCallback([&log](CKeyEvent*) { log += "|second"; });
    log += tail;
  });
  CKeyEvent event;
  holder.Invoke(&event);
  holder.Invoke(&event);
  EXPECT_EQ(log, "first and back|second");

  // Assigning the holder its own callback must leave the same pointer in place.
  const CCallbackBase<CKeyEvent*>* held = holder.Get();
  holder.Assign(held);  // itself: nothing changes
  EXPECT_EQ(holder.Get(), held);
  holder.Clear();
  // After Clear the holder tests false, and Invoke leaves the log unchanged.
  EXPECT_FALSE(holder);
  holder.Invoke(&event);
  EXPECT_EQ(log, "first and back|second");
}

// The callback clears its own holder while it runs. The second Invoke then finds the holder empty
// and does nothing, so calls stays at 1.
TEST(KeyCallbackHolder, ACallbackMayEmptyItsHolder) {
  CKeyCallbackHolder holder;
  int calls = 0;
  holder = CKeyCallback([&holder, &calls](CKeyEvent*) {
    holder.Clear();
    ++calls;
  });
  CKeyEvent event;
  holder.Invoke(&event);
  holder.Invoke(&event);
  EXPECT_EQ(calls, 1);
}

}  // namespace
