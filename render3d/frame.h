#pragma once
// Placeholder for the 3D frame until the 3D subsystem brings it.
#include "render3d/quaternion.h"
#include "render3d/vector.h"

class C3DFrame {
 public:
  // The process-wide root frame, the reference the core and the scripts place frames in.
  static C3DFrame& Root() {
    static C3DFrame root;
    return root;
  }
  // The frame's position and orientation expressed in the reference frame.
  C3DVector GetPosition(const C3DFrame& reference) const { return m_Position; }
  CQuaternion GetOrientation(const C3DFrame& reference) const { return m_Orientation; }
  void SetPosition(const C3DFrame& reference, const C3DVector& position) { m_Position = position; }
  void SetOrientation(const C3DFrame& reference, const CQuaternion& orientation) {
    m_Orientation = orientation;
  }

 private:
  C3DVector m_Position;
  CQuaternion m_Orientation;
};
