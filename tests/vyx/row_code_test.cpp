// The row coding, byte for byte, as the sprite writer produces it and the library reads it.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "vyx/run_data.h"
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
  const std::uint32_t codeOffset = ReadLe32(reinterpret_cast<const std::uint8_t*>(rows.data()) + 4);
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

// Every cell of both prefix tables, as literal code bytes: a run of 1 and of 2 pixels and the
// longest run, or the end of row. The values are written out here, not taken from the tables.
TEST(RowCodeTest, EveryPrefixCellCodesToItsBytes) {
  using vyx::Coding;
  using vyx::RunKind;
  constexpr RunKind kStart = RunKind::kEnd;  // the state at the row start
  struct Cell {
    Coding coding;
    RunKind previous, next;
    int one, two, longest, longestByte;  // longest 0: the end of row, coded by `one`
  };
  const Cell cells[] = {
      {Coding::kPlain, kStart, RunKind::kSkip, 0x01, 0x03, 128, 0xFF},
      {Coding::kPlain, kStart, RunKind::kCopy, 0x02, 0x06, 64, 0xFE},
      {Coding::kPlain, kStart, RunKind::kEnd, 0x00, 0, 0, 0},
      {Coding::kPlain, RunKind::kSkip, RunKind::kSkip, 0x00, 0x02, 128, 0xFE},
      {Coding::kPlain, RunKind::kSkip, RunKind::kCopy, 0x01, 0x03, 128, 0xFF},
      {Coding::kPlain, RunKind::kCopy, RunKind::kSkip, 0x02, 0x06, 64, 0xFE},
      {Coding::kPlain, RunKind::kCopy, RunKind::kCopy, 0x01, 0x03, 128, 0xFF},
      {Coding::kPlain, RunKind::kCopy, RunKind::kEnd, 0x00, 0, 0, 0},

      {Coding::kFive, kStart, RunKind::kSkip, 0x01, 0x03, 128, 0xFF},
      {Coding::kFive, kStart, RunKind::kCopy, 0x04, 0x0C, 32, 0xFC},
      {Coding::kFive, kStart, RunKind::kBlend, 0x02, 0x0A, 32, 0xFA},
      {Coding::kFive, kStart, RunKind::kShade, 0x06, 0x0E, 32, 0xFE},
      {Coding::kFive, kStart, RunKind::kEnd, 0x00, 0, 0, 0},
      {Coding::kFive, RunKind::kSkip, RunKind::kSkip, 0x04, 0x0C, 32, 0xFC},
      {Coding::kFive, RunKind::kSkip, RunKind::kCopy, 0x00, 0x08, 32, 0xF8},
      {Coding::kFive, RunKind::kSkip, RunKind::kBlend, 0x01, 0x03, 128, 0xFF},
      {Coding::kFive, RunKind::kSkip, RunKind::kShade, 0x02, 0x06, 64, 0xFE},
      {Coding::kFive, RunKind::kCopy, RunKind::kSkip, 0x04, 0x0C, 32, 0xFC},
      {Coding::kFive, RunKind::kCopy, RunKind::kCopy, 0x06, 0x0E, 32, 0xFE},
      {Coding::kFive, RunKind::kCopy, RunKind::kBlend, 0x01, 0x03, 128, 0xFF},
      {Coding::kFive, RunKind::kCopy, RunKind::kShade, 0x02, 0x0A, 32, 0xFA},
      {Coding::kFive, RunKind::kCopy, RunKind::kEnd, 0x00, 0, 0, 0},
      {Coding::kFive, RunKind::kBlend, RunKind::kSkip, 0x01, 0x05, 64, 0xFD},
      {Coding::kFive, RunKind::kBlend, RunKind::kCopy, 0x03, 0x07, 64, 0xFF},
      {Coding::kFive, RunKind::kBlend, RunKind::kBlend, 0x04, 0x0C, 32, 0xFC},
      {Coding::kFive, RunKind::kBlend, RunKind::kShade, 0x00, 0x08, 32, 0xF8},
      {Coding::kFive, RunKind::kBlend, RunKind::kEnd, 0x02, 0, 0, 0},
      {Coding::kFive, RunKind::kShade, RunKind::kSkip, 0x03, 0x07, 64, 0xFF},
      {Coding::kFive, RunKind::kShade, RunKind::kCopy, 0x00, 0x08, 32, 0xF8},
      {Coding::kFive, RunKind::kShade, RunKind::kBlend, 0x01, 0x05, 64, 0xFD},
      {Coding::kFive, RunKind::kShade, RunKind::kShade, 0x04, 0x0C, 32, 0xFC},
      {Coding::kFive, RunKind::kShade, RunKind::kEnd, 0x02, 0, 0, 0},
  };
  for (const Cell& c : cells) {
    const auto& decode = vyx::DecodeTableOf(c.coding)[static_cast<int>(c.previous)];
    auto decoded = [&](int byte) {
      const vyx::RunCode run = decode[static_cast<std::size_t>(byte)];
      return std::pair<int, int>(static_cast<int>(run.kind), run.length);
    };
    const std::string what = "coding " + std::to_string(static_cast<int>(c.coding)) + " after " +
                             std::to_string(static_cast<int>(c.previous)) + " then " +
                             std::to_string(static_cast<int>(c.next));
    if (c.longest == 0) {
      EXPECT_EQ(vyx::EncodeRun(c.coding, c.previous, c.next, 0), c.one) << what;
      EXPECT_EQ(decoded(c.one), std::pair(0, 0)) << what;
      continue;
    }
    const int next = static_cast<int>(c.next);
    EXPECT_EQ(vyx::EncodeRun(c.coding, c.previous, c.next, 1), c.one) << what;
    EXPECT_EQ(vyx::EncodeRun(c.coding, c.previous, c.next, 2), c.two) << what;
    EXPECT_EQ(vyx::MaxRunLength(c.coding, c.previous, c.next), c.longest) << what;
    EXPECT_EQ(vyx::EncodeRun(c.coding, c.previous, c.next, c.longest), c.longestByte) << what;
    EXPECT_EQ(decoded(c.one), std::pair(next, 1)) << what;
    EXPECT_EQ(decoded(c.two), std::pair(next, 2)) << what;
    EXPECT_EQ(decoded(c.longestByte), std::pair(next, c.longest)) << what;
  }
  // A row never ends right after a skip: no byte decodes to the end there.
  for (const Coding coding : {Coding::kPlain, Coding::kFive}) {
    EXPECT_EQ(vyx::PrefixesOf(coding)[1][0].bits, 0);
    for (const vyx::RunCode& run : vyx::DecodeTableOf(coding)[1]) {
      EXPECT_NE(run.kind, RunKind::kEnd);
    }
  }
}

// What each run kind carries, as the writer lays it out: one table steps over it when rows are
// checked, converted, hit-tested and drawn.
TEST(RowCodeTest, TheRunDataTableMatchesWhatTheWriterLaysOut) {
  using vyx::FrameKind;
  using vyx::RowLayout;
  using vyx::RunKind;
  struct Frame {
    FrameKind kind;
    std::uint32_t flags;
  };
  const Frame frames[] = {{FrameKind::kPlain, 0},
                          {FrameKind::kAlpha, flag::kAlpha},
                          {FrameKind::kShadow, flag::kAlpha | flag::kShadow}};
  struct Run {
    RunKind kind;
    CVyxRun run;  // of three pixels
  };
  const Run runs[] = {{RunKind::kSkip, CVyxRun::Skip(3)},
                      {RunKind::kCopy, CVyxRun::Copy({1, 2, 3})},
                      {RunKind::kBlend, CVyxRun::Blend({4, 5, 6}, {1, 2, 3})},
                      {RunKind::kShade, CVyxRun::Shade(3, 7)}};
  for (const RowLayout layout : {RowLayout::kOneStream, RowLayout::kTwoStreams}) {
    const std::uint32_t pixels =
        layout == RowLayout::kOneStream ? kinds::kIndex32 : kinds::kPixels32Body;
    for (const Frame& frame : frames) {
      for (const Run& r : runs) {
        if (frame.kind == FrameKind::kPlain && r.kind != RunKind::kSkip &&
            r.kind != RunKind::kCopy) {
          continue;
        }
        // The run, then one copied pixel so that a skip is not the row's transparent tail.
        const std::string rows =
            BuildVyxRows(pixels | frame.flags, CVyxFrame::Of(4, {{r.run, CVyxRun::Copy({1})}}));
        const vyx::RunData data = vyx::RunDataOf(layout, frame.kind, r.kind);
        const vyx::RunData copy = vyx::RunDataOf(layout, frame.kind, RunKind::kCopy);
        const std::size_t codes = 1 + data.InCodes(3) + 1 + copy.InCodes(1) + 1;
        const std::string row = rows.substr(4);
        SCOPED_TRACE("layout " + std::to_string(static_cast<int>(layout)) + " frame " +
                     std::to_string(static_cast<int>(frame.kind)) + " run " +
                     std::to_string(static_cast<int>(r.kind)));
        if (layout == RowLayout::kOneStream) {
          EXPECT_EQ(row.size(), codes);
          EXPECT_EQ(data.cellsPerPixel, 0);
        } else {
          const std::uint32_t codeOffset =
              ReadLe32(reinterpret_cast<const std::uint8_t*>(row.data()));
          EXPECT_EQ(codeOffset, 4 + 4 * (3 * data.cellsPerPixel + copy.cellsPerPixel));
          EXPECT_EQ(row.size() - codeOffset, codes);
        }
      }
    }
  }
}

}  // namespace
