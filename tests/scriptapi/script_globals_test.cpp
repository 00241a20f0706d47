/*
 * Tests the engine's readers and writers of script globals through a real core's script host. One
 * assigned value is read back as a flag, a number and a text. Writes are checked by a script that
 * joins them, and failing reads must leave the caller's variables as they were.
 */
#include "engine/script_globals.h"

#include <gtest/gtest.h>

#include "core_script_fixture.h"

namespace {

using ScriptTest = scripttest::CoreScriptTest;

struct ReadCase {
  const char* value;  // script expression assigned to the global g
  bool flag;
  float number;
  const char* text;
};

class GlobalReads : public ScriptTest, public testing::WithParamInterface<ReadCase> {};

// The outputs start at values other than the expected ones (flag negated, -99, "old"), so a read
// that writes nothing is caught. Comparing the stack top catches values left on the stack.
TEST_P(GlobalReads, ReadAsFlagNumberAndText) {
  ASSERT_EQ(Run(std::string("g = ") + GetParam().value), 0);
  const int top = lua_gettop(L());
  bool flag = !GetParam().flag;
  float number = -99;
  std::string text = "old";
  EXPECT_TRUE(GetScriptGlobalBool("g", flag));
  EXPECT_TRUE(GetScriptGlobalNumber("g", number));
  EXPECT_TRUE(GetScriptGlobalString("g", text));
  EXPECT_EQ(flag, GetParam().flag);
  EXPECT_FLOAT_EQ(number, GetParam().number);
  EXPECT_EQ(text, GetParam().text);
  EXPECT_EQ(lua_gettop(L()), top);
}

// nil and a table still count as successful reads, answering false, 0 and "".
INSTANTIATE_TEST_SUITE_P(
    Values, GlobalReads,
    testing::Values(ReadCase{"1", true, 1, "1"}, ReadCase{"2", false, 2, "2"},  // only 1 is true
                    ReadCase{"2.5", false, 2.5f, "2.5"}, ReadCase{"'1'", true, 1, "1"},
                    ReadCase{"'level'", false, 0, "level"}, ReadCase{"nil", false, 0, ""},
                    ReadCase{"{}", false, 0, ""}, ReadCase{"1 < 2", true, 1, "1"},
                    // A number is read as a text the way the 4.0 state writes it.
                    ReadCase{"1/3", false, 1.0f / 3, "0.3333333333333333"},
                    ReadCase{"1e15", false, 1e15f, "1000000000000000"},
                    ReadCase{"-0.1", false, -0.1f, "-0.1"}));

// In the concatenation, true and false read as 1 and 0. A null text leaves gone nil.
TEST_F(ScriptTest, WritesReachTheScripts) {
  EXPECT_TRUE(SetScriptGlobalBool("b", true));
  EXPECT_TRUE(SetScriptGlobalBool("c", false));
  EXPECT_TRUE(SetScriptGlobalNumber("n", 0.25f));
  EXPECT_TRUE(SetScriptGlobalString("s", "CurLevel"));
  EXPECT_TRUE(SetScriptGlobalString("gone", nullptr));
  ASSERT_EQ(Run("r = b .. c .. n .. s .. type(gone)"), 0);
  EXPECT_EQ(Global("r"), "100.25CurLevelnil");
}

// Every missing global now raises an error. The read must answer false, keep 5, and put the
// error's text in the log instead of letting it escape.
TEST_F(ScriptTest, GlobalsWithAnIndexOfTheirOwnCannotBreakTheEngine) {
  ASSERT_EQ(Run("settagmethod(tag(nil), 'getglobal', function(k) error('no ' .. k) end)"), 0);
  float number = 5;
  EXPECT_FALSE(GetScriptGlobalNumber("missing", number));
  EXPECT_EQ(number, 5);
  EXPECT_NE(Log().find("no missing"), std::string::npos);
}

// Once the host is destroyed, reads and writes answer false and the outputs stay untouched.
TEST_F(ScriptTest, WithoutAnOpenHostNothingIsReadOrWritten) {
  Host().Destroy();
  bool flag = true;
  std::string text = "kept";
  EXPECT_FALSE(GetScriptGlobalBool("g", flag));
  EXPECT_FALSE(GetScriptGlobalString("g", text));
  EXPECT_FALSE(SetScriptGlobalNumber("g", 1));
  EXPECT_TRUE(flag);
  EXPECT_EQ(text, "kept");
}

}  // namespace
