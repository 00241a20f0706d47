#pragma once
// Keyframe tracks: an animation of the frame database converted once into time-ordered keys per
// channel and named markers, then evaluated at any time to move a frame. Orientations are
// interpolated spherically, positions and scales linearly; times outside the keys hold the first
// or last key. Evaluation allocates nothing.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render3d/frame.h"
#include "render3d/quaternion.h"
#include "render3d/vector.h"
#include "render3d/frame_records.h"

// Channel bits of Evaluate; none of them means all three.
inline constexpr std::uint32_t kTrackRotation = 1;
inline constexpr std::uint32_t kTrackPosition = 2;
inline constexpr std::uint32_t kTrackScale = 4;

class C3DAnimTrack {
 public:
  struct PositionKey {
    float time = 0.0f;
    C3DVector position;
  };
  struct RotationKey {
    float time = 0.0f;
    CQuaternion orientation;
  };
  struct ScaleKey {
    float time = 0.0f;
    float scale = 1.0f;
  };

  // Sets the frame's orientation, position and scale relative to its parent from the track at
  // the time, channel by channel (rotation, position, scale); a channel without keys leaves the
  // frame's value alone.
  static void Evaluate(const C3DAnimTrack& track, float time, C3DFrame& frame, std::uint32_t parts);

  std::uint32_t GetPositionKeyCount() const {
    return static_cast<std::uint32_t>(m_PositionKeys.size());
  }
  std::uint32_t GetPositionCapacity() const {
    return static_cast<std::uint32_t>(m_PositionKeys.capacity());
  }

  std::string m_Name;
  std::uint32_t m_Value = 0;
  std::vector<PositionKey> m_PositionKeys;
  std::vector<RotationKey> m_RotationKeys;
  std::vector<ScaleKey> m_ScaleKeys;
  std::map<float, std::string> m_Markers;  // unique times
};
