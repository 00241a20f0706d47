/*
 * Checks the vector, quaternion and matrix maths the frames rely on. It confirms that quaternion
 * and matrix rotations agree on known quarter turns and arbitrary vectors, and that quaternion
 * products apply the right factor first. It also covers which degenerate inputs are guarded, the
 * trace method for turning a matrix back into a quaternion, slerp's sign and near-equality
 * handling, the look-at constructors, and plain vector arithmetic. Results are compared within
 * small tolerances or, where the arithmetic is exact, with equality.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "expect_3d.h"
#include "render3d/matrix.h"
#include "render3d/quaternion.h"
#include "render3d/vector.h"

namespace {

using test3d::Near;

using test3d::kPi;
// Unit axes shared by the turn cases and the look-at tests.
const C3DVector kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

struct TurnCase {
  const char* what;
  C3DVector axis;
  float angle;
  C3DVector from;
  C3DVector to;
};

// Right-handed quarter turns with their known results.
const TurnCase kQuarterTurns[] = {
    {"x turns y to z", kX, kPi / 2, kY, kZ},
    {"y turns z to x", kY, kPi / 2, kZ, kX},
    {"z turns x to y", kZ, kPi / 2, kX, kY},
    {"-z turns x to -y", {0, 0, -1}, kPi / 2, kX, {0, -1, 0}},
    {"half turn about z", kZ, kPi, kX, {-1, 0, 0}},
    {"x of length 3 turns y to z", {3, 0, 0}, kPi / 2, kY, kZ},
};

// Each case is checked four ways: quaternion, matrix built from the quaternion, matrix from the
// axis and angle, and the inverse rotation back.
TEST(Rotation, QuarterTurnsByQuaternionAndMatrixAgree) {
  for (const TurnCase& c : kQuarterTurns) {
    SCOPED_TRACE(c.what);
    // The length-3 axis case passes, so the axis is normalised.
    const CQuaternion q(c.axis, c.angle);
    EXPECT_TRUE(Near(RotateVector(q, c.from), c.to, 1e-6f));
    EXPECT_TRUE(Near(C3DMatrix(q).Transform(c.from), c.to, 1e-6f));
    EXPECT_TRUE(Near(C3DMatrix(c.axis, c.angle).Transform(c.from), c.to, 1e-6f));
    EXPECT_TRUE(Near(InverseRotateVector(q, c.to), c.from, 1e-6f));
  }
}

TEST(Rotation, VectorRotationMatchesMatrixAndInverseRoundTrips) {
  const CQuaternion turns[] = {CQuaternion(), CQuaternion({1, 2, 3}, 0.7f),
                               CQuaternion({-1, 0.5f, 0}, 2.9f), CQuaternion({0, 1, 1}, -1.2f)};
  const C3DVector vectors[] = {kX, kY, kZ, {1, -2, 3}, {-0.25f, 7, 0.5f}};
  // Four turns times five vectors, with a looser 1e-5 tolerance for the non-unit and longer
  // vectors.
  for (const CQuaternion& q : turns) {
    for (const C3DVector& v : vectors) {
      const C3DVector turned = RotateVector(q, v);
      EXPECT_TRUE(Near(turned, C3DMatrix(q).Transform(v), 1e-5f));
      EXPECT_TRUE(Near(InverseRotateVector(q, turned), v, 1e-5f));
    }
  }
}

TEST(Rotation, ProductAppliesTheRightFactorFirst) {
  const CQuaternion p(kZ, kPi / 2);
  const CQuaternion q(kX, kPi / 2);
  // q first takes y to z, which the turn about z keeps; the other order would give -x.
  EXPECT_TRUE(Near(RotateVector(CQuaternion::Multiply(p, q), kY), kZ, 1e-6f));
  // Here p acts first: the turn about z takes y to -x, and the turn about x then keeps -x.
  EXPECT_TRUE(Near(RotateVector(CQuaternion::Multiply(q, p), kY), {-1, 0, 0}, 1e-6f));
  const C3DVector v(0.3f, -1, 2);
  EXPECT_TRUE(Near(RotateVector(CQuaternion::Multiply(p, q), v),
                   RotateVector(p, RotateVector(q, v)), 1e-6f));
  // conj(p) (x) q undoes p.
  EXPECT_TRUE(Near(CQuaternion::ConjugateMultiply(p, CQuaternion::Multiply(p, q)), q, 1e-6f));
}

TEST(Rotation, AxisAngleGuardsOnlyTheTinyAxis) {
  // An axis this short is treated like a zero axis and gives the identity.
  EXPECT_EQ(CQuaternion({1e-8f, 0, 0}, 1.0f), CQuaternion());
  EXPECT_EQ(CQuaternion({0, 0, 0}, 1.0f), CQuaternion());
  // The axis of length 2 is normalised to exactly (0, 0, 1). w is cos(pi / 2) in float, which is
  // only near zero.
  const CQuaternion half({0, 0, 2}, kPi);
  EXPECT_EQ(half.x, 0.0f);
  EXPECT_EQ(half.y, 0.0f);
  EXPECT_EQ(half.z, 1.0f);
  EXPECT_NEAR(half.w, 0.0f, 1e-7f);
  // The matrix form has no guard.
  EXPECT_TRUE(std::isnan(C3DMatrix(C3DVector(0, 0, 0), 1.0f).m[0][0]));
}

struct TraceCase {
  const char* what;
  float diagonal[3];
  CQuaternion wanted;
};

// Uses diagonal matrices only. A positive trace gives the identity; otherwise the largest diagonal
// picks the component, with the lower index winning ties.
TEST(Rotation, TraceMethodPicksTheLargestDiagonalLowerIndexOnTies) {
  const float r = std::sqrt(2.0f) / 2.0f;
  // For example, the diagonal (-1, -1, -1) gives x = sqrt(1 - 1 + 1 + 1) / 2 = r, and (0, 0, 0)
  // gives x = 1 / 2.
  const TraceCase cases[] = {
      {"positive trace", {1, 1, 1}, {0, 0, 0, 1}},
      {"all equal and negative: x", {-1, -1, -1}, {r, 0, 0, 0}},
      {"all zero: x", {0, 0, 0}, {0.5f, 0, 0, 0}},
      {"y and z tie: y", {-1, 0.5f, 0.5f}, {0, r, 0, 0}},
      {"half turn about y", {-1, 1, -1}, {0, 1, 0, 0}},
      {"half turn about z", {-1, -1, 1}, {0, 0, 1, 0}},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.what);
    C3DMatrix m;
    for (int i = 0; i < 3; ++i) m.m[i][i] = c.diagonal[i];
    EXPECT_TRUE(Near(CQuaternion(m), c.wanted, 1e-7f));
  }
}

TEST(Rotation, MatrixOfAQuaternionConvertsBack) {
  for (const CQuaternion& q : {CQuaternion({1, 2, 3}, 0.7f), CQuaternion({0, 1, 0}, 3.0f),
                               CQuaternion({1, 0, 0}, -2.5f), CQuaternion({1, 1, 0}, kPi)}) {
    CQuaternion back{C3DMatrix(q)};
    // q and -q are the same turn. When the w and x parts show the opposite sign, the result is
    // flipped before comparing.
    if (back.w * q.w + back.x * q.x < 0) back = back * -1.0f;  // the same turn
    EXPECT_TRUE(Near(back, q, 1e-6f));
  }
}

TEST(Slerp, OppositeSignsAreTheSameOrientation) {
  const CQuaternion q({1, 2, 3}, 0.7f);
  for (const float t : {0.0f, 0.25f, 0.5f, 1.0f, 1.5f}) {
    // q and -q are one orientation, so every t, including 1.5 beyond the ends, returns q.
    EXPECT_TRUE(Near(CQuaternion::Slerp(q, q * -1.0f, t), q, 1e-7f)) << t;
  }
}

TEST(Slerp, NearlyEqualOrientationsInterpolateLinearly) {
  const CQuaternion a(0, 0, 0, 1);
  const CQuaternion b(1e-8f, 0, 0, 1);
  const CQuaternion mid = CQuaternion::Slerp(a, b, 0.5f);
  EXPECT_EQ(mid.x, 0.5f * 1e-8f);
  EXPECT_EQ(mid.w, 1.0f);
  const CQuaternion beyond = CQuaternion::Slerp(a, b, 2.0f);  // t is not clamped
  EXPECT_EQ(beyond.x, 2.0f * 1e-8f);
  EXPECT_EQ(beyond.w, 1.0f);
}

TEST(Slerp, FollowsTheShorterArc) {
  const CQuaternion a;
  const CQuaternion b(kZ, kPi / 2);
  const CQuaternion eighth(kZ, kPi / 4);
  // Halfway between the identity and a quarter turn about z is an eighth turn. Negating b must
  // give the same result, because the shorter arc is taken.
  EXPECT_TRUE(Near(CQuaternion::Slerp(a, b, 0.5f), eighth, 1e-6f));
  EXPECT_TRUE(Near(CQuaternion::Slerp(a, b * -1.0f, 0.5f), eighth, 1e-6f));
  EXPECT_TRUE(Near(CQuaternion::Slerp(a, b, 0.0f), a, 1e-7f));
  EXPECT_TRUE(Near(CQuaternion::Slerp(a, b, 1.0f), b, 1e-7f));
}

TEST(LookAt, ForwardWithUpUpwardsIsTheIdentity) {
  // Up is -y, so looking along +z with the screen's up upwards changes nothing.
  EXPECT_EQ(C3DMatrix(kZ, {0, -1, 0}), C3DMatrix());
  EXPECT_EQ(CQuaternion(kZ, {0, -1, 0}), CQuaternion());
  // The direction need not be of unit length.
  EXPECT_EQ(C3DMatrix(C3DVector(0, 0, 5), {0, -3, 0}), C3DMatrix());
}

TEST(LookAt, ZLooksAlongTheDirectionAndXIsDirectionCrossUp) {
  // Looking along +x makes z map to x and x map to x cross -y, which is -z.
  const C3DMatrix m(kX, {0, -1, 0});
  EXPECT_TRUE(Near(m.Transform(kZ), kX, 1e-7f));
  EXPECT_TRUE(Near(m.Transform(kX), {0, 0, -1}, 1e-7f));
  EXPECT_TRUE(Near(m.Transform(kY), {0, 1, 0}, 1e-7f));  // screen down stays down
  EXPECT_TRUE(Near(RotateVector(CQuaternion(kX, {0, -1, 0}), kZ), kX, 1e-6f));
}

TEST(LookAt, UpAlongTheDirectionUsesTheUpTurnedByOnePlace) {
  // d x (u.y, u.z, u.x) = (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
  C3DMatrix wanted;
  wanted.m[0][0] = 0, wanted.m[0][1] = -1, wanted.m[0][2] = 0;
  wanted.m[1][0] = 0, wanted.m[1][1] = 0, wanted.m[1][2] = 1;
  wanted.m[2][0] = -1, wanted.m[2][1] = 0, wanted.m[2][2] = 0;
  EXPECT_EQ(C3DMatrix(kY, kY), wanted);
  EXPECT_EQ(C3DMatrix(kY, {0, 2, 0}), wanted);
}

TEST(LookAt, NoGuardAgainstAZeroDirectionOrUp) {
  // A zero direction or zero up yields NaN.
  EXPECT_TRUE(std::isnan(C3DMatrix(C3DVector(), {0, -1, 0}).m[0][0]));
  EXPECT_TRUE(std::isnan(C3DMatrix(kZ, C3DVector()).m[0][0]));
}

TEST(Vector, OperationsInSinglePrecision) {
  const C3DVector a(1, 2, 3), b(-4, 0.5f, 2);
  EXPECT_EQ(a + b, C3DVector(-3, 2.5f, 5));
  EXPECT_EQ(a - b, C3DVector(5, 1.5f, 1));
  EXPECT_EQ(a.Scale(2), C3DVector(2, 4, 6));
  EXPECT_EQ(a.LengthSquared(), 14.0f);
  EXPECT_EQ(DotProduct(a, b), 3.0f);
  EXPECT_EQ(CrossProduct(kX, kY), kZ);
  // One reciprocal, then three products.
  const float third = 1.0f / 3.0f;
  // 10 / 3 is computed as 10 × (1 / 3), so the expected values multiply by the same reciprocal to
  // match exactly.
  EXPECT_EQ(C3DVector(10, 1, 7).DivideBy(3), C3DVector(10 * third, third, 7 * third));
  EXPECT_EQ(C3DVector(), C3DVector(0, 0, 0));
  EXPECT_EQ(CQuaternion(), CQuaternion(0, 0, 0, 1));
}

// The script-facing types default to the zero vector and the identity quaternion, as the engine
// types do.
TEST(ScriptValues, DefaultsAndLayoutMatchTheEngineTypes) {
  const Vector3D v;
  const Quaternion3D q;
  EXPECT_EQ(v.x + v.y + v.z, 0.0f);
  EXPECT_EQ(q.w, 1.0f);
  EXPECT_EQ(q.x + q.y + q.z, 0.0f);
}

}  // namespace
