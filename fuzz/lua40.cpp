// The Lua 4.0 translator and the 4.0 library: any text gives a translation or a syntax error, a
// translation must compile under Lua 5.1, and it runs in a state with the 4.0 library. Before it
// runs, tag methods stand on some of the basic tags (nil, numbers, strings, tables, functions,
// the files, tag 0, a new tag) for some of the events, a choice the input's bytes make, so that a
// value of any type meets every way the library carries a method. An input of the archive form
// is a script file read as the script host reads one; any other is the text itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <lua.hpp>
#include <random>
#include <string>
#include <string_view>

#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"
#include "script/lua40/translate.h"
#include "script/lua_compat.h"
#include "script/lua_run.h"
#include "script/lua_state.h"
#include "script/lua_tail_calls.h"
#include "script/script_host.h"

// The bounds, in bytes a byte of input and a floor: one allocation, the translation and Lua's
// compiled chunk; the heap held at once, the translation, the Lua state and its compiled chunk at
// once, and a run's state within its budget below.
QZR_FUZZ_LIMITS(.maxLength = 1 << 17, .largest = {32, 4 << 20}, .live = {64, 8 << 20})

namespace {

// A run's Lua heap, past which Lua raises its memory error: a text a script builds and hands to
// dostring is translated within the live bound. And its calls and its instructions, counted in
// runs of kInstructionRun, past which every hook raises, so that no loop outlasts the input's
// time (a C function that calls back counts its calls).
constexpr std::size_t kRunHeap = 384 << 10;
constexpr int kInstructionRun = 1000;
constexpr int kInstructionRuns = 2000;
constexpr int kCalls = 200000;

struct RunBudget {
  std::size_t heap = 0;
  int instructionRuns = 0;
  int calls = 0;
};

void* Allocate(void* data, void* block, std::size_t oldSize, std::size_t newSize) {
  auto* budget = static_cast<RunBudget*>(data);
  if (newSize == 0) {
    std::free(block);
    budget->heap -= oldSize;
    return nullptr;
  }
  if (newSize > oldSize && budget->heap + (newSize - oldSize) > kRunHeap) return nullptr;
  void* moved = std::realloc(block, newSize);
  if (moved != nullptr) budget->heap = budget->heap - oldSize + newSize;
  return moved;
}

void Step(lua_State* L, lua_Debug* event) {
  void* data = nullptr;
  lua_getallocf(L, &data);
  auto* budget = static_cast<RunBudget*>(data);
  const bool spent = event->event == LUA_HOOKCOUNT ? ++budget->instructionRuns > kInstructionRuns
                                                   : ++budget->calls > kCalls;
  if (spent) luaL_error(L, "the run's budget is spent");
}

// The script's state: no file is opened, renamed or removed, nothing is read from the process's
// input and nothing is written to its output; the hooks are the budget's. Pattern matching stays
// out: a pattern can make its cost grow as a power of the text's length.
constexpr char kSandbox[] = R"lua(
local sink = openfile('/dev/null', 'w')
_INPUT, _OUTPUT, _STDIN, _STDOUT, _STDERR = sink, sink, sink, sink, sink
print = function(...) for i = 1, arg.n do %tostring(arg[i]) end end
_ALERT = function() end
readfrom, writeto, appendto, openfile, closefile, read = nil, nil, nil, nil, nil, nil
remove, rename, tmpname, dofile, debug, setcallhook, setlinehook = nil, nil, nil, nil, nil, nil, nil
strfind, gsub = nil, nil
)lua";

// The methods the tags get: each does what the operation does without one, or near it, so that
// the script goes on; they read the library through copies, not through the globals they watch.
constexpr char kMethods[] = R"lua(
local rawget, rawset, globals, type = rawget, rawset, globals, type
_FUZZ = {tags = {tag(nil), tag(1), tag(''), tag({}), tag(print), tag(_STDOUT), 0, newtag()},
  gettable = function(t, k) if %type(t) == 'table' then return %rawget(t, k) end return k end,
  settable = function(t, k, v) if %type(t) == 'table' then %rawset(t, k, v) end end,
  index = function(t, k) return nil end,
  getglobal = function(name, value) return value end,
  setglobal = function(name, old, new) %rawset(%globals(), name, new) end,
  operator = function(a, b, event) return a end,
  lt = function(a, b) return nil end,
  ['function'] = function(f) return f end}
)lua";

// Every event but "gc", which no script sets, and the method of _FUZZ each gets.
constexpr struct {
  const char* event;
  const char* method;
} kEvents[] = {{"gettable", "gettable"},   {"settable", "settable"},   {"index", "index"},
               {"getglobal", "getglobal"}, {"setglobal", "setglobal"}, {"add", "operator"},
               {"sub", "operator"},        {"mul", "operator"},        {"div", "operator"},
               {"pow", "operator"},        {"unm", "operator"},        {"lt", "lt"},
               {"concat", "operator"},     {"function", "function"}};
constexpr int kTags = 8;  // _FUZZ.tags

// The methods an input's run sets: none for a quarter of the inputs, else each pair of a tag and
// an event with a chance of one in three. A tag that cannot take the event refuses it.
std::string MethodsOf(std::string_view input) {
  std::minstd_rand choose(static_cast<std::uint32_t>(std::hash<std::string_view>{}(input)));
  std::string set = kMethods;
  if (choose() % 4 == 0) return set;
  for (int tag = 1; tag <= kTags; ++tag) {
    for (const auto& event : kEvents) {
      if (choose() % 3 != 0) continue;
      set += "call(settagmethod, {_FUZZ.tags[" + std::to_string(tag) + "], '" + event.event +
             "', _FUZZ['" + event.method + "']}, 'x')\n";
    }
  }
  return set;
}

void Run(std::string_view source) {
  RunBudget budget;
  // Not NewLuaState's: the run's state counts every block against the run's heap.
  lua_State* L = lua_newstate(Allocate, &budget);
  if (L == nullptr) return;
  if (lua_cpcall(L, OpenLua40Libraries, nullptr) == 0 &&
      LuaDoBuffer(L, kSandbox, sizeof kSandbox - 1, "=sandbox") == 0) {
    const std::string methods = MethodsOf(source);
    static const bool trace = std::getenv("FUZZ_TRACE") != nullptr;
    if (trace) std::fprintf(stderr, "%s", methods.c_str());
    LuaDoBuffer(L, methods.data(), methods.size(), "=methods");
    lua_sethook(L, Step, LUA_MASKCOUNT | LUA_MASKCALL, kInstructionRun);
    LuaDoBuffer(L, source.data(), source.size(), "=fuzz");
  }
  lua_close(L);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::InputEntry entry = fuzz::ReadInputEntry(data, size);
  if (entry.archived) fuzz::CGameFolder::Get().PutInput("SCP\\Test.scp", data, size);
  const fuzz::CBoundedRun run(kLimits, entry.size);
  std::string file;
  std::string_view source(reinterpret_cast<const char*>(entry.data), entry.size);
  if (entry.archived) {
    if (!ReadScriptFile("SCP\\Test.scp", file)) return 0;
    source = file;
  }
  const lua40::Translation translation = lua40::Translate(source, lua40::ReturnCalls::kTailCalls);
  if (!translation.ok) return 0;
  lua_State* L = NewLuaState();
  if (luaL_loadbuffer(L, translation.text.data(), translation.text.size(), "=fuzz") != 0) {
    const std::string_view message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    if (!lua40::IsLoadLimit(message)) {
      std::fprintf(stderr, "translation does not compile: %.*s\n", int(message.size()),
                   message.data());
      std::abort();
    }
  } else if (translation.tailCalls || !translation.lines.empty()) {
    // Every compiled translation reads as the loader expects, its tail calls made calls and its
    // lines the script's.
    std::string dump;
    if (DumpFunction(L, &dump) &&
        !RewriteDump(dump.data(), dump.size(), translation.tailCalls, translation.lines)) {
      std::fprintf(stderr, "the compiled translation is not as the loader expects\n");
      std::abort();
    }
  }
  lua_close(L);
  Run(source);
  return 0;
}
