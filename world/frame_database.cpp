#include "world/frame_database.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <istream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>

#include "framework/exceptions.h"
#include "framework/log.h"
#include "platform/files/count_rule.h"
#include "platform/files/growing_read.h"
#include "platform/system/byte_order.h"
#include "render3d/renderer.h"

namespace {

constexpr char kInvalidDbFile[] = "Load, invalid .db file";

// Raised inside the reader; Load turns it into CFrameDbRefused with the tables empty, naming the
// part of the file that the reader was in.
struct DbFileError {};

// Each plain kind of the file, a field or an array's element: its size in the file and the value
// its little-endian bytes give, on any host.
template <class T>
struct Field;

template <>
struct Field<std::uint8_t> {
  static constexpr std::uint64_t kBytes = 1;
  static std::uint8_t Load(const std::uint8_t* at) { return at[0]; }
};
template <>
struct Field<std::uint16_t> {
  static constexpr std::uint64_t kBytes = 2;
  static std::uint16_t Load(const std::uint8_t* at) { return ReadLe16(at); }
};
template <>
struct Field<std::uint32_t> {
  static constexpr std::uint64_t kBytes = 4;
  static std::uint32_t Load(const std::uint8_t* at) { return ReadLe32(at); }
};
template <>
struct Field<std::int32_t> {
  static constexpr std::uint64_t kBytes = 4;
  static std::int32_t Load(const std::uint8_t* at) { return std::int32_t(ReadLe32(at)); }
};
template <>
struct Field<float> {
  static constexpr std::uint64_t kBytes = 4;
  static float Load(const std::uint8_t* at) { return std::bit_cast<float>(ReadLe32(at)); }
};
template <>
struct Field<C3DVector> {
  static constexpr std::uint64_t kBytes = 12;
  static C3DVector Load(const std::uint8_t* at) {
    return {Field<float>::Load(at), Field<float>::Load(at + 4), Field<float>::Load(at + 8)};
  }
};
template <>
struct Field<CQuaternion> {
  static constexpr std::uint64_t kBytes = 16;
  static CQuaternion Load(const std::uint8_t* at) {
    return {Field<float>::Load(at), Field<float>::Load(at + 4), Field<float>::Load(at + 8),
            Field<float>::Load(at + 12)};
  }
};
template <>
struct Field<FrameDbPlane> {
  static constexpr std::uint64_t kBytes = 16;
  static FrameDbPlane Load(const std::uint8_t* at) {
    return {Field<C3DVector>::Load(at), Field<float>::Load(at + 12)};
  }
};
// Values side by side: a pair, a key's parameters, a record's fixed values.
template <std::size_t N>
struct Field<std::array<std::uint32_t, N>> {
  static constexpr std::uint64_t kBytes = 4 * N;
  static std::array<std::uint32_t, N> Load(const std::uint8_t* at) {
    std::array<std::uint32_t, N> values{};
    for (std::size_t i = 0; i < N; ++i) values[i] = ReadLe32(at + 4 * i);
    return values;
  }
};

// Reads the file's little-endian fields from the stream, the body only: bytes come from the
// stream as the reading reaches them, and no further. The stream's size (what is left of it when
// the load starts) bounds every read and count before anything is read or made for it; as that
// size is a claim (an archive lists a size for its entry), the bytes that a count's records take
// at least are then read ahead, into memory that grows with what really comes, before the records
// are made. That is never more than the records go on to take, so the stream ends the load right
// after the body. A cut file or a count beyond the file's end stops the load instead of
// allocating or reading garbage.
class DbReader {
 public:
  explicit DbReader(std::istream& stream) : m_Stream(stream) {
    const std::istream::pos_type start = stream.tellg();
    if (start != std::istream::pos_type(-1) && stream.seekg(0, std::ios::end)) {
      const std::istream::pos_type end = stream.tellg();
      if (end != std::istream::pos_type(-1) && end >= start) {
        m_Size = static_cast<std::uint64_t>(end - start);
      }
    }
    stream.clear();
    if (start != std::istream::pos_type(-1)) stream.seekg(start);
  }

  // The bytes passed since the start of the file.
  std::uint64_t Passed() const { return m_Read; }

  // What the stream's size leaves after the bytes read (the largest number when the stream
  // cannot tell its size: its bytes then show only as they come).
  std::uint64_t Left() const { return m_Size > m_Read ? m_Size - m_Read : 0; }

  // The next `bytes` bytes of the file, which the reader passes.
  const std::uint8_t* Take(std::uint64_t bytes) {
    static constexpr std::uint8_t kNothing = 0;
    if (bytes == 0) return &kNothing;
    if (!CountFits(bytes, 1, Left()) || !Fill(bytes)) throw DbFileError{};
    const std::uint8_t* at = m_Bytes.data() + m_At;
    m_At += static_cast<std::size_t>(bytes);
    m_Read += bytes;
    return at;
  }

  // Passes `bytes` bytes a piece at a time: what is thrown away is never held whole.
  void Skip(std::uint64_t bytes) {
    if (!CountFits(bytes, 1, Left())) throw DbFileError{};
    while (bytes > 0) {
      const std::uint64_t piece = std::min<std::uint64_t>(bytes, kGrowingReadFirstPiece);
      Take(piece);
      bytes -= piece;
    }
  }

  template <class T>
  T Next() {
    return Field<T>::Load(Take(Field<T>::kBytes));
  }

  std::uint32_t U32() { return Next<std::uint32_t>(); }
  float Float() { return Next<float>(); }

  // n bytes holding the characters and a zero; the text stops at the first zero byte and never
  // reaches beyond the n bytes.
  std::string Text() {
    const std::uint32_t n = U32();
    const std::string_view bytes(reinterpret_cast<const char*>(Take(n)), n);
    return std::string(bytes.substr(0, bytes.find('\0')));
  }

  // A count of records taking at least minBytes each in the file, which are there before the
  // caller makes any.
  std::uint32_t Count(std::uint64_t minBytes) {
    const std::uint32_t count = U32();
    if (!CountFits(count, minBytes, Left()) || !Fill(count * minBytes)) throw DbFileError{};
    return count;
  }

  // The part of the file being read, which a refusal names: its header, then each table.
  const std::string& Part() const { return m_Part; }
  void Enter(std::string part) { m_Part = std::move(part); }

  // An array taken in one block, its elements replacing the field's.
  template <class E>
  void Array(std::vector<E>& out) {
    const std::uint32_t count = U32();
    const std::uint8_t* at = Take(std::uint64_t{count} * Field<E>::kBytes);
    out.resize(count);
    for (E& element : out) {
      element = Field<E>::Load(at);
      at += Field<E>::kBytes;
    }
  }

  template <class E>
  void SkipArray() {
    Skip(std::uint64_t{U32()} * Field<E>::kBytes);
  }

  // A list of records, each read by its own reader, replacing the field.
  template <class R, class ReadOne>
  void List(std::vector<R>& out, std::uint64_t minBytes, ReadOne readOne) {
    const std::uint32_t count = Count(minBytes);
    out.assign(count, R{});
    for (R& record : out) readOne(*this, record);
  }

  void Texts(std::vector<std::string>& out) {
    List(out, kFrameDbTextMin, [](DbReader& in, std::string& text) { text = in.Text(); });
  }

 private:
  static constexpr std::uint64_t kUnknownSize = std::numeric_limits<std::uint64_t>::max();

  // Makes `bytes` bytes wait in memory after the ones read, reading from the stream only the
  // ones missing, in pieces that grow with what comes. False when the stream ends first.
  bool Fill(std::uint64_t bytes) {
    std::uint64_t waiting = m_Bytes.size() - m_At;
    if (waiting >= bytes) return true;
    if (m_At >= waiting) {  // what was read is dropped once it outweighs what waits
      m_Bytes.erase(m_Bytes.begin(), m_Bytes.begin() + static_cast<std::ptrdiff_t>(m_At));
      m_At = 0;
      // A large block that one text or array needed is not kept for the rest of the load.
      if (waiting == 0 && m_Bytes.capacity() > 2 * kGrowingReadFirstPiece) m_Bytes = ReadBytes();
    }
    while (waiting < bytes) {
      const std::size_t have = m_Bytes.size();
      const auto piece = static_cast<std::size_t>(
          std::min<std::uint64_t>(bytes - waiting, std::max(have, kGrowingReadFirstPiece)));
      m_Bytes.resize(have + piece);
      m_Stream.read(reinterpret_cast<char*>(m_Bytes.data() + have),
                    static_cast<std::streamsize>(piece));
      const auto got = static_cast<std::size_t>(m_Stream.gcount());
      m_Bytes.resize(have + got);
      waiting += got;
      if (got < piece) return false;
    }
    return true;
  }

  std::istream& m_Stream;
  std::uint64_t m_Size = kUnknownSize;  // the stream's bytes from the start of the file
  std::uint64_t m_Read = 0;             // bytes the reader passed
  std::string m_Part = "header";        // what a refusal names
  ReadBytes m_Bytes;                    // bytes from the stream; those from m_At on wait
  std::size_t m_At = 0;
};

// The record version below which the three spline keys carry a retired value.
constexpr std::uint32_t kKeysWithoutRetired = 9;

void ReadFrame(DbReader& in, FrameDbFrame& frame) {
  const std::uint32_t version = in.U32();
  if (version >= 1) {
    frame.Name = in.Text();
    frame.Text3 = in.Text();
    frame.Text1 = in.Text();
    frame.Text2 = in.Text();
    frame.Orientation = in.Next<CQuaternion>();
    frame.Position = in.Next<C3DVector>();
    frame.Scale = in.Float();
  }
  frame.Value = version >= 7 ? in.U32() : 0;
  if (version >= 9) in.Array(frame.Values);
  if (version >= 10) {
    in.Array(frame.Pairs);
    in.Texts(frame.Names);
    in.Array(frame.Indices);
  }
}

void ReadNameSet(DbReader& in, FrameDbNameSet& set) {
  const std::uint32_t version = in.U32();
  if (version >= 1) {
    for (std::string& name : set.Names) name = in.Text();
    set.Values = in.Next<decltype(set.Values)>();
  }
  set.Factor = version >= 4 ? in.Float() : 1.0f;
}

void ReadCamera(DbReader& in, FrameDbCamera& camera) {
  camera.Name = in.Text();
  camera.Text = in.Text();
  camera.Orientation = in.Next<CQuaternion>();
  camera.Position = in.Next<C3DVector>();
  camera.FieldOfView = in.Float();
  camera.Near = in.Float();
  camera.Far = in.Float();
  camera.Value = in.U32();
}

void ReadPlacement(DbReader& in, FrameDbPlacement& placement) {
  placement.Name = in.Text();
  placement.Text = in.Text();
  placement.Orientation = in.Next<CQuaternion>();
  placement.Position = in.Next<C3DVector>();
  placement.Values = in.Next<decltype(placement.Values)>();
}

void ReadAnimation(DbReader& in, FrameDbAnimation& animation) {
  const std::uint32_t version = in.U32();
  // The key version belongs to this record only.
  const bool retired = version < kKeysWithoutRetired;
  const std::uint64_t quaternionExtra = retired ? 16 : 0;
  const std::uint64_t vectorExtra = retired ? 12 : 0;
  if (version >= 1) {
    animation.Name = in.Text();
    animation.Text = in.Text();
    animation.Value = in.U32();
    in.List(animation.RotationKeys, 76 + quaternionExtra, [&](DbReader& r, RotationKey& key) {
      key.Time = r.Next<std::int32_t>();
      key.Rotation = r.Next<CQuaternion>();
      r.Skip(quaternionExtra);
      key.Extra1 = r.Next<CQuaternion>();
      key.Extra2 = r.Next<CQuaternion>();
      key.Value = r.U32();
      key.Params = r.Next<std::array<std::uint32_t, 5>>();
    });
    in.List(animation.ScaleKeys, 36 + vectorExtra, [&](DbReader& r, ScaleKey& key) {
      key.Time = r.Next<std::int32_t>();
      key.Scale = r.Next<C3DVector>();
      r.Skip(vectorExtra);
      key.Params = r.Next<std::array<std::uint32_t, 5>>();
    });
    in.List(animation.PositionKeys, 60 + vectorExtra, [&](DbReader& r, PositionKey& key) {
      key.Time = r.Next<std::int32_t>();
      key.Position = r.Next<C3DVector>();
      r.Skip(vectorExtra);
      key.Extra1 = r.Next<C3DVector>();
      key.Extra2 = r.Next<C3DVector>();
      key.Params = r.Next<std::array<std::uint32_t, 5>>();
    });
    in.List(animation.VectorSetKeys, kFrameDbTextMin + 28, [](DbReader& r, VectorSetKey& key) {
      key.Name = r.Text();
      key.Value = r.U32();
      r.Array(key.Vectors);
      key.Params = r.Next<std::array<std::uint32_t, 5>>();
    });
  }
  if (version >= 4) {
    in.List(animation.TimedTexts, 4 + kFrameDbTextMin, [](DbReader& r, TimedText& key) {
      key.Time = r.Next<std::int32_t>();
      key.Text = r.Text();
    });
  }
  if (version >= 11) {
    in.List(animation.PlainRotationKeys, 20, [](DbReader& r, PlainRotationKey& key) {
      key.Time = r.Next<std::int32_t>();
      key.Rotation = r.Next<CQuaternion>();
    });
    const auto plainVector = [](DbReader& r, PlainVectorKey& key) {
      key.Time = r.Next<std::int32_t>();
      key.Vector = r.Next<C3DVector>();
    };
    in.List(animation.PlainScaleKeys, 16, plainVector);
    in.List(animation.PlainPositionKeys, 16, plainVector);
  }
}

// Planes of the older meshes, from the stored face normals and each face's first vertex. Faces
// whose normal or first vertex is missing keep the default plane.
void DeriveFacePlanes(FrameDbMesh& mesh, const std::vector<C3DVector>& normals) {
  mesh.FacePlanes.assign(mesh.FaceCount, FrameDbPlane{});
  for (std::size_t face = 0; face < mesh.FacePlanes.size(); ++face) {
    const std::size_t corner = 3 * face;
    if (face >= normals.size() || corner >= mesh.FaceIndices.size()) break;
    const std::uint16_t vertex = mesh.FaceIndices[corner];
    if (vertex >= mesh.Positions.size()) continue;
    mesh.FacePlanes[face].Normal = normals[face];
    mesh.FacePlanes[face].Distance = DotProduct(normals[face], mesh.Positions[vertex]);
  }
}

void ReadMesh(DbReader& in, FrameDbMesh& mesh) {
  const std::uint32_t version = in.U32();
  std::vector<C3DVector> normals;
  std::uint64_t facesFrom = in.Passed();  // where the bytes after the face count start
  if (version >= 1) {
    mesh.Name = in.Text();
    mesh.Text = in.Text();
    mesh.Box.Centre = in.Next<C3DVector>();
    float extents[3];
    for (int axis = 0; axis < 3; ++axis) {
      mesh.Box.Axes[axis] = in.Next<C3DVector>();
      extents[axis] = in.Float();
    }
    mesh.Box.Extents = {extents[0], extents[1], extents[2]};
    const double e0 = extents[0], e1 = extents[1], e2 = extents[2];
    mesh.Box.Radius = static_cast<float>(std::sqrt(e0 * e0 + e1 * e1 + e2 * e2));
    mesh.Value1 = in.U32();
    mesh.FaceCount = in.U32();
    facesFrom = in.Passed();
    mesh.Value2 = in.U32();
    in.Texts(mesh.Names1);
    in.Array(mesh.Positions);
    in.Array(mesh.Words1);
    if (version < 8) in.SkipArray<std::uint16_t>();
    in.Array(mesh.Bytes1);
    if (version < 6) in.Array(normals);
    in.Array(mesh.Words2);
    in.Array(mesh.FaceIndices);
    in.Array(mesh.Words3);
    in.Array(mesh.Vectors1);
    in.Array(mesh.Pairs1);
    in.Array(mesh.Pairs2);
    in.Array(mesh.Pairs3);
    in.Array(mesh.Words4);
    if (version < 6) in.SkipArray<C3DVector>();
  }
  if (version >= 4) {
    in.Array(mesh.Shorts1);
    in.Array(mesh.Shorts2);
    if (version == 4 || version == 5) in.SkipArray<std::uint32_t>();
    in.Texts(mesh.Names2);
    in.Array(mesh.Bytes2);
    in.Array(mesh.Shorts3);
    in.Array(mesh.Shorts4);
    in.Array(mesh.Shorts5);
    in.Array(mesh.Shorts6);
    in.Array(mesh.Vectors2);
  }
  if (version == 5) in.SkipArray<std::uint16_t>();
  if (version >= 6) {
    in.Array(mesh.FacePlanes);
    in.Array(mesh.Planes2);
    return;
  }
  // Each face of a real file stores at least its normal in this record, after the count: more
  // faces than the record's rest could hold normals for is a broken count. Bounded by the
  // record, not by the rest of the file, which every mesh of a file could claim again.
  if (!CountFits(mesh.FaceCount, sizeof(C3DVector), in.Passed() - facesFrom)) throw DbFileError{};
  DeriveFacePlanes(mesh, normals);
}

// Where `key` is in the table or would go: the hint when the key belongs right there, as each
// key of a file whose keys ascend does, so that such a file is built in linear time.
template <class Record>
typename FrameDbTable<Record>::iterator Place(FrameDbTable<Record>& table,
                                              typename FrameDbTable<Record>::iterator hint,
                                              const std::string& key) {
  const bool afterPrevious = hint == table.begin() || std::prev(hint)->first < key;
  const bool notAfterHint = hint == table.end() || !(hint->first < key);
  return afterPrevious && notAfterHint ? hint : table.lower_bound(key);
}

// A key that comes twice makes one entry read twice. Each entry stands on at least a key and the
// table's smallest value in the file (kFrameDbValueMin), which the count is checked against before
// any entry is made: a table costs at most kFrameDbEntryMemoryPerByte bytes a byte.
template <class Record, class ReadValue>
void ReadTable(DbReader& in, const char* name, FrameDbTable<Record>& table, ReadValue readValue) {
  in.Enter(std::string("table ") + name);
  const std::uint32_t count = in.Count(kFrameDbTextMin + kFrameDbValueMin<Record>);
  auto hint = table.end();
  for (std::uint32_t entry = 0; entry < count; ++entry) {
    std::string key = in.Text();
    auto at = Place(table, hint, key);
    if (at == table.end() || at->first != key) at = table.try_emplace(at, std::move(key));
    readValue(in, at->second);
    hint = std::next(at);
  }
}

void ReadRetiredBlock(DbReader& in) {
  in.Enter("retired block");
  const std::uint32_t count = in.Count(kFrameDbTextMin + 4);
  for (std::uint32_t entry = 0; entry < count; ++entry) {
    in.Text();
    in.SkipArray<std::uint32_t>();
  }
}

}  // namespace

CFrameDbRefused::CFrameDbRefused(std::string why)
    : Morwen::CException(kInvalidDbFile), m_Why(std::move(why)) {}

void CFrameDatabase::Load(std::istream& stream) {
  const auto clearTables = [this] {
    Texts.clear();
    Meshes.clear();
    Frames.clear();
    NameSets.clear();
    Animations.clear();
    Cameras.clear();
    Placements.clear();
  };
  clearTables();
  Version = 0;
  DbReader in(stream);
  try {
    in.U32();  // header word, unchecked
    Version = in.U32();
    if (Version > kFrameDbMaxVersion) {
      throw CFrameDbRefused("its version " + std::to_string(Version) + " is above " +
                            std::to_string(kFrameDbMaxVersion));
    }
    if (Version >= 1) {
      ReadTable(in, "Texts", Texts, [](DbReader& r, std::string& text) { text = r.Text(); });
      ReadTable(in, "Meshes", Meshes, ReadMesh);
      ReadTable(in, "Frames", Frames, ReadFrame);
      ReadTable(in, "NameSets", NameSets, ReadNameSet);
      ReadTable(in, "Animations", Animations, ReadAnimation);
    }
    if (Version >= 2) {
      ReadTable(in, "Cameras", Cameras, ReadCamera);
      ReadTable(in, "Placements", Placements, ReadPlacement);
    }
    if (Version >= 3 && Version <= 8) ReadRetiredBlock(in);
  } catch (const DbFileError&) {
    clearTables();
    throw CFrameDbRefused("its " + in.Part() + " states more than the file's bytes hold");
  }
}

bool LoadFrameDatabase(const C3DRenderer& renderer, const std::string& name,
                       CFrameDatabase& database, std::string* body) {
  const std::string path = "db\\" + name + ".db";
  const std::unique_ptr<std::istream> stream = renderer.OpenDataFile(path);
  if (!stream) return false;
  try {
    if (body == nullptr) {
      database.Load(*stream);
    } else {
      // Read whole first, then from memory: the body is the bytes the reader took there.
      std::string bytes;
      ReadGrowing(bytes, UINT64_MAX, [&](char* at, std::size_t n) {
        stream->read(at, static_cast<std::streamsize>(n));
        return static_cast<std::size_t>(stream->gcount());
      });
      std::istringstream file(std::move(bytes));
      database.Load(file);
      const std::istringstream::pos_type taken = file.tellg();
      *body = std::move(file).str();
      if (taken != std::istringstream::pos_type(-1)) body->resize(std::size_t(taken));
    }
  } catch (const CFrameDbRefused& refused) {
    WriteLog("Erreur( LoadFrameDatabase ) : %s refused: %s !\n", path.c_str(),
             refused.Why().c_str());
    throw;
  }
  return true;
}
