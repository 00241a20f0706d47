// What the 4.0 runtime adds to common operations of translated scripts, against the same loop
// written for plain 5.1 in the same run: a table constructor (every table a script builds gets
// the table tag's metatable), "return f()" (a call that keeps its caller's frame, as 4.0 has no
// tail calls, where 5.1 makes a tail call), comparisons (of fields and of a call's result too,
// as a local's value, a call's argument and after "and", the orders after the first in a value,
// in a field's value and in a constructor's items, in a function, in a loop of two rounds started
// again and again), conditions, the making of a function that orders its parameters (one
// closure, its checking copy built only once a tag has an "lt" method), of one with a "%" upvalue
// of a local nothing assigns (the local itself, as 5.1's)
// and of a page's handlers, concatenations, reads and writes of table fields, a table loop, rawget
// (alone and in an "index" chain), a mixed program, the string library's calls and its patterns
// (4.0's own matcher against 5.1's), sort and foreach. And the script allocator alone against the
// C library's on the constructors and the mixed program. Times are the thread's processor time,
// so that other work on the machine weighs little.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <lua.hpp>
#include <string>

#include "bench/script/script_time.h"
#include "script/lua_compat.h"
#include "script/lua_run.h"
#include "script/lua_state.h"

namespace {

constexpr char kTables[] = "local i = 0\nwhile i < 100000 do local t = {i; x = i} i = i + 1 end";
constexpr char kReturns[] =
    "function g(x) return x end\nfunction f(x) return g(x) end\n"
    "local i = 0\nwhile i < 100000 do f(i) i = i + 1 end";
// Locals that only ever hold numbers, and parameters, which could hold anything.
constexpr char kLocalComparisons[] =
    "local i, n = 0, 0\nwhile i < 100000 do if i <= 50000 then n = n + 1 end i = i + 1 end";
constexpr char kParameterComparisons[] =
    "function less(a, b) return a < b end\nlocal i = 0\nwhile less(i, 100000) do i = i + 1 end";
// Two tests on parameters in a loop's body, both false: what an "if" pays for the flag.
constexpr char kParameterConditions[] =
    "function count(a, lo, hi)\n  local n, i = 0, 0\n  while i < 100000 do\n"
    "    if a < lo then n = n + 1 end\n    if a > hi then n = n - 1 end\n    i = i + 1\n"
    "  end\n  return n\nend\ncount(5, 1, 10)";
// A function made in a loop that orders its parameters: until a tag has an "lt" method the
// translation makes a closure of its plain copy alone.
constexpr char kOrderingClosures[] =
    "local i = 0\nwhile i < 100000 do local f = function(a, b) return a < b end i = i + 1 end";
// Orders of fields and of a call's result, which may run a script as they are read.
constexpr char kFieldComparisons[] =
    "local t, k = {x = 0, lim = 100000, n = 1}, 0\nwhile t.x < t.lim do\n"
    "  if t.n > 0 then k = k + 1 end\n  if t.n <= 0 then k = k - 1 end\n  t.x = t.x + 1\nend";
constexpr char kCallComparisons[] =
    "function GetX() return 5 end\nlocal i, k = 0, 0\nwhile i < 100000 do\n"
    "  if GetX() < 10 then k = k + 1 end\n  i = i + 1\nend";
// The same loop in a handler, a function the engine calls once the chunk that made it has run.
constexpr char kCallComparisonsInAHandler[] =
    "function GetX() return 5 end\nfunction Handler()\n  local i, k = 0, 0\n"
    "  while i < 100000 do\n    if GetX() < 10 then k = k + 1 end\n    i = i + 1\n  end\n"
    "  return k\nend";
// Orders of fields as a local's value, as a call's argument (after another) and after "and".
constexpr char kValueComparisons[] =
    "local t, k = {x = 0, lim = 100000}, 0\nwhile t.x < t.lim do\n"
    "  local v = t.x < 50000\n  if v then k = k + 1 end\n  t.x = t.x + 1\nend";
constexpr char kArgumentComparisons[] =
    "function Use(a, b) return b end\nlocal t = {x = 0, lim = 100000}\n"
    "while t.x < t.lim do\n  Use(t.x, t.x > 50000)\n  t.x = t.x + 1\nend";
// The fields' orders in a function, as a game's scripts run them, and a loop over a table of
// two rounds started again and again: what its start costs.
constexpr char kFieldComparisonsInAFunction[] =
    "function Count(t)\n  local k = 0\n  while t.x < t.lim do\n"
    "    if t.n > 0 then k = k + 1 end\n    if t.n <= 0 then k = k - 1 end\n    t.x = t.x + 1\n"
    "  end\n  return k\nend\nCount({x = 0, lim = 100000, n = 1})";
constexpr char kShortLoops[] =
    "function Count(t) local k = 0 t.x = 0 while t.x < t.lim do if t.x >= 0 then k = k + 1 end "
    "t.x = t.x + 1 end return k end\n"
    "local t, i = {x = 0, lim = 2}, 0\nwhile i < 20000 do Count(t) i = i + 1 end";
// Orders after the first in a value, of a handler's kind: the second of a return's, of a
// local's value after "or" and of a call's argument.
constexpr char kOrdersAfterTheFirst[] =
    "function Inside(a, b, c, d) return a >= b.x and c >= d.y end\n"
    "local b, d, t, i, k = {x = 1}, {y = 2}, {x = 0, y = 9}, 0, 0\n"
    "while i < 100000 do\n  if Inside(5, b, 7, d) then k = k + 1 end\n"
    "  local v = t.x > 1 or t.y >= 5\n  i = i + 1\nend";
// Orders in a field's value, of a handler's kind: a table of a page's state set from them.
constexpr char kOrdersInAField[] =
    "function Set(s, a, b, c, d) s.inside = a >= b.x and c >= d.y end\n"
    "local b, d, s, i = {x = 1}, {y = 2}, {}, 0\n"
    "while i < 100000 do Set(s, 5, b, 7, d) i = i + 1 end";
// Orders in a constructor's items, of a handler's kind: a page's state made as a table of them.
constexpr char kOrdersInAConstructor[] =
    "function Make(a, b, c, d) return {a >= b.x, c >= d.y} end\n"
    "local b, d, i = {x = 1}, {y = 2}, 0\n"
    "while i < 100000 do Make(5, b, 7, d) i = i + 1 end";
constexpr char kComparisonsAfterAnd[] =
    "local t, k, on = {x = 0, lim = 100000}, 0, 1\nwhile t.x < t.lim do\n"
    "  if on and t.x >= 50000 then k = k + 1 end\n  t.x = t.x + 1\nend";
// Functions with a "%" upvalue, and a page's handlers made each time its script runs, each a
// function that orders its parameters.
constexpr char kUpvalueClosures[] =
    "local i, n = 0, 5\nwhile i < 100000 do local f = function(a) return a + %n end i = i + 1 end";
constexpr char kUpvalueClosures51[] =
    "local i, n = 0, 5\nwhile i < 100000 do local f = function(a) return a + n end i = i + 1 end";
constexpr char kPageHandlers[] =
    "local i = 0\nwhile i < 20000 do\n  PAGE = {}\n"
    "  function PAGE.Less(a, b) return a < b end\n  function PAGE.More(a, b) return a > b end\n"
    "  function PAGE.Within(a, lo, hi) return lo <= a and a <= hi end\n"
    "  function PAGE.Update(time) PAGE.time = time end\n  i = i + 1\nend";
constexpr char kConcatenations[] =
    "local i, name = 0, 'lamp'\nwhile i < 100000 do local s = 'item ' .. i .. ': ' .. name "
    "i = i + 1 end";
// Numbers with fractions, which 4.0 writes with 16 digits and 5.1 with 14.
constexpr char kFractionConcatenations[] =
    "local i = 0\nwhile i < 100000 do local s = 'at ' .. i / 8 .. ', ' .. i * 0.01 i = i + 1 end";
constexpr char kFields[] =
    "local t = {x = 0}\nlocal i = 0\nwhile i < 100000 do t.x = t.x + i t[i] = t.x i = i + 1 end";
// A table loop: 4.0's "for k, v in t", 5.1's "for k, v in next, t".
constexpr char kTableLoop[] =
    "local t = {}\nlocal i = 0\nwhile i < 1000 do t[i] = i i = i + 1 end\nlocal n = 0\n"
    "i = 0\nwhile i < 100 do for k, v in t do n = n + v end i = i + 1 end";
constexpr char kTableLoop51[] =
    "local t = {}\nlocal i = 0\nwhile i < 1000 do t[i] = i i = i + 1 end\nlocal n = 0\n"
    "i = 0\nwhile i < 100 do for k, v in next, t do n = n + v end i = i + 1 end";

// rawget on a table that no tag hides (4.0's refuses a nil key, and reaches the contents a tag's
// access methods hide), and an "index" chain that walks each table's parent with it.
constexpr char kRawgets[] =
    "local t, i, n = {1, 2; x = 3}, 0, 0\n"
    "while i < 100000 do n = n + rawget(t, 'x') + rawget(t, 1) i = i + 1 end";
#define QZR_INDEX_CHAIN_LOOP                                                                \
  "local top = {x = 1}\nlocal mid = TAG({parent = top})\nlocal low = TAG({parent = mid})\n" \
  "local i, n = 0, 0\nwhile i < 100000 do n = n + low.x i = i + 1 end"
constexpr char kIndexChain[] =
    "T = newtag()\nsettagmethod(T, 'index', function(t, k) return rawget(t, 'parent')[k] end)\n"
    "function TAG(t) return settag(t, T) end\n" QZR_INDEX_CHAIN_LOOP;
constexpr char kIndexChain51[] =
    "local mt = {__index = function(t, k) return rawget(t, 'parent')[k] end}\n"
    "function TAG(t) return setmetatable(t, mt) end\n" QZR_INDEX_CHAIN_LOOP;
#undef QZR_INDEX_CHAIN_LOOP

// A program of the game's kind: calls, methods, table constructors and numeric loops.
constexpr char kMixed[] =
    "Point = {}\nfunction Point:Length2() return self.x * self.x + self.y * self.y end\n"
    "function MakePoint(x, y) local p = {x = x, y = y, tags = {1, 2}} p.Length2 = Point.Length2 "
    "return p end\n"
    "local total = 0\nfor i = 1, 20000 do local p = MakePoint(i, i + 1)\n"
    "  for j = 1, 3 do total = total + p:Length2() + p.tags[2] end end";
// The string library's commonest calls; 5.1's own functions under 4.0's names.
constexpr char kStrings[] =
    "local s, n = 'the quick brown fox', 0\n"
    "for i = 1, 20000 do local a = strsub(s, 5, 9) local b = strfind(s, 'fox') "
    "local c = format('%d:%s', i, a) n = n + b end";
constexpr char kStrings51[] =
    "strsub, strfind, format = string.sub, string.find, string.format\n"
    "local s, n = 'the quick brown fox', 0\n"
    "for i = 1, 20000 do local a = strsub(s, 5, 9) local b = strfind(s, 'fox') "
    "local c = format('%d:%s', i, a) n = n + b end";
// Patterns of the kinds scripts use, matched by 4.0's matcher, against 5.1's string.find and
// string.gsub on the same patterns.
#define QZR_PATTERN_LOOP                                                      \
  "local s, n = 'Item_12: the quick (brown) fox = 42;', 0\n"                  \
  "for i = 1, 20000 do local a, b, k, v = strfind(s, '^([%w_]+): .-(%b())') " \
  "local c, d, x = strfind(s, '(%d+);$') local t, m = gsub(s, '%s+', ' ') "   \
  "local u, w = gsub(s, '(%a)(%a*)', '%2%1') n = n + a + c + m + w end"
constexpr char kPatterns[] = QZR_PATTERN_LOOP;
constexpr char kPatterns51[] = "strfind, gsub = string.find, string.gsub\n" QZR_PATTERN_LOOP;
#undef QZR_PATTERN_LOOP
// sort of 20,000 numbers in an order of their own (by 4.0's "<", then by a script's function) and
// of as many texts, the table made again before each run, untimed; and foreach over 1,000 pairs
// with a function that does little. 5.1's table.sort and table.foreach on the same tables are
// the reference.
#define QZR_SORT_TABLE(mod, value) \
  "t, x = {}, 1\nfor i = 1, 20000 do x = " mod "(x * 16807, 2147483647) t[i] = " value " end"
constexpr char kSortTable[] = QZR_SORT_TABLE("mod", "x");
constexpr char kSortTable51[] = QZR_SORT_TABLE("math.fmod", "x");
constexpr char kTextTable[] = QZR_SORT_TABLE("mod", "'k' .. x");
constexpr char kTextTable51[] = QZR_SORT_TABLE("math.fmod", "'k' .. x");
#undef QZR_SORT_TABLE
constexpr char kSort[] = "sort(t)";
constexpr char kSort51[] = "table.sort(t)";
constexpr char kSortByFunction[] = "sort(t, function(a, b) return a > b end)";
constexpr char kSortByFunction51[] = "table.sort(t, function(a, b) return a > b end)";
#define QZR_FOREACH_LOOP                                       \
  "local t = {}\nfor i = 1, 1000 do t['k' .. i] = i end\n"     \
  "local f = function(k, v) if v == 0 then return k end end\n" \
  "for i = 1, 100 do foreach(t, f) end"
constexpr char kForeach[] = QZR_FOREACH_LOOP;
constexpr char kForeach51[] = "foreach = table.foreach\n" QZR_FOREACH_LOOP;
#undef QZR_FOREACH_LOOP

// The chunks that a run of a measured chunk needs first, run untimed; none by default.
struct Prepared {
  int a = LUA_NOREF;
  int b = LUA_NOREF;
};

// Runs the chunk at `refA` in `a` and the one at `refB` in `b` in turn in every iteration; the
// counter `name` is the first's time over the second's.
void InTurn(benchmark::State& state, lua_State* a, int refA, lua_State* b, int refB,
            const char* name, Prepared prepared = {}) {
  std::chrono::nanoseconds timeA{};
  std::chrono::nanoseconds timeB{};
  for (auto _ : state) {
    if (prepared.a != LUA_NOREF) Run(a, prepared.a);
    timeA += Run(a, refA);
    if (prepared.b != LUA_NOREF) Run(b, prepared.b);
    timeB += Run(b, refB);
  }
  state.counters[name] = static_cast<double>(timeA.count()) / static_cast<double>(timeB.count());
}

// A stock state (the auxiliary library's, over the C library's allocator) with 5.1's own
// libraries and `source` loaded as 5.1; `ref` is the chunk's.
lua_State* StockState(const char* source, int* ref) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_loadstring(L, source) != 0) std::abort();
  *ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return L;
}

// A game's state with the 4.0 library and `source` translated from 4.0; `ref` is the chunk's.
lua_State* TranslatedState(const char* source, int* ref) {
  lua_State* L = NewLuaState();
  if (lua_cpcall(L, OpenLua40Libraries, nullptr) != 0) std::abort();
  if (LuaLoadBuffer(L, source, std::char_traits<char>::length(source), "=bench") != 0) {
    std::abort();
  }
  *ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return L;
}

// The source translated from 4.0 in a game's state with the 4.0 library, and the plain source
// (the same one unless given) loaded as 5.1 in a stock state: translated_over_plain is the
// translated loop's time over the plain one's, what the game's states cost against Lua as shipped.
void CompareWithPlain(benchmark::State& state, const char* source, const char* plain51 = nullptr) {
  int translated = 0;
  lua_State* L = TranslatedState(source, &translated);
  int plain = 0;
  lua_State* plainL = StockState(plain51 != nullptr ? plain51 : source, &plain);
  InTurn(state, L, translated, plainL, plain, "translated_over_plain");
  lua_close(plainL);
  lua_close(L);
}

// CompareWithPlain of the chunks `source` and `plain51`, each run after its `prepare` chunk,
// which is not timed.
void CompareWithPlainAfter(benchmark::State& state, const char* prepare, const char* source,
                           const char* prepare51, const char* plain51) {
  int translated = 0;
  lua_State* L = TranslatedState(source, &translated);
  if (LuaLoadBuffer(L, prepare, std::char_traits<char>::length(prepare), "=prepare") != 0) {
    std::abort();
  }
  const int translatedPrepare = luaL_ref(L, LUA_REGISTRYINDEX);
  int plain = 0;
  lua_State* plainL = StockState(plain51, &plain);
  if (luaL_loadstring(plainL, prepare51) != 0) std::abort();
  const int plainPrepare = luaL_ref(plainL, LUA_REGISTRYINDEX);
  InTurn(state, L, translated, plainL, plain, "translated_over_plain",
         {translatedPrepare, plainPrepare});
  lua_close(plainL);
  lua_close(L);
}

// The global function "Handler" that the chunk at `ref` makes, run once, as the engine calls a
// page's handlers: kept in the registry, its reference.
int HandlerOf(lua_State* L, int ref) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  lua_call(L, 0, 0);
  lua_getglobal(L, "Handler");
  if (!lua_isfunction(L, -1)) std::abort();
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

// CompareWithPlain of the chunk's handler, called once the chunk has run.
void CompareHandlerWithPlain(benchmark::State& state, const char* source) {
  int chunk = 0;
  lua_State* L = TranslatedState(source, &chunk);
  int plain = 0;
  lua_State* plainL = StockState(source, &plain);
  InTurn(state, L, HandlerOf(L, chunk), plainL, HandlerOf(plainL, plain), "translated_over_plain");
  lua_close(plainL);
  lua_close(L);
}

// The same, in a state made by NewLuaState, over the script allocator.
lua_State* PooledState(const char* source, int* ref) {
  lua_State* L = NewLuaState();
  luaL_openlibs(L);
  if (luaL_loadstring(L, source) != 0) std::abort();
  *ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return L;
}

// The same 5.1 chunk in a state over the script allocator and in a stock state:
// pool_over_clibrary is what the allocator alone gains or costs.
void CompareAllocators(benchmark::State& state, const char* source) {
  int pooled = 0;
  lua_State* L = PooledState(source, &pooled);
  int stock = 0;
  lua_State* stockL = StockState(source, &stock);
  InTurn(state, L, pooled, stockL, stock, "pool_over_clibrary");
  lua_close(stockL);
  lua_close(L);
}

void BM_TableConstructors(benchmark::State& state) { CompareWithPlain(state, kTables); }
BENCHMARK(BM_TableConstructors)->Unit(benchmark::kMillisecond);

void BM_ReturnOfACall(benchmark::State& state) { CompareWithPlain(state, kReturns); }
BENCHMARK(BM_ReturnOfACall)->Unit(benchmark::kMillisecond);

void BM_ComparisonsOfLocals(benchmark::State& state) { CompareWithPlain(state, kLocalComparisons); }
BENCHMARK(BM_ComparisonsOfLocals)->Unit(benchmark::kMillisecond);

void BM_ComparisonsOfParameters(benchmark::State& state) {
  CompareWithPlain(state, kParameterComparisons);
}
BENCHMARK(BM_ComparisonsOfParameters)->Unit(benchmark::kMillisecond);

void BM_ConditionsOnParameters(benchmark::State& state) {
  CompareWithPlain(state, kParameterConditions);
}
BENCHMARK(BM_ConditionsOnParameters)->Unit(benchmark::kMillisecond);

void BM_ClosuresThatOrderTheirParameters(benchmark::State& state) {
  CompareWithPlain(state, kOrderingClosures);
}
BENCHMARK(BM_ClosuresThatOrderTheirParameters)->Unit(benchmark::kMillisecond);

void BM_ComparisonsOfFields(benchmark::State& state) { CompareWithPlain(state, kFieldComparisons); }
BENCHMARK(BM_ComparisonsOfFields)->Unit(benchmark::kMillisecond);

void BM_ComparisonsOfACallsResult(benchmark::State& state) {
  CompareWithPlain(state, kCallComparisons);
}
BENCHMARK(BM_ComparisonsOfACallsResult)->Unit(benchmark::kMillisecond);

void BM_ComparisonsOfACallsResultInAHandler(benchmark::State& state) {
  CompareHandlerWithPlain(state, kCallComparisonsInAHandler);
}
BENCHMARK(BM_ComparisonsOfACallsResultInAHandler)->Unit(benchmark::kMillisecond);

void BM_ComparisonsAsALocalsValue(benchmark::State& state) {
  CompareWithPlain(state, kValueComparisons);
}
BENCHMARK(BM_ComparisonsAsALocalsValue)->Unit(benchmark::kMillisecond);

void BM_ComparisonsAsACallsArgument(benchmark::State& state) {
  CompareWithPlain(state, kArgumentComparisons);
}
BENCHMARK(BM_ComparisonsAsACallsArgument)->Unit(benchmark::kMillisecond);

void BM_ComparisonsAfterAnd(benchmark::State& state) {
  CompareWithPlain(state, kComparisonsAfterAnd);
}
BENCHMARK(BM_ComparisonsAfterAnd)->Unit(benchmark::kMillisecond);

void BM_OrdersAfterTheFirstInAValue(benchmark::State& state) {
  CompareWithPlain(state, kOrdersAfterTheFirst);
}
BENCHMARK(BM_OrdersAfterTheFirstInAValue)->Unit(benchmark::kMillisecond);

void BM_OrdersInAFieldsValue(benchmark::State& state) { CompareWithPlain(state, kOrdersInAField); }
BENCHMARK(BM_OrdersInAFieldsValue)->Unit(benchmark::kMillisecond);

void BM_OrdersInAConstructor(benchmark::State& state) {
  CompareWithPlain(state, kOrdersInAConstructor);
}
BENCHMARK(BM_OrdersInAConstructor)->Unit(benchmark::kMillisecond);

void BM_ComparisonsOfFieldsInAFunction(benchmark::State& state) {
  CompareWithPlain(state, kFieldComparisonsInAFunction);
}
BENCHMARK(BM_ComparisonsOfFieldsInAFunction)->Unit(benchmark::kMillisecond);

void BM_ShortLoopsOverATable(benchmark::State& state) { CompareWithPlain(state, kShortLoops); }
BENCHMARK(BM_ShortLoopsOverATable)->Unit(benchmark::kMillisecond);

void BM_ClosuresWithAnUpvalue(benchmark::State& state) {
  CompareWithPlain(state, kUpvalueClosures, kUpvalueClosures51);
}
BENCHMARK(BM_ClosuresWithAnUpvalue)->Unit(benchmark::kMillisecond);

void BM_PageHandlersMadeAgain(benchmark::State& state) { CompareWithPlain(state, kPageHandlers); }
BENCHMARK(BM_PageHandlersMadeAgain)->Unit(benchmark::kMillisecond);

void BM_Concatenations(benchmark::State& state) { CompareWithPlain(state, kConcatenations); }
BENCHMARK(BM_Concatenations)->Unit(benchmark::kMillisecond);

void BM_ConcatenationsOfFractions(benchmark::State& state) {
  CompareWithPlain(state, kFractionConcatenations);
}
BENCHMARK(BM_ConcatenationsOfFractions)->Unit(benchmark::kMillisecond);

void BM_TableFields(benchmark::State& state) { CompareWithPlain(state, kFields); }
BENCHMARK(BM_TableFields)->Unit(benchmark::kMillisecond);

void BM_TableLoop(benchmark::State& state) { CompareWithPlain(state, kTableLoop, kTableLoop51); }
BENCHMARK(BM_TableLoop)->Unit(benchmark::kMillisecond);

void BM_Rawgets(benchmark::State& state) { CompareWithPlain(state, kRawgets); }
BENCHMARK(BM_Rawgets)->Unit(benchmark::kMillisecond);

void BM_IndexChainWithRawget(benchmark::State& state) {
  CompareWithPlain(state, kIndexChain, kIndexChain51);
}
BENCHMARK(BM_IndexChainWithRawget)->Unit(benchmark::kMillisecond);

void BM_MixedProgram(benchmark::State& state) { CompareWithPlain(state, kMixed); }
BENCHMARK(BM_MixedProgram)->Unit(benchmark::kMillisecond);

void BM_PoolTableConstructors(benchmark::State& state) { CompareAllocators(state, kTables); }
BENCHMARK(BM_PoolTableConstructors)->Unit(benchmark::kMillisecond);

void BM_PoolMixedProgram(benchmark::State& state) { CompareAllocators(state, kMixed); }
BENCHMARK(BM_PoolMixedProgram)->Unit(benchmark::kMillisecond);

void BM_StringLibraryCalls(benchmark::State& state) {
  CompareWithPlain(state, kStrings, kStrings51);
}
BENCHMARK(BM_StringLibraryCalls)->Unit(benchmark::kMillisecond);

void BM_Patterns(benchmark::State& state) { CompareWithPlain(state, kPatterns, kPatterns51); }
BENCHMARK(BM_Patterns)->Unit(benchmark::kMillisecond);

void BM_Sort(benchmark::State& state) {
  CompareWithPlainAfter(state, kSortTable, kSort, kSortTable51, kSort51);
}
BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond);

void BM_SortTexts(benchmark::State& state) {
  CompareWithPlainAfter(state, kTextTable, kSort, kTextTable51, kSort51);
}
BENCHMARK(BM_SortTexts)->Unit(benchmark::kMillisecond);

void BM_SortByAFunction(benchmark::State& state) {
  CompareWithPlainAfter(state, kSortTable, kSortByFunction, kSortTable51, kSortByFunction51);
}
BENCHMARK(BM_SortByAFunction)->Unit(benchmark::kMillisecond);

void BM_Foreach(benchmark::State& state) { CompareWithPlain(state, kForeach, kForeach51); }
BENCHMARK(BM_Foreach)->Unit(benchmark::kMillisecond);

}  // namespace
