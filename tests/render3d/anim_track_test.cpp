/*
 * Tests how C3DAnimation::CopyToTrack moves an animation's name, value, keys and timed texts into
 * a C3DAnimTrack, and how C3DAnimTrack::Evaluate samples a track at a time onto a frame's local
 * placement. The spline key helpers fill the fields that playback ignores with 9s and 7s, so only
 * the time and the first value have to come across. The EvaluateTest fixture builds a three-key
 * track on every channel and a frame under a turned, scaled parent; tests may replace channels
 * before calling At.
 */
#include "render3d/anim_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "expect_3d.h"
#include "world/frame_database.h"

namespace {

using test3d::Near;

using test3d::kPi;

RotationKey Spline(std::int32_t time, const CQuaternion& q) {
  RotationKey key;
  key.Time = time;
  key.Rotation = q;
  key.Extra1 = {9, 9, 9, 9};  // not used by playback
  return key;
}

PositionKey SplinePosition(std::int32_t time, const C3DVector& v) {
  PositionKey key;
  key.Time = time;
  key.Position = v;
  key.Extra1 = {9, 9, 9};
  return key;
}

// Only the first component is a scale; the 7s in the others are not read, as 2.5 comes through
// unchanged below.
ScaleKey SplineScale(std::int32_t time, float s) {
  ScaleKey key;
  key.Time = time;
  key.Scale = {s, 7, 7};
  return key;
}

// The rotation channel has spline keys, so the plain position and scale keys are dropped too,
// though their channels have no spline keys; the animation's own counts are 2 rotation keys and no
// position keys, the plain one not counted.
TEST(CopyToTrack, SplineKeysWinOverPlainKeysWithoutMixing) {
  C3DAnimation animation;
  animation.Name = "walk";
  animation.Value = 0x1234;
  animation.RotationKeys = {Spline(0, {}), Spline(10, {0, 0, 1, 0})};
  animation.PlainPositionKeys = {{0, {1, 2, 3}}};
  animation.PlainScaleKeys = {{0, {2, 0, 0}}};
  C3DAnimTrack track;
  C3DAnimation::CopyToTrack(animation, track);
  EXPECT_EQ(track.m_Name, "walk");
  EXPECT_EQ(track.m_Value, 0x1234u);
  ASSERT_EQ(track.m_RotationKeys.size(), 2u);
  // Integer key times become float times: 10 becomes 10.0f.
  EXPECT_EQ(track.m_RotationKeys[1].time, 10.0f);
  EXPECT_EQ(track.m_RotationKeys[1].orientation, CQuaternion(0, 0, 1, 0));
  EXPECT_EQ(track.GetPositionKeyCount(), 0u);
  EXPECT_TRUE(track.m_ScaleKeys.empty());
  EXPECT_EQ(animation.GetRotationKeyCount(), 2u);
  EXPECT_EQ(animation.GetPositionKeyCount(), 0u);
}

TEST(CopyToTrack, PlainKeysWhenNoChannelHasSplineKeys) {
  C3DAnimation animation;
  animation.PlainRotationKeys = {{5, {1, 0, 0, 0}}};
  animation.PlainPositionKeys = {{0, {1, 2, 3}}, {8, {4, 5, 6}}};
  // With no spline keys anywhere, every plain channel is copied; the scale keys' first components
  // 2, 0 and NaN test the replacement of unusable scales.
  animation.PlainScaleKeys = {{0, {2, 9, 9}}, {4, {0, 9, 9}}, {6, {std::nanf(""), 0, 0}}};
  C3DAnimTrack track;
  C3DAnimation::CopyToTrack(animation, track);
  ASSERT_EQ(track.m_RotationKeys.size(), 1u);
  EXPECT_EQ(track.m_RotationKeys[0].time, 5.0f);
  ASSERT_EQ(track.GetPositionKeyCount(), 2u);
  EXPECT_GE(track.GetPositionCapacity(), 2u);
  EXPECT_EQ(track.m_PositionKeys[1].position, C3DVector(4, 5, 6));
  ASSERT_EQ(track.m_ScaleKeys.size(), 3u);
  EXPECT_EQ(track.m_ScaleKeys[0].scale, 2.0f);
  EXPECT_EQ(track.m_ScaleKeys[1].scale, 1.0f);  // 0 would flatten the frame
  // NaN, like 0, becomes 1.
  EXPECT_EQ(track.m_ScaleKeys[2].scale, 1.0f);
}

TEST(CopyToTrack, SplineScaleZeroBecomesOne) {
  C3DAnimation animation;
  animation.ScaleKeys = {SplineScale(0, 0.0f), SplineScale(3, 2.5f)};
  C3DAnimTrack track;
  C3DAnimation::CopyToTrack(animation, track);
  ASSERT_EQ(track.m_ScaleKeys.size(), 2u);
  EXPECT_EQ(track.m_ScaleKeys[0].scale, 1.0f);
  EXPECT_EQ(track.m_ScaleKeys[1].scale, 2.5f);
}

// Copying onto a filled track replaces the name, appends the spline position key after the two
// keys already there, and merges the timed texts into the markers: a time already present keeps
// its old text, so 2 stays earlier, and of two texts at time 4 the first, step, wins.
TEST(CopyToTrack, MarkersKeepTheFirstTextAndKeysAreAppended) {
  C3DAnimation animation;
  animation.Name = "second";
  animation.PositionKeys = {SplinePosition(20, {1, 1, 1})};
  animation.TimedTexts = {{4, "step"}, {2, "lift"}, {4, "again"}};
  C3DAnimTrack track;
  track.m_Name = "first";
  track.m_PositionKeys = {{0, {}}, {10, {2, 2, 2}}};
  track.m_Markers[2.0f] = "earlier";
  C3DAnimation::CopyToTrack(animation, track);
  EXPECT_EQ(track.m_Name, "second");
  ASSERT_EQ(track.GetPositionKeyCount(), 3u);
  EXPECT_EQ(track.m_PositionKeys[2].time, 20.0f);
  EXPECT_EQ(track.m_PositionKeys[2].position, C3DVector(1, 1, 1));
  ASSERT_EQ(track.m_Markers.size(), 2u);
  EXPECT_EQ(track.m_Markers.at(4.0f), "step");
  EXPECT_EQ(track.m_Markers.at(2.0f), "earlier");
}

// Keys at 0, 10 and 20 on every channel; the third position key repeats time 10.
class EvaluateTest : public testing::Test {
 protected:
  // The second rotation key turns 90 degrees about z, and scale rises from 1 to 3 by time 10 and
  // then holds.
  void SetUp() override {
    m_Track.m_RotationKeys = {{0, {}}, {10, CQuaternion({0, 0, 1}, kPi / 2)}, {20, {}}};
    m_Track.m_PositionKeys = {
        {0, {0, 0, 0}}, {10, {10, 20, 30}}, {10, {-1, -1, -1}}, {20, {0, 0, 0}}};
    m_Track.m_ScaleKeys = {{0, 1}, {10, 3}, {20, 3}};
  }
  void At(float time, std::uint32_t parts = 31) {
    C3DAnimTrack::Evaluate(m_Track, time, m_Frame, parts);
  }

  C3DAnimTrack m_Track;
  float m_Two = 2.0f;
  // m_Two is declared before the frames because members are initialised in declaration order and
  // both frames read it.
  C3DFrame m_Parent{*RootFrame, {5, 5, 5}, CQuaternion({1, 0, 0}, 1.0f), m_Two};
  C3DFrame m_Frame{m_Parent, {7, 7, 7}, CQuaternion({0, 1, 0}, 0.5f), m_Two};
};

struct EvaluateCase {
  const char* what;
  float time;
  C3DVector position;
  float zTurnDegrees;
  float scale;
};

TEST_F(EvaluateTest, HoldsOutsideTheKeysAndInterpolatesBetween) {
  // Halfway from 0 to 10 gives (5, 10, 15), a 45 degree turn and scale 2; at 15 position runs from
  // the last key at 10, (-1, -1, -1), to (0, 0, 0), giving -0.5 on each axis.
  const EvaluateCase cases[] = {
      {"before the first key", -5, {0, 0, 0}, 0, 1},
      {"at the first key", 0, {0, 0, 0}, 0, 1},
      {"halfway to the second", 5, {5, 10, 15}, 45, 2},
      {"at a repeated time: the first of them", 10, {10, 20, 30}, 90, 3},
      {"after the repeat: from the last of them", 15, {-0.5f, -0.5f, -0.5f}, 45, 3},
      {"at the last key", 20, {0, 0, 0}, 0, 3},
      {"after the last key", 1000, {0, 0, 0}, 0, 3},
  };
  for (const EvaluateCase& c : cases) {
    SCOPED_TRACE(c.what);
    At(c.time);
    // Relative to the parent: the local placement.
    EXPECT_TRUE(Near(m_Frame.LocalPosition(), c.position, 1e-5f));
    EXPECT_TRUE(Near(m_Frame.LocalOrientation(), CQuaternion({0, 0, 1}, c.zTurnDegrees * kPi / 180),
                     1e-6f));
    EXPECT_NEAR(m_Frame.LocalScale(), c.scale, 1e-6f);
    // Each evaluation leaves the frame's world placement reported as not valid.
    EXPECT_FALSE(m_Frame.IsWorldValid());
  }
}

// EXPECT_EQ rather than a tolerance: a time that falls on a key gives that key's value with no
// interpolation error.
TEST_F(EvaluateTest, AtAKeyTheValueIsExact) {
  m_Track.m_PositionKeys = {{0, {0.1f, 0.2f, 0.3f}}, {3, {1.7f, -2.9f, 1e-3f}}, {7, {}}};
  At(3);
  EXPECT_EQ(m_Frame.LocalPosition(), C3DVector(1.7f, -2.9f, 1e-3f));
  At(10);
  EXPECT_EQ(m_Frame.LocalOrientation(), m_Track.m_RotationKeys[1].orientation);
}

TEST_F(EvaluateTest, AChannelWithoutKeysIsLeftAlone) {
  const CQuaternion before = m_Frame.LocalOrientation();
  m_Track.m_RotationKeys.clear();
  At(5);
  EXPECT_EQ(m_Frame.LocalOrientation(), before);
  EXPECT_TRUE(Near(m_Frame.LocalPosition(), {5, 10, 15}, 1e-5f));
  EXPECT_NEAR(m_Frame.LocalScale(), 2.0f, 1e-6f);
}

TEST_F(EvaluateTest, PartsChooseTheChannels) {
  const C3DVector position = m_Frame.LocalPosition();
  const float scale = m_Frame.LocalScale();
  At(5, kTrackRotation);
  EXPECT_TRUE(Near(m_Frame.LocalOrientation(), CQuaternion({0, 0, 1}, kPi / 4), 1e-6f));
  EXPECT_EQ(m_Frame.LocalPosition(), position);
  EXPECT_EQ(m_Frame.LocalScale(), scale);

  // Masks 0, 7, 8 and 31 each set all three channels on a fresh frame, while kTrackRotation alone
  // above changed only the orientation.
  for (const std::uint32_t parts : {0u, 7u, 8u, 31u}) {
    C3DFrame frame(m_Parent, {7, 7, 7}, {}, m_Two);
    C3DAnimTrack::Evaluate(m_Track, 5, frame, parts);
    EXPECT_TRUE(Near(frame.LocalPosition(), {5, 10, 15}, 1e-5f)) << parts;
    EXPECT_NEAR(frame.LocalScale(), 2.0f, 1e-6f) << parts;
    EXPECT_TRUE(Near(frame.LocalOrientation(), CQuaternion({0, 0, 1}, kPi / 4), 1e-6f)) << parts;
  }
  At(10, kTrackPosition | kTrackScale);
  EXPECT_EQ(m_Frame.LocalPosition(), C3DVector(10, 20, 30));
  EXPECT_EQ(m_Frame.LocalScale(), 3.0f);
}

TEST_F(EvaluateTest, AnInterpolatedScaleOfZeroBecomesOne) {
  // From -1 at 0 to 1 at 10, time 5 interpolates to 0, which is replaced by 1; at 2.5 the value -1
  // + 0.25 * 2 = -0.5 is kept, so only zero is replaced, not negatives.
  m_Track.m_ScaleKeys = {{0, -1}, {10, 1}};
  At(5);
  EXPECT_EQ(m_Frame.LocalScale(), 1.0f);
  At(2.5f);
  EXPECT_EQ(m_Frame.LocalScale(), -0.5f);
}

}  // namespace
