// Quaternion and matrix construction and spherical interpolation. Every formula keeps its
// written order of single-precision operations; the rest of the 3D code relies on the exact
// results (ties in the trace method, the thresholds of the guards).
#include <cmath>

#include "render3d/matrix.h"
#include "render3d/quaternion.h"

namespace {

// Below this squared length the direction and up vector count as parallel.
constexpr float kNearlyParallel = 0.00001f;

// The look-at basis as columns: right, down (d x r) and the direction.
C3DMatrix LookAtBasis(const C3DVector& direction, const C3DVector& up) {
  const C3DVector d = Normalised(direction);
  C3DVector r = CrossProduct(d, up);
  // Nearly parallel: the up vector with its components turned by one place.
  if (r.LengthSquared() < kNearlyParallel) r = CrossProduct(d, {up.y, up.z, up.x});
  r = Normalised(r);
  const C3DVector s = CrossProduct(d, r);
  C3DMatrix basis;
  basis.m[0][0] = r.x, basis.m[0][1] = s.x, basis.m[0][2] = d.x;
  basis.m[1][0] = r.y, basis.m[1][1] = s.y, basis.m[1][2] = d.y;
  basis.m[2][0] = r.z, basis.m[2][1] = s.z, basis.m[2][2] = d.z;
  return basis;
}

}  // namespace

CQuaternion::CQuaternion(const C3DVector& axis, float angle) {
  const float length = std::sqrt(axis.LengthSquared());
  if (length < kEpsilon3D) return;  // the identity
  const float k = std::sin(angle / 2.0f) / length;
  x = k * axis.x;
  y = k * axis.y;
  z = k * axis.z;
  w = std::cos(angle / 2.0f);
}

CQuaternion::CQuaternion(const C3DMatrix& matrix) {
  const auto& m = matrix.m;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f);
    w = s / 2.0f;
    const float f = 0.5f / s;
    x = (m[2][1] - m[1][2]) * f;
    y = (m[0][2] - m[2][0]) * f;
    z = (m[1][0] - m[0][1]) * f;
    return;
  }
  // The largest diagonal element; strict compares keep the lower index on ties.
  int i = 0;
  if (m[1][1] > m[0][0]) i = 1;
  if (m[2][2] > m[i][i]) i = 2;
  const int j = (i + 1) % 3;
  const int k = (j + 1) % 3;
  float* const component[3] = {&x, &y, &z};
  const float s = std::sqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
  *component[i] = s / 2.0f;
  const float f = 0.5f / s;
  *component[j] = (m[i][j] + m[j][i]) * f;
  *component[k] = (m[i][k] + m[k][i]) * f;
  w = (m[k][j] - m[j][k]) * f;
}

CQuaternion::CQuaternion(const C3DVector& direction, const C3DVector& up)
    : CQuaternion(LookAtBasis(direction, up)) {}

CQuaternion CQuaternion::Slerp(const CQuaternion& a, const CQuaternion& b, float t) {
  float cs = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  const bool flip = cs < 0.0f;
  if (flip) cs = -cs;
  float k0 = 1.0f - t;
  float k1 = t;
  if (1.0f - cs > kEpsilon3D) {
    const float theta = std::acos(cs);
    const float sinTheta = std::sin(theta);
    k0 = std::sin((1.0f - t) * theta) / sinTheta;
    k1 = std::sin(t * theta) / sinTheta;
  }
  if (flip) k1 = -k1;
  return {k0 * a.x + k1 * b.x, k0 * a.y + k1 * b.y, k0 * a.z + k1 * b.z, k0 * a.w + k1 * b.w};
}

C3DMatrix::C3DMatrix(const CQuaternion& q) {
  const float x2 = 2.0f * q.x, y2 = 2.0f * q.y, z2 = 2.0f * q.z;
  m[0][0] = 1.0f - (q.y * y2 + q.z * z2);
  m[0][1] = q.x * y2 - q.w * z2;
  m[0][2] = q.x * z2 + q.w * y2;
  m[1][0] = q.x * y2 + q.w * z2;
  m[1][1] = 1.0f - (q.x * x2 + q.z * z2);
  m[1][2] = q.y * z2 - q.w * x2;
  m[2][0] = q.x * z2 - q.w * y2;
  m[2][1] = q.y * z2 + q.w * x2;
  m[2][2] = 1.0f - (q.x * x2 + q.y * y2);
}

C3DMatrix::C3DMatrix(const C3DVector& axis, float angle) {
  const C3DVector n = Normalised(axis);
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  const float t = 1.0f - c;
  m[0][0] = t * n.x * n.x + c;
  m[0][1] = t * n.x * n.y - s * n.z;
  m[0][2] = t * n.x * n.z + s * n.y;
  m[1][0] = t * n.x * n.y + s * n.z;
  m[1][1] = t * n.y * n.y + c;
  m[1][2] = t * n.y * n.z - s * n.x;
  m[2][0] = t * n.x * n.z - s * n.y;
  m[2][1] = t * n.y * n.z + s * n.x;
  m[2][2] = t * n.z * n.z + c;
}

C3DMatrix::C3DMatrix(const C3DVector& direction, const C3DVector& up)
    : C3DMatrix(LookAtBasis(direction, up)) {}
