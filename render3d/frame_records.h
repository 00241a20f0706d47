#pragma once
// The records of a decor's frame database (".db" file): cameras, animations, frames, meshes and
// the rest, as plain data. The reader in world/ fills them; cameras and keyframe tracks take them
// from here. Fields are in their order in memory; the file's own order belongs to the reader.
#include <array>
#include <cstdint>
#include <map>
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

// Elements of the database's arrays.
using FrameDbPair = std::array<std::uint32_t, 2>;

struct FrameDbPlane {
  C3DVector Normal{0.0f, 0.0f, 1.0f};
  float Distance = 0.0f;
};
static_assert(sizeof(FrameDbPlane) == 16);

// A named placement: the decor builds one frame under the root per record.
struct FrameDbFrame {
  std::string Name;
  std::string Text1;
  std::string Text2;
  std::string Text3;
  CQuaternion Orientation;
  C3DVector Position;
  float Scale = 1.0f;
  std::uint32_t Value = 0;
  std::vector<std::uint32_t> Values;
  std::vector<FrameDbPair> Pairs;
  std::vector<std::string> Names;
  std::vector<std::uint16_t> Indices;
};

struct FrameDbNameSet {
  std::array<std::string, 7> Names;
  std::array<std::uint32_t, 7> Values{};
  float Factor = 0.0f;
};

struct FrameDbPlacement {
  std::string Name;
  std::string Text;
  CQuaternion Orientation;
  C3DVector Position;
  std::array<std::uint32_t, 9> Values{};
};

// An oriented bounding box; the radius is the length of the extents.
struct FrameDbBox {
  C3DVector Centre;
  float Radius = 0.0f;
  std::array<C3DVector, 3> Axes{};
  C3DVector Extents;
};

struct FrameDbMesh {
  std::string Name;
  FrameDbBox Box;
  std::string Text;
  std::uint32_t Value1 = 0;
  std::uint32_t FaceCount = 0;
  std::uint32_t Value2 = 0;
  std::vector<std::string> Names1;
  std::vector<C3DVector> Positions;
  std::vector<std::uint32_t> Words1;
  std::vector<std::uint8_t> Bytes1;
  std::vector<std::uint32_t> Words2;
  std::vector<std::uint16_t> FaceIndices;  // three per face
  std::vector<std::uint32_t> Words3;
  std::vector<C3DVector> Vectors1;
  std::vector<FrameDbPair> Pairs1;
  std::vector<FrameDbPair> Pairs2;
  std::vector<FrameDbPair> Pairs3;
  std::vector<std::uint32_t> Words4;
  std::vector<std::uint16_t> Shorts1;
  std::vector<std::uint16_t> Shorts2;
  std::vector<std::string> Names2;
  std::vector<std::uint8_t> Bytes2;
  std::vector<std::uint16_t> Shorts3;
  std::vector<std::uint16_t> Shorts4;
  std::vector<std::uint16_t> Shorts5;
  std::vector<std::uint16_t> Shorts6;
  std::vector<C3DVector> Vectors2;
  std::vector<FrameDbPlane> FacePlanes;  // one per face
  std::vector<FrameDbPlane> Planes2;
};

// Keys order by unsigned bytes (std::string's character traits compare so), a prefix first.
template <class Record>
using FrameDbTable = std::map<std::string, Record>;
