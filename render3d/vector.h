#pragma once
// The engine's 3D vector, a plain value of three floats, and the script-side Vector3D laid out
// like it. Every operation is inline and works in single precision in the written order, so the
// rounding is the same wherever a formula is used.
#include <cmath>
#include <cstddef>
#include <type_traits>

// Below this a length, a determinant or an angle's cosine gap counts as zero (float epsilon).
inline constexpr float kEpsilon3D = 1.1920929e-7f;

class C3DVector {
 public:
  constexpr C3DVector() = default;
  constexpr C3DVector(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}

  // Also a point plus an offset.
  constexpr C3DVector operator+(const C3DVector& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr C3DVector operator-(const C3DVector& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr C3DVector Scale(float s) const { return {x * s, y * s, z * s}; }
  // One division, then three products.
  constexpr C3DVector DivideBy(float s) const { return Scale(1.0f / s); }
  constexpr float LengthSquared() const { return x * x + y * y + z * z; }

  friend constexpr bool operator==(const C3DVector&, const C3DVector&) = default;

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

constexpr float DotProduct(const C3DVector& a, const C3DVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

constexpr C3DVector CrossProduct(const C3DVector& a, const C3DVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// v times the reciprocal of its length; no guard, a zero vector gives non-finite components.
inline C3DVector Normalised(const C3DVector& v) {
  return v.Scale(1.0f / std::sqrt(v.LengthSquared()));
}

// The value scripts make ("Vector3D:new()") and get from functions; an engine vector seen through
// a script, so the two must share their layout.
struct Vector3D {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

static_assert(sizeof(Vector3D) == sizeof(C3DVector) && sizeof(C3DVector) == 12);
static_assert(std::is_standard_layout_v<C3DVector> && std::is_standard_layout_v<Vector3D>);
static_assert(offsetof(Vector3D, x) == offsetof(C3DVector, x) &&
              offsetof(Vector3D, y) == offsetof(C3DVector, y) &&
              offsetof(Vector3D, z) == offsetof(C3DVector, z));
