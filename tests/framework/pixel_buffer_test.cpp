/*
 * Tests the pixel buffer base, its memory-owning subclass and the scoped lock. Init and Create
 * store size, pitch, levels and flags, and the memory buffer allocates zeroed rows that Release
 * and Detach drop again. CPixelBufferLock takes its bit only when the buffer carries no lock bit,
 * and it unlocks once, through Release or its destructor. A RecordingBuffer logs each Lock and
 * Unlock call with the flags at that moment, so the tests compare exact call sequences.
 */
#include "framework/pixel_buffer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "recording_buffer.h"

namespace {

using namespace PixelBufferFlag;

TEST(PixelBuffer, InitTakesThePitchOnlyForOneLevel) {
  const struct {
    std::int32_t pitch;
    std::uint32_t levels;
    std::int32_t expected;
  } cases[] = {{0, 1, 30}, {48, 1, 48}, {48, 2, 30}, {0, 8, 30}, {-30, 1, -30}};
  for (const auto& c : cases) {
    CMemoryPixelBuffer buffer;
    buffer.Init(30, 20, CPixelFormat(kPixelFormatR5G6B5), c.pitch, 0x123, c.levels);
    EXPECT_EQ(buffer.m_Pitch, c.expected) << c.pitch << " " << c.levels;
    EXPECT_EQ(buffer.m_Width, 30u);
    EXPECT_EQ(buffer.m_Height, 20u);
    EXPECT_EQ(buffer.m_Levels, c.levels);
    EXPECT_EQ(buffer.m_Flags, 0x123u);
    // Init allocates nothing; only the memory buffer's constructor or Create does.
    EXPECT_EQ(buffer.m_Pixels, nullptr);
  }
}

TEST(PixelBuffer, DetachForgetsPixelsPitchAndFlags) {
  CMemoryPixelBuffer buffer(4, 4, CPixelFormat(kPixelFormatX8R8G8B8));
  ASSERT_NE(buffer.m_Pixels, nullptr);
  buffer.Detach();
  EXPECT_EQ(buffer.m_Pixels, nullptr);
  EXPECT_EQ(buffer.m_Pitch, 0);
  EXPECT_EQ(buffer.m_Flags, 0u);
  EXPECT_EQ(buffer.m_Width, 4u);  // the size stays
}

TEST(MemoryPixelBuffer, OwnsZeroedPixelsUntilReleased) {
  // Pitch counts pixels, not bytes. With 3 bytes per pixel, pitch 5 and 2 rows, 30 bytes are
  // zeroed, and pixel (2, 1) lies (1 × 5 + 2) × 3 = 21 bytes in.
  CMemoryPixelBuffer buffer(3, 2, CPixelFormat(kPixelFormatR8G8B8), 5);
  EXPECT_EQ(buffer.m_Flags, kOwnsStorage);
  EXPECT_EQ(buffer.m_Pitch, 5);
  EXPECT_EQ(buffer.m_Levels, 1u);
  for (int i = 0; i < 5 * 3 * 2; ++i) EXPECT_EQ(buffer.m_Pixels[i], 0);
  EXPECT_EQ(buffer.PixelAddress(2, 1), buffer.m_Pixels + (5 + 2) * 3);
  buffer.Release();
  EXPECT_EQ(buffer.m_Pixels, nullptr);
  EXPECT_EQ(buffer.m_Flags, 0u);

  buffer.Create(4, 4, CPixelFormat(kPixelFormatR5G6B5), 2);  // a pitch below the width
  // The pitch of 2 is raised to the width 4. Bounds includes its last row and column, so a 4 × 4
  // buffer ends at (3, 3).
  EXPECT_EQ(buffer.m_Pitch, 4);
  EXPECT_EQ(buffer.Bounds(), CPixelRect(0, 0, 3, 3));
}

TEST(PixelBufferLock, LocksOnlyWhatNobodyHolds) {
  const struct {
    const char* what;
    std::uint32_t before;
    std::uint32_t bit;
    std::vector<std::string> calls;
  } cases[] = {
      {"unlocked, written", 0x5, kLockedDestination, {"lock 0 flags 20000005", "unlock flags 5"}},
      {"unlocked, read",
       kOwnsStorage,
       kLockedSource,
       {"lock 0 flags 50000000", "unlock flags 40000000"}},
      {"held for writing", kLockedDestination, kLockedSource, {}},
      {"held for reading", kLockedSource, kLockedDestination, {}},
      {"held for a long sequence", kLockedLong | kLockedDestination, kLockedDestination, {}},
  };
  for (const auto& c : cases) {
    testsupport::RecordingBuffer buffer;
    buffer.m_Flags = c.before;
    {
      // Flags recorded with Lock already hold the new bit, and flags recorded with Unlock no
      // longer do. Any lock bit already present means no call at all, while other bits such as
      // kOwnsStorage pass through.
      CPixelBufferLock lock(buffer, c.bit);
      lock.Release();
      lock.Release();  // once only
    }
    // Two Release calls and the destructor still produce a single Unlock.
    EXPECT_EQ(buffer.calls, c.calls) << c.what;
    // With no calls the flags stay as given; otherwise the bits outside kUnlockMask are cleared.
    EXPECT_EQ(buffer.m_Flags, c.calls.empty() ? c.before : c.before & kUnlockMask) << c.what;
  }
}

TEST(PixelBufferLock, LeavingTheScopeUnlocks) {
  testsupport::RecordingBuffer buffer;
  try {
    // The destructor unlocks while the exception unwinds.
    CPixelBufferLock lock(buffer, kLockedDestination);
    throw std::runtime_error("drawing failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(buffer.calls, (std::vector<std::string>{"lock 0 flags 20000000", "unlock flags 0"}));
  EXPECT_FALSE(buffer.IsLocked());
}

TEST(PixelBufferLock, AFailedLockLeavesNoLockBit) {
  testsupport::RecordingBuffer buffer;
  buffer.failLock = true;
  EXPECT_THROW(CPixelBufferLock(buffer, kLockedSource), std::runtime_error);
  // Lock is recorded but throws, and the bit set for it is taken back, so no Unlock follows.
  EXPECT_FALSE(buffer.IsLocked());
  EXPECT_EQ(buffer.calls, (std::vector<std::string>{"lock 0 flags 10000000"}));
}

TEST(PixelBufferLock, AFailedUnlockIsReportedUnlessAnotherFailureIsOnItsWay) {
  testsupport::RecordingBuffer buffer;
  buffer.failUnlock = true;
  // An explicit Release lets the Unlock failure out as an exception, yet the lock bit is still
  // cleared.
  EXPECT_THROW(
      {
        CPixelBufferLock lock(buffer, kLockedDestination);
        lock.Release();
      },
      std::runtime_error);
  EXPECT_FALSE(buffer.IsLocked());

  try {
    // Here the destructor runs during unwinding, where a second exception would end the program.
    // So the Unlock failure is not raised, and the logic_error is the one caught.
    CPixelBufferLock lock(buffer, kLockedDestination);
    throw std::logic_error("first failure");
  } catch (const std::logic_error&) {
    // the unlock failure was dropped in favour of the first one
  }
}

}  // namespace
