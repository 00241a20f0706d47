#pragma once
// Records of a decor's frame database (".db" file): the camera record that a decor turns into
// a camera, and the animation record with its keys that a sprite item turns into a keyframe
// track. Fields are in their order in memory; the file's own order belongs to the reader.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render3d/quaternion.h"
#include "render3d/vector.h"

class C3DAnimTrack;

// A camera's world placement and view.
struct FrameDbCamera {
  std::string Name;
  std::string Text;
  CQuaternion Orientation;   // world orientation
  C3DVector Position;        // world position
  float FieldOfView = 0.0f;  // radians
  float Near = 0.0f;
  float Far = 0.0f;
  std::uint32_t Value = 0;
};

// Spline keys: playback reads the time and the first value only.
struct RotationKey {
  std::int32_t Time = 0;
  CQuaternion Rotation;
  CQuaternion Extra1;
  CQuaternion Extra2;
  std::uint32_t Value = 0;
  std::array<std::uint32_t, 5> Params{};
};

struct ScaleKey {
  std::int32_t Time = 0;
  C3DVector Scale;  // x is the uniform scale
  std::array<std::uint32_t, 5> Params{};
};

struct PositionKey {
  std::int32_t Time = 0;
  C3DVector Position;
  C3DVector Extra1;
  C3DVector Extra2;
  std::array<std::uint32_t, 5> Params{};
};

struct VectorSetKey {
  std::string Name;
  std::uint32_t Value = 0;
  std::vector<C3DVector> Vectors;
  std::array<std::uint32_t, 5> Params{};
};

struct TimedText {
  std::int32_t Time = 0;
  std::string Text;
};

struct PlainRotationKey {
  std::int32_t Time = 0;
  CQuaternion Rotation;
};

struct PlainVectorKey {
  std::int32_t Time = 0;
  C3DVector Vector;
};

// An animation as the database holds it: spline keys or plain keys per channel, integer times.
struct FrameDbAnimation {
  // The spline key counts.
  std::uint32_t GetRotationKeyCount() const {
    return static_cast<std::uint32_t>(RotationKeys.size());
  }
  std::uint32_t GetPositionKeyCount() const {
    return static_cast<std::uint32_t>(PositionKeys.size());
  }
  std::uint32_t GetScaleKeyCount() const { return static_cast<std::uint32_t>(ScaleKeys.size()); }

  // Appends the animation's keys and markers to the track: the spline keys when any channel has
  // some, otherwise the plain keys, never a mix.
  static void CopyToTrack(const FrameDbAnimation& animation, C3DAnimTrack& track);

  std::string Name;
  std::uint32_t Value = 0;
  std::string Text;
  std::vector<RotationKey> RotationKeys;
  std::vector<ScaleKey> ScaleKeys;
  std::vector<PositionKey> PositionKeys;
  std::vector<VectorSetKey> VectorSetKeys;
  std::vector<TimedText> TimedTexts;
  std::vector<PlainRotationKey> PlainRotationKeys;
  std::vector<PlainVectorKey> PlainScaleKeys;
  std::vector<PlainVectorKey> PlainPositionKeys;
};

// The keyframe tracks know the record by its 3D name.
using C3DAnimation = FrameDbAnimation;
