/*
 * Draws the save store's current thumbnail at the item's position. Create keeps the store and
 * sizes the item from the thumbnail, and OnPaint asks the store to draw into the target each
 * frame.
 */
#include "ui/save_item.h"

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/save_manager.h"

CSaveItem::CSaveItem() : CItem(kItemSave) {}

CSaveItem::~CSaveItem() { m_SaveManager = nullptr; }

void CSaveItem::OnPaint() {
  if (m_SaveManager == nullptr || m_Target == nullptr) return;
  const CEngineInterface& engine = *InstalledEngine();
  // Fractional positions are turned into screen pixels on every paint.
  m_SaveManager->DrawThumbnail(ScreenPixels(m_X, engine.Display().m_ScreenWidth),
                               ScreenPixels(m_Y, engine.Display().m_ScreenHeight), *m_Target);
}

bool CSaveItem::Create(const char* name, float x, float y) {
  const CEngineInterface& engine = *InstalledEngine();
  m_SaveManager = engine.GetSaveManager();
  if (m_SaveManager == nullptr) return false;
  // The size is a fraction of the screen: a 160-pixel thumbnail on an 800-pixel screen gives 0.2.
  const float width =
      float(m_SaveManager->GetThumbnailWidth()) / float(engine.Display().m_ScreenWidth);
  const float height =
      float(m_SaveManager->GetThumbnailHeight()) / float(engine.Display().m_ScreenHeight);
  return Init(name, x, y, width, height);
}
