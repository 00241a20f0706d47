#include "world/frame_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "framework/exceptions.h"
#include "framework/log.h"
#include "render3d/renderer_fixture.h"
#include "support/allocation_counters.h"
#include "support/debug_capture.h"
#include "support/temp_dir.h"
#include "tools/db_writer.h"

namespace {

FrameDbFrame SampleFrame(const std::string& name) {
  FrameDbFrame frame;
  frame.Name = name;
  frame.Text1 = "one";
  frame.Text2 = "two";
  frame.Text3 = "three";
  frame.Orientation = {0.0f, 0.6f, 0.0f, 0.8f};
  frame.Position = {1, 2, 3};
  frame.Scale = 2.5f;
  frame.Value = 77;
  frame.Values = {5, 6};
  frame.Pairs = {{1, 2}};
  frame.Names = {"n1", "n2"};
  frame.Indices = {4, 5, 6};
  return frame;
}

FrameDbCamera SampleCamera() {
  FrameDbCamera camera;
  camera.Name = "Cam";
  camera.Text = "t";
  camera.Orientation = {0, 0, 1, 0};
  camera.Position = {4, 5, 6};
  camera.FieldOfView = 1.2f;
  camera.Near = 0.5f;
  camera.Far = 900.0f;
  camera.Value = 3;
  return camera;
}

FrameDbAnimation SampleAnimation() {
  FrameDbAnimation animation;
  animation.Name = "walk";
  animation.Text = "txt";
  animation.Value = 12;
  RotationKey rotation;
  rotation.Time = 40;
  rotation.Rotation = {0, 0, 0.6f, 0.8f};
  rotation.Extra1 = {1, 2, 3, 4};
  rotation.Value = 9;
  rotation.Params = {1, 2, 3, 4, 5};
  animation.RotationKeys = {rotation};
  ScaleKey scale;
  scale.Time = 41;
  scale.Scale = {2, 2, 2};
  scale.Params = {6, 7, 8, 9, 10};
  animation.ScaleKeys = {scale};
  PositionKey position;
  position.Time = 42;
  position.Position = {7, 8, 9};
  position.Extra2 = {1, 1, 1};
  animation.PositionKeys = {position};
  VectorSetKey set;
  set.Name = "set";
  set.Vectors = {{1, 0, 0}};
  animation.VectorSetKeys = {set};
  animation.TimedTexts = {{10, "marker"}};
  animation.PlainRotationKeys = {{5, {0, 1, 0, 0}}};
  animation.PlainScaleKeys = {{6, {3, 3, 3}}};
  animation.PlainPositionKeys = {{7, {1, 2, 3}}};
  return animation;
}

void Load(CFrameDatabase& database, const std::string& bytes) {
  std::istringstream stream(bytes);
  database.Load(stream);
}

bool AllEmpty(const CFrameDatabase& db) {
  return db.Texts.empty() && db.Meshes.empty() && db.Frames.empty() && db.NameSets.empty() &&
         db.Animations.empty() && db.Cameras.empty() && db.Placements.empty();
}

// Load must refuse the bytes with the engine's message and leave every table empty.
testing::AssertionResult Refused(CFrameDatabase& database, const std::string& bytes) {
  try {
    Load(database, bytes);
  } catch (const std::exception& error) {
    if (std::string(error.what()) != "Load, invalid .db file") {
      return testing::AssertionFailure() << "message " << error.what();
    }
    if (!AllEmpty(database)) return testing::AssertionFailure() << "tables kept entries";
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "loaded";
}

// One record in every table.
DbFile FullFile(std::uint32_t version) {
  DbFile file;
  file.header = 0xFFFFFFFF;
  file.version = version;
  file.texts = {{"k", DbTextRecord("value")}};
  FrameDbMesh mesh;
  mesh.Name = "mesh";
  mesh.Positions = {{0, 0, 0}};
  file.meshes = {{"m", DbMeshRecord(mesh, 8)}};
  file.frames = {{"f", DbFrameRecord(SampleFrame("F"), 10)}};
  FrameDbNameSet set;
  set.Names[6] = "last";
  set.Values[6] = 66;
  set.Factor = 0.5f;
  file.nameSets = {{"s", DbNameSetRecord(set, 4)}};
  file.animations = {{"a", DbAnimationRecord(SampleAnimation(), 11)}};
  file.cameras = {{"c", DbCameraRecord(SampleCamera())}};
  FrameDbPlacement placement;
  placement.Name = "P";
  placement.Values[8] = 88;
  file.placements = {{"p", DbPlacementRecord(placement)}};
  file.retired = {{"r", {1, 2, 3}}};
  return file;
}

TEST(FrameDatabase, VersionZeroIsEmpty) {
  CFrameDatabase database;
  Load(database, BuildDb(FullFile(0)));
  EXPECT_EQ(database.Version, 0u);
  EXPECT_TRUE(AllEmpty(database));
}

// Which tables each version carries, and that the retired block of 3 to 8 is read: a retired
// block cut short must fail there and nowhere else.
TEST(FrameDatabase, TablesAndRetiredBlockByVersion) {
  for (std::uint32_t version = 1; version <= 11; ++version) {
    SCOPED_TRACE(version);
    const std::string bytes = BuildDb(FullFile(version));
    CFrameDatabase database;
    Load(database, bytes + "trailing bytes are never read");
    EXPECT_EQ(database.Version, version);
    EXPECT_EQ(database.Texts.at("k"), "value");
    EXPECT_EQ(database.Meshes.at("m").Name, "mesh");
    EXPECT_EQ(database.Frames.at("f").Name, "F");
    EXPECT_EQ(database.NameSets.at("s").Names[6], "last");
    EXPECT_EQ(database.NameSets.at("s").Values[6], 66u);
    EXPECT_EQ(database.Animations.at("a").Name, "walk");
    const bool cameras = version >= 2;
    EXPECT_EQ(database.Cameras.size(), cameras ? 1u : 0u);
    EXPECT_EQ(database.Placements.size(), cameras ? 1u : 0u);
    if (cameras) {
      EXPECT_EQ(database.Placements.at("p").Values[8], 88u);
    }

    // The same body without a retired block: the versions that expect one run off the end.
    std::string withoutBlock = BuildDb(FullFile(9));
    withoutBlock.replace(4, 4, DbBytes().U32(version).Bytes());
    const bool retired = version >= 3 && version <= 8;
    EXPECT_EQ(Refused(database, withoutBlock) == testing::AssertionSuccess(), retired);
  }
}

// The body is read and the stream left right after it: bytes that follow are the caller's.
TEST(FrameDatabase, LoadLeavesTheStreamAfterTheBody) {
  for (std::uint32_t version = 0; version <= 11; ++version) {
    SCOPED_TRACE(version);
    const std::string body = BuildDb(FullFile(version));
    std::istringstream stream(body + "8 bytes!");
    CFrameDatabase database;
    database.Load(stream);
    EXPECT_EQ(static_cast<std::size_t>(stream.tellg()), body.size());
    std::string rest(8, '\0');
    EXPECT_TRUE(stream.read(rest.data(), 8));
    EXPECT_EQ(rest, "8 bytes!");
  }
}

TEST(FrameDatabase, VersionTwelveIsRefusedEvenOverALoadedFile) {
  CFrameDatabase database;
  Load(database, BuildDb(FullFile(11)));
  ASSERT_FALSE(database.Frames.empty());
  DbFile refused = FullFile(12);
  EXPECT_TRUE(Refused(database, BuildDb(refused)));
  EXPECT_EQ(database.Version, 12u);
}

TEST(FrameDatabase, TextStopsAtItsZeroAndReadsAllItsBytes) {
  DbFile file;
  file.version = 1;
  file.texts = {{"a", DbBytes().RawText(7, std::string("abc\0def", 7)).Bytes()},
                {"b", DbBytes().RawText(0, "").Bytes()},
                {"c", DbBytes().RawText(3, "xyz").Bytes()},  // no zero: its three bytes
                {"d", DbTextRecord("after")}};
  CFrameDatabase database;
  Load(database, BuildDb(file));
  EXPECT_EQ(database.Texts.at("a"), "abc");
  EXPECT_EQ(database.Texts.at("b"), "");
  EXPECT_EQ(database.Texts.at("c"), "xyz");
  EXPECT_EQ(database.Texts.at("d"), "after");
}

TEST(FrameDatabase, KeysIterateAscendingByBytesWhateverTheFileOrder) {
  DbFile file;
  file.version = 1;
  for (const char* key : {"zeta", "beta", "Zulu", "be", "\xC3\xA9t\xC3\xA9", "Alpha"}) {
    file.texts.push_back({key, DbTextRecord(key)});
  }
  CFrameDatabase database;
  Load(database, BuildDb(file));
  std::vector<std::string> keys;
  for (const auto& [key, value] : database.Texts) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"Alpha", "Zulu", "be", "beta", "zeta", "\xC3\xA9t\xC3\xA9"}));
}

TEST(FrameDatabase, RepeatedKeyIsOneEntryReadTwice) {
  FrameDbFrame second = SampleFrame("second");
  second.Orientation = {1, 0, 0, 0};
  second.Position = {9, 9, 9};
  second.Scale = 4.0f;
  second.Text1 = "x";
  DbFile file;
  file.version = 9;
  file.frames = {{"f", DbFrameRecord(SampleFrame("first"), 10)}, {"f", DbFrameRecord(second, 6)}};
  CFrameDatabase database;
  Load(database, BuildDb(file));
  ASSERT_EQ(database.Frames.size(), 1u);
  const FrameDbFrame& frame = database.Frames.at("f");
  EXPECT_EQ(frame.Name, "second");
  EXPECT_EQ(frame.Text1, "x");
  EXPECT_EQ(frame.Position, C3DVector(9, 9, 9));
  EXPECT_EQ(frame.Orientation.x, 1.0f);
  EXPECT_EQ(frame.Scale, 4.0f);
  EXPECT_EQ(frame.Value, 0u);
  EXPECT_EQ(frame.Values, (std::vector<std::uint32_t>{5, 6}));
  EXPECT_EQ(frame.Pairs.size(), 1u);
  EXPECT_EQ(frame.Names, (std::vector<std::string>{"n1", "n2"}));
  EXPECT_EQ(frame.Indices, (std::vector<std::uint16_t>{4, 5, 6}));
}

TEST(FrameDatabase, FrameRecordVersions) {
  struct Case {
    std::uint32_t version;
    std::uint32_t value;
    std::size_t values, names;
  };
  for (const Case& c : {Case{6, 0, 0, 0}, Case{7, 77, 0, 0}, Case{9, 77, 2, 0}, Case{10, 77, 2, 2},
                        Case{40, 77, 2, 2}}) {
    SCOPED_TRACE(c.version);
    DbFile file;
    file.version = 1;
    file.frames = {{"f", DbFrameRecord(SampleFrame("F"), c.version)}};
    CFrameDatabase database;
    Load(database, BuildDb(file));
    const FrameDbFrame& frame = database.Frames.at("f");
    EXPECT_EQ(frame.Text3, "three");
    EXPECT_EQ(frame.Scale, 2.5f);
    EXPECT_EQ(frame.Value, c.value);
    EXPECT_EQ(frame.Values.size(), c.values);
    EXPECT_EQ(frame.Names.size(), c.names);
    EXPECT_EQ(frame.Pairs.size(), c.names / 2);
  }
}

TEST(FrameDatabase, NameSetBelowVersionFourHasFactorOne) {
  FrameDbNameSet set;
  set.Names[0] = "first";
  set.Factor = 0.25f;
  DbFile file;
  file.version = 1;
  file.nameSets = {{"a", DbNameSetRecord(set, 3)}, {"b", DbNameSetRecord(set, 4)}};
  CFrameDatabase database;
  Load(database, BuildDb(file));
  EXPECT_EQ(database.NameSets.at("a").Factor, 1.0f);
  EXPECT_EQ(database.NameSets.at("a").Names[0], "first");
  EXPECT_EQ(database.NameSets.at("b").Factor, 0.25f);
}

TEST(FrameDatabase, SplineKeySizesFollowTheRecordVersion) {
  struct Case {
    std::uint32_t version;
    std::size_t rotation, scale, position;
  };
  FrameDbAnimation empty;
  for (const Case& c : {Case{8, 92, 48, 72}, Case{9, 76, 36, 60}}) {
    SCOPED_TRACE(c.version);
    const std::size_t base = DbAnimationRecord(empty, c.version).size();
    FrameDbAnimation one;
    one.RotationKeys.resize(1);
    EXPECT_EQ(DbAnimationRecord(one, c.version).size() - base, c.rotation);
    one = {};
    one.ScaleKeys.resize(1);
    EXPECT_EQ(DbAnimationRecord(one, c.version).size() - base, c.scale);
    one = {};
    one.PositionKeys.resize(1);
    EXPECT_EQ(DbAnimationRecord(one, c.version).size() - base, c.position);
  }
}

// Each record's own version steers its keys: an old record between two new ones.
TEST(FrameDatabase, KeyVersionBelongsToEachAnimationRecord) {
  DbFile file;
  file.version = 11;
  file.animations = {{"a", DbAnimationRecord(SampleAnimation(), 11)},
                     {"b", DbAnimationRecord(SampleAnimation(), 8)},
                     {"c", DbAnimationRecord(SampleAnimation(), 3)},
                     {"d", DbAnimationRecord(SampleAnimation(), 9)}};
  CFrameDatabase database;
  Load(database, BuildDb(file));
  for (const char* key : {"a", "b", "c", "d"}) {
    SCOPED_TRACE(key);
    const FrameDbAnimation& animation = database.Animations.at(key);
    EXPECT_EQ(animation.Value, 12u);
    ASSERT_EQ(animation.RotationKeys.size(), 1u);
    EXPECT_EQ(animation.RotationKeys[0].Rotation.z, 0.6f);
    EXPECT_EQ(animation.RotationKeys[0].Extra1.w, 4.0f);
    EXPECT_EQ(animation.RotationKeys[0].Params[4], 5u);
    EXPECT_EQ(animation.ScaleKeys.at(0).Params[4], 10u);
    EXPECT_EQ(animation.PositionKeys.at(0).Extra2, C3DVector(1, 1, 1));
    EXPECT_EQ(animation.VectorSetKeys.at(0).Vectors.size(), 1u);
  }
  EXPECT_EQ(database.Animations.at("a").PlainPositionKeys.at(0).Vector, C3DVector(1, 2, 3));
  EXPECT_TRUE(database.Animations.at("b").PlainRotationKeys.empty());
  EXPECT_EQ(database.Animations.at("b").TimedTexts.at(0).Text, "marker");
  EXPECT_TRUE(database.Animations.at("c").TimedTexts.empty());
  // The smallest key is the animation a sprite item takes, whatever the file order.
  EXPECT_EQ(database.Animations.begin()->first, "a");
}

FrameDbMesh SampleMesh() {
  FrameDbMesh mesh;
  mesh.Name = "mesh";
  mesh.Text = "text";
  mesh.Box.Centre = {1, 1, 1};
  mesh.Box.Axes = {C3DVector{1, 0, 0}, C3DVector{0, 1, 0}, C3DVector{0, 0, 1}};
  mesh.Box.Extents = {3, 4, 12};
  mesh.FaceCount = 2;
  mesh.Positions = {{5, 5, 5}, {1, 2, 3}, {0, 0, 0}};
  mesh.FaceIndices = {1, 2, 0, 0, 1, 2};
  mesh.Bytes1 = {1, 2, 3};
  mesh.Words4 = {44};
  mesh.Shorts1 = {1};
  mesh.Names2 = {"n"};
  mesh.Shorts6 = {6, 6};
  mesh.Vectors2 = {{2, 2, 2}};
  mesh.FacePlanes = {{{1, 0, 0}, 7}, {{0, 1, 0}, 8}};
  mesh.Planes2 = {{{0, 0, 1}, 9}};
  return mesh;
}

TEST(FrameDatabase, MeshVersions) {
  const std::vector<C3DVector> normals = {{0, 0, 1}, {0, 1, 0}};
  for (std::uint32_t version : {3u, 5u, 6u, 8u}) {
    SCOPED_TRACE(version);
    DbFile file;
    file.version = 1;
    file.meshes = {{"m", DbMeshRecord(SampleMesh(), version, normals)},
                   {"z", DbMeshRecord(SampleMesh(), 8)}};
    CFrameDatabase database;
    Load(database, BuildDb(file));
    const FrameDbMesh& mesh = database.Meshes.at("m");
    EXPECT_EQ(mesh.Box.Radius, 13.0f);
    EXPECT_EQ(mesh.Box.Extents, C3DVector(3, 4, 12));
    EXPECT_EQ(mesh.Words4, (std::vector<std::uint32_t>{44}));
    EXPECT_EQ(mesh.Shorts6.size(), version >= 4 ? 2u : 0u);
    EXPECT_EQ(mesh.Vectors2.size(), version >= 4 ? 1u : 0u);
    ASSERT_EQ(mesh.FacePlanes.size(), 2u);
    if (version < 6) {
      // Face 0: normal (0, 0, 1) at vertex (1, 2, 3); face 1: (0, 1, 0) at (5, 5, 5).
      EXPECT_EQ(mesh.FacePlanes[0].Normal, C3DVector(0, 0, 1));
      EXPECT_EQ(mesh.FacePlanes[0].Distance, 3.0f);
      EXPECT_EQ(mesh.FacePlanes[1].Distance, 5.0f);
      EXPECT_TRUE(mesh.Planes2.empty());
    } else {
      EXPECT_EQ(mesh.FacePlanes[1].Distance, 8.0f);
      EXPECT_EQ(mesh.Planes2.size(), 1u);
    }
    EXPECT_EQ(database.Meshes.at("z").Name, "mesh");  // the next record starts where it should
  }
}

TEST(FrameDatabase, DerivedPlanesNeedANormalAndAFirstVertex) {
  FrameDbMesh mesh = SampleMesh();
  mesh.FaceCount = 4;
  mesh.FaceIndices = {1, 0, 0, 9, 0, 0, 1, 0, 0};  // face 1's vertex is missing, face 3 has none
  DbFile file;
  file.version = 1;
  file.meshes = {{"m", DbMeshRecord(mesh, 5, {{0, 0, 1}, {1, 0, 0}})}};  // two normals
  CFrameDatabase database;
  Load(database, BuildDb(file));
  const std::vector<FrameDbPlane>& planes = database.Meshes.at("m").FacePlanes;
  ASSERT_EQ(planes.size(), 4u);
  EXPECT_EQ(planes[0].Distance, 3.0f);
  for (std::size_t face = 1; face < 4; ++face) {
    EXPECT_EQ(planes[face].Normal, C3DVector(0, 0, 1)) << face;
    EXPECT_EQ(planes[face].Distance, 0.0f) << face;
  }
}

TEST(FrameDatabase, EveryCutOfAFileIsRefused) {
  const std::string bytes = BuildDb(FullFile(5));
  CFrameDatabase database;
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    ASSERT_TRUE(Refused(database, bytes.substr(0, length))) << length;
  }
  Load(database, bytes);
  EXPECT_FALSE(AllEmpty(database));
}

TEST(FrameDatabase, HugeCountsAreRefusedWithoutAllocating) {
  const std::string huge = DbBytes().U32(0xFFFFFFFF).Bytes();
  FrameDbMesh mesh = SampleMesh();
  mesh.FaceCount = 0x7FFFFFFF;  // planes derived for faces that have no normals in the file
  std::vector<std::string> files = {
      DbBytes().U32(0).U32(1).Raw(huge).Bytes(),               // table count
      DbBytes().U32(0).U32(1).U32(1).U32(0xFFFFFFF0).Bytes(),  // key text
      DbBytes()
          .U32(0)
          .U32(1)
          .U32(0)
          .U32(0)
          .U32(1)
          .Text("f")
          .U32(10)  // frame's first text
          .Raw(huge)
          .Bytes(),
  };
  DbFile meshFile;
  meshFile.version = 1;
  meshFile.meshes = {{"m", DbMeshRecord(mesh, 5)}};
  files.push_back(BuildDb(meshFile));
  CFrameDatabase database;
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(Refused(database, files[i])) << i;
}

// A face count is bounded by the rest of its own record, which holds the faces' normals: one
// bounded by the rest of the file lets every one of many meshes claim that rest again, and the
// derived planes grow with the square of the file's size.
TEST(FrameDatabase, FaceCountsBeyondTheirRecordAreRefused) {
  const auto file = [](std::uint32_t faces, int meshes) {
    FrameDbMesh mesh = SampleMesh();
    mesh.FaceCount = faces;
    DbFile db;
    db.version = 1;
    for (int i = 0; i < meshes; ++i) {
      db.meshes.push_back({"m" + std::to_string(1000 + i), DbMeshRecord(mesh, 5, {{0, 0, 1}})});
    }
    return BuildDb(db);
  };
  const std::string one = DbMeshRecord(SampleMesh(), 5, {{0, 0, 1}});
  // As many faces as the record's bytes after the count could hold normals for, and one more.
  const std::uint32_t most = std::uint32_t((one.size() - 4 - 2 * 9 - 60 - 8) / 12);
  CFrameDatabase database;
  Load(database, file(most, 1));
  EXPECT_EQ(database.Meshes.begin()->second.FacePlanes.size(), most);
  EXPECT_TRUE(Refused(database, file(most + 1, 1)));
  // Each of 300 meshes claiming what is left of the file after it.
  const std::string many = file(1, 300);
  EXPECT_TRUE(Refused(database, file(std::uint32_t(many.size() / 12 / 2), 300)));
}

TEST(FrameDatabase, ArraysWithCountsBeyondTheFileAreRefused) {
  FrameDbFrame frame = SampleFrame("F");
  std::string record = DbFrameRecord(frame, 9);
  // The Values count is the last array of a version 9 frame: 2 values, 12 bytes with the count.
  record.replace(record.size() - 12, 4, DbBytes().U32(0x40000000).Bytes());
  DbFile file;
  file.version = 1;
  file.frames = {{"f", record}};
  CFrameDatabase database;
  EXPECT_TRUE(Refused(database, BuildDb(file) + std::string(64, '\0')));
}

// The most heap a load of `bytes` holds: the format's own cost of a byte for the tables, and the
// bytes the reader reads ahead of the records, which may double as they grow.
std::uint64_t MemoryBound(const std::string& bytes) {
  return (kFrameDbMemoryPerFileByte + 2) * bytes.size() + (1u << 20);
}

// Loads `bytes` from a stream made beforehand, so that the heap counted is the load's own.
std::uint64_t LoadCountingHeap(CFrameDatabase& database, const std::string& bytes) {
  std::istringstream stream(bytes);
  return PeakHeap([&] { database.Load(stream); });
}

std::size_t EntryCount(const CFrameDatabase& db) {
  return db.Texts.size() + db.Meshes.size() + db.Frames.size() + db.NameSets.size() +
         db.Animations.size() + db.Cameras.size() + db.Placements.size();
}

// Honest files of many small records, each far smaller in the file than its entry in memory:
// every table loads whole, whatever its records' sizes.
TEST(FrameDatabase, HonestTablesOfSmallRecordsLoadWhole) {
  constexpr std::size_t kEntries = 100000;
  for (const DbShape& shape : DbSmallRecordShapes()) {
    SCOPED_TRACE(shape.name);
    const std::string bytes = BuildDbShape(shape, kEntries);
    CFrameDatabase database;
    const std::uint64_t held = LoadCountingHeap(database, bytes);
    EXPECT_EQ(EntryCount(database), kEntries);
    EXPECT_LE(held, MemoryBound(bytes)) << bytes.size() << " bytes in the file";
  }
}

// Records of version 0 are their version alone (4 bytes), each under a key of its own a whole
// record held: the costliest files a byte there are, alone or side by side, behind text bytes or
// not. They load whole, within the format's cost of a byte.
TEST(FrameDatabase, MemoryHeldIsBoundedByTheFileBytes) {
  struct Case {
    const char* what;
    std::size_t meshes, frames, nameSets, animations;
    std::size_t padding;  // a text before the tables
  };
  const Case cases[] = {
      {"meshes", 65536, 0, 0, 0, 0},
      {"frames", 0, 16000, 0, 0, 0},
      {"name sets", 0, 0, 16000, 0, 0},
      {"animations", 0, 0, 0, 16000, 0},
      {"four tables", 4000, 4000, 4000, 4000, 0},
      {"four tables after a long text", 10000, 23500, 24000, 23500, 1920000},
  };
  const std::string versionZero = DbBytes().U32(0).Bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DbFile file;
    file.version = 2;
    file.texts = {{"t", DbTextRecord(std::string(c.padding, 't'))}};
    file.meshes = DbManyEntries(c.meshes, versionZero);
    file.frames = DbManyEntries(c.frames, versionZero);
    file.nameSets = DbManyEntries(c.nameSets, versionZero);
    file.animations = DbManyEntries(c.animations, versionZero);
    file.cameras = {{"c", DbCameraRecord(SampleCamera())}};
    const std::string bytes = BuildDb(file);
    CFrameDatabase database;
    const std::uint64_t held = LoadCountingHeap(database, bytes);
    EXPECT_LE(held, MemoryBound(bytes)) << bytes.size() << " bytes in the file";
    EXPECT_EQ(database.Meshes.size(), c.meshes);
    EXPECT_EQ(database.Frames.size(), c.frames);
    EXPECT_EQ(database.NameSets.size(), c.nameSets);
    EXPECT_EQ(database.Animations.size(), c.animations);
    EXPECT_EQ(database.Texts.at("t").size(), c.padding);
    EXPECT_EQ(database.Cameras.at("c").Far, 900.0f);
  }
}

// An entry under a key already held costs nothing more: a table that repeats one key loads
// however often the key comes.
TEST(FrameDatabase, RepeatedKeysHoldOneEntry) {
  DbFile file;
  file.version = 1;
  for (int i = 0; i < 50000; ++i) file.meshes.push_back({"m", DbBytes().U32(0).Bytes()});
  file.frames = {{"f", DbFrameRecord(SampleFrame("F"), 10)}};
  CFrameDatabase database;
  Load(database, BuildDb(file));
  EXPECT_EQ(database.Meshes.size(), 1u);
  EXPECT_EQ(database.Frames.at("f").Name, "F");
}

// A stream over a file's bytes and a tail of zeros that exists only as a size, which counts the
// bytes it hands out; it may refuse to seek, as a pipe does.
class TailedStreamBuf : public std::streambuf {
 public:
  TailedStreamBuf(std::string body, std::uint64_t tail, bool seekable)
      : m_Body(std::move(body)), m_Size(m_Body.size() + tail), m_Seekable(seekable) {}
  std::uint64_t HandedOut() const { return m_Furthest; }

 protected:
  int_type underflow() override {
    if (m_At >= m_Size) return traits_type::eof();
    return m_At < m_Body.size() ? traits_type::to_int_type(m_Body[m_At]) : 0;
  }
  int_type uflow() override {
    const int_type c = underflow();
    if (c != traits_type::eof()) Advance(1);
    return c;
  }
  std::streamsize xsgetn(char* out, std::streamsize count) override {
    const std::uint64_t n = std::min<std::uint64_t>(count, m_Size - m_At);
    const std::uint64_t fromBody = m_At < m_Body.size() ? std::min(n, m_Body.size() - m_At) : 0;
    std::memcpy(out, m_Body.data() + m_At, fromBody);
    std::memset(out + fromBody, 0, n - fromBody);
    Advance(n);
    return static_cast<std::streamsize>(n);
  }
  pos_type seekoff(off_type offset, std::ios::seekdir way, std::ios::openmode) override {
    const off_type base = way == std::ios::beg   ? 0
                          : way == std::ios::cur ? off_type(m_At)
                                                 : off_type(m_Size);
    return seekpos(base + offset, std::ios::in);
  }
  pos_type seekpos(pos_type position, std::ios::openmode) override {
    const off_type at = position;
    if (!m_Seekable || at < 0 || std::uint64_t(at) > m_Size) return pos_type(off_type(-1));
    m_At = std::uint64_t(at);
    return position;
  }

 private:
  void Advance(std::uint64_t n) {
    m_At += n;
    m_Furthest = std::max(m_Furthest, m_At);
  }

  std::string m_Body;
  std::uint64_t m_Size;
  bool m_Seekable;
  std::uint64_t m_At = 0;
  std::uint64_t m_Furthest = 0;
};

std::vector<std::string> Keys(const CFrameDatabase& db) {
  std::vector<std::string> keys;
  const auto add = [&](const char* table, const auto& entries) {
    for (const auto& entry : entries) keys.push_back(table + entry.first);
  };
  add("text ", db.Texts);
  add("mesh ", db.Meshes);
  add("frame ", db.Frames);
  add("set ", db.NameSets);
  add("animation ", db.Animations);
  add("camera ", db.Cameras);
  add("placement ", db.Placements);
  return keys;
}

// The body alone is read: a file followed by 64 MiB loads as without them and reads none.
TEST(FrameDatabase, NoByteAfterTheBodyIsRead) {
  for (const bool seekable : {true, false}) {
    for (std::uint32_t version = 0; version <= 11; ++version) {
      SCOPED_TRACE(testing::Message() << "version " << version << (seekable ? "" : ", no seeks"));
      const std::string body = BuildDb(FullFile(version));
      CFrameDatabase alone;
      Load(alone, body);
      TailedStreamBuf buffer(body, std::uint64_t{64} << 20, seekable);
      std::istream stream(&buffer);
      CFrameDatabase tailed;
      tailed.Load(stream);
      EXPECT_EQ(buffer.HandedOut(), body.size());
      EXPECT_EQ(tailed.Version, version);
      EXPECT_EQ(Keys(tailed), Keys(alone));
      if (version >= 10) {
        EXPECT_EQ(tailed.Frames.at("f").Names, alone.Frames.at("f").Names);
      }
    }
  }
}

// A decor's file is "db\<name>.db" through the renderer's opener; what cannot be opened leaves
// the database as it was, and a refused file throws.
TEST(FrameDatabase, LoadFrameDatabaseOpensTheDecorsFileByItsName) {
  testsupport::TempDir dir;
  DbFile file;
  file.version = 2;
  FrameDbCamera camera;
  camera.Name = "Cam";
  file.cameras = {{"c", DbCameraRecord(camera)}};
  dir.Write("db/Decor One.db", BuildDb(file));
  render3dtest::TestRenderer renderer(dir);
  CFrameDatabase database;
  ASSERT_TRUE(LoadFrameDatabase(renderer, "Decor One", database));
  EXPECT_EQ(database.Cameras.at("c").Name, "Cam");

  EXPECT_FALSE(LoadFrameDatabase(renderer, "Missing", database));
  EXPECT_EQ(database.Cameras.size(), 1u);
  EXPECT_EQ(renderer.m_Opened, (std::vector<std::string>{"db\\Decor One.db", "db\\Missing.db"}));

  const auto open = renderer.m_Context.open;
  renderer.m_Context.open = nullptr;  // no file manager behind the renderer
  EXPECT_FALSE(LoadFrameDatabase(renderer, "Decor One", database));
  EXPECT_EQ(database.Cameras.size(), 1u);
  renderer.m_Context.open = open;

  file.version = 12;
  dir.Write("db/New.db", BuildDb(file));
  EXPECT_THROW(LoadFrameDatabase(renderer, "New", database), std::runtime_error);
}

// A refused file is said in one line that names the file and the part of it refused; the load
// still throws the reader's exception, which its callers catch.
TEST(FrameDatabase, ARefusedFileIsSaidInOneLineNamingItsTable) {
  const auto tables = [](std::uint32_t version, std::initializer_list<std::uint32_t> counts) {
    DbBytes bytes;
    bytes.U32(0).U32(version);
    for (std::uint32_t count : counts) bytes.U32(count);
    return bytes.Bytes();
  };
  FrameDbMesh mesh = SampleMesh();
  mesh.FaceCount = 1000;  // no normals for them in the record
  DbFile faces;
  faces.version = 1;
  faces.meshes = {{"m", DbMeshRecord(mesh, 5, {{0, 0, 1}})}};
  const struct {
    std::string bytes;
    const char* why;
  } cases[] = {
      {BuildDb(FullFile(12)), "its version 12 is above 11"},
      {tables(1, {}).substr(0, 6), "its header states more"},
      {tables(1, {0, 1000}), "its table Meshes states more"},
      {BuildDb(faces), "its table Meshes states more"},
      {tables(2, {0, 0, 0, 0, 0, 1000}), "its table Cameras states more"},
      {tables(3, {0, 0, 0, 0, 0, 0, 0, 2}), "its retired block states more"},
  };
  testsupport::TempDir dir;
  render3dtest::TestRenderer renderer(dir);
  ResetLog();
  SetLogSwitch(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    dir.Write("db/Decor.db", c.bytes);
    testsupport::DebugCapture log;
    CFrameDatabase database;
    EXPECT_THROW(LoadFrameDatabase(renderer, "Decor", database), Morwen::CException);
    ASSERT_EQ(log.lines().size(), 1u) << log.text();
    EXPECT_EQ(log.lines()[0].rfind("Erreur( LoadFrameDatabase ) : db\\Decor.db refused: ", 0), 0u)
        << log.text();
    EXPECT_NE(log.text().find(c.why), std::string::npos) << log.text();
  }
  SetLogSwitch(false);
  ResetLog();
}

}  // namespace
