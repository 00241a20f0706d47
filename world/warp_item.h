#pragma once
// Placeholder for the panorama item and its settings until the world subsystem brings them.

class CWarpItem {
 public:
  // Adds the item type to the item registry; false when it cannot be added.
  static bool Register() { return true; }
  // Releases the shared panorama's faces and file reader.
  static void FreePanorama() {}
  // The screen area in which the mouse drives the panorama, and its dead zone.
  static void SetCameraScreen(float xMin, float xMax, float yMin, float yMax) {}
  static void SetCameraDeadScreen(float xMin, float xMax, float yMin, float yMax) {}
  // The centring switch read by the panorama's update; written by the core's cursor step.
  static inline bool s_CenterView = false;
};
