#pragma once
// An engine of its own services and nothing else, for the tests of the layers below the engine
// that need a screen size, a press or a file manager: the test sets its services' members
// directly, every other request has a neutral answer (false, null, empty, 0), and a test that
// needs one answer otherwise derives and overrides that request alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/database.h"
#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "core/frame_input.h"
#include "core/string_manager.h"
#include "framework/directdraw_window.h"
#include "framework/log.h"
#include "render3d/face_texture.h"
#include "render3d/renderer.h"
#include "script/script_manager.h"
#include "text/font_manager.h"

namespace testsupport {

class CFakeEngine : public CEngineInterface {
 public:
  // Installs itself only over no engine: restoring an engine object it stood over could bring
  // back one deleted meanwhile, so it fails the test instead and stays out.
  CFakeEngine()
      : CEngineInterface(CParts{&m_Display, &m_Input, &m_Window, &m_Renderer, &m_Files, &m_Texts,
                                &m_DataBase, &m_Fonts, &m_Scripts}) {
    if (InstalledEngine() != nullptr) {
      ADD_FAILURE() << "an engine is installed already: the fake engine stays out";
      return;
    }
    InstallEngine(this);
  }
  // Scripts end while the engine is still there to answer their last calls; an engine installed
  // over this one meanwhile stays.
  ~CFakeEngine() {
    m_Scripts.Destroy();
    m_Files.Reset();
    if (InstalledEngine() != this) return;
    InstallEngine(nullptr);
    ::SetLogSwitch(false);
  }
  CFakeEngine(const CFakeEngine&) = delete;
  CFakeEngine& operator=(const CFakeEngine&) = delete;

  // The log's gate, as the engine object's "LOG" option opens it; shut again when this engine
  // leaves.
  void SetLogSwitch(bool on) { ::SetLogSwitch(on); }

  bool RegisterItem(CItem*) override { return false; }
  bool UnRegisterItem(CItem*) override { return false; }
  bool DestroyRegisteredItem(const char*) override { return false; }
  CItem* GetRegisteredItem(const char*) const override { return nullptr; }
  CItem* GetItem(const char*) const override { return nullptr; }
  bool IsIgnoredItem(const char*) const override { return false; }
  void ResetIgnoredItemsList() override {}
  void AddIgnoredItem(const char*) override {}
  void RemoveIgnoredItem(const char*) override {}

  bool Cursor(std::int32_t, const char*) override { return false; }
  bool SelectCursor(std::int32_t) override { return false; }
  void ReleaseCursor() override {}
  CCursorItem* GetCurCursor() const override { return nullptr; }
  void ShowCursor(bool) override {}
  void CenterView(bool) override {}

  void StartTransition(std::int32_t) override {}
  bool SetStateTransition(bool) override { return false; }
  void StartZoneTransition(const char*, const char*, const char*, const char*,
                           const char*) override {}

  // One texture, never made, for every size.
  CFaceTexture& GetWorkSurface(std::int32_t) override { return m_WorkSurface; }
  bool CreateMask(const char*) override { return false; }
  void DestroyMask() override {}

  void RegisterSoundManager(CSoundManagerEx*) override {}
  bool UnRegisterSoundManager(CSoundManagerEx*) override { return false; }
  void SetSfxVolume(float) override {}
  void SetVoiceVolume(float) override {}
  void SetAmbientVolume(float) override {}
  void SetSfx3dVolume(float) override {}
  void UpdateDecorSounds() override {}
  const CSM3DParams* FindSpriteAnimSound(const char*, const char*) const override {
    return nullptr;
  }

  bool DestroyLevel(const char*) override { return false; }
  bool DestroyAllLevel() override { return false; }
  bool SetCameraView(const char*, bool) override { return false; }
  void SetCurCamera(const CQuaternion&, const C3DVector&, float) override {}
  const char* GetCurLevelName() const override { return nullptr; }
  const char* GetCurLevelFileName() const override { return nullptr; }
  const char* GetCurDecorName() const override { return nullptr; }
  const char* GetCurSceneName() const override { return nullptr; }
  CScene* GetCurScenePtr() const override { return nullptr; }
  CDecor* GetCurDecorPtr() const override { return nullptr; }
  CModule* GetCurSceneModule() const override { return nullptr; }
  C3DFrame* GetCurViewFrame() const override { return nullptr; }
  std::optional<std::int32_t> GetCurInterfaceScriptId() const override { return std::nullopt; }
  std::int32_t SaveWarpState() override { return 0; }

  bool BuildPrintManager() override { return false; }
  void DestroyPrintManager() override {}

  bool GetConfigString(std::string_view, std::string_view, std::string& text) const override {
    text.clear();
    return false;
  }
  bool SetConfigString(std::string_view, std::string_view, std::string_view) override {
    return false;
  }
  bool GetOption(std::string_view, std::string& text) const override {
    text.clear();
    return false;
  }
  bool SetOption(std::string_view, std::string_view) override { return false; }

  std::int32_t EngineTime() const override { return 0; }
  std::int32_t FrameTime() const override { return 0; }

  CInterface* GetCurInterface() const override { return nullptr; }
  CInterface* GetRootInterface() const override { return nullptr; }
  CModule* StartPuzzle(const char*) override { return nullptr; }
  CModule* GetCurPage() const override { return nullptr; }
  void StopPuzzle() override {}
  void StopPuzzleIm() override {}
  void PausePuzzle() override {}
  void ResumePuzzle() override {}
  CMenu* GetMenu() const override { return nullptr; }
  void SetMenuShown(bool) override {}
  bool IsTransitionRunning() const override { return false; }
  bool ShowMessageBox(const char*, const char*, bool, bool, std::int32_t) override { return false; }
  bool ShowMessageBoxId(const char*, std::int32_t, bool, bool, std::int32_t) override {
    return false;
  }
  void CloseMessageBox(std::int32_t) override {}

  bool LoadLevel(const char*) override { return false; }
  void SetStateLevel(const char*, const char*, const char*, const char*) override {}
  void SetStateLevelIm(const char*, const char*, const char*) override {}
  std::string GetLastDecorName() const override { return {}; }
  std::string GetLastSceneName() const override { return {}; }
  bool IgnoredItemsChanged() const override { return false; }
  void ClearIgnoredItemsChanged() override {}

  bool PlayVideo(const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                 const char*) override {
    return false;
  }
  bool IsVideoPlaying() const override { return false; }
  void SetAmbientDuringVideo(bool) override {}

  CSaveManager* GetSaveManager() const override { return nullptr; }
  CPrintManager* GetPrintManager() const override { return nullptr; }
  CSoundManagerEx* GetSoundManager() const override { return nullptr; }
  CInputRecorder* GetInputRecorder() const override { return nullptr; }

  bool DevMode() const override { return false; }
  const std::string& InstallPath() const override { return m_InstallPath; }
  void SetGameVersion(std::int32_t, std::int32_t, std::int32_t) override {}
  CGameVersion GameVersion() const override { return {}; }
  void RequestDisplayReset() override {}
  void SetFlipCountdown(std::int32_t) override {}
  std::int32_t OnScriptCommand(const char*, const char*) override { return 0; }
  void OnGameReInit() override {}

  CDisplayFacts m_Display;
  CFrameInput m_Input;
  CDirectDrawWindow m_Window;
  std::unique_ptr<C3DRenderer> m_Renderer;
  CFileManager m_Files;
  CStringManager m_Texts;
  CDataBase m_DataBase;
  CFontManager m_Fonts;
  CScriptManager m_Scripts;
  CFaceTexture m_WorkSurface;

 private:
  const std::string m_InstallPath;
};

}  // namespace testsupport
