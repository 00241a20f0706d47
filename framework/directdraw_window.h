#pragma once
// Placeholder for the display window until the window layer brings it.

class CDirectDrawWindow {
 public:
  void ReleaseSurfaces();
};

// The one display window, or null.
extern CDirectDrawWindow* CurrentWindow;
