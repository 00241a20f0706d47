/*
 * Opens a CScriptManager through ScriptTest, runs script files in it, and checks handle
 * allocation, how refusals are logged, how the main script starts and reruns, the order of
 * destruction, the action notification queue, and error reports from handlers. HostTest registers
 * two callbacks, PostAction and DestroyScriptOf, which reach the running test's manager through
 * g_Host, so a script can post to the queue or destroy its own script from inside a handler. Load
 * gives each script its handle in the global myHandle before CreateScript runs the file, so
 * top-level code can capture it. Log lines are compared word for word, French text included.
 */
#include <gtest/gtest.h>

#include <functional>

#include "script/script.h"
#include "script/script_binding.h"
#include "script_fixture.h"

namespace {

using scripttest::ScriptTest;

// The open host of the running test, for the functions scripts call.
CScriptManager* g_Host = nullptr;
// g_Host is not checked for null; HostTest::SetUp sets it, so the callbacks work only inside a
// HostTest.
CScriptManager& TestHost() { return *g_Host; }

// Test functions that scripts call back into the host with.
void PostAction(int handle, const char* name) {
  // Posts with the event "Ev" and zero values, the same arguments the tests use when they post
  // directly.
  TestHost().PostActionNotify(handle, name, "Ev", 0, 0);
}
bool DestroyScriptOf(int handle) { return TestHost().DestroyScript(handle); }

class HostTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // Set before the callbacks are registered, so they have a manager as soon as any script can
    // call them.
    g_Host = &Host();
    lua_register(L(), "PostAction", (&ScriptWrapper<"PostAction", &PostAction>));
    lua_register(L(), "DestroyScriptOf", (&ScriptWrapper<"DestroyScriptOf", &DestroyScriptOf>));
  }

  // Loads a script file under a new handle, which the script finds in the global myHandle;
  // -1 when refused.
  int Load(const std::string& name, const std::string& text) {
    // The handle is taken and published as myHandle before the file runs, because top-level code
    // such as "local me = myHandle" reads it while CreateScript loads the file.
    const int handle = CScriptManager::NewHandle();
    lua_pushnumber(L(), handle);
    lua_setglobal(L(), "myHandle");
    const std::string file = WriteScript(name, text);
    return Host().CreateScript(nullptr, handle, file.c_str()) ? handle : -1;
  }
};

// NewHandle only counts up. A CreateScript refused for a null name under first + 2 does not use up
// that number, so the next NewHandle still answers first + 2.
TEST_F(HostTest, HandlesCountUpAndAreNeverGivenBack) {
  const int first = CScriptManager::NewHandle();
  EXPECT_EQ(CScriptManager::NewHandle(), first + 1);
  EXPECT_FALSE(Host().CreateScript(nullptr, first + 2, nullptr));
  EXPECT_EQ(CScriptManager::NewHandle(), first + 2);
  EXPECT_EQ(CScriptManager::NewHandle(), first + 3);
}

TEST_F(HostTest, CreateScriptRefusals) {
  const std::string good = WriteScript("scp/Good.scp", "GOOD = {}");
  const std::string broken = WriteScript("scp/Broken.scp", "BROKEN = {");
  const int used = CScriptManager::NewHandle();
  ASSERT_TRUE(Host().CreateScript(nullptr, used, good.c_str()));
  // Kept so the test can show afterwards that no refusal replaced or removed the script already
  // under this handle.
  CScript* loaded = Host().FindScript(used);

  struct Case {
    const char* name;
    std::function<bool()> create;
    std::string line;
  };
  const std::string missing = "scp/Missing.scp";
  const Case cases[] = {
      {"NullName",
       [&] { return Host().CreateScript(nullptr, CScriptManager::NewHandle(), nullptr); },
       "Erreur ( CScriptManager \\ CreateScript ) : Argument invalide !\n"},
      {"HandleInUse", [&] { return Host().CreateScript(nullptr, used, good.c_str()); },
       "Erreur ( CScriptManager \\ CreateScript ) : Handle de script déja utilisé !\n"},
      {"MissingFile",
       [&] { return Host().CreateScript(nullptr, CScriptManager::NewHandle(), missing.c_str()); },
       "Erreur ( CScriptManager \\ CreateScript ) : Erreur de chargement du script '" + missing +
           "' !\n"},
      {"SyntaxError",
       [&] { return Host().CreateScript(nullptr, CScriptManager::NewHandle(), broken.c_str()); },
       "Erreur ( CScriptManager \\ CreateScript ) : Erreur de chargement du script '" + broken +
           "' !\n"},
  };
  // Each refusal must answer false and write its own error line; HandleInUse reuses the live
  // handle, and MissingFile and SyntaxError name the file.
  for (const Case& c : cases) {
    m_Debugger.clear();
    EXPECT_FALSE(c.create()) << c.name;
    EXPECT_NE(Log().find(c.line), std::string::npos) << c.name << ": " << Log();
  }
  EXPECT_NE(Log().find("\n/** LUA ERROR\n"), std::string::npos) << "the syntax error is logged";
  EXPECT_EQ(Host().FindScript(used), loaded);
  EXPECT_EQ(loaded->GetName(), "GOOD");

  // After Destroy the manager is closed, and CreateScript is refused with the "not open" line even
  // for a file that loaded before.
  Host().Destroy();
  m_Debugger.clear();
  EXPECT_FALSE(Host().CreateScript(nullptr, CScriptManager::NewHandle(), good.c_str()));
  EXPECT_NE(
      Log().find("Erreur ( CScriptManager \\ CreateScript ) : Erreur objet LUA non ouvert !\n"),
      std::string::npos);
}

// Every operation on an unknown handle must leave exactly one line naming that operation, since
// the whole log is compared.
TEST_F(HostTest, UnknownHandlesAreLoggedAndRefused) {
  const int unknown = CScriptManager::NewHandle();
  struct Case {
    const char* operation;
    std::function<bool()> call;  // false when refused
  };
  const Case cases[] = {
      {"DestroyScript", [&] { return Host().DestroyScript(unknown); }},
      {"ScriptUpdate", [&] { return Host().ScriptUpdate(unknown, 1); }},
      {"ZoneClicNotifyScript",
       [&] { return Host().ZoneClicNotifyScript(unknown, "z", true, true); }},
      {"SoundNotifyScript",
       [&] {
         // The notification's outcome is not checked here; the lambda answers false so that only
         // the log line is tested.
         Host().SoundNotifyScript(unknown, "s", true, true, 1);
         return false;
       }},
      {"SpriteAnimNotifyScript",
       [&] {
         Host().SpriteAnimNotifyScript(unknown, "s", "a", true, true, true);
         return false;
       }},
      {"SpriteNotifyScript",
       [&] {
         Host().SpriteNotifyScript(unknown, "s", true, true);
         return false;
       }},
      {"ActionNotifyScript", [&] { return Host().ActionNotifyScript(unknown, "n", "e", 0, 0); }},
      {"WidgetNotifyScript",
       [&] {
         Host().WidgetNotifyScript(unknown, "w", "e", "i", "a");
         return false;
       }},
      {"InitializeScript", [&] { return Host().InitializeScript(unknown); }},
      {"UnInitializeScript", [&] { return Host().UnInitializeScript(unknown); }},
  };
  for (const Case& c : cases) {
    m_Debugger.clear();
    EXPECT_FALSE(c.call()) << c.operation;
    EXPECT_EQ(Log(), std::string("Erreur ( CScriptManager \\ ") + c.operation +
                         " ) : Script introuvable !\n")
        << c.operation;
  }
}

// A main script that fails partway keeps what it already did (first = 1), leaves the host open and
// still lets later scripts load.
TEST_F(HostTest, MainScriptRunsAndItsFailureLeavesTheHostOpen) {
  const std::string main = WriteScript("scp/Global.scp", "started = 1");
  ASSERT_TRUE(Host().Create(main.c_str()));
  EXPECT_EQ(Global("started"), "1");

  const std::string broken = WriteScript("scp/Broken.scp", "first = 1\nnil_value.x = 1");
  m_Debugger.clear();
  EXPECT_FALSE(Host().Create(broken.c_str()));
  EXPECT_NE(Log().find("\n/** LUA ERROR\n"), std::string::npos);
  // The failure writes the file name, a blank line, and then Create's message.
  EXPECT_NE(Log().find(broken + "\n\nErreur ( CScriptManager \\ Create ) : Création de table de "
                                "script impossible !\n"),
            std::string::npos)
      << Log();
  EXPECT_TRUE(Host().IsOpen());
  EXPECT_EQ(Global("first"), "1");
  EXPECT_GE(Load("scp/After.scp", "AFTER = {}"), 0);
}

// exit() ends the main script as it ends any script: the start-up goes on, and nothing is
// written. Only an exit that the run did not catch ends it so: an error without a message still
// fails, and so does one after an exit that a `call` or a dostring caught.
TEST_F(HostTest, ExitEndsTheMainScriptWithoutFailingTheStartUp) {
  // ran is the expected answer of both Create and ReInit, and after is the expected text of the
  // global after.
  struct Case {
    const char* chunk;
    bool ran;
    const char* after;
  };
  // For example, "exit()" ends the main script before "after = 1", so after stays nil and Create
  // succeeds. "dostring('exit()')" catches the exit inside dostring, so the main script goes on,
  // sets after to 1, and also succeeds.
  static constexpr Case kCases[] = {
      {"exit()", true, "nil"},
      {"exit(3)", true, "nil"},
      {"function f() exit() end f()", true, "nil"},
      {"call(exit, {})", true, "nil"},
      {"foreach({1}, exit)", true, "nil"},
      {"dostring('exit()')", true, "1"},
      {"call(exit, {}, 'x')", true, "1"},
      {"error()", false, "nil"},
      {"call(exit, {}, 'x') after = 1 error()", false, "1"},
      {"dostring('exit()') after = 1 error()", false, "1"},
      {"call(function() exit() end, {}, 'x') after = 1 x = nil + 1", false, "1"},
  };
  // Every case runs both with and without development mode, which changes where files load from.
  for (const bool dev : {false, true}) {
    m_Outside.m_DevMode = dev;
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.chunk) + (dev ? " (development mode)" : ""));
      const std::string main = WriteScript(
          "scp/Global.scp", std::string("after = nil started = 1 ") + c.chunk + " after = 1");
      m_Debugger.clear();
      EXPECT_EQ(Host().Create(main.c_str()), c.ran);
      EXPECT_EQ(Global("started"), "1");
      EXPECT_EQ(Global("after"), c.after);
      // "Création" appears only in the failure line, so finding it must go with a failed start-up.
      EXPECT_EQ(Log().find("Création") == std::string::npos, c.ran) << Log();
      // ReInit runs the same file again and must give the same result as Create.
      EXPECT_EQ(Host().ReInit(), c.ran);
    }
  }
}

TEST_F(HostTest, MissingMainScriptFailsSilently) {
  m_Debugger.clear();
  // A main script that cannot be found is refused without any log line, and the host stays open.
  EXPECT_FALSE(Host().Create("none.scp"));
  EXPECT_EQ(Log(), "");
  EXPECT_TRUE(Host().IsOpen());
}

TEST_F(HostTest, ReInitRunsTheWholeMainScriptAgain) {
  // The last statement ends at the file's last byte.
  const std::string main =
      WriteScript("scp/Global.scp", "runs = (runs or 0) + 1\nfunction f() end");
  ASSERT_TRUE(Host().Create(main.c_str()));
  ASSERT_TRUE(Host().ReInit());
  EXPECT_EQ(Global("runs"), "2");

  // Rewriting Global.scp changes what ReInit runs, so ReInit reads the file again. The failure
  // names the file that Create was given.
  WriteScript("scp/Global.scp", "error('x')");
  m_Debugger.clear();
  EXPECT_FALSE(Host().ReInit());
  EXPECT_NE(Log().find("CScriptManager::ReInit() : erreur lors de l'exécution de " + main),
            std::string::npos)
      << Log();
}

TEST_F(HostTest, DestroyUnloadsInHandleOrderAndDropsTheQueue) {
  const std::string trace = (m_Dir / "trace.txt").string();
  // Each UnInitialize appends its table name to a trace file, using Lua 4.0's openfile, write and
  // closefile. ActionNotify raises 'delivered', so any delivery would show in the log.
  auto script = [&](const char* table) {
    return std::string(table) + " = {}\nfunction " + table + ".UnInitialize()\n" +
           "  local f = openfile('" + trace + "', 'a') write(f, '" + table +
           " ') closefile(f)\nend\n" + "function " + table +
           ".ActionNotify() error('delivered') end";
  };
  // Handles count up, so FIRST holds the lower handle; the trace "FIRST SECOND " then shows
  // Destroy unloads in handle order.
  const int first = Load("scp/First.scp", script("FIRST"));
  const int second = Load("scp/Second.scp", script("SECOND"));
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  Host().PostActionNotify(first, "n", "e", 0, 0);
  Host().Destroy();
  EXPECT_EQ(testsupport::ReadFile(trace), "FIRST SECOND ");
  EXPECT_FALSE(Host().IsOpen());
  // The action posted before Destroy must be dropped, so this dispatch delivers nothing and
  // 'delivered' never appears.
  Host().DispatchActionNotify();
  EXPECT_EQ(Log().find("delivered"), std::string::npos);
  Host().Destroy();  // safe on a closed host
}

TEST_F(HostTest, ActionsPostedDuringTheDispatchComeInTheSamePassAfterTheOthers) {
  // %me is Lua 4.0's upvalue form; it freezes this script's handle when the function is made, so a
  // later Load cannot change where PostAction sends.
  const int receiver = Load("scp/Receiver.scp",
                            "RECEIVER = {}\nseen = ''\nlocal me = myHandle\n"
                            "function RECEIVER.ActionNotify(name, event, value, count)\n"
                            "  seen = seen .. name .. ' '\n"
                            "  if name == 'first' then PostAction(%me, 'posted') end\n"
                            "end");
  ASSERT_GE(receiver, 0);
  Host().PostActionNotify(receiver, "first", "Ev", 0, 0);
  // A post to handle -1 finds no script and adds nothing to seen; the script's own post is
  // delivered after "second", in the same pass.
  Host().PostActionNotify(-1, "nobody", "Ev", 0, 0);
  Host().PostActionNotify(receiver, "second", "Ev", 0, 0);
  Host().DispatchActionNotify();
  EXPECT_EQ(Global("seen"), "first second posted ");
  Host().DispatchActionNotify();  // emptied
  EXPECT_EQ(Global("seen"), "first second posted ");
}

TEST_F(HostTest, AHandlerMayDeleteItsOwnScript) {
  const int handle = Load(
      "scp/Self.scp", "SELF = {}\nfunction SELF.Update() DestroyScriptOf(myHandle) return 1 end");
  ASSERT_GE(handle, 0);
  // Update returns 1, so ScriptUpdate still answers true even though the handler destroyed the
  // script that was running it.
  EXPECT_TRUE(Host().ScriptUpdate(handle, 16));
  EXPECT_EQ(Host().FindScript(handle), nullptr);
  m_Debugger.clear();
  EXPECT_FALSE(Host().ScriptUpdate(handle, 16));
  EXPECT_NE(Log().find("Script introuvable"), std::string::npos);
}

// Deleting a script runs its UnInitialize, even when its owner ran it already: a page that
// unloads its script and then deletes it is heard twice.
TEST_F(HostTest, DeletingAScriptRunsItsUnInitializeEvenAfterItsOwnerRanIt) {
  struct Case {
    const char* name;
    // The expected count is these runs plus one from DestroyScript, so "unloaded twice, then
    // deleted" gives 2 + 1 = 3; initialising again adds nothing.
    int unInitialize;  // runs by the owner before the deletion
    bool initializeAgain;
    const char* count;
  } const cases[] = {{"deleted", 0, false, "1"},
                     {"unloaded, then deleted", 1, false, "2"},
                     {"unloaded twice, then deleted", 2, false, "3"},
                     {"unloaded, initialised again, then deleted", 1, true, "2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case loads the file again under a new handle, and its top-level "count = 0" starts the
    // count afresh.
    const int handle = Load("scp/Twice.scp",
                            "count = 0\nTWICE = {}\nfunction TWICE.Initialize() end\n"
                            "function TWICE.UnInitialize() count = count + 1 end");
    ASSERT_GE(handle, 0);
    ASSERT_TRUE(Host().InitializeScript(handle));
    for (int i = 0; i < c.unInitialize; ++i) EXPECT_TRUE(Host().UnInitializeScript(handle));
    if (c.initializeAgain) {
      EXPECT_TRUE(Host().InitializeScript(handle));
    }
    EXPECT_NE(Host().FindScript(handle), nullptr);
    EXPECT_TRUE(Host().DestroyScript(handle));
    EXPECT_EQ(Global("count"), c.count);
  }
}

TEST_F(HostTest, DevelopmentModeRunsLooseFilesFromTheCommonFolder) {
  m_Outside.m_DevMode = true;
  const std::string root = m_Outside.m_Root;
  WriteDiskFile("CMN/CMN/scp/Dev.scp",
                "DEV = {}\nfunction DEV.Update()\n  local t = nil t.x = 1\nend");
  const int handle = CScriptManager::NewHandle();
  ASSERT_TRUE(Host().CreateScript(nullptr, handle, "scp\\Dev.scp")) << Log();
  // In development mode the loose file is found under the common folder, and its path comes back
  // in upper case with backslashes.
  EXPECT_EQ(Host().FindScript(handle)->GetPath(), root + "CMN\\CMN\\SCP\\DEV.SCP");
  // The log has the message alone; the traceback of the default _ERRORMESSAGE names the file.
  ASSERT_EQ(Run("alerted = '' _ALERT = function(s) alerted = alerted .. s end"), 0);
  EXPECT_FALSE(Host().ScriptUpdate(handle, 1));
  EXPECT_NE(Log().find("\n/** LUA ERROR\nattempt to index local `t' (a nil value)\n"),
            std::string::npos)
      << Log();
  EXPECT_NE(Global("alerted").find(root + "CMN\\CMN\\SCP\\DEV.SCP'> at line 3"), std::string::npos)
      << Global("alerted");

  WriteDiskFile("CMN/CMN/scp/Global.scp", "x = = 1");
  m_Debugger.clear();
  // A syntax error in the main script is logged with the path as it was given under the root,
  // keeping its case, unlike the script path above.
  EXPECT_FALSE(Host().Create("scp\\Global.scp"));
  EXPECT_NE(Log().find(root + "CMN\\CMN\\scp\\Global.scp\n\nErreur ( CScriptManager \\ Create )"),
            std::string::npos)
      << Log();
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  // The search goes on from at + 1, so overlapping matches are counted too.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// A handler that deletes its own script and then fails is reported each time, though its
// script is gone by then.
TEST_F(HostTest, AHandlerThatDeletesItsOwnScriptAndFailsIsReportedEachTime) {
  // Five rounds, each with a new handle. The errors are counted only after Destroy, and each round
  // must add its own LUA ERROR report.
  for (int round = 0; round < 5; ++round) {
    const int handle = Load("scp/SelfAndAVeryLongTableName.scp",
                            "SELFANDAVERYLONGTABLENAME = {}\n"
                            "function SELFANDAVERYLONGTABLENAME.UnInitialize() end\n"
                            "function SELFANDAVERYLONGTABLENAME.Update()\n"
                            "  DestroyScriptOf(myHandle) error('gone')\nend");
    ASSERT_GE(handle, 0);
    EXPECT_FALSE(Host().ScriptUpdate(handle, 16));
    EXPECT_EQ(Host().FindScript(handle), nullptr);
  }
  Host().Destroy();
  EXPECT_EQ(Occurrences(Log(), "\n/** LUA ERROR\ngone\n"), 5u) << Log();
}

// A place's Update that fails each frame: every error is written whole, with the message as the
// script engine words it, and handed to the script's _ERRORMESSAGE, however often it repeats and
// whichever handler raised it.
TEST_F(HostTest, AnUpdateFailingEveryFrameIsReportedEveryFrame) {
  // Update fails with an index error while t is 500 or less and with 'another' above 500;
  // SoundNotify always fails with 'sound'.
  const int handle = Load("scp/Broken.scp",
                          "BROKEN = {}\n"
                          "function BROKEN.Update(t)\n"
                          "  if t > 500 then error('another') end\n"
                          "  local x = nil\n"
                          "  return x.y\n"
                          "end\n"
                          "function BROKEN.SoundNotify() error('sound') end\n");
  ASSERT_GE(handle, 0);
  // Replaces _ERRORMESSAGE with a counter, so handed must equal the number of reports in the log.
  ASSERT_EQ(Run("handed = 0\n_ERRORMESSAGE = function(m) handed = handed + 1 last = m end"), 0);
  m_Debugger.clear();
  for (int frame = 0; frame < 250; ++frame) {
    EXPECT_FALSE(Host().ScriptUpdate(handle, 16));
    // Frames 0, 50, 100, 150 and 200 send a sound, which makes the 5 'sound' errors.
    if (frame % 50 == 0) Host().SoundNotifyScript(handle, "snd", false, false, 0);
  }
  // 600 is above 500, so this update raises 'another'.
  EXPECT_FALSE(Host().ScriptUpdate(handle, 600));
  const std::string log = Log();
  const std::string indexed = "attempt to index local `x' (a nil value)";
  // 250 index errors, 5 sound errors and 1 'another' make 256.
  EXPECT_EQ(Occurrences(log, "\n/** LUA ERROR\n"), 256u) << log;
  EXPECT_EQ(Occurrences(log, "\n/** LUA ERROR\n" + indexed + "\n"), 250u) << log;
  EXPECT_EQ(Occurrences(log, "\n/** LUA ERROR\nsound\n"), 5u) << log;
  EXPECT_EQ(Occurrences(log, "\n/** LUA ERROR\nanother\n"), 1u) << log;
  EXPECT_EQ(Global("handed"), "256");
  EXPECT_EQ(Global("last"), "another");
}

}  // namespace
