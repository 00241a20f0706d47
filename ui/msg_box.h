#pragma once
// The engine's single modal message box: a text with up to three buttons over a sprite
// background, centred on the screen, that reports the released button to a callback. There is
// never more than one, so it is process-wide. An interface shows it inside its root and makes it
// modal; the box remembers that interface, so that deleting the box (the next box, or any
// interface's destruction) first takes it out of the root that still holds it.
#include <array>
#include <cstdint>
#include <string>

#include "ui/interface.h"

class CContainerWidget;
class CItem;
class CTxtItem;
class CWidget;

// One button: the caption's text id (-1: no button) and the button's sprite file.
struct MsgBoxButton {
  std::int32_t m_TextId = -1;
  std::string m_Sprite;
};
// The look of the box, set by the game at start-up.
struct MsgBoxLook {
  std::string m_Background;
  std::uint32_t m_TextColour = 0xFF000000;
  std::array<MsgBoxButton, 2> m_SetA;
  std::array<MsgBoxButton, 2> m_SetB;
};

class CMsgBox {
 public:
  using Button = MsgBoxButton;
  using Look = MsgBoxLook;

  // Store the id, the script handle, the callback and the user value, then build the box with
  // the buttons of the type (0 to 3); nothing is built for another type. The two values are not
  // used by the box.
  static void Show(std::int32_t id, std::int32_t type, const char* text, float value1, float value2,
                   MsgBoxCallback callback, std::uint32_t userValue, std::int32_t scriptHandle);
  static void ShowId(std::int32_t id, std::int32_t type, std::int32_t textId, float value1,
                     float value2, MsgBoxCallback callback, std::uint32_t userValue,
                     std::int32_t scriptHandle);
  // Builds the box; the previous one is deleted first.
  static void Init(const char* text, const std::string& background,
                   const std::array<Button, 3>& buttons);
  static void InitId(std::int32_t textId, const std::string& background,
                     const std::array<Button, 3>& buttons);
  // The interface's widget hook: a release on a button reaches the callback.
  static void OnButton(CWidget* widget, std::int32_t kind, std::uintptr_t value);
  static void Update(std::int32_t milliseconds);
  static void Draw();
  static void ReleaseDisplay();
  static void RestoreDisplay();
  // Deletes the box with its widgets and items.
  static void Destroy();

  static CContainerWidget* GetBox() { return s_Box; }
  static CItem* GetButton(std::int32_t index) { return s_Buttons[std::size_t(index)]; }
  static std::int32_t GetScriptHandle() { return s_ScriptHandle; }
  static std::int32_t GetId() { return s_Id; }
  // The interface whose root holds the box; null when none does.
  static CInterface* GetOwner() { return s_Owner; }
  static void SetOwner(CInterface* owner) { s_Owner = owner; }

  static Look& GetLook() { return s_Look; }
  static void SetBackground(const char* file) { s_Look.m_Background = file != nullptr ? file : ""; }
  static void SetTextColour(std::uint32_t colour) { s_Look.m_TextColour = colour; }
  static void SetButtonA(std::int32_t index, std::int32_t textId, const char* sprite);
  static void SetButtonB(std::int32_t index, std::int32_t textId, const char* sprite);

 private:
  static inline CContainerWidget* s_Box = nullptr;
  static inline std::array<CItem*, 3> s_Buttons{};
  static inline std::array<CTxtItem*, 3> s_Captions{};
  static inline std::int32_t s_Id = -1;
  static inline std::int32_t s_ScriptHandle = -1;
  static inline MsgBoxCallback s_Callback = nullptr;
  static inline std::uint32_t s_UserValue = 0;
  static inline CInterface* s_Owner = nullptr;
  static inline Look s_Look;
};
