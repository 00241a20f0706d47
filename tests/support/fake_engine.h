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

// The frame's input with the engine's own writes, which a test makes as the engine's frame would.
class CTestFrameInput : public CFrameInput {
 public:
  using CFrameInput::m_CursorVisibility;
  using CFrameInput::SetLeftButton;
  using CFrameInput::SetPreviousLeftButton;
  using CFrameInput::SetPreviousRightButton;
  using CFrameInput::SetRightButton;
};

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

  bool UnRegisterItem(CItem*) override { return false; }
  CItem* GetRegisteredItem(const char*) const override { return nullptr; }
  bool IsIgnoredItem(const char*) const override { return false; }
  bool IgnoredItemsChanged() const override { return false; }
  void ClearIgnoredItemsChanged() override {}

  bool SelectCursor(std::int32_t) override { return false; }
  CCursorItem* GetCurCursor() const override { return nullptr; }
  void ShowCursor(bool) override {}

  void StartTransition(std::int32_t) override {}
  void StartZoneTransition(const char*, const char*, const char*, const char*,
                           const char*) override {}
  void SetStateLevelIm(const char*, const char*, const char*) override {}

  // One texture, never made, for every size.
  CFaceTexture& GetWorkSurface(std::int32_t) override { return m_WorkSurface; }

  void RegisterSoundManager(CSoundManagerEx*) override {}
  bool UnRegisterSoundManager(CSoundManagerEx*) override { return false; }
  void UpdateDecorSounds() override {}
  const CSM3DParams* FindSpriteAnimSound(const char*, const char*) const override {
    return nullptr;
  }

  CScene* GetCurScenePtr() const override { return nullptr; }
  CDecor* GetCurDecorPtr() const override { return nullptr; }
  CModule* GetCurSceneModule() const override { return nullptr; }
  C3DFrame* GetCurViewFrame() const override { return nullptr; }
  CInterface* GetCurInterface() const override { return nullptr; }
  std::optional<std::int32_t> GetCurInterfaceScriptId() const override { return std::nullopt; }
  std::int32_t SaveWarpState() override { return 0; }

  bool GetOption(std::string_view, std::string& text) const override {
    text.clear();
    return false;
  }
  std::int32_t EngineTime() const override { return 0; }
  CSaveManager* GetSaveManager() const override { return nullptr; }
  bool DevMode() const override { return false; }
  void SetGameVersion(std::int32_t, std::int32_t, std::int32_t) override {}

  CDisplayFacts m_Display;
  CTestFrameInput m_Input;
  CDirectDrawWindow m_Window;
  std::unique_ptr<C3DRenderer> m_Renderer;
  CFileManager m_Files;
  CStringManager m_Texts;
  CDataBase m_DataBase;
  CFontManager m_Fonts;
  CScriptManager m_Scripts;
  CFaceTexture m_WorkSurface;
};

}  // namespace testsupport
