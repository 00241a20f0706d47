// The row coding, byte for byte, as the sprite writer produces it and the library reads it.
#include <gtest/gtest.h>

#include <string>

#include "vyx_test_support.h"

namespace {

using namespace vyxtest;
namespace flag = vyx::flag;

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// The code stream of the only row of a two-stream frame.
std::string CodesOfOneRow(std::uint32_t flags, const CVyxRow& row, int width) {
  const std::string rows = BuildVyxRows(flags, CVyxFrame::Of(width, {row}));
  const std::uint32_t codeOffset =
      vyx::LoadU32(reinterpret_cast<const std::uint8_t*>(rows.data()) + 4);
  return rows.substr(4 + codeOffset);
}

TEST(RowCodeTest, PlainRowWithTrailingTransparentPixels) {
  // Width 6: two transparent, three opaque, one transparent (not coded).
  const std::string rows = BuildVyxRows(
      kinds::kIndex32,
      CVyxFrame::Of(6, {{CVyxRun::Skip(2), CVyxRun::Copy({7, 8, 9}), CVyxRun::Skip(1)}}));
  EXPECT_EQ(rows, Bytes({0, 0, 0, 0, 0x03, 0x05, 7, 8, 9, 0x00}));
}

TEST(RowCodeTest, LongRunsSplitByTheLengthTheirPrefixLeaves) {
  // 200 opaque pixels at the start of an alpha row: 32 from the row start (k 3), then copies
  // after a copy (k 3, v 6) of at most 32.
  const std::string codes = CodesOfOneRow(kinds::kPixels32Body | flag::kAlpha,
                                          {CVyxRun::Copy(std::vector<std::uint32_t>(200, 1))}, 200);
  EXPECT_EQ(codes, Bytes({0xFC, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0x3E, 0x00}));
  // Plain rows: 64 from the row start (k 2), then 128 after a copy (k 1).
  const std::string plain =
      CodesOfOneRow(kinds::kPixels32Body, {CVyxRun::Copy(std::vector<std::uint32_t>(256, 1))}, 256);
  EXPECT_EQ(plain, Bytes({0xFE, 0xFF, 0x7F, 0x00}));
}

TEST(RowCodeTest, ShadeRunOfAnAlphaFrame) {
  EXPECT_EQ(CodesOfOneRow(kinds::kPixels16Body | flag::kAlpha, {CVyxRun::Shade(5, 12)}, 5),
            Bytes({0x26, 12, 0x02}));
  // In a shadow body the shade run carries no level.
  EXPECT_EQ(CodesOfOneRow(kinds::kPixels16Body | flag::kAlpha | flag::kShadow,
                          {CVyxRun::Shade(5, 12)}, 5),
            Bytes({0x26, 0x02}));
}

TEST(RowCodeTest, EveryTransitionOfTheFiveKindCodingRoundTrips) {
  // Each kind after each kind: rows that the library decodes back into the same pixels.
  InitMode(2);
  using Make = CVyxRun (*)();
  const Make makes[] = {
      [] { return CVyxRun::Skip(2); },
      [] {
        return CVyxRun::Copy({1, 1});
      },
      [] {
        return CVyxRun::Blend({31, 31}, {2, 2});
      },
      [] { return CVyxRun::Shade(2, 31); },
  };
  const std::uint32_t expected[] = {0x00C0FFEE, 0x00ABCDEF, 0x00123456,
                                    0};  // skip keeps, shade 31 blackens
  for (int first = 0; first < 4; ++first) {
    for (int second = 0; second < 4; ++second) {
      const CVyxRow row = {makes[first](), makes[second](), CVyxRun::Copy({1})};
      const std::vector<std::uint8_t> body = Loaded(
          {kinds::kIndex32 | flag::kAlpha, {0, 0x00ABCDEF, 0x00123456}, {CVyxFrame::Of(5, {row})}});
      Canvas<std::uint32_t> canvas(5, 1, 0x00C0FFEE);
      ASSERT_EQ(Vyx_Aff(body.data(), canvas.Whole(), 0, 0, 0), VYX_OK);
      EXPECT_EQ(canvas.Row(0),
                (std::vector<std::uint32_t>{expected[first], expected[first], expected[second],
                                            expected[second], 0x00ABCDEF}))
          << first << " then " << second;
    }
  }
}

}  // namespace
