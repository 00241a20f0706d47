// Conversion of database animations into tracks, and their evaluation.
#include "render3d/anim_track.h"

#include <cmath>

namespace {

// Appends {time, value} per source key, in the source's order (the database delivers it sorted).
template <class Key, class Source, class Value>
void AppendKeys(std::vector<Key>& keys, const std::vector<Source>& source, Value value) {
  // Reserves room for the source's count alone, and only when short, so a larger capacity already
  // held is kept.
  if (keys.capacity() < source.size()) keys.reserve(source.size());
  // Key times become floats; value picks the channel's field from each source record.
  for (const Source& key : source) keys.push_back({static_cast<float>(key.Time), value(key)});
}

template <class Rotations, class Positions, class Scales>
void AppendChannels(C3DAnimTrack& track, const Rotations& rotations, const Positions& positions,
                    const Scales& scales) {
  AppendKeys(track.m_RotationKeys, rotations, [](const auto& key) { return key.Rotation; });
  AppendKeys(track.m_PositionKeys, positions, [](const auto& key) {
    // The two record kinds name the position field differently; the branch is chosen at compile
    // time, so each lambda instance compiles against one kind only.
    if constexpr (requires { key.Position; }) {
      return key.Position;
    } else {
      return key.Vector;
    }
  });
  AppendKeys(track.m_ScaleKeys, scales, [](const auto& key) {
    if constexpr (requires { key.Scale; }) {
      // Only the x component is kept, so the track holds one uniform scale per key.
      return OneIfZeroOrNaN(key.Scale.x);
    } else {
      return OneIfZeroOrNaN(key.Vector.x);
    }
  });
}

// The channel's value at t: the first key not before t (by bisection), held outside the keys,
// mixed with the previous key in between.
template <auto kValue, class Key, class Mix>
auto ValueAt(const std::vector<Key>& keys, float t, Mix mix) {
  // Lower bound by bisection. For key times 0, 1, 2 and t = 1.5: keys[1] < 1.5 moves first to 2
  // with count 1, then keys[2] = 2 stops it, so first is 2. The keys must be non-empty; Evaluate
  // checks this.
  std::size_t first = 0;
  std::size_t count = keys.size();
  while (count > 0) {
    const std::size_t half = count / 2;
    if (t > keys[first + half].time) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  // t after the last key holds the last value.
  if (first == keys.size()) return keys.back().*kValue;
  const Key& next = keys[first];
  // An exact hit, or t before the first key, returns that key unmixed. A key with the same time as
  // t is never mixed, so mix only runs with p.time < t < n.time.
  if (next.time == t || first == 0) return next.*kValue;
  return mix(keys[first - 1], next, t);
}

using Track = C3DAnimTrack;

CQuaternion RotationBetween(const Track::RotationKey& p, const Track::RotationKey& n, float t) {
  // u lies strictly between 0 and 1; the span is positive because the previous key's time is below
  // t.
  const float u = (t - p.time) / (n.time - p.time);
  return CQuaternion::Slerp(p.orientation, n.orientation, u);
}

C3DVector PositionBetween(const Track::PositionKey& p, const Track::PositionKey& n, float t) {
  // Example: keys at 1 and 3 with x of 0 and 10, at t = 2, give 0 + 10 * 1 * 0.5 = 5.
  const float elapsed = t - p.time;
  const float inverse = 1.0f / (n.time - p.time);
  const C3DVector& a = p.position;
  const C3DVector& b = n.position;
  return {a.x + (b.x - a.x) * elapsed * inverse, a.y + (b.y - a.y) * elapsed * inverse,
          a.z + (b.z - a.z) * elapsed * inverse};
}

float ScaleBetween(const Track::ScaleKey& p, const Track::ScaleKey& n, float t) {
  const float u = (t - p.time) / (n.time - p.time);
  return OneIfZeroOrNaN(p.scale + (n.scale - p.scale) * u);
}

}  // namespace

// Keys are appended to whatever the track already holds. The plain lists are read only when all
// three keyed lists are empty, so the two sets are never mixed.
void FrameDbAnimation::CopyToTrack(const FrameDbAnimation& animation, C3DAnimTrack& track) {
  track.m_Name = animation.Name;
  track.m_Value = animation.Value;
  if (!animation.RotationKeys.empty() || !animation.PositionKeys.empty() ||
      !animation.ScaleKeys.empty()) {
    AppendChannels(track, animation.RotationKeys, animation.PositionKeys, animation.ScaleKeys);
  } else {
    AppendChannels(track, animation.PlainRotationKeys, animation.PlainPositionKeys,
                   animation.PlainScaleKeys);
  }
  // emplace keeps the text already at a time.
  for (const TimedText& marker : animation.TimedTexts) {
    // Times are cast to float first, so two marker times that round to the same float also keep
    // only the first text.
    track.m_Markers.emplace(static_cast<float>(marker.Time), marker.Text);
  }
}

void C3DAnimTrack::Evaluate(const C3DAnimTrack& track, float time, C3DFrame& frame,
                            std::uint32_t parts) {
  // Bits other than the three channel bits are ignored, so a parts value made only of other bits
  // also selects all three channels.
  if ((parts & (kTrackRotation | kTrackPosition | kTrackScale)) == 0) {
    parts = kTrackRotation | kTrackPosition | kTrackScale;
  }
  C3DFrame* const parent = frame.Parent();
  if (parent == nullptr) return;  // the root does not move
  if ((parts & kTrackRotation) != 0 && !track.m_RotationKeys.empty()) {
    // The member pointer template argument tells ValueAt which field to return when it holds a key
    // rather than mixing.
    frame.SetOrientation(
        *parent, ValueAt<&RotationKey::orientation>(track.m_RotationKeys, time, RotationBetween));
  }
  if ((parts & kTrackPosition) != 0 && !track.m_PositionKeys.empty()) {
    frame.SetPosition(*parent,
                      ValueAt<&PositionKey::position>(track.m_PositionKeys, time, PositionBetween));
  }
  if ((parts & kTrackScale) != 0 && !track.m_ScaleKeys.empty()) {
    frame.SetScale(*parent, ValueAt<&ScaleKey::scale>(track.m_ScaleKeys, time, ScaleBetween));
  }
}
