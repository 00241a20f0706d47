/*
 * Checks AdaptLua40Source, which rewrites Lua 4.0 text into text a 5.1 state reads the same way.
 * Upvalue percent signs become spaces, and a table loop gets "next," before its table and ", nil"
 * after it. A block comment opener is split into a line comment, and a nested long string gets a
 * level that its content does not close. The text cases compare rewritten source exactly, the run
 * cases execute 4.0 chunks through the fixture's Run and read r back, and two tests check that
 * line breaks, and so error line numbers, survive.
 */
#include "script/source_adapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "script_fixture.h"

namespace {

using scripttest::ScriptTest;

struct TextCase {
  const char* name;
  const char* source;
  const char* adapted;
};

class SourceAdapterText : public testing::TestWithParam<TextCase> {};

TEST_P(SourceAdapterText, RewritesOnlyWhat51ReadsDifferently) {
  EXPECT_EQ(AdaptLua40Source(GetParam().source), GetParam().adapted);
}

// Each removed % becomes one space, so "% y" gives "  y" and columns stay put. A loop's table
// expression ends at the do of its own level, past any do inside nested functions or strings. "for
// i =", "format" and "fork" are kept, and the minus of 1e-5 is not taken for an operator.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceAdapterText,
    testing::Values(
        TextCase{"Upvalue", "return %x + % y", "return  x +   y"},
        TextCase{"TableLoop", "for k, v in t do end", "for k, v in next, t , nil do end"},
        TextCase{"TableLoopOverLines", "for k,\n v\n in t do", "for k,\n v\n in next, t , nil do"},
        TextCase{"TableLoopEndsAtItsOwnDo",
                 "for k, v in f(function() while 1 do end end, 'do') do end",
                 "for k, v in next, f(function() while 1 do end end, 'do') , nil do end"},
        TextCase{"NumericLoopKept", "for i = 1, 3 do end", "for i = 1, 3 do end"},
        TextCase{"PercentInStrings", "s = '5%' .. \"%d\\\"%\" .. [[%]]",
                 "s = '5%' .. \"%d\\\"%\" .. [[%]]"},
        TextCase{"PercentInComment", "x = 1 -- 50% off\ny = %x", "x = 1 -- 50% off\ny =  x"},
        TextCase{"BlockCommentStaysOneLine", "--[[ a\nx = 1 --]]", "-- [[ a\nx = 1 --]]"},
        TextCase{"LevelCommentStaysOneLine", "--[==[ a", "-- [==[ a"},
        TextCase{"NestedLongString", "s = [[a [[b]] c]]", "s = [=[a [[b]] c]=]"},
        TextCase{"NestedLongStringAvoidsItsContent", "s = [[a [[b]] ]=] ]]",
                 "s = [==[a [[b]] ]=] ]==]"},
        TextCase{"ForInsideNameKept", "format = 1 fork = 2", "format = 1 fork = 2"},
        TextCase{"Exponent", "x = 1e-5 % y", "x = 1e-5   y"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// A block comment, an upvalue, a table loop split over lines and a nested long string are all
// rewritten here, and none of them may add or remove a line break.
TEST(SourceAdapter, KeepsEveryLineBreak) {
  const std::string source =
      "local a = 1\n--[[ c\nfunction f(x)\n  return function() return %x end\nend\n"
      "for k, v in\n t do\nend\ns = [[x\n[[y]]\n]]\n";
  const std::string adapted = AdaptLua40Source(source);
  EXPECT_EQ(std::count(adapted.begin(), adapted.end(), '\n'),
            std::count(source.begin(), source.end(), '\n'));
}

struct RunCase {
  const char* name;
  const char* chunk;  // written for 4.0; leaves its answer in the global r
  const char* result;
};

class SourceAdapterRun : public ScriptTest, public testing::WithParamInterface<RunCase> {};

TEST_P(SourceAdapterRun, FourPointZeroChunkGivesItsResult) {
  ASSERT_EQ(Run(GetParam().chunk), 0) << Log();
  // Global renders r as text, so a number result compares as "7".
  EXPECT_EQ(Global("r"), GetParam().result);
}

// In TableLoopTakesOnlyTheTableOfACall, "next, f(), nil" keeps only f's first value, so the 'b' is
// dropped and the sum is 1 + 2 = 3. In BlockCommentIsALineComment, --[[ is only a line comment, so
// r = 2 runs.
INSTANTIATE_TEST_SUITE_P(
    Snippets, SourceAdapterRun,
    testing::Values(
        RunCase{"Upvalue",
                "function make(x) return function(y) return %x + y end end\n"
                "r = make(5)(2)",
                "7"},
        RunCase{"UpvalueOfAGlobalInTheEnclosingFunction",
                "g = 3\nfunction f() local h = function() return %g end return h() end\nr = f()",
                "3"},
        RunCase{"TableLoopSumsValues",
                "local t = {a = 1, b = 2, c = 4}\nlocal s = 0\n"
                "for k, v in t do s = s + v end\nr = s",
                "7"},
        RunCase{"TableLoopSeesKeys",
                "local t = {x = 1}\nfor key, value in t do r = key .. value end", "x1"},
        RunCase{"TableLoopWithUpvalueInside",
                "local fs = {}\nfor k, v in {a = 10} do fs[1] = function() return %v end end\n"
                "r = fs[1]()",
                "10"},
        RunCase{"TableLoopTakesOnlyTheTableOfACall",
                "function f() return {a = 1, b = 2}, 'b' end\nlocal s = 0\n"
                "for k, v in f() do s = s + v end\nr = s",
                "3"},
        RunCase{"TableLoopOverAFunctionWithLoops",
                "local s = 0\nfor k, v in (function()\n local t = {}\n"
                "  for i = 1, 3 do t[i] = i end\n  for a, b in t do end\n  return t, 2\n"
                "end)() do s = s + v end\nr = s",
                "6"},
        RunCase{"PercentInStringsAndComments", "r = '5%' -- 50% off", "5%"},
        RunCase{"BlockCommentIsALineComment", "r = 1\n--[[ a 4.0 comment\nr = 2 --]]", "2"},
        RunCase{"NestedLongString", "r = [[a [[b]] c]]", "a [[b]] c"}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST_F(ScriptTest, ErrorsKeepTheScriptsLineNumbers) {
  // Every rewrite sits above the failing line.
  const char* chunk =
      "local t = {a = 1}\n"
      "for k, v in t do\n"
      "  local f = function() return %v end\n"
      "end\n"
      "--[[ comment\n"
      "s = [[x [[y]] z]]\n"
      "error('boom')\n";
  EXPECT_NE(LuaDoBuffer(L(), chunk, std::strlen(chunk), "=chunk"), 0);
  EXPECT_NE(Log().find("chunk:7: boom"), std::string::npos) << Log();
}

}  // namespace
