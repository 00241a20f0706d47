/*
 * Registers small C++ functions as Lua globals through ScriptWrapper, then runs script chunks that
 * check how each argument and result kind converts, how one name registered with a chain of forms
 * picks a form, and which calls become script errors. BindingTest rebuilds the registrations for
 * each test on top of the host that ScriptTest opens. The value suites read back the global r, and
 * the error suites search the captured log. Only FakePlaySnd writes the g_ globals, and SetUp
 * zeroes g_Calls, so the error suite can prove that a refused PlaySnd never reached the C++ side.
 */
#include "script/script_binding.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "script_fixture.h"

namespace {

using scripttest::ScriptTest;

// Test functions of every argument and result kind; each call is counted.
int g_Calls = 0;
// Kept apart from g_Text because g_Text holds "" both for a nil text and for an empty one.
bool g_TextWasNull = false;
std::string g_Text;
int g_Integer = 0;

// Returns 0, so "r = PlaySnd('snd', 2)" leaves "0" in r.
int FakePlaySnd(const char* name, int repeat) {
  ++g_Calls;
  g_TextWasNull = name == nullptr;
  g_Text = name != nullptr ? name : "";
  g_Integer = repeat;
  return 0;
}
// The value cases give "1" for 2 and "0" for both 0 and nil, and a comparison that holds counts as
// true.
bool Truth(ScriptBool flag) { return flag.m_Value; }
// A null pointer reads back as "(null)", and a number passed for the text arrives already written
// as text, such as "0.3333333333333333" for 1/3.
std::string Echo(const char* text) { return text != nullptr ? text : "(null)"; }
// Copies the view into a std::string, so the ScriptText path can be compared with the const char*
// path of Echo.
std::string EchoWhole(ScriptText text) { return std::string(text.View()); }
// A null const char* result reaches the script as nil.
const char* NullText() { return nullptr; }
// nullopt becomes nil, so MaybeText(0) == nil gives 1 and the case reads "one1".
std::optional<std::string> MaybeText(int n) {
  if (n == 0) return std::nullopt;
  return "one";
}
}  // namespace

// The script layer knows these user types by name only; the test gives them bodies of its own.
// A pushed value marks its object, so the objects are real; they live as long as the program.
class CItem : public CRetirable {};
// A second user type distinct from CItem, so WrongUserType can pass an item where a menu is
// expected.
class CMenu : public CRetirable {};

namespace {

// ItemFor, MakeMenu, TakeMenu and TakeAny compare against these exact pointers, which checks that
// a pointer survives the trip through the script unchanged.
CItem* const g_Item = new CItem;
CMenu* const g_Menu = new CMenu;

// A nonzero n gives the item, and 0 gives a null pointer, which the script sees as nil.
CItem* ItemFor(int n) { return n != 0 ? g_Item : nullptr; }
CMenu* MakeMenu() { return g_Menu; }
// Gives 1 only for the very menu; nil arrives as a null pointer, so "TakeMenu(MakeMenu()) ..
// TakeMenu(nil)" is "10".
int TakeMenu(CMenu* menu) { return menu == g_Menu ? 1 : 0; }
// Takes a user value of any type and compares its m_Pointer; a plain number is refused with a
// 'userdata' expected error.
int TakeAny(ScriptUserValue value) { return value.m_Pointer == g_Menu ? 1 : 0; }
Vector3D MakeVector(float x, float y, float z) { return {x, y, z}; }
// A null argument gives -1. A new quaternion is 0,0,0,1, so after q.x = 2 the sum is 3 and the
// case reads "3-1".
float SumQuaternion(Quaternion3D* q) { return q == nullptr ? -1 : q->x + q->y + q->z + q->w; }
// The float parameter first rounds 0.1 to single precision, and the double result then shows that
// rounding as 0.20000000298023.
double Twice(float value) { return value * 2.0; }
// 2.7 becomes 2 and -2.7 becomes -2, so the concatenation reads "2-2".
int ToInt(int value) { return value; }
unsigned ToUnsigned(unsigned value) { return value; }
// The escaping exception is reported as "error in function 'Throws': boom" and never leaves the
// wrapper as a C++ exception.
int Throws() { throw std::runtime_error("boom"); }
// The three forms of "Over" answer 1, 2 and 3. In the last registration OverNoneAgain is tried
// first, so Over() gives 3 rather than 1, and Over('a', 1) falls through to OverTwo and gives 2.
int OverNone() { return 1; }
int OverTwo(const char*, int) { return 2; }
int OverNoneAgain() { return 3; }

class BindingTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // Reset after the base SetUp, so every test counts PlaySnd calls from zero.
    g_Calls = 0;
    const luaL_Reg functions[] = {
        {"PlaySnd", &ScriptWrapper<"PlaySnd", &FakePlaySnd>},
        {"Truth", &ScriptWrapper<"Truth", &Truth>},
        {"Echo", &ScriptWrapper<"Echo", &Echo>},
        {"EchoWhole", &ScriptWrapper<"EchoWhole", &EchoWhole>},
        {"NullText", &ScriptWrapper<"NullText", &NullText>},
        {"MaybeText", &ScriptWrapper<"MaybeText", &MaybeText>},
        {"ItemFor", &ScriptWrapper<"ItemFor", &ItemFor>},
        {"MakeMenu", &ScriptWrapper<"MakeMenu", &MakeMenu>},
        {"TakeMenu", &ScriptWrapper<"TakeMenu", &TakeMenu>},
        {"TakeAny", &ScriptWrapper<"TakeAny", &TakeAny>},
        {"MakeVector", &ScriptWrapper<"MakeVector", &MakeVector>},
        {"SumQuaternion", &ScriptWrapper<"SumQuaternion", &SumQuaternion>},
        {"Twice", &ScriptWrapper<"Twice", &Twice>},
        {"ToInt", &ScriptWrapper<"ToInt", &ToInt>},
        {"ToUnsigned", &ScriptWrapper<"ToUnsigned", &ToUnsigned>},
        {"Throws", &ScriptWrapper<"Throws", &Throws>},
        // Registered three times, the way one name takes two forms.
        {"Over", &ScriptWrapper<"Over", &OverNone>},
        {"Over", &ScriptWrapper<"Over", &OverTwo, &ScriptWrapper<"Over", &OverNone>>},
        {"Over",
         &ScriptWrapper<"Over", &OverNoneAgain,
                        &ScriptWrapper<"Over", &OverTwo, &ScriptWrapper<"Over", &OverNone>>>},
    };
    // lua_register sets a global, so each later "Over" entry replaces the one before it; only the
    // last entry, with its whole fallback chain, stays callable.
    for (const luaL_Reg& f : functions) lua_register(L(), f.name, f.func);
  }
};

struct ValueCase {
  const char* name;
  // Each chunk runs in the shared state, and its answer is read back as text from the global r.
  const char* chunk;  // leaves its answer in r
  const char* result;
};

class BindingValues : public BindingTest, public testing::WithParamInterface<ValueCase> {};

// Run answers 0 on success; on failure the captured log is printed to show the script error.
TEST_P(BindingValues, ConvertArgumentsAndResults) {
  ASSERT_EQ(Run(GetParam().chunk), 0) << Log();
  EXPECT_EQ(Global("r"), GetParam().result);
}

// Each suite names its tests after ValueCase::name, so names must stay unique within a suite.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BindingValues,
    testing::Values(
        ValueCase{"TextAndInteger", "r = PlaySnd('snd', 2)", "0"},
        ValueCase{"NumericTextForANumber", "PlaySnd('a', '3') r = 1", "1"},
        ValueCase{"IntegersTruncateTowardZero", "r = ToInt(2.7) .. ToInt(-2.7)", "2-2"},
        ValueCase{"UnsignedClampsAtZero", "r = ToUnsigned(-1)", "0"},
        ValueCase{"FloatsRoundToSinglePrecision", "r = Twice(0.1)", "0.20000000298023"},
        ValueCase{"BoolOfNumbersAndNil",
                  "r = tostring(Truth(2) or 0) .. tostring(Truth(0) or 0) .. "
                  "tostring(Truth(nil) or 0)",
                  "100"},
        ValueCase{"ComparisonCountsAsATruth", "r = Truth(1 < 2) .. ToInt(1 < 2)", "11"},
        ValueCase{"NullTextIsNil", "r = NullText()", "nil"},
        ValueCase{"OptionalText", "r = MaybeText(1) .. tostring(MaybeText(0) == nil and 1 or 0)",
                  "one1"},
        ValueCase{"UserValueCarriesItsType", "r = tolua.type(ItemFor(1))", "CItem"},
        ValueCase{"NullUserValueIsNil", "r = ItemFor(0)", "nil"},
        ValueCase{"UserTypeArgument", "r = TakeMenu(MakeMenu()) .. TakeMenu(nil)", "10"},
        ValueCase{"AnyUserValue", "r = TakeAny(MakeMenu()) .. TakeAny(nil)", "10"},
        ValueCase{"VectorResultIsANewValue",
                  "local v = MakeVector(1, 2, 3)\nr = tolua.type(v) .. (v.x + v.y + v.z)",
                  "Vector3D6"},
        ValueCase{
            "QuaternionArgument",
            "local q = Quaternion3D:new()\nq.x = 2\nr = SumQuaternion(q) .. SumQuaternion(nil)",
            "3-1"},
        // The user types are told apart by their metatables, not by tags: their values answer
        // the userdata tag, and a script's first tag stays 8.
        ValueCase{"UserTypesTakeNoTags",
                  "r = newtag() .. ' ' .. tag(MakeMenu()) .. tag(Vector3D:new())", "8 00"},
        ValueCase{"OverloadWithoutArguments", "r = Over()", "3"},
        ValueCase{"OverloadWithItsArguments", "r = Over('a', 1)", "2"},
        // A number given for a text arrives as the 4.0 state writes it (its 16 digits), each
        // answer the real 4.0's.
        ValueCase{"NumbersForTextsAreWrittenAs40WritesThem",
                  "r = Echo(1/3) .. '|' .. Echo(1e15) .. '|' .. Echo(123456789012345) .. '|' .. "
                  "Echo(-2.5) .. '|' .. Echo(2^53) .. '|' .. Echo(1e100) .. '|' .. Echo(0.1) .. "
                  "'|' .. Echo(12) .. '|' .. Echo(1e-5)",
                  "0.3333333333333333|1000000000000000|123456789012345|-2.5|9007199254740992|"
                  "1e+100|0.1|12|1e-05"},
        ValueCase{"NumbersForTextsKeptWhole", "r = EchoWhole(1/3) .. '|' .. EchoWhole(1e15)",
                  "0.3333333333333333|1000000000000000"}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// Exercises the Vector3D and Quaternion3D classes themselves: default values, field writes and
// reads, and a new object made after a delete.
INSTANTIATE_TEST_SUITE_P(
    Classes, BindingValues,
    testing::Values(
        ValueCase{"FieldRoundTrip", "local v = Vector3D:new()\nv.x = 1.5\nr = v.x", "1.5"},
        ValueCase{"NewVectorIsZero", "local v = Vector3D:new()\nr = v.x .. v.y .. v.z", "000"},
        ValueCase{"NewQuaternionIsTheIdentity",
                  "local q = Quaternion3D:new()\nr = q.x .. q.y .. q.z .. q.w", "0001"},
        ValueCase{"QuaternionW", "local q = Quaternion3D:new()\nq.w = 0.5\nr = q.w", "0.5"},
        ValueCase{
            "NewAfterDeleteIsUsable",
            "local a = Vector3D:new()\na:delete()\nlocal b = Vector3D:new()\nb.y = 2\nr = b.y",
            "2"}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

struct ErrorCase {
  const char* name;
  const char* chunk;
  // Matched as a substring of the log, so a case may give only the distinctive part of the
  // message.
  const char* message;
};

class BindingErrors : public BindingTest, public testing::WithParamInterface<ErrorCase> {};

// Every case must fail the run, write the LUA ERROR header and contain its message, while g_Calls
// stays 0, so that no refused PlaySnd reached FakePlaySnd.
TEST_P(BindingErrors, RaiseAScriptErrorWithoutCallingTheEngine) {
  EXPECT_NE(Run(GetParam().chunk), 0);
  EXPECT_NE(Log().find(std::string("\n/** LUA ERROR\n")), std::string::npos);
  EXPECT_NE(Log().find(GetParam().message), std::string::npos) << Log();
  EXPECT_EQ(g_Calls, 0);
}

// A surplus argument is reported against '[no object]', the expectation after the last parameter,
// and a failed comparison arrives as nil.
INSTANTIATE_TEST_SUITE_P(
    Arguments, BindingErrors,
    testing::Values(
        ErrorCase{"SurplusArgument", "PlaySnd('a', 1, 2)",
                  "error in function 'PlaySnd'.\n     argument #3 is 'number'; '[no object]' "
                  "expected.\n"},
        ErrorCase{
            "TableForANumber", "PlaySnd('a', {})",
            "error in function 'PlaySnd'.\n     argument #2 is 'table'; 'number' expected.\n"},
        ErrorCase{"MissingArgument", "PlaySnd('a')",
                  "argument #2 is '[no object]'; 'number' expected."},
        ErrorCase{"NilForANumber", "PlaySnd('a', nil)", "argument #2 is 'nil'; 'number' expected."},
        ErrorCase{"FailedComparisonForANumber", "PlaySnd('a', 1 > 2)",
                  "argument #2 is 'nil'; 'number' expected."},
        ErrorCase{"TextForABool", "Truth('x')", "argument #1 is 'string'; 'bool' expected."},
        ErrorCase{"WrongUserType", "TakeMenu(ItemFor(1))",
                  "argument #1 is 'CItem'; 'CMenu' expected."},
        ErrorCase{"NumberForAUserValue", "TakeAny(1)",
                  "argument #1 is 'number'; 'userdata' expected."},
        ErrorCase{
            "NoOverloadFits", "Over(1)",
            "error in function 'Over'.\n     argument #1 is 'number'; '[no object]' expected."},
        ErrorCase{"EngineException", "Throws()", "error in function 'Throws': boom"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// A deleted object refuses both field access and a second delete, and the class's delete refuses
// an object of the other class.
INSTANTIATE_TEST_SUITE_P(
    Classes, BindingErrors,
    testing::Values(
        ErrorCase{"TextIntoAField", "local v = Vector3D:new()\nv.x = 'a'",
                  "invalid type in variable assignment.\n     value is 'string'; 'number' "
                  "expected.\n"},
        ErrorCase{"NewWithAnArgument", "Vector3D:new(1)", "error in function 'new'."},
        ErrorCase{"FieldAfterDelete", "local v = Vector3D:new()\nv:delete()\nr = v.x",
                  "invalid 'self' in accessing variable 'x'"},
        ErrorCase{"WAfterDelete", "local q = Quaternion3D:new()\nq:delete()\nq.w = 1",
                  "invalid 'self' in accessing variable 'w'"},
        ErrorCase{"DeleteTwice", "local v = Vector3D:new()\nv:delete()\nv:delete()",
                  "invalid 'self' in function 'delete'"},
        ErrorCase{"DeleteWithAnArgument", "Vector3D:new():delete(1)",
                  "error in function 'delete'."},
        ErrorCase{"DeleteOfTheOtherClass", "Vector3D.delete(Quaternion3D:new())",
                  "argument #1 is 'Quaternion3D'; 'Vector3D' expected."}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// A nil text reaches the C++ side as a null pointer, and the numeric string '4' converts to the
// integer 4.
TEST_F(BindingTest, ANilTextReachesTheEngineAsNull) {
  ASSERT_EQ(Run("PlaySnd(nil, '4')"), 0);
  EXPECT_EQ(g_Calls, 1);
  EXPECT_TRUE(g_TextWasNull);
  EXPECT_EQ(g_Integer, 4);
  ASSERT_EQ(Run("PlaySnd(12, 1)"), 0);  // a number for a text arrives as its text
  EXPECT_EQ(g_Text, "12");
}

}  // namespace
