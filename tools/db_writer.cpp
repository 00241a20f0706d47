/*
 * Builds the byte images of frame database records and whole files. DbBytes appends fixed-size
 * fields and counted texts or arrays to one string and returns itself so that calls chain. Each
 * record function writes its record version first, where it has one, and then only the fields that
 * version carries, with filler where the reader skips data. BuildDb frames those encoded records
 * into tables of a key plus raw value, gated by the file version. DbManyEntries and
 * DbSmallRecordShapes feed BuildDbShape to make large files of many small repeated records.
 */
#include "tools/db_writer.h"

#include <cstdio>
#include <cstring>

namespace {

// Copies the value's object representation, so the bytes come out in the host's byte order with no
// padding added.
template <class T>
void Append(std::string& out, const T& value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

// Stand-ins for what the reader skips: two elements, so a wrong skip shows.
const std::vector<std::uint16_t> kShortFiller = {0xBEEF, 0xCAFE};
// Written only into mesh records below version 6, after Words4.
const std::vector<C3DVector> kVectorFiller = {{9, 9, 9}, {8, 8, 8}};
// Written only into mesh records of versions 4 and 5.
const std::vector<std::uint32_t> kWordFiller = {0xDEADBEEF, 0x12345678};

}  // namespace

DbBytes& DbBytes::U32(std::uint32_t value) {
  Append(m_Bytes, value);
  return *this;
}

DbBytes& DbBytes::Float(float value) {
  Append(m_Bytes, value);
  return *this;
}

// Three floats in x, y, z order, 12 bytes.
DbBytes& DbBytes::Vector(const C3DVector& v) { return Float(v.x).Float(v.y).Float(v.z); }

// Four floats with w last, 16 bytes.
DbBytes& DbBytes::Quaternion(const CQuaternion& q) {
  return Float(q.x).Float(q.y).Float(q.z).Float(q.w);
}

// The stored count includes the terminating zero: "Oui" gives count 4 and then 'O', 'u', 'i', 0,
// which is 8 bytes in all.
DbBytes& DbBytes::Text(const std::string& text) {
  return RawText(static_cast<std::uint32_t>(text.size() + 1), text + '\0');
}

// The count is written as given, whatever the length of `bytes`, so texts whose count and contents
// disagree can be built.
DbBytes& DbBytes::RawText(std::uint32_t n, const std::string& bytes) {
  U32(n);
  return Raw(bytes);
}

DbBytes& DbBytes::Raw(const std::string& bytes) {
  m_Bytes += bytes;
  return *this;
}

// A word holding the number of texts, then each one as a counted text.
DbBytes& DbBytes::Texts(const std::vector<std::string>& texts) {
  U32(static_cast<std::uint32_t>(texts.size()));
  for (const std::string& text : texts) Text(text);
  return *this;
}

// A text record is one counted text with no version word before it.
std::string DbTextRecord(const std::string& text) { return DbBytes().Text(text).Bytes(); }

// Version 0 writes only the version word. Versions 1 to 6 carry the same fields, 7 adds Value, 9
// adds Values, and 10 adds the pairs, names and indices.
std::string DbFrameRecord(const FrameDbFrame& frame, std::uint32_t version) {
  DbBytes out;
  out.U32(version);
  if (version >= 1) {
    out.Text(frame.Name).Text(frame.Text3).Text(frame.Text1).Text(frame.Text2);
    out.Quaternion(frame.Orientation).Vector(frame.Position).Float(frame.Scale);
  }
  if (version >= 7) out.U32(frame.Value);
  if (version >= 9) out.Array(frame.Values);
  if (version >= 10) out.Array(frame.Pairs).Texts(frame.Names).Array(frame.Indices);
  return out.Bytes();
}

// Neither loop writes a count, so the sizes of the set's containers alone fix how many names and
// values follow.
std::string DbNameSetRecord(const FrameDbNameSet& set, std::uint32_t version) {
  DbBytes out;
  out.U32(version);
  if (version >= 1) {
    for (const std::string& name : set.Names) out.Text(name);
    for (std::uint32_t value : set.Values) out.U32(value);
  }
  // The factor exists only from record version 4.
  if (version >= 4) out.Float(set.Factor);
  return out.Bytes();
}

// Camera records carry no version word: two texts, the pose, then three floats and a word.
std::string DbCameraRecord(const FrameDbCamera& camera) {
  DbBytes out;
  out.Text(camera.Name).Text(camera.Text).Quaternion(camera.Orientation).Vector(camera.Position);
  out.Float(camera.FieldOfView).Float(camera.Near).Float(camera.Far).U32(camera.Value);
  return out.Bytes();
}

// No version word is written and no count comes before the values.
std::string DbPlacementRecord(const FrameDbPlacement& placement) {
  DbBytes out;
  out.Text(placement.Name).Text(placement.Text);
  out.Quaternion(placement.Orientation).Vector(placement.Position);
  for (std::uint32_t value : placement.Values) out.U32(value);
  return out.Bytes();
}

std::string DbAnimationRecord(const FrameDbAnimation& animation, std::uint32_t version) {
  DbBytes out;
  out.U32(version);
  // Below record version 9, each rotation, scale and position key carries an extra value of sevens
  // right after its main value, for the reader to skip.
  const bool retired = version < 9;
  // Writes the five parameter words that close each keyed entry.
  const auto params = [&](const std::array<std::uint32_t, 5>& values) {
    for (std::uint32_t value : values) out.U32(value);
  };
  if (version >= 1) {
    out.Text(animation.Name).Text(animation.Text).U32(animation.Value);
    out.U32(static_cast<std::uint32_t>(animation.RotationKeys.size()));
    for (const RotationKey& key : animation.RotationKeys) {
      out.U32(static_cast<std::uint32_t>(key.Time)).Quaternion(key.Rotation);
      if (retired) out.Quaternion({7, 7, 7, 7});
      out.Quaternion(key.Extra1).Quaternion(key.Extra2).U32(key.Value);
      params(key.Params);
    }
    out.U32(static_cast<std::uint32_t>(animation.ScaleKeys.size()));
    for (const ScaleKey& key : animation.ScaleKeys) {
      out.U32(static_cast<std::uint32_t>(key.Time)).Vector(key.Scale);
      if (retired) out.Vector({7, 7, 7});
      params(key.Params);
    }
    out.U32(static_cast<std::uint32_t>(animation.PositionKeys.size()));
    for (const PositionKey& key : animation.PositionKeys) {
      out.U32(static_cast<std::uint32_t>(key.Time)).Vector(key.Position);
      if (retired) out.Vector({7, 7, 7});
      out.Vector(key.Extra1).Vector(key.Extra2);
      params(key.Params);
    }
    out.U32(static_cast<std::uint32_t>(animation.VectorSetKeys.size()));
    for (const VectorSetKey& key : animation.VectorSetKeys) {
      out.Text(key.Name).U32(key.Value).Array(key.Vectors);
      params(key.Params);
    }
  }
  // Timed texts start at record version 4: a count, then each time with its text.
  if (version >= 4) {
    out.U32(static_cast<std::uint32_t>(animation.TimedTexts.size()));
    for (const TimedText& key : animation.TimedTexts) {
      out.U32(static_cast<std::uint32_t>(key.Time)).Text(key.Text);
    }
  }
  // From version 11 three plain key lists follow, rotations first, then scale and position keys,
  // each as a count and time-value pairs.
  if (version >= 11) {
    out.U32(static_cast<std::uint32_t>(animation.PlainRotationKeys.size()));
    for (const PlainRotationKey& key : animation.PlainRotationKeys) {
      out.U32(static_cast<std::uint32_t>(key.Time)).Quaternion(key.Rotation);
    }
    // The scale list is written before the position list, and both use the same key layout.
    for (const auto* keys : {&animation.PlainScaleKeys, &animation.PlainPositionKeys}) {
      out.U32(static_cast<std::uint32_t>(keys->size()));
      for (const PlainVectorKey& key : *keys) {
        out.U32(static_cast<std::uint32_t>(key.Time)).Vector(key.Vector);
      }
    }
  }
  return out.Bytes();
}

std::string DbMeshRecord(const FrameDbMesh& mesh, std::uint32_t version,
                         const std::vector<C3DVector>& normals) {
  DbBytes out;
  out.U32(version);
  if (version >= 1) {
    // After the centre, each axis is written as its vector followed by that axis's extent,
    // interleaved rather than grouped.
    out.Text(mesh.Name).Text(mesh.Text).Vector(mesh.Box.Centre);
    const float extents[3] = {mesh.Box.Extents.x, mesh.Box.Extents.y, mesh.Box.Extents.z};
    for (int axis = 0; axis < 3; ++axis) out.Vector(mesh.Box.Axes[axis]).Float(extents[axis]);
    out.U32(mesh.Value1).U32(mesh.FaceCount).U32(mesh.Value2);
    out.Texts(mesh.Names1).Array(mesh.Positions).Array(mesh.Words1);
    // Below version 8 a short filler follows Words1. At version 5 the full sequence is: short
    // filler, Bytes1, normals, the arrays up to Words4, vector filler, the version-4 block with
    // word filler, then a second short filler.
    if (version < 8) out.Array(kShortFiller);
    out.Array(mesh.Bytes1);
    if (version < 6) out.Array(normals);
    out.Array(mesh.Words2).Array(mesh.FaceIndices).Array(mesh.Words3).Array(mesh.Vectors1);
    out.Array(mesh.Pairs1).Array(mesh.Pairs2).Array(mesh.Pairs3).Array(mesh.Words4);
    if (version < 6) out.Array(kVectorFiller);
  }
  if (version >= 4) {
    out.Array(mesh.Shorts1).Array(mesh.Shorts2);
    // Only versions 4 and 5 carry this word filler, inside the version-4 block.
    if (version == 4 || version == 5) out.Array(kWordFiller);
    out.Texts(mesh.Names2).Array(mesh.Bytes2);
    out.Array(mesh.Shorts3).Array(mesh.Shorts4).Array(mesh.Shorts5).Array(mesh.Shorts6);
    out.Array(mesh.Vectors2);
  }
  if (version == 5) out.Array(kShortFiller);
  // Planes replace the normals from version 6 on.
  if (version >= 6) out.Array(mesh.FacePlanes).Array(mesh.Planes2);
  return out.Bytes();
}

std::string BuildDb(const DbFile& file) {
  DbBytes out;
  // The header and version words are always written. A version of 0 or above kFrameDbMaxVersion
  // gives an 8-byte file with no tables.
  out.U32(file.header).U32(file.version);
  const auto table = [&](const DbTable& entries) {
    out.U32(static_cast<std::uint32_t>(entries.size()));
    // Each key is a counted text and the value follows with no length of its own, so the record's
    // own layout has to mark where it ends.
    for (const auto& [key, value] : entries) out.Text(key).Raw(value);
  };
  // The five base tables, in this fixed order, are written for every supported version.
  if (file.version >= 1 && file.version <= kFrameDbMaxVersion) {
    table(file.texts);
    table(file.meshes);
    table(file.frames);
    table(file.nameSets);
    table(file.animations);
  }
  if (file.version >= 2 && file.version <= kFrameDbMaxVersion) {
    table(file.cameras);
    table(file.placements);
  }
  // The retired block appears only for versions 3 to 8: a count, then each key with a counted
  // array of words.
  if (file.version >= 3 && file.version <= 8) {
    out.U32(static_cast<std::uint32_t>(file.retired.size()));
    for (const auto& [key, values] : file.retired) out.Text(key).Array(values);
  }
  return out.Bytes();
}

// Keys are "k" plus the index padded to seven digits, so they sort in insertion order up to
// 9999999. The 24-byte buffer also fits longer indices.
DbTable DbManyEntries(std::size_t count, const std::string& record) {
  DbTable entries;
  // Reserving first means each entry is added without reallocating the vector.
  entries.reserve(count);
  char key[24];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(key, sizeof key, "k%07zu", i);
    entries.emplace_back(key, record);
  }
  return entries;
}

std::vector<DbShape> DbSmallRecordShapes() {
  FrameDbFrame frame;
  frame.Name = "pillar";
  FrameDbNameSet set;
  set.Names = {"a", "b", "c", "d", "e", "f", "g"};
  FrameDbMesh bare;
  bare.Name = "m";
  // The faced mesh is a copy of `bare` with one triangle, its three indices and one plane added.
  FrameDbMesh faced = bare;
  faced.FaceCount = 1;
  faced.Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  faced.FaceIndices = {0, 1, 2};
  faced.FacePlanes = {{{0, 0, 1}, 0}};
  FrameDbAnimation animation;
  animation.Name = "walk";
  // The animation is given a single plain rotation key, which only version 11 records store.
  animation.PlainRotationKeys = {{0, {0, 0, 0, 1}}};
  return {
      {"frames_v1", &DbFile::frames, DbFrameRecord(frame, 1)},
      {"frames_v6", &DbFile::frames, DbFrameRecord(frame, 6)},
      {"frames_v7", &DbFile::frames, DbFrameRecord(frame, 7)},
      {"frames_v11", &DbFile::frames, DbFrameRecord(frame, 11)},
      {"texts", &DbFile::texts, DbTextRecord("Oui")},
      {"name_sets", &DbFile::nameSets, DbNameSetRecord(set, 4)},
      {"meshes", &DbFile::meshes, DbMeshRecord(bare, 11)},
      {"meshes_faces", &DbFile::meshes, DbMeshRecord(faced, 11)},
      {"meshes_faces_v5", &DbFile::meshes, DbMeshRecord(faced, 5, {{0, 0, 1}})},
      {"animations", &DbFile::animations, DbAnimationRecord(animation, 11)},
  };
}

// Version 2 leaves out the retired block and writes the camera and placement tables empty. The
// member pointer chooses the one table that gets `count` copies of the record.
std::string BuildDbShape(const DbShape& shape, std::size_t count) {
  DbFile file;
  file.version = 2;
  file.*shape.table = DbManyEntries(count, shape.record);
  return BuildDb(file);
}
