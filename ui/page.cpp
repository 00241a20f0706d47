#include "ui/page.h"

#include <algorithm>
#include <new>
#include <utility>

#include "core/engine_interface.h"
#include "framework/log.h"
#include "framework/script_calls.h"
#include "script/script_manager.h"
#include "ui/item.h"
#include "ui/jpeg_item.h"
#include "ui/module.h"

CPage::CPage() : m_ScriptManager(&InstalledEngine()->Scripts()) {}

CPage::~CPage() {
  if (!IsRetired()) Clear();
}

bool CPage::Create(const char* name, const char* backgroundFile, CDirectDrawWindow* display,
                   const char* initScriptFile, const char* scriptFile, CModule* owner) {
  if (name == nullptr || backgroundFile == nullptr || display == nullptr) return false;
  // The old script's "UnInitialize" may end the page, and the menu with it: a script loaded now
  // would be filed for an owner that went.
  if (!LivesOn(*this, [&] { Clear(); })) return false;
  m_Name = name;
  m_InitScriptFile = initScriptFile != nullptr ? initScriptFile : "";
  m_ScriptFile = scriptFile != nullptr ? scriptFile : "";
  m_Owner = owner;
  m_BackgroundFile = backgroundFile;
  m_Display = display;
  m_ScriptId = -1;
  if (m_ScriptFile.empty()) return true;
  m_ScriptId = CScriptManager::NewHandle();
  return LoadScript();
}

bool CPage::LoadScript() {
  // The file runs as it loads and may give this page another script, remake it or end it: a load
  // whose handle is no longer the page's lets its script go.
  const std::int32_t handle = m_ScriptId;
  const bool created = m_ScriptManager->CreateScript(m_Owner, handle, m_ScriptFile.c_str());
  if (m_ScriptId != handle) {
    if (created) m_ScriptManager->DestroyScript(handle);
    return false;
  }
  if (!created) {
    WriteLog("Erreur( CPage \\ Create ) : Erreur creation script !\n");
    return false;
  }
  m_ScriptManager->InitializeScript(handle);
  return true;
}

void CPage::ReleaseScript() {
  const std::int32_t handle = std::exchange(m_ScriptId, -1);
  if (handle != -1) EndScript(handle);
}

void CPage::EndScript(std::int32_t handle) {
  // Its "UnInitialize" runs: a script or a reload that it asks for this page would be lost to
  // the step under way, which goes on to clear the page or to load another script.
  const bool outer = !std::exchange(m_Releasing, true);
  m_ScriptManager->DestroyScript(handle);
  if (outer) m_Releasing = false;
}

void CPage::Clear() {
  m_Background.reset();
  ReleaseScript();
  DeleteItems();
}

void CPage::DeleteItems() {
  m_EmptyEntries.clear();
  std::vector<CWeak<CItem>> items;
  items.swap(m_Items);
  m_ItemsChanges.Changed();
  CEngineInterface* engine = InstalledEngine();
  // Registered items go with the registry, which owns them; the others are the page's own.
  for (const CWeak<CItem>& held : items) {
    CItem* item = held.Get();
    if (item != nullptr && !engine->UnRegisterItem(item)) Retire(item);
  }
}

bool CPage::MakeBackground() {
  m_Background.reset();
  try {
    m_Background.reset(new CJpegItem());
  } catch (const std::bad_alloc&) {
    WriteLog("Erreur( CPage \\ Create ) : Erreur allocation item !\n");
    return false;
  }
  if (!m_Background->Create(kBackgroundName, m_BackgroundFile.c_str(), m_Display, 0.0f, 0.0f)) {
    WriteLog("Erreur( CPage \\ Create ) : Erreur création item !\n");
    return false;
  }
  return true;
}

bool CPage::Open() {
  m_Open = false;
  if (!MakeBackground()) return false;
  const std::int32_t handle = CScriptManager::NewHandle();
  bool created = false;
  // The file runs as it loads: a page that went builds nothing more.
  if (!LivesOn(*this, [&] {
        created = m_ScriptManager->CreateScript(nullptr, handle, m_InitScriptFile.c_str());
      })) {
    if (created) m_ScriptManager->DestroyScript(handle);
    return false;
  }
  if (!created) {
    WriteLog("Erreur( CGame \\ CreateMainPage ) : Erreur création MainPage !\n");
    return false;
  }
  if (!LivesOn(*this, [&] {
        m_ScriptManager->InitializeScript(handle);
        m_ScriptManager->DestroyScript(handle);
      })) {
    return false;
  }
  // The script may have refreshed or closed this page, which took its background: the page still
  // ends open, with the items made since, over a background made again.
  if (!m_Background && !MakeBackground()) return false;
  m_Open = true;
  InstalledEngine()->SetCursorOverrideSlot(kCursorOverrideSlot);
  return true;
}

void CPage::Close() {
  m_Open = false;
  m_Background.reset();
  DeleteItems();
}

void CPage::ChangeScript(const char* scriptFile) {
  // A page that went loads nothing more, as no one would release it; nor does one whose script
  // is ending, as the step that ends it goes on without looking.
  if (IsRetired() || m_Releasing) return;
  m_ScriptFile = scriptFile != nullptr ? scriptFile : "";
  if (m_ScriptFile.empty()) {
    // The old script stays filed until the host closes, under a handle no page holds, with its
    // owner, the menu, until that goes (the host forgets it then).
    m_ScriptId = -1;
    return;
  }
  if (m_ScriptId != -1) {
    if (!LivesOn(*this, [&] { EndScript(m_ScriptId); })) return;
  } else {
    // A page without a script takes a handle of its own, so that it updates and releases it.
    m_ScriptId = CScriptManager::NewHandle();
  }
  LoadScript();
}

bool CPage::AddItem(const char* name, CItem* item) {
  const std::string wanted = name != nullptr ? name : "";
  if (FindItem(name) != nullptr ||
      std::find(m_EmptyEntries.begin(), m_EmptyEntries.end(), wanted) != m_EmptyEntries.end()) {
    WriteLog("Erreur( CPage \\ AddItem ) : Erreur item existant !\n");
    return false;
  }
  if (item == nullptr) {
    // Held by name only: the name stays taken, and nothing updates or draws for it.
    m_EmptyEntries.push_back(wanted);
    return true;
  }
  m_Items.push_back(item);
  m_ItemsChanges.Changed();
  return true;
}

CItem* CPage::FindItem(const char* name) const {
  const std::string wanted = name != nullptr ? name : "";
  for (const CWeak<CItem>& held : m_Items) {
    if (CItem* item = held.Get(); item != nullptr && item->GetName() == wanted) return item;
  }
  return nullptr;
}

std::vector<CItem*> CPage::GetItems() const {
  std::vector<CItem*> items;
  for (const CWeak<CItem>& held : m_Items) {
    if (CItem* item = held.Get()) items.push_back(item);
  }
  return items;
}

CItem* CPage::FindItemPtr(const char* name) const {
  CItem* item = FindItem(name);
  if (item == nullptr) {
    WriteLog("Erreur( CPage \\ FindItemPtr ) : Erreur item %s introuvable !\n",
             name != nullptr ? name : "");
  }
  return item;
}

void CPage::Update(std::int32_t milliseconds) {
  // An item's update may run a script that ends items, or closes, reloads, re-activates or ends
  // this page: an item gone is passed over, and the walk stops as soon as the list is not the one
  // it started on.
  const std::uint32_t mark = m_ItemsChanges.Mark();
  for (std::size_t index = 0; index < m_Items.size(); ++index) {
    if (CItem* item = m_Items[index].Get()) item->Update(milliseconds);
    if (m_ItemsChanges.ChangedSince(mark)) break;
  }
  if (m_ScriptId != -1) m_ScriptManager->ScriptUpdate(m_ScriptId, milliseconds);
}

void CPage::Draw() {
  if (m_Background) m_Background->OnPaint();
  ForEachItem([](CItem& item) { item.OnPaint(); });
}

void CPage::RestoreDisplay() {
  if (m_Background) m_Background->RestoreDisplay();
  ForEachItem([](CItem& item) { item.RestoreDisplay(); });
}

void CPage::ReleaseDisplay() {
  if (m_Background) m_Background->ReleaseDisplay();
  ForEachItem([](CItem& item) { item.ReleaseDisplay(); });
}

void CPage::Reload() {
  if (m_Releasing) return;  // asked by the script that the page is ending
  const std::string name = m_Name;
  const std::string background = m_BackgroundFile;
  const std::string initScript = m_InitScriptFile;
  const std::string script = m_ScriptFile;
  Create(name.c_str(), background.c_str(), m_Display, initScript.c_str(), script.c_str(), m_Owner);
}
