#pragma once
// The base of every scripted module: scenes, the menu screen, interfaces and the game's pages. It
// owns the module's script under a handle (the module is the script's owner, so the sprite
// functions of the script reach it), keeps the screen size of its creation, and holds the sound
// manager that a derived module may make. The virtual operations keep their fixed order: the
// engine runs the current page through the first ones, the script functions call the last three.
//
// A module is retired, never deleted, by whoever ends it (framework/retire.h): its teardown runs
// at once and its memory waits for the frame's end. A module that calls something that may run a
// script asks IsRetired afterwards and stops there.
#include <cstdint>
#include <string>

#include "framework/retire.h"

class CScriptManager;
class CSoundManagerEx;

class CModule : public CRetirable {
 public:
  static constexpr std::uint16_t kDefaultScreenWidth = 640;
  static constexpr std::uint16_t kDefaultScreenHeight = 480;

  CModule() = default;
  ~CModule() override;

  // Called when the module becomes the current page; false makes the engine close it again, which
  // is what a page that does not say otherwise gets.
  virtual bool Init();
  // Stores the name, the script file and the value, copies the engine's screen size and loads the
  // script under a new handle when a file is given. False only when the script does not load.
  virtual bool Create(const char* name, const char* scriptFile, float value);
  // Releases the script once and clears the finished flag.
  virtual void Destroy();
  virtual void Update(std::int32_t milliseconds) = 0;
  virtual void Draw() = 0;
  // Surfaces go before a display reset and come back after it.
  virtual void ReleaseDisplay();
  virtual void RestoreDisplay() = 0;
  // Makes the module's content again; a module with nothing to remake keeps this empty one.
  virtual void Reload() {}
  // The sprite animations of the script functions; modules without sprites keep these, which
  // answer false or 0.
  virtual bool PlayAnimSprite(const char* sprite, const char* animation, std::int32_t startIndex) {
    return false;
  }
  virtual std::int32_t StopAnimSprite(const char* sprite) { return 0; }
  virtual bool PauseAnimSprite(const char* sprite, bool pause) { return false; }

  // Set by the engine when the module is asked to close; cleared by Destroy.
  void SetFinished() { m_Finished = true; }
  bool IsFinished() const { return m_Finished; }

  const std::string& GetName() const { return m_Name; }
  const std::string& GetScriptFile() const { return m_ScriptFile; }
  // The script that receives the events of the module's items and sounds; -1 without one.
  std::int32_t GetScriptId() const { return m_ScriptId; }
  float GetValue() const { return m_Value; }
  std::uint16_t GetScreenWidth() const { return m_ScreenWidth; }
  std::uint16_t GetScreenHeight() const { return m_ScreenHeight; }
  CSoundManagerEx* GetSoundManager() const { return m_SoundManager; }

 protected:
  // The whole class's Destroy; a class whose destructor does more mirrors it here.
  void OnRetire() override { Destroy(); }

  CScriptManager* m_ScriptManager = nullptr;  // null while no script is live
  std::int32_t m_ScriptId = -1;
  std::string m_ScriptFile;
  bool m_Finished = false;
  std::string m_Name;
  float m_Value = 100.0f;
  CSoundManagerEx* m_SoundManager = nullptr;  // made and destroyed by the derived module
  std::uint16_t m_ScreenWidth = kDefaultScreenWidth;
  std::uint16_t m_ScreenHeight = kDefaultScreenHeight;
};
