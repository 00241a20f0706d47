#include "script/lua40/number_text.h"

#include <cmath>
#include <cstdint>

#include "platform/system/format_text.h"

namespace lua40 {
namespace {

// The powers of ten that a double holds exactly.
constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The decimal digits of `value`, written backwards ending before `end`; answers the first.
char* DigitsBefore(char* end, std::uint64_t value) {
  do {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return end;
}

// a * 10^k as the exact sum hi + lo (k <= 22: the power is exact, and the product's error is
// a double); answers whether that sum is below `bound`, a double.
struct Scaled {
  double hi;
  double lo;
  bool Below(double bound) const { return hi < bound || (hi == bound && lo < 0); }
};

Scaled Scale(double a, int k) {
  const double hi = a * kPowers[k];
  return {hi, std::fma(a, kPowers[k], -hi)};
}

// hi + lo rounded to an integer, a tie to the even one, as the C library rounds the exact value
// of a double to the digits it writes. hi >= 2^49: its fraction is a multiple of 1/8, so the
// fraction and half of one are exact, and the sign of a rounded sum of two doubles is the sign
// of the exact sum.
std::uint64_t RoundToInteger(const Scaled& x) {
  const double whole = std::floor(x.hi);
  const double fraction = x.hi - whole;
  auto n = static_cast<std::uint64_t>(whole);
  const double above = (fraction - 0.5) + x.lo;  // the exact value's distance past n + 1/2
  const double below = (fraction + 0.5) + x.lo;  // past n - 1/2
  if (above > 0 || (above == 0 && n % 2 == 1)) return n + 1;
  if (below < 0 || (below == 0 && n % 2 == 1)) return n - 1;
  return n;
}

// A fraction a (1e-4 <= a < 1e15, not an integer) with its 16 significant digits: the digits
// are those of a * 10^(15 - e) rounded, e the exponent of the rounded value.
std::size_t WriteFraction(double a, bool negative, char* out) {
  int e = static_cast<int>(std::floor(std::log10(a)));
  if (e > 14) e = 14;
  if (e < -4) e = -4;
  Scaled x = Scale(a, 15 - e);
  // log10 may miss by one next to a power of ten: the exact product decides.
  if (x.Below(1e15) && e > -4) {
    --e;
    x = Scale(a, 15 - e);
  } else if (!x.Below(1e16) && e < 14) {
    ++e;
    x = Scale(a, 15 - e);
  }
  std::uint64_t digits = RoundToInteger(x);
  if (digits == 10000000000000000ULL) {
    digits = 1000000000000000ULL;
    ++e;
  }
  char text[24];
  char* const end = text + sizeof text;
  DigitsBefore(end, digits);  // 16 digits
  const char* first = end - 16;
  const char* last = end;
  while (last[-1] == '0') --last;  // a fraction keeps at least one digit that is not zero
  char* p = out;
  if (negative) *p++ = '-';
  if (e >= 0) {
    const char* point = first + e + 1;
    while (first < point) *p++ = *first++;
    if (first < last) {
      *p++ = '.';
      while (first < last) *p++ = *first++;
    }
  } else {
    *p++ = '0';
    *p++ = '.';
    for (int zeros = -e - 1; zeros > 0; --zeros) *p++ = '0';
    while (first < last) *p++ = *first++;
  }
  *p = '\0';
  return static_cast<std::size_t>(p - out);
}

}  // namespace

std::size_t WriteNumberText(double number, char (&out)[kNumberTextSize]) {
  const double a = std::fabs(number);
  if (a < 1e16) {  // false for NaN
    const bool negative = std::signbit(number);
    if (a == std::floor(a)) {
      char* const end = out + kNumberTextSize - 1;
      char* first = DigitsBefore(end, static_cast<std::uint64_t>(a));
      if (negative) *--first = '-';  // -0 is written "-0"
      const auto length = static_cast<std::size_t>(end - first);
      for (std::size_t i = 0; i < length; ++i) out[i] = first[i];
      out[length] = '\0';
      return length;
    }
    if (a >= 1e-4 && a < 1e15) return WriteFraction(a, negative, out);
  }
  const int length = FormatTextInto(out, kNumberTextSize, "%.16g", number);
  return length > 0 ? static_cast<std::size_t>(length) : 0;
}

}  // namespace lua40
