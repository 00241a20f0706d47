#pragma once
// The Lua 4.0 library over Lua 5.1, one file a library as 4.0 has them (lua40lib_base.cpp,
// _table, _string, _math, _os, _io, _debug) and the translated chunks' runtime
// (lua40lib_runtime.cpp); script/lua_compat.cpp opens them, with every global they register in
// one table. What one library uses of another is declared here.
#include <cstddef>
#include <lua.hpp>

namespace lua40lib {

// --- base ----------------------------------------------------------------------------------------
void PushNumberText(lua_State* L, lua_Number number);
const char* CheckText(lua_State* L, int arg, std::size_t* length);
const char* OptText(lua_State* L, int arg, const char* fallback);
int Tonumber(lua_State* L);
void CheckContents(lua_State* L, int arg);
int Rawget(lua_State* L);
int Rawset(lua_State* L);
int Next(lua_State* L);
int Call(lua_State* L);
void PushSuccess(lua_State* L);
int Dostring(lua_State* L);
int Dofile(lua_State* L);
int Tostring(lua_State* L);
int Error(lua_State* L);
int Assert(lua_State* L);
int SetGlobals(lua_State* L);
int Collectgarbage(lua_State* L);
int Gcinfo(lua_State* L);
int Getglobal(lua_State* L);
int Setglobal(lua_State* L);
int Alert(lua_State* L);
int ErrorMessage(lua_State* L);

// --- table ---------------------------------------------------------------------------------------
int GetN(lua_State* L, int table);
int Getn(lua_State* L);
int Tinsert(lua_State* L);
int Tremove(lua_State* L);
bool LessThan(lua_State* L, int a, int b);
int Sort(lua_State* L);
int Foreach(lua_State* L);
int Foreachi(lua_State* L);

// --- string --------------------------------------------------------------------------------------
int Strlen(lua_State* L);
int Strsub(lua_State* L);
int Strrep(lua_State* L);
int Strbyte(lua_State* L);
int Strfind(lua_State* L);
int Gsub(lua_State* L);
int Format(lua_State* L);
int Strlower(lua_State* L);
int Strupper(lua_State* L);

// --- math ----------------------------------------------------------------------------------------
int Mod(lua_State* L);
int Pow(lua_State* L);
// The trigonometry in degrees, as 4.0 has it.
int Sin(lua_State* L);
int Cos(lua_State* L);
int Tan(lua_State* L);
int Asin(lua_State* L);
int Acos(lua_State* L);
int Atan(lua_State* L);
int Atan2(lua_State* L);
int Deg(lua_State* L);
int Rad(lua_State* L);
int Random(lua_State* L);
int Randomseed(lua_State* L);

// --- os ------------------------------------------------------------------------------------------
int Date(lua_State* L);
int Clock(lua_State* L);
int Remove(lua_State* L);
int Rename(lua_State* L);
int Tmpname(lua_State* L);
int Getenv(lua_State* L);

// --- io ------------------------------------------------------------------------------------------
extern const char kIoFunctions[];

// --- debug ---------------------------------------------------------------------------------------
int Getinfo(lua_State* L);
extern const char kDebugFunctions[];

// --- runtime -------------------------------------------------------------------------------------
bool IsRuntimeHelper(lua_CFunction function);

// Makes the runtime table of translated chunks and the string metatable's index that reaches it.
void OpenRuntime(lua_State* L);

}  // namespace lua40lib
