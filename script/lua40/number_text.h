#pragma once
// A number as 4.0 writes it: the text of "%.16g". Integers and numbers with a short fraction
// (every number from 1e-4 up to 1e16) are written here, digit by digit; the others (huge, tiny,
// not finite) by the C library.
#include <cstddef>

namespace lua40 {

// Room for the longest text, "-1.234567890123456e-308", and its ending zero.
inline constexpr std::size_t kNumberTextSize = 32;

// Writes the text and an ending zero into `out`; answers the text's length.
std::size_t WriteNumberText(double number, char (&out)[kNumberTextSize]);

}  // namespace lua40
