/*
 * Tests the script object and its host: a script file is loaded under a table named after the
 * file, the table gets "this" before Initialize, an owner's end is passed on to its scripts, and
 * each handler's return value becomes a yes or no answer. SetUp registers two free functions in
 * the host's state. Both read globals that a test sets first: HasExpectedOwner reads
 * g_ExpectedOwner, and EndScript reads g_ObjectHost and g_Ending. Each test loads its text through
 * Load or LoadFile, which write the file and hand it to the host under a fresh handle. The test
 * then calls the host's entries and reads the log and Lua globals back.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "framework/retire.h"
#include "script/script.h"
#include "script/script_binding.h"
#include "script_fixture.h"
#include "support/count_allocations.h"

namespace {

using scripttest::ScriptTest;

// A test function: whether a script object carries the expected owner value.
struct Owner : CRetirable {};
// A test sets this before a script asks. A script whose owner was cleared has a null owner, which
// never equals a set pointer, so it answers false.
const CRetirable* g_ExpectedOwner = nullptr;
// The null check covers a call with no script behind it. The test that ends its script while the
// table is read expects nil from this function.
bool HasExpectedOwner(CScript* script) {
  return script != nullptr && script->GetOwner() == g_ExpectedOwner;
}

// A test function: ends the script under g_Ending, as closing its page would.
CScriptManager* g_ObjectHost = nullptr;
// The handle that EndScript destroys. A test sets it from Load's result before the script can call
// EndScript; it is -1 until then.
int g_Ending = -1;
// A Lua C function that takes no arguments and leaves no results. It destroys a script from inside
// a running Lua call, so a test can watch the host lose the script it is serving in the middle of
// that call.
int EndScript(lua_State*) {
  g_ObjectHost->DestroyScript(g_Ending);
  return 0;
}

class ScriptObjectTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // The wrapper instantiated for HasExpectedOwner is registered under the same global name that
    // the scripts call.
    lua_register(L(), "HasExpectedOwner", (&ScriptWrapper<"HasExpectedOwner", &HasExpectedOwner>));
    // EndScript cannot reach the fixture, so the host is kept in a global. Each SetUp sets it
    // again, because gtest builds a new fixture for every test.
    g_ObjectHost = &Host();
    lua_register(L(), "EndScript", EndScript);
  }

  // Loads "scp/Test.scp" (table TEST) under a new handle; -1 when refused.
  int Load(const std::string& text, CRetirable* owner = nullptr) {
    return LoadFile("scp/Test.scp", text, owner);
  }
  int LoadFile(const std::string& file, const std::string& text, CRetirable* owner = nullptr) {
    // Every load gets a fresh handle, so several scripts in one test never collide. On a refused
    // load the handle is dropped and -1 is answered, which the tests check with ASSERT_GE or
    // ASSERT_NE.
    const int handle = CScriptManager::NewHandle();
    const std::string path = WriteScript(file, text);
    return Host().CreateScript(owner, handle, path.c_str()) ? handle : -1;
  }
};

// The name is the text after the last slash or backslash. The extension is dropped only when some
// name would remain: "AB" is too short to hold one, and dropping four characters from "ABCD" would
// leave nothing, so both stay whole.
TEST(ScriptTableName, AfterTheLastSeparatorWithoutTheExtension) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"SCP\\BUILDMENU.SCP", "BUILDMENU"},
      {"SCP/MAINMENU.SCP", "MAINMENU"},
      {"INTERFACE.SCP", "INTERFACE"},
      {"SCP\\AB", "AB"},      // shorter than an extension: kept whole
      {"SCP\\ABCD", "ABCD"},  // nothing would be left
      {"SCP\\", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CScript::TableName(c.path), c.name) << c.path;
  const std::string longName(400, 'N');
  // A 400-character name comes back whole, so the name has no fixed length limit.
  EXPECT_EQ(CScript::TableName("SCP\\" + longName + ".SCP"), longName);
}

// After reading the file, Create notes which handler fields the table holds. Any non-nil field
// counts as present, so the number 0 under WidgetNotify counts too.
TEST_F(ScriptObjectTest, LoadsOnceAndFindsItsHandlers) {
  const std::string path =
      WriteScript("scp/Test.scp",
                  "TEST = {ZoneClicNotify = function() end, SpriteNotify = 1,\n"
                  "        WidgetNotify = 0}");
  // The script object is built directly on the fixture's state, outside the host, so Create runs
  // without a handle.
  CScript script(L());
  ASSERT_TRUE(script.Create(nullptr, path.c_str()));
  EXPECT_EQ(script.GetName(), "TEST");
  EXPECT_TRUE(script.HasHandler(CScript::kZoneClicNotify));
  EXPECT_TRUE(script.HasHandler(CScript::kSpriteNotify));  // any value but nil
  EXPECT_TRUE(script.HasHandler(CScript::kWidgetNotify));
  EXPECT_FALSE(script.HasHandler(CScript::kSoundNotify));
  EXPECT_FALSE(script.HasHandler(CScript::kActionNotify));
  EXPECT_FALSE(script.Create(nullptr, path.c_str()));  // a script object loads once
  CScript empty(L());
  // An empty path is refused.
  EXPECT_FALSE(empty.Create(nullptr, ""));
}

// A script whose load refused its empty path has no name: its deletion still runs the text
// ".UnInitialize()", which fails as any script error, logged and handed to _ERRORMESSAGE.
TEST_F(ScriptObjectTest, DestroyingAScriptThatNeverLoadedRunsItsUnInitializeText) {
  // _ERRORMESSAGE is defined first, so the global "handed" proves the error reached the script's
  // own handler and not only the log.
  ASSERT_EQ(Run("function _ERRORMESSAGE(m) handed = m end"), 0);
  CScript empty(L());
  ASSERT_FALSE(empty.Create(nullptr, ""));
  EXPECT_FALSE(empty.Destroy());
  EXPECT_NE(Log().find("LUA ERROR"), std::string::npos) << Log();
  EXPECT_NE(Global("handed"), "nil");
}

// Initialize reads TEST.this when it runs, so "kind" records whatever the host stored there by
// that time.
TEST_F(ScriptObjectTest, ThisIsSetBeforeInitialize) {
  Owner owner;
  g_ExpectedOwner = &owner;
  const int handle = Load(
      "TEST = {}\nfunction TEST.Initialize()\n"
      "  kind = tolua.type(%TEST.this)\n  owner = HasExpectedOwner(%TEST.this)\nend",
      &owner);
  ASSERT_GE(handle, 0);
  // Loading alone runs no Initialize, so the global is still unset.
  EXPECT_EQ(Global("kind"), "nil");
  ASSERT_TRUE(Host().InitializeScript(handle)) << Log();
  EXPECT_EQ(Global("kind"), "CScript");
  // HasExpectedOwner's true reaches the script as the number 1, which Global shows as "1".
  EXPECT_EQ(Global("owner"), "1");
}

// The host's raw write of "this" reaches a table whose tag routes every access through its
// methods as rawset would: its "gettable" method still answers every read.
TEST_F(ScriptObjectTest, ThisIsSetRawInATableWithAccessMethods) {
  // The gettable method answers the key 'this' with a fixed string, so "seen" proves that reads go
  // through the method. rawget shows that the host still stored the CScript under the raw key.
  const int handle = Load(
      "T = newtag()\n"
      "settagmethod(T, 'gettable', function(t, k)\n"
      "  if k == 'this' then return 'through the method' end\n  return rawget(t, k)\nend)\n"
      "TEST = settag({}, T)\nfunction TEST.Initialize()\n"
      "  seen = %TEST.this\n  kind = tolua.type(rawget(%TEST, 'this'))\nend");
  ASSERT_GE(handle, 0) << Log();
  ASSERT_TRUE(Host().InitializeScript(handle)) << Log();
  EXPECT_EQ(Global("seen"), "through the method");
  EXPECT_EQ(Global("kind"), "CScript");
}

// The host reads the script's table to give it "this": a getglobal method of the table's tag,
// armed once the script loaded, that ends the script there leaves no value of it behind, and its
// "Initialize" does not run. A value written after the end would outlive the script's memory.
TEST_F(ScriptObjectTest, AScriptEndedWhileItsTableIsReadGetsNoThis) {
  Owner owner;
  g_ExpectedOwner = &owner;
  // The getglobal method fires on every read of a global, and the load itself reads globals, so
  // Armed holds it back. Once the test sets Armed, the next global read, which is the host's read
  // of TEST, ends the script.
  g_Ending = Load(
      "T = newtag()\nTEST = settag({}, T)\n"
      "function TEST.Initialize() initialised = 1 end\n"
      "function TEST.UnInitialize() ended = 1 end\n"
      "settagmethod(T, 'getglobal', function(n, v)\n"
      "  if Armed == 1 then Armed = 0 EndScript() end\n  return v\nend)\n",
      &owner);
  ASSERT_GE(g_Ending, 0) << Log();
  ASSERT_EQ(Run("Armed = 1"), 0);
  // InitializeScript answers false because the script it serves is gone. The destroy ran
  // UnInitialize, so "ended" is 1, but Initialize never ran.
  EXPECT_FALSE(Host().InitializeScript(g_Ending));
  EXPECT_EQ(Global("ended"), "1");
  EXPECT_EQ(Global("initialised"), "nil");
  EXPECT_EQ(Host().FindScript(g_Ending), nullptr);
  // After FreeRetired the ended script's memory is released. rawget must then find no CScript
  // under this, and HasExpectedOwner returns nil.
  FreeRetired();
  ASSERT_EQ(Run("kind = tolua.type(rawget(TEST, 'this')) owned = HasExpectedOwner(TEST.this)"), 0)
      << Log();
  EXPECT_EQ(Global("kind"), "nil");
  EXPECT_EQ(Global("owned"), "nil");  // no script to ask
}

// An owner's end is told to its own scripts alone, in every open host: both of an owner's scripts
// forget it, another owner's script keeps its own until that owner ends too, and a script ended
// before its owner is no matter.
TEST_F(ScriptObjectTest, AnOwnersEndIsToldToItsOwnScriptsAloneInEveryHost) {
  // The owners are allocated with new and never deleted here. They go to Retire, and FreeRetired
  // releases them at the end.
  auto* first = new Owner();
  auto* second = new Owner();
  // A second host holds script E, owned by first. The test destroys this host by hand before it
  // ends.
  CScriptManager other;
  ASSERT_TRUE(other.Create(nullptr));
  const int a = LoadFile("scp/A.scp", "A = {}", first);
  const int b = LoadFile("scp/B.scp", "B = {}", first);
  const int c = LoadFile("scp/C.scp", "C = {}", second);
  const int ended = LoadFile("scp/D.scp", "D = {}", first);
  const int elsewhere = CScriptManager::NewHandle();
  ASSERT_TRUE(other.CreateScript(first, elsewhere, WriteScript("scp/E.scp", "E = {}").c_str()));
  ASSERT_TRUE(a != -1 && b != -1 && c != -1 && ended != -1);
  // D is destroyed before its owner retires, so retiring first must skip a script that no longer
  // exists.
  ASSERT_TRUE(Host().DestroyScript(ended));
  // Retiring first clears the owner of A, B and E, in both hosts, while C keeps second.
  Retire(first);
  EXPECT_EQ(Host().FindScript(a)->GetOwner(), nullptr);
  EXPECT_EQ(Host().FindScript(b)->GetOwner(), nullptr);
  EXPECT_EQ(Host().FindScript(c)->GetOwner(), second);
  EXPECT_EQ(other.FindScript(elsewhere)->GetOwner(), nullptr);
  // F is loaded after first has retired, so second's retirement must reach scripts created at any
  // time.
  const int later = LoadFile("scp/F.scp", "F = {}", second);
  ASSERT_NE(later, -1);
  Retire(second);
  EXPECT_EQ(Host().FindScript(c)->GetOwner(), nullptr);
  EXPECT_EQ(Host().FindScript(later)->GetOwner(), nullptr);
  FreeRetired();
  other.Destroy();
}

TEST_F(ScriptObjectTest, InitializeAndUnInitializeAnswerWhetherTheyRan) {
  const int handle = Load("TEST = {}\nfunction TEST.UnInitialize() error('no') end");
  ASSERT_GE(handle, 0);
  // UnInitialize exists but raises an error, so it answers false as well.
  EXPECT_FALSE(Host().InitializeScript(handle));  // no Initialize: a logged script error
  EXPECT_NE(Log().find("\n/** LUA ERROR\n"), std::string::npos);
  EXPECT_FALSE(Host().UnInitializeScript(handle));
}

// What each answering handler makes of its table.
struct AnswerCase {
  const char* name;
  const char* table;  // the file: defines TEST
  // Selects the host entry the case calls: ScriptUpdate, ZoneClicNotifyScript or
  // ActionNotifyScript.
  enum Handler { kUpdate, kZone, kAction } handler;
  // The bool the entry must return.
  bool answer;
  // Whether a "LUA ERROR" block must appear in the log after the call.
  bool logsError;
  const char* afterLoad = nullptr;  // run once the file is loaded
};

class HandlerAnswers : public ScriptObjectTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(HandlerAnswers, FollowTheTruthRules) {
  const AnswerCase& c = GetParam();
  const int handle = Load(c.table);
  ASSERT_GE(handle, 0) << Log();
  if (c.afterLoad != nullptr) {
    ASSERT_EQ(Run(c.afterLoad), 0);
  }
  // Load and afterLoad may write to the log. Clearing it here makes logsError describe the handler
  // call alone.
  m_Debugger.clear();
  bool answer = false;
  switch (c.handler) {
    case AnswerCase::kUpdate:
      answer = Host().ScriptUpdate(handle, 40);
      break;
    case AnswerCase::kZone:
      answer = Host().ZoneClicNotifyScript(handle, "zone", true, true);
      break;
    case AnswerCase::kAction:
      answer = Host().ActionNotifyScript(handle, "n", "e", 0, 0);
      break;
  }
  EXPECT_EQ(answer, c.answer);
  EXPECT_EQ(Log().find("\n/** LUA ERROR\n") != std::string::npos, c.logsError) << Log();
}

// For Update, a missing field or a field that is not a function answers true. A called function
// answers true for a non-zero number, numeric text or a true comparison such as 40 > 10. It
// answers false for nothing, 0, nil, other text, a failed comparison or an error. With TEST
// replaced by 5, the lookup throws; the throw is logged and answered true.
INSTANTIATE_TEST_SUITE_P(
    Update, HandlerAnswers,
    testing::Values(
        AnswerCase{"NoFunction", "TEST = {}", AnswerCase::kUpdate, true, false},
        AnswerCase{"FieldIsNoFunction", "TEST = {Update = 'x'}", AnswerCase::kUpdate, true, false},
        AnswerCase{"ReturnsNothing", "TEST = {Update = function() end}", AnswerCase::kUpdate, false,
                   false},
        AnswerCase{"ReturnsOne", "TEST = {Update = function() return 1 end}", AnswerCase::kUpdate,
                   true, false},
        AnswerCase{"ReturnsZero", "TEST = {Update = function() return 0 end}", AnswerCase::kUpdate,
                   false, false},
        AnswerCase{"ReturnsNumericText", "TEST = {Update = function() return '2' end}",
                   AnswerCase::kUpdate, true, false},
        AnswerCase{"ReturnsOtherText", "TEST = {Update = function() return 'yes' end}",
                   AnswerCase::kUpdate, false, false},
        AnswerCase{"ReturnsAComparison", "TEST = {Update = function(ms) return ms > 10 end}",
                   AnswerCase::kUpdate, true, false},
        AnswerCase{"ReturnsAFailedComparison", "TEST = {Update = function(ms) return ms < 10 end}",
                   AnswerCase::kUpdate, false, false},
        AnswerCase{"ReturnsNil", "TEST = {Update = function() return nil end}", AnswerCase::kUpdate,
                   false, false},
        AnswerCase{"RaisesAnError", "TEST = {Update = function() error('u') return 1 end}",
                   AnswerCase::kUpdate, false, true},
        // Indexing a global that is no table throws past the protected call.
        AnswerCase{"CatchesAnException", "TEST = {}", AnswerCase::kUpdate, true, true, "TEST = 5"}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// ZoneClicNotify follows the same rules as Update in every case listed: an absent field or a field
// that is not a function answers true, and so does 'zone' == 'zone'. Nothing, 0 or an error
// answers false.
INSTANTIATE_TEST_SUITE_P(
    ZoneClicNotify, HandlerAnswers,
    testing::Values(AnswerCase{"NoField", "TEST = {}", AnswerCase::kZone, true, false},
                    AnswerCase{"ReturnsNothing", "TEST = {ZoneClicNotify = function() end}",
                               AnswerCase::kZone, false, false},
                    AnswerCase{"ReturnsOne", "TEST = {ZoneClicNotify = function() return 1 end}",
                               AnswerCase::kZone, true, false},
                    AnswerCase{"FieldIsNoFunction", "TEST = {ZoneClicNotify = 1}",
                               AnswerCase::kZone, true, false},
                    AnswerCase{"ReturnsZero", "TEST = {ZoneClicNotify = function() return 0 end}",
                               AnswerCase::kZone, false, false},
                    AnswerCase{"ReturnsAComparison",
                               "TEST = {ZoneClicNotify = function(z) return z == 'zone' end}",
                               AnswerCase::kZone, true, false},
                    AnswerCase{"RaisesAnError",
                               "TEST = {ZoneClicNotify = function() error('z') end}",
                               AnswerCase::kZone, false, true},
                    AnswerCase{"CatchesAnException", "TEST = {ZoneClicNotify = 1}",
                               AnswerCase::kZone, true, true, "TEST = 5"}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// ActionNotify answers false only when the result reads as zero: the number 0, or text such as '0'
// or ' 0.0 '. It answers true for nothing, nil, a failed comparison, other numbers, other text, an
// error, or no field at all. A field that is present but is not a function answers false, and so
// does a caught exception.
INSTANTIATE_TEST_SUITE_P(
    ActionNotify, HandlerAnswers,
    testing::Values(
        AnswerCase{"NoField", "TEST = {}", AnswerCase::kAction, true, false},
        AnswerCase{"ReturnsNothing", "TEST = {ActionNotify = function() end}", AnswerCase::kAction,
                   true, false},
        AnswerCase{"ReturnsZero", "TEST = {ActionNotify = function() return 0 end}",
                   AnswerCase::kAction, false, false},
        AnswerCase{"ReturnsZeroText", "TEST = {ActionNotify = function() return '0' end}",
                   AnswerCase::kAction, false, false},
        AnswerCase{"ReturnsText", "TEST = {ActionNotify = function() return 'done' end}",
                   AnswerCase::kAction, true, false},
        AnswerCase{"FieldIsNoFunction", "TEST = {ActionNotify = {}}", AnswerCase::kAction, false,
                   false},
        AnswerCase{"ReturnsNil", "TEST = {ActionNotify = function() return nil end}",
                   AnswerCase::kAction, true, false},
        AnswerCase{"ReturnsAFailedComparison",
                   "TEST = {ActionNotify = function() return 1 > 2 end}", AnswerCase::kAction, true,
                   false},
        AnswerCase{"ReturnsAnotherNumber", "TEST = {ActionNotify = function() return 2 end}",
                   AnswerCase::kAction, true, false},
        AnswerCase{"ReturnsZeroWrittenOtherwise",
                   "TEST = {ActionNotify = function() return ' 0.0 ' end}", AnswerCase::kAction,
                   false, false},
        AnswerCase{"RaisesAnError", "TEST = {ActionNotify = function() error('a') end}",
                   AnswerCase::kAction, true, true},
        AnswerCase{"CatchesAnException", "TEST = {ActionNotify = 1}", AnswerCase::kAction, false,
                   true, "TEST = 5"}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(ScriptObjectTest, HandlersReceiveTheirArguments) {
  const int handle = Load(
      "TEST = {}\n"
      "function TEST.Update(ms) got = 'U' .. ms end\n"
      "function TEST.ZoneClicNotify(zone, a, b) got = got .. ' Z' .. zone .. a .. b return 1 end\n"
      "function TEST.SoundNotify(s, a, b, v) got = got .. ' S' .. s .. a .. b .. v end\n"
      "function TEST.SpriteAnimNotify(s, n, a, b, c) got = got .. ' A' .. s .. n .. a .. b .. c "
      "end\n"
      "function TEST.SpriteNotify(s, a, b) got = got .. ' P' .. s .. a .. b end\n"
      "function TEST.ActionNotify(n, e, v, c)\n"
      "  got = got .. ' N' .. n .. e .. type(v) .. c\n  value = v\nend\n"
      "function TEST.WidgetNotify(w, e, i, arg) got = got .. ' W' .. w .. e .. '[' .. i .. ']' .. "
      "arg end");
  ASSERT_GE(handle, 0);
  // 4000000000 is beyond a signed 32-bit int, yet it arrives as U4000000000, so the full unsigned
  // value reaches the script.
  Host().ScriptUpdate(handle, 4000000000u);
  // Bools arrive as 1 and 0, which gives "door10".
  Host().ZoneClicNotifyScript(handle, "door", true, false);
  // 300 is 256 + 44, so after the flags 0 and 1 the script sees 44, which gives "Ssnd0144".
  Host().SoundNotifyScript(handle, "snd", false, true, 300);  // only the low 8 bits
  Host().SpriteAnimNotifyScript(handle, "spr", "walk", true, false, true);
  Host().SpriteNotifyScript(handle, "spr", false, false);
  // 0x1234 reaches the script as a userdata holding that pointer. That explains "userdata" in
  // "got" and the lua_touserdata check below.
  Host().ActionNotifyScript(handle, "item", "Clic", 0x1234, 7);
  // The null third argument must reach the script as an empty string, because concatenating nil
  // would fail. That is why the brackets hold nothing: "[]".
  Host().WidgetNotifyScript(handle, "Root", "Over", nullptr, "x");
  EXPECT_EQ(Global("got"),
            "U4000000000 Zdoor10 Ssnd0144 Asprwalk101 Pspr00 NitemClicuserdata7 WRootOver[]x");
  lua_getglobal(L(), "value");
  EXPECT_EQ(lua_touserdata(L(), -1), reinterpret_cast<void*>(0x1234));
  lua_pop(L(), 1);
}

TEST_F(ScriptObjectTest, WidgetNotifyFieldThatIsNoFunctionIsLogged) {
  // A text field cannot be called, so the entry logs a message naming the table TEST and the
  // function it cannot find.
  const int handle = Load("TEST = {WidgetNotify = 'oops'}");
  ASSERT_GE(handle, 0);
  Host().WidgetNotifyScript(handle, "w", "e", "i", "a");
  EXPECT_NE(
      Log().find("Erreur dans CScript::WidgetNotify() : script TEST, fonction introuvable !\n"),
      std::string::npos)
      << Log();
}

// The log and the script's _ERRORMESSAGE get the same message, as the script engine words it:
// no "chunk:line:" before it.
TEST_F(ScriptObjectTest, AHandlerErrorIsLoggedAsItsMessageAlone) {
  // The log is compared whole, so any chunk name or "line:" prefix in front of the message would
  // break the match. _ERRORMESSAGE must receive the same text.
  struct Case {
    const char* body;
    const char* message;
  } const cases[] = {
      {"  local t = nil\n  return t.x\n", "attempt to index local `t' (a nil value)"},
      {"  error('broken')\n", "broken"},
      {"  missing()\n", "attempt to call global `missing' (a nil value)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const int handle = Load(std::string("TEST = {}\n\nfunction TEST.Update()\n") + c.body +
                            "end\n_ERRORMESSAGE = function(m) handed = m end");
    ASSERT_GE(handle, 0);
    m_Debugger.clear();
    EXPECT_FALSE(Host().ScriptUpdate(handle, 1));
    EXPECT_EQ(Log(), std::string("\n/** LUA ERROR\n") + c.message + "\n");
    EXPECT_EQ(Global("handed"), c.message);
    // A handler error leaves the script registered, so the next frame can call it again.
    EXPECT_NE(Host().FindScript(handle), nullptr);  // the script stays loaded
  }
}

TEST_F(ScriptObjectTest, AFileWithoutItsTableLoadsAndItsCallsFailInTheirGuards) {
  // The file defines no TEST. It still loads, but it has no handlers, and every later call hits
  // the missing table.
  const int handle = Load("other = 1");
  ASSERT_GE(handle, 0) << Log();
  CScript* script = Host().FindScript(handle);
  for (int h = 0; h < CScript::kHandlerCount; ++h)
    EXPECT_FALSE(script->HasHandler(CScript::Handler(h)));

  m_Debugger.clear();
  EXPECT_FALSE(Host().InitializeScript(handle));
  EXPECT_NE(Log().find("\n/** LUA ERROR\n"), std::string::npos);
  EXPECT_NE(
      Log().find("Erreur ( CScript \\ Destroy ) : L'execution d'une fonction du script TEST a "
                 "rencontrée une erreur !\n"),
      std::string::npos)
      << Log();

  m_Debugger.clear();
  EXPECT_TRUE(Host().ScriptUpdate(handle, 1));  // after a caught exception
  EXPECT_NE(
      Log().find("Erreur dans CScript::Update() : l'exécution d'une fonction du script TEST a "
                 "rencontré une erreur !\n"),
      std::string::npos)
      << Log();
  EXPECT_TRUE(Host().ZoneClicNotifyScript(handle, "z", true, true));  // no flag: accepted
}

// TEST = 5 cannot be indexed for its handlers, so Create fails and Load answers -1. A missing
// TEST, by contrast, loads.
TEST_F(ScriptObjectTest, AGlobalThatCannotBeIndexedFailsTheLoad) {
  m_Debugger.clear();
  EXPECT_EQ(Load("TEST = 5"), -1);
  EXPECT_NE(Log().find("Erreur ( CScript \\ Create ) : L'execution du script "), std::string::npos)
      << Log();
}

// Handlers are looked up by name on each call rather than kept from the load. Replacing TEST
// changes Update's answer, and removing TEST turns the lookup into a caught exception.
TEST_F(ScriptObjectTest, HandlersRunAgainAfterTheTableIsReplaced) {
  const int handle = Load("TEST = {Update = function() return 0 end}");
  ASSERT_GE(handle, 0);
  EXPECT_FALSE(Host().ScriptUpdate(handle, 1));
  ASSERT_EQ(Run("TEST = {Update = function() return 1 end}"), 0);
  EXPECT_TRUE(Host().ScriptUpdate(handle, 1));
  ASSERT_EQ(Run("TEST = nil"), 0);
  m_Debugger.clear();
  EXPECT_TRUE(Host().ScriptUpdate(handle, 1));  // a caught exception answers true
  EXPECT_NE(Log().find("Erreur dans CScript::Update()"), std::string::npos);
}

// These four entries return no answer, so their errors only reach the log. The loop checks that
// each message follows an ERROR line, and the script must stay registered.
TEST_F(ScriptObjectTest, HandlersWithoutAnAnswerSurviveTheirErrors) {
  const int handle = Load(
      "TEST = {}\n"
      "function TEST.SoundNotify() error('sound') end\n"
      "function TEST.SpriteAnimNotify() error('anim') end\n"
      "function TEST.SpriteNotify() error('sprite') end\n"
      "function TEST.WidgetNotify() error('widget') end");
  ASSERT_GE(handle, 0);
  Host().SoundNotifyScript(handle, "s", true, true, 1);
  Host().SpriteAnimNotifyScript(handle, "s", "a", true, true, true);
  Host().SpriteNotifyScript(handle, "s", true, true);
  Host().WidgetNotifyScript(handle, "w", "e", nullptr, nullptr);
  for (const char* message : {"ERROR\nsound", "ERROR\nanim", "ERROR\nsprite", "ERROR\nwidget"}) {
    EXPECT_NE(Log().find(message), std::string::npos) << message << " in " << Log();
  }
  EXPECT_NE(Host().FindScript(handle), nullptr);
}

// An entry that left one slot behind would grow the stack by one every frame.
TEST_F(ScriptObjectTest, EveryEntryLeavesTheStackAsItFoundIt) {
  // The height is taken first. Every later step must leave the stack at this height: the file
  // returns two values, every handler returns three, and the two Run calls fail.
  const int top = lua_gettop(L());
  const int handle = Load(
      "TEST = {}\n"
      "for _, h in {'Initialize', 'Update', 'ZoneClicNotify', 'SoundNotify', 'SpriteAnimNotify',\n"
      "             'SpriteNotify', 'ActionNotify', 'WidgetNotify', 'UnInitialize'} do\n"
      "  TEST[h] = function() return 1, 2, 3 end\nend\n"
      "return 5, 6");
  ASSERT_GE(handle, 0) << Log();
  EXPECT_EQ(lua_gettop(L()), top);
  ASSERT_TRUE(Host().InitializeScript(handle));
  for (int frame = 0; frame < 3; ++frame) {
    Host().ScriptUpdate(handle, 1);
    Host().ZoneClicNotifyScript(handle, "z", true, false);
    Host().SoundNotifyScript(handle, "s", true, false, 3);
    Host().SpriteAnimNotifyScript(handle, "s", "a", true, false, true);
    Host().SpriteNotifyScript(handle, "s", true, false);
    Host().WidgetNotifyScript(handle, "w", "e", nullptr, "a");
    Host().PostActionNotify(handle, "x", "y", 0, 0);
    Host().DispatchActionNotify();
    EXPECT_EQ(lua_gettop(L()), top) << "frame " << frame;
  }
  // A runtime error and a syntax error must also leave no slots behind.
  EXPECT_NE(Run("x = 'a' .. nil"), 0);
  EXPECT_NE(Run("x = ("), 0);
  EXPECT_TRUE(Host().UnInitializeScript(handle));
  EXPECT_TRUE(Host().DestroyScript(handle));
  EXPECT_EQ(lua_gettop(L()), top);
}

// Counts the Lua state's own allocations (growths included) on top of the program's.
struct LuaAllocations {
  // The state's original allocator and its user pointer. Counting forwards to them, and the test
  // puts them back afterwards.
  lua_Alloc allocate = nullptr;
  void* user = nullptr;
  long count = 0;
  // Counts every call that asks for more bytes than the block had, so new blocks and growths
  // count. Shrinks and frees pass uncounted.
  static void* Counting(void* self, void* block, std::size_t before, std::size_t after) {
    auto* counter = static_cast<LuaAllocations*>(self);
    if (after > before) ++counter->count;
    return counter->allocate(counter->user, block, before, after);
  }
};

// Names short enough to sit inside a string object and names longer than that; a handler with
// an answer, one without, and one with a text argument the script holds.
TEST_F(ScriptObjectTest, ASteadyHandlerCallAllocatesNothing) {
  for (const char* table : {"TEST", "ALONGTABLENAMEOFASCRIPT"}) {
    SCOPED_TRACE(table);
    const std::string name = table;
    const int handle = LoadFile(
        "scp/" + name + ".scp",
        name + " = {}\nfunction " + name + ".Update(ms) return ms > 10 end\n" + "function " + name +
            ".SpriteNotify(s, a, b) if s == 'hand' then hand = a end end\n");
    ASSERT_GE(handle, 0) << Log();
    const auto frame = [&] {
      EXPECT_TRUE(Host().ScriptUpdate(handle, 40));
      Host().SpriteNotifyScript(handle, "hand", true, false);
    };
    // Three warm-up frames let the state make its first-time allocations before counting starts.
    for (int i = 0; i < 3; ++i) frame();
    LuaAllocations lua;
    lua.allocate = lua_getallocf(L(), &lua.user);
    // The counting allocator wraps exactly the 100 measured frames. The original is restored
    // before the checks, so the assertions' own allocations go uncounted.
    lua_setallocf(L(), &LuaAllocations::Counting, &lua);
    // The program-side counter is reset and switched on for the same 100 frames only.
    g_Allocations = 0;
    g_CountAllocations = true;
    for (int i = 0; i < 100; ++i) frame();
    g_CountAllocations = false;
    lua_setallocf(L(), lua.allocate, lua.user);
    EXPECT_EQ(lua.count, 0);
    EXPECT_EQ(g_Allocations.load(), 0);
    // "hand" is 1 because SpriteNotify received true for "hand", which shows the measured frames
    // really ran the handler.
    EXPECT_EQ(Global("hand"), "1");
  }
}

// A handler that the table only inherits, through a metatable's index, is found by indexing as
// before; one of the table's own fields goes first.
TEST_F(ScriptObjectTest, AnInheritedHandlerIsFoundByIndexing) {
  const int handle = Load("TEST = {}\nBASE = {Update = function(ms) return ms > 10 end}");
  ASSERT_GE(handle, 0) << Log();
  EXPECT_TRUE(Host().ScriptUpdate(handle, 1));  // no function: true
  // From C, TEST gets a metatable whose __index is BASE. After that, Update is found through it:
  // 40 > 10 answers true and 4 > 10 answers false.
  lua_getglobal(L(), "TEST");
  lua_newtable(L());
  lua_getglobal(L(), "BASE");
  lua_setfield(L(), -2, "__index");
  lua_setmetatable(L(), -2);
  lua_pop(L(), 1);
  EXPECT_TRUE(Host().ScriptUpdate(handle, 40));
  EXPECT_FALSE(Host().ScriptUpdate(handle, 4));
  // An own field goes before the inherited one: returning 1 answers true even for 4.
  ASSERT_EQ(Run("function TEST.Update(ms) return 1 end"), 0);
  EXPECT_TRUE(Host().ScriptUpdate(handle, 4));
}

}  // namespace
