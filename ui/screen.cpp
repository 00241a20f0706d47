/*
 * Creates a screen module in order. It first makes a fresh sound manager through the core services
 * and registers it with the engine, then creates the base module, then optionally fades in a music
 * stream. DestroySoundManager undoes the manager's part.
 */
#include "ui/screen.h"

#include <new>

#include "core/core_services.h"
#include "core/engine_interface.h"
#include "framework/log.h"
#include "media/sound_manager_ex.h"

namespace {
constexpr std::int32_t kAmbientCategory = 2;
constexpr std::int32_t kForever = -1;
}  // namespace

bool CScreen::Create(const char* name, const char* scriptFile, const char* musicFile,
                     float value) {
  CEngineInterface* engine = InstalledEngine();
  // A second Create first ends the previous manager, so only one is registered for the screen.
  DestroySoundManager();
  try {
    m_SoundManager = CoreServices().NewSoundManager();
  } catch (const std::bad_alloc&) {
    m_SoundManager = nullptr;
  }
  if (m_SoundManager == nullptr) return false;
  // The manager stays registered even when a later step fails; only DestroySoundManager removes
  // it.
  engine->RegisterSoundManager(m_SoundManager);
  if (!CModule::Create(name, scriptFile, value)) {
    WriteLog("Erreur( CScreen \\ Create ) : Erreur appel fonction de base invalide !\n");
    return false;
  }
  if (musicFile != nullptr && *musicFile != '\0') {
    if (!m_SoundManager->CreateStream(kMusicName, musicFile, kAmbientCategory, false)) {
      WriteLog("Erreur( CHorse \\ Create ) : Erreur creation bkgnd !\n");
      return false;
    }
    m_SoundManager->FadeInSound(kMusicName, kMusicFadeIn, 0, 100, kForever);
  }
  return true;
}

void CScreen::DestroySoundManager() {
  if (m_SoundManager == nullptr) return;
  m_SoundManager->DestroyAllSounds();
  InstalledEngine()->UnRegisterSoundManager(m_SoundManager);
  // Sounds are destroyed before the manager is unregistered and retired, so none outlive it.
  Retire(m_SoundManager);
  m_SoundManager = nullptr;
}
