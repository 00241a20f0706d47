/*
 * Tests the Lua 4.0 compatibility layer through the ScriptTest fixture. Run executes a chunk and
 * answers its status, Global gives a global's value as text, and Log gives what was written. The
 * parameterised LibraryCase suites check the 4.0 table, string, maths and tag functions, each
 * chunk leaving its answer in r. The TEST_F cases check where errors go (the log, _ERRORMESSAGE,
 * _ALERT), memory errors, file functions and tracebacks. The memory test swaps the state's
 * allocator for RefuseOnce and puts the saved one back at its end.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>

#include "script_fixture.h"

namespace {

using scripttest::ScriptTest;

// One case of a library function; name becomes the test name through the lambda passed to each
// INSTANTIATE_TEST_SUITE_P, and result is the text Global gives for r, so a true comparison reads
// "1" and a false one "nil".
struct LibraryCase {
  const char* name;
  const char* chunk;  // leaves its answer in the global r
  const char* result;
};

// Joins the script fixture to a LibraryCase parameter, so every case gets its own ScriptTest
// state.
class Lua40Library : public ScriptTest, public testing::WithParamInterface<LibraryCase> {};

TEST_P(Lua40Library, BehavesAs40) {
  // ASSERT stops a failed chunk before r is read, and the log shows the error.
  ASSERT_EQ(Run(GetParam().chunk), 0) << Log();
  EXPECT_EQ(Global("r"), GetParam().result);
}

// Table functions follow the field n where a table has one: getn({1, 2, 3; n = 7}) answers 7, and
// in SortByFunctionUpToN n = 3 sorts only the first three items downwards, so t[4] stays 0 and r
// is "3210".
INSTANTIATE_TEST_SUITE_P(
    Tables, Lua40Library,
    testing::Values(
        LibraryCase{"GetnTakesTheFieldN", "r = getn({1, 2, 3; n = 7})", "7"},
        LibraryCase{"GetnWithoutNTakesTheLargestIndex", "r = getn({[1] = 1, [5] = 1, x = 2})", "5"},
        LibraryCase{"TinsertAppendsAndCounts",
                    "t = {1, 2}\ntinsert(t, 'x')\nr = t[3] .. t.n .. getn(t)", "x33"},
        LibraryCase{"TinsertAtAPositionShifts",
                    "t = {'a', 'b'}\ntinsert(t, 1, 'z')\nr = t[1] .. t[2] .. t[3] .. t.n", "zab3"},
        LibraryCase{"TremoveTakesTheLast", "t = {'a', 'b', 'c'}\nr = tremove(t) .. t.n .. getn(t)",
                    "c22"},
        LibraryCase{
            "TremoveAtAPositionShifts",
            "t = {'a', 'b', 'c'}\nr = tremove(t, 1) .. t[1] .. t[2] .. tostring(t[3] == nil)",
            "abc1"},
        LibraryCase{"TremoveOfAnEmptyTableAnswersNothing", "r = tremove({})", "nil"},
        LibraryCase{"SortDefaultOrder",
                    "t = {3, 1, 2, 5, 4}\nsort(t)\nr = t[1]..t[2]..t[3]..t[4]..t[5]", "12345"},
        LibraryCase{"SortByFunctionUpToN",
                    "t = {1, 3, 2, 0; n = 3}\nsort(t, function(a, b) return a > b end)\n"
                    "r = t[1]..t[2]..t[3]..t[4]",
                    "3210"},
        LibraryCase{"ForeachStopsOnAnAnswer",
                    "r = foreach({a = 1}, function(k, v) return k .. v end)", "a1"},
        LibraryCase{"ForeachiGoesInOrder",
                    "s = ''\nforeachi({'a', 'b', 'c'}, function(i, v) s = s .. i .. v end)\nr = s",
                    "1a2b3c"},
        LibraryCase{"CallPassesTheTable", "r = call(function(a, b) return a .. b end, {'x', 'y'})",
                    "xy"},
        LibraryCase{"CallProtectedAnswersNilOnError",
                    "r = call(function() error('e') end, {}, 'x', nil) or 'failed'", "failed"},
        LibraryCase{"DostringAnswersTheChunksResults", "r = dostring('return 4, 5')", "4"},
        LibraryCase{"DostringAnswersAUserdataWithoutResults", "r = type(dostring('x = 1'))",
                    "userdata"},
        LibraryCase{"DostringAdaptsItsChunk", "r = dostring('for k, v in {a = 2} do return v end')",
                    "2"},
        LibraryCase{"GetglobalSetglobal", "setglobal('g', 12)\nr = getglobal('g') + g", "24"},
        LibraryCase{"RawgetRawset", "t = {}\nrawset(t, 'a', 3)\nr = rawget(t, 'a')", "3"},
        LibraryCase{"VarargTable", "function f(...) return arg.n .. arg[2] end\nr = f('a', 'b')",
                    "2b"},
        LibraryCase{"CallWithANegativeCount", "r = call(function(...) return arg.n end, {n = -3})",
                    "0"},
        // A count near the largest int: the order function stops the sort on its second call.
        LibraryCase{"SortOfAHugeCount",
                    "calls = 0\nr = call(sort, {{n = 2147483646}, function()\n"
                    "  calls = calls + 1\n  if calls > 1 then error('stop') end\n  return 1\n"
                    "end}, 'x') or 'stopped'",
                    "stopped"}),
    [](const testing::TestParamInfo<LibraryCase>& info) { return std::string(info.param.name); });

// String cases; a negative index counts from the end, so strsub('abcdef', 2, -2) takes positions 2
// to 5, "bcde", and strbyte('A') + strbyte('AB', 2) is 65 + 66 = 131.
INSTANTIATE_TEST_SUITE_P(
    Strings, Lua40Library,
    testing::Values(
        LibraryCase{"Strlen", "r = strlen('abcd')", "4"},
        LibraryCase{"Strsub", "r = strsub('abcdef', 2, -2)", "bcde"},
        LibraryCase{"CaseAndChars", "r = strlower('AbC') .. strupper('x') .. strchar(65, 66)",
                    "abcXAB"},
        LibraryCase{"Strbyte", "r = strbyte('A') + strbyte('AB', 2)", "131"},
        LibraryCase{"Strrep", "r = strrep('ab', 3)", "ababab"},
        LibraryCase{"Strfind", "r = strfind('hello', 'l+')", "3"},
        LibraryCase{"Format", "r = format('%03d-%s', 7, 'x')", "007-x"},
        LibraryCase{"GsubWithAText", "r = gsub('a-b', '-', '+')", "a+b"},
        LibraryCase{"GsubFunctionAnsweringNilRemovesTheMatch",
                    "r = gsub('a1b2', '(%d)', function(d) if d == '1' then return 'x' end end)",
                    "axb"}),
    [](const testing::TestParamInfo<LibraryCase>& info) { return std::string(info.param.name); });

// Trigonometry takes and answers degrees; results are scaled by 1000 and rounded, so sin(90) gives
// 1000. mod keeps the sign of its first argument, so mod(-7, 3) is -1 and r is "1-1".
INSTANTIATE_TEST_SUITE_P(
    Maths, Lua40Library,
    testing::Values(
        LibraryCase{"SinInDegrees", "r = floor(sin(90) * 1000 + 0.5)", "1000"},
        LibraryCase{"CosInDegrees", "r = floor(cos(180) * 1000 + 0.5)", "-1000"},
        LibraryCase{"TanInDegrees", "r = floor(tan(45) * 1000 + 0.5)", "1000"},
        LibraryCase{"InversesAnswerDegrees",
                    "r = floor(asin(1) + 0.5) .. ' ' .. floor(acos(0) + 0.5) .. ' ' .. "
                    "floor(atan(1) + 0.5) .. ' ' .. floor(atan2(1, -1) + 0.5)",
                    "90 90 45 135"},
        LibraryCase{"Pi", "r = floor(PI * 10000)", "31415"},
        LibraryCase{"ModIsFmod", "r = mod(7, 3) .. mod(-7, 3)", "1-1"},
        LibraryCase{"Rounding", "r = abs(-2) .. floor(2.7) .. ceil(2.2) .. sqrt(16)", "2234"},
        LibraryCase{"MinMax", "r = min(3, 1, 2) .. max(3, 1, 2)", "13"},
        LibraryCase{"RandomStaysInItsRange",
                    "randomseed(5)\nlocal ok = 1\nfor i = 1, 200 do\n"
                    "  local a, b = random(6), random(3, 4)\n"
                    "  if a < 1 or a > 6 or b < 3 or b > 4 then ok = nil end\nend\nr = ok",
                    "1"},
        LibraryCase{"RandomseedRepeatsTheSequence",
                    "randomseed(42)\nlocal a = random(1000) .. random(1000)\n"
                    "randomseed(42)\nr = (a == random(1000) .. random(1000)) and 'same'",
                    "same"},
        LibraryCase{"RandomFollowsTheRuntimeGenerator",
                    // seed 1: the runtime's first value is 41
                    "randomseed(1)\nr = floor(random() * 32767 + 0.5)", "41"}),
    [](const testing::TestParamInfo<LibraryCase>& info) { return std::string(info.param.name); });

// Built-in tags count from 1 in the order nil, number, string, table, function, which BasicTags
// reads as "12345"; two newtag calls in a row differ by 1.
INSTANTIATE_TEST_SUITE_P(
    Tags, Lua40Library,
    testing::Values(
        LibraryCase{"BasicTags", "r = tag(nil) .. tag(1) .. tag('') .. tag({}) .. tag(print)",
                    "12345"},
        LibraryCase{"NewtagGivesNewNumbers", "local a, b = newtag(), newtag()\nr = b - a", "1"},
        LibraryCase{"SettagAndTag",
                    "local t = newtag()\nlocal v = settag({}, t)\nr = (tag(v) == t) and 'tagged'",
                    "tagged"},
        // The table tag is not one that newtag made: no table goes back to it.
        LibraryCase{"SettagRefusesTheTableTag",
                    "r = call(settag, {settag({}, newtag()), tag({})}, 'x') or 'refused'",
                    "refused"},
        LibraryCase{"SettagRefusesTheSmallestInt",
                    "r = call(settag, {{}, -2147483648}, 'x') or 'refused'", "refused"}),
    [](const testing::TestParamInfo<LibraryCase>& info) { return std::string(info.param.name); });

// The handler only stores the message, so the log check and the seen check show that an error
// reaches both places.
TEST_F(ScriptTest, ErrorsGoToTheLogAndToErrorMessage) {
  ASSERT_EQ(Run("seen = nil\n_ERRORMESSAGE = function(m) seen = m end"), 0);
  EXPECT_NE(Run("local x = nil\nx.field = 1"), 0);
  EXPECT_NE(Log().find("\n/** LUA ERROR\n"), std::string::npos);
  EXPECT_NE(Log().find("attempt to index local `x'"), std::string::npos) << Log();
  // rfind at position 0 is a starts-with test: the handler's message must begin with the error
  // text.
  EXPECT_EQ(Global("seen").rfind("attempt to index local `x'", 0), 0u) << Global("seen");
}

// The state's allocator, refusing the next block asked to grow once armed (from C or by the
// script's Refuse()), then serving every block as before.
struct OneRefusal {
  // The allocator and context in force before the swap; RefuseOnce forwards every request it
  // serves to them, and the test restores them at its end.
  lua_Alloc serve = nullptr;
  void* context = nullptr;
  bool armed = false;
};
// A global, because the swapped allocator is installed with a null context and so reaches its
// state only through here.
OneRefusal g_Refusal;
// Only a growing request is refused; frees and shrinks pass through while armed, so the refusal
// waits for a real allocation. Disarming before answering nullptr makes the very next request
// succeed.
void* RefuseOnce(void*, void* block, std::size_t oldSize, std::size_t newSize) {
  if (g_Refusal.armed && newSize > oldSize) {
    g_Refusal.armed = false;
    return nullptr;
  }
  return g_Refusal.serve(g_Refusal.context, block, oldSize, newSize);
}

// Memory errors are raised without a message: however they reach the host (a chunk's load, its
// run, a call outside every script, a library function and its own protected call), nothing is written
// and _ERRORMESSAGE hears nothing of them, but for the unrecoverable step outside every script.
TEST_F(ScriptTest, AMemoryErrorWritesNothingAndCallsNoErrorMessage) {
  // Each message heard is appended with a ';', so an empty seen proves nothing was heard. grow
  // builds 100 tables, needing fresh memory on each step.
  ASSERT_EQ(Run("seen = ''\n_ERRORMESSAGE = function(m) seen = seen .. m .. ';' end\n"
                "t = {}\nfunction grow() for i = 1, 100 do t[i] = {} end end"),
            0);
  lua_State* L = this->L();
  // lua_getallocf answers the current allocator and writes its context into g_Refusal.context,
  // both needed to serve requests later.
  g_Refusal.serve = lua_getallocf(L, &g_Refusal.context);
  lua_setallocf(L, RefuseOnce, nullptr);
  // Refuse arms from inside a script, so the refused request falls within the library call that
  // follows it.
  lua_register(L, "Refuse", [](lua_State*) {
    g_Refusal.armed = true;
    return 0;
  });
  // Asking for a table with 1000 array slots makes sure the guarded call grows a block and so
  // meets an armed refusal.
  const auto makeTable = [](lua_State* state) {
    lua_createtable(state, 1000, 0);
    return 0;
  };
  ASSERT_EQ(LuaRunGuarded(L, makeTable, nullptr), 0);  // its function kept before the refusal
  // The one text _ERRORMESSAGE should hear, only for the guarded call outside every script; the
  // ';' at its end is the one the handler adds.
  const std::string unrecoverable =
      "\nthrow ( LUA \\ luaD_breakrun \\ ldo ) : Unable to recover !;";
  // what names the case in the trace, run arms the refusal and answers a status, status is the
  // status expected, and heard is the expected value of seen.
  const struct {
    const char* what;
    std::function<int()> run;
    int status;
    std::string heard;
  } cases[] = {
      {"a load",
       [&] {
         // Armed just before the load, so the compiler's first growing allocation is the one
         // refused.
         g_Refusal.armed = true;
         const char chunk[] = "u = {1, 2, 3}";
         const int status = LuaLoadBuffer(L, chunk, sizeof chunk - 1, "=load");
         // A successful load leaves the compiled function on the stack; it is popped to keep the
         // stack balanced, and the armed check below still flags the case.
         if (status == 0) lua_pop(L, 1);
         return status;
       },
       LUA_ERRMEM, ""},
      {"a run",
       [&] {
         // grow is looked up before arming, so the lookup cannot take the refusal and the failure
         // lands inside the call.
         lua_getglobal(L, "grow");
         g_Refusal.armed = true;
         return LuaCall(L, 0, 0);
       },
       LUA_ERRMEM, ""},
      {"a call outside every script",
       [&] {
         g_Refusal.armed = true;
         return LuaRunGuarded(L, makeTable, nullptr);
       },
       LUA_ERRMEM, unrecoverable},
      {"a library function", [&] { return Run("Refuse() r = strfind('xyzzy', '(zz)y')"); },
       LUA_ERRMEM, ""},
      {"a library function's own call", [&] { return Run("Refuse() r = dostring('t = {}')"); },
       0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_Debugger.clear();
    // Resets seen so each case compares only the messages heard during its own run.
    ASSERT_EQ(Run("seen = ''"), 0);
    EXPECT_EQ(c.run(), c.status);
    // Still armed means no block grew, so the case never met a refusal; the next line disarms
    // anyway so later cases and the teardown are served.
    EXPECT_FALSE(g_Refusal.armed) << "nothing was refused";
    g_Refusal.armed = false;
    EXPECT_EQ(Log().find("LUA ERROR"), std::string::npos) << Log();
    EXPECT_EQ(Global("seen"), c.heard);
  }
  // Puts the saved allocator back, so nothing after this test passes through RefuseOnce.
  lua_setallocf(L, g_Refusal.serve, g_Refusal.context);
}

TEST_F(ScriptTest, AnErrorWithoutAMessageWritesNothing) {
  // error() with no argument gives no message, so nothing is logged.
  EXPECT_NE(Run("error()"), 0);
  EXPECT_EQ(Log().find("LUA ERROR"), std::string::npos) << Log();
}

// The handler passed to call replaces _ERRORMESSAGE only while that call runs: the error inside
// appends "inner", and the later error('after') appends "outer".
TEST_F(ScriptTest, CallWithAHandlerUsesItOnlyDuringTheCall) {
  ASSERT_EQ(
      Run("log = ''\n_ERRORMESSAGE = function(m) log = log .. 'outer' end\n"
          "r = call(function() error('in') end, {}, 'x', function(m) log = log .. 'inner' end)"),
      0);
  EXPECT_EQ(Global("r"), "nil");
  EXPECT_EQ(Global("log"), "inner");
  EXPECT_NE(Run("error('after')"), 0);
  EXPECT_EQ(Global("log"), "innerouter");
}

TEST_F(ScriptTest, UnprotectedCallPassesTheErrorOnOnce) {
  // The message is built by concatenation, so the chunk's own text never contains "deep" and only
  // the error text can match below.
  ASSERT_EQ(Run("function fails() error('de' .. 'ep') end"), 0);
  EXPECT_NE(Run("call(fails, {})"), 0);
  const std::string log = Log();
  const std::size_t first = log.find("deep");
  ASSERT_NE(first, std::string::npos) << log;
  // An unprotected call (no 'x' argument) hands the error outward, and it must be logged only
  // once.
  EXPECT_EQ(log.find("deep", first + 1), std::string::npos) << "logged twice: " << log;
}

TEST_F(ScriptTest, DostringOfABrokenChunkAnswersNilAndLogs) {
  // A syntax error in dostring does not stop the calling chunk: it answers nil and "syntax error"
  // and still writes to the log.
  ASSERT_EQ(Run("r, kind = dostring('x = = 1')"), 0);
  EXPECT_EQ(Global("r"), "nil");
  EXPECT_EQ(Global("kind"), "syntax error");
  EXPECT_NE(Log().find("\n/** LUA ERROR\n"), std::string::npos);
}

TEST_F(ScriptTest, DofileRunsA40FileAndAnswersNilForAMissingOne) {
  // The first line starts with '#!' and is skipped, and the loop uses the 4.0 for over a table's
  // pairs; a file with no results answers a userdata.
  const std::string path =
      WriteDiskFile("inc.lua", "#!shebang\nfor k, v in {a = 3} do r = v end\n");
  ASSERT_EQ(Run("ok = dofile('" + path + "')\nmissing = dofile('" + path + ".none')"), 0) << Log();
  EXPECT_EQ(Global("r"), "3");
  EXPECT_EQ(Global("ok"), "userdata");
  EXPECT_EQ(Global("missing"), "nil");
}

TEST_F(ScriptTest, FileFunctionsWriteAndReadThroughTheCurrentFiles) {
  const std::string path = (m_Dir / "out.txt").string();
  // write(..., 2, '\n') writes the number as "2", and read('*n') reads it back as a number, so r
  // is "line one|2".
  ASSERT_EQ(Run("assert(writeto('" + path +
                "'))\nwrite('line one\\n', 2, '\\n')\nwriteto()\n"
                "assert(readfrom('" +
                path +
                "'))\nr = read() .. '|' .. read('*n')\nreadfrom()\n"
                "missing = readfrom('" +
                path + ".none')"),
            0)
      << Log();
  EXPECT_EQ(Global("r"), "line one|2");
  EXPECT_EQ(Global("missing"), "nil");
  EXPECT_EQ(testsupport::ReadFile(path), "line one\n2\n");
}

TEST_F(ScriptTest, FileSystemFunctionsOf40) {
  const std::string moved = (m_Dir / "moved.txt").string();
  // 1/3 is written with 16 digits, then 'x' is appended through appendto; removing the moved file
  // a second time answers nil with a reason.
  ASSERT_EQ(
      Run("name = tmpname()\nfile = openfile(name, 'w')\nwrite(file, 1 / 3)\n"
          "closed = closefile(file)\nassert(appendto(name))\nwrite('x')\nwriteto()\n"
          "renamed = rename(name, '" +
          moved + "')\nreadfrom('" + moved + "')\nr = read('*a')\nreadfrom()\nremoved = remove('" +
          moved + "')\nagain, reason = remove('" + moved +
          "')\nhome = type(getenv('PATH'))\nnone = getenv('QZR_NO_SUCH_NAME')"),
      0)
      << Log();
  EXPECT_EQ(Global("r"), "0.3333333333333333x");
  EXPECT_EQ(Global("closed"), "userdata");
  EXPECT_EQ(Global("renamed"), "userdata");
  EXPECT_EQ(Global("removed"), "userdata");
  EXPECT_EQ(Global("again"), "nil");
  EXPECT_NE(Global("reason"), "nil");
  EXPECT_EQ(Global("home"), "string");
  EXPECT_EQ(Global("none"), "nil");
}

TEST_F(ScriptTest, ScriptsStartNoPrograms) {
  // io and execute are absent from scripts while exit exists.
  ASSERT_EQ(Run("r = type(io) .. type(execute) .. type(exit)"), 0);
  EXPECT_EQ(Global("r"), "nilnilfunction");
  // exit ends the script that calls it, not the game, and writes nothing.
  EXPECT_NE(Run("r = 'before' exit(0) r = 'after'"), 0);
  // exit stopped the chunk between the two assignments, so the second one never ran.
  EXPECT_EQ(Global("r"), "before");
  EXPECT_EQ(Log().find("LUA ERROR"), std::string::npos) << Log();
}

TEST_F(ScriptTest, DateAndClock) {
  // Room for a four-digit year and its terminating null.
  char year[8];
  const std::time_t now = std::time(nullptr);
  std::strftime(year, sizeof year, "%Y", std::localtime(&now));
  ASSERT_EQ(Run("r = date('%Y')\nc = type(clock())"), 0);
  EXPECT_EQ(Global("r"), year);
  EXPECT_EQ(Global("c"), "number");
}

TEST_F(ScriptTest, TheDefaultErrorMessageTellsAlertWhereTheScriptStood) {
  ASSERT_EQ(Run("alerted = ''\n_ALERT = function(text) alerted = alerted .. text end\n"
                "function inner()\n  error('bad')\nend"),
            0);
  EXPECT_NE(Run("inner()"), 0);
  const std::string alerted = Global("alerted");
  EXPECT_EQ(alerted.rfind("error: ", 0), 0u) << alerted;
  EXPECT_NE(alerted.find("bad\nstack traceback:\n"), std::string::npos) << alerted;
  EXPECT_NE(alerted.find("function `inner' at line 4"), std::string::npos) << alerted;
}

TEST_F(ScriptTest, TheDefaultErrorMessageWritesTheTracebackAs40Does) {
  ASSERT_EQ(Run("alerted = ''\n_ALERT = function(text) alerted = alerted .. text end\n"
                "function inner()\n  error('bad')\nend\nt = {}\nfunction t.m() inner() end\n"
                "function deep(n) if n == 0 then t.m() else deep(n - 1) end end"),
            0);
  const std::string chunk = "\n\nlocal f = function() t.m() end\nf()";
  EXPECT_NE(LuaDoBuffer(L(), chunk.data(), chunk.size(), "=chunk"), 0);
  EXPECT_EQ(Global("alerted"),
            "error: bad\nstack traceback:\n   1:  function `error' [C]\n"
            "   2:  function `inner' at line 4 [string \"alerted = ''...\"]\n"
            "   3:  method `m' at line 7 [string \"alerted = ''...\"]\n"
            "   4:  function `f' at line 3 [chunk]\n   5:  main of chunk at line 4\n");
  ASSERT_EQ(Run("alerted = ''\nr = dostring('x = = 1')"), 0);
  // For a broken dostring the traceback starts at dostring itself, and the caller's chunk is named
  // by its first line.
  EXPECT_EQ(Global("alerted"),
            "error: <expression> expected;\n  last token read: `=' at line 1 in string "
            "\"x = = 1\"\nstack traceback:\n   1:  function `dostring' [C]\n"
            "   2:  main of string \"alerted = ''...\" at line 2\n");
  ASSERT_EQ(Run("alerted = ''"), 0);
  // deep(40) stacks more than 40 frames; the traceback keeps frames 1 to 11, replaces those up to
  // 35 by one "..." line, and resumes its count at 36.
  EXPECT_NE(Run("deep(40)"), 0);
  const std::string alerted = Global("alerted");
  EXPECT_NE(alerted.find("  11:  function `deep' at line 8"), std::string::npos) << alerted;
  EXPECT_EQ(alerted.find("  12:"), std::string::npos) << alerted;
  EXPECT_NE(alerted.find("       ...\n  36:"), std::string::npos) << alerted;
  EXPECT_NE(alerted.find("main of string \"deep(40)\" at line 1\n"), std::string::npos) << alerted;
}

}  // namespace
