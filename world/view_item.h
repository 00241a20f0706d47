#pragma once
// Placeholder for the view item until the world subsystem brings it.

class CViewItem {
 public:
  static bool Register() { return true; }
};
