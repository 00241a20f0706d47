#pragma once
// The 3x3 rotation (and scale) matrix: nine floats row by row, multiplying column vectors, so
// the matrix of q turns v exactly as q v q* does.
#include "render3d/quaternion.h"
#include "render3d/vector.h"

class C3DMatrix {
 public:
  constexpr C3DMatrix() = default;
  // The quaternion is taken as it is, not normalised.
  explicit C3DMatrix(const CQuaternion& q);
  // The axis is normalised without a guard: a zero axis gives non-finite elements.
  C3DMatrix(const C3DVector& axis, float angle);
  // Columns: d x up normalised, d x that, d; the up vector points to the top of the screen.
  C3DMatrix(const C3DVector& direction, const C3DVector& up);

  constexpr C3DVector Transform(const C3DVector& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }

  friend constexpr bool operator==(const C3DMatrix&, const C3DMatrix&) = default;

  // m[row][column].
  float m[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
};
