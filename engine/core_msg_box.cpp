// The core's questions through the current interface's message box.
#include "engine/core.h"
#include "ui/interface.h"
#include "ui/msg_box.h"

namespace {

// The box values the core passes; the box itself does not use them.
constexpr float kBoxValue1 = 0.65f;
constexpr float kBoxValue2 = 0.2f;

void IgnoreAnswer(std::int32_t, std::int32_t, std::uint32_t) {}

}  // namespace

bool CCore::ShowMessageBox(const char* background, const char* text, bool flag1, bool flag2,
                           std::int32_t value) {
  if (m_CurInterface == nullptr) return false;
  if (background != nullptr) CMsgBox::SetBackground(background);
  m_CurInterface->ShowMsgBox(1, flag1 && flag2 ? 1 : 0, text, kBoxValue1, kBoxValue2, &IgnoreAnswer,
                             0, value);
  return true;
}

bool CCore::ShowMessageBoxId(const char* background, std::int32_t textId, bool flag1, bool flag2,
                             std::int32_t value) {
  if (m_CurInterface == nullptr) return false;
  if (background != nullptr) CMsgBox::SetBackground(background);
  m_CurInterface->ShowMsgBoxId(1, flag1 && flag2 ? 1 : 0, textId, kBoxValue1, kBoxValue2,
                               &IgnoreAnswer, 0, value);
  return true;
}

void CCore::CloseMessageBox(std::int32_t) {
  if (m_CurInterface != nullptr) m_CurInterface->CloseMsgBox();
}
