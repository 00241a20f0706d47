#include "script/lua_run.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <lua.hpp>
#include <new>
#include <string>
#include <string_view>

#include "framework/log.h"
#include "platform/files/data_path.h"
#include "platform/system/format_text.h"
#include "script/lua40/translate.h"
#include "script/lua40lib.h"
#include "script/lua_globals_guard.h"
#include "script/lua_tags.h"
#include "script/lua_tail_calls.h"

namespace {

constexpr char kUnrecoverable[] = "\nthrow ( LUA \\ luaD_breakrun \\ ldo ) : Unable to recover !";

// The C functions pushed on every handler call are made into Lua values once per state and kept
// in the registry under their own address: pushing a C function makes a new closure each time.
int KeepFunction(lua_State* L) {
  auto* function = reinterpret_cast<lua_CFunction>(lua_touserdata(L, 1));
  lua_pushlightuserdata(L, reinterpret_cast<void*>(function));
  lua_pushcfunction(L, function);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return 0;
}

// False, with nothing pushed, when the value could not be made (no memory).
bool PushKeptFunction(lua_State* L, lua_CFunction function) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    lua_pushlightuserdata(L, reinterpret_cast<void*>(function));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_tocfunction(L, -1) == function) return true;
    lua_pop(L, 1);
    if (attempt == 0 && lua_cpcall(L, KeepFunction, reinterpret_cast<void*>(function)) != 0) {
      lua_pop(L, 1);
      return false;
    }
  }
  return false;
}

// 5.1's words for the errors where 4.0 says its stack ran out: its own stack's, and its bound on
// nested C calls, which stands for the room 4.0's stack gives a chain of errors.
bool IsOverflow(const char* message) {
  return std::strcmp(message, "stack overflow") == 0 ||
         std::strcmp(message, "C stack overflow") == 0;
}

// The overflow in 4.0's words, whichever bound 5.1 met.
const char* In40Words(const char* message) {
  return IsOverflow(message) ? "stack overflow" : message;
}

int CallErrorMessageOf(lua_State* L);

// 4.0 runs a chain of errors on its one stack: an error raised inside _ERRORMESSAGE calls it again,
// nested, and once the stack is full no further call has room until the chain has unwound, whatever
// protected calls the handler made meanwhile. 5.1 gives each protected call its own room at its
// bound on nested C calls, so a handler that runs scripts would start a new chain from each of them
// at the bound: the state keeps whether the chain overflowed instead, for every call to read.
const char kOverflowReached = 0;  // its address keys the registry

bool OverflowReached(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kOverflowReached));
  lua_rawget(L, LUA_REGISTRYINDEX);
  const bool reached = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return reached;
}

// The mark's key is made with the state (OpenErrorChain): setting it then takes no memory, where
// a memory error outside every protected call would end the process.
void SetOverflowReached(lua_State* L, bool reached) {
  lua_pushlightuserdata(L, const_cast<char*>(&kOverflowReached));
  lua_pushboolean(L, reached ? 1 : 0);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

int CompileInOwnThread(lua_State* L);

}  // namespace

void OpenErrorChain(lua_State* L) {
  SetOverflowReached(L, false);
  // Kept now: keeping one later makes a protected call, which fails at 5.1's bound on nested C
  // calls, where an overflow's report and the chunk loaded there need them most.
  for (const lua_CFunction function : {LuaErrorHandler, CallErrorMessageOf, CompileInOwnThread}) {
    lua_pushlightuserdata(L, reinterpret_cast<void*>(function));
    lua_pushcfunction(L, function);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
}

namespace {

// Whether a call of _ERRORMESSAGE is under way below the function at `level`: the host function
// that made it is on the stack. Read from the stack, as an error unwinds past any count kept beside
// it.
bool InsideErrorMessage(lua_State* L, int level) {
  lua_Debug frame;
  for (; lua_getstack(L, level, &frame) != 0; ++level) {
    lua_getinfo(L, "f", &frame);
    const lua_CFunction function = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (function == LuaErrorHandler || function == CallErrorMessageOf) return true;
  }
  return false;
}

// Whether _ERRORMESSAGE can be called with the message from the function at `level`. An overflow
// outside every call of it is handed on once, in the room 4.0 keeps for that message; inside a
// chain the call for it has no room (4.0 writes the error, then its call fails), nor has any call
// while the chain that overflowed stands.
bool RoomForErrorMessage(lua_State* L, const char* message, int level) {
  if (IsOverflow(message)) {
    SetOverflowReached(L, true);
    return !InsideErrorMessage(L, level);
  }
  if (!OverflowReached(L)) return true;
  if (InsideErrorMessage(L, level)) return false;
  SetOverflowReached(L, false);  // the chain that overflowed has unwound
  return true;
}

// _ERRORMESSAGE with the message, unprotected: an error raised inside it goes to the message
// handler of the protected call under way, which hands it to _ERRORMESSAGE in turn. The one call
// of _ERRORMESSAGE, made from one of the host functions that the chain is read by.
void CallErrorMessage(lua_State* L, const char* message) {
  if (!RoomForErrorMessage(L, message, 1)) return;
  // Raw, as 4.0 reads it: a "getglobal" method of nil's tag is not asked.
  PushTableContents(L, LUA_GLOBALSINDEX);
  lua_pushliteral(L, "_ERRORMESSAGE");
  lua_rawget(L, -2);
  lua_remove(L, -2);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushstring(L, In40Words(message));
  lua_call(L, 1, 0);
}

int CallErrorMessageOf(lua_State* L) {
  CallErrorMessage(L, static_cast<const char*>(lua_touserdata(L, 1)));
  return 0;
}

// Under lua_cpcall, so that making the functions needs no memory outside a protected call.
int CallErrorMessageUnderHandler(lua_State* L) {
  void* message = lua_touserdata(L, 1);
  lua_pushcfunction(L, LuaErrorHandler);
  lua_pushcfunction(L, CallErrorMessageOf);
  lua_pushlightuserdata(L, message);
  lua_pcall(L, 1, 0, -3);
  return 0;
}

// For an error raised outside every message handler: errors inside _ERRORMESSAGE go the same
// way as those of a protected call. Where the call has no room, none is made: its protected call
// could meet the bound on nested C calls and report an overflow of its own.
void CallErrorMessageProtected(lua_State* L, const char* message) {
  if (!RoomForErrorMessage(L, message, 0)) return;
  const int top = lua_gettop(L);
  if (PushKeptFunction(L, LuaErrorHandler) && PushKeptFunction(L, CallErrorMessageOf)) {
    lua_pushlightuserdata(L, const_cast<char*>(message));
    lua_pcall(L, 1, 0, top + 1);
  } else {
    lua_settop(L, top);
    lua_cpcall(L, CallErrorMessageUnderHandler, const_cast<char*>(message));
  }
  lua_settop(L, top);
}

void WriteError(const char* message) {
  WriteLog("\n/** LUA ERROR\n");
  WriteLog("%s", In40Words(message));
}

// Every error is written whole and handed to the script's _ERRORMESSAGE, however often it
// comes: the message as the script engine words it, with no position before it.
void ReportError(lua_State* L, const char* message) {
  if (message == nullptr) return;
  WriteError(message);
  CallErrorMessageProtected(L, message);
}

}  // namespace

void ReportLuaError(lua_State* L, const char* message) { ReportError(L, message); }

void ReportUnrecoverable(lua_State* L) { CallErrorMessageProtected(L, kUnrecoverable); }

namespace {

// Whether the message starts with the position that 5.1 puts before the message of an error
// raised at `level`: "chunk:line: ". Answers the message after it.
const char* AfterPosition(lua_State* L, int level, const char* message) {
  lua_Debug frame;
  if (lua_getstack(L, level, &frame) == 0 || lua_getinfo(L, "Sl", &frame) == 0) return nullptr;
  if (frame.currentline <= 0) return nullptr;
  char where[LUA_IDSIZE + 24];
  const int length =
      FormatTextInto(where, sizeof where, "%s:%d: ", frame.short_src, frame.currentline);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof where) return nullptr;
  return std::strncmp(message, where, static_cast<std::size_t>(length)) == 0 ? message + length
                                                                             : nullptr;
}

// Whether the function at `level` is one of the runtime's helpers of translated chunks.
bool RuntimeHelperAt(lua_State* L, int level) {
  lua_Debug frame;
  if (lua_getstack(L, level, &frame) == 0 || lua_getinfo(L, "f", &frame) == 0) return false;
  const lua_CFunction function = lua_tocfunction(L, -1);
  lua_pop(L, 1);
  return function != nullptr && lua40lib::IsRuntimeHelper(function);
}

bool StartsWith(const char* text, std::string_view prefix) {
  return std::strncmp(text, prefix.data(), prefix.size()) == 0;
}

// Pushes the name of a global that holds the function at `level`, as 4.0 names a function that
// no caller names (one called by the library's `call`); false, with nothing pushed, when none
// holds it.
bool PushGlobalName(lua_State* L, int level) {
  lua_Debug frame;
  if (lua_getstack(L, level, &frame) == 0 || lua_getinfo(L, "f", &frame) == 0) return false;
  const int function = lua_gettop(L);
  if (!PushGlobalNameOf(L, function)) {
    lua_pop(L, 1);
    return false;
  }
  lua_remove(L, function);
  return true;
}

// Pushes the event of a tag method that the function at `level` is, as 4.0 names a function
// that no caller and no global names; false, with nothing pushed, when it is none.
bool PushMethodEvent(lua_State* L, int level) {
  const char* event = EventOfMethodAt(L, level);
  if (event != nullptr) lua_pushstring(L, event);
  return event != nullptr;
}

// Pushes a run-time error's message that names a local of the translation as 4.0 names the value
// it holds (lua40::ObjectNameOf), or without a variable where 4.0 names none. False, with nothing
// pushed, for a message naming no such local.
bool PushObjectNamed(lua_State* L, const char* body) {
  constexpr std::string_view kLocal = " local '_L40";
  const char* local = std::strstr(body, kLocal.data());
  const char* close = local != nullptr ? std::strstr(local + 8, "' (") : nullptr;
  if (close == nullptr) return false;
  std::string kind, variable;
  const std::string_view name(local + 8, static_cast<std::size_t>(close - local - 8));
  lua_pushlstring(L, body, static_cast<std::size_t>(local - body) + 1);
  if (lua40::ObjectNameOf(name, &kind, &variable)) {
    lua_pushfstring(L, "%s '", kind.c_str());
    lua_pushlstring(L, variable.data(), variable.size());
    lua_pushstring(L, close);
    lua_concat(L, 4);
  } else {
    const char* end = std::strchr(close, ')');
    if (end == nullptr) end = close + std::strlen(close) - 1;
    lua_pushlstring(L, close + 3, static_cast<std::size_t>(end - close - 3));
    lua_pushstring(L, end + 1);
    lua_concat(L, 3);
  }
  return true;
}

// Pushes a run-time error's message without the variable that 5.1 names in it where 4.0 names
// none: an upvalue (4.0 names no upvalue, and a translated chunk's hold hidden names), and a
// field or a method whose key is no constant name ("attempt to index a nil value"); a method that
// 5.1 names is a field in 4.0's words. False, with nothing pushed, for a message it leaves.
bool PushWithoutVariable(lua_State* L, const char* body) {
  if (!StartsWith(body, "attempt to ")) return false;
  if (PushObjectNamed(L, body)) return true;
  const char* name = nullptr;
  for (const char* kind : {" upvalue '", " field '?' (", " method '?' ("}) {
    if ((name = std::strstr(body, kind)) != nullptr) break;
  }
  if (name == nullptr) {
    constexpr std::string_view kMethod = " method '";
    const char* method = std::strstr(body, kMethod.data());
    if (method == nullptr) return false;
    lua_pushlstring(L, body, static_cast<std::size_t>(method - body));
    lua_pushliteral(L, " field '");
    lua_pushstring(L, method + kMethod.size());
    lua_concat(L, 3);
    return true;
  }
  const char* value = std::strstr(name, "' (");
  const char* close = value != nullptr ? std::strchr(value, ')') : nullptr;
  if (close == nullptr) return false;
  lua_pushlstring(L, body, static_cast<std::size_t>(name - body) + 1);
  lua_pushlstring(L, value + 3, static_cast<std::size_t>(close - value - 3));
  lua_pushstring(L, close + 1);
  lua_concat(L, 3);
  return true;
}

// Replaces the message at `index` by the words 4.0 gives it: no position before it (4.0 shows
// the position in the traceback only), names quoted as `name' in the run-time errors and the
// argument errors where 4.0 names them (see PushWithoutVariable), and a function that 5.1 names
// '?' named by its global, else by the event of the tag method it is.
void RewordAs40(lua_State* L, int index) {
  const char* message = lua_tostring(L, index);
  // The error was raised by the function above this handler, or by a C function for its
  // caller's line.
  const char* body = AfterPosition(L, 1, message);
  if (body == nullptr) body = AfterPosition(L, 2, message);
  if (body == nullptr) body = message;
  if (std::strcmp(body, "invalid key to 'next'") == 0 && RuntimeHelperAt(L, 1)) {
    lua_pushliteral(L, "invalid key for `next'");  // a table loop's step met a key it lost
    lua_replace(L, index);
    return;
  }
  const bool reworded = StartsWith(body, "attempt to ") || StartsWith(body, "bad argument #");
  if (!reworded) {
    if (body != message) {
      lua_pushstring(L, body);
      lua_replace(L, index);
    }
    return;
  }
  if (PushWithoutVariable(L, body)) {
    lua_replace(L, index);
    body = lua_tostring(L, index);
  }
  const bool named = StartsWith(body, "bad argument #") &&
                     std::strstr(body, " to '?' (") != nullptr &&
                     (PushGlobalName(L, 1) || PushMethodEvent(L, 1));
  const int name = lua_gettop(L);
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  const char* c = body;
  if (StartsWith(c, "attempt to concatenate")) {
    luaL_addstring(&buffer, "attempt to concat");
    c += std::strlen("attempt to concatenate");
  }
  for (; *c != '\0'; ++c) {
    if (*c == '\'' && std::strchr(c + 1, '\'') != nullptr) {
      const char* close = std::strchr(c + 1, '\'');
      luaL_addchar(&buffer, '`');
      if (named && StartsWith(c, "'?'")) {
        lua_pushvalue(L, name);
        luaL_addvalue(&buffer);
        luaL_addchar(&buffer, '\'');
      } else {
        luaL_addlstring(&buffer, c + 1, static_cast<std::size_t>(close - c));
      }
      c = close;
    } else {
      luaL_addchar(&buffer, *c);
    }
  }
  luaL_pushresult(&buffer);
  lua_replace(L, index);
  if (named) lua_pop(L, 1);
}

}  // namespace

// 4.0 hands an error raised inside _ERRORMESSAGE to _ERRORMESSAGE again, nested in the call
// that raised it, until its stack runs out; 5.1 calls this handler again for an error raised
// while it runs, so _ERRORMESSAGE is called unprotected here. The overflow that ends the chain
// is written and ends the run with no message: the calls it unwinds report nothing more.
int LuaErrorHandler(lua_State* L) {
  lua_settop(L, 1);
  if (lua_type(L, 1) == LUA_TSTRING) RewordAs40(L, 1);
  if (lua_isstring(L, 1)) {
    const char* message = lua_tostring(L, 1);
    WriteError(message);
    CallErrorMessage(L, message);
    if (IsOverflow(message)) lua_pushnil(L);
  }
  return 1;
}

bool IsRunPathFunction(lua_CFunction function) {
  return function == LuaErrorHandler || function == CallErrorMessageOf ||
         function == CompileInOwnThread;
}

int RaiseAgain(lua_State* L, int status) {
  if (status == LUA_ERRMEM || status == LUA_ERRERR) {
    lua_pop(L, 1);
    lua_pushnil(L);
  }
  return lua_error(L);
}

void PushLuaErrorHandler(lua_State* L) {
  if (!PushKeptFunction(L, LuaErrorHandler)) lua_pushcfunction(L, LuaErrorHandler);
}

int LuaCallUnder(lua_State* L, int handler, int nargs, int nresults) {
  const int status = lua_pcall(L, nargs, nresults, handler);
  // Run-time errors went through the handler. A memory error, or 5.1's error in error handling
  // (C calls nested past its bound), is raised without a message, which writes nothing and calls
  // no _ERRORMESSAGE.
  if (status != 0) lua_pop(L, 1);
  return status;
}

int LuaCall(lua_State* L, int nargs, int nresults) {
  const int handler = lua_gettop(L) - nargs;
  PushLuaErrorHandler(L);
  lua_insert(L, handler);
  const int status = LuaCallUnder(L, handler, nargs, nresults);
  lua_remove(L, handler);
  return status;
}

int LuaCallFunction(lua_State* L, int (*function)(lua_State*), void* data) {
  if (!PushKeptFunction(L, function)) lua_pushcfunction(L, function);
  lua_pushlightuserdata(L, data);
  return LuaCall(L, 1, 0);
}

namespace {

// 4.0 reads a chunk whose first byte is ESC as precompiled: ESC, "Lua", its version (4.0 the
// one it runs), then a description of the machine that made it and the code. The layer has no
// 4.0 machine to run such code: it refuses every precompiled chunk, as 4.0 does one whose
// signature or version it refuses, in its words, and a 4.0 chunk with a message of its own.
// 4.0 names the chunk by its name, an '@' taken off, in up to 99 bytes.
constexpr char kPrecompiledMark = '\x1b';
constexpr std::string_view kSignature = "Lua";
constexpr int kVersion = 0x40;
constexpr std::size_t kNameSize = 99;

std::string DescribePrecompiledChunk(std::string_view bytes, const char* chunkName) {
  const std::string name(
      std::string_view(chunkName[0] == '@' ? chunkName + 1 : chunkName).substr(0, kNameSize));
  const auto ended = [&] { return "unexpected end of file in `" + name + "'"; };
  for (std::size_t i = 0; i < kSignature.size(); ++i) {
    if (1 + i >= bytes.size()) return ended();
    if (bytes[1 + i] != kSignature[i]) return "bad signature in `" + name + "'";
  }
  const std::size_t at = 1 + kSignature.size();
  if (at >= bytes.size()) return ended();
  const int version = static_cast<unsigned char>(bytes[at]);
  if (version != kVersion) {
    char line[64];
    FormatTextInto(line, sizeof line, "read version %d.%d; expected at %s %d.%d", version >> 4,
                   version & 0xF, version > kVersion ? "most" : "least", kVersion >> 4,
                   kVersion & 0xF);
    return "`" + name + "' too " + (version > kVersion ? "new" : "old") + ":\n  " + line;
  }
  if (at + 1 >= bytes.size()) return ended();
  return "precompiled chunk `" + name + "' cannot be run";
}

// A translation to compile, and the status of its compiling.
struct ChunkText {
  const char* text;
  std::size_t size;
  const char* name;
  int status;
};

// Under a protected call, the chunk text a light user value: the compiled function, or the
// error, compiled in a thread of its own.
int CompileInOwnThread(lua_State* L) {
  auto* chunk = static_cast<ChunkText*>(lua_touserdata(L, 1));
  lua_State* thread = lua_newthread(L);
  chunk->status = luaL_loadbuffer(thread, chunk->text, chunk->size, chunk->name);
  lua_xmove(thread, L, 1);
  return 1;
}

// Compiles a translation, pushing its function or the error, as luaL_loadbuffer does. 5.1's
// parser counts its syntax levels on the count of C calls under way in the thread that compiles,
// so that a chunk loaded deep in a recursion of dostring or dofile would be refused as nested
// too deep (at 194 of them) before the recursion overflows: each chunk is compiled in a new
// thread, with no call under way, and has 5.1's 200 levels (the translator's bound, 180, below
// them) wherever it is loaded.
int Compile(lua_State* L, const char* text, std::size_t size, const char* chunkName) {
  ChunkText chunk{text, size, chunkName, 0};
  if (!lua_checkstack(L, 2) || !PushKeptFunction(L, CompileInOwnThread)) {
    return luaL_loadbuffer(L, text, size, chunkName);
  }
  lua_pushlightuserdata(L, &chunk);
  const int status = lua_pcall(L, 1, 1, 0);
  return status != 0 ? status : chunk.status;
}

}  // namespace

int LuaLoadBuffer(lua_State* L, const char* bytes, std::size_t size, const char* chunkName) {
  // The tables that exist before the first script are the engine's.
  NoteEngineTablesOnce(L);
  int status = 0;
  try {
    const std::string_view source(bytes, size);
    if (!source.empty() && source[0] == kPrecompiledMark) {
      lua_pushstring(L, DescribePrecompiledChunk(source, chunkName).c_str());
      ReportLuaError(L, lua_tostring(L, -1));
      lua_pop(L, 1);
      return LUA_ERRSYNTAX;
    }
    lua40::Translation translation = lua40::Translate(source, lua40::ReturnCalls::kTailCalls);
    if (translation.ok) {
      status = Compile(L, translation.text.data(), translation.text.size(), chunkName);
      // The text is not held beside the compiled chunk's copy.
      std::string().swap(translation.text);
      const bool rewrite = translation.tailCalls || !translation.lines.empty();
      if (status == 0 && rewrite &&
          !RewriteCompiledChunk(L, translation.tailCalls, translation.lines)) {
        // A compiled chunk not as expected: the calls' results pass through the runtime, and
        // every loop is written once, on the script's lines.
        lua_pop(L, 1);
        const lua40::Translation wrapped = lua40::Translate(source);
        status = Compile(L, wrapped.text.data(), wrapped.text.size(), chunkName);
      }
    } else {
      lua_pushstring(L, lua40::DescribeSyntaxError(translation.error, chunkName).c_str());
      status = LUA_ERRSYNTAX;
    }
  } catch (const std::bad_alloc&) {
    lua_pushstring(L, "not enough memory");
    status = LUA_ERRMEM;
  }
  if (status != 0) {
    if (status != LUA_ERRMEM) ReportLuaError(L, lua_tostring(L, -1));
    lua_pop(L, 1);
  }
  return status;
}

int LuaDoBuffer(lua_State* L, const char* bytes, std::size_t size, const char* chunkName,
                int nresults) {
  const int status = LuaLoadBuffer(L, bytes, size, chunkName);
  if (status != 0) return status;
  return LuaCall(L, 0, nresults);
}

int LuaDoString(lua_State* L, const char* text, int nresults) {
  return LuaDoBuffer(L, text, std::strlen(text), text, nresults);
}

int LuaDoFile(lua_State* L, const char* path, int nresults) {
  int status = 0;
  {
    std::string bytes;
    std::string chunkName;
    try {
      std::FILE* file = platform::OpenDataFile(path, "rb");
      if (file == nullptr) return LUA_ERRFILE;
      char block[4096];
      std::size_t got = 0;
      while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
      const bool failed = std::ferror(file) != 0;
      std::fclose(file);
      if (failed) return LUA_ERRFILE;
      chunkName = std::string("@") + path;
    } catch (const std::bad_alloc&) {
      return LUA_ERRMEM;
    }
    status = LuaLoadBuffer(L, bytes.data(), bytes.size(), chunkName.c_str());
  }
  if (status != 0) return status;
  return LuaCall(L, 0, nresults);
}

int LuaRunGuarded(lua_State* L, LuaGuardedFunction function, void* data) {
  const int top = lua_gettop(L);
  int status;
  if (PushKeptFunction(L, function)) {
    lua_pushlightuserdata(L, data);
    status = lua_pcall(L, 1, 0, 0);
  } else {
    status = lua_cpcall(L, function, data);
  }
  if (status != 0) {
    // Only an error raised with a message has one to report; every kind is unrecoverable here.
    if (status == LUA_ERRRUN) ReportLuaError(L, lua_tostring(L, -1));
    ReportUnrecoverable(L);
  }
  lua_settop(L, top);
  return status;
}

bool LuaReadNumber(lua_State* L, int index, double* value) {
  *value = 0;
  // A number is taken as it is; only a text needs reading.
  const int type = lua_type(L, index);
  if (type != LUA_TNUMBER && (type != LUA_TSTRING || !lua_isnumber(L, index))) return false;
  *value = lua_tonumber(L, index);
  return true;
}
