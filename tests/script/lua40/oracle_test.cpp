// The 4.0 dialect against the real 4.0's answers: each area's cases (oracle/<area>.cases, a 4.0
// chunk and what the real interpreter printed for it, recorded by oracle/record) run in a state
// with the 4.0 library alone, named as the interpreter names a file, and print the same text.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <lua.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "script/lua_compat.h"
#include "script/lua_run.h"
#include "script/lua_state.h"

namespace {

// Error messages reach the standard output in order with what the case prints (the recorder
// runs the same line first).
constexpr char kPrelude[] = "_ALERT = function(s) write(s) end ";
constexpr char kNoNewline[] = "\\ no newline at end";

struct OracleCase {
  std::string name;
  std::string source;
  std::string answer;
  bool recorded = false;  // false: the layer's own answer, a difference named in README
};

std::vector<OracleCase> LoadArea(const std::string& area) {
  std::vector<OracleCase> cases;
  std::ifstream in(std::string(QZR_LUA40_ORACLE_DIR) + "/" + area + ".cases", std::ios::binary);
  std::string line;
  int part = 0;
  while (std::getline(in, line)) {
    if (line.rfind("==== ", 0) == 0) {
      OracleCase c;
      c.name = line.substr(5);
      if (const auto mark = c.name.find(" !keep"); mark != std::string::npos) c.name.resize(mark);
      cases.push_back(std::move(c));
      part = 1;
    } else if (part == 1 && (line == "---- 4.0" || line == "---- ours")) {
      cases.back().recorded = line == "---- 4.0";
      part = 2;
    } else if (part == 1) {
      cases.back().source += line + "\n";
    } else if (part == 2) {
      if (line == kNoNewline) {
        if (!cases.back().answer.empty()) cases.back().answer.pop_back();
      } else {
        cases.back().answer += line + "\n";
      }
    }
  }
  for (auto& c : cases) {
    if (!c.source.empty()) c.source.pop_back();  // the recorder joins the lines without a last one
  }
  return cases;
}

// A failing case is named, not dumped as bytes.
void PrintTo(const OracleCase& c, std::ostream* out) { *out << c.name; }

class Lua40Oracle : public testing::TestWithParam<OracleCase> {};

TEST_P(Lua40Oracle, PrintsWhatTheReal40Prints) {
  lua_State* L = NewLuaState();
  ASSERT_NE(L, nullptr);
  ASSERT_EQ(lua_cpcall(L, OpenLua40Libraries, nullptr), 0);
  const std::string chunk = kPrelude + GetParam().source;
  testing::internal::CaptureStdout();
  LuaDoBuffer(L, chunk.data(), chunk.size(), "@test");
  std::fflush(stdout);
  const std::string printed = testing::internal::GetCapturedStdout();
  lua_close(L);
  EXPECT_EQ(printed, GetParam().answer) << GetParam().source;
}

std::string CaseName(const testing::TestParamInfo<OracleCase>& info) { return info.param.name; }

// Every area holds cases: a file lost or emptied fails here rather than passing silently.
TEST(Lua40OracleFiles, EveryAreaHoldsCases) {
  for (const char* area : {"patterns_string", "base_math_io", "debug_hooks", "tag_methods",
                           "parser_limits", "runtime_messages", "table_loops", "flag_frames",
                           "library", "translator", "runtime_faults", "generated", "multi_line"}) {
    EXPECT_FALSE(LoadArea(area).empty()) << area;
  }
}

INSTANTIATE_TEST_SUITE_P(PatternsAndStrings, Lua40Oracle,
                         testing::ValuesIn(LoadArea("patterns_string")), CaseName);
INSTANTIATE_TEST_SUITE_P(BaseMathAndIo, Lua40Oracle, testing::ValuesIn(LoadArea("base_math_io")),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(DebugAndHooks, Lua40Oracle, testing::ValuesIn(LoadArea("debug_hooks")),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(TagMethods, Lua40Oracle, testing::ValuesIn(LoadArea("tag_methods")),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(ParserLimits, Lua40Oracle, testing::ValuesIn(LoadArea("parser_limits")),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(RuntimeMessages, Lua40Oracle,
                         testing::ValuesIn(LoadArea("runtime_messages")), CaseName);
INSTANTIATE_TEST_SUITE_P(TableLoops, Lua40Oracle, testing::ValuesIn(LoadArea("table_loops")),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(FlagFrames, Lua40Oracle, testing::ValuesIn(LoadArea("flag_frames")),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Library, Lua40Oracle, testing::ValuesIn(LoadArea("library")), CaseName);
INSTANTIATE_TEST_SUITE_P(Translator, Lua40Oracle, testing::ValuesIn(LoadArea("translator")),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(RuntimeFaults, Lua40Oracle, testing::ValuesIn(LoadArea("runtime_faults")),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Generated, Lua40Oracle, testing::ValuesIn(LoadArea("generated")),
                         CaseName);
// Operations written over several lines, on the line where 4.0 runs each.
INSTANTIATE_TEST_SUITE_P(MultiLine, Lua40Oracle, testing::ValuesIn(LoadArea("multi_line")),
                         CaseName);

}  // namespace
