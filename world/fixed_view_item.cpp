/*
 * Builds the full-screen background view of a fixed scene. Creater makes the item at the screen's
 * size from a loaded record and, when its owner is a scene, links it to that scene's script and
 * makes it the scene's view item. Create initialises the base item and loads the picture; Update
 * sets the cursor each frame, and RestoreDisplay puts the item and picture back on the back
 * buffer.
 */
#include "world/fixed_view_item.h"

#include <new>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/level_file_reader.h"
#include "framework/directdraw_window.h"
#include "framework/log.h"
#include "world/decor.h"
#include "world/fixed_view_item_record.h"
#include "world/scene.h"

bool CFixedViewItem::Create(const char* name, const char* picture, float x, float y, float width,
                            float height) {
  // A failed base initialisation ends the creation before the picture is loaded.
  if (!Init(name, x, y, width, height)) {
    WriteLog("Erreur( CFixedViewItem \\ Create ) : Erreur creation class de base !\n");
    return false;
  }
  CEngineInterface* engine = InstalledEngine();
  // The ambience keeps playing while the picture decodes.
  if (CDecor* decor = engine->GetCurDecorPtr()) decor->UpdateSounds();
  // A picture that does not load leaves the view without one; the view still exists.
  m_Background.Create("Background", picture, &engine->Window(), 0, 0);
  return true;
}

void CFixedViewItem::OnPaint() {
  if (IsVisible()) m_Background.OnPaint();
}

void CFixedViewItem::Update(std::int32_t milliseconds) {
  CItem::Update(milliseconds);
  // An item without a script (id -1) sets the cursor through the engine; otherwise the script is
  // notified and receives the cursor number.
  if (m_ScriptId == -1) {
    InstalledEngine()->SelectCursor(kCursor);
  } else {
    NotifyScript("SetCursor", 0, kCursor);
  }
}

void CFixedViewItem::RestoreDisplay() {
  // The target is set before the picture is restored, so the picture is decoded again onto the new
  // back buffer.
  m_Target = &BackBuffer;
  m_Background.SetTarget(&BackBuffer);
  m_Background.RestoreDisplay();
}

bool CFixedViewItem::Register() {
  return CItem::AddLoader<LoadedRecord>("CFixedViewItem", &Loader, &Creater);
}

bool CFixedViewItem::Loader(CLevelFileReader& reader, LoadedRecord& record) {
  CLevelFieldReader fields(reader);
  WalkFixedViewItem(fields, record);
  return true;
}

CItem* CFixedViewItem::Creater(LoadedRecord& record, CModule* owner) {
  const CEngineInterface* engine = InstalledEngine();
  // The record gives no size: the view always takes the whole screen.
  const float width = float(engine->Display().m_ScreenWidth);
  const float height = float(engine->Display().m_ScreenHeight);
  auto* item = new (std::nothrow) CFixedViewItem();
  if (item == nullptr) {
    WriteLog("Erreur( CFixedViewItem \\ Creater ) : Erreur allocation objet  !\n");
    return nullptr;
  }
  if (!item->Create(record.m_Name.c_str(), record.m_Picture.c_str(), 0, 0, width, height)) {
    WriteLog("Erreur( CFixedViewItem \\ Creater ) : Erreur création objet  !\n");
    // A created item that fails is handed to Retire rather than deleted here.
    Retire(item);
    return nullptr;
  }
  // An owner that is not a scene leaves the item unlinked, with no script id and no view to stand
  // for.
  if (auto* scene = dynamic_cast<CScene*>(owner)) {
    item->SetScriptId(scene->GetScriptId());
    item->SetNotify(true, reinterpret_cast<std::uintptr_t>(scene));
    scene->SetViewItem(item);
  }
  return item;
}
