#pragma once
// Placeholder for the menu screen until the pages-and-items subsystem brings it.

class CMenu {
 public:
  virtual ~CMenu() = default;
  // Destroys its sound manager and pages.
  virtual void Destroy() {}
  virtual void ReleaseDisplay() {}
  virtual void RestoreDisplay() {}
  // Read by the core at the end of a frame.
  bool m_Finished = false;
};
