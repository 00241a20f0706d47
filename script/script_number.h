#pragma once
// The one way a script number becomes an integer, for the binding that reads the script
// functions' arguments and for the functions that read the script state themselves: truncated
// toward zero; a number below the type's range and minus infinity give its least value, one
// above it and plus infinity its greatest (a clamp); NaN gives the least value too, as the
// processor's own conversion does, so every range a function checks refuses it. Never undefined
// behaviour, whatever the script computed.
#include <limits>
#include <type_traits>

template <class T>
constexpr T ScriptInteger(double value) {
  static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
  using Limits = std::numeric_limits<T>;
  // Both bounds are 0 or powers of two, exact as doubles; NaN fails every comparison.
  constexpr double kLeast = double(Limits::min());
  constexpr double kBeyond = double(Limits::max() / 2 + 1) * 2.0;
  if (!(value >= kLeast)) return Limits::min();
  if (value >= kBeyond) return Limits::max();
  return static_cast<T>(value);
}
