#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core_script_fixture.h"
#include "script/script_binding.h"
#include "scriptapi/script_api.h"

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

// A flag is an integer argument like any number: nil, a text or a table in its place is an
// argument error naming "number", before the engine is asked. Every function of the API that
// takes a flag, each with nil at one flag's place; tolua's bool kind is PauseAnim3D's alone.
struct FlagCase {
  const char* name;
  const char* call;
  int position;
};

class ScriptApiFlags : public ScriptTest, public testing::WithParamInterface<FlagCase> {};

TEST_P(ScriptApiFlags, AreNumbers) {
  EXPECT_NE(Run(GetParam().call), 0) << GetParam().call;
  const std::string line =
      "\n     argument #" + std::to_string(GetParam().position) + " is 'nil'; 'number' expected.\n";
  EXPECT_NE(Log().find(line), std::string::npos) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    FlagArguments, ScriptApiFlags,
    testing::Values(FlagCase{"CreateSnd", "CreateSnd('a', 'b', nil, 0)", 3},
                    FlagCase{"CreateStream", "CreateStream('a', 'b', nil, 0)", 3},
                    FlagCase{"SetCameraView", "SetCameraView('v', nil)", 2},
                    FlagCase{"LockCamera", "LockCamera(nil)", 1},
                    FlagCase{"SetStateTransition", "SetStateTransition(nil)", 1},
                    FlagCase{"PauseAnimSprite", "PauseAnimSprite(nil, 's', nil)", 3},
                    FlagCase{"AnimSprite", "AnimSprite('i', nil)", 2},
                    FlagCase{"DisplayMenu", "DisplayMenu(nil)", 1},
                    FlagCase{"EnableItemMenu", "EnableItemMenu('m', 'p', 'i', nil)", 4},
                    FlagCase{"ShowItemMenu", "ShowItemMenu('m', 'p', 'i', nil)", 4},
                    FlagCase{"ChangeImageItem", "ChangeImageItem('m', 'p', 'i', 'f', nil)", 5},
                    FlagCase{"SetNotifyWidget", "SetNotifyWidget('w', nil)", 2},
                    FlagCase{"ShowMessageHBox", "ShowMessageHBox(0, 's', 0, 1, nil)", 5},
                    FlagCase{"ShowMessageTBox", "ShowMessageTBox(0, 's', 't', nil, 1)", 4},
                    FlagCase{"ShowCursor", "ShowCursor(nil)", 1},
                    FlagCase{"CenterView", "CenterView(nil)", 1},
                    FlagCase{"PrintChapter", "PrintChapter(0, nil)", 2},
                    FlagCase{"PrintDatabase", "PrintDatabase(nil)", 1},
                    FlagCase{"SetGreyscale", "SetGreyscale(nil)", 1},
                    FlagCase{"TakableBehaviour", "TakableBehaviour('s', nil)", 2},
                    FlagCase{"ExaminableBehaviour", "ExaminableBehaviour('s', nil)", 2},
                    FlagCase{"ActionableBehaviour", "ActionableBehaviour('s', nil)", 2},
                    FlagCase{"TalkableBehaviour", "TalkableBehaviour('s', nil)", 2},
                    FlagCase{"SetMemoSelectionLinkTextItem",
                             "SetMemoSelectionLinkTextItem('l', nil)", 2},
                    FlagCase{"SetNotifyItem", "SetNotifyItem('i', nil, nil)", 3},
                    FlagCase{"SetNotifyZone", "SetNotifyZone('i', nil)", 2},
                    FlagCase{"SetVisibleItem", "SetVisibleItem('i', nil)", 2},
                    FlagCase{"SetVisibleItemCond", "SetVisibleItemCond('i', nil)", 2},
                    FlagCase{"EnableItem", "EnableItem('i', nil)", 2}),
    [](const testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

TEST_F(ScriptTest, OnlyPauseAnim3DTakesNilForItsFlag) {
  EXPECT_EQ(Run("PauseAnim3D('c', nil) PauseAnim3D('c', 1)"), 0) << Log();
  EXPECT_NE(Run("PauseAnim3D('c', 'x')"), 0);
  EXPECT_NE(Log().find("argument #2 is 'string'; 'bool' expected."), std::string::npos) << Log();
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
