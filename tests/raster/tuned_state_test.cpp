// The tuned families' shared arithmetic: the tail tables, the approximate reciprocal and the
// saturating conversion.
#include "raster/tuned_state.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Entry n holds n - 1 in both lanes and, for n > 1, its reciprocal; entry 5 holds 4 and 0.25.
// Entry 1 is a run of one pixel, whose length and step are both 0, so the reciprocal check starts
// at n = 2.
TEST(TailTables, EntryNHoldsNMinusOneAndItsReciprocal) {
  EXPECT_EQ(TailLengthTable[1].low, 0.0f);
  EXPECT_EQ(TailReciprocalTable[1].low, 0.0f);  // a run of one pixel steps by 0
  for (int n = 1; n < kTailTableSize; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(TailLengthTable[n].low, float(n - 1));
    EXPECT_EQ(TailLengthTable[n].high, TailLengthTable[n].low);
    EXPECT_EQ(TailReciprocalTable[n].high, TailReciprocalTable[n].low);
    if (n > 1) {
      EXPECT_EQ(TailReciprocalTable[n].low, 1.0f / float(n - 1));
    }
  }
  EXPECT_EQ(TailLengthTable[33].low, 32.0f);  // the longest last run of a span
}

TEST(ApproxReciprocal, FourteenSignificantBits) {
  for (float x : {1.0f, 3.0f, -7.0f, 0.1f, 1.0f / 3.0f, 1234.567f, 1e-20f, -3e30f, 2048.0f}) {
    SCOPED_TRACE(x);
    const float r = ApproxReciprocal(x);
    const float exact = 1.0f / x;
    // The bound is 2^-14 of the exact reciprocal, and the mask 0x3FF covers the low 10 of the
    // float's 23 fraction bits, so those must be clear.
    EXPECT_LE(std::abs(r - exact), std::abs(exact) * std::ldexp(1.0f, -14));
    // Only 13 fraction bits may be set.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(r) & 0x3FFu, 0u);
  }
  EXPECT_EQ(ApproxReciprocal(4.0f), 0.25f);  // powers of two are exact
  // A zero divisor gives an infinity with the sign of the zero, and NaN stays NaN.
  EXPECT_EQ(ApproxReciprocal(0.0f), std::numeric_limits<float>::infinity());
  EXPECT_EQ(ApproxReciprocal(-0.0f), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(ApproxReciprocal(std::numeric_limits<float>::quiet_NaN())));
}

TEST(TruncateSaturating, TowardZeroWithinTheLimits) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  const struct {
    float in;
    std::int32_t out;
  } cases[] = {{2.9f, 2},
               {-2.9f, -2},
               {0.0f, 0},
               {2147483520.0f, 2147483520},
               {2147483648.0f, kMax},
               {1e30f, kMax},
               {std::numeric_limits<float>::infinity(), kMax},
               {-2147483648.0f, kMin},
               {-1e30f, kMin},
               {-std::numeric_limits<float>::infinity(), kMin},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  // Truncation goes toward zero, 2.9 to 2 and -2.9 to -2; 2147483520 is the largest float below
  // 2^31 and converts exactly, while 2^31 and above clamp to the int32 maximum, values at or below
  // -2^31 clamp to the minimum, and NaN gives 0.
  for (const auto& c : cases) EXPECT_EQ(TruncateSaturating(c.in), c.out) << c.in;
}

}  // namespace
