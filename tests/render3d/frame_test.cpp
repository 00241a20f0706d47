/*
 * Exercises the frame hierarchy: placement set and read relative to any reference frame, world
 * values composed down a chain of parents, and bit-for-bit agreement with quaternion formulas. It
 * also covers the fixed root frame, reparenting, cycle refusal, destruction, zero scales,
 * cached-world invalidation, transforms between frames, and copying. The FrameTest fixture builds
 * a chain a, b, c under the root plus a separate frame o. FrameReferenceTest runs the same checks
 * with c's parent, the root, c itself or o as the reference. Most checks read a world value after
 * a change, so each read forces the cached world placement to be rebuilt.
 */
#include "render3d/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

#include "expect_3d.h"
#include "framework/log.h"
#include "support/debug_capture.h"

namespace {

using test3d::Near;

using test3d::kPi;

// The angle is in radians. The axis need not be of unit length (maths_test checks an axis of
// length 3).
CQuaternion Turn(float x, float y, float z, float angle) { return CQuaternion({x, y, z}, angle); }

// a under the root, b under a, c under b, all turned and scaled; o another frame under the root.
class FrameTest : public testing::Test {
 protected:
  float m_Two = 2.0f, m_Half = 0.5f, m_Three = 3.0f, m_Four = 4.0f;
  // With a at (1, 2, 3) turned a quarter about z with scale 2, b's local (0, 1, 0) scales to (0,
  // 2, 0) and turns to (-2, 0, 0). That puts b at (-1, 2, 3) in the world.
  C3DFrame m_A{*RootFrame, {1, 2, 3}, Turn(0, 0, 1, kPi / 2), m_Two};
  C3DFrame m_B{m_A, {0, 1, 0}, Turn(1, 0, 0, kPi / 2), m_Half};
  // World scale of c is 2 × 0.5 × 3 = 3.
  C3DFrame m_C{m_B, {2, 0, 0}, Turn(1, 1, 0, 0.4f), m_Three};
  C3DFrame m_O{*RootFrame, {-5, 0, 1}, Turn(0, 1, 0, kPi / 2), m_Four};
};

// Which frame the change is expressed in. kSelf makes c its own reference.
enum class Reference { kParent, kRoot, kSelf, kOther };

class FrameReferenceTest : public FrameTest, public testing::WithParamInterface<Reference> {
 protected:
  // kOther leaves the switch and returns o, so every enumerator yields a frame.
  const C3DFrame& Ref() {
    switch (GetParam()) {
      case Reference::kParent:
        return m_B;
      case Reference::kRoot:
        return *RootFrame;
      case Reference::kSelf:
        return m_C;
      case Reference::kOther:
        break;
    }
    return m_O;
  }
  bool RefIsSelf() { return GetParam() == Reference::kSelf; }

  // What the reference frame says before the change.
  CQuaternion m_RefOrientation;
  float m_RefScale = 0.0f;
  CQuaternion m_World;

  // Must run before the change: with kSelf the reference is c itself, and reading afterwards would
  // return the new values.
  void TakeBefore() {
    m_RefOrientation = Ref().WorldOrientation();
    m_RefScale = Ref().WorldScale();
    m_World = m_C.WorldOrientation();
  }
};

TEST_P(FrameReferenceTest, SetPositionPlacesThePointOfTheReference) {
  const C3DVector v(0.5f, -2, 4);
  // Computed before the change for the same reason: with kSelf, Ref() is the frame being moved.
  const C3DVector wanted = Ref().ToWorld(v);
  const bool self = RefIsSelf();
  m_C.SetPosition(Ref(), v);
  // The setter only marks the world placement stale; the next read rebuilds it.
  EXPECT_FALSE(m_C.IsWorldValid());
  EXPECT_TRUE(Near(m_C.WorldPosition(), wanted, 1e-4f));
  if (self) {
    // A frame's position seen from itself is the origin whatever was set, so the self case
    // compares with the zero vector exactly.
    EXPECT_EQ(m_C.GetPosition(m_C), C3DVector());
  } else {
    EXPECT_TRUE(Near(m_C.GetPosition(Ref()), v, 1e-4f));
  }
}

TEST_P(FrameReferenceTest, SetOrientationIsTheReferenceOrientationTimesQ) {
  const CQuaternion q = Turn(0.2f, -1, 0.5f, 1.1f);
  TakeBefore();
  m_C.SetOrientation(Ref(), q);
  // The reference orientation times q, with the reference read before the change. This matters
  // when c is its own reference.
  EXPECT_TRUE(
      Near(m_C.GetOrientation(*RootFrame), CQuaternion::Multiply(m_RefOrientation, q), 1e-5f));
  if (RefIsSelf()) {
    EXPECT_EQ(m_C.GetOrientation(m_C), CQuaternion());
  } else {
    EXPECT_TRUE(Near(m_C.GetOrientation(Ref()), q, 1e-5f));
  }
}

TEST_P(FrameReferenceTest, RotateTurnsAboutTheReferenceAxes) {
  const C3DVector before = m_C.GetPosition(*RootFrame);
  const CQuaternion q = Turn(1, 0, 0, kPi / 2);
  TakeBefore();
  m_C.Rotate(Ref(), q);
  // R q R* W: the turn q expressed in the reference's space, applied to the world orientation.
  const CQuaternion wanted =
      CQuaternion::Multiply(CQuaternion::Multiply(m_RefOrientation, q),
                            CQuaternion::ConjugateMultiply(m_RefOrientation, m_World));
  EXPECT_TRUE(Near(m_C.WorldOrientation(), wanted, 1e-5f));
  // A turn changes only orientation; the world position stays put.
  EXPECT_TRUE(Near(m_C.WorldPosition(), before, 1e-5f));
}

TEST_P(FrameReferenceTest, SetScaleIsTheReferenceScaleTimesS) {
  const float s = 1.5f;
  TakeBefore();
  m_C.SetScale(Ref(), s);
  // For example, with b (world scale 1) the result is 1.5, with c itself (3) it is 4.5, and with o
  // (4) it is 6.
  EXPECT_NEAR(m_C.WorldScale(), m_RefScale * s, 1e-5f);
}

// Indexes by the enumerator's value, so the array must stay in the enum's order.
std::string ReferenceName(const testing::TestParamInfo<Reference>& info) {
  const char* const names[] = {"Parent", "Root", "Self", "Other"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(References, FrameReferenceTest,
                         testing::Values(Reference::kParent, Reference::kRoot, Reference::kSelf,
                                         Reference::kOther),
                         ReferenceName);

TEST_F(FrameTest, WorldPlacementComposesDownTheChain) {
  // a: turned a quarter about z, scale 2, at (1, 2, 3); b one up in a's space.
  EXPECT_TRUE(Near(m_B.WorldPosition(), {1 - 2, 2, 3}, 1e-5f));
  // 2 × 0.5 is exactly 1, so exact equality holds.
  EXPECT_EQ(m_B.WorldScale(), 1.0f);
  EXPECT_EQ(m_C.WorldScale(), 3.0f);
  // The orientations compose from the root downwards, with the parent's factor on the left.
  EXPECT_TRUE(Near(
      m_C.WorldOrientation(),
      CQuaternion::Multiply(CQuaternion::Multiply(m_A.LocalOrientation(), m_B.LocalOrientation()),
                            m_C.LocalOrientation()),
      1e-6f));
  // c's position in o must equal c's world point carried into o's space.
  EXPECT_TRUE(Near(m_C.GetPosition(m_O), m_O.FromWorld(m_C.WorldPosition()), 1e-5f));
  EXPECT_TRUE(Near(m_O.FromWorld(m_O.ToWorld({3, -1, 2})), {3, -1, 2}, 1e-5f));
}

// A point of a frame's space in world space, and back, as the frame rules write them: the scale
// first, then the turn as two quaternion products (a matrix rounds differently).
C3DVector Place(const C3DFrame& frame, const C3DVector& v) {
  // Scale first, then the quaternion turn, then the offset.
  return frame.WorldPosition() +
         RotateVector(frame.WorldOrientation(), v.Scale(frame.WorldScale()));
}
// Undoes Place in reverse order: remove the offset, turn back, then multiply by the reciprocal of
// the scale.
C3DVector Back(const C3DFrame& frame, const C3DVector& w) {
  return InverseRotateVector(frame.WorldOrientation(), w - frame.WorldPosition())
      .Scale(1.0f / frame.WorldScale());
}

// Requires exact equality, so each frame operation must round exactly as Place and Back do.
TEST(FrameRounding, WorldPointsTakeTheQuaternionFormulaToTheBit) {
  float three = 3.0f, threeQuarters = 0.75f, oneAndHalf = 1.5f, one = 1.0f;
  C3DFrame p(*RootFrame, {0.3f, -1.7f, 2.9f}, Turn(0.3f, -0.8f, 0.5f, 1.234f), three);
  C3DFrame q(p, {1.1f, 0.2f, -0.7f}, Turn(-0.4f, 0.9f, 0.1f, 0.77f), threeQuarters);
  C3DFrame other(*RootFrame, {-2.5f, 0.6f, 1.4f}, Turn(0.7f, 0.2f, -0.6f, -2.1f), oneAndHalf);
  const CQuaternion turn = Turn(1, 2, 3, 0.4f);

  struct Variant {
    const char* what;
    // The code's value for the point v, and the rules' value.
    std::pair<C3DVector, C3DVector> (*run)(C3DFrame& q, C3DFrame& other, const CQuaternion& turn,
                                           float& one, const C3DVector& v);
  };
  // Each entry returns the frame code's answer and the formula's answer for the same point v.
  const Variant variants[] = {
      {"ToWorld", [](C3DFrame& q, C3DFrame&, const CQuaternion&, float&,
                     const C3DVector& v) { return std::pair(q.ToWorld(v), Place(q, v)); }},
      {"world position of a child",
       [](C3DFrame& q, C3DFrame&, const CQuaternion& turn, float& one, const C3DVector& v) {
         // A child placed at v under q has q's point v as its world position.
         const C3DFrame child(q, v, turn, one);
         return std::pair(child.WorldPosition(), Place(q, v));
       }},
      {"GetPosition in another frame",
       [](C3DFrame& q, C3DFrame& other, const CQuaternion& turn, float& one, const C3DVector& v) {
         const C3DFrame child(q, v, turn, one);
         return std::pair(child.GetPosition(other), Back(other, Place(q, v)));
       }},
      {"SetPosition in another frame",
       [](C3DFrame& q, C3DFrame& other, const CQuaternion& turn, float& one, const C3DVector& v) {
         // The child starts at q's origin. After SetPosition its local position must be o's point
         // v carried back into q's space.
         C3DFrame child(q, {}, turn, one);
         child.SetPosition(other, v);
         return std::pair(child.LocalPosition(), Back(q, Place(other, v)));
       }},
      {"SetParent keeping the world",
       [](C3DFrame& q, C3DFrame& other, const CQuaternion& turn, float& one, const C3DVector& v) {
         C3DFrame child(q, v, turn, one);
         // Passing 1 keeps the world placement, so the new local position is the old world point
         // seen from other.
         child.SetParent(other, 1);
         return std::pair(child.LocalPosition(), Back(other, Place(q, v)));
       }},
  };
  for (const Variant& variant : variants) {
    SCOPED_TRACE(variant.what);
    for (int i = 0; i < 12; ++i) {
      // Twelve points spread over all three axes. For example, i = 0 gives (-0.77, 1.3, 0) and i =
      // 11 gives (0.33, -1.01, 6.05).
      const C3DVector v(0.1f * float(i) - 0.77f, 1.3f - 0.21f * float(i), 0.05f * float(i * i));
      const auto [got, want] = variant.run(q, other, turn, one, v);
      // Near with tolerance 0 is used only for its message, which prints both vectors in full.
      EXPECT_EQ(got, want) << "point " << i << ": " << Near(got, want, 0).message();
    }
  }
}

TEST_F(FrameTest, RootFrameCannotBeMoved) {
  C3DFrame& root = *RootFrame;
  const float zero = 0.0f;
  // Every mutator is tried on the root, through itself and through other frames. The checks below
  // show none of them took effect.
  root.SetPosition(root, {1, 2, 3});
  root.SetPosition(m_A, {1, 2, 3});
  root.SetOrientation(root, Turn(0, 1, 0, 1));
  root.Rotate(m_A, Turn(0, 1, 0, 1));
  root.SetScale(root, zero);
  root.SetParent(m_A, 1);
  root.Assign(m_C);
  EXPECT_EQ(root.LocalPosition(), C3DVector());
  EXPECT_EQ(root.LocalOrientation(), CQuaternion());
  EXPECT_EQ(root.LocalScale(), 1.0f);
  EXPECT_EQ(root.Parent(), nullptr);
  EXPECT_TRUE(root.IsWorldValid());
  EXPECT_EQ(root.GetPosition(root), C3DVector());
  EXPECT_EQ(root.GetOrientation(root), CQuaternion());
  // Seen from a: a's own position turned back.
  EXPECT_TRUE(Near(root.GetPosition(m_A), m_A.FromWorld({0, 0, 0}), 1e-6f));
  // a is directly under the root, so its local orientation is also its world orientation. The root
  // seen from a is the conjugate.
  EXPECT_TRUE(Near(root.GetOrientation(m_A), m_A.LocalOrientation().Conjugate(), 1e-7f));
}

TEST_F(FrameTest, SetParentKeepsTheWorldPlacementOnlyWhenAsked) {
  const C3DVector position = m_C.WorldPosition();
  const CQuaternion orientation = m_C.WorldOrientation();
  const float scale = m_C.WorldScale();
  // With 1 the world placement is kept, and c moves from b's child list to o's.
  m_C.SetParent(m_O, 1);
  EXPECT_EQ(m_C.Parent(), &m_O);
  EXPECT_EQ(m_O.FirstChild(), &m_C);
  EXPECT_EQ(m_B.FirstChild(), nullptr);
  EXPECT_TRUE(Near(m_C.GetPosition(*RootFrame), position, 1e-4f));
  EXPECT_TRUE(Near(m_C.GetOrientation(*RootFrame), orientation, 1e-5f));
  EXPECT_NEAR(m_C.WorldScale(), scale, 1e-5f);

  const C3DVector local = m_C.LocalPosition();
  // With 0 the local position is kept instead, so the world placement follows the new parent.
  m_C.SetParent(m_A, 0);
  EXPECT_EQ(m_C.LocalPosition(), local);
  EXPECT_TRUE(Near(m_C.WorldPosition(), m_A.ToWorld(local), 1e-5f));
}

TEST_F(FrameTest, SetParentToTheCurrentParentChangesNothing) {
  // Brings the cache up to date so the validity check shows that the no-op reparenting did not
  // invalidate it.
  m_C.UpdateWorld();
  const C3DVector local = m_C.LocalPosition();
  m_C.SetParent(m_B, 1);
  EXPECT_TRUE(m_C.IsWorldValid());
  EXPECT_EQ(m_C.LocalPosition(), local);
  // A frame cannot become its own parent; b stays the parent.
  m_C.SetParent(m_C, 1);
  EXPECT_EQ(m_C.Parent(), &m_B);
}

TEST_F(FrameTest, SetParentBelowItselfIsRefusedWithALogLine) {
  // Logging is switched on so the refusal line can be captured. It is switched off again at the
  // end.
  SetLogSwitch(true);
  testsupport::DebugCapture log;
  // Made valid first, so the later check shows the refused call left the cache alone.
  m_A.UpdateWorld();
  // c lies below a (a, b, c), so making c a's parent would close a loop.
  m_A.SetParent(m_C, 1);
  EXPECT_EQ(m_A.Parent(), RootFrame);
  EXPECT_EQ(m_C.Parent(), &m_B);
  EXPECT_TRUE(m_A.IsWorldValid());
  EXPECT_NE(log.text().find("C3DFrame::SetParent: refused"), std::string::npos) << log.text();
  // The same cycle through Assign: a would become a child of b.
  log.clear();
  m_A.Assign(m_C);
  EXPECT_EQ(m_A.Parent(), RootFrame);
  EXPECT_NE(log.text().find("C3DFrame::Assign: refused"), std::string::npos) << log.text();
  SetLogSwitch(false);
}

TEST_F(FrameTest, DestroyedFrameHandsItsChildrenUpLastMovedFirst) {
  // Held through unique_ptr so the test can destroy it partway through while its children live on.
  auto middle = std::make_unique<C3DFrame>(m_A, C3DVector(1, 1, 1), Turn(0, 0, 1, 0.3f), m_Two);
  C3DFrame first(*middle, {1, 0, 0}, Turn(1, 0, 0, 0.5f), m_Half);
  C3DFrame second(*middle, {0, 0, 2}, CQuaternion(), m_Three);
  // The child created last heads the list, so new children are added at the front.
  ASSERT_EQ(middle->FirstChild(), &second);
  const C3DVector firstAt = first.WorldPosition(), secondAt = second.WorldPosition();
  const CQuaternion firstTurn = first.WorldOrientation();
  const float secondScale = second.WorldScale();
  // Destroying middle hands first and second to a, keeping their world placement.
  middle.reset();
  EXPECT_EQ(first.Parent(), &m_A);
  EXPECT_EQ(second.Parent(), &m_A);
  // second moved first, first last: first heads the list.
  EXPECT_EQ(m_A.FirstChild(), &first);
  EXPECT_EQ(first.NextSibling(), &second);
  // b was already a's child and now follows the two handed-up frames.
  EXPECT_EQ(second.NextSibling(), &m_B);
  EXPECT_TRUE(Near(first.WorldPosition(), firstAt, 1e-5f));
  EXPECT_TRUE(Near(second.WorldPosition(), secondAt, 1e-5f));
  EXPECT_TRUE(Near(first.WorldOrientation(), firstTurn, 1e-6f));
  EXPECT_NEAR(second.WorldScale(), secondScale, 1e-6f);
}

TEST_F(FrameTest, ScaleZeroRules) {
  const float zero = 0.0f;
  const float nan = std::nanf("");
  // Through the root, through o, or with NaN, the zero does not reach the local scale. It ends at
  // 1, which is b's world scale.
  m_C.SetScale(*RootFrame, zero);
  EXPECT_EQ(m_C.LocalScale(), 1.0f);
  m_C.SetScale(m_O, zero);
  EXPECT_EQ(m_C.LocalScale(), 1.0f);
  m_C.SetScale(m_O, nan);
  EXPECT_EQ(m_C.LocalScale(), 1.0f);
  // Through the parent b, the zero is stored as the local scale.
  m_C.SetScale(m_B, zero);
  EXPECT_EQ(m_C.LocalScale(), 0.0f);
  EXPECT_EQ(m_C.WorldScale(), 1.0f);  // below b the product 0 becomes 1
  C3DFrame flat(*RootFrame, {}, {}, zero);
  EXPECT_EQ(flat.WorldScale(), 0.0f);  // straight under the root it stays
}

TEST_F(FrameTest, InvalidationWalksOnlyTheChangedSubtree) {
  // Both caches are made valid, so the checks below show which ones the change cleared.
  m_C.UpdateWorld();
  m_O.UpdateWorld();
  // Only b and the frames below it go stale; a above and o in another branch stay valid.
  m_B.SetPosition(m_A, {0, 2, 0});
  EXPECT_TRUE(m_A.IsWorldValid());
  EXPECT_FALSE(m_B.IsWorldValid());
  EXPECT_FALSE(m_C.IsWorldValid());
  EXPECT_TRUE(m_O.IsWorldValid());
  // b is already invalid: a second change walks nothing and leaves the rest as it is.
  m_B.SetPosition(m_A, {0, 3, 0});
  EXPECT_TRUE(m_A.IsWorldValid());
  EXPECT_FALSE(m_C.IsWorldValid());
  // Reading c brings b up to date first.
  EXPECT_TRUE(Near(m_C.GetPosition(m_A),
                   m_B.LocalPosition() + RotateVector(m_B.LocalOrientation(), C3DVector(1, 0, 0)),
                   1e-5f));
  EXPECT_TRUE(m_B.IsWorldValid());
}

TEST_F(FrameTest, TransformBetweenFrames) {
  C3DTransform t;
  // The value 7 gives the full transform from c's space into o's. Its scale is c's world scale
  // over o's, 3 / 4.
  t.SetBetweenFrames(m_O, m_C, 7);
  for (const C3DVector p : {C3DVector(), C3DVector(1, 2, 3), C3DVector(-4, 0.5f, 1)}) {
    EXPECT_TRUE(
        Near(t.m_Translation + t.m_Matrix.Transform(p), m_O.FromWorld(m_C.ToWorld(p)), 1e-4f));
  }
  EXPECT_NEAR(t.m_Scale, 3.0f / 4.0f, 1e-6f);

  // The value 2 gives only the turn: zero translation, scale 1, and a matrix equal to c's world
  // turn undone by o's.
  t.SetBetweenFrames(m_O, m_C, 2);
  EXPECT_EQ(t.m_Translation, C3DVector());
  EXPECT_EQ(t.m_Scale, 1.0f);
  EXPECT_TRUE(Near(
      t.m_Matrix.Transform({1, 0, 0}),
      InverseRotateVector(m_O.WorldOrientation(), RotateVector(m_C.WorldOrientation(), {1, 0, 0})),
      1e-5f));

  // None of these part values changes the identity: zero translation, identity matrix, scale 1.
  for (const std::int32_t parts : {0, 1, 3, 4, 8}) {
    t.SetBetweenFrames(m_O, m_C, parts);
    EXPECT_EQ(t.m_Translation, C3DVector());
    EXPECT_EQ(t.m_Matrix, C3DMatrix());
    EXPECT_EQ(t.m_Scale, 1.0f);
  }

  // A frame relative to itself gives the identity, up to rounding in the matrix.
  t.SetBetweenFrames(m_C, m_C, 7);
  EXPECT_EQ(t.m_Translation, C3DVector());
  EXPECT_TRUE(Near(t.m_Matrix, C3DMatrix(), 1e-6f));
  EXPECT_EQ(t.m_Scale, 1.0f);
}

TEST_F(FrameTest, CopiesTakeTheParentAndLocalPlacementButNoChildren) {
  // The copy joins b's parent at the head of a's child list and brings no children with it.
  const C3DFrame copy(m_B);
  EXPECT_EQ(copy.Parent(), &m_A);
  EXPECT_EQ(m_A.FirstChild(), &copy);
  EXPECT_EQ(copy.FirstChild(), nullptr);
  EXPECT_EQ(copy.LocalPosition(), m_B.LocalPosition());
  EXPECT_EQ(copy.LocalOrientation(), m_B.LocalOrientation());
  EXPECT_EQ(copy.LocalScale(), m_B.LocalScale());
  EXPECT_TRUE(Near(copy.WorldPosition(), m_B.WorldPosition(), 0));

  // A copy of the root is an ordinary frame under the root, with scale 1.
  const C3DFrame ofRoot(*RootFrame);
  EXPECT_EQ(ofRoot.Parent(), RootFrame);
  EXPECT_EQ(ofRoot.LocalScale(), 1.0f);

  // Assign moves b under the root with o's placement and keeps c below it.
  m_C.UpdateWorld();
  // b takes o's parent and placement. It leaves a's list, where the copy is now alone, but keeps c
  // below it.
  m_B = m_O;
  EXPECT_EQ(m_B.Parent(), RootFrame);
  EXPECT_EQ(m_A.FirstChild(), &copy);
  EXPECT_EQ(copy.NextSibling(), nullptr);
  EXPECT_EQ(m_B.FirstChild(), &m_C);
  EXPECT_FALSE(m_C.IsWorldValid());
  EXPECT_TRUE(Near(m_C.WorldPosition(), m_O.ToWorld(m_C.LocalPosition()), 1e-5f));

  // Assigning a frame to itself leaves its parent unchanged.
  m_B.Assign(m_B);
  EXPECT_EQ(m_B.Parent(), RootFrame);
  // Assigning from the root gives the identity placement: zero position, identity orientation,
  // scale 1.
  m_B.Assign(*RootFrame);
  EXPECT_EQ(m_B.LocalPosition(), C3DVector());
  EXPECT_EQ(m_B.LocalOrientation(), CQuaternion());
  EXPECT_EQ(m_B.LocalScale(), 1.0f);
}

// Built during static initialisation, after this unit's root counter from the header.
C3DFrame g_StaticFrame;

TEST(RootFrame, ExistsBeforeAnyStaticFrame) {
  // The root must exist and be valid before this unit's static frame is built, since that frame is
  // parented under it.
  ASSERT_NE(RootFrame, nullptr);
  EXPECT_EQ(g_StaticFrame.Parent(), RootFrame);
  EXPECT_TRUE(RootFrame->IsWorldValid());
  EXPECT_EQ(RootFrame->WorldScale(), 1.0f);
}

}  // namespace
