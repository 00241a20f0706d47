#pragma once
// Placeholder for the fixed-view item until the world subsystem brings it.

class CFixedViewItem {
 public:
  static bool Register() { return true; }
};
