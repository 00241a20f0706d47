#pragma once
// The engine's rotation: a quaternion stored vector part first (x, y, z, then w). A vector turns
// as q v q*, and the product p (x) q applies q first, so a frame's world orientation is its
// parent's times its own. Nothing normalises implicitly: callers build unit quaternions.
// Quaternion3D is the script-side value laid out like it.
#include <cstddef>
#include <type_traits>

#include "render3d/vector.h"

class C3DMatrix;

class CQuaternion {
 public:
  constexpr CQuaternion() = default;
  constexpr CQuaternion(float qx, float qy, float qz, float qw) : x(qx), y(qy), z(qz), w(qw) {}
  // A turn about an axis of any length (the identity for an axis shorter than float epsilon).
  CQuaternion(const C3DVector& axis, float angle);
  // The trace method; the matrix is taken as it is.
  explicit CQuaternion(const C3DMatrix& m);
  // Looks along the direction with the up vector towards the top of the screen.
  CQuaternion(const C3DVector& direction, const C3DVector& up);

  constexpr CQuaternion operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr CQuaternion Conjugate() const { return {-x, -y, -z, w}; }

  // The Hamilton product p (x) q.
  static constexpr CQuaternion Multiply(const CQuaternion& p, const CQuaternion& q) {
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
            p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
            p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x,
            p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
  }
  // conj(p) (x) q: for unit quaternions, q expressed relative to p.
  static constexpr CQuaternion ConjugateMultiply(const CQuaternion& p, const CQuaternion& q) {
    return Multiply(p.Conjugate(), q);
  }
  // Shortest arc, linear weights when the two are nearly equal; t is not clamped and the result
  // is not renormalised.
  static CQuaternion Slerp(const CQuaternion& a, const CQuaternion& b, float t);

  friend constexpr bool operator==(const CQuaternion&, const CQuaternion&) = default;

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;
};

// q v q*, in two quaternion products with v as (v, 0); q is not normalised.
constexpr C3DVector RotateVector(const CQuaternion& q, const C3DVector& v) {
  const CQuaternion r =
      CQuaternion::Multiply(CQuaternion::Multiply(q, {v.x, v.y, v.z, 0.0f}), q.Conjugate());
  return {r.x, r.y, r.z};
}

// q* v q: the turn of the inverse of a unit q.
constexpr C3DVector InverseRotateVector(const CQuaternion& q, const C3DVector& v) {
  const CQuaternion r =
      CQuaternion::Multiply(CQuaternion::Multiply(q.Conjugate(), {v.x, v.y, v.z, 0.0f}), q);
  return {r.x, r.y, r.z};
}

// The value scripts make ("Quaternion3D:new()") and get from functions, laid out like the
// engine's rotation.
struct Quaternion3D {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;
};

static_assert(sizeof(Quaternion3D) == sizeof(CQuaternion) && sizeof(CQuaternion) == 16);
static_assert(std::is_standard_layout_v<CQuaternion> && std::is_standard_layout_v<Quaternion3D>);
static_assert(offsetof(Quaternion3D, x) == offsetof(CQuaternion, x) &&
              offsetof(Quaternion3D, y) == offsetof(CQuaternion, y) &&
              offsetof(Quaternion3D, z) == offsetof(CQuaternion, z) &&
              offsetof(Quaternion3D, w) == offsetof(CQuaternion, w));
