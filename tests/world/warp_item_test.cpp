// The panorama item: its payload and registry entries, Create and the panorama load, mouse look
// over the camera and dead screen rectangles, the static operations, smooth views and the draw.
#include "world/warp_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <numbers>
#include <thread>
#include <vector>

#include "framework/input.h"
#include "framework/log.h"
#include "framework/row_convert.h"
#include "render3d/renderer_fixture.h"
#include "render3d/warp_renderer.h"
#include "support/core_test_peer.h"
#include "support/count_allocations.h"
#include "tools/item_record_writer.h"
#include "tools/jp6_builder.h"
#include "tools/level_writer.h"
#include "tools/panorama_gen.h"
#include "ui/sprite_fixture.h"
#include "world/fixed_view_item.h"
#include "world/jp6_loader.h"
#include "world/scene.h"
#include "world/view_item.h"
#include "world/warp_item_record.h"
#include "world/zone_item.h"
#include "world/zone_item_record.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

class WarpItemTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    CWarpItem::ResetStatics();
    CWarpItem::SetCameraScreen(0, 1, 0, 1);
    CWarpItem::SetCameraDeadScreen(0.1f, 0.9f, 0.1f, 0.9f);
    MousePosition = {};
    MouseDelta = {};
    CDisplayFacts facts = m_Core->Display();
    facts.m_ScreenWidth = 800;
    facts.m_ScreenHeight = 600;
    facts.m_PanoramaTextureFormat = CPixelFormat(kPixelFormatA8R8G8B8);
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    BackBuffer.Destroy();
    BackBuffer.Initialize(800, 600, CPixelFormat(kPixelFormatA8R8G8B8), 0);
  }
  void TearDown() override {
    m_Item.reset();
    CWarpItem::ResetStatics();
    MousePosition = {};
    MouseDelta = {};
    SpriteTest::TearDown();
  }

  void WritePanorama(const char* name, std::uint32_t side) {
    PanoramaPlace place;
    place.sky = {200, 100, 50};  // red, green, blue
    place.ground = {30, 160, 60};
    WriteData(name, BuildPanoramaFile(place, side));
  }
  // A new item, with no panorama loaded before, for faces of `format`.
  void SetPanoramaFormat(const CPixelFormat& format) {
    CDisplayFacts facts = m_Core->Display();
    facts.m_PanoramaTextureFormat = format;
    CCoreTestPeer::SetDisplay(*m_Core, facts);
  }
  void SetHardware(bool hardware) {
    CDisplayFacts facts = m_Core->Display();
    facts.m_HardwareRendering = hardware;
    CCoreTestPeer::SetDisplay(*m_Core, facts);
  }
  void NewItemFor(const CPixelFormat& format) {
    CWarpItem::ResetStatics();
    SetPanoramaFormat(format);
    m_Item = std::make_unique<CWarpItem>();
  }
  // An item made as the registry's creater makes it, over a panorama of the given face size.
  void MakeItem(std::uint32_t side = 64) {
    WritePanorama("Pano\\P.jp6", side);
    m_Item = std::make_unique<CWarpItem>();
    ASSERT_TRUE(m_Item->Create("pano", "Pano\\P.jp6", 0, 0, 800, 600));
    m_Item->SetCursors(8, 1, 5, 7, 3, 0, 2, 6, 4);
  }
  // The control frame's direction of view in the root frame.
  static C3DVector Forward() {
    const CQuaternion q = CWarpItem::Statics().m_Control.GetOrientation(*RootFrame);
    return C3DMatrix(q).Transform(C3DVector(0, 0, 1));
  }
  static float Yaw() { return std::atan2(Forward().x, Forward().z); }
  // The first `side` rows and columns of soft face k hold those of `expected`.
  static void ExpectFaceRows(std::uint32_t k, const CPixelBuffer& expected, std::uint32_t side) {
    const CSoftTexture& face = CWarpItem::Statics().m_Faces[k].m_SoftTexture;
    const std::size_t bytes = side * face.BytesPerPixel();
    for (std::uint32_t y = 0; y < side; ++y) {
      ASSERT_EQ(std::memcmp(face.PixelAddress(0, std::int32_t(y)),
                            expected.PixelAddress(0, std::int32_t(y)), bytes),
                0)
          << "row " << y;
    }
  }
  // Updates once with the mouse at screen fraction (x, y), 100 ms after the previous update.
  void Step(float x, float y) {
    MousePosition = {std::int32_t(x * 800), std::int32_t(y * 600)};
    m_Time += 100;
    m_Item->Update(m_Time);
  }

  std::unique_ptr<CWarpItem> m_Item;
  std::int32_t m_Time = 1000;
};

// An item whose creation fails is ended through the retire list, which a script's value of it
// hears of, never deleted.
TEST_F(WarpItemTest, AnItemWhoseCreationFailsIsRetired) {
  // Records that make no item: a panorama of no file, a zone of no scene. (A record is never
  // missing now: the registry makes it for its loader.)
  CWarpItem::LoadedRecord warp;
  CZoneItem::LoadedRecord zone;
  const std::function<CItem*()> creations[] = {
      [&] { return CWarpItem::Creater(warp, nullptr); },
      [&] { return CZoneItem::Creater(zone, nullptr); },
  };
  for (const auto& create : creations) {
    const std::size_t waiting = RetiredCount();
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(RetiredCount(), waiting + 1);
  }
  FreeRetired();
}

TEST_F(WarpItemTest, PayloadReadsThroughTheRegistry) {
  CItem::ResetLoaders();
  ASSERT_TRUE(CWarpItem::Register());
  EXPECT_FALSE(CWarpItem::Register());  // once only
  WritePanorama("Pano\\P.jp6", 32);
  WriteData("lvl\\item.bin",
            BuildItemRecord("pano", "CWarpItem", BuildWarpItemPayload("pano", "Pano\\P.jp6")));
  std::uint32_t file = 0;
  ASSERT_TRUE(m_Core->Files().Open(file, "lvl\\item.bin", "rb"));
  ITEM record;
  ASSERT_TRUE(CItem::Create(file, &record));
  m_Core->Files().Close(file);
  const auto* loaded = record.m_LoadedRecord->Get<CWarpItem::LoadedRecord>();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_Name, "pano");
  EXPECT_EQ(loaded->m_File, "Pano\\P.jp6");
  CScene scene;
  std::unique_ptr<CItem> item(record.m_LoadedRecord->Create(nullptr));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetType(), kItemWarp);
  const auto& cursors = static_cast<CWarpItem*>(item.get())->Cursors();
  EXPECT_EQ(cursors, (std::array<std::int32_t, 9>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  CItem::Destroyer("CWarpItem", record.m_LoadedRecord, nullptr);
  CItem::ResetLoaders();
}

TEST_F(WarpItemTest, CreateSetsTheCameraAndLoadsTheFaces) {
  MakeItem(64);
  const CWarpStatics& s = CWarpItem::Statics();
  EXPECT_FLOAT_EQ(s.m_Camera.m_CenterX, 400.0f);
  EXPECT_FLOAT_EQ(s.m_Camera.m_CenterY, 300.0f);
  EXPECT_EQ(s.m_Camera.m_Clip, CPixelRect(0, 0, 799, 599));
  EXPECT_NEAR(s.m_Camera.m_Fov, 76.0f * kPi / 180.0f, 1e-5f);
  EXPECT_FLOAT_EQ(s.m_Camera.m_Near, 1.5f);
  EXPECT_FLOAT_EQ(s.m_Camera.m_Far, 100000.0f);
  EXPECT_EQ(s.m_FaceSize, 64);
  for (const CFaceTexture& face : s.m_Faces) {
    EXPECT_EQ(face.m_SoftTexture.m_Width, 64u);
    EXPECT_EQ(face.m_SoftTexture.m_Pitch, 96);
  }
  // The sky above, in the 32-bit form with alpha 255.
  const std::uint8_t* sky = s.m_Faces[2].m_SoftTexture.PixelAddress(32, 32);
  EXPECT_NEAR(sky[0], 50, 12);
  EXPECT_NEAR(sky[1], 100, 12);
  EXPECT_NEAR(sky[2], 200, 12);
  EXPECT_EQ(sky[3], 255);
  for (CSpanRegion& region : m_Item->DirtyRegions()) EXPECT_EQ(region.Lines().size(), 1024u);
  EXPECT_EQ(Log(), "");
}

TEST_F(WarpItemTest, CubeCameraFaceSizeFollowsTheDataSet) {
  const struct {
    std::int32_t set;
    std::uint32_t side;
  } cases[] = {{1, 512}, {2, 768}, {3, 1024}, {0, 512}};
  for (const auto& c : cases) {
    CWarpItem::ResetStatics();
    m_Core->Files().SetDataSetIndex(c.set);
    CWarpItem item;
    ASSERT_NE(CWarpItem::Statics().m_CubeCamera, nullptr);
    EXPECT_EQ(CWarpItem::Statics().m_CubeCamera->m_Camera.m_ScreenWidth, std::int32_t(c.side))
        << c.set;
  }
}

TEST_F(WarpItemTest, RefusedPanoramasAreLogged) {
  // Faces that are not square, and version 1, which reports 0 x 0.
  Jp6File wide;
  wide.width = 64;
  wide.height = 32;
  const std::vector<std::uint8_t> bgr(64 * 32 * 3, 100);
  for (Jp6Face& face : wide.faces) face.chunks = {{"JPG", JpegFace(bgr, 64, 32)}};
  WriteData("Pano\\Wide.jp6", BuildJp6(wide));
  Jp6File old;
  old.version = 0x10000;
  for (Jp6Face& face : old.faces) face.stream = JpegFace(bgr, 64, 32);
  WriteData("Pano\\Old.jp6", BuildJp6(old));
  const char* names[] = {"Pano\\Missing.jp6", "Pano\\Wide.jp6", "Pano\\Old.jp6"};
  for (const char* name : names) {
    ClearLog();
    CWarpItem item;
    EXPECT_FALSE(item.Create("pano", name, 0, 0, 800, 600)) << name;
    EXPECT_NE(Log().find("Erreur( CWarpItem \\ Create ) : Lecture panarama impossible !\n"),
              std::string::npos)
        << Log();
  }
}

TEST_F(WarpItemTest, TexturesAreKeptForOneSizeAndRemadeAfterRestore) {
  MakeItem(64);
  CWarpStatics& s = CWarpItem::Statics();
  const std::uint8_t* first = s.m_Faces[0].m_SoftTexture.m_Pixels;
  ASSERT_TRUE(m_Item->Loadpanorama("Pano\\P.jp6"));
  EXPECT_EQ(s.m_Faces[0].m_SoftTexture.m_Pixels, first);
  m_Item->RestoreDisplay();
  EXPECT_EQ(s.m_FaceSize, -1);
  ASSERT_TRUE(m_Item->Loadpanorama("Pano\\P.jp6"));
  EXPECT_EQ(s.m_FaceSize, 64);
  CWarpItem::FreePanorama();
  EXPECT_EQ(s.m_Faces[0].m_SoftTexture.m_Pixels, nullptr);
  EXPECT_EQ(s.m_Warp, nullptr);
  ASSERT_NE(s.m_CubeCamera, nullptr);
}

TEST_F(WarpItemTest, TheConverterFollowsTheGreenMask) {
  const struct {
    CPixelFormat format;
    std::uint32_t redShift;
  } cases[] = {{CPixelFormat(kPixelFormatR5G6B5), 11}, {CPixelFormat(kPixelFormatR5G5B5), 10}};
  for (const auto& c : cases) {
    CWarpItem::ResetStatics();
    SetPanoramaFormat(c.format);
    MakeItem(64);
    const CSoftTexture& face = CWarpItem::Statics().m_Faces[2].m_SoftTexture;
    ASSERT_EQ(face.BytesPerPixel(), 2u);
    std::uint16_t pixel;
    std::memcpy(&pixel, face.PixelAddress(32, 32), 2);
    EXPECT_NEAR(pixel & 0x1F, 50 >> 3, 2);
    EXPECT_NEAR((pixel >> c.redShift) & 0x1F, 200 >> 3, 2);
  }
}

// The faces are converted while they are decoded; the pixels are those of a whole 24-bit
// picture converted afterwards, dither included, in every face format; a refused face shows the
// face before it either way.
TEST_F(WarpItemTest, FacesConvertedWhileDecodingMatchTheWholePictureConversion) {
  PanoramaPlace place;
  place.skyFade = true;
  place.horizon = {250, 200, 120};
  place.hills = 20;
  place.hill = {60, 120, 40};
  constexpr std::uint32_t kSide = 72;  // bands of 16 rows and a short last one
  Jp6File file;
  file.width = file.height = kSide;
  for (std::uint32_t k = 0; k < 6; ++k) {
    file.faces[k].chunks = {{"JPG", JpegFace(RenderPanoramaFace(place, k, kSide), kSide, kSide)}};
  }
  file.faces[3].chunks = {{"JPG", file.faces[3].chunks[0].data, 3}};  // refused: size 3
  WriteData("Pano\\G.jp6", BuildJp6(file));
  using Convert =
      void (*)(const void*, void*, std::uint32_t, std::uint32_t, std::int32_t, std::int32_t);
  const struct {
    CPixelFormat format;
    Convert convert;
  } cases[] = {{CPixelFormat(kPixelFormatR5G6B5), ConvertRgb24To565},
               {CPixelFormat(kPixelFormatR5G5B5), ConvertRgb24To555},
               {CPixelFormat(kPixelFormatA8R8G8B8), ConvertRgb24To32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format.m_GreenMask);
    CWarpItem::ResetStatics();
    SetPanoramaFormat(c.format);
    m_Item = std::make_unique<CWarpItem>();
    ASSERT_TRUE(m_Item->Loadpanorama("Pano\\G.jp6"));
    CJP6Loader loader;
    ASSERT_TRUE(loader.CheckVersion("v2.00.00"));
    ASSERT_TRUE(loader.Open("Pano\\G.jp6"));
    CMemoryPixelBuffer picture(kSide, kSide, CPixelFormat(kPixelFormatR8G8B8));
    CMemoryPixelBuffer expected(kSide, kSide, c.format);
    for (std::uint32_t k = 0; k < 6; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(loader.ReadFace(picture), k != 3);
      c.convert(picture.m_Pixels, expected.m_Pixels, kSide, kSide, expected.m_Pitch, 0);
      ExpectFaceRows(k, expected, kSide);
    }
    loader.Close();
  }
}

// The faces are decoded side by side; what each shows and the log lines come as a load of one
// face after another gives them, in face order: a face passed over (1) is black, a broken
// stream (3) logs its status and shows face 2 where it wrote nothing, a picture larger than the
// face (5) logs its status and its face and shows face 4; the others are decoded whole.
TEST_F(WarpItemTest, FacesDecodedSideBySideKeepTheOrderOfOneAfterAnother) {
  constexpr std::uint32_t kSide = 48;
  Jp6File file;
  file.width = file.height = kSide;
  std::vector<std::string> streams;
  for (std::uint32_t k = 0; k < 6; ++k) {
    const std::vector<std::uint8_t> bgr(kSide * kSide * 3, std::uint8_t(30 + 35 * k));
    streams.push_back(JpegFace(bgr, kSide, kSide));
    file.faces[k].chunks = {{"JPG", streams[k]}};
  }
  file.faces[0].chunks = {{"JPG", streams[0], 3}};             // passed over: size 3
  file.faces[2].chunks = {{"JPG", std::string(200, '\x11')}};  // not a JPEG stream
  const std::vector<std::uint8_t> large(2 * kSide * 2 * kSide * 3, 90);
  file.faces[4].chunks = {{"JPG", JpegFace(large, 2 * kSide, 2 * kSide)}};
  WriteData("Pano\\S.jp6", BuildJp6(file));
  for (const CPixelFormat& format :
       {CPixelFormat(kPixelFormatR5G6B5), CPixelFormat(kPixelFormatA8R8G8B8)}) {
    SCOPED_TRACE(format.m_GreenMask);
    NewItemFor(format);
    ClearLog();
    ASSERT_TRUE(m_Item->Loadpanorama("Pano\\S.jp6"));
    // The log: face 1, the broken stream's status, the large picture's status and face 5.
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = Log().find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = Log().substr(at, end - at);
      if (line.rfind("Jpg ", 0) == 0 || line.find("illisible") != std::string::npos) {
        lines.push_back(line.rfind("Jpg ", 0) == 0 ? "Jpg" : line);
      }
    }
    const std::vector<std::string> expected = {
        "Erreur( CWarpItem \\ Loadpanorama ) : face 1 de Pano\\S.jp6 illisible !", "Jpg", "Jpg",
        "Erreur( CWarpItem \\ Loadpanorama ) : face 5 de Pano\\S.jp6 illisible !"};
    EXPECT_EQ(lines, expected) << Log();
    // Each face against what ReadFace gives one face at a time into a zeroed buffer, as a new
    // face starts; a face passed over is a black picture converted.
    CJP6Loader loader;
    ASSERT_TRUE(loader.CheckVersion("v2.00.00"));
    ASSERT_TRUE(loader.Open("Pano\\S.jp6"));
    CMemoryPixelBuffer black(kSide, kSide, CPixelFormat(kPixelFormatR8G8B8));
    std::memset(black.m_Pixels, 0, kSide * kSide * 3);
    CMemoryPixelBuffer previous(kSide, kSide, format);
    for (std::uint32_t k = 0; k < 6; ++k) {
      SCOPED_TRACE(k);
      CMemoryPixelBuffer one(kSide, kSide, format);
      CMemoryPixelBuffer blank(kSide, kSide, format);
      const Rgb24RowConverter convert = Rgb24ConverterFor(format);
      std::memset(one.m_Pixels, 0, std::size_t(one.m_Pitch) * kSide * one.BytesPerPixel());
      convert(black.m_Pixels, blank.m_Pixels, kSide, kSide, blank.m_Pitch, 0);
      EXPECT_EQ(loader.ReadFace(one), k != 0 && k != 4);
      const CPixelBuffer& wanted = k == 0 ? blank : k == 2 || k == 4 ? previous : one;
      ExpectFaceRows(k, wanted, kSide);
      if (k != 2 && k != 4) {
        std::memcpy(previous.m_Pixels, wanted.m_Pixels,
                    std::size_t(previous.m_Pitch) * kSide * previous.BytesPerPixel());
      }
    }
    loader.Close();
  }
}

// Faces decoded one after another go through one picture, so what a face's picture does not
// reach shows the face before's (black before the first), whatever the face's texture held: the
// rows a broken stream leaves, and the rows and columns around a picture smaller than the face.
// Decoded side by side straight into the textures, over a panorama loaded before, they show the
// same, in either pixel format.
TEST_F(WarpItemTest, WhatAFacesPictureLeavesShowsTheFaceBefore) {
  constexpr std::uint32_t kSide = 64;
  PanoramaPlace place;
  place.skyFade = true;
  place.horizon = {250, 200, 120};
  place.hills = 20;
  place.hill = {60, 120, 40};
  // The top-left `width` x `height` pixels of face k.
  const auto picture = [&](std::uint32_t k, std::uint32_t width, std::uint32_t height) {
    const std::vector<std::uint8_t> face = RenderPanoramaFace(place, k, kSide);
    std::vector<std::uint8_t> part;
    for (std::uint32_t y = 0; y < height; ++y) {
      const auto row = face.begin() + std::ptrdiff_t(y * kSide * 3);
      part.insert(part.end(), row, row + std::ptrdiff_t(width * 3));
    }
    return JpegFace(part, width, height);
  };
  struct Short {
    std::uint32_t record;
    std::uint32_t width, height;  // of the picture; a whole one is cut half way
  };
  const struct {
    const char* what;
    std::vector<Short> faces;
    bool saidBroken;  // the JPEG reader's line
  } cases[] = {
      // The first face read (record 2) and the fourth (record 1).
      {"broken streams", {{2, kSide, kSide}, {1, kSide, kSide}}, true},
      {"smaller pictures", {{2, 40, 40}, {1, kSide, 24}, {5, 24, kSide}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Jp6File file;
    file.width = file.height = kSide;
    for (std::uint32_t k = 0; k < 6; ++k)
      file.faces[k].chunks = {{"JPG", picture(k, kSide, kSide)}};
    for (const Short& face : c.faces) {
      std::string& stream = file.faces[face.record].chunks[0].data;
      if (face.width == kSide && face.height == kSide) {
        stream.resize(stream.size() / 2);
      } else {
        stream = picture(face.record, face.width, face.height);
      }
    }
    WriteData("Pano\\B.jp6", BuildJp6(file));
    for (const CPixelFormat& format :
         {CPixelFormat(kPixelFormatR5G6B5), CPixelFormat(kPixelFormatA8R8G8B8)}) {
      SCOPED_TRACE(format.m_GreenMask);
      NewItemFor(format);
      WritePanorama("Pano\\P.jp6", kSide);
      ASSERT_TRUE(m_Item->Loadpanorama("Pano\\P.jp6"));  // the textures kept for the next load
      ClearLog();
      ASSERT_TRUE(m_Item->Loadpanorama("Pano\\B.jp6"));
      EXPECT_EQ(Log().find("Jpg ") != std::string::npos, c.saidBroken) << Log();
      CJP6Loader loader;
      ASSERT_TRUE(loader.CheckVersion("v2.00.00"));
      ASSERT_TRUE(loader.Open("Pano\\B.jp6"));
      CMemoryPixelBuffer one(kSide, kSide, CPixelFormat(kPixelFormatR8G8B8));
      std::memset(one.m_Pixels, 0, std::size_t(one.m_Pitch) * kSide * 3);
      CMemoryPixelBuffer expected(kSide, kSide, format);
      const Rgb24RowConverter convert = Rgb24ConverterFor(format);
      for (std::uint32_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(loader.ReadFace(one));
        convert(one.m_Pixels, expected.m_Pixels, kSide, kSide, expected.m_Pitch, 0);
        ExpectFaceRows(k, expected, kSide);
      }
      loader.Close();
    }
  }
}

// The threads that share the faces out are made by the first load, serve every load after it,
// and end with the statics.
TEST_F(WarpItemTest, LoadsKeepTheirHelperThreadsUntilTheStaticsEnd) {
  const auto threads = [] {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks));
  };
  const auto before = threads();
  MakeItem(48);
  const CDecodeHelpers* helpers = CWarpItem::Statics().m_DecodeHelpers.get();
  ASSERT_NE(helpers, nullptr);
  const auto count = std::ptrdiff_t(helpers->Count());
  EXPECT_EQ(count, std::clamp<std::ptrdiff_t>(std::thread::hardware_concurrency(), 1, 6) - 1);
  EXPECT_EQ(threads(), before + count);
  for (int load = 0; load < 3; ++load) {
    ASSERT_TRUE(m_Item->Loadpanorama("Pano\\P.jp6"));
    EXPECT_EQ(CWarpItem::Statics().m_DecodeHelpers.get(), helpers);
    EXPECT_EQ(threads(), before + count);
  }
  m_Item.reset();
  CWarpItem::ResetStatics();
  EXPECT_EQ(threads(), before);
}

TEST_F(WarpItemTest, HardwareFacesOf768LieIn1024Textures) {
  SetHardware(true);
  MakeItem(768);
  const CWarpStatics& s = CWarpItem::Statics();
  for (const CFaceTexture& face : s.m_Faces) {
    EXPECT_EQ(face.m_Surface.m_Width, 1024u);
    EXPECT_EQ(face.m_SoftTexture.m_Pixels, nullptr);
  }
}

// Mouse look: one table over the mouse position, the dead zone and the lock.
TEST_F(WarpItemTest, EdgePushTurnsAndSelectsTheCursors) {
  MakeItem();
  const struct {
    float x, y;
    std::int32_t cursor;
    float yawPerSecond;  // radians, positive to the right
  } cases[] = {
      {0.5f, 0.5f, 8, 0.0f},     {0.1f, 0.5f, 8, 0.0f},  // the edge is inside
      {0.0f, 0.5f, 7, -kPi / 2}, {0.05f, 0.5f, 7, -kPi / 4}, {1.0f, 0.5f, 3, kPi / 2},
      {0.0f, 0.0f, 0, -kPi / 2}, {0.5f, 0.0f, 1, 0.0f},      {1.0f, 0.0f, 2, kPi / 2},
      {1.0f, 1.0f, 4, kPi / 2},  {0.5f, 1.0f, 5, 0.0f},      {0.0f, 1.0f, 6, -kPi / 2},
  };
  for (const auto& c : cases) {
    CWarpItem::Statics().m_Control.SetOrientation(*RootFrame, CQuaternion());
    Step(c.x, c.y);
    EXPECT_EQ(m_Item->SelectedCursor(), c.cursor) << c.x << "," << c.y;
    EXPECT_NEAR(Yaw(), c.yawPerSecond * 0.1f, 1e-4f) << c.x << "," << c.y;
  }
}

TEST_F(WarpItemTest, OutsideTheCameraScreenNothingTurnsAndNoCursorShows) {
  MakeItem();
  CWarpItem::SetCameraScreen(0.2f, 0.8f, 0.2f, 0.8f);
  Step(0.0f, 0.5f);
  EXPECT_EQ(m_Item->SelectedCursor(), -1);
  EXPECT_NEAR(Yaw(), 0.0f, 1e-6f);
}

TEST_F(WarpItemTest, LockStopsTurnCursorAndRoll) {
  MakeItem();
  CWarpItem::LockCamera(true);
  CWarpItem::StartRool(0.5f, 1000.0f);
  for (const float x : {0.0f, 0.5f}) {
    Step(x, 0.5f);
    EXPECT_EQ(m_Item->SelectedCursor(), -1);
    EXPECT_NEAR(Yaw(), 0.0f, 1e-6f);
    const C3DVector up = C3DMatrix(CWarpItem::Statics().m_Control.GetOrientation(*RootFrame))
                             .Transform(C3DVector(0, 1, 0));
    EXPECT_NEAR(up.y, 1.0f, 1e-6f);  // no roll
  }
}

TEST_F(WarpItemTest, ADeadZoneStartingAtZeroGivesNoTurn) {
  MakeItem();
  CWarpItem::SetCameraDeadScreen(0.0f, 0.9f, 0.1f, 0.9f);
  Step(1.0f, 0.5f);
  EXPECT_EQ(m_Item->SelectedCursor(), 3);
  EXPECT_NEAR(Yaw(), 0.0f, 1e-6f);
}

TEST_F(WarpItemTest, CentredMouseTurnsByItsMovementAndIsRecentred) {
  MakeItem();
  CWarpItem::SetCenterView(true);
  MouseDelta = {400, 0};  // half a screen: one radian
  Step(0.5f, 0.5f);
  EXPECT_EQ(m_Item->SelectedCursor(), 8);
  EXPECT_NEAR(Yaw(), 1.0f, 1e-4f);
  EXPECT_EQ(MousePosition.x, 400);
  EXPECT_EQ(MousePosition.y, 300);
}

TEST_F(WarpItemTest, PitchIsLimitedToTheVerticalBothWays) {
  MakeItem();
  CWarpItem::SetCenterView(true);
  for (const std::int32_t delta : {600, -600, 330, -330}) {  // two radians, then 1.1
    CWarpItem::Statics().m_Control.SetOrientation(*RootFrame, CQuaternion());
    MouseDelta = {0, delta};
    Step(0.5f, 0.5f);
    const C3DVector up = C3DMatrix(CWarpItem::Statics().m_Control.GetOrientation(*RootFrame))
                             .Transform(C3DVector(0, 1, 0));
    EXPECT_NEAR(up.y, std::abs(delta) == 600 ? 0.0f : std::cos(1.1f), 1e-4f) << delta;
  }
}

TEST_F(WarpItemTest, WithoutInteractionTheCentreCursorShows) {
  MakeItem();
  m_Core->ShowCursor(false);
  Step(0.0f, 0.5f);
  EXPECT_EQ(m_Item->SelectedCursor(), 8);
  EXPECT_NEAR(Yaw(), 0.0f, 1e-6f);
}

TEST_F(WarpItemTest, StaticOperations) {
  CWarpStatics& s = CWarpItem::Statics();
  CWarpItem::LockWarp();
  EXPECT_EQ(s.m_DeadScreen, (CWarpScreenRect{0, 1, 0, 1}));
  CWarpItem::SetCameraDeadScreen(0.2f, 0.8f, 0.2f, 0.8f);
  CWarpItem::UnlockWarp();
  EXPECT_EQ(s.m_DeadScreen, (CWarpScreenRect{0.2f, 0.8f, 0.2f, 0.8f}));

  const struct {
    std::int32_t time;
    bool accepted;
    std::int32_t divisor;
  } times[] = {{0, false, 1000}, {-1, false, 1000}, {3, true, 0}, {6000, true, 1000}};
  for (const auto& t : times) {
    ClearLog();
    EXPECT_EQ(CWarpItem::SetSmoothViewTime(t.time), t.accepted);
    EXPECT_EQ(s.m_SmoothDivisor, t.divisor) << t.time;
    EXPECT_EQ(Log().empty(), t.accepted);
  }

  CWarpItem::StartShake(0.1f, 500.0f);
  CWarpItem::StartShake(0.3f, 900.0f);
  EXPECT_FLOAT_EQ(s.m_ShakeAmplitude, 0.1f);
  CWarpItem::SetPosPlayer(0.5f, 0.55f);
  const float centreY = s.m_Camera.m_CenterY;
  CWarpItem::StopShake();
  EXPECT_FLOAT_EQ(s.m_PlayerY, 0.5f);
  EXPECT_FLOAT_EQ(s.m_Camera.m_CenterY, centreY);

  CWarpItem::StartRool(0.4f, 100.0f);
  CWarpItem::StartRool(0.9f, 100.0f);
  EXPECT_FLOAT_EQ(s.m_RollMaximum, 0.4f);
  s.m_RollAngle = 0.3f;
  s.m_Control.Rotate(s.m_Control, CQuaternion(C3DMatrix(C3DVector(0, 0, 1), 0.3f)));
  CWarpItem::StopRool();
  CWarpItem::StopRool();  // turns back once only
  const C3DVector up =
      C3DMatrix(s.m_Control.GetOrientation(*RootFrame)).Transform(C3DVector(0, 1, 0));
  EXPECT_NEAR(up.y, 1.0f, 1e-5f);

  CWarpItem::StartSpaceMovement(3);
  CWarpItem::StartSpaceMovement(5);
  EXPECT_EQ(s.m_SpaceDivisor, 3);
  CWarpItem::StopSpaceMovement();
  EXPECT_FALSE(s.m_SpaceMovement);
  CWarpItem::StartMouseDelay(200);
  EXPECT_TRUE(s.m_MouseDelay);
  CWarpItem::StopMouseDelay();
  EXPECT_FALSE(s.m_MouseDelay);
}

TEST_F(WarpItemTest, SmoothViewEasesAndEnds) {
  MakeItem();
  CWarpView view;
  view.m_Orientation = CQuaternion(C3DMatrix(C3DVector(0, 1, 0), 1.0f));
  m_Item->GoToView(view, true);
  EXPECT_TRUE(m_Item->IsMoving());
  MousePosition = {400, 300};
  m_Item->Update(m_Time);  // first update: no time has passed
  // The first step starts at cos(1.5707985), just below 0: the start orientation.
  EXPECT_NEAR(Yaw(), 0.0f, 1e-4f);
  m_Item->Update(m_Time + 500);
  EXPECT_NEAR(Yaw(), std::cos(0.5f * 1.5707985f), 1e-3f);
  EXPECT_TRUE(m_Item->IsMoving());
  m_Item->Update(m_Time + 1000);
  EXPECT_FALSE(m_Item->IsMoving());
  EXPECT_NEAR(Yaw(), 1.0f, 1e-4f);

  view.m_Orientation = CQuaternion(C3DMatrix(C3DVector(0, 1, 0), -0.5f));
  m_Item->GoToView(view, false);
  EXPECT_FALSE(m_Item->IsMoving());
  EXPECT_NEAR(Yaw(), -0.5f, 1e-4f);
  const CQuaternion shown = CWarpItem::Statics().m_Camera.m_Frame.GetOrientation(*RootFrame);
  EXPECT_NEAR(std::atan2(C3DMatrix(shown).Transform(C3DVector(0, 0, 1)).x,
                         C3DMatrix(shown).Transform(C3DVector(0, 0, 1)).z),
              -0.5f, 1e-4f);
}

TEST_F(WarpItemTest, DrawShowsTheSkyAboveAndTheGroundBelow) {
  MakeItem(64);
  m_Item->Draw();
  BackBuffer.Lock(0);
  const std::uint8_t* top = BackBuffer.PixelAddress(400, 5);
  const std::uint8_t* bottom = BackBuffer.PixelAddress(400, 594);
  EXPECT_NEAR(top[0], 50, 24);
  EXPECT_NEAR(top[2], 200, 24);
  EXPECT_NEAR(bottom[1], 160, 24);
  BackBuffer.Unlock();
}

TEST_F(WarpItemTest, NothingIsAllocatedInUpdateAndDraw) {
  MakeItem(64);
  CWarpItem::StartRool(0.2f, 1000.0f);
  CWarpItem::StartShake(0.1f, 1000.0f);
  CWarpItem::StartSpaceMovement(4);
  CWarpView view;
  m_Item->GoToView(view, true);
  Step(0.0f, 0.0f);
  m_Item->Draw();
  g_Allocations = 0;
  g_CountAllocations = true;
  for (const float x : {0.0f, 0.5f, 1.0f}) {
    Step(x, 0.3f);
    m_Item->Draw();
  }
  g_CountAllocations = false;
  EXPECT_EQ(g_Allocations.load(), 0);
}

// Another panorama item's Reset deletes the shared renderer and cube camera: only the draw waits
// for them, while the view turns, its effects run and a smooth view ends with its event.
TEST_F(WarpItemTest, OnlyTheDrawWaitsForTheSharedRenderer) {
  MakeItem(64);
  m_Item->SetScriptId(RecordingScript());
  m_Item->SetNotify(true, 0);
  ASSERT_TRUE(CWarpItem::SetSmoothViewTime(60));  // ten milliseconds
  CWarpItem::StartShake(0.1f, 1000.0f);
  CWarpItem other;
  other.Reset();
  ASSERT_EQ(CWarpItem::Statics().m_Warp, nullptr);
  ASSERT_EQ(CWarpItem::Statics().m_CubeCamera, nullptr);
  m_Item->GoToView(CWarpView{}, true);
  Step(0.0f, 0.5f);  // the first update: no time has passed
  Step(0.0f, 0.5f);
  m_Core->Scripts().DispatchActionNotify();
  EXPECT_EQ(Seen(), "pano SetCursor 7;pano SmoothView 1;pano SetCursor 7;");
  EXPECT_FALSE(m_Item->IsMoving());
  EXPECT_NEAR(Yaw(), -kPi / 2 * 0.1f, 1e-4f);
  EXPECT_NEAR(CWarpItem::Statics().m_PlayerY, 0.51f, 1e-5f);

  BackBuffer.Lock(0);
  std::memset(BackBuffer.PixelAddress(400, 5), 0, 4);
  BackBuffer.Unlock();
  m_Item->Draw();
  BackBuffer.Lock(0);
  EXPECT_EQ(BackBuffer.PixelAddress(400, 5)[2], 0);  // nothing drawn
  BackBuffer.Unlock();
}

}  // namespace

namespace {

// The 3D-device way: one scene, linear filters, a triangle list per face drawn.
TEST_F(WarpItemTest, HardwareDrawIsOneSceneOnTheDevice) {
  auto device = std::make_shared<render3dtest::RecordingDevice>();
  CDirect3DDevice::Set(device);
  SetHardware(true);
  MakeItem(64);
  device->m_Calls.clear();
  m_Item->Draw();
  CDirect3DDevice::Set(nullptr);
  ASSERT_FALSE(device->m_Calls.empty());
  EXPECT_EQ(device->m_Calls.front(), "S0.16=2");
  EXPECT_EQ(std::count(device->m_Calls.begin(), device->m_Calls.end(), "Begin"), 1);
  EXPECT_EQ(device->m_Calls.back(), "End");
  EXPECT_EQ(device->m_Draws.size(), 5u);  // the face behind is skipped
  EXPECT_EQ(CWarpItem::Statics().m_Batch.Count(), 0u);
}

}  // namespace

namespace {

// A scripted item asks its script for the cursor and reports the end of a smooth movement.
TEST_F(WarpItemTest, AScriptedItemSendsSetCursorAndSmoothView) {
  MakeItem();
  m_Item->SetScriptId(RecordingScript());
  m_Item->SetNotify(true, 0);
  ASSERT_TRUE(CWarpItem::SetSmoothViewTime(60));  // ten milliseconds
  m_Item->GoToView(CWarpView{}, true);
  Step(0.0f, 0.5f);  // the first update: no time has passed
  m_Core->Scripts().DispatchActionNotify();
  EXPECT_EQ(Seen(), "pano SetCursor 7;");
  EXPECT_TRUE(m_Item->IsMoving());
  Step(0.0f, 0.5f);
  m_Core->Scripts().DispatchActionNotify();
  EXPECT_EQ(Seen(), "pano SmoothView 1;pano SetCursor 7;");
  EXPECT_FALSE(m_Item->IsMoving());
}

}  // namespace
