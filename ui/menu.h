#pragma once
// Placeholder for the menu screen until the pages-and-items subsystem brings it.
#include <cstdint>

#include "ui/screen.h"

class CMenu : public CScreen {
 public:
  // Updates its sound manager and active page; draws the active page.
  virtual void Update(std::int32_t frameTime) {}
  virtual void Draw() {}
  // Destroys its sound manager and pages.
  virtual void Destroy() {}
  virtual void ReleaseDisplay() {}
  virtual void RestoreDisplay() {}
  // Stops the named sound when the menu's sound manager holds it; resumes it repeating for ever
  // at full volume.
  virtual void PauseSound(const char* name) {}
  virtual void ResumeSound(const char* name) {}
  // Read by the core at the end of a frame.
  bool m_Finished = false;
};
