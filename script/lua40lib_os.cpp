// The 4.0 system functions: date, clock, remove, rename, tmpname and getenv.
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

constexpr luaL_Reg kFunctions[] = {{"date", Date},     {"clock", Clock},     {"remove", Remove},
                                   {"rename", Rename}, {"tmpname", Tmpname}, {"getenv", Getenv},
                                   {nullptr, nullptr}};

}  // namespace

extern const Library kOsLibrary = {kFunctions, nullptr};

}  // namespace lua40lib
