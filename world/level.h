#pragma once
// Placeholder for the level until the world subsystem brings it.

class CLevel {
 public:
  virtual ~CLevel() = default;
};
