// Grouped bodies: conversion of their frames at load and after unpacking, the one-frame cache of
// compressed frames and what drops it.
#include <gtest/gtest.h>

#include <string>

#include "vyx_test_support.h"

namespace {

using namespace vyxtest;
namespace flag = vyx::flag;

// A w x h frame of one colour, hot spot at its top-left corner.
CVyxFrame Solid(int w, int h, std::uint32_t pixel) {
  return CVyxFrame::Of(
      w, std::vector<CVyxRow>(static_cast<std::size_t>(h),
                              CVyxRow{CVyxRun::Copy(std::vector<std::uint32_t>(w, pixel))}));
}

// The stream of a compressed slot inside a loaded grouped body.
std::uint8_t* StreamOf(std::vector<std::uint8_t>& body, int group, int slot) {
  std::uint8_t* table = body.data() + 8 + vyx::PaletteBytes(ReadLe32(body.data()));
  std::uint8_t* frames = table + ReadLe32(table + 4 * group);
  return frames + ReadLe32(frames + 4 * slot) + 8;
}

// Draws slot `slot` of group 0 at the origin of a w x h canvas; answers the result and the pixels.
template <class P>
std::pair<int32_t, std::vector<P>> Draw(const std::vector<std::uint8_t>& body, int w, int h,
                                        int slot, int group = 0) {
  Canvas<P> canvas(w, h, 0);
  const int32_t result = Spw_Aff(body.data(), canvas.Whole(), group, slot);
  EXPECT_TRUE(canvas.BorderIntact());
  std::vector<P> pixels;
  for (int y = 0; y < h; ++y) {
    const std::vector<P> row = canvas.Row(y);
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  return {result, pixels};
}

template <class P>
std::vector<P> Filled(int w, int h, P value) {
  return std::vector<P>(static_cast<std::size_t>(w * h), value);
}

TEST(GroupedConversionTest, FramesConvertInEveryMode) {
  struct Case {
    int mode;
    std::uint32_t pixels;
    std::uint32_t fileValue;
    std::uint32_t screen;
  };
  const Case cases[] = {
      {0, kinds::kPixels16Body, 0x7FFF, 0xFFDF},
      {1, kinds::kPixels16Body, 0x7FFF, 0x7FFF},
      {0, kinds::kPixels32Body, 0x00FF8040, 0xFC08},
      {1, kinds::kPixels32Body, 0x00FF8040, 0x7E08},
      {2, kinds::kPixels32Body, 0x00FF8040, 0x00FF8040},
  };
  for (const Case& c : cases) {
    for (std::uint32_t packing : {0u, flag::kCompressed}) {
      for (bool storedStreams : {false, true}) {
        if (storedStreams && !packing) continue;
        InitMode(c.mode);
        CVyxBodyPlan plan{
            c.pixels | flag::kAlpha | flag::kGrouped | packing,
            {},
            {},
            {CVyxGroup{Solid(3, 2, c.fileValue), std::nullopt, Solid(2, 2, c.fileValue)},
             CVyxGroup{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       Solid(4, 1, c.fileValue)}}};
        plan.storedStreams = storedStreams;
        const std::string file = BuildVyxFile("SPWZELK ", plan);
        std::vector<std::uint8_t> body;
        ASSERT_EQ(LoadFile(file, body, true), VYX_OK);
        if (packing) {
          EXPECT_EQ(std::string(body.begin(), body.end()), file.substr(8))
              << "compressed frames are converted only once unpacked";
        }
        const std::string what =
            "mode " + std::to_string(c.mode) + " flags " + std::to_string(plan.flags);
        const struct {
          int group, slot, w, h;
        } slots[] = {{0, 0, 3, 2}, {0, 2, 2, 2}, {1, 5, 4, 1}, {0, 0, 3, 2}};
        for (const auto& s : slots) {
          if (c.mode == 2) {
            const auto [result, pixels] = Draw<std::uint32_t>(body, s.w, s.h, s.slot, s.group);
            EXPECT_EQ(result, VYX_OK) << what;
            EXPECT_EQ(pixels, Filled<std::uint32_t>(s.w, s.h, c.screen)) << what;
          } else {
            const auto [result, pixels] = Draw<std::uint16_t>(body, s.w, s.h, s.slot, s.group);
            EXPECT_EQ(result, VYX_OK) << what;
            EXPECT_EQ(pixels, Filled<std::uint16_t>(s.w, s.h, static_cast<std::uint16_t>(c.screen)))
                << what;
          }
        }
      }
    }
  }
}

class FrameCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMode(0);
    m_Body = Loaded({kinds::kPixels16Body | flag::kGrouped | flag::kCompressed,
                     {},
                     {},
                     {CVyxGroup{Solid(40, 30, 0x7C00), Solid(3, 3, 0x001F)},
                      CVyxGroup{Solid(40, 30, 0x03E0)}}});
  }

  // Breaks a slot's stream in the body: its first token word becomes the end token.
  void Break(int group, int slot) { WriteLe32(StreamOf(m_Body, group, slot) + 4, 0); }

  bool DrawsRed(int slot = 0) {
    const auto [result, pixels] = Draw<std::uint16_t>(m_Body, 40, 30, slot);
    return result == VYX_OK && pixels == Filled<std::uint16_t>(40, 30, 0xF800);
  }

  std::vector<std::uint8_t> m_Body;
};

TEST_F(FrameCacheTest, TheSameFrameIsUnpackedOnce) {
  ASSERT_TRUE(DrawsRed());
  Break(0, 0);
  EXPECT_TRUE(DrawsRed()) << "served from the cache";
  // Another frame replaces the cached one; the broken stream is read again and refused.
  EXPECT_EQ((Draw<std::uint16_t>(m_Body, 3, 3, 1).first), VYX_OK);
  const auto [result, pixels] = Draw<std::uint16_t>(m_Body, 40, 30, 0);
  EXPECT_EQ(result, VYX_ERR_SPRITE_TYPE);
  EXPECT_EQ(pixels, Filled<std::uint16_t>(40, 30, 0)) << "nothing drawn";
}

TEST_F(FrameCacheTest, AnotherGroupsFrameIsUnpackedOnItsOwn) {
  ASSERT_TRUE(DrawsRed());
  Break(1, 0);
  // Group 1 slot 0 is another record even though its slot index is the same.
  EXPECT_EQ((Draw<std::uint16_t>(m_Body, 40, 30, 0, 1).first), VYX_ERR_SPRITE_TYPE);
}

TEST_F(FrameCacheTest, HitTestsShareTheCache) {
  // 32-bit pixels: group frames of 16-bit pixels never hit.
  m_Body = Loaded({kinds::kPixels32Body | flag::kGrouped | flag::kCompressed,
                   {},
                   {},
                   {CVyxGroup{Solid(40, 30, 0x00FF0000)}}});
  VyxPoint inside{5, 5};
  ASSERT_EQ(Spw_Collision(m_Body.data(), &inside, 0, 0), 1);
  Break(0, 0);
  EXPECT_TRUE(DrawsRed()) << "unpacked and converted by the hit test";
  EXPECT_EQ(Spw_Collision(m_Body.data(), &inside, 0, 0), 1);
}

TEST_F(FrameCacheTest, FlushReleaseAndInitDropIt) {
  using Drop = void (*)();
  const Drop drops[] = {
      [] { Spw_FlushComp(); },
      [] { InitMode(0); },
      [] {
        Vyx_Release();
        InitMode(0);
      },
  };
  for (Drop drop : drops) {
    SetUp();
    ASSERT_TRUE(DrawsRed());
    Break(0, 0);
    drop();
    EXPECT_FALSE(DrawsRed());
  }
}

TEST_F(FrameCacheTest, LargeThenSmallThenLargeFrames) {
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(DrawsRed());
    const auto [result, pixels] = Draw<std::uint16_t>(m_Body, 3, 3, 1);
    EXPECT_EQ(result, VYX_OK);
    EXPECT_EQ(pixels, Filled<std::uint16_t>(3, 3, 0x001F));
  }
  const auto [result, pixels] = Draw<std::uint16_t>(m_Body, 40, 30, 0, 1);
  EXPECT_EQ(pixels, Filled<std::uint16_t>(40, 30, 0x07C0));
}

TEST_F(FrameCacheTest, ABodyOfOtherFlagsInTheSameMemoryIsNotServedTheCachedFrame) {
  // A load into memory whose frame is cached, without a flush first: a frame unpacked for other
  // flags has another row layout and must not be read with the new body's.
  const std::string index = BuildVyxFile(
      "SPWZELK ", {flag::kRows | flag::kIndexStream | flag::kGrouped | flag::kCompressed,
                   {},
                   {},
                   {CVyxGroup{Solid(40, 30, 1)}}});
  const std::string pixels =
      BuildVyxFile("SPWZELK ", {kinds::kPixels32Body | flag::kGrouped | flag::kCompressed,
                                {},
                                {},
                                {CVyxGroup{Solid(40, 30, 0x00FF0000)}}});
  Files().Add("index", index);
  Files().Add("pixels", pixels);
  Files().Install();
  std::vector<std::uint8_t> body(std::max(index.size(), pixels.size()) - 8);
  VyxPoint inside{5, 5};
  ASSERT_EQ(Spw_Load("index", body.data()), VYX_OK);
  ASSERT_EQ(Spw_Collision(body.data(), &inside, 0, 0), 1);
  ASSERT_EQ(Spw_Load("pixels", body.data()), VYX_OK);
  EXPECT_EQ(Spw_Collision(body.data(), &inside, 0, 0), 1);
  const auto [result, drawn] = Draw<std::uint16_t>(body, 40, 30, 0);
  EXPECT_EQ(result, VYX_OK);
  EXPECT_EQ(drawn, Filled<std::uint16_t>(40, 30, 0xF800));
}

TEST_F(FrameCacheTest, WithoutACodecNothingUnpacks) {
  Vyx_Release();  // releases the codec; loading later still checks streams with its own
  const auto [result, pixels] = Draw<std::uint16_t>(m_Body, 40, 30, 0);
  EXPECT_EQ(result, VYX_ERR_SPRITE_TYPE);
  EXPECT_EQ(pixels, Filled<std::uint16_t>(40, 30, 0));
  std::vector<std::uint8_t> body;
  EXPECT_EQ(
      LoadFile(BuildVyxFile("SPWZELK ", {kinds::kPixels16Body | flag::kGrouped | flag::kCompressed,
                                         {},
                                         {},
                                         {CVyxGroup{Solid(2, 2, 1)}}}),
               body, true),
      VYX_OK);
  InitMode(0);
}

}  // namespace
