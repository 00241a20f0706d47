/*
 * Builds the one message box the process holds and routes its button releases. Show and ShowId
 * record the caller's id, script handle, callback and value, then map the type through kTypes to
 * up to three buttons of the shared look. Init deletes any previous box and builds a container
 * holding the background, a message text and, for each filled place, a button widget with a
 * caption widget over it. Init also records each button item, so OnButton can turn a release into
 * a place number for the callback. Update, Draw and the display calls act only while a box exists.
 */
#include "ui/msg_box.h"

#include "core/engine_interface.h"
#include "core/string_manager.h"
#include "ui/button_item.h"
#include "ui/txt_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

// Which button of the look fills each of the three places, by type and by kind of message.
enum class Slot : std::uint8_t { kNone, kA1, kA2, kB1, kB2 };
struct TypeButtons {
  std::array<Slot, 3> text;  // Show
  std::array<Slot, 3> id;    // ShowId
};
using enum Slot;
// Rows are indexed by type 0 to 3. Type 0 through Show gives no button at all, while through
// ShowId it gives the first button of set B. Type 3 fills all three places with A1, A2 and B2.
constexpr std::array<TypeButtons, 4> kTypes{{
    {{kNone, kNone, kNone}, {kB1, kNone, kNone}},
    {{kB1, kB2, kNone}, {kB1, kB2, kNone}},
    {{kA1, kA2, kNone}, {kA1, kA2, kNone}},
    {{kA1, kA2, kB2}, {kA1, kA2, kB2}},
}};

constexpr std::uint32_t kShadowColour = 0xFF808080;
constexpr std::int32_t kReferenceWidth = 800;
constexpr std::int32_t kReferenceHeight = 600;

// Places marked kNone keep a default Button, whose text id of -1 makes Init skip that place.
std::array<CMsgBox::Button, 3> ButtonsOf(const std::array<Slot, 3>& slots,
                                         const CMsgBox::Look& look) {
  std::array<CMsgBox::Button, 3> buttons;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    switch (slots[i]) {
      case kNone:
        break;
      case kA1:
        buttons[i] = look.m_SetA[0];
        break;
      case kA2:
        buttons[i] = look.m_SetA[1];
        break;
      case kB1:
        buttons[i] = look.m_SetB[0];
        break;
      case kB2:
        buttons[i] = look.m_SetB[1];
        break;
    }
  }
  return buttons;
}

std::string BankText(std::int32_t id) {
  // Looks the text up in the installed engine's text bank.
  return InstalledEngine()->Texts().GetText(static_cast<std::uint32_t>(id));
}

// A text of the box: font 0, the box's colour, centred both ways, with the grey shadow.
CTxtItem* NewText(const char* name, const char* text, float width, float height) {
  auto* item = new CTxtItem();
  // The colour is read from the look each time a text is made, so SetTextColour takes effect from
  // the next box built.
  const std::uint32_t colour = CMsgBox::GetLook().m_TextColour;
  item->Create(name, text, 0, &colour, 0.0f, 0.0f, 2, 2, width, height);
  item->m_Shadow = true;
  item->m_ShadowColour = kShadowColour;
  return item;
}

}  // namespace

void CMsgBox::SetButtonA(std::int32_t index, std::int32_t textId, const char* sprite) {
  // Only indexes 0 and 1 exist and others are ignored; a null sprite is stored as an empty file
  // name.
  if (index < 0 || index > 1) return;
  s_Look.m_SetA[std::size_t(index)] = {textId, sprite != nullptr ? sprite : ""};
}

void CMsgBox::SetButtonB(std::int32_t index, std::int32_t textId, const char* sprite) {
  if (index < 0 || index > 1) return;
  s_Look.m_SetB[std::size_t(index)] = {textId, sprite != nullptr ? sprite : ""};
}

void CMsgBox::Show(std::int32_t id, std::int32_t type, const char* text, float, float,
                   MsgBoxCallback callback, std::uint32_t userValue, std::int32_t scriptHandle) {
  s_Id = id;
  s_ScriptHandle = scriptHandle;
  s_Callback = callback;
  s_UserValue = userValue;
  // The id, handle, callback and value are stored before the type check, so a type outside 0 to 3
  // still replaces them while the box already shown stays.
  if (type < 0 || type > 3) return;
  Init(text, s_Look.m_Background, ButtonsOf(kTypes[std::size_t(type)].text, s_Look));
}

void CMsgBox::ShowId(std::int32_t id, std::int32_t type, std::int32_t textId, float, float,
                     MsgBoxCallback callback, std::uint32_t userValue, std::int32_t scriptHandle) {
  s_Id = id;
  s_ScriptHandle = scriptHandle;
  s_Callback = callback;
  s_UserValue = userValue;
  if (type < 0 || type > 3) return;
  InitId(textId, s_Look.m_Background, ButtonsOf(kTypes[std::size_t(type)].id, s_Look));
}

void CMsgBox::InitId(std::int32_t textId, const std::string& background,
                     const std::array<Button, 3>& buttons) {
  // The returned string lives until the end of this full expression, so the pointer stays valid
  // for the whole Init call.
  Init(BankText(textId).c_str(), background, buttons);
}

void CMsgBox::Init(const char* text, const std::string& background,
                   const std::array<Button, 3>& buttons) {
  CEngineInterface* engine = InstalledEngine();
  // A handle of 0 takes the script id of the current interface, if there is one; -1 or any other
  // value is kept as given.
  if (s_ScriptHandle == 0 && engine->GetCurInterface() != nullptr) {
    s_ScriptHandle = engine->GetCurInterface()->GetScriptId();
  }
  // Deleting the previous box first also takes it out of the root that held it, so at most one box
  // exists at a time.
  Destroy();

  auto* back = new CVyxItem();
  back->Create("MsgBox_Bg", background.c_str(), -1, 0.0f, 0.0f, kReferenceWidth, kReferenceHeight,
               true, false);
  const float width = back->GetWidth();
  const float height = back->GetHeight();
  s_Box = new CContainerWidget("MessageBox", 0.0f, 0.0f, width, height, 1, -1, true, false);
  s_Box->m_Item.Own(back);
  // Coordinates are fractions of the screen, so a box 0.5 wide and 0.4 high is placed at 0.25,
  // 0.3, centred.
  s_Box->SetPosition((1.0f - width) * 0.5f, (1.0f - height) * 0.5f);

  // The message lets the mouse through to the buttons under it.
  auto* message =
      new CWidget("MsgBox_Txt", 0.05f, 0.0f, width * 0.9f, height * 0.7f, 0, -1, false, false);
  message->m_Item.Own(
      NewText("MsgBox_Txt", text != nullptr ? text : "", width * 0.9f, height * 0.7f));
  message->SetEnabled(false);
  s_Box->AddWidget(message, false);

  // Whether the third place holds a button decides the second button's anchor. A1, A2, B2 gives
  // anchors 12, 3, 13, while B1, B2 and an empty third place gives 12 and 13.
  const bool third = buttons[2].m_TextId != -1;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].m_TextId == -1) continue;
    const std::int32_t anchor = i == 0 ? 12 : (i == 1 && third ? 3 : 13);
    // Names follow the place, not the count, so a skipped place leaves a gap such as
    // MsgBox_Button1 followed by MsgBox_Button3.
    const std::string name = "MsgBox_Button" + std::to_string(i + 1);
    auto* button = new CWidget(name.c_str(), 0.0f, 0.0f, -1.0f, -1.0f, anchor, -1, true, false);
    auto* item = new CButtonItem();
    item->Create(name.c_str(), buttons[i].m_Sprite.c_str(), "", 1, 0.0f, 0.0f, 0.0f,
                 kReferenceWidth, kReferenceHeight, 0.0f, 4);
    item->SetScriptId(s_ScriptHandle);
    item->SetNotify(true, 0);
    button->m_Item.Own(item);
    // This recorded item pointer is what OnButton compares against to find which place was
    // released.
    s_Buttons[i] = item;
    s_Box->AddWidget(button, false);
    const std::string caption = BankText(buttons[i].m_TextId);
    auto* captionWidget = new CWidget("MsgBox_Txt1", 0.0f, 0.0f, button->m_Width, button->m_Height,
                                      anchor, -1, true, false);
    s_Captions[i] = NewText("MsgBox_Txt1", caption.c_str(), -1.0f, -1.0f);
    captionWidget->m_Item.Own(s_Captions[i]);
    // The caption has the button's size and anchor and is disabled, so the mouse reaches the
    // button beneath it.
    captionWidget->SetEnabled(false);
    s_Box->AddWidget(captionWidget, false);
  }
}

// Only a release reaches the callback, and only when a callback is set and the widget's item is
// one of the recorded buttons. The callback gets the place number counted from 1, so the second
// place reports 2.
void CMsgBox::OnButton(CWidget* widget, std::int32_t kind, std::uintptr_t) {
  if (s_Callback == nullptr || kind != CInterface::kRelease || widget == nullptr ||
      widget->m_Item == nullptr) {
    return;
  }
  for (std::size_t i = 0; i < s_Buttons.size(); ++i) {
    if (s_Buttons[i] == widget->m_Item) {
      s_Callback(s_Id, static_cast<std::int32_t>(i + 1), s_UserValue);
      return;
    }
  }
}

// Like Draw and the display calls, this does nothing while no box exists.
void CMsgBox::Update(std::int32_t milliseconds) {
  if (s_Box != nullptr) s_Box->Update(milliseconds);
}

void CMsgBox::Draw() {
  if (s_Box != nullptr) s_Box->Draw();
}

void CMsgBox::ReleaseDisplay() {
  if (s_Box != nullptr) s_Box->ReleaseDisplay();
}

void CMsgBox::RestoreDisplay() {
  if (s_Box != nullptr) s_Box->RestoreDisplay();
}

void CMsgBox::Destroy() {
  if (s_Box == nullptr) return;
  // A root that still shows the box lets go of it first.
  if (CInterface* owner = s_Owner) {
    // The owner is cleared before it is told, so GetOwner already reads null during MsgBoxDeleted.
    s_Owner = nullptr;
    owner->MsgBoxDeleted();
  }
  Retire(s_Box);
  s_Box = nullptr;
  // Clearing the recorded items along with the box means OnButton matches nothing until the next
  // Init.
  s_Buttons.fill(nullptr);
  s_Captions.fill(nullptr);
}
