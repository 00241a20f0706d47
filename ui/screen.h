#pragma once
// Placeholder for the screen base of the menu screen until the pages-and-items subsystem brings it.
#include <cstdint>

class CScreen {
 public:
  virtual ~CScreen() = default;
  // Creates the screen's sound manager, its script under a new handle and its looping "Music"
  // stream. Nothing is read here, so nothing is made.
  virtual bool Create(const char* name, const char* scriptFile, const char* musicFile,
                      float value) {
    return false;
  }
  // The handle of the screen's script; -1 without one.
  std::int32_t GetScriptId() const { return m_ScriptId; }

 protected:
  std::int32_t m_ScriptId = -1;
};
