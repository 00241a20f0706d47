/*
 * Keeps one key buffer and one keyboard focus for all list items in a function-local static state,
 * together with the live item count and the time of the last repeat tick. Init counts an item and
 * makes the buffer for the first one; Reset takes the count back and frees the buffer after the
 * last one. The buffer's constructor keeps the key callbacks it finds and installs its own, and
 * its destructor puts them back. Key presses become editing codes or characters in an array queue
 * read with Pop, and the focused item's Update drives the repeat through RepeatTick.
 */
#include "ui/lst_item.h"

#include <algorithm>
#include <utility>

namespace {

struct KeyCodeRow {
  EKeyIndex key;
  EKeyCode code;
};
// Searched linearly by KeyCode; a key index not listed gives kKeyCodeNone, so its character is
// queued instead.
constexpr KeyCodeRow kKeyCodes[] = {
    {kKeyEscape, kKeyCodeEscape},
    {kKeyBackspace, kKeyCodeBackspace},
    {kKeyTab, kKeyCodeTab},
    {kKeyEnter, kKeyCodeEnter},
    {kKeyNumpadEnter, kKeyCodeNumpadEnter},
    {kKeyHome, kKeyCodeHome},
    {kKeyUp, kKeyCodeUp},
    {kKeyPageUp, kKeyCodePageUp},
    {kKeyLeft, kKeyCodeLeft},
    {kKeyRight, kKeyCodeRight},
    {kKeyEnd, kKeyCodeEnd},
    {kKeyDown, kKeyCodeDown},
    {kKeyPageDown, kKeyCodePageDown},
    {kKeyInsert, kKeyCodeInsert},
    {kKeyErase, kKeyCodeDelete},
};
static_assert(kKeyNumpadEnter == 102 && kKeyHome == 108 && kKeyErase == 117);

// What the focusable items share for the whole run.
struct FocusState {
  // The item with the focus, or null.
  CLstItem* focused = nullptr;
  // Items counted between their Init and Reset.
  std::int32_t live = 0;
  std::unique_ptr<CKeyBuffer> buffer;
  bool ticked = false;  // the last tick time is known
  std::int32_t lastTick = 0;
};

FocusState& State() {
  static FocusState state;
  return state;
}

// The key index of the last key event, 0 for none.
std::int32_t LastKeyIndex() { return LastKey >= 0 && LastKey < 256 ? ScanToKeyIndex[LastKey] : 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// CKeyBuffer

CKeyBuffer::CKeyBuffer()
    : m_SavedKeyDown(KeyPressCallback ? KeyPressCallback.Get()->Clone() : nullptr),
      m_SavedKeyUp(KeyReleaseCallback ? KeyReleaseCallback.Get()->Clone() : nullptr) {
  // The lambdas capture nothing and look the buffer up on every event, so an event that comes with
  // no buffer does nothing.
  KeyPressCallback = CKeyCallback([](CKeyEvent*) {
    if (CKeyBuffer* buffer = Find()) buffer->OnKeyDown();
  });
  KeyReleaseCallback = CKeyCallback([](CKeyEvent*) {
    if (CKeyBuffer* buffer = Find()) buffer->OnKeyUp();
  });
  Clear();
}

CKeyBuffer::~CKeyBuffer() {
  // Puts back the callbacks found at construction, which were null when none was installed.
  KeyPressCallback.Assign(m_SavedKeyDown.get());
  KeyReleaseCallback.Assign(m_SavedKeyUp.get());
}

CKeyBuffer& CKeyBuffer::Get() {
  std::unique_ptr<CKeyBuffer>& buffer = State().buffer;
  if (!buffer) buffer.reset(new CKeyBuffer);
  return *buffer;
}

void CKeyBuffer::Release() { State().buffer.reset(); }

CKeyBuffer* CKeyBuffer::Find() { return State().buffer.get(); }

std::int32_t CKeyBuffer::KeyCode(std::int32_t keyIndex) {
  for (const KeyCodeRow& row : kKeyCodes) {
    if (row.key == keyIndex) return row.code;
  }
  return kKeyCodeNone;
}

void CKeyBuffer::ForgetTickTime() {
  State().ticked = false;
  State().lastTick = 0;
}

void CKeyBuffer::Clear() {
  m_Written = 0;
  m_Read = 0;
}

void CKeyBuffer::Push(std::int32_t code) {
  if (code == 0) return;
  // Full: with 256 written and 10 read, the 246 unread codes move to the front and the new code
  // goes to slot 246. With nothing read the code is dropped.
  if (m_Written >= kCapacity) {
    if (m_Read == 0) return;
    std::copy(m_Codes.begin() + m_Read, m_Codes.begin() + m_Written, m_Codes.begin());
    m_Written -= m_Read;
    m_Read = 0;
  }
  m_Codes[static_cast<std::size_t>(m_Written++)] = code;
  // Every push, repeated ones included, restarts the delay, so a held key repeats once per 200
  // milliseconds of ticks or slightly more.
  m_RepeatCode = code;
  m_RepeatTime = 0;
}

std::int32_t CKeyBuffer::Pop() {
  if (m_Read >= m_Written) return 0;
  std::int32_t& entry = m_Codes[static_cast<std::size_t>(m_Read++)];
  // The slot read is zeroed.
  const std::int32_t code = std::exchange(entry, 0);
  // Taking the last unread code resets both indices, so writing restarts at the front.
  if (m_Read == m_Written) Clear();
  return code;
}

void CKeyBuffer::RepeatTick(std::int32_t now) {
  if (!m_Active) return;
  FocusState& state = State();
  // The first tick only records its time, so it adds nothing to the repeat time.
  if (!state.ticked) {
    state.ticked = true;
    state.lastTick = now;
  }
  if (m_RepeatCode != 0) {
    // Modular, as the clock's difference wraps.
    const std::uint32_t repeat =
        std::uint32_t(m_RepeatTime) + std::uint32_t(now) - std::uint32_t(state.lastTick);
    m_RepeatTime = static_cast<std::int32_t>(repeat);
    if (repeat > kRepeatDelay) Push(m_RepeatCode);
  }
  state.lastTick = now;
}

void CKeyBuffer::OnKeyDown() {
  if (!m_Active) return;
  const std::uint8_t character = static_cast<std::uint8_t>(GetLastKeyChar());
  const std::int32_t key = LastKeyIndex();
  // An editing key gives its code; any other key gives its character.
  const std::int32_t code = KeyCode(key) != kKeyCodeNone ? KeyCode(key) : character;
  if (code == 0) return;  // a key that neither edits nor types leaves a held key repeating
  m_HeldKey = key;
  Push(code);
}

void CKeyBuffer::OnKeyUp() {
  if (!m_Active) return;
  // Releasing a key other than the held one leaves the repeat running.
  if (LastKeyIndex() != m_HeldKey) return;
  m_RepeatCode = 0;
  m_HeldKey = 0;
}

// ---------------------------------------------------------------------------------------------
// CLstItem

CLstItem::CLstItem() : CItem(kItemLst) {}

// This class's Reset, so that the count and the focus never outlive the item.
CLstItem::~CLstItem() {
  if (!IsRetired()) CLstItem::Reset();
}

bool CLstItem::Init(const char* name, float x, float y, float width, float height) {
  if (!CItem::Init(name, x, y, width, height)) return false;
  FocusState& state = State();
  // Init always takes the focus, so the item initialised last has it.
  SetFocus(true);
  // Counted once even if Init runs again before a Reset.
  if (!m_Counted) {
    if (state.live == 0) CKeyBuffer::Get();
    ++state.live;
    m_Counted = true;
  }
  return true;
}

void CLstItem::Reset() {
  CItem::Reset();
  FocusState& state = State();
  if (state.focused == this) {
    state.focused = nullptr;
    m_Focused = false;  // a reset item's Update must not make the buffer again
  }
  if (!m_Counted) return;
  m_Counted = false;
  // Freeing the buffer after the last item puts the input layer's callbacks back.
  if (--state.live == 0) CKeyBuffer::Release();
}

void CLstItem::Update(std::int32_t milliseconds) {
  if (!m_Enabled) return;
  CItem::Update(milliseconds);
  // Only the focused item ticks, so the repeat clock advances only while an item has the focus.
  if (IsFocused()) OnKeys(milliseconds);
}

bool CLstItem::IsFocused() { return m_Focused; }

void CLstItem::SetFocus(bool focus) {
  if (focus) {
    CLstItem*& focused = State().focused;
    // Passing false clears only this item's flag; GetFocused keeps answering this item until
    // another takes the focus or it is reset.
    if (focused != nullptr && focused != this) focused->m_Focused = false;
    focused = this;
  }
  m_Focused = focus;
}

void CLstItem::OnKeys(std::int32_t milliseconds) { CKeyBuffer::Get().RepeatTick(milliseconds); }

CLstItem* CLstItem::GetFocused() { return State().focused; }

std::int32_t CLstItem::GetLiveCount() { return State().live; }
