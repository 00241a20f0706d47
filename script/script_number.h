#pragma once
// The one way a script number becomes an integer, for the binding that reads the script
// functions' arguments, for the functions that read the script state themselves and for the 4.0
// library: truncated toward zero; a number below the type's range and minus infinity give its
// least value, one above it and plus infinity its greatest (a clamp); NaN gives the least value
// too, as the processor's own conversion does, so every range a function checks refuses it.
// Never undefined behaviour, whatever the script computed. A script number becomes a float
// through ScriptFloat alone, for the same reason.
#include <cfloat>
#include <cmath>
#include <limits>
#include <lua.hpp>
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

// Beyond the float range the value becomes an infinity, as the processor would make it.
inline float ScriptFloat(lua_Number value) {
  if (value > FLT_MAX) return INFINITY;
  if (value < -FLT_MAX) return -INFINITY;
  return static_cast<float>(value);
}

// A number argument of a library function through the same rule: a number or a numeric text,
// any other value refused as Lua's own checks refuse it.
template <class T>
T CheckScriptInteger(lua_State* L, int arg) {
  return ScriptInteger<T>(luaL_checknumber(L, arg));
}

// The same for an argument that may be left out. 4.0 takes only an absent argument as left out:
// an explicit nil is refused like any other value of the wrong type.
template <class T>
T OptScriptInteger(lua_State* L, int arg, T fallback) {
  return lua_isnone(L, arg) ? fallback : CheckScriptInteger<T>(L, arg);
}
