#pragma once
// Placeholder for the rotation quaternion until the 3D subsystem brings it.

class CQuaternion {
 public:
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;
};
