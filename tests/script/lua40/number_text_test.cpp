// Numbers written as 4.0 writes them: the text of "%.16g", byte for byte, whichever way it is
// made.
#include "script/lua40/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

std::string Written(double value) {
  char text[lua40::kNumberTextSize];
  const std::size_t length = lua40::WriteNumberText(value, text);
  EXPECT_EQ(length, std::strlen(text)) << value;
  return text;
}

std::string Printed(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.16g", value);
  return text;
}

TEST(Lua40NumberText, EveryShapeIsWrittenAsTheCLibraryWritesIt) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  static const struct {
    double value;
    const char* text;
  } kCases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {7, "7"},
      {-42, "-42"},
      {9007199254740992.0, "9007199254740992"},  // 2^53
      {9999999999999998.0, "9999999999999998"},  // the largest even integer below 1e16
      {1e15, "1000000000000000"},
      {1e16, "1e+16"},
      {1e15 + 0.5, "1000000000000000"},  // a half, to the even digit
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.3333333333333333"},
      {-2.0 / 3, "-0.6666666666666666"},
      {0.125, "0.125"},
      {255.0 / 256, "0.99609375"},
      {-1234567.125, "-1234567.125"},
      {123456789012345.25, "123456789012345.2"},  // an exact tie, to the even digit
      {123456789012345.75, "123456789012345.8"},
      {9.9999999999999995, "10"},  // rounds up to the next power of ten
      {99999999999999.99, "99999999999999.98"},
      {1e-4, "0.0001"},
      {std::nextafter(1e-4, 0.0), "9.999999999999999e-05"},
      {1e-5, "1e-05"},
      {1e300, "1e+300"},
      {5e-324, "4.940656458412465e-324"},
      {kInf, "inf"},
      {-kInf, "-inf"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Written(c.value), c.text) << c.text;
    EXPECT_EQ(Printed(c.value), c.text) << c.text;  // the table itself is the C library's
  }
  EXPECT_EQ(Written(std::nan("")), Printed(std::nan("")));
}

// Short decimals, every scale of the written range and beyond, the neighbours of the powers of
// ten and of the halves, and any bits at all.
TEST(Lua40NumberText, AgreesWithTheCLibraryOverManyValues) {
  std::mt19937_64 random(40);
  int mismatches = 0;
  const auto check = [&](double value) {
    if (Written(value) != Printed(value) && ++mismatches <= 10) {
      ADD_FAILURE() << Printed(value) << " written " << Written(value);
    }
  };
  for (int i = 0; i < 40000; ++i) {
    const auto whole = static_cast<std::int64_t>(random() % 20000001) - 10000000;
    check(static_cast<double>(whole) / std::pow(10.0, static_cast<int>(random() % 10)));
    const double unit = std::ldexp(static_cast<double>(random() >> 11), -53);  // [0, 1)
    const double scale = std::pow(10.0, static_cast<int>(random() % 28) - 8);
    check(unit * scale);
    check(-unit * scale);
    check(std::nextafter(scale, 0.0));
    check(std::nextafter(scale, 1e300));
    check((std::floor(unit * 1e15) + 0.5) / std::pow(10.0, static_cast<int>(random() % 16)));
    const std::uint64_t bits = random();
    double any = 0;
    std::memcpy(&any, &bits, sizeof any);
    check(any);
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
