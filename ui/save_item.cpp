#include "ui/save_item.h"

#include "core/core.h"
#include "core/save_manager.h"

CSaveItem::CSaveItem() : CItem(kItemSave) {}

CSaveItem::~CSaveItem() { m_SaveManager = nullptr; }

void CSaveItem::OnPaint() {
  if (m_SaveManager == nullptr || m_Target == nullptr) return;
  const CCore& core = *CCore::Installed();
  m_SaveManager->DrawThumbnail(ScreenPixels(m_X, core.m_ScreenWidth),
                               ScreenPixels(m_Y, core.m_ScreenHeight), *m_Target);
}

bool CSaveItem::Create(const char* name, float x, float y) {
  const CCore& core = *CCore::Installed();
  m_SaveManager = core.m_SaveManager.get();
  if (m_SaveManager == nullptr) return false;
  const float width = float(m_SaveManager->GetThumbnailWidth()) / float(core.m_ScreenWidth);
  const float height = float(m_SaveManager->GetThumbnailHeight()) / float(core.m_ScreenHeight);
  return Init(name, x, y, width, height);
}
