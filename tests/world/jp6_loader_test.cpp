// JP6 panorama files built at test time: read order by version, refused headers and chunks, the
// alpha plane's run coding, error texts and a writer round trip, from folders and archives.
#include "world/jp6_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/bigfile/lzss_codec.h"
#include "core/file_manager_fixture.h"
#include "framework/log.h"
#include "framework/pixel_buffer.h"
#include "framework/pixel_format.h"
#include "support/debug_capture.h"
#include "tools/jp6_builder.h"

namespace {

constexpr std::uint32_t kSide = 16;

// Panorama face k is a flat colour of its own, which survives compression within a few levels.
std::vector<std::uint8_t> FaceColour(std::uint32_t k) {
  return {static_cast<std::uint8_t>(20 + 40 * k), static_cast<std::uint8_t>(200 - 30 * k), 90};
}

std::string FaceStream(std::uint32_t k, std::uint32_t side = kSide) {
  std::vector<std::uint8_t> bgr;
  const std::vector<std::uint8_t> colour = FaceColour(k);
  for (std::uint32_t i = 0; i < side * side; ++i)
    bgr.insert(bgr.end(), colour.begin(), colour.end());
  return JpegFace(bgr, side, side);
}

Jp6File Panorama(std::uint32_t version) {
  Jp6File file;
  file.version = version;
  file.width = file.height = kSide;
  for (std::uint32_t k = 0; k < 6; ++k) {
    file.faces[k].stream = FaceStream(k);
    file.faces[k].chunks = {{"JPG", FaceStream(k)}};
  }
  return file;
}

CPixelFormat Bgr24() { return CPixelFormat(kPixelFormatR8G8B8); }
CPixelFormat Bgra32() { return CPixelFormat(kPixelFormatA8R8G8B8); }

// Which panorama face colour the buffer holds, -1 for none.
int FaceIn(const CPixelBuffer& buffer) {
  const std::uint8_t* p = buffer.PixelAddress(kSide / 2, kSide / 2);
  for (std::uint32_t k = 0; k < 6; ++k) {
    const std::vector<std::uint8_t> c = FaceColour(k);
    if (std::abs(p[0] - c[0]) <= 4 && std::abs(p[1] - c[1]) <= 4 && std::abs(p[2] - c[2]) <= 4) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

class Jp6Test : public filetest::GameFolderTest {
 protected:
  void SetUp() override {
    ResetLog();
    Prepare(false);
    m_Engine->SetLogSwitch(true);
  }
  void TearDown() override {
    GameFolderTest::TearDown();
    ResetLog();
  }
  void WriteLoose(const std::string& name, const std::string& data) {
    Write("CMN\\CMN\\" + name, data);
    ASSERT_TRUE(m_Files.AddFile(name.c_str(), CFileManager::kLooseLocation, 0));
  }
  // A loader with its version accepted and the file open.
  std::unique_ptr<CJP6Loader> OpenLoose(const std::string& data, bool expectOpen = true) {
    WriteLoose("PANO\\TEST.JP6", data);
    auto loader = std::make_unique<CJP6Loader>(m_Files);
    EXPECT_TRUE(loader->CheckVersion("v2.00.00"));
    EXPECT_EQ(loader->Open("PANO\\TEST.JP6"), expectOpen);
    return loader;
  }

  testsupport::DebugCapture m_Log;
};

TEST_F(Jp6Test, FacesComeInPanoramaOrderWhateverTheVersion) {
  const struct {
    std::uint32_t version;
    std::uint16_t width;
  } cases[] = {{0x20001, kSide}, {0x20000, kSide}, {0x10000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    auto loader = OpenLoose(BuildJp6(Panorama(c.version)));
    EXPECT_EQ(loader->FaceWidth(), c.width);
    EXPECT_EQ(loader->FaceHeight(), c.width);
    for (std::uint32_t k = 0; k < 6; ++k) {
      // Version 1 areas carry the face bit of their read position after the reordering.
      if (c.version == 0x10000) {
        EXPECT_EQ(loader->GetHeader().m_Faces[k].m_Flags, 0x40u | 1u << k);
      }
      CMemoryPixelBuffer face(kSide, kSide, Bgr24());
      ASSERT_TRUE(loader->ReadFace(face));
      EXPECT_EQ(FaceIn(face), int(k));
      EXPECT_EQ(loader->FaceIndex(), k + 1);
    }
    CMemoryPixelBuffer extra(kSide, kSide, Bgr24());
    EXPECT_FALSE(loader->ReadFace(extra));
    loader->Close();
    EXPECT_FALSE(loader->IsOpen());
    m_Files.Reset();
  }
  EXPECT_EQ(m_Log.text(), "");
}

TEST_F(Jp6Test, TheFileRecordsBehindEachReadPosition) {
  // Record 2 is read first: its face is panorama face 0.
  auto loader = OpenLoose(BuildJp6(Panorama(0x20001)));
  for (std::uint32_t k = 0; k < 6; ++k) {
    EXPECT_EQ(loader->GetHeader().m_Faces[k].m_Flags, 0x40u | 1u << jp6::kVersion2ReadOrder[k]);
  }
  loader->Close();
}

TEST_F(Jp6Test, RefusedHeaders) {
  Jp6File badMagic = Panorama(0x20001);
  badMagic.magic = "JP5";
  Jp6File badMagic1 = Panorama(0x10000);
  badMagic1.magic = "XP6";
  Jp6File shortFile = Panorama(0x20001);
  shortFile.truncateTo = 60;
  Jp6File shortFile1 = Panorama(0x10000);
  shortFile1.truncateTo = 30;
  Jp6File tiny = Panorama(0x20001);
  tiny.truncateTo = 6;
  // Faces larger than six pictures in the bytes after the header could be, at a bit for each
  // 8 x 8 block: the caller would make them before reading one.
  Jp6File huge = Panorama(0x20001);
  huge.width = huge.height = 1024;
  const struct {
    const char* what;
    Jp6File file;
  } cases[] = {
      {"2.2", Panorama(0x20002)}, {"1.ffff", Panorama(0x1FFFF)}, {"1.1", Panorama(0x10001)},
      {"magic", badMagic},        {"magic 1", badMagic1},        {"short", shortFile},
      {"short 1", shortFile1},    {"no version", tiny},          {"faces beyond the data", huge}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto loader = OpenLoose(BuildJp6(c.file), false);
    loader->Close();  // a refused Open leaves the file to the owner's Close
    EXPECT_FALSE(loader->IsOpen());
    m_Files.Reset();
  }
}

TEST_F(Jp6Test, ALoaderDroppedWithoutCloseGivesItsFileBack) {
  Jp6File shortFile = Panorama(0x20001);
  shortFile.truncateTo = 60;
  const struct {
    const char* what;
    std::string bytes;
    bool opens;
  } cases[] = {{"refused", BuildJp6(shortFile), false},
               {"open", BuildJp6(Panorama(0x20001)), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_Files.Reset();  // handles count from 1 again: the loader's file is handle 1
    OpenLoose(c.bytes, c.opens).reset();
    EXPECT_EQ(m_Files.Tell(1), -1);
  }
  m_Files.Reset();
}

TEST_F(Jp6Test, CheckVersionIsExactAndGuardsEveryOperation) {
  WriteLoose("PANO\\TEST.JP6", BuildJp6(Panorama(0x20001)));
  CJP6Loader loader(m_Files);
  for (const char* text : {"v2.00.0", "v2.00.00 ", "V2.00.00", "", "v1.00.00"}) {
    EXPECT_FALSE(loader.CheckVersion(text)) << text;
    EXPECT_FALSE(loader.Open("PANO\\TEST.JP6"));
  }
  EXPECT_FALSE(loader.CheckVersion(nullptr));
  EXPECT_TRUE(loader.CheckVersion("v2.00.00"));
  EXPECT_TRUE(loader.Open("PANO\\TEST.JP6"));
  loader.Close();
}

TEST_F(Jp6Test, Version20ReadsPlainStreamsWhateverTheFlags) {
  Jp6File file = Panorama(0x20000);
  for (Jp6Face& face : file.faces) face.flags = 0x40 | 0x100 | 0x80;
  auto loader = OpenLoose(BuildJp6(file));
  CMemoryPixelBuffer face(kSide, kSide, Bgra32());
  CMemoryPixelBuffer bgr(kSide, kSide, Bgr24());
  ASSERT_TRUE(loader->ReadFace(bgr));
  EXPECT_EQ(FaceIn(bgr), 0);
  // The flags claim an alpha plane: none is read, and the alpha stays as it was.
  EXPECT_FALSE(loader->ReadChunk(face, jp6::kAlpha));
  EXPECT_EQ(face.PixelAddress(0, 0)[3], 0);
  EXPECT_FALSE(loader->ReadChunk(face, jp6::kZPlane));
  loader->Close();
}

// Tags compare as zero-ended texts: four letters without a zero are no picture's tag.
TEST_F(Jp6Test, AFirstChunkThatIsNotAPictureFailsAndKeepsTheIndex) {
  const struct {
    const char* what;
    Jp6Chunk first;
  } cases[] = {
      {"an alpha plane", {"AL", std::string("\x00\x01", 2)}},
      {"JPGX, four letters without a zero", {"JPGX", FaceStream(0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Jp6File file = Panorama(0x20001);
    if (c.first.tag == "AL") {
      file.faces[0].chunks.insert(file.faces[0].chunks.begin(), c.first);
    } else {
      file.faces[0].chunks = {c.first};
    }
    auto loader = OpenLoose(BuildJp6(file));
    CMemoryPixelBuffer face(kSide, kSide, Bgr24());
    EXPECT_FALSE(loader->ReadFace(face));
    EXPECT_EQ(loader->FaceIndex(), 0u);
    loader->Close();
  }
}

TEST_F(Jp6Test, AlphaRunsSetTheirCountAndCrossRows) {
  constexpr std::uint32_t kWide = 20;  // 400 pixels
  const struct {
    const char* what;
    std::string pairs;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> expected;  // first pixel of a run, alpha
    std::uint32_t covered;  // pixels written; the rest keep alpha 0
  } cases[] = {
      {"one", std::string("\x00\x07", 2), {{0, 7}}, 1},
      {"256 across rows", std::string("\xff\x09", 2), {{0, 9}}, 256},
      {"stops at the last pixel",
       std::string("\x00\x07\xff\x09\xff\x0b\xff\x0c", 8),
       {{0, 7}, {1, 9}, {257, 11}},
       400},
      {"odd byte ignored", std::string("\x02\x05\x01", 3), {{0, 5}}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Jp6File file = Panorama(0x20001);
    file.width = file.height = kWide;
    file.faces[0].chunks = {{"JPG", FaceStream(0, kWide)}, {"ZBF", "zzzz"}, {"AL", c.pairs}};
    auto loader = OpenLoose(BuildJp6(file));
    CMemoryPixelBuffer bgr(kWide, kWide, Bgr24());
    ASSERT_TRUE(loader->ReadFace(bgr));
    CMemoryPixelBuffer alpha(kWide, kWide, Bgra32(), kWide + 3);  // a wider pitch is skipped
    ASSERT_TRUE(loader->ReadChunk(alpha, jp6::kAlpha));
    EXPECT_TRUE(loader->ReadChunk(alpha, jp6::kZPlane));
    for (std::uint32_t i = 0; i < kWide * kWide; ++i) {
      std::uint8_t want = 0;
      for (const auto& [first, value] : c.expected) {
        if (i >= first && i < c.covered) want = value;
      }
      ASSERT_EQ(alpha.PixelAddress(i % kWide, i / kWide)[3], want) << "pixel " << i;
    }
    for (std::uint32_t y = 0; y < kWide; ++y) {
      for (std::uint32_t x = kWide; x < kWide + 3; ++x) {
        ASSERT_EQ(alpha.PixelAddress(x, y)[3], 0) << "pitch gap " << x << "," << y;
      }
    }
    loader->Close();
    m_Files.Reset();
  }
}

TEST_F(Jp6Test, NoAlphaPlaneMakesTheFaceOpaque) {
  auto loader = OpenLoose(BuildJp6(Panorama(0x20001)));
  CMemoryPixelBuffer bgr(kSide, kSide, Bgr24());
  ASSERT_TRUE(loader->ReadFace(bgr));
  CMemoryPixelBuffer alpha(kSide, kSide, Bgra32());
  EXPECT_FALSE(loader->ReadChunk(alpha, jp6::kAlpha));
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) ASSERT_EQ(alpha.PixelAddress(x, y)[3], 255);
  }
  loader->Close();
}

// A plane belongs to the face read last: before the first face there is none, and a plane goes
// into the fourth byte of 4-byte pixels only. Either way the buffer is left as it was.
TEST_F(Jp6Test, APlaneBeforeAnyFaceOrIntoAnotherTargetIsRefused) {
  Jp6File file = Panorama(0x20001);
  file.faces[2].chunks = {{"JPG", FaceStream(2)}, {"AL", std::string("\x00\x07", 2)}};
  const struct {
    const char* what;
    bool readFirst;
    bool wide;             // 4-byte pixels
    std::uint32_t record;  // of the first face read: 2 carries a plane, 0 none
  } cases[] = {{"before any face", false, true, 2},
               {"3-byte pixels, a plane", true, false, 2},
               {"3-byte pixels, no plane", true, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Jp6File used = file;
    if (c.record == 0) used.faces[2].chunks = {{"JPG", FaceStream(2)}};
    auto loader = OpenLoose(BuildJp6(used));
    CMemoryPixelBuffer bgr(kSide, kSide, Bgr24());
    if (c.readFirst) {
      ASSERT_TRUE(loader->ReadFace(bgr));
    }
    CMemoryPixelBuffer target(kSide, kSide, c.wide ? Bgra32() : Bgr24());
    const std::size_t bytes = std::size_t(target.m_Pitch) * kSide * target.BytesPerPixel();
    std::memset(target.m_Pixels, 0x5a, bytes);
    EXPECT_FALSE(loader->ReadChunk(target, jp6::kAlpha));
    EXPECT_EQ(std::count(target.m_Pixels, target.m_Pixels + bytes, 0x5a), std::ptrdiff_t(bytes));
    loader->Close();
    m_Files.Reset();
  }
}

TEST_F(Jp6Test, BrokenChunksAndAreasAreRefused) {
  const std::string jpeg = FaceStream(0);
  const std::uint32_t jpegSize = static_cast<std::uint32_t>(jpeg.size());
  const struct {
    const char* what;
    std::vector<Jp6Chunk> chunks;
    std::optional<std::uint32_t> offset, size;
    bool face, alpha;  // ReadFace's and ReadChunk(256)'s answers
  } cases[] = {
      {"picture size 3", {{"JPG", jpeg, 3}}, {}, {}, false, false},
      {"picture past its area", {{"JPG", jpeg, std::int32_t(jpegSize + 5)}}, {}, {}, false, false},
      {"alpha size 2", {{"JPG", jpeg}, {"AL", "\x01\x02", 2}}, {}, {}, true, false},
      {"alpha past its area", {{"JPG", jpeg}, {"AL", "\x01\x02", 400}}, {}, {}, true, false},
      {"negative size", {{"JPG", jpeg}, {"AL", "\x01\x02", -8}}, {}, {}, true, false},
      {"offset past the file",
       {{"JPG", jpeg}, {"AL", std::string("\x00\x01", 2)}},
       0x7FFFFF00u,
       {},
       false,
       false},
      {"area past the file",
       {{"JPG", jpeg}, {"AL", std::string("\x00\x01", 2)}},
       {},
       0x7FFFFF00u,
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Jp6File file = Panorama(0x20001);
    file.faces[0].chunks = c.chunks;
    file.faces[0].flags = 0x40 | 0x100 | 0x4;
    file.faces[0].offset = c.offset;
    file.faces[0].size = c.size;
    auto loader = OpenLoose(BuildJp6(file));
    CMemoryPixelBuffer bgr(kSide, kSide, Bgr24());
    EXPECT_EQ(loader->ReadFace(bgr), c.face);
    if (!c.face) {
      // The bad face is passed over: the next one reads as if it were alone.
      EXPECT_EQ(loader->FaceIndex(), 1u);
      ASSERT_TRUE(loader->ReadFace(bgr));
      EXPECT_EQ(FaceIn(bgr), 1);
      loader->Close();
      m_Files.Reset();
      continue;
    }
    CMemoryPixelBuffer alpha(kSide, kSide, Bgra32());
    EXPECT_EQ(loader->ReadChunk(alpha, jp6::kAlpha), c.alpha);
    loader->Close();
    m_Files.Reset();
  }
}

TEST_F(Jp6Test, APictureLargerThanTheBufferIsNotDecoded) {
  Jp6File file = Panorama(0x20001);
  file.faces[0].chunks = {{"JPG", FaceStream(0, 32)}};
  auto loader = OpenLoose(BuildJp6(file));
  CMemoryPixelBuffer face(kSide, kSide, Bgr24());
  EXPECT_FALSE(loader->ReadFace(face));
  EXPECT_EQ(face.PixelAddress(0, 0)[0], 0);
  EXPECT_NE(m_Log.text().find("Jpg "), std::string::npos);
  loader->Close();
}

// The buffer of a file read whole serves the next file: a cut copy read after the whole file
// must not find the whole file's faces where its own bytes end, and answers as on a thread that
// never read anything.
TEST_F(Jp6Test, ACutFileAfterTheWholeOneSeesOnlyItsOwnBytes) {
  const std::string whole = BuildJp6(Panorama(0x20001));
  Jp6File cutFile = Panorama(0x20001);
  cutFile.truncateTo = static_cast<std::uint32_t>(whole.size() / 2);
  const std::string cut = BuildJp6(cutFile);
  WriteLoose("PANO\\WHOLE.JP6", whole);
  WriteLoose("PANO\\CUT.JP6", cut);
  // The faces of the cut file as one thread reads them: -1 for a face that fails.
  const auto readCut = [this] {
    std::vector<int> faces;
    CJP6Loader loader(m_Files);
    EXPECT_TRUE(loader.CheckVersion("v2.00.00"));
    EXPECT_TRUE(loader.Open("PANO\\CUT.JP6"));
    for (std::uint32_t k = 0; k < 6; ++k) {
      CMemoryPixelBuffer face(kSide, kSide, Bgr24());
      std::memset(face.m_Pixels, 0, kSide * kSide * 3);
      faces.push_back(loader.ReadFace(face) ? FaceIn(face) : -1);
    }
    loader.Close();
    return faces;
  };
  std::vector<int> fresh;
  std::thread([&] { fresh = readCut(); }).join();
  {
    CJP6Loader loader(m_Files);
    ASSERT_TRUE(loader.CheckVersion("v2.00.00"));
    ASSERT_TRUE(loader.Open("PANO\\WHOLE.JP6"));
    CMemoryPixelBuffer face(kSide, kSide, Bgr24());
    for (std::uint32_t k = 0; k < 6; ++k) ASSERT_TRUE(loader.ReadFace(face));
    loader.Close();
  }
  EXPECT_EQ(readCut(), fresh);
  // The faces past the cut do not read as their colours.
  EXPECT_NE(fresh, std::vector<int>({0, 1, 2, 3, 4, 5}));
}

TEST_F(Jp6Test, ErrorTexts) {
  CJP6Loader loader(m_Files);
  const struct {
    std::int32_t code;
    const char* text;
  } cases[] = {{-8101, "Erreur de lecture !"},
               {-8102, "Erreur allocation buffer de lecture !"},
               {-8103, "Erreur Lecture des donnés impossible !"},
               {-8104, "Erreur decompression des données impossible !"},
               {-8105, "Erreur interne !"},
               {-8106, "Erreur Source de donné inconnu !"},
               {-8107, "Erreur Format de couleur inconnu !"},
               {-8108, "Erreur pointeur de fichier null !"},
               {-8109, "Erreur flux invalide !"},
               {-8110, "Erreur d'écriture !"},
               {-8100, "Erreur inconu !"},
               {-8111, "Erreur inconu !"},
               {0, "Erreur inconu !"}};
  for (const auto& c : cases) {
    std::string text;
    loader.GetErrorText(c.code, text);
    EXPECT_EQ(text, c.text) << c.code;
  }
}

TEST_F(Jp6Test, FromAnArchive) {
  WriteArchive("cd1\\cmn_cmn.bf", {{"PANO\\PACKED.JP6", BuildJp6(Panorama(0x20001)), true}});
  ASSERT_TRUE(m_Files.AddBigFile("cmn_cmn.bf", 0, 1));
  ASSERT_TRUE(m_Files.AddFile("PANO\\PACKED.JP6", 0, 1));
  CJP6Loader loader(m_Files);
  ASSERT_TRUE(loader.CheckVersion("v2.00.00"));
  ASSERT_TRUE(loader.Open("pano\\packed.jp6"));
  for (std::uint32_t k = 0; k < 6; ++k) {
    CMemoryPixelBuffer face(kSide, kSide, Bgr24());
    ASSERT_TRUE(loader.ReadFace(face));
    EXPECT_EQ(FaceIn(face), int(k));
  }
  loader.Close();
}

TEST_F(Jp6Test, FromACompressedArchiveEntryEachByteIsDecodedOnce) {
  // Faces of noise, so that the file spans several of the decoder's 64 KB blocks; the reads go
  // 2, 0, 5, 1, 3, 4 through the file's records. Measured: 1.19 decoded bytes per byte of the
  // entry when every face seeks to its place; now 1.
  constexpr std::uint32_t kLarge = 256;
  Jp6File file = Panorama(0x20001);
  file.width = file.height = kLarge;
  std::uint32_t noise = 1;
  for (std::uint32_t k = 0; k < 6; ++k) {
    std::vector<std::uint8_t> bgr(kLarge * kLarge * 3);
    const std::vector<std::uint8_t> colour = FaceColour(k);
    for (std::uint32_t i = 0; i < bgr.size(); ++i) {
      noise = noise * 1103515245u + 12345u;
      const std::uint32_t x = i / 3 % kLarge, y = i / 3 / kLarge;
      bgr[i] = x < 32 && y < 32 ? colour[i % 3] : static_cast<std::uint8_t>(noise >> 16);
    }
    file.faces[k].chunks = {{"JPG", JpegFace(bgr, kLarge, kLarge)}};
  }
  const std::string data = BuildJp6(file);
  ASSERT_GT(data.size(), 4u * 65536);
  WriteArchive("cd1\\cmn_cmn.bf", {{"PANO\\PACKED.JP6", data, true}});
  ASSERT_TRUE(m_Files.AddBigFile("cmn_cmn.bf", 0, 1));
  ASSERT_TRUE(m_Files.AddFile("PANO\\PACKED.JP6", 0, 1));
  CJP6Loader loader(m_Files);
  ASSERT_TRUE(loader.CheckVersion("v2.00.00"));
  const std::int64_t before = CLzssCodec::DecodedBytes();
  ASSERT_TRUE(loader.Open("PANO\\PACKED.JP6"));
  for (std::uint32_t k = 0; k < 6; ++k) {
    CMemoryPixelBuffer face(kLarge, kLarge, Bgr24());
    ASSERT_TRUE(loader.ReadFace(face));
    EXPECT_EQ(FaceIn(face), int(k));
  }
  loader.Close();
  EXPECT_LE(double(CLzssCodec::DecodedBytes() - before) / double(data.size()), 1.01);
}

TEST_F(Jp6Test, WrittenFilesReadBack) {
  WriteLoose("PANO\\OUT.JP6", "");
  CMemoryPixelBuffer first(kSide, kSide, Bgr24());
  CJP6Loader writer(m_Files);
  ASSERT_TRUE(writer.CheckVersion("v2.00.00"));
  ASSERT_TRUE(writer.Create("PANO\\OUT.JP6", first));
  const std::string alpha = EncodeAlphaRuns(std::vector<std::uint8_t>(kSide * kSide, 77));
  EXPECT_FALSE(writer.WriteChunk(jp6::kAlpha, alpha.data(), std::uint32_t(alpha.size())));
  // Faces go into the file records in order; the reader hands record 2 out first.
  for (std::uint32_t record = 0; record < 6; ++record) {
    const std::string jpeg = FaceStream(record);
    ASSERT_TRUE(writer.WriteChunk(jp6::kPicture, jpeg.data(), std::uint32_t(jpeg.size())));
    if (record == 2) {
      ASSERT_TRUE(writer.WriteChunk(jp6::kZPlane, "zz", 2));
      ASSERT_TRUE(writer.WriteChunk(jp6::kAlpha, alpha.data(), std::uint32_t(alpha.size())));
    }
  }
  EXPECT_FALSE(writer.WriteChunk(jp6::kPicture, "x", 1));
  // Refused, a kind without a chunk of its own and a plane without data still flag the face
  // written last (record 5, read third).
  EXPECT_FALSE(writer.WriteChunk(512, "x", 1));
  EXPECT_FALSE(writer.WriteChunk(jp6::kZPlane, nullptr, 0));
  writer.FinishWrite();
  writer.Close();

  auto loader = std::make_unique<CJP6Loader>(m_Files);
  ASSERT_TRUE(loader->CheckVersion("v2.00.00"));
  ASSERT_TRUE(loader->Open("PANO\\OUT.JP6"));
  EXPECT_EQ(loader->GetHeader().m_Version, 0x20001u);
  EXPECT_EQ(loader->FaceWidth(), kSide);
  EXPECT_EQ(loader->GetHeader().m_Faces[0].m_Flags, 0x40u | 0x4 | 0x80 | 0x100);
  EXPECT_EQ(loader->GetHeader().m_Faces[2].m_Flags, 0x40u | 0x20 | 0x80 | 0x200);
  for (std::uint32_t k = 0; k < 6; ++k) {
    CMemoryPixelBuffer face(kSide, kSide, Bgr24());
    ASSERT_TRUE(loader->ReadFace(face));
    EXPECT_EQ(FaceIn(face), int(jp6::kVersion2ReadOrder[k]));
    CMemoryPixelBuffer plane(kSide, kSide, Bgra32());
    EXPECT_EQ(loader->ReadChunk(plane, jp6::kAlpha), k == 0);
    EXPECT_EQ(plane.PixelAddress(3, 5)[3], k == 0 ? 77 : 255);
  }
  loader->Close();
  EXPECT_EQ(m_Log.text(), "");
}

TEST(Jp6Header, PacksAndUnpacks) {
  jp6::Header header;
  std::memcpy(header.m_Magic, "JP6", 4);
  header.m_Version = 0x20001;
  header.m_FaceWidth = 768;
  header.m_FaceHeight = 769;
  header.m_BitsPerPixel = 24;
  header.m_FaceCount = 6;
  for (std::uint32_t i = 0; i < 6; ++i) header.m_Faces[i] = {16, 110 + i, 1000 * i, 0x40u | i};
  const auto bytes = jp6::PackHeader(header);
  EXPECT_EQ(bytes[8], 0x00);
  EXPECT_EQ(bytes[9], 0x03);
  EXPECT_EQ(bytes[14 + 16 * 5 + 4], 115);
  const jp6::Header back = jp6::UnpackHeader(bytes.data());
  EXPECT_EQ(jp6::PackHeader(back), bytes);
}

}  // namespace
