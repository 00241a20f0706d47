// Face-block save and restore: the walk order of marked runs, the growth of the save buffer and a
// buffer that cannot grow, and faces narrower than the regions' 1024 pixels.
#include "world/face_blocks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <vector>

#include "framework/log.h"
#include "support/debug_capture.h"

namespace {

class FaceBlocksTest : public testing::Test {
 protected:
  // Six faces of `side` pixels, each byte its own pattern; regions sized like the panorama's.
  void MakeFaces(std::uint32_t side, std::uint32_t bits) {
    const CPixelFormat format(bits == 16 ? kPixelFormatR5G6B5 : kPixelFormatA8R8G8B8);
    for (std::size_t f = 0; f < m_Storage.size(); ++f) {
      m_Storage[f] = std::make_unique<CMemoryPixelBuffer>(side, side, format);
      m_Faces[f] = m_Storage[f].get();
      const std::size_t size = std::size_t(side) * side * (bits / 8);
      for (std::size_t i = 0; i < size; ++i) m_Storage[f]->m_Pixels[i] = std::uint8_t(i * 7 + f);
      m_Regions[f].Resize(1024, 1024);
    }
  }
  std::vector<std::uint8_t> Bytes(std::size_t face) const {
    const CPixelBuffer& b = *m_Faces[face];
    const std::uint8_t* p = b.m_Pixels;
    return {p, p + std::size_t(b.m_Width) * b.m_Height * b.BytesPerPixel()};
  }
  std::vector<std::uint8_t> Saved() const {
    return {m_Buffer.Data(), m_Buffer.Data() + m_Buffer.Saved()};
  }
  // Every byte of every face rubbed out, as sprites would paint.
  void PaintOver() {
    for (auto& face : m_Storage) {
      std::memset(face->m_Pixels, 0xEE,
                  std::size_t(face->m_Width) * face->m_Height * face->BytesPerPixel());
    }
  }

  std::array<std::unique_ptr<CMemoryPixelBuffer>, 6> m_Storage;
  std::array<CPixelBuffer*, 6> m_Faces{};
  std::array<CSpanRegion, 6> m_Regions;
  CFaceBlockBuffer m_Buffer;
};

TEST_F(FaceBlocksTest, NothingMarkedSizesTheBufferOnlyAndRestoresNothing) {
  MakeFaces(1024, 16);
  const auto before = Bytes(0);
  RestoreFaceBlocks(m_Buffer, m_Faces, m_Regions);  // before any save: nothing at all
  SaveFaceBlocks(m_Buffer, m_Faces, m_Regions);
  EXPECT_EQ(m_Buffer.Capacity(), 4096u);
  EXPECT_EQ(m_Buffer.Saved(), 0u);
  PaintOver();
  RestoreFaceBlocks(m_Buffer, m_Faces, m_Regions);
  EXPECT_NE(Bytes(0), before);
}

// Bits of one row's mask and the pixel runs they save, in buffer order (16-bit face).
TEST_F(FaceBlocksTest, RunsOfARowComeFromBitZeroUpwards) {
  struct Case {
    std::uint32_t left, right;              // inclusive pixel columns marked
    std::vector<std::pair<int, int>> runs;  // first pixel, pixel count, in buffer order
  };
  const Case cases[] = {
      {0, 15, {{0, 16}}},          // bit 63 alone
      {1008, 1023, {{1008, 16}}},  // bit 0 alone
      {0, 47, {{0, 48}}},          // three blocks, one run
  };
  for (const Case& c : cases) {
    MakeFaces(1024, 16);
    m_Regions[2].AddRect(CPixelRect(std::int32_t(c.left), 5, std::int32_t(c.right), 5));
    SaveFaceBlocks(m_Buffer, m_Faces, m_Regions);
    std::vector<std::uint8_t> expected;
    const std::uint8_t* row = m_Faces[2]->m_Pixels + 5 * 1024 * 2;
    for (auto [first, count] : c.runs)
      expected.insert(expected.end(), row + first * 2, row + (first + count) * 2);
    EXPECT_EQ(Saved(), expected) << c.left;
  }
}

TEST_F(FaceBlocksTest, TheRightmostBlockComesFirstThenTheLeftmost) {
  MakeFaces(1024, 16);
  m_Regions[0].AddRect(CPixelRect(0, 9, 15, 9));
  m_Regions[0].AddRect(CPixelRect(1008, 9, 1023, 9));
  SaveFaceBlocks(m_Buffer, m_Faces, m_Regions);
  ASSERT_EQ(m_Buffer.Saved(), 64u);
  const std::uint8_t* row = m_Faces[0]->m_Pixels + 9 * 1024 * 2;
  EXPECT_EQ(std::memcmp(m_Buffer.Data(), row + 1008 * 2, 32), 0);
  EXPECT_EQ(std::memcmp(m_Buffer.Data() + 32, row, 32), 0);
}

TEST_F(FaceBlocksTest, TheBufferGrowsInWholeStepsAndNeverShrinks) {
  MakeFaces(1024, 32);
  // 5000 bytes: 1250 pixels of 32 bits, two rows of 640 pixels (40 blocks).
  m_Regions[1].AddRect(CPixelRect(0, 0, 639, 1));
  SaveFaceBlocks(m_Buffer, m_Faces, m_Regions);
  EXPECT_EQ(m_Buffer.Saved(), 5120u);
  EXPECT_EQ(m_Buffer.Capacity(), 8192u);
  m_Regions[1].Clear();
  m_Regions[1].AddRect(CPixelRect(0, 0, 15, 0));
  SaveFaceBlocks(m_Buffer, m_Faces, m_Regions);
  EXPECT_EQ(m_Buffer.Saved(), 64u);
  EXPECT_EQ(m_Buffer.Capacity(), 8192u);
}

// The faces end the frame as they began it, whatever was painted over them, for every face size
// the data sets give; marks beyond a face's size save and restore nothing outside it.
TEST_F(FaceBlocksTest, RestoreGivesBackTheFacesOfEverySize) {
  for (std::uint32_t side : {512u, 768u, 1024u}) {
    for (std::uint32_t bits : {16u, 32u}) {
      SCOPED_TRACE(testing::Message() << side << " " << bits);
      MakeFaces(side, bits);
      std::array<std::vector<std::uint8_t>, 6> before;
      for (std::size_t f = 0; f < 6; ++f) before[f] = Bytes(f);
      m_Regions[0].AddRect(CPixelRect(100, 100, 399, 299));
      m_Regions[3].AddRect(CPixelRect(500, 700, 1023, 1023));  // beyond 512 and 768
      m_Regions[5].AddRect(CPixelRect(0, 0, 1023, 0));
      SaveFaceBlocks(m_Buffer, m_Faces, m_Regions);
      PaintOver();
      // What the marks cover comes back; the rest stays painted.
      RestoreFaceBlocks(m_Buffer, m_Faces, m_Regions);
      const std::size_t bytes = bits / 8;
      const std::uint8_t* face0 = m_Faces[0]->m_Pixels;
      EXPECT_EQ(std::memcmp(face0 + (200 * side + 100) * bytes,
                            before[0].data() + (200 * side + 100) * bytes, 300 * bytes),
                0);
      EXPECT_EQ(face0[0], 0xEE);
      EXPECT_EQ(std::memcmp(m_Faces[5]->m_Pixels, before[5].data(), side * bytes), 0);
      if (side == 512) {
        EXPECT_EQ(Bytes(3), std::vector<std::uint8_t>(before[3].size(), 0xEE));
      }
    }
  }
}

// A buffer whose memory runs out: the save logs once, keeps what it took before the failure, and
// the restore writes back exactly those bytes and nothing of the runs that were not saved.
TEST_F(FaceBlocksTest, ASaveThatCannotGrowItsBufferLogsAndSavesNoMore) {
  MakeFaces(768, 32);
  std::array<std::vector<std::uint8_t>, 6> before;
  for (std::size_t f = 0; f < 6; ++f) before[f] = Bytes(f);
  // Room for the first 4096-byte step and no more: the second run (face 4) needs a larger block.
  alignas(std::max_align_t) static std::uint8_t arena[6000];
  std::pmr::monotonic_buffer_resource memory(arena, sizeof arena, std::pmr::null_memory_resource());
  CFaceBlockBuffer buffer(&memory);
  m_Regions[1].AddRect(CPixelRect(0, 0, 255, 0));    // 1024 bytes, fits
  m_Regions[4].AddRect(CPixelRect(0, 10, 767, 19));  // 10 rows of 3072 bytes
  testsupport::DebugCapture log;
  ResetLog();
  SetLogSwitch(true);
  SaveFaceBlocks(buffer, m_Faces, m_Regions);
  SetLogSwitch(false);
  EXPECT_EQ(log.text(), "Erreur( SaveFaceBlocks ) : Erreur allocation tampon de sauvegarde !\n");
  EXPECT_EQ(buffer.Capacity(), 4096u);
  // The first face's run and the first row of face 4: 1024 + 3072 bytes fill the step exactly.
  EXPECT_EQ(buffer.Saved(), 4096u);
  PaintOver();
  RestoreFaceBlocks(buffer, m_Faces, m_Regions);
  EXPECT_EQ(std::memcmp(m_Faces[1]->m_Pixels, before[1].data(), 1024), 0);
  EXPECT_EQ(std::memcmp(m_Faces[4]->m_Pixels + 10 * 768 * 4, before[4].data() + 10 * 768 * 4, 3072),
            0);
  // Row 11 was never saved, so nothing is written there.
  const std::uint8_t* row11 = m_Faces[4]->m_Pixels + 11 * 768 * 4;
  EXPECT_EQ(std::vector<std::uint8_t>(row11, row11 + 3072), std::vector<std::uint8_t>(3072, 0xEE));
}

}  // namespace
