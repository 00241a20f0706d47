// The 4.0 mathematical functions that differ from 5.1's: mod, the trigonometry in degrees,
// random and randomseed over the host's generator, and "^" (the number tag's "pow" method).
#include <cmath>
#include <initializer_list>
#include <lua.hpp>

#include "platform/system/crt_random.h"
#include "script/lua40lib.h"
#include "script/lua_tags.h"
#include "script/script_number.h"

// Every function here may raise script errors, which unwind by longjmp: no local of a type
// with a destructor may live in them.

namespace lua40lib {
namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

int Mod(lua_State* L) {
  lua_pushnumber(L, std::fmod(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
  return 1;
}

// The number tag's "pow" method, which answers every "^" of two numbers.
int Pow(lua_State* L) {
  lua_pushnumber(L, std::pow(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
  return 1;
}

int Sin(lua_State* L) {
  lua_pushnumber(L, std::sin(luaL_checknumber(L, 1) * kRadiansPerDegree));
  return 1;
}
int Cos(lua_State* L) {
  lua_pushnumber(L, std::cos(luaL_checknumber(L, 1) * kRadiansPerDegree));
  return 1;
}
int Tan(lua_State* L) {
  lua_pushnumber(L, std::tan(luaL_checknumber(L, 1) * kRadiansPerDegree));
  return 1;
}
int Asin(lua_State* L) {
  lua_pushnumber(L, std::asin(luaL_checknumber(L, 1)) / kRadiansPerDegree);
  return 1;
}
int Acos(lua_State* L) {
  lua_pushnumber(L, std::acos(luaL_checknumber(L, 1)) / kRadiansPerDegree);
  return 1;
}
int Atan(lua_State* L) {
  lua_pushnumber(L, std::atan(luaL_checknumber(L, 1)) / kRadiansPerDegree);
  return 1;
}
int Atan2(lua_State* L) {
  lua_pushnumber(L, std::atan2(luaL_checknumber(L, 1), luaL_checknumber(L, 2)) / kRadiansPerDegree);
  return 1;
}
int Deg(lua_State* L) {
  lua_pushnumber(L, luaL_checknumber(L, 1) / kRadiansPerDegree);
  return 1;
}
int Rad(lua_State* L) {
  lua_pushnumber(L, luaL_checknumber(L, 1) * kRadiansPerDegree);
  return 1;
}

// The C runtime's generator, shared with the engine's own random numbers.
int Random(lua_State* L) {
  const lua_Number r =
      static_cast<lua_Number>(platform::CrtRand() % platform::kCrtRandMax) / platform::kCrtRandMax;
  switch (lua_gettop(L)) {
    case 0:
      lua_pushnumber(L, r);
      return 1;
    case 1: {
      const int upper = CheckScriptInteger<int>(L, 1);
      luaL_argcheck(L, 1 <= upper, 1, "interval is empty");
      lua_pushnumber(L, std::floor(r * upper) + 1);
      return 1;
    }
    case 2: {
      const int lower = CheckScriptInteger<int>(L, 1);
      const int upper = CheckScriptInteger<int>(L, 2);
      luaL_argcheck(L, lower <= upper, 2, "interval is empty");
      lua_pushnumber(L, std::floor(r * (static_cast<lua_Number>(upper) - lower + 1)) + lower);
      return 1;
    }
    default:
      return luaL_error(L, "wrong number of arguments");
  }
}

// 5.1's ldexp reads its exponent with an unchecked cast; here an exponent out of an int's range
// is clamped, which gives the same answer as the exponent itself.
int Ldexp(lua_State* L) {
  lua_pushnumber(L, std::ldexp(luaL_checknumber(L, 1), CheckScriptInteger<int>(L, 2)));
  return 1;
}

int Randomseed(lua_State* L) {
  // A negative seed is taken modulo 2^32, as 4.0's did.
  platform::CrtSrand(static_cast<std::uint32_t>(CheckScriptInteger<int>(L, 1)));
  return 0;
}

constexpr luaL_Reg kFunctions[] = {{"mod", Mod},     {"sin", Sin},       {"cos", Cos},
                                   {"tan", Tan},     {"asin", Asin},     {"acos", Acos},
                                   {"atan", Atan},   {"atan2", Atan2},   {"deg", Deg},
                                   {"rad", Rad},     {"random", Random}, {"randomseed", Randomseed},
                                   {"ldexp", Ldexp}, {nullptr, nullptr}};

// The rest are 5.1's own, under 4.0's names, and PI; "^" is the number tag's "pow" method, as
// 4.0's math library sets it.
void OpenMath(lua_State* L) {
  for (const char* name :
       {"abs", "floor", "ceil", "sqrt", "min", "max", "log", "log10", "exp", "frexp"}) {
    Alias(L, LUA_MATHLIBNAME, name, name);
  }
  Alias(L, LUA_MATHLIBNAME, "pi", "PI");
  lua_getglobal(L, "settagmethod");
  lua_pushnumber(L, 0);
  lua_pushnumber(L, TagOf(L, -1));
  lua_replace(L, -2);
  lua_pushliteral(L, "pow");
  lua_pushcfunction(L, Pow);
  lua_call(L, 3, 0);
}

}  // namespace

extern const Library kMathLibrary = {kFunctions, OpenMath};

}  // namespace lua40lib
