#include "ui/save_item.h"

#include "core/engine_interface.h"
#include "core/save_manager.h"

CSaveItem::CSaveItem() : CItem(kItemSave) {}

CSaveItem::~CSaveItem() { m_SaveManager = nullptr; }

void CSaveItem::OnPaint() {
  if (m_SaveManager == nullptr || m_Target == nullptr) return;
  const CEngineInterface& core = *InstalledEngine();
  m_SaveManager->DrawThumbnail(ScreenPixels(m_X, core.Display().m_ScreenWidth),
                               ScreenPixels(m_Y, core.Display().m_ScreenHeight), *m_Target);
}

bool CSaveItem::Create(const char* name, float x, float y) {
  const CEngineInterface& core = *InstalledEngine();
  m_SaveManager = core.GetSaveManager();
  if (m_SaveManager == nullptr) return false;
  const float width =
      float(m_SaveManager->GetThumbnailWidth()) / float(core.Display().m_ScreenWidth);
  const float height =
      float(m_SaveManager->GetThumbnailHeight()) / float(core.Display().m_ScreenHeight);
  return Init(name, x, y, width, height);
}
