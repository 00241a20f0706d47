#include "scriptapi/script_api.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core_script_fixture.h"
#include "script/script_binding.h"

namespace {

using ScriptTest = scripttest::CoreScriptTest;

// The package's own table, whether or not a host serves it.
TEST(ScriptApiPackage, HoldsEveryRegistrationOnce) {
  std::map<std::string, int> registrations;
  int count = 0;
  for (const ScriptApiEntry* e = ScriptApiTableBegin(); e != ScriptApiTableEnd(); ++e, ++count) {
    ++registrations[e->m_Name];
    EXPECT_NE(e->m_Signature, nullptr) << e->m_Name;
  }
  EXPECT_EQ(count, 259);
  EXPECT_EQ(registrations.size(), 256u);
  EXPECT_EQ(registrations["SaveWarpState"], 3);
  EXPECT_EQ(registrations["GotoPosition3D"], 2);
  for (const char* database : {"SetCurChapter", "SetCurSubChapter", "GetCard"}) {
    EXPECT_EQ(registrations.count(database), 0u) << database << " is registered apart";
  }
}

TEST_F(ScriptTest, OpeningRegistersWhatIsBuiltAndClosingClearsIt) {
  for (const ScriptApiEntry* e = ScriptApiBegin(); e != ScriptApiEnd(); ++e) {
    lua_getglobal(L(), e->m_Name);
    EXPECT_EQ(lua_isfunction(L(), -1) != 0, e->m_Wrapper != nullptr) << e->m_Name;
    lua_pop(L(), 1);
  }
  ASSERT_EQ(lua_cpcall(L(), CloseScriptApi, nullptr), 0);
  for (const char* name : {"tonumber", "tostring", "Vector3D", "Quaternion3D"}) {
    EXPECT_EQ(Global(name), "nil") << name;
  }
}

// The script functions that replace the library's tonumber and tostring answer integers.
struct ValueCase {
  const char* name;
  const char* chunk;  // leaves its answer in r
  const char* result;
};

class ReplacementValues : public ScriptTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(ReplacementValues, ConvertArgumentsAndResults) {
  ASSERT_EQ(Run(GetParam().chunk), 0) << Log();
  EXPECT_EQ(Global("r"), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Replacements, ReplacementValues,
    testing::Values(ValueCase{"TostringTruncates", "r = tostring(2.7) .. ' ' .. tostring(7.8)",
                              "2 7"},
                    ValueCase{"TostringOfASmallNegative", "r = tostring(-0.5)", "0"},
                    ValueCase{"TonumberTruncates", "r = tonumber('2.7') + tonumber('3.9')", "5"},
                    ValueCase{"TonumberOfANegative", "r = tonumber('-2.5')", "-2"},
                    ValueCase{"TonumberWithoutANumber", "r = tonumber('abc')", "0"},
                    ValueCase{"TonumberOfNil", "r = tonumber(nil)", "0"}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// The script functions' arguments are checked by the same wrapper as any bound function's.
TEST_F(ScriptTest, TostringOfATextRaisesAScriptError) {
  EXPECT_NE(Run("tostring('x')"), 0);
  EXPECT_NE(Log().find(std::string("\n/** LUA ERROR\n")), std::string::npos);
  EXPECT_NE(Log().find("error in function 'tostring'.\n     argument #1 is 'string'; 'number' "
                       "expected.\n"),
            std::string::npos)
      << Log();
}

// The script API's values have tag 0 but keep their classes' metatables: a field, a write, the
// class's own arithmetic and order stay the class's, and tag 0's operator methods answer where
// the class asks none (a number first, a concatenation).
TEST_F(ScriptTest, TagZeroLeavesTheClassesTheirOwnMetatables) {
  ASSERT_EQ(Run("v = Vector3D:new()\nv.y = 2\n"
                "function zero(a, b, e) return 'zero ' .. (e or 'access') end\n"
                "settagmethod(0, 'add', zero) settagmethod(0, 'concat', zero)\n"
                "settagmethod(0, 'gettable', zero) settagmethod(0, 'settable', zero)\n"
                "settagmethod(0, 'lt', zero)\n"
                "v.z = 7\nr = tag(v) .. ' ' .. v.y .. ' ' .. v.z"),
            0);
  EXPECT_EQ(Global("r"), "0 2 7");
  ASSERT_EQ(Run("r = (1 + v) .. ', ' .. (v .. 'x')"), 0);
  EXPECT_EQ(Global("r"), "zero add, zero concat");
  EXPECT_NE(Run("r = v + 1"), 0);
  EXPECT_NE(Run("r = v < Vector3D:new()"), 0);
}

}  // namespace
