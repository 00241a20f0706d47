#pragma once
// Placeholder for the global message box until the pages-and-items subsystem brings it.
#include <cstdint>

class CMsgBox {
 public:
  // Update and draw the global message box when it is shown.
  static void Update(std::int32_t frameTime) {}
  static void Draw() {}
  static void ReleaseDisplay() {}
  static void RestoreDisplay() {}
};
