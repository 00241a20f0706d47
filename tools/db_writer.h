#pragma once
// Writes frame database (".db") files for the tests: every record kind at any record version,
// tables in any key order (a key may repeat), the retired block of versions 3 to 8, and files cut
// short. Fields that a record's version does not carry are left out; the values the reader
// throws away are written as non-empty filler so that skipping them is exercised.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "world/frame_database.h"

// Little-endian fields appended to a byte string.
class DbBytes {
 public:
  DbBytes& U32(std::uint32_t value);
  DbBytes& Float(float value);
  DbBytes& Vector(const C3DVector& v);
  DbBytes& Quaternion(const CQuaternion& q);
  // n = length + 1, the characters and a zero.
  DbBytes& Text(const std::string& text);
  // A text with its stored count and bytes as given (n = 0, no zero, bytes after the zero).
  DbBytes& RawText(std::uint32_t n, const std::string& bytes);
  DbBytes& Raw(const std::string& bytes);
  template <class E>
  DbBytes& Array(const std::vector<E>& elements) {
    U32(static_cast<std::uint32_t>(elements.size()));
    m_Bytes.append(reinterpret_cast<const char*>(elements.data()), elements.size() * sizeof(E));
    return *this;
  }
  DbBytes& Texts(const std::vector<std::string>& texts);

  const std::string& Bytes() const { return m_Bytes; }

 private:
  std::string m_Bytes;
};

// One record as the file stores it at the given record version.
std::string DbFrameRecord(const FrameDbFrame& frame, std::uint32_t version);
std::string DbNameSetRecord(const FrameDbNameSet& set, std::uint32_t version);
std::string DbCameraRecord(const FrameDbCamera& camera);
std::string DbPlacementRecord(const FrameDbPlacement& placement);
std::string DbAnimationRecord(const FrameDbAnimation& animation, std::uint32_t version);
// Below version 6 the planes are not stored; the face normals given here are.
std::string DbMeshRecord(const FrameDbMesh& mesh, std::uint32_t version,
                         const std::vector<C3DVector>& normals = {});
std::string DbTextRecord(const std::string& text);

// A table: entries in file order, each a key and its encoded value.
using DbTable = std::vector<std::pair<std::string, std::string>>;

struct DbFile {
  std::uint32_t header = 0;
  std::uint32_t version = 11;
  DbTable texts, meshes, frames, nameSets, animations, cameras, placements;
  std::vector<std::pair<std::string, std::vector<std::uint32_t>>> retired;
};

// The whole file: the tables and the retired block that its version carries.
std::string BuildDb(const DbFile& file);

// `count` entries of one record under keys of their own, ascending, each of eight characters
// ("k0000000", "k0000001"...) as the game's keys are short.
DbTable DbManyEntries(std::size_t count, const std::string& record);

// Honest files whose records are small beside their entries in memory: one table of one record
// kind, repeated under keys of their own. Frames of record versions 1, 6, 7 and 11 with short
// names, short texts, name sets, meshes with and without faces, animations.
struct DbShape {
  const char* name;
  DbTable DbFile::*table;
  std::string record;
};
std::vector<DbShape> DbSmallRecordShapes();
// A file of version 2 whose shape's table holds `count` entries of its record.
std::string BuildDbShape(const DbShape& shape, std::size_t count);
