#pragma once
// Placeholder for the module base of pages until the pages-and-items subsystem brings it.
#include <cstdint>

class CModule {
 public:
  virtual ~CModule() = default;
  void SetFinished() { m_Finished = true; }
  bool IsFinished() const { return m_Finished; }
  // The page's initialisation; false makes the core close the page again.
  virtual bool Init() { return true; }
  // Each frame while the page is current and not paused.
  virtual void Update(std::int32_t frameTime) {}
  virtual void Draw() {}
  virtual void ReleaseDisplay() {}
  virtual void RestoreDisplay() {}

 private:
  bool m_Finished = false;
};
