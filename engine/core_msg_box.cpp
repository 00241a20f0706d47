// The current interface's message box as the scripts show and close it: the one way the box is
// shown with a text or a text id.
#include "engine/core.h"
#include "ui/interface.h"
#include "ui/msg_box.h"

namespace {

// The box values the core passes; the box itself does not use them.
constexpr float kBoxValue1 = 0.65f;
constexpr float kBoxValue2 = 0.2f;

void IgnoreAnswer(std::int32_t, std::int32_t, std::uint32_t) {}

// An empty name keeps the background the box has.
void TakeBackground(const char* background) {
  if (background != nullptr && *background != '\0') CMsgBox::SetBackground(background);
}

}  // namespace

bool CCore::ShowMessageBox(const char* background, const char* text, bool flag1, bool flag2,
                           std::int32_t value) {
  if (m_CurInterface == nullptr) return false;
  TakeBackground(background);
  m_CurInterface->ShowMsgBox(1, flag1 && flag2 ? 1 : 0, text, kBoxValue1, kBoxValue2, &IgnoreAnswer,
                             0, value);
  return true;
}

bool CCore::ShowMessageBoxId(const char* background, std::int32_t textId, bool flag1, bool flag2,
                             std::int32_t value) {
  if (m_CurInterface == nullptr) return false;
  TakeBackground(background);
  m_CurInterface->ShowMsgBoxId(1, flag1 && flag2 ? 1 : 0, textId, kBoxValue1, kBoxValue2,
                               &IgnoreAnswer, 0, value);
  return true;
}

void CCore::CloseMessageBox(std::int32_t) {
  if (m_CurInterface != nullptr) m_CurInterface->CloseMsgBox();
}
