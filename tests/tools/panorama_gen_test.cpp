// The panorama generator's textured surfaces: floors and walls are planes around the eye, so
// their joints are straight lines on every face, as the warp will show them; and the statements
// that describe them are read or refused by line.
#include "tools/panorama_gen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kSide = 192;

// The face whose centre looks along `axis` (0 x, 1 y, 2 z) in the direction of `sign`.
std::uint32_t FaceLookingAlong(int axis, float sign) {
  for (std::uint32_t face = 0; face < 6; ++face) {
    if (PanoramaTexelDirection(face, kSide, kSide / 2, kSide / 2)[axis] * sign > 0.9f) return face;
  }
  ADD_FAILURE() << "no face looks along axis " << axis;
  return 0;
}

// Whether each texel of a face is a dark joint rather than a light tile or brick.
std::vector<bool> Joints(const PanoramaPlace& place, std::uint32_t face) {
  const std::vector<std::uint8_t> bgr = RenderPanoramaFace(place, face, kSide);
  std::vector<bool> joints(kSide * kSide);
  for (std::size_t i = 0; i < joints.size(); ++i) {
    // Only a texel all joint: one that a joint's edge crosses is lighter than this.
    joints[i] = bgr[i * 3] + bgr[i * 3 + 1] + bgr[i * 3 + 2] < 3 * 40;
  }
  return joints;
}

// A straight horizontal joint fills its row and a vertical one its column: every row and column
// is almost all joint or mostly not, never a slanted or curved line's share.
void ExpectStraightJoints(const std::vector<bool>& joints, std::uint32_t from, std::uint32_t to) {
  int fullRows = 0, fullColumns = 0;
  for (const bool rows : {true, false}) {
    for (std::uint32_t line = from; line < to; ++line) {
      int count = 0;
      for (std::uint32_t k = from; k < to; ++k) {
        count += joints[rows ? line * kSide + k : k * kSide + line];
      }
      const double share = double(count) / (to - from);
      EXPECT_TRUE(share < 0.4 || share > 0.9)
          << (rows ? "row " : "column ") << line << ": " << share;
      if (share > 0.9) ++(rows ? fullRows : fullColumns);
    }
  }
  EXPECT_GE(fullRows, 2);
  EXPECT_GE(fullColumns, 2);
}

TEST(PanoramaGenTest, WallAndFloorJointsAreStraightOnTheFaces) {
  PanoramaPlace place;
  std::string error;
  ASSERT_TRUE(
      ParsePanoramaPlace("walls tiles 0.4 1 200 200 200 20 20 20\n"
                         "floor tiles 0.5 200 200 200 20 20 20\n",
                         place, error))
      << error;
  // The wall ahead between the floor and the top of the walls, the floor straight below.
  const std::uint32_t ahead = FaceLookingAlong(2, 1);
  ExpectStraightJoints(Joints(place, ahead), kSide / 4, kSide * 3 / 4);
  const std::uint32_t below = FaceLookingAlong(1, 1);
  ExpectStraightJoints(Joints(place, below), kSide / 8, kSide * 7 / 8);
}

TEST(PanoramaGenTest, MarkersStayOnTopOfSurfacesAndSkiesStayPlainWithoutThem) {
  PanoramaPlace place;
  std::string error;
  ASSERT_TRUE(ParsePanoramaPlace("sky 10 20 30\nground 40 50 60\n", place, error)) << error;
  const std::uint32_t ahead = FaceLookingAlong(2, 1);
  const std::vector<std::uint8_t> plain = RenderPanoramaFace(place, ahead, kSide);
  const std::size_t top = (2 * kSide + kSide / 2) * 3, bottom = ((kSide - 3) * kSide + 5) * 3;
  EXPECT_EQ((std::vector<int>{plain[top], plain[top + 1], plain[top + 2]}),
            (std::vector<int>{30, 20, 10}));
  EXPECT_EQ((std::vector<int>{plain[bottom], plain[bottom + 1], plain[bottom + 2]}),
            (std::vector<int>{60, 50, 40}));

  ASSERT_TRUE(
      ParsePanoramaPlace("walls bricks 0.25 3 150 95 70 200 190 170\n"
                         "marker 0 0 20 1 2 3\n",
                         place, error))
      << error;
  const std::vector<std::uint8_t> marked = RenderPanoramaFace(place, ahead, kSide);
  const std::size_t centre = (kSide / 2 * kSide + kSide / 2) * 3;
  EXPECT_EQ((std::vector<int>{marked[centre], marked[centre + 1], marked[centre + 2]}),
            (std::vector<int>{3, 2, 1}));
}

TEST(PanoramaGenTest, BadSurfaceStatementsNameTheirLine) {
  const char* const bad[] = {
      "floor marble 1 1 2 3 4 5 6\n",            // no such pattern
      "walls bricks 0.2 0 1 2 3 4 5 6\n",        // no distance
      "walls bricks 0.2 1 2 3 4 5 6\n",          // a colour short
      "floor tiles 1 1 2 3\n",                   // no joint colour
      "clouds 65 255 255 255\n",                 // too many
      "hills 50 1 2 3\n",                        // too high
      "skyfade 1 2\n",                           // half a colour
      "walls planks 0.4 2 1 2 3 4 5 6 extra\n",  // more than the statement holds
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    PanoramaPlace place;
    std::string error;
    EXPECT_FALSE(ParsePanoramaPlace(std::string("sky 1 2 3\n") + text, place, error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

}  // namespace
