/*
 * Tests CSoftTexture, which keeps a whole mip chain in one owned block. SelectMipLevel moves
 * m_Width, m_Height, m_Pitch and m_Pixels to a smaller level. ResetMipLevel restores the level
 * that was selected before. A negative pitch makes m_Pixels start at the block's last row.
 * ChainStart stays on the block's 64-byte-aligned start.
 */
#include "render3d/soft_texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace {

const CPixelFormat k32(kPixelFormatA8R8G8B8);
const CPixelFormat k16(kPixelFormatR5G6B5);

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(SoftTexture, EmptyHasNothing) {
  CSoftTexture t;
  EXPECT_EQ(t.m_Pixels, nullptr);
  EXPECT_EQ(t.ChainStart(), nullptr);
  EXPECT_EQ(t.m_Flags, 0u);
  EXPECT_EQ(t.m_Memory.m_Pixels, nullptr);
}

TEST(SoftTexture, ThreeLevelsSelectAndReset) {
  CSoftTexture t(256, 256, k32, 0, 3);
  // Each level halves both sides, so the chain is 256·256·4 = 262144, 128·128·4 = 65536 and
  // 64·64·4 = 16384 bytes.
  EXPECT_EQ(CSoftTexture::ChainBytes(t.m_Pitch, 32, 256, 3), 262144u + 65536u + 16384u);
  EXPECT_EQ(t.m_Flags, PixelBufferFlag::kOwnsStorage);
  EXPECT_EQ(t.m_Pitch, 256);
  ASSERT_NE(t.ChainStart(), nullptr);
  EXPECT_EQ(t.m_Pixels, t.ChainStart());

  t.SelectMipLevel(1);
  EXPECT_EQ(t.m_Width, 128u);
  EXPECT_EQ(t.m_Height, 128u);
  EXPECT_EQ(t.m_Pitch, 128);
  // Level 1 begins right after level 0's 262144 bytes.
  EXPECT_EQ(t.m_Pixels, t.ChainStart() + 262144);
  t.ResetMipLevel();
  EXPECT_EQ(t.m_Width, 256u);
  EXPECT_EQ(t.m_Height, 256u);
  EXPECT_EQ(t.m_Pitch, 256);
  EXPECT_EQ(t.m_Pixels, t.ChainStart());

  // The last level is writable to its last byte (the sanitiser watches the block's end).
  t.SelectMipLevel(2);
  EXPECT_EQ(t.m_Pixels, t.ChainStart() + 262144 + 65536);
  // Byte 3 of pixel (63, 63) is offset 63·256 + 63·4 + 3 = 16383, the last of level 2's 16384
  // bytes.
  t.PixelAddress(63, 63)[3] = 0xff;
  t.ResetMipLevel();
}

TEST(SoftTexture, NestedSelectionReturnsToTheLevelBefore) {
  CSoftTexture t(64, 32, k16, 0, 3);
  t.SelectMipLevel(1);
  // The second selection divides the selected level's size again.
  t.SelectMipLevel(2);
  // The first selection gives 32×16, and selecting 2 from there divides by four again, giving 8×4.
  EXPECT_EQ(t.m_Width, 8u);
  EXPECT_EQ(t.m_Height, 4u);
  t.ResetMipLevel();
  EXPECT_EQ(t.m_Width, 32u);
  EXPECT_EQ(t.m_Height, 16u);
  EXPECT_EQ(t.m_Pitch, 32);
  // The reset returns to level 1, which starts after level 0's 64·32·2 = 4096 bytes.
  EXPECT_EQ(t.m_Pixels, t.ChainStart() + 64 * 32 * 2);
}

TEST(SoftTexture, LevelPastTheChainIsTheLast) {
  CSoftTexture t(16, 16, k16, 0, 2);
  // With only two levels, 9 clamps to level 1, which is 8 wide and starts after 16·16·2 = 512
  // bytes.
  t.SelectMipLevel(9);
  EXPECT_EQ(t.m_Width, 8u);
  EXPECT_EQ(t.m_Pixels, t.ChainStart() + 16 * 16 * 2);
}

TEST(SoftTexture, OneLevelBottomUp) {
  CSoftTexture t(640, 480, k16, -640, 1);
  EXPECT_EQ(t.m_Pitch, -640);
  // With pitch -640, row 0 is the block's last row, 640·2·479 bytes in.
  EXPECT_EQ(t.m_Pixels, t.ChainStart() + 640 * 2 * 479);
  // Row 479 on screen is the chain's first row.
  EXPECT_EQ(t.PixelAddress(0, 479), t.ChainStart());

  t.SelectMipLevel(1);  // one level: nothing moves
  EXPECT_EQ(t.m_Width, 640u);
  EXPECT_EQ(t.m_Pitch, -640);
  EXPECT_EQ(t.m_Pixels, t.ChainStart() + 640 * 2 * 479);
  t.ResetMipLevel();
  EXPECT_EQ(t.m_Pitch, -640);
  EXPECT_EQ(t.m_Pixels, t.ChainStart() + 640 * 2 * 479);
}

TEST(SoftTexture, LockByLevelIsSelection) {
  CSoftTexture t(32, 32, k32, 0, 2);
  {
    // A lock without a level keeps level 0, and the lock's destructor unlocks.
    CPixelBufferLock lock(t, PixelBufferFlag::kLockedDestination);
    EXPECT_EQ(t.m_Pixels, t.ChainStart());
  }
  EXPECT_FALSE(t.IsLocked());
  t.Lock(1);
  EXPECT_EQ(t.m_Width, 16u);
  t.Unlock();
  EXPECT_EQ(t.m_Width, 32u);
}

TEST(SoftTexture, DestroyThenCreate) {
  CSoftTexture t(100, 50, k32, 0, 1);
  // The member buffer is filled so the test can check that Destroy releases it as well.
  t.m_Memory.Create(8, 8, k16);
  t.Destroy();
  EXPECT_EQ(t.m_Pixels, nullptr);
  EXPECT_EQ(t.m_Pitch, 0);
  EXPECT_EQ(t.m_Flags, 0u);
  EXPECT_EQ(t.ChainStart(), nullptr);
  EXPECT_EQ(t.m_Memory.m_Pixels, nullptr);

  // The pitch of 24 exceeds the width of 20, and (19, 9) is the last pixel of the last row.
  t.Create(20, 10, k16, 24, 1);
  EXPECT_EQ(t.m_Width, 20u);
  EXPECT_EQ(t.m_Pitch, 24);
  EXPECT_EQ(t.m_Flags, PixelBufferFlag::kOwnsStorage);
  EXPECT_EQ(t.m_Pixels, t.ChainStart());
  t.PixelAddress(19, 9)[1] = 1;
}

TEST(SoftTexture, CreateKeepsTheMemberBuffer) {
  CSoftTexture t(4, 4, k32, 0, 1);
  t.m_Memory.Create(8, 8, k16);
  const auto* kept = t.m_Memory.m_Pixels;
  t.Create(8, 8, k32, 0, 1);
  // Unlike Destroy, Create leaves m_Memory's block untouched.
  EXPECT_EQ(t.m_Memory.m_Pixels, kept);
}

TEST(SoftTexture, ChainStartsOn64Bytes) {
  const struct {
    std::uint32_t width, height, levels;
    std::int32_t pitch;
  } cases[] = {{1, 1, 1, 0}, {3, 7, 1, 0}, {17, 5, 2, 0}, {640, 480, 1, -640}, {33, 9, 1, 40}};
  for (const auto& c : cases) {
    for (int i = 0; i < 4; ++i) {  // several blocks, so the allocator's own alignment varies
      CSoftTexture t(c.width, c.height, k16, c.pitch, c.levels);
      EXPECT_EQ(Address(t.ChainStart()) % 64, 0u) << c.width << "x" << c.height;
    }
  }
}

TEST(SoftTexture, ImpossibleSizeThrows) {
  // Sizes whose byte count cannot be held throw rather than allocating a short block.
  EXPECT_THROW(CSoftTexture(0x7fffffff, 0xffffffff, k32, 0, 1), std::bad_alloc);
  CSoftTexture t(4, 4, k32, 0, 1);
  EXPECT_THROW(t.Create(0x7fffffff, 0xffffffff, k32, -0x7fffffff, 1), std::bad_alloc);
  // A zero third argument gives zero bytes, even with the huge negative pitch.
  EXPECT_EQ(CSoftTexture::ChainBytes(-0x7fffffff, 32, 0, 1), 0u);
}

}  // namespace
