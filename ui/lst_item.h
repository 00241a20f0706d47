#pragma once
// Items that take keys as well as the mouse, and the one key buffer they share. At most one of
// them has the keyboard focus. While any of them lives the buffer's own callbacks stand in the
// input layer's key slots (the ones found there are kept and put back when the last item goes):
// a press becomes a small editing code or the key's character in a queue, and a held key repeats
// on the ticks of the focused item's Update. Ticks take the time they are given, so the repeat
// follows whatever clock the owner runs on.
#include <array>
#include <cstdint>
#include <memory>

#include "framework/input.h"
#include "ui/item.h"

// The editing codes of the queue; any other code is a character 32 to 255.
enum EKeyCode : std::int32_t {
  kKeyCodeNone = 0,
  kKeyCodeBackspace = 1,
  kKeyCodeDelete = 2,
  kKeyCodeEnter = 3,
  kKeyCodeHome = 4,
  kKeyCodeEnd = 5,
  kKeyCodeNumpadEnter = 6,
  kKeyCodeLeft = 7,
  kKeyCodeRight = 8,
  kKeyCodeUp = 9,
  kKeyCodeDown = 10,
  kKeyCodeInsert = 11,
  kKeyCodePageUp = 12,
  kKeyCodePageDown = 13,
  kKeyCodeTab = 14,
  kKeyCodeEscape = 15,
};

class CKeyBuffer {
 public:
  static constexpr std::int32_t kCapacity = 256;
  // A held key repeats once more than this many milliseconds of ticks passed since its last push.
  static constexpr std::uint32_t kRepeatDelay = 200;

  ~CKeyBuffer();
  CKeyBuffer(const CKeyBuffer&) = delete;
  CKeyBuffer& operator=(const CKeyBuffer&) = delete;

  // The buffer, made on first use: it keeps the input layer's key callbacks and installs its own.
  static CKeyBuffer& Get();
  // Puts the kept callbacks back and deletes the buffer; the next Get makes a new one.
  static void Release();
  // The buffer if it exists.
  static CKeyBuffer* Find();
  // The editing code of a key index; 0 for a key that gives its character instead.
  static std::int32_t KeyCode(std::int32_t keyIndex);
  // Forgets the time of the last tick, as before the first one (tests).
  static void ForgetTickTime();

  void Clear();
  // Queues a code (0 is ignored); it becomes the code a held key repeats. A full queue with
  // nothing read drops the code; with codes read, the unread ones move to the front first.
  void Push(std::int32_t code);
  // The next code, or 0 when the queue is empty.
  std::int32_t Pop();
  // Pushes the held key's code again once the repeat delay is passed.
  void RepeatTick(std::int32_t now);

  bool m_Active = true;  // the callbacks and the repeat work only while set
  std::int32_t m_Written = 0;
  std::int32_t m_Read = 0;
  std::int32_t m_RepeatCode = 0;
  std::int32_t m_HeldKey = 0;     // key index of the held key
  std::int32_t m_RepeatTime = 0;  // milliseconds since the last push of the repeat code
  std::array<std::int32_t, kCapacity> m_Codes{};

 private:
  CKeyBuffer();
  void OnKeyDown();
  void OnKeyUp();

  std::unique_ptr<CCallbackBase<CKeyEvent*>> m_SavedKeyDown;
  std::unique_ptr<CCallbackBase<CKeyEvent*>> m_SavedKeyUp;
};

class CLstItem : public CItem {
 public:
  CLstItem();
  ~CLstItem() override;

  // Takes the focus; the first live item makes the key buffer.
  bool Init(const char* name, float x, float y, float width, float height) override;
  // Gives up the focus and the item's count; the last item releases the key buffer.
  void Reset() override;
  // Nothing while disabled; with the focus, the keys follow.
  void Update(std::int32_t milliseconds) override;

  virtual bool IsFocused();
  // True takes the focus from the focused item; the flag takes the value either way.
  virtual void SetFocus(bool focus);
  // The key buffer's repeat tick; the list box reads the codes here.
  virtual void OnKeys(std::int32_t milliseconds);

  // The item with the focus, or null; the number of live items.
  static CLstItem* GetFocused();
  static std::int32_t GetLiveCount();

 private:
  bool m_Focused = false;
  bool m_Counted = false;  // between Init and Reset, so a second Reset counts nothing
};
