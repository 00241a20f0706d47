#pragma once
// Placeholder for the 3D decor renderer until the 3D subsystem brings it.

class C3DRenderer {
 public:
  virtual ~C3DRenderer() = default;
  // Prepares the 3D or software device.
  virtual void InitDevice() {}
  // Around a display rebuild.
  virtual void ReleaseSurfaces() {}
  virtual void RestoreSurfaces() {}
};
