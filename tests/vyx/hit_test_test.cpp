// Pixel hit tests: copy and blend pixels hit, skip and shade pixels and the space after a row's
// end do not; both row layouts and all three codings.
#include <gtest/gtest.h>

#include <string>

#include "vyx_test_support.h"

namespace {

using namespace vyxtest;
namespace flag = vyx::flag;

// Row 0: skip 3, copy 2, end (width 7). Row 1: blend at level 0, shade at level 31, blend at
// level 31, skip 1, copy 1 (alpha and shadow frames only).
std::vector<CVyxRow> Rows(bool fiveKinds) {
  std::vector<CVyxRow> rows = {{CVyxRun::Skip(3), CVyxRun::Copy({1, 1})}};
  if (fiveKinds) {
    rows.push_back({CVyxRun::Blend({0}, {1}), CVyxRun::Shade(2, 31), CVyxRun::Blend({31}, {1}),
                    CVyxRun::Skip(1), CVyxRun::Copy({1})});
  } else {
    rows.push_back({CVyxRun::Copy({1}), CVyxRun::Skip(3), CVyxRun::Copy({1})});
  }
  return rows;
}

// Hits of rows 0 and 1 at columns 0 to 7.
const char* const kRow0 = "00011000";
const char* const kRow1Five = "10010100";
const char* const kRow1Plain = "10001000";

// (x, y) is passed to the flat entry; the hot spot lands on (atX, atY).
std::string Hits(const std::vector<std::uint8_t>& body, int row, bool grouped, int32_t x = 10,
                 int32_t y = 20, int32_t atX = 10, int32_t atY = 20) {
  std::string hits;
  for (int column = 0; column < 8; ++column) {
    // Hot spot (1, 2): frame pixel (c, r) is at (x - 1 + c, y - 2 + r).
    VyxPoint point{atX - 1 + column, atY - 2 + row};
    if (grouped) point = {column - 1, row - 2};
    const int32_t hit = grouped ? Spw_Collision(body.data(), &point, 0, 0)
                                : Vyx_Collision(body.data(), &point, x, y, 0);
    EXPECT_TRUE(hit == 0 || hit == 1);
    hits += hit ? '1' : '0';
  }
  return hits;
}

TEST(HitTest, EveryCodingAndLayout) {
  struct Case {
    std::uint32_t flags;
    bool fiveKinds;
  };
  const Case cases[] = {
      {kinds::kIndex32, false},
      {kinds::kPixels32Body, false},
      {kinds::kPixels16Body, false},
      {kinds::kIndex32 | flag::kAlpha, true},
      {kinds::kPixels32Body | flag::kAlpha, true},
      {kinds::kPixels16Body | flag::kAlpha, true},
      {kinds::kIndex16 | flag::kAlpha | flag::kShadow, true},
      {kinds::kPixels32Body | flag::kAlpha | flag::kShadow, true},
  };
  for (const Case& c : cases) {
    for (bool grouped : {false, true}) {
      for (bool compressed : {false, true}) {
        if (compressed && !grouped) continue;
        InitMode(0);
        CVyxBodyPlan plan{c.flags, {0, 0x00FFFFFF}, {}};
        const CVyxFrame frame = CVyxFrame::Of(7, Rows(c.fiveKinds), 1, 2);
        if (grouped) {
          plan.flags |= flag::kGrouped | (compressed ? flag::kCompressed : 0);
          plan.groups = {CVyxGroup{frame}};
        } else {
          plan.frames = {frame};
        }
        const std::vector<std::uint8_t> body = Loaded(plan);
        const std::string what = "flags " + std::to_string(plan.flags);
        if (grouped && (c.flags & flag::kPixels16)) {
          // Group frames of 16-bit pixels never hit.
          EXPECT_EQ(Hits(body, 0, true), "00000000") << what;
          continue;
        }
        EXPECT_EQ(Hits(body, 0, grouped), kRow0) << what;
        EXPECT_EQ(Hits(body, 1, grouped), c.fiveKinds ? kRow1Five : kRow1Plain) << what;
        EXPECT_EQ(Hits(body, -1, grouped), "00000000") << what;
        EXPECT_EQ(Hits(body, 2, grouped), "00000000") << what << ": row height is outside";
      }
    }
  }
}

TEST(HitTest, StoredPositionAndRefusals) {
  InitMode(2);
  CVyxFrame frame = CVyxFrame::Of(7, Rows(false), 1, 2);
  frame.storedX = 50;
  frame.storedY = 60;
  const std::vector<std::uint8_t> stored =
      Loaded({kinds::kIndex32 | flag::kStoredPosition, {}, {frame, std::nullopt}});
  EXPECT_EQ(Hits(stored, 0, false, VYX_STORED_POSITION, 0, 50, 60), kRow0);
  EXPECT_EQ(Hits(stored, 0, false, 50, 60, 50, 60), kRow0);
  VyxPoint point{52, 58};
  EXPECT_EQ(Vyx_Collision(stored.data(), &point, VYX_STORED_POSITION, 0, 0), 1);
  EXPECT_EQ(Vyx_Collision(stored.data(), &point, VYX_STORED_POSITION, 0, 1), 0) << "empty frame";
  EXPECT_EQ(Vyx_Collision(stored.data(), &point, VYX_STORED_POSITION, 0, 2), 0)
      << "frame equal to the count";
  EXPECT_EQ(Vyx_Collision(stored.data(), nullptr, VYX_STORED_POSITION, 0, 0), 0);
  EXPECT_EQ(Vyx_Collision(nullptr, &point, 0, 0, 0), 0);

  const std::vector<std::uint8_t> grouped = Loaded(
      {kinds::kIndex32 | flag::kGrouped, {}, {}, {CVyxGroup{CVyxFrame::Of(7, Rows(false), 1, 2)}}});
  VyxPoint origin{2, -2};  // frame pixel (3, 0)
  EXPECT_EQ(Spw_Collision(grouped.data(), &origin, 0, 0), 1);
  EXPECT_EQ(Spw_Collision(grouped.data(), &origin, 0, 1), 0) << "empty slot";
  EXPECT_EQ(Spw_Collision(grouped.data(), &origin, 0, 6), 0) << "slot past the six";
  EXPECT_EQ(Spw_Collision(grouped.data(), &origin, 1, 0), 0) << "missing group";
  EXPECT_EQ(Spw_Collision(stored.data(), &origin, 0, 0), 0) << "flat body";
  EXPECT_EQ(Vyx_Collision(grouped.data(), &origin, 0, 0, 0), 0) << "grouped body";
}

}  // namespace
