#pragma once
// Placeholder for the print manager until the game subsystem brings it.

class CPrintManager {
 public:
  virtual ~CPrintManager() = default;
  // Releases any open printer.
  virtual bool Create() { return true; }
};
