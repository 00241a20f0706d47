#pragma once
// Placeholder for the sprite item of scenes until the world subsystem brings it.

class CSpwItem {
 public:
  static bool Register() { return true; }
  // Enables the hover and click handling of every sprite item.
  static void SetSpritesEnabled(bool enabled) {}
};
