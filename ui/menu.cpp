/*
 * Holds the menu's pages in a table keyed by exact name and owns them, along with pages refused
 * for their name. Update, draw, display and reload calls are forwarded to the active page only.
 * ActivePage starts the transition, closes the old page if it is open and opens the new one if it
 * is not. Failed lookups log an error line. Sound pause and resume act only on sounds the screen's
 * manager has.
 */
#include "ui/menu.h"

#include "core/engine_interface.h"
#include "framework/log.h"
#include "media/sound_manager_ex.h"

namespace {
constexpr std::int32_t kForever = -1;
constexpr std::uint32_t kFullVolume = 100;
}  // namespace

CMenu::~CMenu() {
  if (!IsRetired()) CMenu::Destroy();
}

void CMenu::Destroy() {
  // The sounds go before the pages, and the base Destroy releases the script last.
  DestroySoundManager();
  m_ActivePage = nullptr;
  // Out of the table before they go: a page's scripts may look the menu up while it closes, and
  // find none of the pages (a walk over a snapshot would let them find those not yet retired).
  std::map<std::string, RetiredPtr<CPage>> pages;
  pages.swap(m_Pages);
  pages.clear();
  std::vector<RetiredPtr<CPage>> refused;
  refused.swap(m_RefusedPages);
  refused.clear();
  CModule::Destroy();
}

void CMenu::Update(std::int32_t milliseconds) {
  if (m_SoundManager != nullptr) m_SoundManager->Update(milliseconds);
  if (m_ActivePage != nullptr) m_ActivePage->Update(milliseconds);
}

void CMenu::Draw() {
  if (m_ActivePage != nullptr) m_ActivePage->Draw();
}

void CMenu::ReleaseDisplay() {
  if (m_ActivePage != nullptr) m_ActivePage->ReleaseDisplay();
}

void CMenu::RestoreDisplay() {
  if (m_ActivePage != nullptr) m_ActivePage->RestoreDisplay();
}

void CMenu::Reload() {
  if (m_ActivePage != nullptr) m_ActivePage->Reload();
}

bool CMenu::AddPage(const char* name, CPage* page) {
  // A null name is the empty key, so a second null name counts as a duplicate.
  const std::string key = name != nullptr ? name : "";
  if (page == nullptr || m_Pages.contains(key)) {
    WriteLog("Erreur( CMenu \\ AddPage ) : Erreur page existant !\n");
    return false;
  }
  m_Pages.emplace(key, page);
  return true;
}

void CMenu::KeepRefusedPage(CPage* page) {
  if (page != nullptr) m_RefusedPages.emplace_back(page);
}

bool CMenu::ActivePage(const char* name) {
  // The transition starts even when the name turns out to be unknown.
  InstalledEngine()->StartTransition(kPageTransition);
  CPage* page = FindPage(name);
  if (page == nullptr) {
    WriteLog("Erreur( CMenu \\ ActivePage ) : Erreur page inexistant !\n");
    return false;
  }
  if (m_ActivePage != nullptr && m_ActivePage->IsOpen()) m_ActivePage->Close();
  m_ActivePage = page;
  if (!page->IsOpen()) page->Open();
  return true;
}

CPage* CMenu::FindPage(const char* name) const {
  const auto found = m_Pages.find(name != nullptr ? name : "");
  return found != m_Pages.end() ? found->second.get() : nullptr;
}

CPage* CMenu::FindPagePtr(const char* name) const {
  CPage* page = FindPage(name);
  if (page == nullptr) {
    WriteLog("Erreur( CMenu \\ FindPagePtr ) : Erreur page %s inexistant !\n",
             name != nullptr ? name : "");
  }
  return page;
}

void CMenu::ChangeScriptPage(const char* name, const char* scriptFile) {
  CPage* page = FindPage(name);
  if (page == nullptr) {
    WriteLog("Erreur( CMenu \\ ChangeScriptPage ) : Erreur page inexistant !\n");
    return;
  }
  page->ChangeScript(scriptFile);
}

void CMenu::PauseSound(const char* name) {
  if (m_SoundManager != nullptr && m_SoundManager->HasSound(name)) m_SoundManager->StopSound(name);
}

void CMenu::ResumeSound(const char* name) {
  if (m_SoundManager == nullptr || !m_SoundManager->HasSound(name)) return;
  // The volume is set before playing, so the sound comes back at full volume.
  m_SoundManager->SetSoundVolume(name, kFullVolume);
  m_SoundManager->PlaySound(name, kForever, true);
}
