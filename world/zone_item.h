#pragma once
// Placeholder for the clickable zone item until the world subsystem brings it.

class CZoneItem {
 public:
  static bool Register() { return true; }
  // Enables the hover and click handling of every zone item.
  static void SetZonesEnabled(bool enabled) {}
};
