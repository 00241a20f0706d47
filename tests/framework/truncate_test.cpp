/*
 * Checks TruncateToInt32 on float and double arguments. Values in range are cut toward zero.
 * Anything at or beyond ±2^31, infinite or NaN gives the int32 minimum. Each table row runs twice,
 * once as a float and once as a double, so a row holds only where both types agree.
 */
#include "framework/truncate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The int32 minimum is also the exact truncation of -2^31, so the -2^31 row passes whichever way
// that value is classed.
constexpr std::int32_t kIndefinite = std::numeric_limits<std::int32_t>::min();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct TruncateCase {
  double value;
  std::int32_t wanted;
};

TEST(TruncateToInt32, TowardZeroInRangeAndIndefiniteOutside) {
  const TruncateCase cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {2.9, 2},
      {-2.9, -2},
      {0.999, 0},
      {-0.999, 0},
      {2147483520.0, 2147483520},    // the largest float below 2^31
      {-2147483648.0, kIndefinite},  // -2^31 itself is in range
      {2147483648.0, kIndefinite},   // 2^31: one beyond
      {-2147483904.0, kIndefinite},  // the float below -2^31
      {1e20, kIndefinite},
      {-1e20, kIndefinite},
      {double(kInf), kIndefinite},
      {-double(kInf), kIndefinite},
      {std::nan(""), kIndefinite},
  };
  for (const TruncateCase& c : cases) {
    // Each row must be exact in float: 2147483520 is, and 2.9 becomes about 2.9000001, which still
    // truncates to 2.
    EXPECT_EQ(TruncateToInt32(static_cast<float>(c.value)), c.wanted) << "float " << c.value;
    EXPECT_EQ(TruncateToInt32(c.value), c.wanted) << "double " << c.value;
  }
}

TEST(TruncateToInt32, DoubleKeepsItsOwnRange) {
  // 2147483647.9 is below 2^31 as a double but rounds up to 2^31 as a float, so it can only be
  // tested as a double.
  EXPECT_EQ(TruncateToInt32(2147483647.9), 2147483647);
  // -2147483648.9 truncates to -2147483648, which equals kIndefinite whichever branch produces it.
  EXPECT_EQ(TruncateToInt32(-2147483648.9), kIndefinite);  // truncates to -2^31 anyway
  EXPECT_EQ(TruncateToInt32(-2147483647.5), -2147483647);
  // The static_assert requires TruncateToInt32 to be usable in a constant expression.
  static_assert(TruncateToInt32(-7.5f) == -7);
}

}  // namespace
