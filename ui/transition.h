#pragma once
// Placeholder for the screen transition until the pages-and-items subsystem brings it.
#include <cstdint>

class CTransition {
 public:
  virtual ~CTransition() = default;
  virtual void Start() {}
  virtual void Stop() {}
  // One value that switches the transition on or off.
  virtual void SetState(std::int32_t value) {}
  virtual void Update(std::int32_t frameTime) {}
  virtual bool IsFinished() const { return false; }
  virtual void ReleaseDisplay() {}
  virtual void RestoreDisplay() {}
};
