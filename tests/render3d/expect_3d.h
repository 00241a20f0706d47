/*
 * Test helpers that compare vectors, quaternions and 3x3 matrices against an absolute tolerance
 * and return a gtest AssertionResult, so that a failure message prints the values involved. Each
 * overload checks every component separately rather than a distance.
 */
#pragma once
// Comparisons of 3D values within a tolerance, reporting every component.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "render3d/matrix.h"
#include "render3d/quaternion.h"
#include "render3d/vector.h"

namespace test3d {

// Single-precision pi, so angles such as kPi / 2 stay float.
inline constexpr float kPi = std::numbers::pi_v<float>;

inline testing::AssertionResult Near(const C3DVector& a, const C3DVector& b, float tolerance) {
  if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
      std::fabs(a.z - b.z) <= tolerance) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                     << ", " << b.y << ", " << b.z << ")";
}

inline testing::AssertionResult Near(const CQuaternion& a, const CQuaternion& b, float tolerance) {
  if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
      std::fabs(a.z - b.z) <= tolerance && std::fabs(a.w - b.w) <= tolerance) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", "
         << b.y << ", " << b.z << ", " << b.w << ")";
}

inline testing::AssertionResult Near(const C3DMatrix& a, const C3DMatrix& b, float tolerance) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // The negated form also fails on a NaN difference, which compares false. The message runs
      // row and column together, so "element 12" means row 1, column 2.
      if (!(std::fabs(a.m[r][c] - b.m[r][c]) <= tolerance)) {
        // Returns at the first element outside the tolerance, so only that one is reported.
        return testing::AssertionFailure()
               << "element " << r << c << ": " << a.m[r][c] << " vs " << b.m[r][c];
      }
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace test3d
