// The 4.0 system functions: date, clock, remove, rename, tmpname, getenv, setlocale and exit.
// A script is the game's data: it changes no locale of the process and ends no process, and
// "execute", which would run a command, is left out.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <lua.hpp>
#include <random>

#include "platform/system/format_text.h"
#include "script/lua40lib.h"
#include "script/script_number.h"

// Every function here may raise script errors, which unwind by longjmp: no local of a type
// with a destructor may live in them.

namespace lua40lib {
namespace {

// The results of 4.0's file system functions: success, or nil and the reason.
int FileResult(lua_State* L, bool ok) {
  if (ok) {
    PushSuccess(L);
    return 1;
  }
  const int error = errno;
  lua_pushnil(L);
  lua_pushstring(L, std::strerror(error));
  lua_pushnumber(L, error);
  return 3;
}

int Date(lua_State* L) {
  const char* format = OptText(L, 1, "%c");
  const std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  char text[512];
  const std::size_t length = std::strftime(text, sizeof text, format, &local);
  if (length == 0) return luaL_error(L, "invalid `date' format");
  lua_pushlstring(L, text, length);
  return 1;
}

int Clock(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(std::clock()) / CLOCKS_PER_SEC);
  return 1;
}

int Remove(lua_State* L) { return FileResult(L, std::remove(luaL_checkstring(L, 1)) == 0); }

int Rename(lua_State* L) {
  return FileResult(L, std::rename(luaL_checkstring(L, 1), luaL_checkstring(L, 2)) == 0);
}

// tmpname(): a fresh file's name; the file is made here so that no other can take the name.
int Tmpname(lua_State* L) {
  char name[4096];
  bool made = false;
  try {
    static std::mt19937 random(std::random_device{}());
    const std::string folder = std::filesystem::temp_directory_path().string();
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
      FormatTextInto(name, sizeof name, "%s/lua40_%08x", folder.c_str(),
                     static_cast<unsigned>(random()));
      std::FILE* file = std::fopen(name, "wx");  // fails when the name is taken
      if (file != nullptr) {
        std::fclose(file);
        made = true;
      }
    }
  } catch (const std::exception&) {
    made = false;
  }
  if (!made) return luaL_error(L, "unable to generate a unique filename");
  lua_pushstring(L, name);
  return 1;
}

int Getenv(lua_State* L) {
  const char* value = std::getenv(luaL_checkstring(L, 1));
  if (value == nullptr) {
    lua_pushnil(L);
  } else {
    lua_pushstring(L, value);
  }
  return 1;
}

// setlocale(locale [, category]): the process keeps the C locale, which every number the engine
// reads and writes depends on; the C locale ("C", "POSIX") is the one answered, any other is
// not available.
int Setlocale(lua_State* L) {
  static constexpr const char* kCategories[] = {"all",     "collate", "ctype", "monetary",
                                                "numeric", "time",    nullptr};
  const char* category = OptText(L, 2, "all");
  bool known = false;
  for (const char* const* name = kCategories; *name != nullptr; ++name) {
    known = known || std::strcmp(*name, category) == 0;
  }
  luaL_argcheck(L, known, 2, "invalid option");
  const char* locale = CheckText(L, 1, nullptr);
  if (std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0) {
    lua_pushliteral(L, "C");
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// The mark of an exit under way; its address keys the registry.
const char kExitUnderWay = 0;

// exit([code]): ends the script that runs, as an error that reports nothing, where 4.0 ended
// the process; the game goes on. The mark tells the end from a failure's (TakeExit).
int Exit(lua_State* L) {
  OptScriptInteger<int>(L, 1, 0);
  lua_pushlightuserdata(L, const_cast<char*>(&kExitUnderWay));
  lua_pushboolean(L, 1);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_pushnil(L);
  return lua_error(L);
}

constexpr luaL_Reg kFunctions[] = {
    {"date", Date},           {"clock", Clock},     {"remove", Remove},
    {"rename", Rename},       {"tmpname", Tmpname}, {"getenv", Getenv},
    {"setlocale", Setlocale}, {"exit", Exit},       {nullptr, nullptr}};

}  // namespace

bool TakeExit(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kExitUnderWay));
  lua_rawget(L, LUA_REGISTRYINDEX);
  const bool underWay = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  if (underWay) {
    lua_pushlightuserdata(L, const_cast<char*>(&kExitUnderWay));
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  return underWay;
}

extern const Library kOsLibrary = {kFunctions, nullptr};

}  // namespace lua40lib
