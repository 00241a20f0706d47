#pragma once
// Placeholder for the module base of pages until the pages-and-items subsystem brings it.

class CModule {
 public:
  virtual ~CModule() = default;
  void SetFinished() { m_Finished = true; }
  bool IsFinished() const { return m_Finished; }
  virtual void ReleaseDisplay() {}
  virtual void RestoreDisplay() {}

 private:
  bool m_Finished = false;
};
