#pragma once
// Placeholder for the 3D vector until the 3D subsystem brings it.

class C3DVector {
 public:
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};
