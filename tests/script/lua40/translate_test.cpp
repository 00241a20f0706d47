// The 4.0 dialect as scripts see it: small 4.0 scripts run through the translator in a state
// that has only the 4.0 library (no script API), with their exact output.
#include "script/lua40/translate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <lua.hpp>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/log.h"
#include "script/lua40/plan.h"
#include "script/lua_compat.h"
#include "script/lua_run.h"
#include "script/lua_state.h"
#include "script/lua_tags.h"
#include "support/allocation_counters.h"
#include "support/debug_capture.h"

namespace {

class Lua40State : public testing::Test {
 protected:
  void SetUp() override {
    m_L = NewLuaState();
    ASSERT_NE(m_L, nullptr);
    ASSERT_EQ(lua_cpcall(m_L, OpenLua40Libraries, nullptr), 0);
  }
  void TearDown() override { lua_close(m_L); }

  // Runs a chunk named "test"; answers what it printed.
  std::string Output(const std::string& source) {
    testing::internal::CaptureStdout();
    m_Status = LuaDoBuffer(m_L, source.data(), source.size(), "=test");
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

  lua_State* m_L = nullptr;
  int m_Status = 0;
};

struct ScriptCase {
  const char* name;
  const char* source;
  const char* output;
};

class Lua40Scripts : public Lua40State, public testing::WithParamInterface<ScriptCase> {};

TEST_P(Lua40Scripts, PrintWhat40Prints) {
  // Errors are shown where the script can see them.
  const std::string handler = "_ERRORMESSAGE = function(m) print('E: ' .. m) end\n";
  EXPECT_EQ(Output(handler + GetParam().source), GetParam().output);
  EXPECT_EQ(m_Status, 0);
}

std::string CaseName(const testing::TestParamInfo<ScriptCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Closures, Lua40Scripts,
    testing::Values(
        ScriptCase{"MadeInALoopKeepTheirOwnValue",
                   "fs = {}\nfor i = 1, 3 do fs[i] = function() return %i end end\n"
                   "print(fs[1](), fs[2](), fs[3]())",
                   "1\t2\t3\n"},
        ScriptCase{"MadeInATableLoopKeepTheirOwnValue",
                   "fs = {}\nfor k, v in {10} do fs[k] = function() return %v end v = 99 end\n"
                   "print(fs[1]())",
                   "10\n"},
        ScriptCase{"GlobalChangedAfterwardsIsNotSeen",
                   "g = 5\nlocal f = function() return %g end\ng = 6\nprint(f(), g)", "5\t6\n"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Upvalues, Lua40Scripts,
    testing::Values(
        ScriptCase{"LocalChangedAfterwardsIsNotSeen",
                   "function make(n)\n  local f = function() return %n end\n  n = n + 1\n"
                   "  return f() .. ' ' .. n\nend\nprint(make(1))",
                   "1 2\n"},
        ScriptCase{"TableUpvalueSharesItsContents",
                   "t = {n = 1}\nlocal f = function() return %t.n end\nt.n = 2\nprint(f())", "2\n"},
        ScriptCase{"UpvalueNextToALocalOfTheSameName",
                   "function f(x)\n  return function(y) local r = %x local x = 'in' return r .. x "
                   ".. y end\n"
                   "end\n"
                   "print(f('up')('!'))",
                   "upin!\n"},
        ScriptCase{"ParametersOfTheEnclosingFunction",
                   "function adder(a)\n  return function(b) return %a + b end\nend\n"
                   "print(adder(2)(3), adder(10)(1))",
                   "5\t11\n"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Comparisons, Lua40Scripts,
    testing::Values(
        ScriptCase{"GiveOneOrNil", "print(1 == 1, 1 < 2, 2 < 1, 1 ~= 2, 2 >= 3, 'a' <= 'b')",
                   "1\t1\tnil\t1\tnil\t1\n"},
        ScriptCase{"TextAndNumberAreNeverEqual", "print('10' == 10, 10 == 10.0)", "nil\t1\n"},
        ScriptCase{"StoredValueIsANumber", "x = 2 > 1\ny = 2 < 1\nprint(x, type(x), y, x + 1)",
                   "1\tnumber\tnil\t2\n"},
        ScriptCase{"NotGivesOneOrNil", "print(not nil, not 1, not not 0, type(not nil))",
                   "1\tnil\t1\tnumber\n"},
        ScriptCase{"InsideAndOr", "print(1 < 2 and 'y', 2 < 1 or 'n', 2 < 1 and 'y')",
                   "y\tn\tnil\n"},
        ScriptCase{"AsConditions",
                   "if 1 == 1 then print('eq') end\nwhile 1 > 2 do end\n"
                   "if not (1 == 2) then print('ne') end",
                   "eq\nne\n"},
        ScriptCase{"ChainedFromTheLeft", "print(1 < 2 == 1, (1 < 2) == 1)", "1\t1\n"},
        ScriptCase{"ReturnedAsOneValue",
                   "function eq(a, b) return a == b end\nfunction ne(a, b) return a ~= b end\n"
                   "function lt(a, b) local x, y = a + 0, b + 0 return x < y end\n"
                   "t = {v = 1}\nfunction field(a) return t.v >= a end\n"
                   "print(eq(1, 1), eq('10', 10), ne(1, 2), ne(t, t), lt(1, 2), lt(2, 1))\n"
                   "print(field(1), field(2), type(eq(1, 1)), call(eq, {1, 2}))\n"
                   "print(call(function() return %t < 1 end, {}, 'x'))",
                   "1\tnil\t1\tnil\t1\tnil\n1\tnil\tnumber\tnil\n"
                   "E: attempt to compare table with number\nnil\n"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Operators, Lua40Scripts,
    testing::Values(
        ScriptCase{"AndOrShareOneLevelFromTheLeft",
                   "print(1 or 2 and 3, nil and 1 or 2, nil or 1 and 2, 1 and nil or 3)",
                   "3\t2\t2\t3\n"},
        ScriptCase{"Power", "print(2 ^ 10, -2 ^ 2, 2 ^ 3 ^ 2, '2' ^ 2)", "1024\t-4\t512\t4\n"},
        ScriptCase{"Arithmetic", "print(1 + 2 * 3, (1 + 2) * 3, 7 / 2, -3 - -3)", "7\t9\t3.5\t0\n"},
        ScriptCase{"Coercions", "print('10' + 5, '3' * '4', 10 .. '', ' 2 ' + 1)",
                   "15\t12\t10\t3\n"},
        ScriptCase{"ConcatWritesNumbersWithSixteenDigits",
                   "x = 1 / 3\nprint(x .. '|' .. 10 .. 2 .. '|' .. 1e308 * 10 .. '|' .. 0.1)",
                   "0.3333333333333333|102|inf|0.1\n"},
        ScriptCase{"ConcatWritesNumbersOfEveryShapeWithSixteenDigits",
                   "x = 0\nprint(-x .. '|' .. 2 ^ 53 .. '|' .. 1e15 + 0.5 .. '|' .. 0.1 + 0.2 .. "
                   "'|' .. 1 / 8 .. '|' .. -1 / 3 .. '|' .. x + 1e-4 .. '|' .. "
                   "x + 123456789012345.25 .. '|' .. x + 9.9999999999999995 .. '|' .. x + 1e16 .. "
                   "'|' .. x + 1e-5 .. '|' .. -1234567.125 .. '|' .. 255 / 256)\n"
                   "print(0.1 .. '|' .. 1e16 .. '|' .. 123456789012345.25 .. '|' .. 255 .. '|' .. "
                   "1e-5 .. '|' .. 2.5)",
                   "-0|9007199254740992|1000000000000000|0.3|0.125|-0.3333333333333333|0.0001|"
                   "123456789012345.2|10|1e+16|1e-05|-1234567.125|0.99609375\n"
                   "0.1|1e+16|123456789012345.2|255|1e-05|2.5\n"},
        ScriptCase{"ConcatIsRightAssociative", "print('a' .. 'b' .. 1 + 2 .. 'c')", "ab3c\n"},
        ScriptCase{"ParenthesisedCallKeepsItsResults",
                   "function two() return 1, 2 end\nprint((two()))", "1\t2\n"},
        ScriptCase{"ConstructorItemTakesOneValue",
                   "function two() return 1, 2 end\nt = {two()}\nprint(getn(t), t[1], t[2])",
                   "1\t1\tnil\n"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Loops, Lua40Scripts,
    testing::Values(
        ScriptCase{"TableLoop",
                   "n = 0\nfor k, v in {a = 1, b = 2, c = 3} do n = n + v end\nprint(n)", "6\n"},
        ScriptCase{"TableLoopTakesOneValue",
                   "function pair() return {5}, 'extra' end\nfor k, v in pair() do print(k, v) end",
                   "1\t5\n"},
        ScriptCase{"TableLoopKeyIsTheLoopsOwn", "for k, v in {1, 2, 3} do print(k) k = 3 end",
                   "1\n"},
        ScriptCase{"TableLoopKeyAssignedInANestedBlock",
                   "for k, v in {1, 2, 3} do if k == 1 then k = 2 end write(k, v, ' ') end print()",
                   "21 33 \n"},
        ScriptCase{"TableLoopValueAssignedLeavesTheWalk",
                   "for k, v in {1, 2, 3} do v = 0 write(k, v, ' ') end print()", "10 20 30 \n"},
        ScriptCase{"TableLoopSeesTheFieldsItChangesAndClears",
                   "t = {a = 1, b = 2, c = 3}\nn = 0\n"
                   "for k, v in t do n = n + v t[k] = nil end\nprint(n, next(t))\n"
                   "t = {1, 2, 3}\nfor k, v in t do t[k] = v * 10 if k < 3 then t[k + 1] = 0 end "
                   "write(v, ' ') end print(t[1], t[3])",
                   "6\tnil\n1 0 0 10\t0\n"},
        ScriptCase{"TableLoopsNestOverOneTable",
                   "t = {1, 2}\nn = 0\nfor i, a in t do for j, b in t do n = n + a * b end end "
                   "print(n)",
                   "9\n"},
        ScriptCase{"ReturnFromATableLoop",
                   "function find(t, x) for k, v in t do if v == x then return k end end end\n"
                   "print(find({}, 1), find({5, 6, 7}, 6))",
                   "nil\t2\n"},
        ScriptCase{"NumericLoopCounterIsTheLoopsOwn",
                   "for i = 1, 10 do print(i) if i == 2 then i = 8 end end", "1\n2\n9\n10\n"},
        ScriptCase{"NumericLoopStepsAndEnds",
                   "for i = 3, 1, -1 do print(i) end\nfor i = 1, 0 do print('never') end\n"
                   "for i = 1, 2, 0.5 do write(i, ' ') end print()",
                   "3\n2\n1\n1 1.5 2 \n"},
        ScriptCase{"NumericLoopTakesNumericTexts", "for i = '1', '2' do print(i) end", "1\n2\n"},
        ScriptCase{"BreakAndReturnInsideLoops",
                   "function f()\n  for i = 1, 5 do if i == 3 then return i end end\nend\n"
                   "for k, v in {1, 2} do break end\nwhile 1 do break end\nprint(f())",
                   "3\n"},
        ScriptCase{"LoopErrors",
                   "function a() for i = 1, {} do end end\n"
                   "function b() for k, v in 5 do end end\n"
                   "function c() for i = 1, 2 do i = '1' end end\n"
                   "print(call(a, {}, 'x'), call(b, {}, 'x'), call(c, {}, 'x'))",
                   "E: `for' limit must be a number\n"
                   "E: `for' table must be a table\n"
                   "E: `for' index must be a number\nnil\tnil\tnil\n"},
        ScriptCase{"RepeatConditionDoesNotSeeTheBodysLocals",
                   "s = 'out'\nn = 0\nrepeat local s = 'in' n = n + 1 until s == 'out' or n > 5\n"
                   "print(n)",
                   "1\n"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Errors, Lua40Scripts,
    testing::Values(
        ScriptCase{"ErrorHandsTheMessageUnchanged",
                   "print(call(function() error('boom') end, {}, 'x'))", "E: boom\nnil\n"},
        ScriptCase{"ErrorWithoutAMessageCallsNoHandler",
                   "print(call(function() error() end, {}, 'x'))", "nil\n"},
        ScriptCase{"AssertWithTwoBlanks",
                   "print(call(function() assert(nil, 'lost') end, {}, 'x'))\n"
                   "print(call(function() assert(nil) end, {}, 'x'))",
                   "E: assertion failed!  lost\nnil\nE: assertion failed!  \nnil\n"},
        ScriptCase{"AssertAnswersNothing", "print(assert(1, 'x'))\nprint(assert(0))", "\n\n"},
        ScriptCase{"DostringAnswersItsResults", "print(dostring('return 1, 2'))", "1\t2\n"},
        ScriptCase{"DostringAnswersAUserdataWithoutResults", "print(type(dostring('x = 1')), x)",
                   "userdata\t1\n"},
        ScriptCase{"DostringAfterASyntaxError", "print(dostring('x = = 1'))",
                   "E: <expression> expected;\n  last token read: `=' at line 1 in string "
                   "\"x = = 1\"\nnil\tsyntax error\n"},
        ScriptCase{"DostringAfterARunTimeError", "print(dostring('error(\"r\")'))",
                   "E: r\nnil\trun-time error\n"},
        ScriptCase{"CallWithItsOwnHandler",
                   "print(call(error, {'m'}, 'x', function(m) print('H: ' .. m) end))\n"
                   "print(call(error, {'again'}, 'x'))",
                   "H: m\nnil\nE: again\nnil\n"}),
    CaseName);

// An error raised inside _ERRORMESSAGE goes to _ERRORMESSAGE again, nested in the call that
// raised it, until the stack runs out: the call for the overflow has no room, so the handler
// never sees it, nor the overflow of a script's own recursion; the protected call then goes on
// as after any error.
INSTANTIATE_TEST_SUITE_P(
    ErrorsInsideTheErrorHandler, Lua40Scripts,
    testing::Values(
        ScriptCase{"ReachItAgain",
                   "_ERRORMESSAGE = function(m) if not seen then seen = 1 error('in: ' .. m) end "
                   "print('E: ' .. m) end\nprint(call(error, {'out'}, 'x'))",
                   "E: in: out\nnil\n"},
        ScriptCase{"ARunTimeErrorReachesItIn40sWords",
                   "_ERRORMESSAGE = function(m) if not seen then seen = 1 local t = nil "
                   "return t.x end print('E: ' .. m) end\nprint(call(error, {'out'}, 'x'))",
                   "E: attempt to index local `t' (a nil value)\nnil\n"},
        ScriptCase{"OneOfALoadErrorToo",
                   "_ERRORMESSAGE = function(m) if not seen then seen = 1 error('in load') end "
                   "print('E: ' .. m) end\nprint(dostring('x = = 1'))",
                   "E: in load\nnil\tsyntax error\n"},
        ScriptCase{"RaisedEachTimeStopAtTheStacksEnd",
                   "n = 0\n_ERRORMESSAGE = function(m) n = n + 1 last = m error('again') end\n"
                   "print(call(error, {'out'}, 'x'))\nprint(n > 50, n < 300, last)\n"
                   "_ERRORMESSAGE = function(m) print('E: ' .. m) end\n"
                   "print(call(error, {'next'}, 'x'))",
                   "nil\n1\t1\tagain\nE: next\nnil\n"},
        ScriptCase{"TheOverflowOfARecursionOutsideEveryHandlerOnce",
                   "function f() f() end\nprint(call(f, {}, 'x'))\n"
                   "function g() dostring('g()') end\nprint(call(g, {}, 'x'))",
                   "E: stack overflow\nnil\nE: stack overflow\n\n"},
        ScriptCase{"RaisedEachTimeByCallsOwnHandler",
                   "n = 0\nprint(call(error, {'out'}, 'x', function(m) n = n + 1 error(m) end))\n"
                   "print(n > 50, n < 300)\nprint(call(error, {'after'}, 'x'))",
                   "nil\n1\t1\nE: after\nnil\n"},
        ScriptCase{"WithoutAMessageEndTheRunQuietly",
                   "_ERRORMESSAGE = function(m) print('E: ' .. m) error() end\n"
                   "print(call(error, {'out'}, 'x'))",
                   "E: out\nnil\n"},
        ScriptCase{"CaughtByTheHandlerItselfStayInside",
                   "_ERRORMESSAGE = function(m) print('E: ' .. m) if m == 'out' then "
                   "print(call(error, {'caught'}, 'x')) end end\nprint(call(error, {'out'}, 'x'))",
                   "E: out\nE: caught\nnil\nnil\n"}),
    CaseName);

// Each error of a chain raised inside _ERRORMESSAGE is written under its heading as it comes,
// the overflow that ends the chain too, which reaches no _ERRORMESSAGE.
TEST_F(Lua40State, EveryErrorOfAChainIsWritten) {
  testsupport::DebugCapture log;
  SetLogSwitch(true);
  const auto written = [](const std::vector<std::string>& messages) {
    std::string text;
    for (const std::string& message : messages) text += "\n/** LUA ERROR\n" + message + "\n";
    return text;
  };
  static const struct {
    const char* name;
    const char* handler;  // counts its calls in n
    bool once;            // raises on its first call only, else on every call
  } kChains[] = {
      {"raised once", "function(m) n = n + 1 if n == 1 then error('in: ' .. m) end end", true},
      {"raised each time", "function(m) n = n + 1 error('again') end", false},
  };
  for (const auto& chain : kChains) {
    log.clear();
    ASSERT_EQ(Output(std::string("n = 0\n_ERRORMESSAGE = ") + chain.handler), "");
    EXPECT_EQ(Output("print(call(error, {'out'}, 'x'))"), "nil\n") << chain.name;
    lua_getglobal(m_L, "n");
    const int calls = static_cast<int>(lua_tonumber(m_L, -1));
    lua_pop(m_L, 1);
    std::vector<std::string> messages = {"out"};
    if (chain.once) {
      EXPECT_EQ(calls, 2);
      messages.push_back("in: out");
    } else {
      // The chain is as deep as the stack lets it be: the error whose call overflows it is
      // written, then the overflow.
      EXPECT_GT(calls, 50);
      EXPECT_LT(calls, 300);
      messages.insert(messages.end(), static_cast<std::size_t>(std::max(calls, 0)), "again");
      messages.push_back("stack overflow");
    }
    EXPECT_EQ(log.text(), written(messages)) << chain.name;
  }
  SetLogSwitch(false);
}

INSTANTIATE_TEST_SUITE_P(
    Library, Lua40Scripts,
    testing::Values(
        ScriptCase{"GsubTextNamesCaptures", "print(gsub('hello world', '(o)', '[%1]'))",
                   "hell[o] w[o]rld\t2\n"},
        ScriptCase{"GsubFunctionGetsTheCapturesOnly",
                   "print(gsub('k=v, a=b', '(%w)=(%w)', function(a, b) return b .. a end))",
                   "vk, ba\t2\n"},
        ScriptCase{"GsubFunctionWithoutCapturesGetsNoArguments",
                   "print(gsub('abc', 'b', function(...) return arg.n end))", "a0c\t1\n"},
        ScriptCase{"GsubRemovesAMatchAnsweredWithNeitherTextNorNumber",
                   "print(gsub('a1b2c3', '(%d)', function(d)\n"
                   "  if d == '1' then return 'x' elseif d == '2' then return 7 end\nend))",
                   "axb7c\t3\n"},
        ScriptCase{"GsubLimitAnchorAndEmptyMatches",
                   "print(gsub('aaa', 'a', 'b', 2))\nprint(gsub('aaa', '^a', 'b'))\n"
                   "print(gsub('abc', '', '-'))\nprint(gsub('abc', 'x*', '-'))",
                   "bba\t2\nbaa\t1\n-a-b-c-\t4\n-a-b-c-\t4\n"},
        ScriptCase{
            "GsubRefusesATableAndABadCapture",
            "print(call(gsub, {'a', 'a', {}}, 'x'))\nprint(call(gsub, {'a', 'a', '%1'}, 'x'))",
            "E: bad argument #3 to `gsub' (string or function expected)\nnil\n"
            "E: invalid capture index\nnil\n"},
        ScriptCase{"StrfindPlainWithAFourthArgument",
                   "print(strfind('a.b', '.', 1, nil))\nprint(strfind('a.b', '.'))\n"
                   "print(strfind('a+b', '+'))\nprint(strfind('abc', '(b)(c)'))",
                   "2\t2\n1\t1\n2\t2\n2\t3\tb\tc\n"},
        ScriptCase{"StrfindRefusesAStartPastTheEnd",
                   "print(strfind('abc', 'c', 4))\nprint(call(strfind, {'abc', 'c', 5}, 'x'))",
                   "nil\nE: bad argument #3 to `strfind' (out of range)\nnil\n"},
        ScriptCase{
            "Tonumber",
            "print(tonumber('10'), tonumber(' 12 '), tonumber('ff', 16), tonumber('z', 36))\n"
            "print(tonumber('8', 8), tonumber('x'), tonumber('1e2'), tonumber(5))",
            "10\t12\t255\t35\nnil\tnil\t100\t5\n"},
        ScriptCase{"TablesWithTheFieldN",
                   "t = {n = 5}\ntinsert(t, 'x')\nprint(getn(t), t[6])\n"
                   "print(tremove(t), t.n, getn({1, 2; [7] = 3}), getn({[2.5] = 1}))\n"
                   "foreachi({'a', 'b', 'c'; n = 2}, print)",
                   "6\tx\nx\t5\t7\t2\n1\ta\n2\tb\n"},
        ScriptCase{"SortUpToN", "t = {3, 1, 2, 0; n = 3}\nsort(t)\nprint(t[1], t[2], t[3], t[4])",
                   "1\t2\t3\t0\n"},
        ScriptCase{"PrintThroughTheGlobalTostring",
                   "print(1 / 3, nil, 'a')\n"
                   "tostring = function(v) return '<' .. type(v) .. '>' end\nprint(1, 'a')",
                   "0.3333333333333333\tnil\ta\n<number>\t<string>\n"},
        ScriptCase{
            "NumbersWrittenWithSixteenDigits",
            "print(tostring(2 / 3), format('%s|%5.2f|%d', 1 / 3, 2, 3))\nwrite(1 / 3, '\\n')",
            "0.6666666666666666\t0.3333333333333333| 2.00|3\n0.3333333333333333\n"},
        ScriptCase{"TrigonometryInDegrees",
                   "print(sin(90), cos(0), floor(deg(PI) + 0.5), floor(atan2(1, 1) + 0.5))",
                   "1\t1\t180\t45\n"},
        ScriptCase{"Globals", "x = 7\nprint(globals().x, getglobal('x'))", "7\t7\n"},
        ScriptCase{"TagMethodsOfANewTag",
                   "V = newtag()\n"
                   "settagmethod(V, 'index', function(t, k) return 'no ' .. k end)\n"
                   "add = function(a, b) return a.v + b.v end\n"
                   "print(settagmethod(V, 'add', add), gettagmethod(V, 'add') == add)\n"
                   "settagmethod(V, 'function', function(self, x) return x * self.v end)\n"
                   "settagmethod(V, 'lt', function(a, b) return a.v < b.v end)\n"
                   "a, b = settag({v = 1}, V), settag({v = 2}, V)\n"
                   "print(a.w, a + b, b(4), a < b, b < a)\n"
                   "W = copytagmethods(newtag(), V)\nprint(settag({v = 5}, W)(2))",
                   "nil\t1\nno w\t3\t8\t1\tnil\n10\n"},
        ScriptCase{"TagMethodsOfTheNilTagWatchGlobals",
                   "settagmethod(tag(nil), 'getglobal', function(name) return 'undefined ' .. name "
                   "end)\nprint(nothing)\n"
                   "settagmethod(tag(nil), 'setglobal', function(name, old, new) "
                   "rawset(globals(), name, new * 2) end)\nfresh = 4\nprint(fresh)\n"
                   "settagmethod(tag(nil), 'getglobal', nil)\n"
                   "settagmethod(tag(nil), 'setglobal', nil)\nother = 1\nprint(nothing, other)",
                   "undefined nothing\n8\nnil\t1\n"},
        ScriptCase{"TagMethodsRefused",
                   "print(call(settagmethod, {tag(1), 'add', print}, 'x'))\n"
                   "print(call(settagmethod, {newtag(), 'nothing', print}, 'x'))",
                   "E: cannot change `add' tag method for type `number'\nnil\n"
                   "E: `nothing' is not a valid event name\nnil\n"},
        ScriptCase{"HelpersCheckWhatAScriptHandsThem",
                   "r = ''\nr = r['lua40 runtime']\n"
                   "print(call(r.lfornext, {5}, 'x'), call(r.method, {{}}, 'x'))",
                   "E: bad argument #1 to `?' (table expected, got number)\n"
                   "E: bad argument #2 to `?' (value expected)\nnil\tnil\n"},
        ScriptCase{"CollectorFunctions",
                   "collectgarbage()\ncollectgarbage(100000)\nlocal n, limit = gcinfo()\n"
                   "print(type(n), limit >= n, rawgettable({a = 1}, 'a'))",
                   "number\t1\t1\n"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    TextAndNumbers, Lua40Scripts,
    testing::Values(
        ScriptCase{"LongStringKeepsItsFirstLineBreak",
                   "s = [[\nfirst\nsecond]]\nprint(strlen(s), strbyte(s, 1), strsub(s, 2, 6))",
                   "13\t10\tfirst\n"},
        ScriptCase{"StringFunctionsReadNumbersWithSixteenDigits",
                   "x = 1 / 3\nprint(strlen(x), strsub(x, 1, 18), strupper(x), strlower(x))\n"
                   "print(strrep(x, 1), strbyte(x, 18), strfind(x, '33$'))\n"
                   "print(gsub('a', 'a', x))\nprint(gsub(x, '^0', function() return 2 / 3 end))\n"
                   "print(call(error, {x}, 'x'))",
                   "18\t0.3333333333333333\t0.3333333333333333\t0.3333333333333333\n"
                   "0.3333333333333333\t51\t17\t18\n0.3333333333333333\t1\n"
                   "0.6666666666666666.3333333333333333\t1\nE: 0.3333333333333333\nnil\n"},
        ScriptCase{"SignOfZero",
                   "print(0 * -1, 1 / (0 * -1), 1 / -0, 0)\n"
                   "print(-(1 - 1), 0 - 0, -0.0, -(0), - -0, 2 * -0)\n"
                   "function f() return 0, 1 / (0 / -2), 1 / -0 end\nprint(f())",
                   "-0\t-inf\tinf\t0\n-0\t0\t0\t0\t0\t0\n0\t-inf\tinf\n"},
        ScriptCase{
            "DoubleNotKeepsTheValueOrTested",
            "a = 7\nprint(not not (a or b), not not a, not (a or b), (not not (a or b)) or 3)\n"
            "print(not (not (a or b) and 2), not not (nil or a or b))\n"
            "a = nil b = 5\nprint(not not (a or b), not (not (a or b) and 2))",
            "7\t1\tnil\t7\n7\t7\n1\t1\n"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    TablesAndSorting, Lua40Scripts,
    testing::Values(
        ScriptCase{
            "SortLeavesEqualKeysAsItsQuicksortDoes",
            "t = {}\nkeys = {1, 2, 1, 2, 1, 3, 1}\nnames = {'a', 'b', 'c', 'd', 'e', 'f', 'g'}\n"
            "for i = 1, 7 do t[i] = {key = keys[i], name = names[i]} end\n"
            "sort(t, function(x, y) return x.key < y.key end)\ns = ''\n"
            "for i = 1, 7 do s = s .. t[i].name .. ' ' end\nprint(s)",
            "a e c g b d f \n"},
        ScriptCase{"SortCallsTheOrderFunctionAsOftenAs40",
                   "calls = 0\nu = {5, 3, 8, 1, 9, 2}\n"
                   "sort(u, function(a, b) calls = calls + 1 return a < b end)\n"
                   "print(calls, u[1], u[2], u[3], u[4], u[5], u[6])",
                   "12\t1\t2\t3\t5\t8\t9\n"},
        ScriptCase{"SortRefusesAnOrderThatIsAlwaysTrue",
                   "print(call(sort, {{3, 1, 2, 5, 4}, function(a, b) return 1 end}, 'x'))",
                   "E: invalid order function for sorting\nnil\n"},
        ScriptCase{"SortSmallTablesAndDefaultOrder",
                   "t = {'b', 'a'}\nsort(t)\nu = {3, 1, 2}\nsort(u)\nv = {}\nsort(v)\n"
                   "print(t[1], t[2], u[1], u[2], u[3], getn(v))",
                   "a\tb\t1\t2\t3\t0\n"},
        ScriptCase{"GetnCountsOnlyANumberN",
                   "print(getn({1, 2, 3; n = '2'}), getn({1, 2, 3; n = 2}))", "3\t2\n"},
        ScriptCase{"ExplicitNilIsNoLeftOutArgument",
                   "print(call(strsub, {'abc', 2, nil; n = 3}, 'x'))\n"
                   "print(call(sort, {{2, 1}, nil; n = 2}, 'x'))\n"
                   "print(call(tonumber, {'10', nil; n = 2}, 'x'))\n"
                   "print(strsub('abc', 2), tonumber('ff', 16), tonumber('10'))",
                   "E: bad argument #3 to `strsub' (number expected, got nil)\nnil\n"
                   "E: bad argument #2 to `sort' (function expected, got nil)\nnil\n"
                   "E: bad argument #2 to `tonumber' (number expected, got nil)\nnil\n"
                   "bc\t255\t10\n"},
        // setglobal checks its value before its name; openfile its mode before its name.
        ScriptCase{"ArgumentsCheckedIn40sOrder",
                   "print(call(setglobal, {'g'}, 'x'))\nprint(call(setglobal, {}, 'x'))\n"
                   "print(call(setglobal, {nil, 1; n = 2}, 'x'))\n"
                   "print(call(openfile, {}, 'x'))\nf = function() return openfile() end\n"
                   "print(call(f, {}, 'x'))",
                   "E: bad argument #2 to `setglobal' (value expected)\nnil\n"
                   "E: bad argument #2 to `setglobal' (value expected)\nnil\n"
                   "E: bad argument #1 to `setglobal' (string expected, got nil)\nnil\n"
                   "E: bad argument #2 to `openfile' (string expected, got no value)\nnil\n"
                   "E: bad argument #2 to `openfile' (string expected, got no value)\nnil\n"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    TagMethods, Lua40Scripts,
    testing::Values(
        ScriptCase{"IndexOfThePlainTables",
                   "Base = {hello = function() return 'base hello' end}\n"
                   "settagmethod(tag({}), 'index', function(t, k)\n"
                   "  if k ~= 'parent' and rawget(t, 'parent') then return t.parent[k] end\nend)\n"
                   "o = {parent = Base}\nprint(o.hello(), o.nothing, tag(o), tag({}))\n"
                   "p = {parent = Base}\nprint(p.hello())",
                   "base hello\tnil\t4\t4\nbase hello\n"},
        ScriptCase{"OperatorsGetTheEventName",
                   "V = newtag()\n"
                   "settagmethod(V, 'mul', function(a, b, e) return e end)\n"
                   "settagmethod(V, 'concat', function(a, b, e) return e end)\n"
                   "settagmethod(V, 'unm', function(a, b, e) return tostring(b) .. ' ' .. e end)\n"
                   "settagmethod(V, 'lt', function(a, b, e) write(e, ' ') return 1 end)\n"
                   "v = settag({}, V)\nprint(v * 2, v .. 'x', 'x' .. v, -v, v < v)\n"
                   "print(gettagmethod(V, 'mul')(1, 2, 'mine'))",
                   "lt mul\tconcat\tconcat\tnil unm\t1\nmine\n"},
        ScriptCase{"GlobalsReplacedForFunctionsMadeBefore",
                   "function f() return x end\nx = 'old'\n"
                   "t = {x = 'new', print = print, tostring = tostring, globals = globals, f = f}\n"
                   "old = globals(t)\nprint(f(), x)\ny = 1\nglobals(old)\nprint(t.y, y, f())\n"
                   "true = 5\nold = globals(t)\ntrue = 6\nprint(true)\nglobals(old)\n"
                   "print(true, t['true'])",
                   "new\tnew\n1\tnil\told\n6\n5\t6\n"},
        ScriptCase{"OtherEventsOfThePlainTablesStayRefused",
                   "print(call(settagmethod, {tag({}), 'gettable', print}, 'x'))",
                   "E: cannot change `gettable' tag method for type `table' with default tag\n"
                   "nil\n"}),
    CaseName);

// The tags of the basic types take the events 4.0 takes for each, and their methods run where
// 4.0 runs them; "gc" is refused from a script for every tag, anything else in 4.0's words.
INSTANTIATE_TEST_SUITE_P(
    TagMethodsOfTheBasicTypes, Lua40Scripts,
    testing::Values(
        ScriptCase{"EventsEachTagTakes",
                   "events = {'gettable', 'settable', 'index', 'getglobal', 'setglobal', 'add', "
                   "'sub', 'mul', 'div', 'pow', 'unm', 'lt', 'concat', 'gc', 'function'}\n"
                   "state = {}\n_ERRORMESSAGE = function(m) state.failed = 1 end\n"
                   "function row(t)\n  local s = ''\n  for i = 1, getn(events) do\n"
                   "    state.failed = nil\n"
                   "    call(settagmethod, {t, events[i], function() end}, 'x')\n"
                   "    if state.failed then s = s .. '-' else\n"
                   "      settagmethod(t, events[i], nil) s = s .. 'y' end\n"
                   "  end\n  return s\nend\n"
                   "print(row(tag(nil)), row(tag(1)), row(tag('')))\n"
                   "print(row(tag({})), row(tag(print)), row(newtag()))\n"
                   "print(row(0), row(tag(_STDOUT)), row(tag(_STDOUT) + 1))\n"
                   "print(tag(_STDOUT), tag(_STDIN) == tag(_STDERR), newtag())",
                   "yyyyyyyyyyyyy-y\tyy-------y----y\tyy------------y\n"
                   "--y--yyyyyyyy-y\tyy--yyyyyyyyy--\tyyyyyyyyyyyyy-y\n"
                   "yy---yyyyyyyy-y\tyyyyyyyyyyyyy-y\tyyyyyyyyyyyyy-y\n6\t1\t9\n"},
        ScriptCase{"RefusedAs40RefusesThem",
                   "print(call(settagmethod, {newtag(), 'gc', print}, 'x'))\n"
                   "print(call(settagmethod, {tag({}), 'gc', print}, 'x'))\n"
                   "print(call(settagmethod, {tag(print), 'function', print}, 'x'))\n"
                   "print(call(settagmethod, {tag(''), 'lt', print}, 'x'))\n"
                   "print(call(settagmethod, {tag(2), 'getglobal', print}, 'x'))",
                   "E: deprecated use: cannot set the `gc' tag method from Lua\nnil\n"
                   "E: deprecated use: cannot set the `gc' tag method from Lua\nnil\n"
                   "E: cannot change `function' tag method for type `function'\nnil\n"
                   "E: cannot change `lt' tag method for type `string'\nnil\n"
                   "E: cannot change `getglobal' tag method for type `number'\nnil\n"},
        ScriptCase{"OperatorsOfNil",
                   "function m(e) return function(a, b)\n"
                   "  return %e .. ':' .. type(a) .. ',' .. type(b) end end\n"
                   "events = {'add', 'sub', 'mul', 'div', 'pow', 'unm', 'lt', 'concat'}\n"
                   "for i = 1, getn(events) do settagmethod(tag(nil), events[i], m(events[i])) "
                   "end\nx = nil\nprint(x + 1, 2 - x, x * 3, x / 4, x ^ 5)\n"
                   "print(-x, x < 1, x .. 'a', 'a' .. x)\n"
                   "local y = nil\nprint(y < 1, (2 < 1) < 3, nil < 1)",
                   "add:nil,number\tsub:number,nil\tmul:nil,number\tdiv:nil,number\t"
                   "pow:nil,number\nunm:nil,nil\t1\tconcat:nil,string\tconcat:string,nil\n"
                   "1\t1\t1\n"},
        ScriptCase{"AccessAndCallsOfNil",
                   "settagmethod(tag(nil), 'gettable', function(t, k) return 'get ' .. k end)\n"
                   "settagmethod(tag(nil), 'settable', function(t, k, v) print('set', k, v) end)\n"
                   "settagmethod(tag(nil), 'function', function(f, a) return 'called ' .. a end)\n"
                   "print(x.field, x[2], x(7))\nx.y = 3\nlocal t = {}\nt.a.b = 4\n"
                   "settagmethod(tag(nil), 'gettable', nil)\nprint(call(function() return x.z "
                   "end, {}, 'x'))",
                   "get field\tget 2\tcalled 7\nset\ty\t3\nset\tb\t4\n"
                   "E: attempt to index global `x' (a nil value)\nnil\n"},
        ScriptCase{"Numbers",
                   "settagmethod(tag(1), 'gettable', function(n, k) return n .. '.' .. k end)\n"
                   "settagmethod(tag(1), 'settable', function(n, k, v) print('set', n, k, v) "
                   "end)\n"
                   "settagmethod(tag(1), 'function', function(n, a) return n * a end)\n"
                   "settagmethod(tag(1), 'pow', function(a, b, e) return e .. ' ' .. type(b) "
                   "end)\nn = 5\nprint(n.x, n[2], n(3), n ^ {})\nn.y = 1",
                   "5.x\t5.2\t15\tpow table\nset\t5\ty\t1\n"},
        ScriptCase{"Strings",
                   "settagmethod(tag(''), 'gettable', function(s, k) return s .. '[' .. k .. ']' "
                   "end)\n"
                   "settagmethod(tag(''), 'settable', function(s, k, v) print('set', s, k, v) "
                   "end)\n"
                   "settagmethod(tag(''), 'function', function(s, a) return s .. a end)\n"
                   "s = 'ab'\nprint(s.x, s[1], s('c'), strlen(s .. 1))\ns.y = 2\n"
                   "settagmethod(tag(''), 'gettable', nil)\n"
                   "print(call(function() return s.x end, {}, 'x'))",
                   "ab[x]\tab[1]\tabc\t3\nset\tab\ty\t2\n"
                   "E: attempt to index a string value\nnil\n"},
        ScriptCase{"TheTableTag",
                   "function m(e) return function(a, b)\n"
                   "  return %e .. ':' .. type(a) .. ',' .. type(b) end end\n"
                   "events = {'add', 'sub', 'mul', 'div', 'pow', 'unm', 'concat'}\n"
                   "for i = 1, getn(events) do settagmethod(tag({}), events[i], m(events[i])) "
                   "end\n"
                   "settagmethod(tag({}), 'lt', function(a, b) return a.v < b.v end)\n"
                   "settagmethod(tag({}), 'function', function(t, a) return t.v + a end)\n"
                   "a, b = {v = 1}, {v = 2}\nprint(a + 1, 2 - a, a * b, a / a, a ^ 2)\n"
                   "print(-a, a .. 'x', a < b, b < a, a <= b, a(10))",
                   "add:table,number\tsub:number,table\tmul:table,table\tdiv:table,table\t"
                   "pow:table,number\nunm:table,nil\tconcat:table,string\t1\tnil\t1\t11\n"},
        ScriptCase{"Functions",
                   "function m(e) return function(a, b)\n"
                   "  return %e .. ':' .. type(a) .. ',' .. type(b) end end\n"
                   "events = {'add', 'sub', 'mul', 'div', 'pow', 'unm', 'lt', 'concat'}\n"
                   "for i = 1, getn(events) do settagmethod(tag(print), events[i], m(events[i])) "
                   "end\n"
                   "settagmethod(tag(print), 'gettable', function(f, k) return 'get ' .. k end)\n"
                   "settagmethod(tag(print), 'settable', function(f, k, v) print('set', k, v) "
                   "end)\nf = print\n"
                   "print(f + 1, 1 - f, f * f, f / 1, f ^ 1)\nprint(-f, f < f, f .. 'x', f.y)\n"
                   "f.z = 5\n"
                   "settagmethod(tag(print), 'setglobal', function(name, old, new)\n"
                   "  print('setglobal', name, type(old), new) rawset(globals(), name, new) end)\n"
                   "f = 1\nf = 2\nprint(f)",
                   "add:function,number\tsub:number,function\tmul:function,function\t"
                   "div:function,number\tpow:function,number\n"
                   "unm:function,nil\t1\tconcat:function,string\tget y\nset\tz\t5\n"
                   "setglobal\tf\tfunction\t1\n2\n"},
        ScriptCase{"GlobalsOfANewTag",
                   "V = newtag()\n"
                   "settagmethod(V, 'getglobal', function(name, value) return 'read ' .. name "
                   "end)\n"
                   "settagmethod(V, 'setglobal', function(name, old, new) print('write', name, "
                   "new) end)\nv = settag({}, V)\nprint(v, getglobal('v'))\nv = 1\n"
                   "setglobal('v', 2)\nprint(v, tag(rawget(globals(), 'v')) == V)\n"
                   "w = 3\nprint(w)",
                   "read v\tread v\nwrite\tv\t1\nwrite\tv\t2\nread v\t1\n3\n"},
        ScriptCase{
            "MethodsFollowTheGlobalsReplaced",
            "settagmethod(tag(nil), 'add', function(a, b) return x end)\n"
            "settagmethod(tag(1), 'function', function(n) return x end)\n"
            "x = 'old'\nt = {x = 'new', print = print, tostring = tostring, globals = globals}\n"
            "old = globals(t)\nn = 1\nprint(nothing + 1, n())\nglobals(old)\n"
            "print(nothing + 1, n)",
            "new\tnew\nold\tnil\n"},
        ScriptCase{"FilesCarryTheirTag",
                   "settagmethod(tag(_STDOUT), 'concat', function(a, b) return 'file ' .. b "
                   "end)\n"
                   "settagmethod(tag(_STDOUT), 'gettable', function(f, k) return k end)\n"
                   "print(_STDOUT .. 'x', _STDOUT.y)\nwrite('still written\\n')",
                   "file x\ty\nstill written\n"}),
    CaseName);

// Only a table reaches the hidden store's reads: a field of a file, a function or any other value
// with a "settable" method, and every raw path, for a value of each type.
INSTANTIATE_TEST_SUITE_P(
    StoreTakesOnlyTables, Lua40Scripts,
    testing::Values(
        ScriptCase{
            "AFileFieldWithASettableMethod",
            "settagmethod(tag(_STDOUT), 'settable', function(f, k, v) print('set', k, v) end)\n"
            "print(call(function() local x = _STDOUT.missing return x end, {}, 'x'))\n"
            "_STDERR.k = 1\n"
            "settagmethod(tag(print), 'settable', function(f, k, v) print('set', k, v) end)\n"
            "print(call(function() return print.x end, {}, 'x'))",
            "E: attempt to index global `_STDOUT' (a userdata value)\n"
            "nil\n"
            "set\tk\t1\n"
            "E: attempt to index global `print' (a function value)\n"
            "nil\n"},
        ScriptCase{
            "EveryPathTakesAValueOfEachType",
            "T = newtag()\n"
            "settagmethod(T, 'gettable', function(t, k) return 'T ' .. k end)\n"
            "settagmethod(tag(_STDOUT), 'settable', function(f, k, v) print('set file', k, v) "
            "end)\n"
            "settagmethod(tag(print), 'settable', function(f, k, v) print('set function', k, v) "
            "end)\n"
            "settagmethod(tag(nil), 'settable', function(f, k, v) print('set nil', k, v) end)\n"
            "values = {1, print, _STDOUT, settag({}, T), {}}\n"
            "function try(f, v) local r = call(f, {v}, 'x') if r then print(r) end end\n"
            "for i = 1, getn(values) do\n"
            "  local v = values[i]\n"
            "  try(function(v) return v.missing end, v)\n"
            "  try(function(v) v.k = 1 return 'written' end, v)\n"
            "  try(function(v) return rawget(v, 'k') end, v)\n"
            "  try(function(v) return rawset(v, 'k', 2) and 'rawset' end, v)\n"
            "  try(function(v) return next(v, nil) or 'empty' end, v)\n"
            "  try(function(v) return foreach(v, function(k, x) end) or 'each' end, v)\n"
            "  try(function(v) return getn(v) end, v)\n"
            "  try(function(v) for k, x in v do return k end return 'walked' end, v)\n"
            "end\n"
            "try(function() return rawget('a', 1) end)\n"
            "try(function() return next(nothing) end)\n"
            "print(call(function() return nothing.missing end, {}, 'x'))",
            "E: attempt to index local `v' (a number value)\n"
            "E: attempt to index local `v' (a number value)\n"
            "E: bad argument #1 to `rawget' (table expected, got number)\n"
            "E: bad argument #1 to `rawset' (table expected, got number)\n"
            "E: bad argument #1 to `next' (table expected, got number)\n"
            "E: bad argument #1 to `foreach' (table expected, got number)\n"
            "E: bad argument #1 to `getn' (table expected, got number)\n"
            "E: `for' table must be a table\n"
            "E: attempt to index local `v' (a function value)\n"
            "set function\tk\t1\n"
            "written\n"
            "E: bad argument #1 to `rawget' (table expected, got function)\n"
            "E: bad argument #1 to `rawset' (table expected, got function)\n"
            "E: bad argument #1 to `next' (table expected, got function)\n"
            "E: bad argument #1 to `foreach' (table expected, got function)\n"
            "E: bad argument #1 to `getn' (table expected, got function)\n"
            "E: `for' table must be a table\n"
            "E: attempt to index local `v' (a userdata value)\n"
            "set file\tk\t1\n"
            "written\n"
            "E: bad argument #1 to `rawget' (table expected, got userdata)\n"
            "E: bad argument #1 to `rawset' (table expected, got userdata)\n"
            "E: bad argument #1 to `next' (table expected, got userdata)\n"
            "E: bad argument #1 to `foreach' (table expected, got userdata)\n"
            "E: bad argument #1 to `getn' (table expected, got userdata)\n"
            "E: `for' table must be a table\n"
            "T missing\n"
            "written\n"
            "1\n"
            "rawset\n"
            "k\n"
            "each\n"
            "0\n"
            "k\n"
            "written\n"
            "1\n"
            "rawset\n"
            "k\n"
            "each\n"
            "0\n"
            "k\n"
            "E: bad argument #1 to `rawget' (table expected, got string)\n"
            "E: bad argument #1 to `next' (table expected, got nil)\n"
            "E: attempt to index global `nothing' (a nil value)\n"
            "nil\n"}),
    CaseName);

// The globals' "getglobal" and "setglobal" watch never changes a metatable another table shares:
// globals that keep a tag's metatable get a table of their own in front of them.
INSTANTIATE_TEST_SUITE_P(
    GlobalsKeepTheirOwnWatch, Lua40Scripts,
    testing::Values(
        ScriptCase{
            "AnAbsentGlobalOfAConstructedTable",
            "settagmethod(tag(nil), 'getglobal', function(name) return 'undefined ' .. name end)\n"
            "old = globals({print = print, tostring = tostring, globals = globals})\n"
            "print(nothing)\n"
            "globals(old)\n"
            "print(nothing)",
            "undefined nothing\n"
            "undefined nothing\n"},
        ScriptCase{"GlobalsOfATagWithAccessMethods",
                   "T = newtag()\n"
                   "settagmethod(T, 'gettable', function(t, k) return 'T ' .. k end)\n"
                   "local g = settag({print = print, tostring = tostring, rawget = rawget, globals "
                   "= globals, x = 1}, T)\n"
                   "old = globals(g)\n"
                   "print(x, nothing, g.x, rawget(g, 'x'))\n"
                   "y = 2\n"
                   "print(y, rawget(g, 'y'), globals() == g)\n"
                   "globals(old)\n"
                   "print(g.y, rawget(g, 'y'))",
                   "1\tnil\tT x\t1\n"
                   "2\t2\t1\n"
                   "T y\t2\n"},
        ScriptCase{"TheGlobalsGivenATag",
                   "old = globals({print = print, tostring = tostring, settag = settag, globals = "
                   "globals, newtag = newtag,\n"
                   "               settagmethod = settagmethod, rawget = rawget})\n"
                   "T = newtag()\n"
                   "settagmethod(T, 'settable', function(t, k, v) print('settable', k, v) end)\n"
                   "settagmethod(T, 'gettable', function(t, k) return 'T ' .. k end)\n"
                   "settag(globals(), T)\n"
                   "z = 3\n"
                   "print(z, globals().z, rawget(globals(), 'z'))",
                   "3\tT z\t3\n"},
        ScriptCase{
            "TheMethodAfterTheTable",
            "old = globals({print = print, tostring = tostring, globals = globals, settagmethod = "
            "settagmethod, tag = tag})\n"
            "settagmethod(tag(nil), 'getglobal', function(name) return 'undefined ' .. name end)\n"
            "local t = {}\n"
            "print(t.absent, nothing)",
            "nil\tundefined nothing\n"},
        ScriptCase{
            "TheTableTagsIndexStaysTheTables",
            "settagmethod(tag({}), 'index', function(t, k) return 'index ' .. k end)\n"
            "old = globals({print = print, tostring = tostring, globals = globals, settagmethod = "
            "settagmethod, tag = tag,\n"
            "               rawget = rawget})\n"
            "print(nothing)\n"
            "settagmethod(tag(nil), 'getglobal', function(name) return 'undefined ' .. name end)\n"
            "local t = {}\n"
            "print(t.absent, nothing, globals().absent)\n"
            "x = 5\n"
            "print(x, rawget(globals(), 'x'), globals() == old)\n"
            "globals(old)\n"
            "local u = {}\n"
            "print(nothing, u.y)",
            "nil\n"
            "index absent\tundefined nothing\tindex absent\n"
            "5\t5\tnil\n"
            "undefined nothing\tindex y\n"}),
    CaseName);

// Tag 0 takes 4.0's events of user values; arithmetic, concatenation, order and unary minus fall
// back to its methods when neither operand's tag has one, for operands of any kind.
INSTANTIATE_TEST_SUITE_P(
    TagZero, Lua40Scripts,
    testing::Values(ScriptCase{"AnOperandsOwnTagComesFirst",
                               "settagmethod(0, 'add', function(a, b, e) return 'zero' end)\n"
                               "T = newtag()\n"
                               "settagmethod(T, 'add', function(a, b, e) return 'T' end)\n"
                               "t = settag({}, T)\n"
                               "print(t + 1, 1 + t, 'x' + t, t + t, {} + t, {} + 1)\n"
                               "print(gettagmethod(0, 'add') ~= nil, call(settag, {{}, 0}, 'x'))\n"
                               "settagmethod(0, 'add', nil)\n"
                               "print(call(function() return 'x' + 1 end, {}, 'x'))\n"
                               "print(2 + 3, '10' + 1, 2 < 3, 'a' < 'b', 'a' .. 1)",
                               "T\tT\tT\tT\tT\tzero\n"
                               "E: tag 0 was not created by `newtag'\n"
                               "1\tnil\n"
                               "E: attempt to perform arithmetic on a string value\n"
                               "nil\n"
                               "5\t11\t1\t1\ta1\n"},
                    ScriptCase{"ComparisonsOfLocalsOfAnyKind",
                               "settagmethod(0, 'lt', function(a, b) return 1 end)\n"
                               "local a, b, c, d = 'a', 1, nil, 2\n"
                               "if a < b then print('text < number') end\n"
                               "local e = 'x' .. b\n"
                               "if e > b then print('joined > number') end\n"
                               "local i = 0\n"
                               "while i < 'z' do i = i + 1 if i > 2 then break end end\n"
                               "print(i, c < d, b < d, a < 'b')",
                               "text < number\n"
                               "joined > number\n"
                               "3\t1\t1\t1\n"},
                    ScriptCase{"GettagmethodAnswersNilForAnEventATagCannotHave",
                               "print(gettagmethod(0, 'index'), gettagmethod(tag(1), 'add'), "
                               "gettagmethod(tag({}), 'gettable'))\n"
                               "print(call(gettagmethod, {1, 'gc'}, 'x'))\n"
                               "print(call(gettagmethod, {99, 'add'}, 'x'))\n"
                               "settagmethod(0, 'gettable', print)\n"
                               "print(gettagmethod(0, 'gettable') == print)",
                               "nil\tnil\tnil\n"
                               "E: deprecated use: cannot get the `gc' tag method from Lua\n"
                               "nil\n"
                               "E: 99 is not a valid tag\n"
                               "nil\n"
                               "1\n"},
                    ScriptCase{
                        "OperatorsFallBackToIt",
                        "function m(e) return function(a, b, e) return e .. ':' .. type(a) .. ',' "
                        ".. type(b) end end\n"
                        "events = {'add', 'sub', 'mul', 'div', 'unm', 'lt', 'concat'}\n"
                        "for i = 1, getn(events) do settagmethod(0, events[i], m(events[i])) end\n"
                        "local s, n = 'x', 1\n"
                        "print('x' + 1, 2 - 'y', {} * 3, nil / 4, print + print)\n"
                        "print(s + n, n - s, -s, -{}, -nil, -print)\n"
                        "print('a' < 1, 1 < 'a', s < n, {} < {}, nil < 1, print < print)\n"
                        "print({} .. 'x', nil .. 1, s .. {})",
                        "add:string,number\tsub:number,string\tmul:table,number\tdiv:nil,"
                        "number\tadd:function,function\n"
                        "add:string,number\tsub:number,string\tunm:string,nil\tunm:table,nil\tunm:"
                        "nil,nil\tunm:function,nil\n"
                        "1\t1\t1\t1\t1\t1\n"
                        "concat:table,string\tconcat:nil,number\tconcat:string,table\n"}),
    CaseName);

// A unary minus asks its operand's tag, then nil's (its second operand), then tag 0's.
INSTANTIATE_TEST_SUITE_P(UnaryMinus, Lua40Scripts,
                         testing::Values(ScriptCase{
                             "AsksNilsTagThenTagZero",
                             "settagmethod(tag(nil), 'unm', function(a, b, e) return 'nil ' .. e "
                             ".. ' ' .. type(a) .. ' ' .. type(b) end)\n"
                             "local s = 'x'\n"
                             "print(-'x', -{}, -nil, -print, -s, -'5')\n"
                             "T = newtag()\n"
                             "settagmethod(T, 'unm', function(a, b, e) return 'T' end)\n"
                             "print(-settag({}, T))\n"
                             "settagmethod(tag(nil), 'unm', nil)\n"
                             "settagmethod(0, 'unm', function(a, b, e) return 'zero' end)\n"
                             "print(-'x', -{}, -nil)\n"
                             "settagmethod(0, 'unm', nil)\n"
                             "print(call(function() return -{} end, {}, 'x'))",
                             "nil unm string nil\tnil unm table nil\tnil unm nil nil\tnil unm "
                             "function nil\tnil unm string nil\t-5\n"
                             "T\n"
                             "zero\tzero\tzero\n"
                             "E: attempt to perform arithmetic on a table value\n"
                             "nil\n"}),
                         CaseName);

// Files have no fields: their tag is asked "gettable" and "settable", never "index", and the
// library's own calls reach the files whatever methods the tag has.
INSTANTIATE_TEST_SUITE_P(
    Files, Lua40Scripts,
    testing::Values(
        ScriptCase{"HaveNoFields",
                   "print(call(function() return _STDOUT.missing end, {}, 'x'))\n"
                   "print(call(function() return _STDOUT.write end, {}, 'x'))\n"
                   "print(call(function() _STDOUT.y = 1 end, {}, 'x'))",
                   "E: attempt to index global `_STDOUT' (a userdata value)\n"
                   "nil\n"
                   "E: attempt to index global `_STDOUT' (a userdata value)\n"
                   "nil\n"
                   "E: attempt to index global `_STDOUT' (a userdata value)\n"
                   "nil\n"},
        ScriptCase{"TheLibraryKeepsItsCalls",
                   "F = tag(_STDOUT)\n"
                   "settagmethod(F, 'gettable', function(f, k) return 'get ' .. k end)\n"
                   "settagmethod(F, 'settable', function(f, k, v) error('no ' .. k) end)\n"
                   "settagmethod(F, 'function', function(f) return 'called' end)\n"
                   "name = tmpname()\n"
                   "f = openfile(name, 'w+')\n"
                   "print(tag(f) == F, f.x, f())\n"
                   "write(f, 'one\\n', 2, '\\n')\n"
                   "flush(f)\n"
                   "seek(f, 'set')\n"
                   "print(read(f, '*l', '*n'))\n"
                   "closefile(f)\n"
                   "writeto(name)\n"
                   "write('three')\n"
                   "writeto()\n"
                   "readfrom(name)\n"
                   "print(read())\n"
                   "readfrom()\n"
                   "appendto(name)\n"
                   "write('!')\n"
                   "closefile(_OUTPUT)\n"
                   "print(call(read, {openfile(name, 'r'), '*a'}))\n"
                   "remove(name)",
                   "1\tget x\tcalled\n"
                   "one\t2\n"
                   "three\n"
                   "three!\n"},
        ScriptCase{
            "TheirTagIsAskedGettableAndSettableOnly",
            "settagmethod(tag(_STDOUT), 'gettable', function(f, k) return 'get ' .. k end)\n"
            "settagmethod(tag(_STDOUT), 'index', function(f, k) return 'index ' .. k end)\n"
            "print(_STDOUT.missing, _STDIN.write)\n"
            "settagmethod(tag(_STDOUT), 'gettable', nil)\n"
            "print(call(function() return _STDIN.missing end, {}, 'x'))\n"
            "settagmethod(tag(_STDOUT), 'settable', function(f, k, v) print('set', k, v) end)\n"
            "_STDERR.z = 3\n"
            "local t = settag({a = 1}, tag(_STDOUT))\n"
            "print(t.a, t.b, tag(t) == tag(_STDOUT))\n"
            "t.c = 5\n"
            "print(rawget(t, 'c'))",
            "get missing\tget write\n"
            "E: attempt to index global `_STDIN' (a userdata value)\n"
            "nil\n"
            "set\tz\t3\n"
            "1\tindex b\t1\n"
            "set\tc\t5\n"
            "nil\n"}),
    CaseName);

// The io functions number their arguments as 4.0 does, a file given first counting, and answer
// as 4.0 answers.
INSTANTIATE_TEST_SUITE_P(
    IoArguments, Lua40Scripts,
    testing::Values(
        ScriptCase{"MissingNilAndClosedFiles",
                   "function try(f, ...) print(call(f, arg, 'x')) end\n"
                   "try(appendto)\n"
                   "try(appendto, nil)\n"
                   "try(read, 'x')\n"
                   "try(read, '*')\n"
                   "try(write, nil)\n"
                   "try(seek, _STDOUT, 1)\n"
                   "try(seek, _STDOUT, 'set', {})\n"
                   "try(openfile, {}, {})\n"
                   "name = tmpname()\n"
                   "f = openfile(name, 'w')\n"
                   "closefile(f)\n"
                   "try(read, f)\n"
                   "try(write, f, 'x')\n"
                   "try(seek, f)\n"
                   "try(closefile, f)\n"
                   "try(readfrom, f)\n"
                   "try(flush, nil)\n"
                   "_INPUT = 1\n"
                   "try(read)\n"
                   "_OUTPUT = {}\n"
                   "try(write, 'x')\n"
                   "try(readfrom)\n"
                   "try(writeto)\n"
                   "_INPUT = _STDIN _OUTPUT = _STDOUT\n"
                   "remove(name)",
                   "E: bad argument #1 to `appendto' (string expected, got no value)\n"
                   "nil\n"
                   "E: bad argument #1 to `appendto' (string expected, got nil)\n"
                   "nil\n"
                   "E: read patterns are deprecated\n"
                   "nil\n"
                   "E: bad argument #1 to `read' (invalid format)\n"
                   "nil\n"
                   "E: bad argument #1 to `write' (string expected, got nil)\n"
                   "nil\n"
                   "E: bad argument #2 to `seek' (invalid mode)\n"
                   "nil\n"
                   "E: bad argument #3 to `seek' (number expected, got table)\n"
                   "nil\n"
                   "E: bad argument #2 to `openfile' (string expected, got table)\n"
                   "nil\n"
                   "E: cannot access a closed file\n"
                   "nil\n"
                   "E: cannot access a closed file\n"
                   "nil\n"
                   "E: cannot access a closed file\n"
                   "nil\n"
                   "E: cannot access a closed file\n"
                   "nil\n"
                   "E: bad argument #1 to `readfrom' (string expected, got userdata)\n"
                   "nil\n"
                   "E: bad argument #1 to `flush' (invalid file handle)\n"
                   "nil\n"
                   "E: global variable `_INPUT' is not a file handle\n"
                   "nil\n"
                   "E: global variable `_OUTPUT' is not a file handle\n"
                   "nil\n"
                   "E: global variable `_INPUT' is not a file handle\n"
                   "nil\n"
                   "E: global variable `_OUTPUT' is not a file handle\n"
                   "nil\n"},
        ScriptCase{"NumberedAs40NumbersThem",
                   "function try(f, ...) print(call(f, arg, 'x')) end\n"
                   "name = tmpname()\n"
                   "f = openfile(name, 'w+')\n"
                   "write(f, 'hello world\\n12 rest\\n')\n"
                   "seek(f, 'set')\n"
                   "try(read, '*z')\n"
                   "try(read, f, '*z')\n"
                   "try(read, f, '*l', '*z')\n"
                   "try(read, {})\n"
                   "try(read, f, {})\n"
                   "try(read, f, 1.5, '*z')\n"
                   "try(write, {})\n"
                   "try(write, f, {})\n"
                   "try(write, f, 'a', {})\n"
                   "try(seek, f, 'bogus')\n"
                   "try(seek, 'x')\n"
                   "try(seek, f, 'set', 'x')\n"
                   "try(seek)\n"
                   "try(closefile, 'x')\n"
                   "try(flush, 'x')\n"
                   "try(readfrom, {})\n"
                   "try(writeto, {})\n"
                   "try(appendto, {})\n"
                   "try(openfile, {}, 'r')\n"
                   "try(openfile, name, {})\n"
                   "try(openfile)\n"
                   "try(remove, {})\n"
                   "try(rename, 'x', {})\n"
                   "closefile(f)\n"
                   "remove(name)",
                   "E: bad argument #1 to `read' (invalid format)\n"
                   "nil\n"
                   "E: bad argument #2 to `read' (invalid format)\n"
                   "nil\n"
                   "E: bad argument #3 to `read' (invalid format)\n"
                   "nil\n"
                   "E: bad argument #1 to `read' (string expected, got table)\n"
                   "nil\n"
                   "E: bad argument #2 to `read' (string expected, got table)\n"
                   "nil\n"
                   "E: bad argument #3 to `read' (invalid format)\n"
                   "nil\n"
                   "E: bad argument #1 to `write' (string expected, got table)\n"
                   "nil\n"
                   "E: bad argument #2 to `write' (string expected, got table)\n"
                   "nil\n"
                   "E: bad argument #3 to `write' (string expected, got table)\n"
                   "nil\n"
                   "E: bad argument #2 to `seek' (invalid mode)\n"
                   "nil\n"
                   "E: bad argument #1 to `seek' (invalid file handle)\n"
                   "nil\n"
                   "E: bad argument #3 to `seek' (number expected, got string)\n"
                   "nil\n"
                   "E: bad argument #1 to `seek' (invalid file handle)\n"
                   "nil\n"
                   "E: bad argument #1 to `closefile' (invalid file handle)\n"
                   "nil\n"
                   "E: bad argument #1 to `flush' (invalid file handle)\n"
                   "nil\n"
                   "E: bad argument #1 to `readfrom' (string expected, got table)\n"
                   "nil\n"
                   "E: bad argument #1 to `writeto' (string expected, got table)\n"
                   "nil\n"
                   "E: bad argument #1 to `appendto' (string expected, got table)\n"
                   "nil\n"
                   "E: bad argument #1 to `openfile' (string expected, got table)\n"
                   "nil\n"
                   "E: bad argument #2 to `openfile' (string expected, got table)\n"
                   "nil\n"
                   "E: bad argument #2 to `openfile' (string expected, got no value)\n"
                   "nil\n"
                   "E: bad argument #1 to `remove' (string expected, got table)\n"
                   "nil\n"
                   "E: bad argument #2 to `rename' (string expected, got table)\n"
                   "nil\n"},
        ScriptCase{"ReadsAndWritesAnswerAs40",
                   "name = tmpname()\n"
                   "f = openfile(name, 'w+')\n"
                   "print(tag(write(f, 'a', 1, 2.5, '\\n')), tag(write(f, 'second line\\n')))\n"
                   "seek(f, 'set')\n"
                   "print(read(f, '*l'))\n"
                   "print(read(f, '*l', '*l'))\n"
                   "print(read(f))\n"
                   "print(read(f, '*n'))\n"
                   "print(read(f, 5))\n"
                   "print(closefile(f) ~= nil, tag(closefile(_STDOUT)))\n"
                   "remove(name)",
                   "0\t0\n"
                   "a12.5\n"
                   "second line\n"
                   "\n"
                   "\n"
                   "\n"
                   "1\t0\n"}),
    CaseName);

// "gettable" and "settable" run on every read and write of a table of their tag, present key
// or not; raw reads, raw writes and the library's walks see the table's own contents.
INSTANTIATE_TEST_SUITE_P(
    TableAccessMethods, Lua40Scripts,
    testing::Values(
        ScriptCase{"GettableAnswersEveryKey",
                   "t = settag({}, newtag()); settagmethod(tag(t), \"gettable\", function(t, k) "
                   "return k .. \"!\" end)\n"
                   "rawset(t, \"a\", 1); print(t.a, t.b, rawget(t, \"a\"))",
                   "a!\tb!\t1\n"},
        ScriptCase{"GettableWithMixedKeys",
                   "T = newtag()\nt = settag({}, T)\n"
                   "settagmethod(T, 'gettable', function(t, k) return type(k) .. ':' .. k end)\n"
                   "rawset(t, 1, 'one') rawset(t, 'x', 'ex')\nprint(t[1], t.x, t[2], t['1'])\n"
                   "print(rawget(t, 1), rawget(t, 'x'), rawget(t, 2), rawget(t, '1'))",
                   "number:1\tstring:x\tnumber:2\tstring:1\none\tex\tnil\tnil\n"},
        ScriptCase{"SettableTakesEveryWrite",
                   "T = newtag()\nt = settag({}, T)\nlog = ''\n"
                   "settagmethod(T, 'settable', function(t, k, v)\n"
                   "  log = log .. k .. '=' .. v .. ' ' rawset(t, k, v * 2)\nend)\n"
                   "t.a = 1 t.a = 2 t[1] = 3\nprint(log, t.a, t[1], rawget(t, 'a'))",
                   "a=1 a=2 1=3 \t4\t6\t4\n"},
        ScriptCase{"WalksAreRaw",
                   "T = newtag()\nt = settag({}, T)\n"
                   "settagmethod(T, 'gettable', function(t, k) return 'method' end)\n"
                   "rawset(t, 'k', 'v')\nfor k, v in t do print(k, v) end\n"
                   "print(next(t, nil))\nprint(next(t, 'k'))\nforeach(t, print)",
                   "k\tv\nk\tv\nnil\nk\tv\n"},
        ScriptCase{"ListFunctionsAreRaw",
                   "T = newtag()\nt = settag({}, T)\n"
                   "settagmethod(T, 'gettable', function(t, k) return 'method' end)\n"
                   "settagmethod(T, 'settable', function(t, k, v) end)\n"
                   "tinsert(t, 'a') tinsert(t, 'b') tinsert(t, 1, 'c')\n"
                   "print(getn(t), t[1], rawget(t, 1), rawget(t, 2), rawget(t, 3), "
                   "rawget(t, 'n'))\nforeachi(t, print)\n"
                   "print(tremove(t), getn(t), call(function(...) return arg.n end, t))",
                   "3\tmethod\tc\ta\tb\t3\n1\tc\n2\ta\n3\tb\nb\t2\t2\n"},
        ScriptCase{"SortOfATableFilledBeforeItsTagGotTheMethod",
                   "T = newtag()\nt = settag({3, 1, 2}, T)\n"
                   "settagmethod(T, 'gettable', function(t, k) return 0 end)\nsort(t)\n"
                   "print(t[1], rawget(t, 1), rawget(t, 2), rawget(t, 3), getn(t))",
                   "0\t1\t2\t3\t3\n"},
        ScriptCase{"TableFilledBeforeItGetsTheTag",
                   "T = newtag()\n"
                   "settagmethod(T, 'gettable', function(t, k) return rawget(t, k) .. '?' end)\n"
                   "t = settag({'b'; x = 'a'}, T)\nprint(t.x, t[1], rawget(t, 'x'))",
                   "a?\tb?\ta\n"},
        ScriptCase{"IndexOnlyWithoutGettable",
                   "T = newtag()\n"
                   "settagmethod(T, 'index', function(t, k) return 'index ' .. k end)\n"
                   "settagmethod(T, 'gettable', function(t, k) return 'gettable ' .. k end)\n"
                   "t = settag({x = 1}, T)\nprint(t.x, t.y)\n"
                   "settagmethod(T, 'gettable', nil)\nprint(t.x, t.y)",
                   "gettable x\tgettable y\n1\tindex y\n"},
        ScriptCase{"AnotherTagGivesTheContentsBack",
                   "T = newtag()\nsettagmethod(T, 'gettable', function() return 'hidden' end)\n"
                   "t = settag({x = 1}, T)\nprint(t.x)\n"
                   "settag(t, newtag())\nprint(t.x, tag(t) == T)\n"
                   "W = copytagmethods(newtag(), T)\nprint(settag(t, W).x, tag(t) == W)",
                   "hidden\n1\tnil\nhidden\t1\n"},
        ScriptCase{"ReadOnlyTable",
                   "RO = newtag()\n"
                   "settagmethod(RO, 'settable', function(t, k, v) error('read-only ' .. k) end)\n"
                   "t = settag({x = 1}, RO)\n"
                   "print(call(function() %t.x = 2 end, {}, 'x'), t.x)",
                   "E: read-only x\nnil\t1\n"}),
    CaseName);

// "lt" and "concat" on operands of any types: the method of the first operand's tag, else the
// second's, before the operation is refused.
INSTANTIATE_TEST_SUITE_P(
    OperatorsAcrossTypes, Lua40Scripts,
    testing::Values(
        ScriptCase{"LtWithANumber",
                   "u = settag({}, newtag())\n"
                   "settagmethod(tag(u), 'lt', function(a, b) print(type(a), type(b)) return 1 "
                   "end)\nprint(u < 1, 1 < u)",
                   "table\tnumber\nnumber\ttable\n1\t1\n"},
        ScriptCase{"OtherOrdersAskLtAs40Does",
                   "u = settag({}, newtag())\n"
                   "settagmethod(tag(u), 'lt', function(a, b) write(type(a), '<', type(b), ' ') "
                   "end)\nprint(u <= 'x', u > 2, u >= 2)",
                   "string<table number<table table<number 1\tnil\t1\n"},
        ScriptCase{"LtOfTablesOfDifferentTags",
                   "A = newtag() B = newtag()\n"
                   "settagmethod(A, 'lt', function(a, b) return a.v < b.v end)\n"
                   "a = settag({v = 1}, A) b = settag({v = 2}, B)\n"
                   "print(a < b, b < a, {v = 0} < a)\n"
                   "settagmethod(B, 'lt', function(a, b) return 'B' end)\nprint(b < a)",
                   "1\tnil\t1\n1\n"},
        ScriptCase{"SortWithoutAnOrderFunctionAsksLt",
                   "A = newtag()\n"
                   "function value(x) if type(x) == 'table' then return x.v end return x end\n"
                   "settagmethod(A, 'lt', function(a, b) return value(a) < value(b) end)\n"
                   "t = {3, settag({v = 2}, A), 1, settag({v = 4}, A)}\nsort(t)\n"
                   "print(value(t[1]), value(t[2]), value(t[3]), value(t[4]))",
                   "1\t2\t3\t4\n"},
        ScriptCase{"OrdersWithoutAMethodAreRefused",
                   "print(call(function() return {} < 1 end, {}, 'x'))\n"
                   "print(call(function() return settag({}, newtag()) <= {} end, {}, 'x'))",
                   "E: attempt to compare table with number\nnil\n"
                   "E: attempt to compare two table values\nnil\n"},
        ScriptCase{"OrdersOfNumbersAndTextsInParameters",
                   "function order(a, b) return a < b, a <= b, a > b, a >= b end\n"
                   "print(order(1, 2))\nprint(order('b', 'a'))\nprint(order(2, 2))",
                   "1\t1\tnil\tnil\nnil\tnil\t1\t1\nnil\t1\tnil\t1\n"},
        ScriptCase{"LocalsGivenATableLater",
                   "u = settag({}, newtag())\n"
                   "settagmethod(tag(u), 'lt', function(a, b) return 'lt' end)\n"
                   "function f() return u end\nlocal a, i = 1, 0\nwhile i < 2 do\n"
                   "  write(a < 5, ' ')\n  a = u\n  i = i + 1\nend\n"
                   "local b, c = 1, f()\nlocal d = b\nlocal e, g = f()\nprint(c < 1, d < 2, g)\n"
                   "local h = d\nh = c\nprint(h < 3)",
                   "1 1 1\t1\tnil\n1\n"},
        ScriptCase{"ConcatWithTextsAndNumbers",
                   "v = settag({}, newtag())\n"
                   "settagmethod(tag(v), 'concat', function(a, b, e) return 'c:' .. type(a) .. "
                   "type(b) .. e end)\n"
                   "print(v .. 'x', 'x' .. v, 1 .. v)\nn = 2\nprint(v .. 1, v .. n, n .. v)",
                   "c:tablestringconcat\tc:stringtableconcat\tc:stringtableconcat\n"
                   "c:tablenumberconcat\tc:tablenumberconcat\tc:stringtableconcat\n"},
        ScriptCase{"ConcatChainsJoinFromTheRight",
                   "v = settag({}, newtag())\n"
                   "function show(x) if type(x) == 'table' then return 'v' end "
                   "return type(x) .. ' ' .. x end\n"
                   "settagmethod(tag(v), 'concat', function(a, b) return '[' .. show(a) .. ', ' "
                   ".. show(b) .. ']' end)\n"
                   "print(v .. 'a' .. 2)\nprint('a' .. v .. 2)\nprint(1 .. 2 .. v)",
                   "[v, string a2]\na[v, number 2]\n1[string 2, v]\n"},
        ScriptCase{"ConcatOfTwoTags",
                   "A = newtag() B = newtag()\n"
                   "settagmethod(A, 'concat', function() return 'A' end)\n"
                   "settagmethod(B, 'concat', function() return 'B' end)\n"
                   "a = settag({}, A) b = settag({}, B)\nprint(a .. b, b .. a, {} .. b)",
                   "A\tB\tB\n"},
        ScriptCase{"ConcatWithoutAMethodIsRefused",
                   "print(call(function() return 'a' .. nil end, {}, 'x'))\n"
                   "print(call(function() return settag({}, newtag()) .. 1 end, {}, 'x'))",
                   "E: attempt to concat a nil value\nnil\n"
                   "E: attempt to concat a table value\nnil\n"}),
    CaseName);

// Orders of values that may be tables read a flag of their chunk's, which the runtime sets
// when a tag first gets an "lt" method: in the function that sets it, in a chunk still running,
// in functions that only a table or a closure holds after a collection, in chunks loaded after.
INSTANTIATE_TEST_SUITE_P(
    OrdersAfterAnLtMethodIsSet, Lua40Scripts,
    testing::Values(
        ScriptCase{"SetInsideTheComparingFunction",
                   "T = newtag() t = settag({}, T)\n"
                   "function f(a, b, set)\n"
                   "  if set then settagmethod(T, 'lt', function(x, y) return 'm' end) end\n"
                   "  return a < b, b < a\nend\n"
                   "print(call(f, {t, 1}, 'x'))\nprint(f(t, 1, 1))",
                   "E: attempt to compare table with number\nnil\n1\t1\n"},
        ScriptCase{"ByTheChunkThatCompares",
                   "T = newtag() t = settag({}, T)\nlocal a, b = t, 2\n"
                   "print(call(function(x, y) return x < y end, {t, 2}, 'x'))\n"
                   "settagmethod(T, 'lt', function(x, y) return 'm' end)\n"
                   "print(a < b, b > a, b <= a)",
                   "E: attempt to compare table with number\nnil\n1\t1\tnil\n"},
        ScriptCase{"FunctionsHeldOnlyByATableOrAClosure",
                   "T = newtag() t = settag({}, T)\n"
                   "dostring('keep = {f = function(a, b) return a < b end}')\n"
                   "dostring('function make(k) return function(a) return a >= %k end end')\n"
                   "atLeastT = make(t) make = nil\ncollectgarbage()\n"
                   "settagmethod(T, 'lt', function(x, y) return nil end)\n"
                   "print(keep.f(t, 1), keep.f(1, 2), keep.f(2, 1), atLeastT(1))",
                   "nil\t1\tnil\t1\n"},
        ScriptCase{"ChunksLoadedAfter",
                   "T = newtag() t = settag({}, T)\n"
                   "settagmethod(T, 'lt', function(x, y) return 'm' end)\n"
                   "dostring('function g(a, b) return a > b end')\n"
                   "print(g(1, t), g(2, 1), g('a', 'b'))",
                   "1\t1\tnil\n"},
        ScriptCase{"MethodTakenAwayAgain",
                   "T = newtag() t = settag({}, T)\nfunction f(a, b) return a < b end\n"
                   "settagmethod(T, 'lt', function(x, y) return 'm' end)\nprint(f(t, 1))\n"
                   "settagmethod(T, 'lt', nil)\nprint(call(f, {t, 1}, 'x'))\nprint(f(1, 2))",
                   "1\nE: attempt to compare table with number\nnil\n1\n"}),
    CaseName);

// Every "^" is the "pow" event: the math library gives the numbers their tag's method, which a
// script may read, replace or take away; a table or a function on the right asks the numbers'
// method first.
INSTANTIATE_TEST_SUITE_P(
    Pow, Lua40Scripts,
    testing::Values(
        ScriptCase{
            "PowOfNumbersIsTheirTagsMethod",
            "print(type(gettagmethod(tag(1), 'pow')), 2 ^ 3, 2 ^ 3 ^ 2, '2' ^ 2, -2 ^ 2)\n"
            "old = settagmethod(tag(1), 'pow', function(a, b, e) return 99 end)\n"
            "print(type(old), old(2, 10), 2 ^ 3, 2 ^ 0.5, gettagmethod(tag(1), 'pow')(1, 2))\n"
            "for i = 1, 2 ^ 8 - 97 do write(i, ' ') end print()\n"
            "settagmethod(tag(1), 'pow', nil)\n"
            "print(call(function() return 2 ^ 3 end, {}, 'x'))\n"
            "print(call(function() return old(2, {}) end, {}, 'x'))",
            "function\t8\t512\t4\t-4\n"
            "function\t1024\t99\t99\t99\n"
            "1 2 \n"
            "E: undefined operation\n"
            "nil\n"
            "E: bad argument #2 to `old' (number expected, got table)\n"
            "nil\n"},
        ScriptCase{
            "PowAsksTheNumbersMethodBeforeTheOtherOperands",
            "settagmethod(tag({}), 'pow', function(a, b, e) return 'table ' .. e end)\n"
            "settagmethod(tag(print), 'pow', function(a, b, e) return 'function ' .. e end)\n"
            "print({} ^ 2, print ^ 2, {} ^ {}, {} ^ print, print ^ {})\n"
            "print(call(function() return 2 ^ {} end, {}, 'x'))\n"
            "print(call(function() return 2 ^ print end, {}, 'x'))\n"
            "print(call(function() return nil ^ 2 end, {}, 'x'))\n"
            "settagmethod(tag(1), 'pow', nil)\n"
            "print(2 ^ {}, 2 ^ print)\n"
            "print(call(function() return nil ^ 2 end, {}, 'x'))",
            "table pow\tfunction pow\ttable pow\ttable pow\tfunction pow\n"
            "E: bad argument #2 to `pow' (number expected, got table)\n"
            "nil\n"
            "E: bad argument #2 to `pow' (number expected, got function)\n"
            "nil\n"
            "E: bad argument #1 to `pow' (number expected, got nil)\n"
            "nil\n"
            "table pow\tfunction pow\n"
            "E: undefined operation\n"
            "nil\n"}),
    CaseName);

// Every table a script can hold carries the table tag, also those made outside a constructor.
INSTANTIATE_TEST_SUITE_P(
    TablesOutsideConstructors, Lua40Scripts,
    testing::Values(ScriptCase{"TheVarargTable",
                               "settagmethod(tag({}), 'add', function(a, b) return 99 end)\n"
                               "function f(...) return arg + 1 end\n"
                               "function g(a, ...) return arg end\n"
                               "print(f(), f(1, 2), tag(g()) == tag({}), g(1, 2).n, g(1, 2)[1])",
                               "99\t99\t1\t1\t2\n"},
                    ScriptCase{"GetinfosAnswer",
                               "settagmethod(tag({}), 'add', function(a, b) return 99 end)\n"
                               "i = getinfo(1)\n"
                               "print(i + 1, tag(i) == tag({}), i.currentline, i.what)\n"
                               "function h() local i = getinfo(1, 'nSl') return i.name, "
                               "i.namewhat, i.what, i.linedefined, i.currentline end\n"
                               "print(h())\n"
                               "j = getinfo(print)\n"
                               "print(j.what, j.source, j.short_src, j.linedefined, j.currentline, "
                               "j.func == print, j.nups)\n"
                               "k = getinfo(h, 'S')\n"
                               "print(k.linedefined, k.what, k.currentline, k.func, getinfo(99))\n"
                               "print(call(getinfo, {1, 'x'}, 'x'))\n"
                               "print(call(getinfo, {{}}, 'x'))",
                               "99\t1\t3\tmain\n"
                               "h\tglobal\tLua\t5\t5\n"
                               "C\t=C\tC\t-1\t-1\t1\t0\n"
                               "5\tLua\tnil\tnil\tnil\n"
                               "E: bad argument #2 to `getinfo' (invalid option)\n"
                               "nil\n"
                               "E: bad argument #1 to `getinfo' (function or level expected)\n"
                               "nil\n"}),
    CaseName);

// Constructors give a table no metatable until the table tag has a method: the first one reaches
// every table made before it that a script can hold, wherever it is held, and the library works
// on after it.
INSTANTIATE_TEST_SUITE_P(
    TablesMadeBeforeTheTableTagsFirstMethod, Lua40Scripts,
    testing::Values(
        ScriptCase{"HeldByGlobalsLocalsTablesUpvaluesAndStores",
                   "a = {}\n"
                   "local b = {}\n"
                   "c = {{}}\n"
                   "k = {}\n"
                   "d = {[k] = 1}\n"
                   "function f() return %b end\n"
                   "T = newtag()\n"
                   "s = settag({inner = {}}, T)\n"
                   "settagmethod(T, 'gettable', function(t, key) return rawget(t, key) end)\n"
                   "function keep(x) return function() return %x end end\n"
                   "e = keep({})\n"
                   "function va(...) return arg end\n"
                   "v = va(1)\n"
                   "settagmethod(tag({}), 'add', function(x, y) return 'add' end)\n"
                   "print(a + 1, b + 1, c[1] + 1, k + 1, f() + 1, s.inner + 1, e() + 1, v + 1, {} "
                   "+ 1, {{}} + 1)",
                   "add\tadd\tadd\tadd\tadd\tadd\tadd\tadd\tadd\tadd\n"},
        ScriptCase{
            "InTheFramesOfTheFunctionThatSetsIt",
            "function m(e) return function(x, y) return %e end end\n"
            "function g(t, u) settagmethod(tag({}), 'add', m('add')) return t + 1, u[1] + 1 end\n"
            "print(g({}, {{}}))",
            "add\tadd\n"},
        ScriptCase{"HandedToALibraryFunction",
                   "function m(e) return function(x, y) return %e end end\n"
                   "n = ''\n"
                   "foreach({{}, {}}, function(i, v) if i == 1 then settagmethod(tag({}), 'add', "
                   "m('add')) end n = n .. (v + 1) end)\n"
                   "print(n)",
                   "addadd\n"},
        ScriptCase{"AnOperandAlreadyBuilt",
                   "function m(e) return function(x, y) return %e end end\n"
                   "function set() settagmethod(tag({}), 'add', m('add')) return 1 end\n"
                   "print({} + set())",
                   "add\n"},
        ScriptCase{"TheArgumentsOfCall",
                   "function m(e) return function(x, y) return %e end end\n"
                   "print(call(function(x) settagmethod(tag({}), 'add', m('add')) return x + 1 "
                   "end, {{}}))",
                   "add\n"},
        ScriptCase{"TheLibraryAfterIt",
                   "t = {3, 1, 2}\n"
                   "settagmethod(tag({}), 'index', function(t, k) return 'no ' .. k end)\n"
                   "sort(t)\n"
                   "e = {}\n"
                   "print(t[1], t[2], t[3], t.x, getn(t), e.y)\n"
                   "f = tmpname() writeto(f) write('a', 1, '\\n') writeto() readfrom(f) "
                   "print(read()) readfrom() remove(f)\n"
                   "print(strfind('abc', 'b'), format('%d', 3), gsub('aa', 'a', 'b'))\n"
                   "dostring('u = {}') print(u.z)",
                   "1\t2\t3\tno x\t3\tno y\n"
                   "a1\n"
                   "2\t3\tbb\t2\n"
                   "no z\n"}),
    CaseName);

// A hook may run a script inside a loop that runs none of its own, which reads the order flag
// once, when it starts: setting a line hook sets the flag, so that an "lt" method set by the hook
// reaches the loop's next comparison, in a function and in a main chunk.
INSTANTIATE_TEST_SUITE_P(
    OrderMethodSetByAHookInsideALoop, Lua40Scripts,
    testing::Values(ScriptCase{"InAFunction",
                               "function count(a, b)\n"
                               "  local n, i = 0, 0\n"
                               "  while i < 3 do\n"
                               "    i = i + 1\n"
                               "    if a < b then n = n + 1 end\n"
                               "  end\n"
                               "  return n\n"
                               "end\n"
                               "setlinehook(function(line) if line == 5 and not set then set = 1 "
                               "settagmethod(tag({}), 'lt', function() return 1 end) end end)\n"
                               "print(count({}, 1))\n"
                               "setlinehook()",
                               "3\n"},
                    ScriptCase{
                        "InAMainChunk",
                        "setlinehook(function(line) if line == 7 and not set then set = 1 "
                        "settagmethod(tag({}), 'lt', function() return 1 end) end end)\n"
                        "dostring('\\n\\n\\n\\nlocal n, i, a, b = 0, 0, {}, 1\\nwhile i < 3 do\\n  "
                        "i = i + 1\\n  if a < b then n = n + i end\\nend\\nprint(n)')\n"
                        "setlinehook()",
                        "6\n"},
                    // From the first line hook on, orders ask the runtime, which names the
                    // operands of a refused order in 4.0's order.
                    ScriptCase{"NamesARefusedOrdersOperandsAs40",
                               "function greater(a, b) return a > b end\n"
                               "print(call(greater, {1, 'a'}, 'x'))\n"
                               "setlinehook(function() end)\nsetlinehook()\n"
                               "print(call(greater, {1, 'a'}, 'x'))",
                               "E: attempt to compare string with number\nnil\n"
                               "E: attempt to compare number with string\nnil\n"}),
    CaseName);

// An "lt" method set while orders run reaches every order after it: one set by a nested call or
// a callback in the middle of a loop, or by a method of another event, and one set inside a
// running function before its loop that runs no script starts.
INSTANTIATE_TEST_SUITE_P(
    OrderMethodSetWhileOrdersRun, Lua40Scripts,
    testing::Values(
        ScriptCase{"InsideTheFunctionBeforeItsQuietLoop",
                   "T = newtag() t = settag({}, T)\n"
                   "function set() settagmethod(T, 'lt', function(x, y) return 1 end) end\n"
                   "function count(a, b, setting)\n"
                   "  if setting then set() end\n"
                   "  local n, i = 0, 0\n"
                   "  while i < 2 do i = i + 1 if a < b then n = n + 1 end end\n"
                   "  return n\n"
                   "end\n"
                   "print(call(count, {t, 1}, 'x'))\n"
                   "print(count(t, 1, 1), count(2, 1), count(1, 2))",
                   "E: attempt to compare table with number\nnil\n2\t0\t2\n"},
        ScriptCase{"MidLoopByANestedCall",
                   "T = newtag() t = settag({}, T)\n"
                   "function set() settagmethod(T, 'lt', function(x, y) return 1 end) end\n"
                   "function deeper(i) if i == 2 then set() end end\n"
                   "function count(a, b)\n"
                   "  local n, i = 0, 0\n"
                   "  while i < 3 do\n"
                   "    i = i + 1\n"
                   "    deeper(i)\n"
                   "    if i >= 2 and a < b then n = n + 1 end\n"
                   "    if i >= 2 then local j = 0 while j < 1 do j = j + 1 "
                   "if a < b then n = n + 10 end end end\n"
                   "  end\n"
                   "  return n\n"
                   "end\n"
                   "print(count(t, 1))",
                   "22\n"},
        ScriptCase{
            "MidLoopByACallback",
            "T = newtag() t = settag({}, T)\nn = 0\n"
            "foreach({5, 6, 7}, function(k, v)\n"
            "  if k == 2 then settagmethod(%T, 'lt', function(x, y) return 1 end) end\n"
            "  if k >= 2 and %t < v then n = n + 1 end\n"
            "end)\n"
            "function sorted(a, b)\n"
            "  sort({3, 1, 2}, function(x, y) settagmethod(%T, 'lt', nil) return x < y end)\n"
            "  local r, i = 'n', 0\n"
            "  while i < 1 do i = i + 1 if a < b then r = 'y' end end\n"
            "  return r\n"
            "end\n"
            "print(n, call(sorted, {t, 1}, 'x'))",
            "E: attempt to compare table with number\n2\tnil\n"},
        ScriptCase{"MidLoopByAMethodOfAnotherEvent",
                   "T = newtag() t = settag({}, T)\nG = newtag() g = settag({}, G)\n"
                   "settagmethod(G, 'index', function(u, k)\n"
                   "  settagmethod(%T, 'lt', function(x, y) return 1 end) return 0 end)\n"
                   "function count(a, b)\n"
                   "  local n, i = 0, 0\n"
                   "  while i < 2 do\n"
                   "    i = i + 1\n"
                   "    n = n + g.missing\n"
                   "    if a < b then n = n + 10 end\n"
                   "  end\n"
                   "  return n\n"
                   "end\n"
                   "print(count(t, 1))",
                   "20\n"},
        // Before any "lt" method an order of two types is refused, and one of a > b or a <= b
        // names the types in 5.1's order; a method of tag 0 orders them; once one was set, the
        // orders name them in 4.0's.
        ScriptCase{"OfMixedTypesBeforeAndAfterAMethod",
                   "function quiet(a, b)\n"
                   "  local r, i = 0, 0\n"
                   "  while i < 1 do\n"
                   "    i = i + 1\n"
                   "    if a < b then r = r + 1 end\n"
                   "    if a <= b then r = r + 10 end\n"
                   "    if a > b then r = r + 100 end\n"
                   "    if a >= b then r = r + 1000 end\n"
                   "  end\n"
                   "  return r\n"
                   "end\n"
                   "function direct(a, b)\n"
                   "  local r = 0\n"
                   "  if a < b then r = r + 1 end\n"
                   "  if a <= b then r = r + 10 end\n"
                   "  if a > b then r = r + 100 end\n"
                   "  if a >= b then r = r + 1000 end\n"
                   "  return r\n"
                   "end\n"
                   "function greater(a, b) local r, i = nil, 0 "
                   "while i < 1 do i = i + 1 r = a > b end return r end\n"
                   "function try(f, a, b) print(call(f, {a, b}, 'x')) end\n"
                   "try(quiet, 1, 'a') try(direct, 'a', 1) try(greater, 1, 'a') "
                   "try(greater, {}, 1)\n"
                   "settagmethod(0, 'lt', function(a, b) return type(a) < type(b) end)\n"
                   "print(quiet(1, 'a'), quiet('a', 1), quiet({}, 1), quiet(nil, 1), "
                   "quiet({}, {}))\n"
                   "print(direct(1, 'a'), direct('a', 1), direct({}, 1), direct(nil, 1), "
                   "direct({}, {}))\n"
                   "settagmethod(0, 'lt', nil)\n"
                   "try(quiet, 1, 'a') try(greater, 1, 'a') try(greater, {}, 1)\n"
                   "print(quiet(1, 2), quiet('b', 'a'), greater(2, 1))",
                   "E: attempt to compare number with string\nnil\n"
                   "E: attempt to compare string with number\nnil\n"
                   "E: attempt to compare string with number\nnil\n"
                   "E: attempt to compare number with table\nnil\n"
                   "11\t1100\t1100\t11\t1010\n"
                   "11\t1100\t1100\t11\t1010\n"
                   "E: attempt to compare number with string\nnil\n"
                   "E: attempt to compare number with string\nnil\n"
                   "E: attempt to compare table with number\nnil\n"
                   "11\t1100\t1\n"},
        // A function made of its plain copy gets, when the first method is set, a checking copy
        // built from the body the plain one holds: with the values of its upvalues as they were
        // when it was made, on the script's lines (the handler above is the first line).
        ScriptCase{"ABuiltCheckingCopyKeepsItsUpvaluesAndLines",
                   "x = 5\n"
                   "function greater(a) return a > %x end\n"
                   "x = 7\n"
                   "function less(a, b)\n"
                   "  return a < b\n"
                   "end\n"
                   "before = less\n"
                   "T = newtag() t = settag({}, T)\n"
                   "settagmethod(T, 'lt', function(a, b) return 1 end)\n"
                   "print(greater(6), greater(4), greater(t), before == less)\n"
                   "print(getinfo(less).linedefined, getinfo(less).what)\n"
                   "setlinehook(function(line) if line < 7 then print('line', line) end end)\n"
                   "less(1, 2)\n"
                   "setlinehook()",
                   "1\tnil\t1\t1\n5\tLua\nline\t6\n"},
        // A loop written twice keeps the script's lines, and so does what follows it (the
        // handler above is the first line).
        ScriptCase{"AroundALoopThatReadsTheFlagOnce",
                   "function id(x) return x end\n"
                   "local i, a, b = 0, id(1), 2\n"
                   "while i < 2 do\n"
                   "  if a < b then i = i + 1 end\n"
                   "end\n"
                   "function f()\nend\n"
                   "print(getinfo(f).linedefined, getinfo(1).currentline)",
                   "7\t9\n"}),
    CaseName);

// A closure's "%" upvalues are copies taken as it is made, whether a wrapping function or hidden
// locals read before the statement take them: later assignments do not reach them, each closure
// made in a loop has its own, and a local function's copy of its own name reads the outer one.
INSTANTIATE_TEST_SUITE_P(
    UpvaluesAreCopies, Lua40Scripts,
    testing::Values(ScriptCase{"InEachFormThatMakesAClosure",
                               "x = 5\nlocal n = 2\n"
                               "function g(a) return a + %x + %n end\n"
                               "local f = function(a) return a * %n end\n"
                               "h = function(a) return %x - a end\n"
                               "local x = 1\nlocal x = function() return %x end\n"
                               "n = 10 x2 = 100\n"
                               "local t = {function() return %n end}\n"
                               "print(g(1), f(3), h(1), x(), t[1]())\n"
                               "local i, fs = 0, {}\n"
                               "while i < 3 do local k = function() return %i end fs[i] = k "
                               "i = i + 1 end\n"
                               "print(fs[0](), fs[1](), fs[2]())\n"
                               "function m(a) return a > %n end\nprint(m(3), m(11))",
                               "8\t6\t4\t1\t10\n0\t1\t2\nnil\t1\n"},
                    // Named in README: a local nothing assigns is read by the closure itself,
                    // so the debug library's setlocal reaches a closure made before it (4.0
                    // prints "n" and "1 5").
                    ScriptCase{"OfALocalThatSetlocalChanges",
                               "function f() local n = 1 local g = function() return %n end\n"
                               "  print(setlocal(1, 1, 5)) return g(), n end\nprint(f())",
                               "n\n5\t5\n"},
                    // A local nothing assigns, read by the closure itself, in a loop's body and
                    // outside it; a field's object read before the copies.
                    ScriptCase{"OfLocalsNothingAssignsAndInFields",
                               "settagmethod(tag(nil), 'getglobal', function(n) print('get', n) "
                               "return {} end)\n"
                               "T.m = function() return %g end\n"
                               "function U.m() return %h end\n"
                               "local n, k = 1, 2\nlocal fs = {}\nlocal i = 0\n"
                               "while i < 3 do local j = i fs[i] = function() return %j + %n end "
                               "i = i + 1 end\n"
                               "k = 5\nlocal f = function() return %k end\n"
                               "print(fs[0](), fs[1](), fs[2](), f())\n"
                               "local t = {}\nt.f = function(a) return a + %n + %k end\n"
                               "function t.g(a) return a * %n end\nprint(t.f(1), t.g(3))",
                               "get\tT\nget\tg\nget\tU\nget\th\n1\t2\t3\t5\n7\t3\n"}),
    CaseName);

// An order whose operand is a field or a call reads its operands first and then the flag: an "lt"
// method set while they are read (by an access method or the call) reaches that order, in an
// "if", an "elseif", a loop's condition, a return and an assignment, a numeral kept on either
// side; and the orders after it.
INSTANTIATE_TEST_SUITE_P(
    OrderMethodSetWhileItsOperandsAreRead, Lua40Scripts,
    testing::Values(
        ScriptCase{"InAnIfByAnAccessMethod",
                   "T = newtag() t = settag({}, T)\nG = newtag() g = settag({}, G)\n"
                   "settagmethod(G, 'index', function(u, k)\n"
                   "  settagmethod(%T, 'lt', function(x, y) return 1 end) return %t end)\n"
                   "if g.missing < 1 then print('if') else print('else') end",
                   "if\n"},
        ScriptCase{"InAnElseifByACall",
                   "T = newtag() t = settag({}, T)\n"
                   "function get() settagmethod(%T, 'lt', function(x, y) return x == %t end) "
                   "return %t end\n"
                   "if 2 < 1 then print('no') elseif get() > 0 then print('elseif') "
                   "else print('else') end",
                   "else\n"},
        ScriptCase{
            "InAWhilesCondition",
            "T = newtag() t = settag({}, T)\nn = 0\n"
            "function get() n = n + 1 if n == 2 then\n"
            "  settagmethod(%T, 'lt', function(x, y) return nil end) return %t end return n end\n"
            "while get() <= 1 do print('round', n) end\nprint('after', n)",
            "round\t1\nround\t2\nafter\t3\n"},
        ScriptCase{"InAReturnAndAnAssignment",
                   "T = newtag() t = settag({}, T)\nG = newtag() g = settag({}, G)\n"
                   "settagmethod(G, 'gettable', function(u, k)\n"
                   "  settagmethod(%T, 'lt', function(x, y) return nil end) return %t end)\n"
                   "function f(o) return o.n >= 5, 'x' end\nprint(f(g))\n"
                   "v = g.n > 0\nw = 3 <= g.m\nprint(v, w)",
                   "1\tx\nnil\t1\n"},
        ScriptCase{
            "InARepeatsCondition",
            "T = newtag() t = settag({}, T)\nr = 0\n"
            "function get() r = r + 1 if r == 3 then\n"
            "  settagmethod(%T, 'lt', function(x, y) return 1 end) return %t end return r end\n"
            "repeat print('r', r) until 5 < get()\n"
            "print(call(function() return {} < 1 end, {}, 'x'))",
            "r\t0\nr\t1\nr\t2\nE: attempt to compare table with number\nnil\n"}),
    CaseName);

// A tag whose "lt" method `set` gives, which prints whether each operand is the tagged table,
// and a table whose field reads print their key: "set" gives the method and answers the tagged
// table, any other key 5.
#define QZR_LT_SETUP                                                                           \
  "T = newtag() t = settag({}, T)\n"                                                           \
  "function lt(x, y) print(\"lt\", x == %t, y == %t) return 1 end\n"                           \
  "function set() if not gettagmethod(%T, \"lt\") then settagmethod(%T, \"lt\", lt) end end\n" \
  "G = newtag() g = settag({}, G)\n"                                                           \
  "settagmethod(G, \"gettable\", function(u, k) print(\"get\", k)\n"                           \
  "  if k == \"set\" then set() return %t end return 5 end)\n"

// Orders in every position that reads its operands into hidden locals before the flag (a
// local's values, a call's arguments, after "and" and "or", a return's and an assignment's
// later values, a loop's condition after "and"), and the functions with "%" upvalues of each
// form that order their parameters: an "lt" method set while an operand is read, by a call
// among the values or arguments before, or between two rounds of a loop reaches the next order;
// operands are read in 4.0's order; an error names the types as 4.0 does, and a nan orders as
// in 4.0.
INSTANTIATE_TEST_SUITE_P(
    OrderMethodSetBeforeTheNextOrder, Lua40Scripts,
    testing::Values(
        ScriptCase{"LocalValueByAnAccessMethod",
                   QZR_LT_SETUP "local v = g.set < 1\n"
                                "local w = g.x > 1\n"
                                "print(v, w)",
                   "get\tset\nlt\t1\tnil\nget\tx\n1\t1\n"},
        ScriptCase{"LocalValuesAfterACallThatSetsIt",
                   QZR_LT_SETUP "function f() print(\"f\") set() return 1 end\n"
                                "local a, v, w = f(), g.x < 1, g.y >= t\n"
                                "print(a, v, w)",
                   "f\nget\tx\nget\ty\nlt\tnil\t1\n1\tnil\tnil\n"},
        ScriptCase{"CallArgumentsInOrder",
                   QZR_LT_SETUP "function f(x) print(\"f\", x) return x end\n"
                                "function p(a, b, c) print(\"p\", a, b, c) end\n"
                                "P = p\n"
                                "P(f(1), g.x < 7, f(3))\n"
                                "P(f(1), g.set <= 1, f(3))\n"
                                "P(f(1), g.y > t, f(3))",
                   "f\t1\nget\tx\nf\t3\np\t1\t1\t3\nf\t1\nget\tset\nlt\tnil\t1\nf\t3\n"
                   "p\t1\tnil\t3\nf\t1\nget\ty\nlt\t1\tnil\nf\t3\np\t1\t1\t3\n"},
        ScriptCase{"AfterAnd",
                   QZR_LT_SETUP "local a = 1\n"
                                "local v = a and g.x < 1\n"
                                "local w = g.set and g.y > t\n"
                                "print(v, w)\n"
                                "if nil and g.no < 1 then print(\"no\") end",
                   "get\tx\nget\tset\nget\ty\nlt\t1\tnil\nnil\t1\n"},
        ScriptCase{"AfterOr",
                   QZR_LT_SETUP "function get(k) print(\"get\", k) set() return t end\n"
                                "local v = nil or get(1) > 1\n"
                                "local w = 1 or g.never < 1\n"
                                "print(v, w)",
                   "get\t1\nlt\tnil\t1\n1\t1\n"},
        ScriptCase{"ReturnAndAssignmentValues",
                   QZR_LT_SETUP "function r() return g.x, g.set <= 3, g.y < t end\n"
                                "print(r())\n"
                                "x, y = g.a, g.b > t\n"
                                "print(x, y)",
                   "get\tx\nget\tset\nlt\tnil\t1\nget\ty\nlt\tnil\t1\n5\tnil\t1\nget\ta\n"
                   "get\tb\nlt\t1\tnil\n5\t1\n"},
        ScriptCase{"BetweenTwoIterations",
                   QZR_LT_SETUP "local i, vals = 0, {1, 2, t}\n"
                                "while i < 3 do\n"
                                "  i = i + 1\n"
                                "  local v = g.x < vals[i]\n"
                                "  print(i, v, i and g.y > vals[i])\n"
                                "  if i == 2 then set() end\n"
                                "end",
                   "get\tx\nget\ty\n1\tnil\t1\nget\tx\nget\ty\n2\tnil\t1\nget\tx\n"
                   "lt\tnil\t1\nget\ty\nlt\t1\tnil\n3\t1\t1\n"},
        ScriptCase{"InALoopsConditionAfterAnd",
                   QZR_LT_SETUP "function get(k) print(\"get\", k)\n"
                                "  if k == 2 then set() return t end return 0 end\n"
                                "local n = 0\n"
                                "while n < 4 and get(n) < 3 do n = n + 1 end\n"
                                "print(\"n\", n)",
                   "get\t0\nget\t1\nget\t2\nlt\t1\tnil\nget\t3\nn\t4\n"},
        ScriptCase{"InAnIfsLaterParts",
                   QZR_LT_SETUP "if g.x >= 0 and g.set > 1 and g.y <= t then print(\"in\")\n"
                                "else print(\"out\") end\n"
                                "if g.x >= 0 and g.set > 1 and g.y <= 5 then print(\"in\") end",
                   "get\tx\nget\tset\nlt\tnil\t1\nget\ty\nlt\t1\tnil\nout\n"
                   "get\tx\nget\tset\nlt\tnil\t1\nget\ty\nin\n"},
        ScriptCase{"InALoopsLaterPart",
                   QZR_LT_SETUP
                   "function get(k) print(\"get\", k)\n"
                   "  if k == 2 then set() return t end return k end\n"
                   "local n = 0\nwhile n >= 0 and get(n) < 3 do n = n + 1 end\nprint(\"n\", n)",
                   "get\t0\nget\t1\nget\t2\nlt\t1\tnil\nget\t3\nn\t3\n"},
        ScriptCase{"ClosuresOfEachForm",
                   QZR_LT_SETUP "N = 3\n"
                                "local n = 3\n"
                                "local f = function(a) return a < %n end\n"
                                "k = {}\n"
                                "k.f = function(a) return a > %n end\n"
                                "function k.g(a) return %n <= a end\n"
                                "k.h = function(a) return a >= %N end\n"
                                "local fs = {f, k.f, k.g, k.h, function(a) return a >= %n end}\n"
                                "N = 0\n"
                                "print(f(1), k.f(1), k.g(1), k.h(1), fs[5](1))\n"
                                "set()\n"
                                "print(f(t), k.f(t), k.g(t), k.h(t), fs[5](t))",
                   "1\tnil\tnil\tnil\tnil\nlt\t1\tnil\nlt\tnil\t1\nlt\t1\tnil\n"
                   "lt\t1\tnil\nlt\t1\tnil\n1\t1\tnil\tnil\tnil\n"},
        ScriptCase{"ErrorsNameTheTypesAs40",
                   "u = {}\n"
                   "print(call(function() print(%u.f > 1) end, {}, \"x\"))\n"
                   "print(call(function() local v = 1, %u.f <= \"a\" end, {}, \"x\"))\n"
                   "print(call(function() local v = 1 and %u.f > {} end, {}, \"x\"))\n"
                   "print(call(function() return 1, %u.f < 1 end, {}, \"x\"))\n"
                   "print(call(function() return 1, 2 >= %u.f end, {}, \"x\"))",
                   "E: attempt to compare nil with number\nnil\n"
                   "E: attempt to compare nil with string\nnil\n"
                   "E: attempt to compare nil with table\nnil\n"
                   "E: attempt to compare nil with number\nnil\n"
                   "E: attempt to compare number with nil\nnil\n"},
        // Named in README: while the flag is down, a condition's or a first value's leading
        // a > b or a <= b keeps 5.1's one comparison, and its error names the types in 5.1's
        // order (4.0 writes "nil with number" in both).
        ScriptCase{"AConditionsLeadingOrderNamesTheTypesIn51sOrder",
                   "u = {}\n"
                   "print(call(function() if %u.f > 1 then end end, {}, \"x\"))\n"
                   "print(call(function() return %u.f <= 1 end, {}, \"x\"))",
                   "E: attempt to compare number with nil\nnil\n"
                   "E: attempt to compare number with nil\nnil\n"},
        ScriptCase{"NanOrders",
                   "u = {n = 0/0, one = 1}\n"
                   "local a = u.n > 1\nlocal b = u.n <= 1\n"
                   "local c = u.one > u.n\nlocal d = u.one <= u.n\nprint(a, b, c, d)\n"
                   "print(u.one > 0) print(u.one <= 0) print(u.one <= 1) print(2 > u.one)",
                   "nil\t1\tnil\t1\n1\nnil\n1\n1\n"}),
    CaseName);

// The orders of every shape of value whose operands are read into hidden locals before the flag,
// the orders after the first too: an assignment's to each kind of target (a target's object read
// first, where 4.0 reads it), a constructor's items, a call's arguments, "and" and "or" spines. A
// method set while an operand is read reaches the order and the orders after it; operands, objects
// and items are read in 4.0's order; an error names the object as 4.0 does.
INSTANTIATE_TEST_SUITE_P(
    OrdersOfEveryValueShape, Lua40Scripts,
    testing::Values(
        ScriptCase{"AssignmentsToEveryTarget",
                   QZR_LT_SETUP "S = newtag() s = settag({}, S)\n"
                                "settagmethod(S, \"settable\", function(u, k, v) print(\"set\", k, "
                                "v) rawsettable(u, k, v) end)\n"
                                "s.v = g.x > 1 and g.set > 1 and g.y <= t\n"
                                "w = g.x < 1 or g.set >= 2 or g.y < t\n"
                                "local u = 0\n"
                                "u = g.x >= 5 and g.z > t\n"
                                "local o = {}\n"
                                "o[1] = g.a > 9 or g.b >= t\n"
                                "print(rawgettable(s, \"v\"), w, u, o[1])",
                   "get\tx\n"
                   "get\tset\n"
                   "lt\tnil\t1\n"
                   "get\ty\n"
                   "lt\t1\tnil\n"
                   "set\tv\tnil\n"
                   "get\tx\n"
                   "get\tset\n"
                   "lt\t1\tnil\n"
                   "get\ty\n"
                   "lt\tnil\t1\n"
                   "get\tx\n"
                   "get\tz\n"
                   "lt\t1\tnil\n"
                   "get\ta\n"
                   "get\tb\n"
                   "lt\tnil\t1\n"
                   "nil\t1\t1\tnil\n"},
        ScriptCase{
            "TargetsObjectReadFirst",
            QZR_LT_SETUP
            "S = newtag() s = settag({}, S)\n"
            "settagmethod(S, \"settable\", function(u, k, v) print(\"set\", k, v) end)\n"
            "H = newtag()\n"
            "settagmethod(H, \"gettable\", function(u, k) print(\"object\", k) return %s end)\n"
            "h = settag({}, H)\n"
            "h.p.v = g.set < 1\n"
            "h.q[2] = g.x > 1 and g.y < t\n"
            "h.r.w = g.a <= 1 or g.b > t or g.c < 1\n"
            "n = nil\n"
            "print(call(function() n.v = g.n < 1 end, {}, \"x\"))",
            "object\tp\n"
            "get\tset\n"
            "lt\t1\tnil\n"
            "set\tv\t1\n"
            "object\tq\n"
            "get\tx\n"
            "get\ty\n"
            "lt\tnil\t1\n"
            "set\t2\t1\n"
            "object\tr\n"
            "get\ta\n"
            "get\tb\n"
            "lt\t1\tnil\n"
            "set\tw\t1\n"
            "get\tn\n"
            "E: attempt to index global `n' (a nil value)\n"
            "nil\n"},
        ScriptCase{"ConstructorsItems",
                   QZR_LT_SETUP "function f(k) print(\"f\", k) return k end\n"
                                "local a = {f(1), g.set < 1, f(3)}\n"
                                "print(a[1], a[2], a[3])\n"
                                "local b = {f(4); x = g.x > t, y = g.y < 1}\n"
                                "print(b[1], b.x, b.y)\n"
                                "function r() return {g.z <= t, 2} end\n"
                                "print(r()[1])\n"
                                "local c = {f(5), {g.w >= t}}\n"
                                "print(c[2][1])",
                   "f\t1\n"
                   "get\tset\n"
                   "lt\t1\tnil\n"
                   "f\t3\n"
                   "1\t1\t3\n"
                   "f\t4\n"
                   "get\tx\n"
                   "lt\t1\tnil\n"
                   "get\ty\n"
                   "4\t1\tnil\n"
                   "get\tz\n"
                   "lt\t1\tnil\n"
                   "nil\n"
                   "f\t5\n"
                   "get\tw\n"
                   "lt\tnil\t1\n"
                   "nil\n"},
        ScriptCase{"CallArgumentsAndSpines",
                   QZR_LT_SETUP "function p(a, b, c) print(\"p\", a, b, c) end\n"
                                "P = p\n"
                                "P(g.x < 1 or g.set > 1 and g.y <= t, g.z)\n"
                                "local v = g.a > 1 and nil or g.b < t\n"
                                "print(v)",
                   "get\tx\n"
                   "get\tset\n"
                   "lt\tnil\t1\n"
                   "get\ty\n"
                   "lt\t1\tnil\n"
                   "get\tz\n"
                   "p\tnil\t5\tnil\n"
                   "get\ta\n"
                   "get\tb\n"
                   "lt\tnil\t1\n"
                   "1\n"},
        ScriptCase{"LaterValuesAndItems",
                   QZR_LT_SETUP "function f(k) print(\"f\", k) return k end\n"
                                "function p(a, b, c, d, e) print(\"p\", a, b, c, d, e) end\n"
                                "P = p\n"
                                "P(g.x < 1 or f(1), f(2), g.set > 1, g.y < t and f(3), g.z)\n"
                                "local u = {g.a < 1, f(4); k = g.b >= t, l = f(5), m = g.c <= 1}\n"
                                "print(u[1], u[2], u.k, u.l, u.m)",
                   "get\tx\n"
                   "f\t1\n"
                   "f\t2\n"
                   "get\tset\n"
                   "lt\tnil\t1\n"
                   "get\ty\n"
                   "lt\tnil\t1\n"
                   "f\t3\n"
                   "get\tz\n"
                   "p\t1\t2\t1\t3\t5\n"
                   "get\ta\n"
                   "f\t4\n"
                   "get\tb\n"
                   "lt\tnil\t1\n"
                   "f\t5\n"
                   "get\tc\n"
                   "nil\t4\tnil\t5\tnil\n"}),
    CaseName);

// A "while" loop whose orders come before whatever may run a script in each round (a call, an
// operator that may ask a method), its fields those of locals and upvalues it does not assign,
// reads no flag at its orders while no tag has an access or an "lt" method, and so does a
// numeric loop that runs no script: a method set or a hook while a loop runs reaches the orders
// of the next round, and a table given an access method in the loop its next reads; the loop
// runs once whichever way it ends, and its errors name the types as 4.0 names them.
INSTANTIATE_TEST_SUITE_P(
    OrderMethodSetWhileALoopOverTablesRuns, Lua40Scripts,
    testing::Values(
        ScriptCase{"AnArithmeticMethodSetsOneAndTheNextRoundAsksIt",
                   "T = newtag() t = settag({}, T)\n"
                   "A = newtag() a = settag({}, A)\n"
                   "settagmethod(A, \"add\", function(x, y) settagmethod(%T, \"lt\", function(p, "
                   "q) print(\"lt\", p, q == %t) return nil end) return 1 end)\n"
                   "local s = {x = 0, lim = 5}\n"
                   "while s.x < s.lim do\n"
                   "  if s.x >= 1 then s.n = 1 end\n"
                   "  print(\"round\", s.x)\n"
                   "  s.x = s.x + 1\n"
                   "  if s.x == 2 then s.w = a + 1 s.lim = t end\n"
                   "end\n"
                   "print(\"after\", s.x)",
                   "round\t0\n"
                   "round\t1\n"
                   "lt\t2\t1\n"
                   "after\t2\n"},
        ScriptCase{"ACallGivesATableAnAccessMethodThatSetsOne",
                   "T = newtag() t = settag({}, T)\n"
                   "G = newtag()\n"
                   "function lt(p, q) print(\"lt\", p == %t, q) return nil end\n"
                   "function watch(s) settagmethod(%G, \"gettable\", function(u, k) print(\"get\", "
                   "k) settagmethod(%T, \"lt\", lt) return %t end) settag(s, %G) end\n"
                   "local s, n = {x = 0}, 0\n"
                   "while s.x < 4 do\n"
                   "  if s.x >= 4 then print(\"no\") end\n"
                   "  if n == 1 then watch(s) end\n"
                   "  n = n + 1\n"
                   "end\n"
                   "print(n)",
                   "get\tx\n"
                   "lt\t1\t4\n"
                   "2\n"},
        ScriptCase{
            "ACallHookSetInTheLoopSetsOne",
            "T = newtag() t = settag({}, T)\n"
            "function hook(event) if not gettagmethod(%T, \"lt\") then print(\"hook\", event) "
            "settagmethod(%T, \"lt\", function(p, q) print(\"lt\") return nil end) end end\n"
            "function id(x) return x end\n"
            "local s = {i = 0, lim = 3}\n"
            "while s.i < s.lim do\n"
            "  if s.i > s.lim then print(\"no\") end\n"
            "  s.i = id(s.i) + 1\n"
            "  if s.i == 1 then setcallhook(hook) end\n"
            "  if s.i == 2 then s.lim = t end\n"
            "end\n"
            "setcallhook()\n"
            "print(\"i\", s.i)",
            "hook\tcall\n"
            "lt\n"
            "i\t2\n"},
        ScriptCase{"AnOrderAfterACallInTheSameRoundAsksIt",
                   "T = newtag() t = settag({}, T)\n"
                   "function set() settagmethod(%T, \"lt\", function(p, q) print(\"lt\", p == %t, "
                   "q) return 1 end) return %t end\n"
                   "local s = {i = 0, lim = 3}\n"
                   "while s.i < s.lim do\n"
                   "  if s.i >= 0 then s.i = s.i + 1 end\n"
                   "  if s.i == 2 then s.v = set() end\n"
                   "  if s.i >= 2 then s.w = s.v < s.i end\n"
                   "end\n"
                   "print(s.i, s.w)",
                   "lt\t1\t2\n"
                   "lt\t1\t3\n"
                   "3\t1\n"},
        ScriptCase{"ALoopEndsByItsConditionABreakOrAReturnOnce",
                   "function f(t)\n"
                   "  local n = 0\n"
                   "  while t.i < t.lim do\n"
                   "    t.i = t.i + 1\n"
                   "    if t.i == t.stop then return \"returned\", n end\n"
                   "    if t.i >= t.brk then break end\n"
                   "    n = n + 1\n"
                   "  end\n"
                   "  return \"ended\", n\n"
                   "end\n"
                   "print(f({i = 0, lim = 5, stop = 3, brk = 9}))\n"
                   "print(f({i = 0, lim = 5, stop = 9, brk = 2}))\n"
                   "print(f({i = 0, lim = 5, stop = 9, brk = 9}))\n"
                   "local u = {n = {}}\n"
                   "local w = {x = 0/0, y = 1}\n"
                   "local c = 0\n"
                   "while w.y < 3 do if w.x <= w.y then c = c + 1 end if w.x >= w.y then c = c + "
                   "10 end w.y = w.y + 1 end\n"
                   "print(c)",
                   "returned\t2\n"
                   "ended\t1\n"
                   "ended\t5\n"
                   "22\n"},
        ScriptCase{"ATableWithAnAccessMethodBeforeTheLoop",
                   "T = newtag() t = settag({}, T)\n"
                   "G = newtag()\n"
                   "settagmethod(G, \"index\", function(u, k) print(\"index\", k) return 0 end)\n"
                   "local g = settag({}, G)\n"
                   "local s = {x = 0}\n"
                   "while g.x < 1 and s.x < 2 do s.x = s.x + 1 end\n"
                   "print(\"s\", s.x)\n"
                   "function count(t, n) local i = 0 while t.x < n do t.x = t.x + 1 i = i + 1 end "
                   "return i end\n"
                   "print(count({x = 0}, 3), count(g, 0))",
                   "index\tx\n"
                   "index\tx\n"
                   "index\tx\n"
                   "s\t2\n"
                   "index\tx\n"
                   "3\t0\n"},
        ScriptCase{"SetlocalReplacesTheTable",
                   "local s = {x = 0, lim = 3}\n"
                   "function f() setlocal(2, 1, {x = 10, lim = 12}) end\n"
                   "local n = 0\n"
                   "while s.x < s.lim do\n"
                   "  if s.x > s.lim then print(\"no\") end\n"
                   "  if n == 1 then f() end\n"
                   "  n = n + 1\n"
                   "  s.x = s.x + 1\n"
                   "end\n"
                   "print(n, s.x)",
                   "3\t12\n"},
        ScriptCase{"AnInnerLoopOrdersAfterACall",
                   "T = newtag() t = settag({}, T)\n"
                   "function set() settagmethod(%T, \"lt\", function(p, q) print(\"lt\", p) return "
                   "nil end) return %t end\n"
                   "local s = {i = 0, j = 0, lim = 3}\n"
                   "while s.i < 2 do\n"
                   "  if s.i >= 0 then s.j = 0 end\n"
                   "  while s.j < s.lim do\n"
                   "    if s.j >= 0 then s.j = s.j + 1 end\n"
                   "    if s.i == 1 and s.j == 2 then s.lim = set() end\n"
                   "  end\n"
                   "  s.i = s.i + 1\n"
                   "end\n"
                   "print(s.i, s.j)\n"
                   "local r = {k = 0, lim = 4}\n"
                   "repeat\n"
                   "  r.k = r.k + 1\n"
                   "  if r.k == 2 then r.lim = set() end\n"
                   "until r.k >= r.lim\n"
                   "print(r.k)",
                   "lt\t2\n"
                   "2\t2\n"
                   "lt\t2\n"
                   "2\n"},
        ScriptCase{"ParametersOrderedBeforeACall",
                   "T = newtag() t = settag({}, T)\n"
                   "function set() settagmethod(%T, \"lt\", function(p, q) print(\"lt\", p) return "
                   "nil end) return %t end\n"
                   "function count(i, n)\n"
                   "  while i < n do\n"
                   "    if i > n then print(\"no\") end\n"
                   "    i = i + 1\n"
                   "    if i == 2 then n = set() end\n"
                   "  end\n"
                   "  return i\n"
                   "end\n"
                   "print(count(0, 5))\n"
                   "print(count(0, 5))",
                   "lt\t2\n"
                   "2\n"
                   "lt\t2\n"
                   "2\n"},
        ScriptCase{"AnOrderErrorNamesTheTypesAs40",
                   "local u, w = {n = {}, m = 1}, {v = 'a'}\n"
                   "print(call(function() local k = 0 while %w.v < 'b' do local v = %u.n > 0 %w.v "
                   "= 'c' end end, {}, 'x'))\n"
                   "print(call(function() while %u.m < 2 do %u.m = %u.m + 1 local v = %u.m <= {} "
                   "end end, {}, 'x'))\n"
                   "print(u.m)",
                   "E: attempt to compare table with number\n"
                   "nil\n"
                   "E: attempt to compare number with table\n"
                   "nil\n"
                   "2\n"},
        ScriptCase{"ANumericLoop",
                   "function biggest(t, n)\n"
                   "  local m = t[1]\n"
                   "  for i = 2, n do\n"
                   "    if t[i] > m then m = t[i] end\n"
                   "  end\n"
                   "  return m\n"
                   "end\n"
                   "print(biggest({3, 9, 4}, 3), biggest({'b', 'c', 'a'}, 3))\n"
                   "T = newtag()\n"
                   "settagmethod(T, 'lt', function(p, q) print('lt') return nil end)\n"
                   "print(biggest({1, settag({}, T), 2}, 3))",
                   "9\tc\n"
                   "lt\n"
                   "2\n"}),
    CaseName);
#undef QZR_LT_SETUP

// A tag whose "lt" method prints whether each operand is the tagged table, and `get(i)`, which
// prints i and answers it, or at 1 gives the tag its method and answers the tagged table.
#define QZR_GET_SETUP                                                                          \
  "T = newtag() t = settag({}, T)\n"                                                           \
  "function lt(x, y) print(\"lt\", x == %t, y == %t) return 1 end\n"                           \
  "function set() if not gettagmethod(%T, \"lt\") then settagmethod(%T, \"lt\", lt) end end\n" \
  "function get(i) print(\"get\", i) if i == 1 then set() return t end return i end\n"

// Each place that holds the order flag while a script may set an "lt" method: the main
// function's own (no function of the chunk reads it, so none holds it open), a function's loop
// of each kind that reads a copy, an inner loop reading the outer one's, a closure made in the
// loop (its own flag, not the copy, which the loop's end leaves behind), a method set from a
// chunk run inside or a frame further down: the order right after the call that set it asks it.
INSTANTIATE_TEST_SUITE_P(
    OrderMethodSetWhileAFrameHoldsTheFlag, Lua40Scripts,
    testing::Values(
        ScriptCase{"TheMainFunctionsOwn",
                   QZR_GET_SETUP "local i, n = 0, 0\n"
                                 "while i < 3 do if get(i) < 5 then n = n + 1 end i = i + 1 end\n"
                                 "print(n, get(1) >= 5)",
                   "get\t0\nget\t1\nlt\t1\tnil\nget\t2\nget\t1\nlt\t1\tnil\n3\tnil\n"},
        ScriptCase{"TheMainFunctionsOwnBesideAFunctionThatReadsIt",
                   QZR_GET_SETUP "function less(a, b) local k = get(a) return k < b end\n"
                                 "local i, n = 0, 0\n"
                                 "while i < 3 do if get(i) < 5 then n = n + 1 end i = i + 1 end\n"
                                 "print(n, less(1, 5))",
                   "get\t0\nget\t1\nlt\t1\tnil\nget\t2\nget\t1\nlt\t1\tnil\n3\t1\n"},
        ScriptCase{"AWhileLoopsCopy",
                   QZR_GET_SETUP "function run() local i, n = 0, 0\n"
                                 "  while i < 3 do if get(i) < 5 then n = n + 1 end i = i + 1 end\n"
                                 "  return n end\n"
                                 "print(run())",
                   "get\t0\nget\t1\nlt\t1\tnil\nget\t2\n3\n"},
        ScriptCase{"ARepeatLoopsCopy",
                   QZR_GET_SETUP
                   "function run() local i, n = 0, 0\n"
                   "  repeat if get(i) <= 5 then n = n + 1 end i = i + 1 until i >= 3\n"
                   "  return n end\n"
                   "print(run())",
                   "get\t0\nget\t1\nlt\tnil\t1\nget\t2\n2\n"},
        ScriptCase{"ANumericLoopsCopy",
                   QZR_GET_SETUP "function run() local n = 0\n"
                                 "  for i = 0, 2 do if get(i) > 5 then n = n + 1 end end\n"
                                 "  return n end\n"
                                 "print(run())",
                   "get\t0\nget\t1\nlt\tnil\t1\nget\t2\n1\n"},
        ScriptCase{"ATableLoopsCopy",
                   QZR_GET_SETUP
                   "function run() local n = 0\n"
                   "  for k, v in {0, 1, 2} do if 5 >= get(v) then n = n + 1 end end\n"
                   "  return n end\n"
                   "print(run())",
                   "get\t0\nget\t1\nlt\tnil\t1\nget\t2\n2\n"},
        ScriptCase{"AnInnerLoopAndTheOuterAfterIt",
                   QZR_GET_SETUP
                   "function run() local i, n = 0, 0\n"
                   "  while i < 2 do\n"
                   "    local j = 0\n"
                   "    while j < 2 do if get(i * 2 + j) < 5 then n = n + 1 end j = j + 1 end\n"
                   "    if get(9) < t then n = n + 10 end\n"
                   "    i = i + 1\n"
                   "  end\n"
                   "  return n end\n"
                   "print(run())",
                   "get\t0\nget\t1\nlt\t1\tnil\nget\t9\nlt\tnil\t1\nget\t2\nget\t3\nget\t9\n"
                   "lt\tnil\t1\n24\n"},
        ScriptCase{"AClosureMadeInTheLoop",
                   QZR_GET_SETUP "function run() local i, fs = 0, {}\n"
                                 "  while i < 2 do fs[i] = function(a) return a < 5 end\n"
                                 "    if get(i) < 5 then fs.n = i end i = i + 1 end\n"
                                 "  return fs[0](t), fs[1](2), fs.n end\n"
                                 "print(run())",
                   "get\t0\nget\t1\nlt\t1\tnil\nlt\t1\tnil\n1\t1\t1\n"},
        ScriptCase{"AFunctionMadeInTheLoopReadsItsOwn",
                   QZR_GET_SETUP "function run() local i, fs = 0, {}\n"
                                 "  while i < 2 do fs[i] = function(a) return get(a) < 5 end\n"
                                 "    if get(i + 5) < 9 then i = i + 1 end end\n"
                                 "  return fs end\n"
                                 "local fs = run()\n"
                                 "print(fs[0](1), fs[1](2))",
                   "get\t5\nget\t6\nget\t1\nlt\t1\tnil\nget\t2\n1\t1\n"},
        ScriptCase{"SetByAChunkRunInside",
                   QZR_GET_SETUP
                   "function get2(i) print(\"get2\", i) if i == 1 then dostring(\"set()\") "
                   "return t end return i end\n"
                   "local i, n = 0, 0\n"
                   "while i < 3 do if get2(i) < 5 then n = n + 1 end i = i + 1 end\n"
                   "print(n)",
                   "get2\t0\nget2\t1\nlt\t1\tnil\nget2\t2\n3\n"},
        ScriptCase{
            "SetAFrameFurtherDown",
            QZR_GET_SETUP
            "function deeper(i) return get(i) end\n"
            "function run(a) local i, n = 0, 0\n"
            "  while i < 3 do local v = deeper(i) if v < a then n = n + 1 end i = i + 1 end\n"
            "  return n end\n"
            "print(run(5))",
            "get\t0\nget\t1\nlt\t1\tnil\nget\t2\n3\n"}),
    CaseName);
#undef QZR_GET_SETUP

// Tag 0's operator methods and nil's "unm", which every tag falls back to, reach every table: those
// made before the first such method too, and "^" asks tag 0's after the operands' tags; a light
// user value (the library's success value) takes tag 0's access, call and operator methods.
INSTANTIATE_TEST_SUITE_P(
    FallbacksReachEveryTable, Lua40Scripts,
    testing::Values(
        ScriptCase{"ALightUserValueTakesTagZerosMethods",
                   "ok = write('')\n"
                   "print(tag(ok))\n"
                   "settagmethod(0, 'gettable', function(u, k) return 'get ' .. k end)\n"
                   "settagmethod(0, 'settable', function(u, k, v) print('set', k, v) end)\n"
                   "settagmethod(0, 'function', function(u, a) return 'called ' .. a end)\n"
                   "settagmethod(0, 'unm', function(x, y, e) return 'zero ' .. e end)\n"
                   "settagmethod(0, 'lt', function(x, y, e) return 1 end)\n"
                   "ok.x = 2\n"
                   "print(ok.k, ok(3), -ok, ok < ok, ok < 1)\n"
                   "settagmethod(0, 'gettable', nil)\n"
                   "settagmethod(0, 'function', nil)\n"
                   "settagmethod(0, 'lt', nil)\n"
                   "print(call(function() return ok.k end, {}, 'x'))\n"
                   "print(call(function() return ok(1) end, {}, 'x'))\n"
                   "print(call(function() return ok < _STDOUT end, {}, 'x'))",
                   "0\n"
                   "set\tx\t2\n"
                   "get k\tcalled 3\tzero unm\t1\t1\n"
                   "E: attempt to index global `ok' (a userdata value)\n"
                   "nil\n"
                   "E: attempt to call global `ok' (a userdata value)\n"
                   "nil\n"
                   "E: attempt to compare two userdata values\n"
                   "nil\n"},
        ScriptCase{"APowersResultMayBeAnything",
                   "settagmethod(tag(1), 'pow', function(x, y) return {} end)\n"
                   "settagmethod(tag({}), 'lt', function(a, b) return 1 end)\n"
                   "settagmethod(tag({}), 'unm', function(a, b, e) return e end)\n"
                   "function f()\n"
                   "  local a = 2 ^ 2\n"
                   "  local b = -a\n"
                   "  return a < 1, 1 > a, b\n"
                   "end\n"
                   "print(f())",
                   "1\t1\tunm\n"},
        ScriptCase{"PowAsksTagZeroAfterTheOperands",
                   "settagmethod(0, 'pow', function(x, y, e) return 'zero ' .. e end)\n"
                   "print(call(function() return {} ^ 2 end, {}, 'x'))\n"
                   "print({} ^ {}, 'x' ^ 'y', nil ^ print)\n"
                   "print(2 ^ 3, gettagmethod(0, 'pow') ~= nil)\n"
                   "settagmethod(tag(1), 'pow', nil)\n"
                   "print(2 ^ 3, {} ^ 2)",
                   "E: bad argument #1 to `pow' (number expected, got table)\n"
                   "nil\n"
                   "zero pow\tzero pow\tzero pow\n"
                   "8\t1\n"
                   "zero pow\tzero pow\n"},
        ScriptCase{"TablesMadeBeforeNilsUnaryMinus",
                   "function va(...) return arg end\n"
                   "local l = {}\n"
                   "function held() return %l end\n"
                   "t = {n = {}}\n"
                   "a = va()\n"
                   "settagmethod(tag(nil), 'unm', function(x, y, e) return 'nil ' .. e end)\n"
                   "print(-t, -t.n, -held(), -a, -{})",
                   "nil unm\tnil unm\tnil unm\tnil unm\tnil unm\n"},
        ScriptCase{"TablesMadeBeforeTagZerosFirstMethod",
                   "function va(...) return arg end\n"
                   "t = {}\n"
                   "u = {{}}\n"
                   "a = va(1, 2)\n"
                   "i = getinfo(1)\n"
                   "settagmethod(0, 'add', function(x, y, e) return 'zero ' .. e end)\n"
                   "print(t + 1, u[1] + t, a + i, {} + {}, tag(t) == tag({}))\n"
                   "settagmethod(0, 'add', nil)\n"
                   "print(call(function() return t + 1 end, {}, 'x'))",
                   "zero add\tzero add\tzero add\tzero add\t1\n"
                   "E: attempt to perform arithmetic on global `t' (a table value)\n"
                   "nil\n"}),
    CaseName);

// Errors as 4.0 gives them: no upvalue is named, an order names its operands as written, a C
// function that is tag 0's method is named by its event, a failed open answers the system's
// message and number; and a - k, for a whole literal k, is 4.0's addition of -k.
INSTANTIATE_TEST_SUITE_P(
    ErrorsAs40GivesThem, Lua40Scripts,
    testing::Values(
        ScriptCase{"ACFunctionMethodOfTagZeroIsNamedByItsEvent",
                   "settagmethod(0, 'concat', strrep)\n"
                   "strrep = nil\n"
                   "print(call(function() return {} .. 'x' end, {}, 'x'))\n"
                   "print(call(function() return 'x' .. print end, {}, 'x'))",
                   "E: bad argument #1 to `concat' (string expected, got table)\n"
                   "nil\n"
                   "E: bad argument #2 to `concat' (number expected, got function)\n"
                   "nil\n"},
        ScriptCase{"AFailedOpenAnswersTheSystemsMessage",
                   "print(readfrom('/nonexistent/x'))\n"
                   "print(writeto('/nonexistent/x'))\n"
                   "print(appendto('/nonexistent/x'))\n"
                   "print(openfile('/nonexistent/x', 'r'))\n"
                   "print(_INPUT == _STDIN, _OUTPUT == _STDOUT)",
                   "nil\tNo such file or directory\t2\n"
                   "nil\tNo such file or directory\t2\n"
                   "nil\tNo such file or directory\t2\n"
                   "nil\tNo such file or directory\t2\n"
                   "1\t1\n"},
        ScriptCase{"AnOrderNamesItsOperandsAsWritten",
                   "settagmethod(tag(nil), 'lt', function() return 1 end)\n"
                   "settagmethod(tag(nil), 'lt', nil)\n"
                   "function try(f) print(call(f, {}, 'x')) end\n"
                   "t = {}\n"
                   "try(function() return 2.5 > t end)\n"
                   "try(function() return t <= 2.5 end)\n"
                   "try(function() return 'a' >= t end)\n"
                   "try(function() return t < 'a' end)\n"
                   "try(function() return write('') < _STDOUT end)",
                   "E: attempt to compare number with table\n"
                   "nil\n"
                   "E: attempt to compare table with number\n"
                   "nil\n"
                   "E: attempt to compare string with table\n"
                   "nil\n"
                   "E: attempt to compare table with string\n"
                   "nil\n"
                   "E: attempt to compare two userdata values\n"
                   "nil\n"},
        ScriptCase{"NoUpvalueIsNamed",
                   "local x = nil\n"
                   "local t = {}\n"
                   "function index() return %x.y end\n"
                   "function add() return %x + 1 end\n"
                   "function call1() return %x() end\n"
                   "function minus() return -%t end\n"
                   "function set() %x.y = 1 end\n"
                   "print(call(index, {}, 'x'))\n"
                   "print(call(add, {}, 'x'))\n"
                   "print(call(call1, {}, 'x'))\n"
                   "print(call(minus, {}, 'x'))\n"
                   "print(call(set, {}, 'x'))",
                   "E: attempt to index a nil value\n"
                   "nil\n"
                   "E: attempt to perform arithmetic on a nil value\n"
                   "nil\n"
                   "E: attempt to call a nil value\n"
                   "nil\n"
                   "E: attempt to perform arithmetic on a table value\n"
                   "nil\n"
                   "E: attempt to index a nil value\n"
                   "nil\n"},
        ScriptCase{
            "SubtractingAWholeLiteralIsAnAddition",
            "settagmethod(tag({}), 'add', function(a, b, e) return e .. ' ' .. b end)\n"
            "settagmethod(tag({}), 'sub', function(a, b, e) return e .. ' ' .. b end)\n"
            "t = {}\n"
            "print(t - 1, t - -2, t - (3), t - 0, t - 1.5, t - 40000000, t - '1', t - 2 ^ 2)\n"
            "print(5 - 2, '7' - 1, -0 - 0)\n"
            "settagmethod(tag({}), 'add', nil)\n"
            "print(call(function() return t - 1 end, {}, 'x'))\n"
            "print(t - 1.5)",
            "add -1\tadd 2\tadd -3\tadd 0\tsub 1.5\tsub 40000000\tsub 1\tsub 4\n"
            "3\t6\t0\n"
            "E: attempt to perform arithmetic on global `t' (a table value)\n"
            "nil\n"
            "sub 1.5\n"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    LibraryCorners, Lua40Scripts,
    testing::Values(
        ScriptCase{"StrbyteOutOfRangeAndAThirdArgument",
                   "print(call(strbyte, {'abc', 4}, 'x'))\nprint(strbyte('abc', 2, 3), "
                   "strbyte('abc', -1))",
                   "E: bad argument #2 to `strbyte' (out of range)\nnil\n98\t99\n"},
        ScriptCase{"EmptyParenthesesCaptureAnEmptyText",
                   "print(strfind('hello', '()ll()'))\nprint(gsub('hello', '()l', '[%1]'))\n"
                   "print(gsub('ab', '()b', function(p) return '<' .. p .. '>' end))",
                   "3\t4\t\t\nhe[][]o\t2\na<>\t1\n"},
        ScriptCase{"Format",
                   "print(format('%q', 'a\\r\"\\n\\0'), format('%2$s %1$s', 'x', 'y'))\n"
                   "print(format('%x %X %o %5.1f|%d|%c', -1, 255, 8, 2.5, 3.7, 65))\n"
                   "print(format('%s|%3s|%-3s|', 1 / 3, 'a', 'b'), format('%.3s', 'abcdef'))\n"
                   "print(format('%s', strrep('x', 120)) == strrep('x', 120))\n"
                   "print(call(format, {'%y', 1}, 'x'))\nprint(call(format, {'%123d', 1}, 'x'))",
                   "\"a\r\\\"\\\n\\000\"\ty x\nffffffff FF 10   2.5|3|A\n"
                   "0.3333333333333333|  a|b  |\tabc\n1\n"
                   "E: invalid option in `format'\nnil\n"
                   "E: invalid format (width or precision too long)\nnil\n"},
        ScriptCase{"GsubReplacementEndingInPercent",
                   "print(gsub('abc', 'b', 'x%'))\nprint(gsub('abc', '(b)', '%%%1'))\n"
                   "print(strlen(gsub('abc', 'b', 'x%')))",
                   "ax\t1\na%bc\t1\n4\n"},
        ScriptCase{"StringsHaveNoMethods",
                   "s = 'abc'\nprint(call(function() return %s:len() end, {}, 'x'))\n"
                   "print(call(function() return %s.len end, {}, 'x'))",
                   "E: attempt to index a string value\nnil\n"
                   "E: attempt to index a string value\nnil\n"},
        ScriptCase{
            "StrrepRefusesAHugeText",
            "print(call(strrep, {'ab', 1e9}, 'x'))\nprint(strrep('ab', 3), strrep('', 1e15))",
            "E: not enough memory\nnil\nababab\t\n"},
        ScriptCase{
            "ReadAWord",
            "f = tmpname()\nwriteto(f)\nwrite('  hello world\\nnext')\nwriteto()\n"
            "readfrom(f)\nprint(read('*w', '*w'))\nprint(read('*l'), read('*w'), read('*w'))\n"
            "readfrom()\nremove(f)",
            "hello\tworld\n\tnext\n"},
        ScriptCase{"WriteAnswersSuccess", "print(write('w', 1, '\\n') == _STDOUT, tag(write('')))",
                   "w1\nnil\t0\n"}),
    CaseName);

// Every number the library takes as an integer is truncated, and clamped to the integer's range
// (NaN to its least value): whatever the script computed, the answer is 4.0's for that integer.
INSTANTIATE_TEST_SUITE_P(
    NumbersOutOfRange, Lua40Scripts,
    testing::Values(
        ScriptCase{"Tags",
                   "nan, inf = 0 / 0, 1 / 0\n"
                   "print(call(settag, {{}, 1e300}, 'x'))\nprint(call(settag, {{}, nan}, 'x'))\n"
                   "print(call(settag, {{}, -inf}, 'x'))\n"
                   "print(call(settagmethod, {2 ^ 31, 'add', print}, 'x'))\n"
                   "print(call(gettagmethod, {-2 ^ 31 - 1, 'add'}, 'x'))\n"
                   "print(call(copytagmethods, {inf, 1}, 'x'))",
                   "E: tag 2147483647 was not created by `newtag'\nnil\n"
                   "E: tag -2147483648 was not created by `newtag'\nnil\n"
                   "E: tag -2147483648 was not created by `newtag'\nnil\n"
                   "E: 2147483647 is not a valid tag\nnil\n"
                   "E: -2147483648 is not a valid tag\nnil\n"
                   "E: 2147483647 is not a valid tag\nnil\n"},
        ScriptCase{"TablePositionsAndCounts",
                   "nan, inf = 0 / 0, 1 / 0\n"
                   "t = {'a', 'b'}\ntinsert(t, 1e300, 'z')\nprint(t.n, t[2147483647])\n"
                   "t = {'a', 'b'}\ntinsert(t, -inf, 'z')\n"
                   "print(t.n, t[0], t[1], t[2], t[3], t[-2147483648])\n"
                   "t = {'a', 'b'}\ntinsert(t, nan, 'z')\n"
                   "print(t.n, t[1], t[2], t[3], t[-2147483648])\n"
                   "t = {'a', 'b', 'c'}\nprint(tremove(t, -2 ^ 31), t.n, t[0], t[1], t[2], t[3])\n"
                   "t = {'a', 'b', 'c'}\nprint(tremove(t, 1e300), t.n, t[3])\n"
                   "print(getn({n = 1e300}), getn({n = nan}), getn({n = -inf}), "
                   "getn({[2 ^ 40] = 1}))",
                   "3\tz\n3\tnil\tnil\ta\tb\tz\n3\tnil\ta\tb\tz\nnil\t2\ta\tb\tc\tnil\n"
                   "nil\t2\tnil\n2147483646\t-2147483648\t-2147483648\t2147483646\n"},
        ScriptCase{"TextPositionsAndCounts",
                   "nan, inf = 0 / 0, 1 / 0\n"
                   "print(strsub('hello', 2, 1e300), strsub('hello', -inf), "
                   "strsub('hello', nan, 2), strsub('hello', inf), "
                   "strsub('hello', -2 ^ 31, 2 ^ 31))\n"
                   "print(strrep('ab', -inf), strrep('ab', nan), strrep('ab', -2 ^ 31))\n"
                   "print(call(strrep, {'ab', 1e300}, 'x'))\n"
                   "print(call(strbyte, {'abc', 1e300}, 'x'))\n"
                   "print(call(strfind, {'abc', 'c', -inf}, 'x'))\n"
                   "print(gsub('aaa', 'a', 'b', nan), gsub('aaa', 'a', 'b', inf))\n"
                   "print(call(tonumber, {'10', nan}, 'x'))",
                   "ello\thello\the\t\thello\n\t\t\nE: not enough memory\nnil\n"
                   "E: bad argument #2 to `strbyte' (out of range)\nnil\n"
                   "E: bad argument #3 to `strfind' (out of range)\nnil\n"
                   "aaa\tbbb\t3\n"
                   "E: bad argument #2 to `tonumber' (base out of range)\nnil\n"},
        ScriptCase{"FormatOfIntegers",
                   "nan, inf = 0 / 0, 1 / 0\n"
                   "print(format('%d %d %d %i', 1e300, nan, -inf, -2 ^ 31 - 1))\n"
                   "print(format('%x %x %X %u', -1, 2 ^ 32 + 5, 1e300, 2 ^ 31))",
                   "2147483647 -2147483648 -2147483648 -2147483648\n"
                   "ffffffff 5 FFFFFFFF 2147483648\n"},
        ScriptCase{"Random",
                   "nan, inf = 0 / 0, 1 / 0\n"
                   "randomseed(-1e300)\na = random(1000)\nrandomseed(-2 ^ 31)\nb = random(1000)\n"
                   "randomseed(nan)\nprint(a == b, a == random(1000))\n"
                   "randomseed(1e300)\na = random(1000)\nrandomseed(2 ^ 31 - 1)\n"
                   "print(a == random(1000))\n"
                   "r = random(1e300)\nprint(r >= 1, r <= 2 ^ 31 - 1, r == floor(r))\n"
                   "r = random(-inf, inf)\nprint(r >= -2 ^ 31, r <= 2 ^ 31 - 1)\n"
                   "print(call(random, {nan}, 'x'))\nprint(call(random, {inf, 1}, 'x'))",
                   "1\t1\n1\n1\t1\t1\n1\t1\n"
                   "E: bad argument #1 to `random' (interval is empty)\nnil\n"
                   "E: bad argument #2 to `random' (interval is empty)\nnil\n"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    LibraryAnswersAndTexts, Lua40Scripts,
    testing::Values(
        // A success with nothing to answer is a new userdata of tag 0, at an address of its
        // own, so that no two are equal.
        ScriptCase{"SuccessIsANewUserdata",
                   "f = tmpname()\nh = openfile(f, 'w')\nwrite(h, 'x')\n"
                   "print(type(flush(h)), tag(flush()), type(closefile(h)))\n"
                   "print(type(rename(f, f .. '.b')), tag(remove(f .. '.b')), "
                   "remove(f .. '.b') == nil)\n"
                   "print(flush() == dostring('y = 1'), (gsub(tostring(flush()), '0x%x+', 'A')))",
                   "userdata\t0\tuserdata\nuserdata\t0\t1\nnil\tuserdata(0): A\t1\n"},
        ScriptCase{"FunctionsCalledThroughCallAreNamedByTheirGlobal",
                   "print(call(strsub, {n = 1}, 'x', function(m) print('H: ' .. m) end))\n"
                   "print(call(strsub, {}, 'x'))\nmine = strlen\nstrlen = nil\n"
                   "print(call(mine, {{}}, 'x'))\n"
                   "print(call(function(s) return strupper(s) end, {}, 'x'))",
                   "H: bad argument #1 to `strsub' (string expected, got nil)\nnil\n"
                   "E: bad argument #1 to `strsub' (string expected, got no value)\nnil\n"
                   "E: bad argument #1 to `mine' (string expected, got table)\nnil\n"
                   "E: bad argument #1 to `strupper' (string expected, got nil)\nnil\n"},
        ScriptCase{"ErrorTextsOfTheLibrary",
                   "print(call(next, {{}, 'x'}, 'x'))\n"
                   "t = {a = 1, b = 2}\nk = next(t, nil)\nt[k] = nil\nprint(next(t, k) ~= nil)\n"
                   "print(call(strfind, {'a', '[a'}, 'x'))\n"
                   "print(call(gsub, {'a', 'a%', ''}, 'x'))\n"
                   "print(call(strfind, {'a', '%fa'}, 'x'))\n"
                   "print(call(settag, {{}, 99999}, 'x'))",
                   "E: invalid key for `next'\nnil\n1\n"
                   "E: malformed pattern (missing `]')\nnil\n"
                   "E: malformed pattern (ends with `%')\nnil\n"
                   "nil\n"
                   "E: tag 99999 was not created by `newtag'\nnil\n"},
        // The basic tags take 0 to 5 and the io library's 6 and 7.
        ScriptCase{"TagsOfTheLibraryComeFirst",
                   "print(newtag(), newtag(), tag(settag({}, 6)))\n"
                   "print(call(copytagmethods, {99999, 1}, 'x'))\n"
                   "print(call(copytagmethods, {1, 99999}, 'x'))",
                   "8\t9\t6\nE: 99999 is not a valid tag\nnil\n"
                   "E: 99999 is not a valid tag\nnil\n"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    GlobalsAndErrors, Lua40Scripts,
    testing::Values(
        ScriptCase{"TheGlobalsOf40",
                   "print(_VERSION, type(debug), ascii('A'), type(getinfo), type(getlocal), "
                   "type(setlocal), type(setcallhook), type(setlinehook))\n"
                   "print(pairs, ipairs, unpack, pcall, string, io, _G, select, setmetatable, "
                   "math, execute, type(exit))",
                   "Lua 4.0\tfunction\t65\tfunction\tfunction\tfunction\tfunction\tfunction\n"
                   "nil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tfunction\n"},
        ScriptCase{"DebugFunctions",
                   "function f() local a = 5 local i = getinfo(1) print(i.currentline, "
                   "getlocal(1, 1)) end\nf()\nlines = ''\n"
                   "setlinehook(function(l) lines = lines .. l .. ' ' end)\nx = 1\n"
                   "setlinehook(nil)\nprint(lines)",
                   // The main chunk ran before the hook was set: none of its lines reach it.
                   "2\ta\t5\n\n"},
        ScriptCase{"ErrorTextsAs40WritesThem",
                   "print(call(function() local t = nil return t.x end, {}, 'x'))\n"
                   "print(call(function() return nothing() end, {}, 'x'))\n"
                   "print(call(function() return {} .. 'a' end, {}, 'x'))\n"
                   "print(call(function() return 1 < {} end, {}, 'x'))\n"
                   "print(call(function() return strsub() end, {}, 'x'))",
                   "E: attempt to index local `t' (a nil value)\nnil\n"
                   "E: attempt to call global `nothing' (a nil value)\nnil\n"
                   "E: attempt to concat a table value\nnil\n"
                   "E: attempt to compare number with table\nnil\n"
                   "E: bad argument #1 to `strsub' (string expected, got no value)\nnil\n"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Syntax, Lua40Scripts,
    testing::Values(
        ScriptCase{"NamesThat51Reserves",
                   "true = 5\nlocal in = 3\nprint(true, in, globals()['true'], false)\n"
                   "t = {false = 1, ['in'] = 2}\nprint(t.false, t['in'])\n"
                   "function t:true(a) return self.false + a end\nprint(t:true(10))",
                   "5\t3\t5\tnil\n1\t2\n11\n"},
        ScriptCase{"HiddenNamesAvoidTheScriptsOwn",
                   "_L40R = 'mine'\n_L40s = 1\nfor i = 1, 1 do print(_L40R .. _L40s) end",
                   "mine1\n"},
        ScriptCase{"VarargTable",
                   "function f(a, ...) return a, arg.n, arg[2] end\nprint(f(1, 2, 3))",
                   "1\t2\t3\n"},
        ScriptCase{"Methods",
                   "t = {v = 2}\nfunction t:get(a) return self.v + a end\nfunction t.twice(a) "
                   "return a * 2 end\nprint(t:get(1), t.twice(4))",
                   "3\t8\n"},
        ScriptCase{"StringsAndLongStrings",
                   "print('a\\65\\066', \"q\\\"\", [[x [[y]] z]], strlen([[\nab]]))\n"
                   "print('a\\\nb')",
                   "aAB\tq\"\tx [[y]] z\t3\na\nb\n"},
        ScriptCase{"CommentsRunToTheEndOfTheLine",
                   "--[[ a block comment in 5.1\nprint('seen')\n-- ]]", "seen\n"},
        ScriptCase{"CallArgumentsOnTheNextLine", "print\n('next line')", "next line\n"},
        ScriptCase{"ConstructorParts",
                   "t = {1, 2; x = 3}\nu = {y = 4; 5}\nprint(t[2], t.x, u.y, u[1])",
                   "2\t3\t4\t5\n"}),
    CaseName);

// Errors name the line the script wrote them on where 4.0 names it: in the traceback of the
// default _ERRORMESSAGE, not in the message.
struct LineCase {
  const char* name;
  const char* source;
  const char* frames;  // the traceback's first frames
};

class Lua40ErrorLines : public Lua40State, public testing::WithParamInterface<LineCase> {};

TEST_P(Lua40ErrorLines, PointAtTheScriptsLine) {
  ASSERT_EQ(Output("_ALERT = function(m) write(m) end"), "");
  const std::string output = Output(GetParam().source);
  EXPECT_NE(m_Status, 0);
  const std::size_t traceback = output.find("\nstack traceback:\n");
  ASSERT_NE(traceback, std::string::npos) << output;
  EXPECT_EQ(output.find("test:"), std::string::npos) << output;
  EXPECT_EQ(output.substr(traceback + 18, std::strlen(GetParam().frames)), GetParam().frames)
      << output;
}

INSTANTIATE_TEST_SUITE_P(
    RunTime, Lua40ErrorLines,
    testing::Values(
        LineCase{"Plain", "x = 1\n\nlocal t = nil\nt.y = 2", "   1:  main of test at line 4\n"},
        LineCase{"InAFunction", "function f()\n  local a = nil\n  return a.b\nend\n\nf()",
                 "   1:  function `f' at line 3 [test]\n   2:  main of test at line 6\n"},
        LineCase{"AfterALongString", "s = [[a\nb\nc]]\nlocal t\nt.x = 1",
                 "   1:  main of test at line 5\n"},
        LineCase{"AfterCommentsThat51ReadsAsABlock", "-- a\n--[[ b\nlocal t\nt.x = 1",
                 "   1:  main of test at line 4\n"},
        LineCase{"InALoopBody", "for i = 1, 2 do\n  local t\n  t.x = 1\nend",
                 "   1:  main of test at line 3\n"},
        LineCase{"InAClosure",
                 "function f(a)\n  return function()\n    return %a.x\n  end\nend\nf(nil)()",
                 "   1:  function <2:test> at line 3\n"},
        LineCase{"InAMultiLineExpression", "x = 1 +\n  2 +\n  nil",
                 "   1:  main of test at line 3\n"},
        LineCase{"InAMultiLineConstructor", "local a\nt = {1,\n  a.x}",
                 "   1:  main of test at line 3\n"},
        LineCase{"InALoopThatOrdersPlainly",
                 "function f(a, b)\n  local i = 0\n  while i < 2 do\n    i = i + 1\n"
                 "    if a < b then i = 5 end\n  end\nend\n\nf({}, 1)",
                 "   1:  function `f' at line 5 [test]\n   2:  main of test at line 9\n"},
        LineCase{"AfterALoopThatOrdersPlainly",
                 "function id(x) return x end\nlocal i, a, b = 0, id(1), 2\nwhile i < 2 do\n"
                 "  if a < b then i = i + 1 end\nend\nlocal t\nt.x = 1",
                 "   1:  main of test at line 7\n"},
        LineCase{"InAnLtMethodOfALoopThatAsksIt",
                 "T = newtag()\nsettagmethod(T, 'lt', function(a, b)\n  local t = nil\n"
                 "  return t.x\nend)\nfunction f(a, b)\n  local i = 0\n  while i < 2 do\n"
                 "    i = i + 1\n    if a < b then i = 5 end\n  end\nend\nf(settag({}, T), 1)",
                 "   1:  `lt' tag method at line 4 [test]\n   2:  function `f' at line 10 [test]\n"
                 "   3:  main of test at line 13\n"},
        LineCase{"ComparisonInAFunction", "function f(a)\n  return a < 1\nend\nf(nil)",
                 "   1:  function `f' at line 2 [test]\n   2:  main of test at line 4\n"},
        LineCase{"InAnUnnamedFunctionThatOrdersPlainly",
                 "call(function(a, b)\n  local c = b\n  if a < c then return 1 end\nend, {nil, 1})",
                 "   1:  function <1:test> at line 3\n"},
        LineCase{"AfterAFunctionThatOrdersPlainly",
                 "function f(a, b)\n  return a < b\nend\nlocal t\nt.x = 1",
                 "   1:  main of test at line 5\n"},
        LineCase{"ConcatInAFunction", "function f(a)\n  return a .. 'x'\nend\nf(nil)",
                 "   1:  function `f' at line 2 [test]\n   2:  main of test at line 4\n"},
        LineCase{"LoopLimit", "x = {}\nfor i = 1, x do end", "   1:  main of test at line 2\n"},
        LineCase{"TableLoopOverANumber", "x = 5\nfor k, v in x do end",
                 "   1:  main of test at line 2\n"},
        LineCase{"InAGettableMethod",
                 "T = newtag()\nsettagmethod(T, 'gettable', function(t, k)\n  local x = nil\n"
                 "  return x.y\nend)\nt = settag({}, T)\nfunction f() return t.x end\nf()",
                 "   1:  `gettable' tag method at line 4 [test]\n"
                 "   2:  function `f' at line 7 [test]\n   3:  main of test at line 8\n"},
        LineCase{"InAnArithmeticMethod",
                 "T = newtag()\nsettagmethod(T, 'add', function(a, b)\n  return nil + 1\nend)\n"
                 "t = settag({}, T)\nx = t + 1",
                 "   1:  `add' tag method at line 3 [test]\n   2:  main of test at line 6\n"},
        LineCase{"InACFunctionThatIsAMethod",
                 "settagmethod(0, 'concat', strrep)\nstrrep = nil\n"
                 "function f() return {} .. 'x' end\nf()",
                 "   1:  `concat' tag method [C]\n   2:  function `f' at line 3 [test]\n"
                 "   3:  main of test at line 4\n"},
        LineCase{
            "ReturnOfACallKeepsTheCaller",
            "function g()\n  local t = nil\n  return t.x\nend\nfunction f() return g() end\nf()",
            "   1:  function `g' at line 3 [test]\n   2:  function `f' at line 5 [test]\n"
            "   3:  main of test at line 6\n"},
        LineCase{"ReturnsOfCallsSeveralDeepKeepEveryCaller",
                 "function c()\n  local t = nil\n  return t.x\nend\nfunction b() return c() end\n"
                 "function a(o) return o:m() end\nt = {m = function() return b() end}\na(t)",
                 "   1:  function `c' at line 3 [test]\n   2:  function `b' at line 5 [test]\n"
                 "   3:  method `m' at line 7 [test]\n   4:  function `a' at line 6 [test]\n"
                 "   5:  main of test at line 8\n"}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// A recursion through "return f()" as deep as 4.0 lets it run keeps a frame for each call, where
// 5.1's tail calls would leave one: in the traceback and in the levels the debug functions read.
TEST_F(Lua40State, RecursionThroughReturnsKeepsEveryFrame) {
  ASSERT_EQ(Output("_ALERT = function(m) write(m) end"), "");
  const std::string output = Output(
      "function r(k)\n  if k == 0 then local t = nil return t.x end\n  return r(k - 1)\n"
      "end\nr(40)");
  std::string frames = "   1:  function `r' at line 2 [test]\n";
  for (int number = 2; number <= 42; ++number) {
    if (number > 11 && number <= 32) {
      if (number == 12) frames += "       ...\n";
      continue;
    }
    char line[64];
    std::snprintf(line, sizeof line, "%4d:  function `r' at line 3 [test]\n", number);
    frames += number == 42 ? "  42:  main of test at line 5\n" : line;
  }
  EXPECT_EQ(output, "error: attempt to index local `t' (a nil value)\nstack traceback:\n" + frames);

  EXPECT_EQ(
      Output("function depth() local n = 1 while getinfo(n) do n = n + 1 end return n end\n"
             "function r(k) if k == 0 then return depth() end return r(k - 1) end\n"
             "function name(level) return getinfo(level, 'n').name end\n"
             "function which(level) return name(level) end\n"
             "function outer(x) return getlocal(2, 1) end\nfunction mid(y) return outer(1) end\n"
             "print(r(100) - r(0), which(2), mid(7))"),
      "100\twhich\ty\t7\n");
}

struct SyntaxCase {
  const char* name;
  const char* source;
  const char* message;
  const char* token;
  int line;
};

class Lua40SyntaxErrors : public testing::TestWithParam<SyntaxCase> {};

TEST_P(Lua40SyntaxErrors, As40ReportsThem) {
  const lua40::Translation translation = lua40::Translate(GetParam().source);
  ASSERT_FALSE(translation.ok) << translation.text;
  EXPECT_EQ(translation.error.message, GetParam().message);
  EXPECT_EQ(translation.error.token, GetParam().token);
  EXPECT_EQ(translation.error.line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lua40SyntaxErrors,
    testing::Values(
        SyntaxCase{"MissingExpression", "x = = 1", "<expression> expected", "=", 1},
        SyntaxCase{"UnclosedBlock", "\n\nif x then\n  y = 1\n",
                   "`end' expected (to close `if' at line 3)", "<eof>", 5},
        SyntaxCase{"NoLocalFunctions", "local function f() end", "<name> expected", "function", 1},
        SyntaxCase{"DecimalPointAndConcatenation", "x = 1..2",
                   "ambiguous syntax (decimal point x string concatenation)", "1..", 1},
        SyntaxCase{"TableLoopNeedsTwoNames", "for k in t do end", "`=' or `,' expected", "in", 1},
        SyntaxCase{"UpvalueInMain", "y = 1\nreturn %y", "cannot access upvalue in main", "y", 2},
        SyntaxCase{
            "UpvalueOfAFartherFunction",
            "function f()\n  local a\n  return function() return function() return %a end end\nend",
            "upvalue must be global or local to immediately outer scope", "a", 3},
        SyntaxCase{"OuterLocalWithoutPercent", "local a = 1\nfunction f()\n  return a\nend",
                   "cannot access a variable in outer scope", "a", 4},
        SyntaxCase{"MixedConstructorPart", "t = {x = 1, 2}", "<name> or `[' expected", "2", 1},
        SyntaxCase{"TwoListParts", "t = {1; 2}", "invalid constructor syntax", "}", 1},
        SyntaxCase{"ReturnThenSemicolon", "return;", "<expression> expected", ";", 1},
        SyntaxCase{"OneLevelFunctionNames", "function a.b.c() end", "`(' expected", ".", 1},
        SyntaxCase{"NoSuffixAfterParentheses", "x = (f).y", "<statement> expected", ".", 1},
        SyntaxCase{"UnfinishedString", "x = 'abc\ny = 1", "unfinished string", "'abc", 1},
        SyntaxCase{"UnfinishedLongString", "x = [[a [[b]]", "unfinished long string", "[[a [[b]]",
                   1},
        SyntaxCase{"BreakOutsideALoop", "while 1 do end\nbreak", "no loop to break", "break", 2},
        SyntaxCase{"UpvalueAsAStatement", "function f() %x = 1 end", "syntax error", "=", 1}),
    [](const testing::TestParamInfo<SyntaxCase>& info) { return std::string(info.param.name); });

TEST(Lua40Translation, RefusesNestingDeeperThanItsLimit) {
  const std::string deep = "x = " + std::string(300, '(') + "1" + std::string(300, ')');
  const lua40::Translation translation = lua40::Translate(deep);
  ASSERT_FALSE(translation.ok);
  EXPECT_EQ(translation.error.message, "chunk has too many syntax levels");
  std::string nested;
  for (int i = 0; i < 150; ++i) nested += "do ";
  for (int i = 0; i < 150; ++i) nested += "end ";
  EXPECT_TRUE(lua40::Translate(nested).ok);

  std::string methods = "x = a";
  for (int i = 0; i < 300; ++i) methods += ":in()";
  EXPECT_EQ(lua40::Translate(methods).error.message, "chunk has too many syntax levels");

  // Comparisons chain on the left in a loop of the parser, but each is written inside the next:
  // 20,000 of them are refused, not a stack overflow; a short chain translates and compiles. An
  // order of operands that may hold tables is a call of the tag-method helper, counted the same.
  struct Chain {
    const char* link;
    const char* token;
    int count;
    bool ok;
  };
  for (const Chain& chain : {Chain{" == 1", "==", 20000, false}, Chain{" == 1", "==", 40, true},
                             Chain{" < a", "<", 20000, false}, Chain{" < a", "<", 40, true}}) {
    const int count = chain.count;
    std::string compared = "x = 1";
    for (int i = 0; i < count; ++i) compared += chain.link;
    const lua40::Translation translation = lua40::Translate(compared);
    ASSERT_EQ(translation.ok, chain.ok) << chain.token << " " << count;
    if (!chain.ok) {
      EXPECT_EQ(translation.error.message, "chunk has too many syntax levels");
      EXPECT_EQ(translation.error.token, chain.token);
      continue;
    }
    lua_State* L = NewLuaState();
    EXPECT_EQ(luaL_loadbuffer(L, translation.text.data(), translation.text.size(), "=t"), 0)
        << lua_tostring(L, -1);
    lua_close(L);
  }
}

// A call of 251 arguments and a return of 300 values are beyond 4.0's stack of 250 slots: the
// translator refuses them with 4.0's message; a list that leaves 5.1 room for its registers loads.
TEST(Lua40Translation, CallsAndReturnsBeyondTheStackAreRefusedAsALimit) {
  struct Case {
    const char* head;
    int count;
    const char* tail;
    const char* token;  // where 4.0 refuses it; null for a list 4.0 takes
  };
  for (const Case& c : {Case{"f(", 251, ")", ","}, Case{"return ", 300, "", ","},
                        Case{"f(", 200, ")", nullptr}, Case{"return ", 200, "", nullptr}}) {
    std::string source = c.head;
    for (int i = 0; i < c.count; ++i) source += i == 0 ? "1" : ", 1";
    source += c.tail;
    const lua40::Translation translation = lua40::Translate(source);
    if (c.token != nullptr) {
      ASSERT_FALSE(translation.ok) << c.head << c.count;
      EXPECT_EQ(translation.error.message, "function or expression too complex");
      EXPECT_EQ(translation.error.token, c.token);
      continue;
    }
    ASSERT_TRUE(translation.ok) << source;
    lua_State* L = NewLuaState();
    EXPECT_EQ(luaL_loadbuffer(L, translation.text.data(), translation.text.size(), "=t"), 0)
        << lua_tostring(L, -1);
    lua_close(L);
  }
  EXPECT_TRUE(lua40::IsLoadLimit("t:1: function or expression too complex near '1'"));
  EXPECT_FALSE(lua40::IsLoadLimit("t:1: unexpected symbol near 'end'"));
}

// What the translator holds at once grows with the script as a small multiple of it, on the
// densest shapes a script can take: a tree node per two bytes costs what 5.1's own compile of the
// translation costs, not a token, a node and a statement of many lists each.
TEST(Lua40Translation, HeapIsASmallMultipleOfTheScript) {
  struct Shape {
    const char* name;
    const char* head;
    const char* unit;
    const char* tail;
  };
  constexpr double kMostPerByte = 40;
  for (const Shape& shape :
       {Shape{"calls", "", "f()\n", ""}, Shape{"sum", "x = 1", "+1", "\n"},
        Shape{"names", "x = a", "+a", "\n"}, Shape{"fields", "t = {", "a=1,", "}\n"},
        Shape{"items", "t = {", "f,", "}\n"}}) {
    double perByte[2] = {};
    for (int size = 0; size < 2; ++size) {
      std::string source = shape.head;
      while (source.size() < (size == 0 ? 64u : 256u) * 1024) source += shape.unit;
      source += shape.tail;
      bool ok = false;
      // What the translation takes, not what an earlier one left for it.
      lua40::ReleaseSpareMemory();
      const std::uint64_t peak = PeakHeap([&] { ok = lua40::Translate(source).ok; });
      ASSERT_TRUE(ok) << shape.name;
      perByte[size] = double(peak) / double(source.size());
      EXPECT_LE(perByte[size], kMostPerByte) << shape.name << " of " << source.size() << " bytes";
    }
    // Linear: four times the script costs no more per byte, beyond a block's rounding.
    EXPECT_LE(perByte[1], perByte[0] * 1.1) << shape.name;
  }
}

// A level loads many scripts in a row: the tree memory of one serves the next, where memory handed
// back to the system would cost a page fault a page again. Released, the next one allocates anew.
TEST(Lua40Translation, TheTreeMemoryOfOneTranslationServesTheNext) {
  std::string source;
  while (source.size() < 256 * 1024) source += "x = a + b * c\n";
  const auto translate = [&] { EXPECT_TRUE(lua40::Translate(source).ok); };
  // What the translator makes once for the program (its tables, made at a first use) is no
  // translation's tree.
  translate();
  lua40::ReleaseSpareMemory();
  const std::uint64_t first = PeakHeap(translate);
  const std::uint64_t second = PeakHeap(translate);
  EXPECT_LT(second, first / 2) << "first " << first << ", second " << second;
  lua40::ReleaseSpareMemory();
  EXPECT_EQ(PeakHeap(translate), first);
}

// Comparisons go through the runtime only where an operand may be a table: the locals that
// only ever hold numbers keep 5.1's own operators.
TEST(Lua40Translation, ComparisonsOfNumbersStayOperators) {
  EXPECT_EQ(lua40::CountForms("local i, n = 0, 10\nwhile i < n do i = i + 1 end\n"
                              "for j = 1, 3 do local k = -j * 2 if j >= i or k <= n * 2 then x = 1 "
                              "end end")
                .ordersThatMayAsk,
            0);
  EXPECT_EQ(
      lua40::CountForms("function f(a, b) local c = b return a < 1, 2 > c end").ordersThatMayAsk,
      2);
}

// An order whose operand may run a script (a field, a call), the first of a condition, of a
// statement's values or of a call statement's arguments (after an "and" or an "or" too), reads its
// operands into hidden locals and asks the runtime only once the flag is up: 5.1's own "<" runs
// while no tag has an "lt" method. Elsewhere (a local statement whose values read its names, a
// method's call, a field's assignment, a callee and values before it that are more than four to
// read first) it asks the runtime at each order.
TEST(Lua40Translation, OrdersOfFieldsAndCallsAskTheRuntimeOnlyOnceTheFlagIsUp) {
  static const struct {
    const char* source;
    bool guarded;
  } kOrders[] = {
      {"if t.x < t.lim then x = 1 end", true},
      {"function f(self) while self.n > 0 do self.n = self.n - 1 end end", true},
      {"if GetX() < 10 then x = 1 elseif t.y >= 'a' then x = 2 end", true},
      {"repeat x = 1 until 5 <= t.n", true},
      {"function f(o) return o.n >= 5 end", true},
      {"v, w = not (t.n > 0) and 1, 2", true},
      {"local v = t.n < 1", true},
      {"local v, w = f(), g() > 1", true},
      {"if a and t.n < 1 then x = 1 end", true},
      {"while a.b or t.n <= 1 do x = 1 end", true},
      {"local v = t.n and 1 or t.n >= 2", true},
      {"print(t.n < 1)", true},
      {"print(a, b.c, t.n > 1)", true},
      {"print(a.x, a.y, a.z, t.n < 1)", true},
      {"if t.x >= 0 and t.x <= 10 then x = 1 end", true},
      {"if a and b.c and f() < 1 then x = 1 end", true},
      {"while t.x > 0 and t.y < 3 do t.x = 0 end", true},
      {"print(a.x, a.y, a.z, a.w, t.n < 1)", false},
      {"return x, f() >= 1", true},
      {"local t = t.n < 1", false},
      {"local v = not (t.n < 1)", true},
      {"a:m(t.n < 1)", false},
      // A target's object, which 4.0 reads before the value, read first too.
      {"t.v = t.n < 1", true},
      // The orders after the first on a value's spine of "and" and "or".
      {"function f(a, b, c, d) return a >= b.x and c >= d.y end", true},
      {"local v = t.x < 1 or t.y > 2 and t.z <= 3", true},
      {"print(f() and t.x < 1 and t.y > 2)", true},
  };
  for (const auto& order : kOrders) {
    const lua40::PlanCounts forms = lua40::CountForms(order.source, lua40::ReturnCalls::kTailCalls);
    // Guarded: read from hidden locals, the flag (or inside a function's loop its copy) read
    // after them; else asking the runtime at each order.
    EXPECT_GT(forms.ordersHoisted + forms.ordersAsking, 0) << order.source;
    EXPECT_EQ(forms.ordersHoisted > 0, order.guarded) << order.source;
    EXPECT_EQ(forms.ordersAsking == 0, order.guarded) << order.source;
  }
  // A few of a value's orders at most read hidden locals first, as 5.1 counts them among 200;
  // a value of comparisons read part by part reads each part's in a block of its own.
  const lua40::PlanCounts many =
      lua40::CountForms("print(t.x < 1 and t.y < 2 and t.z < 3 and t.w < 4 and t.v < 5)");
  EXPECT_EQ(many.ordersHoisted, 4);
  EXPECT_EQ(many.ordersAsking, 1);
  const lua40::PlanCounts parts =
      lua40::CountForms("v = t.x < 1 and t.y < 2 and t.z < 3 and t.w < 4 and t.v < 5");
  EXPECT_EQ(parts.ordersHoisted, 5);
  EXPECT_EQ(parts.ordersAsking, 0);
  // In a function near 5.1's bound of locals, the orders after the first in a value ask the
  // runtime, where their hidden locals would take it past the bound; a return of comparisons, or
  // an assignment of them, reads each one's operands in a block of its own, a few locals at a
  // time: each loads.
  std::string locals = "function f(a) local v1";
  for (int i = 2; i < 195; ++i) locals += ", v" + std::to_string(i);
  const struct {
    const char* statement;
    int asking;
  } kCrowded[] = {
      {" P(a.x < 1 and a.y < 2 and a.z < 3 and a.w < 4) end", 3},
      {" v1 = a.x < 1 and a.y < 2 and a.z < 3 and a.w < 4 end", 0},
      {" return a.x < 1 and a.y < 2 and a.z < 3 and a.w < 4 end", 0},
  };
  for (const auto& c : kCrowded) {
    const std::string crowded = locals + c.statement;
    const lua40::Translation translation = lua40::Translate(crowded);
    ASSERT_TRUE(translation.ok);
    lua_State* L = NewLuaState();
    EXPECT_EQ(luaL_loadbuffer(L, translation.text.data(), translation.text.size(), "=t"), 0)
        << lua_tostring(L, -1);
    lua_close(L);
    EXPECT_EQ(lua40::CountForms(crowded).ordersAsking, c.asking) << c.statement;
  }
}

// The one rule of a value's orders, over every shape of value: where an order's operand may run a
// script (a field, a call), the operands are read into hidden locals and the flag after them, the
// orders after the first too, at the cost of the first: a value of comparisons joined by "and" or
// "or" is read part by part (a return, a local, an assignment to any target whose object a hidden
// local can hold); a constructor's items as values; a value (or an item) after one that leads
// with an order once that one is read whole. Orders of names and constants read the flag where
// they stand; what no hidden local serves asks the runtime.
TEST(Lua40Translation, EveryShapeOfValueReadsItsOrdersOperandsBeforeTheFlag) {
  static const struct {
    const char* value;
    int hoisted;
    int asking;
    int guarded;
    int parts;
  } kShapes[] = {
      {"return a >= b.x and c >= d.y", 2, 0, 0, 1},
      {"return f() < 1 or g() < 2 or h() > 3", 3, 0, 0, 1},
      {"local v = a >= b.x and c >= d.y", 2, 0, 0, 1},
      {"local v = a > b.x or c >= d.y", 2, 0, 0, 1},
      {"x = a >= b.x and c >= d.y", 2, 0, 0, 1},
      {"local v v = a < b.x or c < d.y", 2, 0, 0, 1},
      {"s.v = a >= b.x and c >= d.y", 2, 0, 0, 1},
      {"t.v = a >= b.x and c >= d.y", 2, 0, 0, 1},
      {"s.t[1] = a < b.x or c < d.y or d.z > 1", 3, 0, 0, 1},
      {"t.v = a < b.x", 1, 0, 0, 0},
      {"P(a < b.x and c < d.y)", 2, 0, 0, 0},
      {"local v = a < b.x and f() or c < d.y", 2, 0, 0, 0},
      {"local v = {a < b.x}", 1, 0, 0, 0},
      {"return {f(), a < b.x, 1}", 1, 0, 0, 0},
      {"P(1, {x = a < b.x})", 1, 0, 0, 0},
      {"s.v = {1; y = a < b.x}", 1, 0, 0, 0},
      {"local v = {a < b.x, c < d.y}", 2, 0, 0, 0},
      {"P(a < b.x, c < d.y)", 2, 0, 0, 0},
      {"return f(), a < b.x, c.y, c < d.y or d.z > 2", 3, 0, 0, 0},
      {"x, y = a < b.x and c < d.y, a > d.z", 3, 0, 0, 0},
      // Past a few orders or hidden locals read first, the later ones ask the runtime.
      {"P(a < b.x, c < d.y, a < c.z, b < d.w, c > a.v)", 4, 1, 0, 0},
      {"P(a < b.x, b.y, c.z, d.w, a.v, c < d.y)", 1, 1, 0, 0},
      // Orders of names and constants: nothing read between them runs a script.
      {"return a < b and c < d", 0, 0, 2, 0},
      {"s.v = a < b or c > d", 0, 0, 2, 0},
      // A key computed, two targets of which one reads an object, a key read by a call.
      {"local v = {[f()] = a < b.x}", 0, 1, 0, 0},
      {"t.v, u = a < b.x, 1", 0, 1, 0, 0},
      {"t[f()] = a < b.x", 0, 1, 0, 0},
  };
  for (const auto& shape : kShapes) {
    // The function calls: it is not written twice, which reads the flag once for all its orders.
    const std::string source = std::string("function f(a, b, c, d, s) P() ") + shape.value + " end";
    const lua40::PlanCounts forms = lua40::CountForms(source, lua40::ReturnCalls::kTailCalls);
    EXPECT_EQ(forms.ordersHoisted, shape.hoisted) << shape.value;
    EXPECT_EQ(forms.ordersAsking, shape.asking) << shape.value;
    EXPECT_EQ(forms.ordersGuarded, shape.guarded) << shape.value;
    EXPECT_EQ(forms.valuesAsParts, shape.parts) << shape.value;
  }
}

// A "while" loop is written twice, a plain copy first, where the loader maps lines back and each
// of its rounds orders before whatever may run a script (a call, an operator that may ask a
// method, a method's lookup), every field it reads or writes being one of a local it never
// assigns or of an upvalue, with no function, constructor or table loop in it (a nested loop's
// next round comes after its last), and where a round saves a flag's test: it has more orders
// than the one test that a round that may run a script pays. So is a numeric loop whose rounds
// run no script. The plain copy reads no order flag,
// asks the runtime for no order but one past the few that a statement reads first (whose error
// names the types as 4.0 does), and ends each round that may run a script by asking the access
// flag. A long chain in such a loop is walked once.
TEST(Lua40Translation, LoopsOverTablesReadNoFlagAtTheirOrders) {
  static const struct {
    const char* loop;
    bool twice;
    bool switches = false;  // a round ends by asking the access flag
    bool asks = false;      // the plain copy asks the runtime for an order
  } kLoops[] = {
      {"while t.x < t.lim do if t.y > 0 then n = 1 end t.x = t.x + 1 end", true, true},
      {"while t.x < u.lim do n = n + 1 end", true},
      {"while a < b do if a > 0 then n = 1 end a = a + 1 end", true, true},
      {"while t.x < t.lim do t.x = t.x + 1 end", false},
      {"while a < b do a = a + 1 end", false},
      {"while t.x < 1 do print(t.x > 0) end", true, true},
      {"while t.x < 1 do print(t.x > 0, t.y <= 1) end", true, true},
      {"while t.x < 1 do print(t.x > 0, t.y <= 1, t.z < 1, t.w < 1, t.v < 1) end", true, true,
       true},
      {"while t.x < 1 do if t.y > 0 then break end print(1) end", true, true},
      {"while t.x < 1 do if t.y >= 0 then return t.z < 1 end t.x = 1 end", true},
      {"while t.x < 1 do g = t.y t[g] = n end", true},
      {"while t.x < 1 do if t.z > 1 then n = t.y .. 'a' end end", true, true},
      {"while t.x < 1 do while t.y < 1 do t.y = 1 end print(1) end", true, true},
      {"while t.x < 1 do print(1) if t.y > 0 then n = 1 end end", false},
      {"while t.x < 1 do t.y = t.x + 1 n = t.y > 0 end", false},
      {"while t.x < 1 do n = (t.y + 1 > 0) end", false},
      {"while t.x < 1 do t:m(t.y > 0) end", false},
      {"while t.x < 1 do while t.y < 1 do print(1) end end", false},
      {"while G.x < 1 do n = 1 end", false},
      {"while t.x.y < 1 do n = 1 end", false},
      {"while t.x < 1 do t = u end", false},
      {"while n < 1 do local v = t n = v.y end", false},
      {"while t.x < 1 do local f = function() end end", false},
      {"while t.x < 1 do n = {} end", false},
      {"while t.x < 1 do for k, v in t do end end", false},
      {"repeat t.x = t.x + 1 until t.x > 1", false},
      {"for i = 1, 3 do if t[i] > n then n = t[i] end end", true},
      {"for i = 1, t.n do if t[i] > a then n = i end end", true},
      {"for i = 1, 3 do if t[i] > 0 then n = n + t[i] end end", false},
      {"for i = 1, 3 do if t[i] > 0 then print(i) end end", false},
      {"for i = f(), 3 do if t[i] > 0 then n = i end end", false},
  };
  for (const auto& loop : kLoops) {
    const std::string source =
        std::string("function f(t, u, a, b) local n = 0\n") + loop.loop + "\nend";
    const lua40::PlanCounts forms = lua40::CountForms(source, lua40::ReturnCalls::kTailCalls);
    EXPECT_EQ(forms.loopsOverTablesTwice, loop.twice ? 1 : 0) << source;
    EXPECT_EQ(forms.loopsThatSwitch, loop.switches ? 1 : 0) << source;
    EXPECT_EQ(forms.ordersAskingInPlainCopies > 0, loop.asks) << source;
    EXPECT_EQ(forms.accessFlag, loop.twice) << source;
    // Where lines are not mapped back, no loop is written twice, and no access flag is read.
    EXPECT_FALSE(lua40::CountForms(source).accessFlag) << source;
  }
  // A chunk whose main function is near 5.1's bound of locals loads as it did: the access flag
  // would be one local too many.
  std::string many;
  for (int i = 0; i < 192; ++i) many += "local v" + std::to_string(i) + " = 1 ";
  const lua40::Translation near =
      lua40::Translate(many + "\nfunction f(t, u, a, b) local n = 0\n" + kLoops[0].loop + "\nend",
                       lua40::ReturnCalls::kTailCalls);
  ASSERT_TRUE(near.ok);
  lua_State* L = NewLuaState();
  EXPECT_EQ(luaL_loadbuffer(L, near.text.data(), near.text.size(), "=t"), 0) << lua_tostring(L, -1);
  lua_settop(L, 0);
  std::string chain = "function f(t, a) local n = 0\nwhile t.x < 1 do if t.y > 1 then n = 1";
  for (int i = 0; i < 100000; ++i) chain += " + 1";
  chain += " + a end end\nend";
  const lua40::Translation translation = lua40::Translate(chain, lua40::ReturnCalls::kTailCalls);
  ASSERT_TRUE(translation.ok);
  EXPECT_EQ(lua40::CountForms(chain, lua40::ReturnCalls::kTailCalls).loopsThatSwitch, 1);
  EXPECT_EQ(luaL_loadbuffer(L, translation.text.data(), translation.text.size(), "=t"), 0)
      << lua_tostring(L, -1);
  lua_close(L);
}

// A closure with "%" upvalues made by a statement that reads nothing before them, or only the
// object whose field it is stored in, takes its copies from hidden locals read first, where any
// other is made by a wrapping function's call. A "%" upvalue of a local that nothing assigns
// after its declaration is the local itself, read by the closure as 5.1 reads it: no copy, no
// wrapping call, wherever the closure is made; a local assigned anywhere in its function, or a
// global, is copied.
TEST(Lua40Translation, ClosuresTakeTheirCopiesWithoutACallWhereAStatementMakesThem) {
  static const struct {
    const char* source;
    bool call;
    bool copies;
  } kClosures[] = {
      {"function f(a) return a + %x end", false, true},
      {"f = function(a) return a + %x end", false, true},
      {"local f = function(a) return a + %x end", false, true},
      {"function f(a, b) return a < %x end", false, true},
      {"local x = function() return %x end", true, true},
      {"t.f = function(a) return a + %x end", false, true},
      {"function t.f(a) return a + %x end", false, true},
      {"function T:f(a) return a + %x end", false, true},
      {"t[1] = function(a) return a + %x end", true, true},
      {"print(function(a) return a + %x end)", true, true},
      {"local n = 1 local f = function(a) return a + %n end", false, false},
      {"local n = 1 print(function(a) return a + %n end)", false, false},
      {"local n = 1 t.f = function(a) return a + %n end", false, false},
      {"function g(n) return function() return %n end end", false, false},
      {"local n = 1 f = function(a) return a + %n end n = 2", false, true},
      {"local n = 1 do n = 2 end print(function(a) return a + %n end)", true, true},
      {"local n function n() end print(function() return %n end)", true, true},
      {"local n = 1 print(function(a) return a + %n + %x end)", true, true},
  };
  for (const auto& closure : kClosures) {
    const lua40::PlanCounts forms =
        lua40::CountForms(closure.source, lua40::ReturnCalls::kTailCalls);
    EXPECT_EQ(forms.closuresByCall > 0, closure.call) << closure.source;
    EXPECT_EQ(forms.closuresWithCopies > 0, closure.copies) << closure.source;
  }
}

// Chains that the parser reads in loops are long without nesting; they translate and compile.
TEST(Lua40Translation, LongChainsAreNoNesting) {
  std::string sum = "x = 1";
  for (int i = 0; i < 100000; ++i) sum += i % 2 == 0 ? " + 1" : " - 2 * 3";
  std::string fields = "t = {}\nt.t = t\nx = t";
  for (int i = 0; i < 100000; ++i) fields += i % 2 == 0 ? ".t" : "['t']";
  std::string logic = "x = 1";
  for (int i = 0; i < 100000; ++i) logic += " and 2";
  // A loop's statements are walked for whether they can run a script, a long chain among them.
  std::string loop = "function f(a, b) local x = 0 while x < 0 do if a < b then x = 1";
  for (int i = 0; i < 100000; ++i) loop += " + 1";
  loop += " end end end";
  for (const std::string* source : {&sum, &fields, &logic, &loop}) {
    const lua40::Translation translation = lua40::Translate(*source);
    ASSERT_TRUE(translation.ok) << translation.error.message;
    EXPECT_EQ(lua40::CountForms(*source).loopsReadingFlagOnce, source == &loop ? 1 : 0);
    lua_State* L = NewLuaState();
    EXPECT_EQ(luaL_loadbuffer(L, translation.text.data(), translation.text.size(), "=t"), 0)
        << lua_tostring(L, -1);
    lua_close(L);
  }
}

// A numeric loop whose body never assigns its variable counts with 5.1's own loop; it gives the
// values, the ends and the errors of the loop whose body does (which steps as 4.0 steps), the
// odd bounds included: a nan, infinities, an initial value that initial - step + step does not
// give back, -0, texts.
TEST_F(Lua40State, NumericLoopsCountAs40CountsThem) {
  static const char* const kBounds[] = {"1, 3",
                                        "3, 1, -1",
                                        "1, 0",
                                        "1, 2, 0.5",
                                        "'1', '2'",
                                        "1, 3, 0",
                                        "0.1, 1e20, 1e20",
                                        "-inf, 0, inf",
                                        "1, nan",
                                        "nan, 1",
                                        "1, 3, nan",
                                        "z, 1",
                                        "inf, inf",
                                        "1, -inf, -inf",
                                        "2^53, 2^53 + 4",
                                        "1, {}",
                                        "nil, 2",
                                        "1, 2, 'x'",
                                        "1e300, 1e300, -1e300"};
  ASSERT_EQ(Output("nan, inf, z = 0 / 0, 1 / 0, 0\nz = -z"), "");
  for (const char* bounds : kBounds) {
    const std::string head = std::string("n = 0\nfor i = ") + bounds + " do write(i, ' ') ";
    const std::string tail = "n = n + 1 if n == 5 then break end end print(n)";
    const std::string counted = Output(head + tail);
    const int countedStatus = m_Status;
    const std::string stepped = Output(head + "i = i " + tail);
    EXPECT_EQ(counted, stepped) << bounds;
    EXPECT_EQ(countedStatus, m_Status) << bounds;
  }
  const std::string plain = lua40::Translate("for i = 1, 3 do x = i end").text;
  EXPECT_NE(plain.find("for i ="), std::string::npos) << plain;
  const std::string assigned = lua40::Translate("for i = 1, 3 do i = 2 end").text;
  EXPECT_EQ(assigned.find("for i ="), std::string::npos) << assigned;
}

// Bounds that are constants are checked when the chunk is translated: a loop from them needs
// nothing of the runtime where 5.1's own loop counts as 4.0's, and goes through forrange where
// it would not (an initial value that initial - step + step does not give back, a -0). Either
// way it gives what the loop that steps as 4.0 steps gives.
TEST_F(Lua40State, ConstantLoopBoundsAreCheckedOnceWhenTranslated) {
  static const struct {
    const char* bounds;
    bool plain;  // counted by 5.1's loop alone
  } kCases[] = {{"1, 3", true},
                {"-1, -3, -1", true},
                {"3, 1", true},
                {"1, 3, 0", true},
                {"1, 3, -0", true},
                {"-0, 2", true},
                {"9007199254740992, 9007199254740992 + 4", true},
                {"1, 2 * 3, 1.5", true},
                {"0.1, 1, 0.3", true},
                {"1e300, 1e300, -1e300", true},
                {"0.1, 1e20, 1e20", false},
                {"1e-20, 3", false},
                {"1 / 0, 1 / 0", false},  // 5.1 does not fold a division by 0
                {"0 * -1, 2", false},
                {"1, 0 * -1, -1", false},
                {"1, 3, (2 - 2) * -1", false}};
  for (const auto& c : kCases) {
    const std::string head = std::string("n = 0\nfor i = ") + c.bounds + " do write(i, ' ') ";
    const std::string tail = "n = n + 1 if n == 5 then break end end print(n)";
    const std::string translation = lua40::Translate(head + tail).text;
    EXPECT_EQ(translation.find("forrange") == std::string::npos, c.plain)
        << c.bounds << ": " << translation;
    const std::string counted = Output(head + tail);
    const int countedStatus = m_Status;
    EXPECT_EQ(counted, Output(head + "i = i " + tail)) << c.bounds;
    EXPECT_EQ(countedStatus, m_Status) << c.bounds;
  }
}

// The metatable 5.1 keeps for a whole basic type, or null.
const void* TypeMetatable(lua_State* L, int type) {
  switch (type) {
    case LUA_TNUMBER:
      lua_pushnumber(L, 1);
      break;
    case LUA_TNIL:
      lua_pushnil(L);
      break;
    case LUA_TBOOLEAN:
      lua_pushboolean(L, 1);
      break;
    default:
      lua_pushcfunction(L, lua_gettop);
      break;
  }
  const void* metatable = lua_getmetatable(L, -1) != 0 ? lua_topointer(L, -1) : nullptr;
  lua_settop(L, 0);
  return metatable;
}

// The runtime's table() is reachable through a string: it tags tables and refuses any other
// value, whose type a metatable would reach as a whole (numbers keep the one whose "pow" method
// the math library set).
TEST_F(Lua40State, TableHelperTakesOnlyTables) {
  const void* numbers = TypeMetatable(m_L, LUA_TNUMBER);
  EXPECT_EQ(Output("s = ''\nR = s['lua40 runtime']\n"
                   "settagmethod(tag({}), 'index', function(t, k) return 'no ' .. k end)\n"
                   "print(R.table(rawset({}, 'a', 1)).b)\n"
                   "for i, v in {5, 'text', print} do print(call(R.table, {v}, 'x')) end\n"
                   "print(call(R.table, {}, 'x'))"),
            "no b\nnil\nnil\nnil\nnil\n");
  EXPECT_EQ(TypeMetatable(m_L, LUA_TNUMBER), numbers);
  EXPECT_EQ(TypeMetatable(m_L, LUA_TNIL), nullptr);
  EXPECT_EQ(TypeMetatable(m_L, LUA_TFUNCTION), nullptr);
  lua_pushliteral(m_L, "text");
  ASSERT_EQ(lua_getmetatable(m_L, -1), 1);
  lua_getfield(m_L, -1, "__index");
  EXPECT_TRUE(lua_iscfunction(m_L, -1));  // the runtime's own, not the table tag's "index"
  lua_settop(m_L, 0);
}

// The order watchers are the chunks' own functions: a C function handed to watch by a script is
// refused, so a tag's first "lt" method leaves the engine's upvalues (here the table helper's
// metatable) as they were.
TEST_F(Lua40State, OrderWatchersAreScriptFunctionsOnly) {
  EXPECT_EQ(Output("s = ''\nR = s['lua40 runtime']\n"
                   "print(call(R.watch, {R.table}, 'x'))\n"
                   "print(call(R.watch, {print}, 'x'))\n"
                   "print(R.watch(function() return w end))\n"
                   "settagmethod(newtag(), 'lt', function() return 1 end)\n"
                   "settagmethod(tag({}), 'index', function(t, k) return 'no ' .. k end)\n"
                   "print(R.table({}).b)"),
            "nil\nnil\nfalse\nno b\n");
}

// Scripts reach the runtime's helpers through a string too: each, given any of these arguments,
// answers or raises a script error, before a tag has an "lt" method and after; the state works
// on. A helper added later is called here without naming it.
TEST_F(Lua40State, EveryRuntimeHelperTakesAnyArgumentsFromAScript) {
  const std::string calls =
      "s = ''\nR = s['lua40 runtime']\n"
      "args = {{}, {1}, {-1, 1e308, 0}, {'a', 'b', 'c', 'd'}, {{}, {}}, {print}, {R.table},\n"
      "        {R.watch}, {R}, {function() return 1 end}, {nil, 2}, {0/0, 1}, {R.forrange, 1, 2}}\n"
      "function all() for name, helper in R do for i, a in args do call(helper, a, 'x') end end "
      "end\n";
  const int kTypes[] = {LUA_TNUMBER, LUA_TNIL, LUA_TBOOLEAN, LUA_TFUNCTION};
  const void* before[std::size(kTypes)];
  for (std::size_t i = 0; i < std::size(kTypes); ++i) before[i] = TypeMetatable(m_L, kTypes[i]);
  EXPECT_EQ(Output(calls + "all()\n"
                           "settagmethod(newtag(), 'lt', function() return 1 end)\n"
                           "all()\n"
                           "settagmethod(tag({}), 'index', function(t, k) return 'no ' .. k end)\n"
                           "local t = {}\nprint(t.b, 1 < 2, 'a' .. 1)"),
            "no b\t1\ta1\n");
  for (std::size_t i = 0; i < std::size(kTypes); ++i) {
    EXPECT_EQ(TypeMetatable(m_L, kTypes[i]), before[i]) << lua_typename(m_L, kTypes[i]);
  }
  EXPECT_EQ(before[1], nullptr);  // only the numbers have one, for "pow"
  EXPECT_EQ(before[2], nullptr);
  EXPECT_EQ(before[3], nullptr);
}

// Orders of parameters use 5.1's "<" until a tag has an "lt" method, and the runtime's after:
// they answer what the runtime answers for the same operands (which the parentheses send to it),
// values, nans and errors alike, before and after the method is set; as values, as conditions
// and as the one value returned.
TEST_F(Lua40State, OrdersOfParametersAnswerAsTheRuntime) {
  static const struct {
    const char* plain;
    const char* helped;
  } kForms[] = {
      {"return a < b, a <= b, a > b, a >= b",
       "return (a) < (b), (a) <= (b), (a) > (b), (a) >= (b)"},
      {"return a < b", "return (a) < (b)"},
      {"return a <= b", "return (a) <= (b)"},
      {"return a > b", "return (a) > (b)"},
      {"return a >= b", "return (a) >= (b)"},
      {"if a < b then return 'y' end return 'n'", "if (a) < (b) then return 'y' end return 'n'"},
      {"while a <= b do return 'y' end return 'n'",
       "while (a) <= (b) do return 'y' end return 'n'"},
      {"if not (a > b) then return 'y' end", "if not ((a) > (b)) then return 'y' end"},
      {"return a >= b and 'y' or 'n'", "return (a) >= (b) and 'y' or 'n'"},
      {"if a < b then return 'y' elseif a >= b then return 'z' end return 'n'",
       "if (a) < (b) then return 'y' elseif (a) >= (b) then return 'z' end return 'n'"},
      {"if a <= b and not (a > b) or b < a then return 'y' end return 'n'",
       "if (a) <= (b) and not ((a) > (b)) or (b) < (a) then return 'y' end return 'n'"},
      {"local i = 0 while i < 2 do if a > b then return 'y' end i = i + 1 end return 'n'",
       "local i = 0 while i < 2 do if (a) > (b) then return 'y' end i = i + 1 end return 'n'"}};
  std::string functions =
      "nan, ordered = 0 / 0, newtag()\nt, u = settag({}, ordered), settag({}, ordered)\n"
      "plain, helped = {}, {}\n";
  for (const auto& form : kForms) {
    functions += std::string("tinsert(plain, function(a, b) ") + form.plain + " end)\n";
    functions += std::string("tinsert(helped, function(a, b) ") + form.helped + " end)\n";
  }
  ASSERT_EQ(Output(functions), "");
  static const char* const kPairs[] = {"1, 2",     "2, 1",     "1, 1",        "nan, 1", "1, nan",
                                       "'a', 'b'", "'b', 'a'", "1, 'a'",      "t, u",   "t, 1",
                                       "{}, {}",   "nil, 1",   "print, print"};
  const auto compare = [&](const char* when) {
    for (std::size_t i = 1; i <= std::size(kForms); ++i) {
      for (const char* pair : kPairs) {
        const std::string args = std::string("{") + pair + "; n = 2}";
        const std::string index = std::to_string(i);
        const std::string plain = Output("print(call(plain[" + index + "], " + args + ", 'x'))");
        const std::string helped = Output("print(call(helped[" + index + "], " + args + ", 'x'))");
        EXPECT_EQ(plain, helped) << kForms[i - 1].plain << " of " << pair << " " << when;
      }
    }
  };
  compare("before");
  // The functions outlive the chunk that made them, and a collection comes first.
  ASSERT_EQ(Output("collectgarbage()\nsettagmethod(ordered, 'lt', function(a, b) return 1 end)"),
            "");
  compare("after");
  // The flag is the chunk's own upvalue: the function reads nothing of the runtime's table.
  const std::string text = lua40::Translate("function f(a, b) return a < b end").text;
  ASSERT_NE(text.find("watch("), std::string::npos) << text;
  EXPECT_EQ(text.find("R.", text.find("function( a")), std::string::npos) << text;
}

// A loop that can run no script reads the "lt" flag once, before it starts: as the loader
// translates it, written twice, a copy that asks the runtime at every order and a plain one; as a
// chunk that is not rewritten, with a copy of the flag. A loop that can (a call here) reads the
// flag at each order, in a function a copy of it that the runtime sets with the chunk's, so that
// a method set in the loop reaches the orders after it: a table against a number asks it, where
// 5.1 refuses. (The quiet loop's function calls after it, so that it is not written twice as a
// whole.)
TEST_F(Lua40State, LoopsReadTheOrderFlagOnceOnlyWhereNoScriptRuns) {
  const char* const kLoops =
      "function quiet(a, b) local n, i = 0, 0 while i < 3 do if a < b then n = n + 1 end "
      "i = i + 1 end return abs(n) end\n"
      "function busy(a, b) local r, i = nil, 0\n"
      "  while i < 1 do settagmethod(T, 'lt', function() return 1 end)\n"
      "    if a < b then r = 'y' end i = i + 1 end\n  return r\nend\n";
  // As the loader translates it, the quiet loop is written twice and the busy one reads a copy
  // of the flag; in a chunk that is not rewritten, the quiet one reads a copy once.
  const lua40::PlanCounts rewritten = lua40::CountForms(kLoops, lua40::ReturnCalls::kTailCalls);
  EXPECT_EQ(rewritten.loopsTwice, 1);
  EXPECT_EQ(rewritten.loopsReadingFlagOnce, 0);
  EXPECT_EQ(rewritten.loopsWithFlagCopy, 1);
  const lua40::PlanCounts wrapped = lua40::CountForms(kLoops, lua40::ReturnCalls::kWrapped);
  EXPECT_EQ(wrapped.loopsTwice, 0);
  EXPECT_EQ(wrapped.loopsReadingFlagOnce, 1);
  EXPECT_EQ(wrapped.loopsWithFlagCopy, 1);
  EXPECT_EQ(Output(std::string("T = newtag()\nt = settag({}, T)\n") + kLoops +
                   "print(quiet(1, 2), quiet(2, 1))\nprint(busy(t, 1))\nprint(quiet(t, 1))"),
            "3\t0\ny\n3\n");
  EXPECT_EQ(m_Status, 0);
}

// Arithmetic in a loop runs no script only where every operand is a number: a text or a "^"
// anywhere in a chain, under parentheses and minus signs or not, makes the loop read the flag at
// each order. The chain is walked once, not once for each of its nodes.
TEST(Lua40Translation, ArithmeticChainsInALoopHoistTheFlagOnlyOverNumbers) {
  static const struct {
    const char* chain;
    bool once;  // the loop reads the flag once
  } kChains[] = {
      {"1 + 2 * 3 - 4 / n + 5", true},    {"-(-(1 + n) + 3) * 2 - 4", true},
      {"((n + 1) + 2) + 3 + 4", true},    {"s + 1 + 2 + 3 + 4", false},
      {"1 + 2 + 3 + 4 + s", false},       {"1 + 2 * s + 3 + 4", false},
      {"-(-(s + 1) + 3) * 2 - 4", false}, {"((s + 1) + 2) + 3 + 4", false},
      {"(1 ^ 2) + 3 + 4", false},         {"1 + 2 ^ 3 + 4", false},
  };
  for (const auto& c : kChains) {
    // The call after the loop, so that the function is not written twice as a whole.
    const std::string source = std::string("function f(a, b) local n, m, s = 0, 0, '1' ") +
                               "while n < 3 do if a < b then m = " + c.chain +
                               " end n = n + 1 end return abs(m) end";
    ASSERT_TRUE(lua40::Translate(source, lua40::ReturnCalls::kTailCalls).ok) << source;
    EXPECT_EQ(lua40::CountForms(source, lua40::ReturnCalls::kTailCalls).loopsTwice, c.once ? 1 : 0)
        << source;
  }
}

// A flag of the chunk is a local of its main function; only where a function of the chunk
// reads one is its watcher made, which holds the local open while the main function runs.
TEST(Lua40Translation, FlagsHaveAWatcherOnlyWhereAFunctionReadsThem) {
  static const struct {
    const char* source;
    bool orderWatcher;
    bool tableWatcher;
  } kChunks[] = {
      {"local t = {x = 1} if t.x < GetX() then x = 1 end", false, false},
      {"local s = {x = 0} while s.x < 3 do s.x = s.x + 1 end", false, false},
      {"function less(a, b) return a < b end", false, false},
      {"function get() return 5 end\nif get() < 10 then x = 1 end", false, false},
      {"function f(a) local v = g() return v < a end", true, false},
      {"function f(a) return g(a) < 1, {} end", true, true},
      {"local t = {1}\nfunction f(a) return g(a) < 1 end", true, false},
      {"function f(s) while s.x < 3 do s.x = s.x + 1 end end", true, false},
      {"function f() return {1} end\nif f()[1] < 2 then x = 1 end", false, true},
      {"function f() return function(a, b) return a < b end end", true, false},
  };
  for (const auto& chunk : kChunks) {
    const lua40::PlanCounts forms = lua40::CountForms(chunk.source, lua40::ReturnCalls::kTailCalls);
    EXPECT_EQ(forms.orderWatcher, chunk.orderWatcher) << chunk.source;
    EXPECT_EQ(forms.tableWatcher, chunk.tableWatcher) << chunk.source;
  }
}

// A function's loop that orders values that may be tables reads a copy of the flag, a register:
// each kind of loop, once for a loop and the loops inside it, not in the main function (whose
// flag is a register already), not where no order reads it, and not in a function holding more
// than 180 locals.
TEST(Lua40Translation, AFunctionsLoopsReadACopyOfTheFlag) {
  std::string locals = "function big(a) local v1";
  for (int i = 2; i < 180; ++i) locals += ", v" + std::to_string(i);  // and the parameter
  const std::string loop = " while a < 3 do a = g(a) if a < 1 then a = 1 end end end";
  static const struct {
    const char* source;
    int copies;
    int reads;  // the orders that read a loop's copy: not a function's made in the loop
  } kLoops[] = {
      {"function f(a) while g(a) < 3 do a = a + 1 end end", 1, 1},
      {"function f(a) repeat a = g(a) until a >= 3 end", 1, 1},
      {"function f(a) for i = 1, 3 do if g(i) < a then x = i end end end", 1, 1},
      {"function f(a) for k, v in a do if g(v) > 1 then x = k end end end", 1, 1},
      {"function f(a) while a < 3 do local i = 0 while g(i) < a do i = i + 1 end a = a + 1 end "
       "end",
       1, 2},
      {"function f(a) local i = 0 while i < 3 do i = i + 1 end while g(a) < 9 do a = a + 1 end "
       "end",
       1, 1},
      {"function f(a) while a do g(a) a = nil end end", 0, 0},
      {"function f(a) local i = 0 while i < 3 do g(i) i = i + 1 end end", 0, 0},
      {"local a = 0 while g(a) < 3 do a = a + 1 end", 0, 0},
      {"function f(a) while g(a) < 3 do a = function(b) return b < 1 end end end", 1, 1},
  };
  for (const auto& c : kLoops) {
    ASSERT_TRUE(lua40::Translate(c.source, lua40::ReturnCalls::kTailCalls).ok) << c.source;
    const lua40::PlanCounts forms = lua40::CountForms(c.source, lua40::ReturnCalls::kTailCalls);
    EXPECT_EQ(forms.loopsWithFlagCopy, c.copies) << c.source;
    EXPECT_EQ(forms.ordersReadingCopy, c.reads) << c.source;
    // A loop with a copy reads the flag at no order where it stands.
    if (c.copies > 0) {
      EXPECT_EQ(forms.ordersGuarded + forms.ordersHoisted, c.reads) << c.source;
    }
  }
  for (const auto& [source, copies] :
       {std::pair{locals + loop, true}, std::pair{locals + ", v180" + loop, false}}) {
    ASSERT_TRUE(lua40::Translate(source, lua40::ReturnCalls::kTailCalls).ok);
    EXPECT_EQ(lua40::CountForms(source, lua40::ReturnCalls::kTailCalls).loopsWithFlagCopy,
              copies ? 1 : 0);
  }
}

// A function that runs no script but its orders' "lt" methods is written twice where the loader
// maps lines back: a checking copy and a plain one that reads no flag, its closure made of
// either as the flag stands, the plain one holding a third copy for the runtime to build. Any
// other keeps one body that reads the flag at each order.
TEST(Lua40Translation, OnlyFunctionsThatRunNoScriptAreWrittenTwice) {
  static const struct {
    const char* source;
    lua40::ReturnCalls returns;
    bool twice;
  } kFunctions[] = {
      {"function f(a, b) return a < b end", lua40::ReturnCalls::kTailCalls, true},
      {"function f(a, b) local n, i = 0, 0\nwhile i < 2 do if a >= b then n = n + 1 end "
       "i = i + 1 end\nreturn n end",
       lua40::ReturnCalls::kTailCalls, true},
      {"function f(a) return a > %x end", lua40::ReturnCalls::kTailCalls, true},
      {"function f(a, b) return a < b end", lua40::ReturnCalls::kWrapped, false},
      {"function f(a, b, ...) return a < b end", lua40::ReturnCalls::kTailCalls, false},
      {"function f(a, b) print(a) return a < b end", lua40::ReturnCalls::kTailCalls, false},
      {"function f(a) return a < b end", lua40::ReturnCalls::kTailCalls, false},
      {"function f(a, b) return a.x < b end", lua40::ReturnCalls::kTailCalls, false},
      {"function f(a, b) return a + 1 < b end", lua40::ReturnCalls::kTailCalls, false},
      {"function f(a, b) g = a return a < b end", lua40::ReturnCalls::kTailCalls, false},
      {"function f(a, b) return a + b end", lua40::ReturnCalls::kTailCalls, false},
  };
  for (const auto& function : kFunctions) {
    const lua40::Translation translation = lua40::Translate(function.source, function.returns);
    ASSERT_TRUE(translation.ok) << function.source;
    EXPECT_EQ(lua40::CountForms(function.source, function.returns).functionsTwice,
              function.twice ? 1 : 0)
        << function.source;
    // The copies after the first stand on lines of their own, which the loader maps back.
    EXPECT_EQ(!translation.lines.empty(), function.twice) << function.source;
  }
}

// The functions a test's script calls to hold a function where only the engine can: in the
// registry, and in a coroutine, suspended in a frame (hold) or not yet started (holdstart);
// callheld and resume call them there.
constexpr char kHeldKey[] = "test.held";

int HoldInRegistry(lua_State* L) {
  lua_settop(L, 1);
  lua_setfield(L, LUA_REGISTRYINDEX, kHeldKey);
  return 0;
}

int CallHeld(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kHeldKey);
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  return 1;
}

int Yield(lua_State* L) { return lua_yield(L, 0); }

// hold(f): a coroutine runs waiter(f), which keeps f in a local and yields.
// holdstart(f, a, b): a coroutine that will call f(a, b) once resumed.
template <bool kStart>
int HoldInCoroutine(lua_State* L) {
  lua_State* thread = lua_newthread(L);
  lua_setfield(L, LUA_REGISTRYINDEX, kHeldKey);
  if (!kStart) {
    lua_getglobal(L, "waiter");
    lua_insert(L, 1);
  }
  const int values = lua_gettop(L);
  lua_xmove(L, thread, values);
  if (!kStart && lua_resume(thread, values - 1) != LUA_YIELD) luaL_error(L, "no yield");
  return 0;
}

// resume(): the coroutine's answer, nil when it failed.
int Resume(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kHeldKey);
  lua_State* thread = lua_tothread(L, -1);
  const int arguments = lua_status(thread) == LUA_YIELD ? 0 : lua_gettop(thread) - 1;
  if (lua_resume(thread, arguments) != 0) {
    lua_pushnil(L);
    return 1;
  }
  lua_xmove(thread, L, 1);
  return 1;
}

// A function that runs no script but its orders' methods is made of its plain copy, which orders
// with 5.1's "<", until a tag has an "lt" method. The first method reaches its next comparison
// wherever the function is held when it is set, or however it runs then: a table against a
// number asks it, where 5.1's order refuses.
TEST_F(Lua40State, AnOrderMethodReachesAPlainFunctionWhereverItIsHeld) {
  static const struct {
    const char* name;
    const char* script;  // holds less, sets the method with set(), prints less's answer to t, 1
  } kHolders[] = {
      {"a global", "set() print(less(t, 1))"},
      {"a table's value", "h = {less} less = nil set() print(h[1](t, 1))"},
      {"a table's key", "h = {} h[less] = 1 less = nil set() for f, v in h do print(f(t, 1)) end"},
      {"a table's hidden store",
       "G = newtag() settagmethod(G, 'gettable', function(t, k) return rawgettable(t, k) end)\n"
       "h = settag({}, G) h.f = less less = nil set() print(h.f(t, 1))"},
      {"an upvalue", "h = function(a, b) return %less(a, b) end less = nil set() print(h(t, 1))"},
      {"the registry", "holdinregistry(less) less = nil set() print(callheld(t, 1))"},
      {"a local of a running frame",
       "function run() local f = less less = nil set() return f(t, 1) end print(run())"},
      {"a running frame's value that a call's arguments are evaluated beside",
       "function first(f) return f(t, 1) end print(first(less, set()))"},
      {"a suspended coroutine's frame", "hold(less) less = nil set() print(resume())"},
      {"a coroutine not yet started", "holdstart(less, t, 1) less = nil set() print(resume())"},
      {"a frame that failed as it was set",
       "_ERRORMESSAGE = function(m) set() end call(less, {nil, 1}, 'x') print(less(t, 1))"},
      {"a call hook as it starts",
       "setcallhook(function(e) if e == 'call' then setcallhook(nil) set() end end)\n"
       "print(less(t, 1))"},
      {"the method itself",
       "function swapped(a, b) return b < a end\n"
       "settagmethod(T, 'lt', swapped) settagmethod(U, 'lt', function(a, b) return 1 end)\n"
       "print(t < u)"},
      {"made after it was set",
       "function make() return function(a, b) return a < b end end set() print(make()(t, 1))"},
  };
  static const luaL_Reg kHolding[] = {{"holdinregistry", HoldInRegistry},
                                      {"callheld", CallHeld},
                                      {"yield", Yield},
                                      {"hold", HoldInCoroutine<false>},
                                      {"holdstart", HoldInCoroutine<true>},
                                      {"resume", Resume}};
  for (const auto& holder : kHolders) {
    TearDown();
    SetUp();
    for (const luaL_Reg& f : kHolding) lua_register(m_L, f.name, f.func);
    ASSERT_EQ(Output("T, U = newtag(), newtag()\nt, u = settag({}, T), settag({}, U)\n"
                     "function less(a, b) return a < b end\n"
                     "function set() settagmethod(T, 'lt', function(a, b) return 1 end) end\n"
                     "function waiter(f) yield() return f(t, 1) end\n"
                     "print(less(1, 2), less(2, 1), call(less, {t, 1}, 'x', function() end))"),
              "1\tnil\tnil\n");
    EXPECT_EQ(Output(holder.script), "1\n") << holder.name;
    EXPECT_EQ(m_Status, 0) << holder.name;
  }
}

// 4.0 reads a <= b as not (b < a) and a >= b as not (a < b), numbers too: an order with a nan
// holds where "<" and ">" fail, whatever the operands are (those known to be numbers are 5.1's
// own operators) and wherever the order stands.
TEST_F(Lua40State, OrdersWithANanHoldAs40ReadsThem) {
  static const struct {
    const char* name;
    const char* setup;
    const char* nan;    // an operand that holds the nan
    const char* other;  // the operand of the kind under test
  } kOperands[] = {
      {"literal", "local n = 0 / 0", "n", "1"},
      {"folded constant", "local n = 0 / 0", "n", "(3 - 2) * 4"},
      {"number-only local", "local n, m = 0 / 0, 2", "n", "m"},
      {"the nan against itself", "local n = 0 / 0", "n", "n"},
      {"arithmetic of number-only locals", "local n, m = 0 / 0, 2", "n + m", "m * 2"},
      {"any local", "g = 0 / 0 local a = g", "a", "1"},
      {"global", "g = 0 / 0", "g", "1"},
      {"field", "t = {v = 0 / 0}", "t.v", "1"},
  };
  // Each context prints 1 where the order holds and nil where it fails.
  static const struct {
    const char* name;
    const char* before;
    const char* after;
  } kContexts[] = {
      {"value", "print(", ")"},
      {"if", "if ", " then print(1) else print(nil) end"},
      {"while", "local w = nil while ", " do w = 1 break end print(w)"},
      {"repeat", "local r = 0 repeat r = r + 1 if r > 1 then r = nil break end until ",
       " print(r)"},
  };
  static const struct {
    const char* left;
    const char* op;
    const char* right;
    const char* output;
  } kOrders[] = {{"nan", " <= ", "other", "1\n"},  {"other", " <= ", "nan", "1\n"},
                 {"nan", " >= ", "other", "1\n"},  {"other", " >= ", "nan", "1\n"},
                 {"nan", " < ", "other", "nil\n"}, {"other", " < ", "nan", "nil\n"},
                 {"nan", " > ", "other", "nil\n"}, {"other", " > ", "nan", "nil\n"}};
  for (const auto& operands : kOperands) {
    for (const auto& context : kContexts) {
      for (const auto& order : kOrders) {
        const auto side = [&](const char* which) {
          return std::string(std::strcmp(which, "nan") == 0 ? operands.nan : operands.other);
        };
        const std::string source = std::string(operands.setup) + "\n" + context.before +
                                   side(order.left) + order.op + side(order.right) + context.after;
        EXPECT_EQ(Output(source), order.output)
            << operands.name << " in a " << context.name << ": " << source;
        EXPECT_EQ(m_Status, 0) << source;
      }
    }
  }
  // Texts order alike either way.
  EXPECT_EQ(Output("local s, u = 'a', 'b'\nprint(s <= u, u <= s, s >= u, u >= s, s <= s, s >= s)"),
            "1\tnil\tnil\t1\t1\t1\n");
}

// Every table that a library function answers carries the table tag, as every table a script
// builds: each global function is called with a few argument lists, and every table it answers
// takes the table tag's "add". Left out: those that act outside the state (files, hooks, the
// console) and globals(t), which replaces the table of globals (the engine's own: its reads ask
// "getglobal", not "index").
TEST_F(Lua40State, EveryTableTheLibraryAnswersCarriesTheTableTag) {
  EXPECT_EQ(Output("_ERRORMESSAGE = function() end\n"
                   "settagmethod(tag({}), 'add', function() return 99 end)\n"
                   "skip = {readfrom = 1, writeto = 1, appendto = 1, openfile = 1, closefile = 1,\n"
                   "  read = 1, remove = 1, rename = 1, tmpname = 1, dofile = 1, debug = 1,\n"
                   "  setlinehook = 1, setcallhook = 1, setlocal = 1, globals = 1, print = 1,\n"
                   "  write = 1, _ALERT = 1, _ERRORMESSAGE = 1}\n"
                   "args = {{}, {1}, {'a'}, {{}}, {1, 2}, {'a', 'b'}, {{}, 1}, {print}, {1, 'S'},\n"
                   "  {print, 'f'}}\n"
                   "names, wrong, tables = {}, '', 0\n"
                   "for name, f in globals() do\n"
                   "  if type(f) == 'function' and not skip[name] then tinsert(names, name) end\n"
                   "end\n"
                   "function check(name, ...)\n"
                   "  for i = 1, arg.n do\n"
                   "    if type(arg[i]) == 'table' then\n"
                   "      tables = tables + 1\n"
                   "      if call(function(t) return t + 1 end, {arg[i]}, 'x') ~= 99 then\n"
                   "        wrong = wrong .. name .. ' '\n"
                   "      end\n"
                   "    end\n"
                   "  end\n"
                   "end\n"
                   "for i = 1, getn(names) do\n"
                   "  for j = 1, getn(args) do check(names[i], call(getglobal(names[i]), args[j], "
                   "'x')) end\n"
                   "end\n"
                   "print(wrong, tables > 0)"),
            "\t1\n");
}

// The table tag's first method reaches the tables that a script holds, not the engine's own:
// the table of globals, the runtime's table, the libraries' (the files' methods and metatable),
// the registry's own values and a hidden store, even where a script holds them, keep having none.
TEST_F(Lua40State, TheTableTagsFirstMethodLeavesTheEnginesTablesAlone) {
  ASSERT_EQ(Output("s = ''\nR = s['lua40 runtime']\nT = newtag()\nu = settag({}, T)\n"
                   "settagmethod(T, 'gettable', function(t, k) return rawget(t, k) end)\n"
                   "store = R.lforprep(u)\nmine = {}\nkept = {mine}"),
            "");
  std::vector<const void*> registryTables;
  lua_pushnil(m_L);
  while (lua_next(m_L, LUA_REGISTRYINDEX) != 0) {
    if (lua_istable(m_L, -1) && lua_getmetatable(m_L, -1) == 0) {
      registryTables.push_back(lua_topointer(m_L, -1));
    }
    lua_settop(m_L, 1);
  }
  lua_settop(m_L, 0);
  ASSERT_FALSE(registryTables.empty());
  ASSERT_EQ(Output("settagmethod(tag({}), 'index', function(t, k) return 'no ' .. k end)\n"
                   "made = {}\nprint(mine.x, kept[1].y, made.z, write('') ~= nil)"),
            "no x\tno y\tno z\t1\n");
  const auto hasMetatable = [&](int index) {
    const bool has = lua_getmetatable(m_L, index) != 0;
    lua_settop(m_L, 0);
    return has;
  };
  for (const char* global : {"R", "store"}) {
    lua_getglobal(m_L, global);
    ASSERT_TRUE(lua_istable(m_L, -1)) << global;
    EXPECT_FALSE(hasMetatable(-1)) << global;
  }
  EXPECT_FALSE(hasMetatable(LUA_GLOBALSINDEX));
  PushFileMethods(m_L);
  ASSERT_TRUE(lua_istable(m_L, -1));
  EXPECT_FALSE(hasMetatable(-1));
  luaL_getmetatable(m_L, LUA_FILEHANDLE);  // the files' own, a second one of their tag
  ASSERT_TRUE(lua_istable(m_L, -1));
  EXPECT_FALSE(hasMetatable(-1));
  lua_pushnil(m_L);
  while (lua_next(m_L, LUA_REGISTRYINDEX) != 0) {
    if (lua_istable(m_L, -1) && std::find(registryTables.begin(), registryTables.end(),
                                          lua_topointer(m_L, -1)) != registryTables.end()) {
      EXPECT_EQ(lua_getmetatable(m_L, -1), 0);
    }
    lua_settop(m_L, 1);
  }
  lua_settop(m_L, 0);
}

// A constructor that runs no script and stands on one line is written twice there, through the
// table helper and plain, and the chunk's flag chooses; any other calls the helper, whose flag
// could change while it is built and whose second copy would stand on lines not its own.
TEST(Lua40Translation, OnlyQuietConstructorsOnOneLineSkipTheHelper) {
  static const struct {
    const char* source;
    int twice;
  } kTables[] = {
      {"local a = 1\nt = {a, -2, 'b'; x = a, [3] = {nil}}", 1},
      {"local a = 1\nt = {a, {a}} u = {a}", 2},
      {"u = {g}", 0},
      {"v = {f()}", 0},
      {"local a = 1\nw = {a,\n  2}", 0},
      {"local a = 1\nw = {f(), {a}}", 1},
  };
  for (const auto& c : kTables) {
    EXPECT_EQ(lua40::CountForms(c.source).tablesTwice, c.twice) << c.source;
  }
}

// A constructor that may name a key twice where 4.0 keeps another value than 5.1 (two records
// that may share a key, a record after the list that may name one of its indices) sets its keys
// through a function of its own; any other stays a constructor, which costs no call.
TEST(Lua40Translation, OnlyConstructorsThatMayNameAKeyTwiceSetTheirKeysThroughAFunction) {
  static const struct {
    const char* source;
    int throughAFunction;
  } kTables[] = {
      {"t = {x = 1, x = 2}", 1},
      {"t = {'a'; [1] = 'b'}", 1},
      {"t = {'a', 'b'; [2.0] = 'c'}", 1},
      {"local a, b = 1, 2 t = {[a] = 1, [b] = 2}", 1},
      {"local n = 1 t = {'a'; [n] = 'b'}", 1},
      {"t = {x = 1, ['x'] = 2}", 1},
      {"t = {x = 1, y = 2, [3] = 4}", 0},
      {"t = {1, 2; n = 2, [3] = 3}", 0},
      {"local k = 1 t = {[k] = 1}", 0},
      {"local k = 1 t = {[k] = 1, [2] = 2; 'a', 'b'}", 1},
      {"local k = 1 t = {[k] = 1; 'a', 'b'}", 0},
      {"t = {[1] = 'a'; 'b'}", 0},
      {"t = {i; x = i}", 0},
  };
  for (const auto& c : kTables) {
    EXPECT_EQ(lua40::CountForms(c.source).tablesSetAs40, c.throughAFunction) << c.source;
  }
}

// Arithmetic means the same in 4.0 and 5.1: random expressions must give 5.1's own results.//
// Arithmetic means the same in 4.0 and 5.1: random expressions must give 5.1's own results.
TEST_F(Lua40State, ArithmeticKeepsItsGrouping) {
  std::mt19937 random(7);
  std::function<std::string(int)> expression = [&](int depth) -> std::string {
    const unsigned pick = random() % (depth > 4 ? 2 : 6);
    switch (pick) {
      case 0:
        return std::to_string(1 + random() % 9);
      case 1:
        return "x";
      case 2:
        return "- " + expression(depth + 1);
      case 3:
        return "(" + expression(depth + 1) + ")";
      default: {
        static const char* const operators[] = {" + ", " - ", " * ", " / ", " ^ "};
        return expression(depth + 1) + operators[random() % 5] + expression(depth + 1);
      }
    }
  };
  ASSERT_EQ(Output("x = 2"), "");
  for (int i = 0; i < 500; ++i) {
    const std::string text = expression(0);
    const std::string chunk = "return " + text;
    ASSERT_EQ(luaL_loadstring(m_L, chunk.c_str()), 0) << chunk;
    lua_call(m_L, 0, 1);
    lua_getglobal(m_L, "tostring");  // numbers written as 4.0 writes them
    lua_insert(m_L, -2);
    lua_call(m_L, 1, 1);
    const std::string expected = lua_tostring(m_L, -1);
    lua_pop(m_L, 1);
    EXPECT_EQ(Output("print(" + text + ")"), expected + "\n") << text;
  }
}

// "and" and "or" in any mix group from the left: compared with 5.1 told the grouping.
TEST_F(Lua40State, AndOrGroupFromTheLeft) {
  std::mt19937 random(11);
  static const char* const operands[] = {"1", "2", "nil", "x", "(1 < 2)", "(2 < 1)"};
  ASSERT_EQ(Output("x = 3"), "");
  for (int i = 0; i < 300; ++i) {
    std::string text = operands[random() % 6];
    std::string grouped = text;
    const int count = 1 + static_cast<int>(random() % 6);
    for (int k = 0; k < count; ++k) {
      const char* op = random() % 2 == 0 ? " and " : " or ";
      const char* operand = operands[random() % 6];
      text += op;
      text += operand;
      grouped = "(" + grouped + op + operand + ")";
    }
    // 5.1 gives booleans for the comparisons; the reference writes them as 4.0 does.
    const std::string chunk = "local v = " + grouped +
                              "\nif v == true then v = 1 elseif v == false then v = nil end\n"
                              "return v";
    ASSERT_EQ(luaL_loadstring(m_L, chunk.c_str()), 0) << chunk;
    lua_call(m_L, 0, 1);
    const std::string expected = lua_isnil(m_L, -1) ? "nil" : lua_tostring(m_L, -1);
    lua_pop(m_L, 1);
    EXPECT_EQ(Output("print(" + text + ")"), expected + "\n") << text;
  }
}

// strfind answers a plain search itself and gives a pattern that cannot fail to string.find
// unprotected: every answer is plain 5.1's string.find's (in a state of its own) from every start
// 4.0 allows, with and without the fourth argument; a zero byte ends what string.find reads of a
// pattern's specials, and a number is searched as its 4.0 text.
TEST_F(Lua40State, StrfindAnswersAsTheLibrarysFind) {
  using namespace std::string_view_literals;
  static constexpr std::string_view kSubjects[] = {
      ""sv, "a"sv, "the quick brown fox"sv, "aaa"sv, "a.b+c"sv, "a\0.b\0."sv, "0.5"sv};
  static constexpr std::string_view kPatterns[] = {
      ""sv,     "a"sv,   "fox"sv,  "o"sv,   "xyz"sv,   "aaaa"sv,   "a.b"sv, "."sv,  "+"sv,
      "aa"sv,   "a$"sv,  "^the"sv, "q.i"sv, "x*"sv,    "a-"sv,     "b?"sv,  "\0"sv, "\0."sv,
      "a\0."sv, ".\0"sv, "(b)"sv,  "%a+"sv, "[ab]+"sv, "(a)(.)"sv, "0.5"sv};
  lua_State* plain = NewLuaState();
  ASSERT_NE(plain, nullptr);
  luaL_openlibs(plain);
  lua_getglobal(plain, "string");
  lua_getfield(plain, -1, "find");
  lua_replace(plain, 1);
  lua_settop(plain, 1);
  // Calls the function at index 1 of `L` on the case; answers its results or its error.
  const auto answers = [](lua_State* L, std::string_view subject, std::string_view pattern,
                          int init, bool plainSearch) {
    lua_pushvalue(L, 1);
    lua_pushlstring(L, subject.data(), subject.size());
    lua_pushlstring(L, pattern.data(), pattern.size());
    lua_pushinteger(L, init);
    if (plainSearch) lua_pushboolean(L, 1);
    const int status = lua_pcall(L, plainSearch ? 4 : 3, LUA_MULTRET, 0);
    std::string out = status == 0 ? "" : "error ";
    for (int i = 2; i <= lua_gettop(L); ++i) {
      std::size_t length = 0;
      const char* text = lua_type(L, i) == LUA_TNIL ? "nil" : lua_tolstring(L, i, &length);
      out += lua_typename(L, lua_type(L, i));
      out += ':';
      out.append(text, lua_type(L, i) == LUA_TNIL ? 3 : length);
      out += ' ';
    }
    lua_settop(L, 1);
    return out;
  };
  lua_getglobal(m_L, "strfind");
  for (std::string_view subject : kSubjects) {
    const int length = static_cast<int>(subject.size());
    for (std::string_view pattern : kPatterns) {
      for (int init = -length; init <= length + 1; ++init) {
        if (init == 0) continue;  // 4.0 refuses it
        for (bool plainSearch : {false, true}) {
          EXPECT_EQ(answers(m_L, subject, pattern, init, plainSearch),
                    answers(plain, subject, pattern, init, plainSearch))
              << subject << " / " << pattern << " from " << init << (plainSearch ? " plain" : "");
        }
      }
    }
  }
  lua_settop(m_L, 0);
  lua_close(plain);
  EXPECT_EQ(Output("_ERRORMESSAGE = function(m) print('E: ' .. m) end\n"
                   "print(strfind(12345, 34))\nprint(strfind('a', 'a', 1, nil))\n"
                   "print(call(strfind, {'x', '(x'}, 'x'))\nprint(call(strfind, {'a'}, 'x'))"),
            "3\t4\n1\t1\nE: unfinished capture\nnil\n"
            "E: bad argument #2 to `strfind' (string expected, got no value)\nnil\n");
}

// A bare "%d" or "%s" is written without the C library: it answers what the same directive
// with a flag that changes nothing answers through it, for every kind of value, errors alike.
TEST_F(Lua40State, BareDirectivesOfFormatAnswerAsTheLibrary) {
  ASSERT_EQ(Output("_ERRORMESSAGE = function(m) print('E: ' .. m) end\n"
                   "nan, inf = 0 / 0, 1 / 0\nlong = strrep('x', 99)"),
            "");
  // Each bare directive, the same with a flag that changes nothing, and the values it is given.
  static const struct {
    const char* bare;
    const char* flagged;
    std::initializer_list<const char*> values;
  } kDirectives[] = {
      {"%d", "%0d", {"0",      "-0",      "1",           "-1",    "3.7",  "-3.7", "2 ^ 31 - 1",
                     "2 ^ 31", "-2 ^ 31", "-2 ^ 31 - 1", "1e300", "-inf", "inf",  "nan",
                     "'12'",   "' 7 '",   "'1e3'",       "'x'",   "{}",   "nil"}},
      {"%s",
       "%-s",
       {"''", "'abc'", "1 / 3", "12", "'a\\0b'", "long", "long .. 'y'", "long .. '\\0y'",
        "'\\0' .. long", "{}", "nil"}}};
  for (const auto& directive : kDirectives) {
    for (const char* value : directive.values) {
      const std::string args = std::string(">', ") + value + "; n = 2}, 'x'))";
      EXPECT_EQ(Output(std::string("print(call(format, {'<") + directive.bare + args),
                Output(std::string("print(call(format, {'<") + directive.flagged + args))
          << directive.bare << " " << value;
    }
  }
  EXPECT_EQ(Output("print(format('a%d%sb%%c%2$d', 1, 2), format('%d', 7), format('x%%'))\n"
                   "print(call(format, {'%d'}, 'x'))\nprint(call(format, {'%d%', 1}, 'x'))"),
            "a12b%c2\t7\tx%\n"
            "E: bad argument #2 to `format' (number expected, got no value)\nnil\n"
            "E: invalid option in `format'\nnil\n");
}

TEST(Lua40Translation, KeepsEveryStatementOnItsLine) {
  // Each line names the line it is on; the 5.1 text must have the name on the same line.
  const std::string source =
      "l1 = 1\n"
      "l2 = {a = 1,\n"
      "  l3 = 2}\n"
      "function l4(x)\n"
      "  local l5 = function() return %x end\n"
      "  for i = 1, 2 do l6 = i end\n"
      "  for k, v in l2 do\n"
      "    l8 = k .. v\n"
      "  end\n"
      "  if l1 == 1 then l10 = 1\n"
      "  elseif l1 then\n"
      "    l12 = [[two\n"
      "lines]] .. 'x'\n"
      "  end repeat l14 = 1\n"
      "  until l15 or 1 == 1\n"
      "end\n"
      "l17(\n"
      "  l18)\n";
  const lua40::Translation translation = lua40::Translate(source);
  ASSERT_TRUE(translation.ok) << translation.error.message;
  std::istringstream lines(translation.text);
  std::string line;
  int firstLine[19] = {};
  for (int number = 1; std::getline(lines, line); ++number) {
    for (std::size_t at = line.find('l'); at != std::string::npos; at = line.find('l', at + 1)) {
      const bool starts = at == 0 || !std::isalnum(static_cast<unsigned char>(line[at - 1]));
      const int marker = starts ? std::atoi(line.c_str() + at + 1) : 0;
      if (marker >= 1 && marker <= 18 && firstLine[marker] == 0) firstLine[marker] = number;
    }
  }
  for (int marker = 1; marker <= 18; ++marker) {
    // Lines 7, 9, 11, 13 and 16 name no marker of their own.
    if (marker == 7 || marker == 9 || marker == 11 || marker == 13 || marker == 16) continue;
    EXPECT_EQ(firstLine[marker], marker) << "l" << marker << " in:\n" << translation.text;
  }
}

TEST(Lua40Translation, SyntaxErrorsAreWrittenAs40WritesThem) {
  const lua40::Translation translation = lua40::Translate("x = 1\ny = = 2");
  ASSERT_FALSE(translation.ok);
  EXPECT_EQ(lua40::DescribeSyntaxError(translation.error, "x = 1\ny = = 2"),
            "<expression> expected;\n  last token read: `=' at line 2 in string \"x = 1...\"");
  EXPECT_EQ(lua40::DescribeSyntaxError(translation.error, "@scp/a.scp"),
            "<expression> expected;\n  last token read: `=' at line 2 in file `scp/a.scp'");
  EXPECT_EQ(lua40::DescribeSyntaxError(translation.error, "=named"),
            "<expression> expected;\n  last token read: `=' at line 2 in named");
}

}  // namespace
