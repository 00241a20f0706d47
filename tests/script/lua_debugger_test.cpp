#include "script/lua_debugger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <lua.hpp>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/debugger/full_path.h"
#include "platform/debugger/local_socket.h"
#include "platform/display/window_system.h"
#include "script/script_host.h"
#include "script_fixture.h"
#include "tools/luadebug_peer.h"

namespace {

namespace fs = std::filesystem;
using Server = CLuaDebuggerServer;

// What the peer saw: each frame as text, and the variables answered.
struct Transcript {
  std::vector<std::string> lines;
  std::vector<LuaVariableRecord> variables;
  std::vector<std::int32_t> stops;
};

// A peer's reaction to one frame from the game.
using PeerReaction = std::function<void(CLuaDebugPeer&, const platform::SocketFrame&)>;

class DebuggerTest : public scripttest::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    m_SavedRuntime = runtime != nullptr ? std::optional<std::string>(runtime) : std::nullopt;
    fs::create_directories(m_Dir / "run");
    ::setenv("XDG_RUNTIME_DIR", (m_Dir / "run").c_str(), 1);
  }
  void TearDown() override {
    m_Server.reset();  // the peer sees the link end
    if (m_Thread.joinable()) m_Thread.join();
    if (g_pLuaDebuggerServer != nullptr) Host().Destroy();
    if (m_SavedRuntime) {
      ::setenv("XDG_RUNTIME_DIR", m_SavedRuntime->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    ScriptTest::TearDown();
  }

  void Listen() {
    m_Peer.reset();  // an earlier peer's socket goes first
    m_Peer = std::make_unique<CLuaDebugPeer>();
    std::string why;
    ASSERT_TRUE(m_Peer->Listen(&why)) << why;
  }

  // The peer takes the game on its own thread and answers each frame until the game has gone.
  // `onHello` runs first, once the hello has come.
  void StartPeer(std::function<void(CLuaDebugPeer&)> onHello, PeerReaction react = {}) {
    Listen();
    m_Seen = {};
    m_Thread = std::thread([this, peer = m_Peer.get(), onHello, react] {
      std::string why;
      if (!peer->Accept(10000, &why)) {
        ADD_FAILURE() << why;
        return;
      }
      bool helloSeen = false;
      while (auto frame = peer->Next(20000)) {
        Record(*frame);
        if (frame->command == Server::kHello && !helloSeen) {
          helloSeen = true;
          if (onHello) onHello(*peer);
        }
        if (react) react(*peer, *frame);
      }
    });
  }

  // The peer sets one breakpoint and, at each stop, does `atStop` and lets the script go on.
  void StopAt(const std::string& path, int line, std::function<void(CLuaDebugPeer&)> atStop) {
    StartPeer([path, line](CLuaDebugPeer& peer) { peer.SetBreakpoint(path, line); },
              [atStop](CLuaDebugPeer& peer, const platform::SocketFrame& frame) {
                if (frame.command != Server::kStopped) return;
                atStop(peer);
                peer.Continue();
              });
  }

  void Record(const platform::SocketFrame& frame) {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Seen.lines.push_back(CLuaDebugPeer::Describe(frame));
    if (frame.command == Server::kVariable) {
      LuaVariableRecord variable;
      if (LuaVariableRecord::Decode(frame.payload.data(), frame.payload.size(), &variable)) {
        m_Seen.variables.push_back(variable);
      }
    }
    if (frame.command == Server::kStopped) {
      LuaStopRecord stop;
      if (LuaStopRecord::Decode(frame.payload.data(), frame.payload.size(), &stop)) {
        m_Seen.stops.push_back(stop.m_Line);
      }
    }
  }

  // Ends the link and waits for the peer: what it saw is then complete.
  Transcript Finish() {
    m_Server.reset();
    if (g_pLuaDebuggerServer != nullptr) Host().Destroy();
    if (m_Thread.joinable()) m_Thread.join();
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Seen;
  }

  void Attach(platform::WindowHandle window = 0) {
    m_Server = std::make_unique<Server>(window);
    m_Server->Attach(L());
  }

  // A round trip: whatever the peer sent before it is handled when it returns.
  void Sync() {
    m_Server->EnterScript("sync");
    m_Server->LeaveScript();
  }

  fs::path WriteFile(const std::string& name, const std::string& text) {
    return WriteDiskFile(name, text);
  }

  int RunFile(const fs::path& file) {
    m_Server->EnterScript(file.c_str());
    const int status = LuaDoFile(L(), file.c_str());
    m_Server->LeaveScript();
    return status;
  }

  static std::string Full(const fs::path& file) { return *platform::FullPath(file.string()); }

  std::unique_ptr<Server> m_Server;
  std::unique_ptr<CLuaDebugPeer> m_Peer;
  std::thread m_Thread;
  std::mutex m_Lock;
  Transcript m_Seen;
  std::optional<std::string> m_SavedRuntime;
};

// Six lines, each leaving its number in `at`.
constexpr char kSixLines[] = "at = 1\nat = 2\nat = 3\nat = 4\nat = 5\nat = 6\n";

TEST_F(DebuggerTest, HelloCarriesTheGameWindowAndEntriesTheirCapitalisedFullPaths) {
  StartPeer({});
  Attach(0x1234);
  ASSERT_TRUE(m_Server->IsConnected());
  const fs::path file = WriteFile("Scripts/Lower.lua", kSixLines);
  ASSERT_EQ(RunFile(file), 0);
  const Transcript seen = Finish();
  ASSERT_EQ(seen.lines.size(), 2u);
  EXPECT_EQ(seen.lines[0], "hello window 4660");
  const std::string full = Full(file);
  EXPECT_NE(full.find("\\SCRIPTS\\LOWER.LUA"), std::string::npos) << full;
  EXPECT_EQ(seen.lines[1], "entered " + full);
}

TEST_F(DebuggerTest, BreakpointsCountTheirSetsAndMatchOnlyTheCapitalisedPath) {
  const fs::path file = WriteFile("six.lua", kSixLines);
  const std::string full = Full(file);
  std::string lower = full;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  StartPeer(
      [&](CLuaDebugPeer& peer) {
        peer.SetBreakpoint(full, 3);
        peer.SetBreakpoint(full, 3);
        peer.SetBreakpoint(full, 5);
        peer.ClearBreakpoint(full, 3);
        peer.ClearBreakpoint(full, 4);  // none there: nothing changes
        peer.SetBreakpoint(lower, 4);
      },
      [&](CLuaDebugPeer& peer, const platform::SocketFrame& frame) {
        if (frame.command != Server::kStopped) return;
        LuaStopRecord stop;
        LuaStopRecord::Decode(frame.payload.data(), frame.payload.size(), &stop);
        if (stop.m_Line == 5) peer.ClearBreakpoint(full, 3);  // the second clear
        peer.Continue();
      });
  Attach();
  Sync();
  EXPECT_EQ(m_Server->BreakpointCount(full, 3), 1);
  EXPECT_EQ(m_Server->BreakpointCount(full, 5), 1);
  EXPECT_EQ(m_Server->BreakpointCount(full, 4), 0);
  EXPECT_EQ(m_Server->BreakpointCount(lower, 4), 1);
  ASSERT_EQ(RunFile(file), 0);
  EXPECT_EQ(m_Server->BreakpointCount(full, 3), 0);
  EXPECT_EQ(m_Server->BreakpointCount(full, 5), 1);  // the file's other line stays
  ASSERT_EQ(RunFile(file), 0);
  EXPECT_EQ(Global("at"), "6");
  const Transcript seen = Finish();
  EXPECT_EQ(seen.stops, (std::vector<std::int32_t>{3, 5, 5}));
  EXPECT_NE(std::find(seen.lines.begin(), seen.lines.end(), "stopped " + full + " line 3"),
            seen.lines.end());
}

// Lines:         1                   2                3           4
constexpr char kCalls[] =
    "function callee()\n  local a = 1\n  return a\nend\n"
    // 5                6                 7                  8
    "function caller()\n  local b = 0\n  b = callee()\n  b = b + 1\n"
    // 9           10     11         12
    "  return b\nend\ncaller()\ndone = 1\n";

struct StepCase {
  const char* name;
  std::vector<std::int32_t> breakpoints;
  std::vector<std::uint32_t> commands;  // one a stop; continue after the last
  std::vector<std::int32_t> stops;
};

const StepCase kStepCases[] = {
    {"step over a call stops at the caller's next line", {7}, {Server::kStepOver}, {7, 8}},
    {"step over a plain line stops at the next",
     {6},
     {Server::kStepOver, Server::kStepOver},
     {6, 7, 8}},
    // The call entered while stepping still stops after its return.
    {"step into stops at the callee's first line",
     {7},
     {Server::kStepInto, Server::kContinue},
     {7, 2, 8}},
    {"continue runs to the next breakpoint", {6, 12}, {Server::kContinue}, {6, 12}},
    {"a step on a function's last line runs on when its call was not stepped",
     {3, 12},
     {Server::kStepOver},
     {3, 12}},
};

TEST_F(DebuggerTest, StepsFollowTheCallStack) {
  for (const StepCase& c : kStepCases) {
    SCOPED_TRACE(c.name);
    const fs::path file = WriteFile("calls.lua", kCalls);
    const std::string full = Full(file);
    int stopIndex = 0;
    StartPeer(
        [&](CLuaDebugPeer& peer) {
          for (std::int32_t line : c.breakpoints) peer.SetBreakpoint(full, line);
        },
        [&](CLuaDebugPeer& peer, const platform::SocketFrame& frame) {
          if (frame.command != Server::kStopped) return;
          const std::uint32_t command = stopIndex < static_cast<int>(c.commands.size())
                                            ? c.commands[stopIndex]
                                            : Server::kContinue;
          ++stopIndex;
          peer.SendRaw(command, "");
        });
    Attach();
    Sync();
    EXPECT_EQ(RunFile(file), 0);
    EXPECT_EQ(Global("done"), "1");
    EXPECT_EQ(Finish().stops, c.stops);
  }
}

// Lines:  1        2                    3                           4
constexpr char kValues[] =
    "g = 5\nname = \"global\"\nt = {field = \"f\"}\nlong = strrep(\"x\", 5000)\n"
    // 5           6                    7                 8            9     10
    "pi = 1.1\nfunction f(name)\n  local inner = 2\n  return inner\nend\nf(\"local\")\n"
    // 11
    "after = g\n";

float FloatOf(const LuaVariableRecord& record) {
  float value = 0;
  std::memcpy(&value, record.m_Value.data(), sizeof value);
  return value;
}

std::string TextOf(const LuaVariableRecord& record) {
  return std::string(reinterpret_cast<const char*>(record.m_Value.data()),
                     static_cast<std::size_t>(record.m_Length));
}

TEST_F(DebuggerTest, InspectionAtAStopAnswersLocalsFirstThenGlobalsAndFields) {
  const fs::path file = WriteFile("values.lua", kValues);
  const std::string full = Full(file);
  StopAt(full, 8, [&](CLuaDebugPeer& peer) {
    for (const char* name :
         {"name", "inner", "t.field", "long", "pi", "missing", "g.x", "t.field.more"}) {
      peer.Inspect(name);
    }
    peer.Inspect("t", 99);  // a table keeps the request's kind
  });
  Attach();
  Sync();
  ASSERT_EQ(RunFile(file), 0);
  const Transcript seen = Finish();
  ASSERT_EQ(seen.variables.size(), 9u);
  const std::vector<LuaVariableRecord>& v = seen.variables;
  EXPECT_EQ(v[0].m_Kind, LuaVariableRecord::kText);
  EXPECT_EQ(TextOf(v[0]), "local");  // the local over the global of that name
  EXPECT_EQ(v[1].m_Kind, LuaVariableRecord::kNumber);
  EXPECT_EQ(v[1].m_Length, 4);
  EXPECT_EQ(FloatOf(v[1]), 2.0f);
  EXPECT_EQ(TextOf(v[2]), "f");
  EXPECT_EQ(v[3].m_Kind, LuaVariableRecord::kText);
  EXPECT_EQ(v[3].m_Length, 4096);
  EXPECT_EQ(TextOf(v[3]), std::string(4096, 'x'));
  EXPECT_EQ(FloatOf(v[4]), 1.1f);
  for (int i : {5, 6}) {
    EXPECT_EQ(v[i].m_Kind, LuaVariableRecord::kNil) << v[i].m_Name;
    EXPECT_EQ(v[i].m_Length, 0);
  }
  EXPECT_EQ(TextOf(v[7]), "f");  // only the first field counts
  EXPECT_EQ(v[8].m_Kind, 99);
  EXPECT_NE(Log().find("'g' is not a table"), std::string::npos);
  // Each answer comes twice: as the variable and as its acknowledgement.
  EXPECT_NE(std::find(seen.lines.begin(), seen.lines.end(), "echo pi = 1.1"), seen.lines.end());
}

// A table whose tag has a "gettable" method keeps its contents out of sight of plain raw reads.
TEST_F(DebuggerTest, InspectionReadsWhatATableWithAccessMethodsHolds) {
  const fs::path file =
      WriteFile("hidden.lua",
                "T = newtag()\nsettagmethod(T, 'gettable', function(t, k) return 'method' end)\n"
                "h = settag({field = 'f'}, T)\nafter = 1\n");
  const std::string full = Full(file);
  StopAt(full, 4, [&](CLuaDebugPeer& peer) { peer.Inspect("h.field"); });
  Attach();
  Sync();
  ASSERT_EQ(RunFile(file), 0);
  const Transcript seen = Finish();
  ASSERT_EQ(seen.variables.size(), 1u);
  EXPECT_EQ(seen.variables[0].m_Kind, LuaVariableRecord::kText);
  EXPECT_EQ(TextOf(seen.variables[0]), "f");
}

// An assignment runs "name = value" as written and answers the name as an inspection does; one
// whose chunk fails gets no answer, its error is in the log.
TEST_F(DebuggerTest, AssignmentsRunAsScriptAndFailuresGetNoAnswer) {
  const fs::path file = WriteFile("values.lua", kValues);
  const std::string full = Full(file);
  StopAt(full, 8, [&](CLuaDebugPeer& peer) {
    peer.Assign("g", "42");
    peer.Assign("g", "(");                // does not compile
    peer.Assign("t.field.x", "1");        // indexes a text
    peer.Assign("g = g + 1 g", "g * 2");  // two statements: g = 43, then 86
    peer.Assign("t.field", "\"new\"");
    peer.Assign("name", "\"changed\"");  // the global; the local still shows
  });
  Attach();
  Sync();
  ASSERT_EQ(RunFile(file), 0);
  const Transcript seen = Finish();
  const std::vector<LuaVariableRecord>& v = seen.variables;
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].m_Name, "g");
  EXPECT_EQ(FloatOf(v[0]), 42.0f);
  EXPECT_EQ(v[1].m_Name, "g = g + 1 g");
  EXPECT_EQ(v[1].m_Kind, LuaVariableRecord::kNil);
  EXPECT_EQ(TextOf(v[2]), "new");
  EXPECT_EQ(TextOf(v[3]), "local");
  for (const LuaVariableRecord& answer : v) {
    EXPECT_GE(answer.m_Kind, LuaVariableRecord::kNumber) << answer.m_Name;
    EXPECT_LE(answer.m_Kind, LuaVariableRecord::kUserValue) << answer.m_Name;
  }
  EXPECT_EQ(Global("after"), "86");
  EXPECT_EQ(Global("name"), "changed");
  const std::string log = Log();
  EXPECT_NE(log.find("g = ("), std::string::npos) << log;  // the failed chunks' own reports
  EXPECT_NE(log.find("\n/** LUA ERROR\nattempt to index field `field' (a string value)\n"),
            std::string::npos)
      << log;
}

// An assignment at a stop runs a script inside a loop that runs none of its own: an "lt" method
// it sets reaches the loop's comparison after the stop, a table against a number.
TEST_F(DebuggerTest, AnOrderMethodSetAtAStopInsideALoopReachesItsNextComparison) {
  const fs::path file = WriteFile("orders.lua",
                                  "T = newtag()\n"
                                  "t = settag({}, T)\n"
                                  "function lessthan(a, b) return 1 end\n"
                                  "function count(a, b)\n"
                                  "  local n, i = 0, 0\n"
                                  "  while i < 2 do\n"
                                  "    i = i + 1\n"
                                  "    if a < b then n = n + 1 end\n"
                                  "  end\n"
                                  "  return n\n"
                                  "end\n"
                                  "result = count(t, 1)\n");
  const std::string full = Full(file);
  StopAt(full, 8,
         [&](CLuaDebugPeer& peer) { peer.Assign("old", "settagmethod(T, 'lt', lessthan)"); });
  Attach();
  Sync();
  EXPECT_EQ(RunFile(file), 0);
  const Transcript seen = Finish();
  EXPECT_EQ(seen.stops, (std::vector<std::int32_t>{8, 8}));
  EXPECT_EQ(Global("result"), "2");
}

// The same inside a function that runs no script of its own, made before the link hooked the
// state, which the game holds to call as the link hooks it, as it holds a handler.
TEST_F(DebuggerTest, AnOrderMethodSetAtAStopInsideAFunctionReachesItsNextComparison) {
  const fs::path file = WriteFile("function.lua",
                                  "T = newtag()\n"
                                  "t = settag({}, T)\n"
                                  "function lessthan(a, b) return 1 end\n"
                                  "function less(a, b)\n"
                                  "  return a < b\n"
                                  "end\n");
  ASSERT_EQ(LuaDoFile(L(), file.c_str()), 0);
  lua_getglobal(L(), "less");
  lua_getglobal(L(), "t");
  lua_pushnumber(L(), 1);
  StopAt(Full(file), 5,
         [&](CLuaDebugPeer& peer) { peer.Assign("old", "settagmethod(T, 'lt', lessthan)"); });
  Attach();
  Sync();
  m_Server->EnterScript(file.c_str());
  EXPECT_EQ(LuaCall(L(), 2, 1), 0);
  m_Server->LeaveScript();
  EXPECT_EQ(lua_tonumber(L(), -1), 1);
  lua_pop(L(), 1);
  const Transcript seen = Finish();
  EXPECT_EQ(seen.stops, (std::vector<std::int32_t>{5}));
}

// A script's own hooks and the link's share the state: a script's call hook set or ended while
// the link follows it leaves the link's breakpoints stopping, and the link leaving the script
// leaves the script's hook counting.
TEST_F(DebuggerTest, AScriptsHooksAndTheLinksRunSideBySide) {
  const fs::path file = WriteFile("hooks.lua",
                                  "events = 0\n"
                                  "setcallhook(function(e) events = events + 1 end)\n"
                                  "function f() return 1 end\n"
                                  "f()\n"
                                  "at = 5\n"
                                  "setcallhook()\n"
                                  "at = 7\n"
                                  "setlinehook(function(l) lines = (lines or 0) + 1 end)\n"
                                  "at = 9\n");
  const std::string full = Full(file);
  StartPeer(
      [&](CLuaDebugPeer& peer) {
        for (const std::int32_t line : {5, 7, 9}) peer.SetBreakpoint(full, line);
      },
      [](CLuaDebugPeer& peer, const platform::SocketFrame& frame) {
        if (frame.command == Server::kStopped) peer.Continue();
      });
  Attach();
  Sync();
  ASSERT_EQ(RunFile(file), 0);
  EXPECT_EQ(Global("events"), "3");  // f's call and return, and setcallhook's call, as in 4.0
  ASSERT_EQ(Run("before = lines f() after = lines setlinehook()"), 0);
  EXPECT_EQ(Global("after"), "2") << "the script's line hook ended with the link's";
  const Transcript seen = Finish();
  EXPECT_EQ(seen.stops, (std::vector<std::int32_t>{5, 7, 9}));
}

TEST_F(DebuggerTest, MalformedFramesAreRefusedAndTheGameGoesOn) {
  StartPeer([&](CLuaDebugPeer& peer) {
    for (std::uint32_t command :
         {Server::kSetBreakpoint, Server::kClearBreakpoint, Server::kInspect, Server::kAssign}) {
      peer.SendRaw(command, std::string(200, 'a'));
    }
    peer.Inspect(std::string(256, 'n'));  // a name part over 255 characters
    peer.Inspect("t." + std::string(256, 'n'));
    LuaStopRecord stop{"\\X.LUA", 3};
    auto bytes = stop.Encode();
    std::string longer(bytes.begin(), bytes.end());
    longer += "extra bytes past the record";
    peer.SendRaw(Server::kSetBreakpoint, longer);
    peer.SendRaw(42, "unknown commands are ignored");
    peer.SetBreakpoint("\\X.LUA", 0x7fffffff);  // any line a client names costs no more
    peer.SetBreakpoint("\\X.LUA", -5);
    peer.Inspect("g");
  });
  ASSERT_EQ(Run("g = 7"), 0);
  Attach();
  Sync();
  Sync();
  EXPECT_TRUE(m_Server->IsConnected());
  EXPECT_EQ(m_Server->BreakpointCount("\\X.LUA", 3), 1);
  EXPECT_EQ(m_Server->BreakpointCount("\\X.LUA", 0x7fffffff), 1);
  EXPECT_EQ(m_Server->BreakpointCount("\\X.LUA", -5), 1);
  const Transcript seen = Finish();
  ASSERT_EQ(seen.variables.size(), 1u);
  EXPECT_EQ(FloatOf(seen.variables[0]), 7.0f);
  EXPECT_NE(Log().find("command 3 refused, 200 bytes"), std::string::npos);
  EXPECT_NE(Log().find("command 7 refused"), std::string::npos);
  EXPECT_NE(Log().find("command 5 refused"), std::string::npos);
  EXPECT_NE(Log().find("command 6 refused"), std::string::npos);
  EXPECT_NE(Log().find("variable name too long"), std::string::npos);
}

TEST_F(DebuggerTest, APeerThatGoesWhileAScriptIsStoppedLetsTheScriptGoOn) {
  const fs::path file = WriteFile("six.lua", kSixLines);
  const std::string full = Full(file);
  StartPeer([&](CLuaDebugPeer& peer) { peer.SetBreakpoint(full, 2); },
            [&](CLuaDebugPeer& peer, const platform::SocketFrame& frame) {
              if (frame.command == Server::kStopped) peer.Disconnect();
            });
  Attach();
  Sync();
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunFile(file), 0);
  const std::string box = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Global("at"), "6");
  EXPECT_FALSE(m_Server->IsConnected());
  EXPECT_EQ(lua_gethook(L()), nullptr);
  EXPECT_NE(box.find("Lua Debugger client connection lost."), std::string::npos) << box;
  EXPECT_NE(Log().find("Lua Debugger Server : the client closed the link or sent a broken frame\n"),
            std::string::npos)
      << Log();
  // Not connected: nothing more is reported or stops.
  EXPECT_EQ(RunFile(file), 0);
  EXPECT_EQ(Finish().stops, (std::vector<std::int32_t>{2}));
}

TEST_F(DebuggerTest, APeerReportingTheConnectionLostEndsTheLink) {
  StartPeer([&](CLuaDebugPeer& peer) { peer.ReportConnectionLost(); });
  testing::internal::CaptureStderr();
  Attach();
  Sync();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("connection lost"), std::string::npos);
  EXPECT_FALSE(m_Server->IsConnected());
}

TEST_F(DebuggerTest, AMissingAcknowledgementOnlyDelaysTheSend) {
  StartPeer([&](CLuaDebugPeer& peer) { peer.SetAutoAcknowledge(false); });
  m_Server = std::make_unique<Server>(0);
  m_Server->SetAcknowledgeTimeout(20);
  m_Server->Attach(L());
  m_Server->EnterScript("one");
  m_Server->EnterScript("two");
  EXPECT_TRUE(m_Server->IsConnected());
  const Transcript seen = Finish();
  ASSERT_EQ(seen.lines.size(), 3u);
  EXPECT_EQ(seen.lines[2], "entered " + *platform::FullPath("two"));
}

TEST_F(DebuggerTest, PathsTooLongForTheRecordAreNeitherReportedNorStopped) {
  const fs::path file =
      WriteFile(std::string(120, 'd') + "/" + std::string(140, 'e') + ".lua", kSixLines);
  ASSERT_FALSE(platform::FullPath(file.string()).has_value());
  StartPeer([&](CLuaDebugPeer& peer) { peer.StepInto(); });
  Attach();
  Sync();
  ASSERT_EQ(RunFile(file), 0);
  ASSERT_EQ(RunFile(file), 0);
  const Transcript seen = Finish();
  EXPECT_TRUE(seen.stops.empty());
  EXPECT_EQ(seen.lines.size(), 2u);  // hello and the round trip only
  const std::string log = Log();
  const std::size_t first = log.find("path too long");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("path too long", first + 1), std::string::npos);  // logged once
}

TEST_F(DebuggerTest, RefusesAClientFolderThatIsNotPrivate) {
  Listen();
  const fs::path folder = platform::DebuggerSocketFolder();
  ::chmod(folder.c_str(), 0755);
  testing::internal::CaptureStderr();
  Attach();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Lua Debugger client cannot be found."),
            std::string::npos);
  EXPECT_FALSE(m_Server->IsConnected());
  EXPECT_NE(Log().find("not private"), std::string::npos);
}

TEST_F(DebuggerTest, RefusesAClientFolderThatIsASymbolicLink) {
  const fs::path elsewhere = m_Dir / "elsewhere";
  fs::create_directories(elsewhere / "qzr");
  ::chmod((elsewhere / "qzr").c_str(), 0700);
  std::string why;
  auto listener = platform::CLocalListener::Listen(elsewhere / "qzr" / "luadebug.sock", &why);
  ASSERT_NE(listener, nullptr) << why;
  fs::create_directory_symlink(elsewhere / "qzr", platform::DebuggerSocketFolder());
  testing::internal::CaptureStderr();
  Attach();
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(m_Server->IsConnected());
  EXPECT_NE(Log().find("symbolic link"), std::string::npos);
}

TEST_F(DebuggerTest, TheMessagePumpTakesCommandsWhileNoScriptWaits) {
  StartPeer([&](CLuaDebugPeer& peer) { peer.SetBreakpoint("\\X.LUA", 9); });
  Attach();
  for (int i = 0; i < 10000 && m_Server->BreakpointCount("\\X.LUA", 9) == 0; ++i) {
    platform::PumpSystemEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(m_Server->BreakpointCount("\\X.LUA", 9), 1);
  m_Server.reset();
  platform::PumpSystemEvents();  // the closed link left the pump
}

// The link through the script host, as the game makes it.
TEST_F(DebuggerTest, WithoutAClientTheHostRunsWithoutTheLink) {
  m_Outside.m_DebuggerWanted = true;
  m_Outside.m_DevMode = true;
  WriteScript("Scp\\Quiet.scp", "QUIET = {}\nfunction QUIET.Initialize() done = 1 end\n");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Host().Create(nullptr));
  ASSERT_NE(g_pLuaDebuggerServer, nullptr);
  EXPECT_FALSE(g_pLuaDebuggerServer->IsConnected());
  ASSERT_TRUE(Host().CreateScript(nullptr, 1, "Scp\\Quiet.scp"));
  EXPECT_TRUE(Host().InitializeScript(1));
  EXPECT_EQ(lua_gethook(L()), nullptr);
  EXPECT_EQ(Global("done"), "1");
  Host().Destroy();
  const std::string boxes = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_pLuaDebuggerServer, nullptr);
  EXPECT_NE(boxes.find("Lua Debugger client cannot be found."), std::string::npos) << boxes;
  // The log says why once for each try; the box's answer (cancel) ended the tries.
  const std::string log = Log();
  const std::size_t notFound = log.find("Lua Debugger Server : client not found (");
  ASSERT_NE(notFound, std::string::npos) << log;
  const std::size_t end = log.find('\n', notFound);
  ASSERT_NE(end, std::string::npos) << log;
  EXPECT_EQ(log[end - 1], ')') << log;
  EXPECT_EQ(log.find("client not found", end), std::string::npos) << log;
  const std::size_t closing = boxes.find("no Lua Debugger client connection.");
  ASSERT_NE(closing, std::string::npos) << boxes;
  EXPECT_EQ(boxes.find("no Lua Debugger client connection.", closing + 1), std::string::npos);
}

TEST_F(DebuggerTest, TheHostReportsItsScriptsAndSaysWhenItCloses) {
  m_Outside.m_DebuggerWanted = true;
  m_Outside.m_DevMode = true;
  WriteScript("Scp\\Talk.scp",
              "TALK = {}\nfunction TALK.Initialize() end\nfunction TALK.Update(t) return 1 end\n");
  StartPeer({});
  ASSERT_TRUE(Host().Create(nullptr));
  ASSERT_TRUE(g_pLuaDebuggerServer->IsConnected());
  ASSERT_TRUE(Host().CreateScript(nullptr, 1, "Scp\\Talk.scp"));
  ASSERT_TRUE(Host().InitializeScript(1));
  ASSERT_TRUE(Host().ScriptUpdate(1, 16));
  EXPECT_EQ(lua_gethook(L()), nullptr);  // hooks only while a script runs
  Host().Destroy();
  EXPECT_EQ(g_pLuaDebuggerServer, nullptr);
  const Transcript seen = Finish();
  const std::string entered = "entered " + *platform::FullPath(ScriptDevPath("SCP\\TALK.SCP"));
  EXPECT_EQ(seen.lines,
            (std::vector<std::string>{"hello window 0", entered, entered, entered, "closing"}));
}

TEST_F(DebuggerTest, ScriptsReadFromTheArchivesNeverStop) {
  m_Outside.m_DebuggerWanted = true;
  WriteScript("Scp\\Packed.scp", "PACKED = {}\nfunction PACKED.Initialize()\n  x = 1\nend\n");
  const std::string full = *platform::FullPath(ScriptDevPath("SCP\\PACKED.SCP"));
  StartPeer([&](CLuaDebugPeer& peer) {
    for (std::int32_t line = 1; line <= 4; ++line) peer.SetBreakpoint(full, line);
    peer.StepInto();
  });
  ASSERT_TRUE(Host().Create(nullptr));
  g_pLuaDebuggerServer->EnterScript("sync");
  g_pLuaDebuggerServer->LeaveScript();
  ASSERT_TRUE(Host().CreateScript(nullptr, 1, "Scp\\Packed.scp"));
  ASSERT_TRUE(Host().InitializeScript(1));
  EXPECT_EQ(Global("x"), "1");
  EXPECT_TRUE(Finish().stops.empty());
}

// The game closing: the peer leaves once it has seen "closing", without a word more; that
// is the link's normal end, with no box about a lost connection.
TEST_F(DebuggerTest, APeerLeavingAfterTheGameClosesIsTheNormalEnd) {
  m_Outside.m_DebuggerWanted = true;
  StartPeer([](CLuaDebugPeer& peer) { peer.SetAutoAcknowledge(false); },
            [](CLuaDebugPeer& peer, const platform::SocketFrame& frame) {
              if (frame.command == Server::kClosing) {
                peer.Disconnect();
              } else if (frame.command != Server::kHello &&  // acknowledged already
                         CLuaDebugPeer::IsWaitedOn(frame.command)) {
                peer.Acknowledge();
              }
            });
  ASSERT_TRUE(Host().Create(nullptr));
  ASSERT_TRUE(g_pLuaDebuggerServer->IsConnected());
  testing::internal::CaptureStderr();
  Host().Destroy();
  const std::string boxes = testing::internal::GetCapturedStderr();
  EXPECT_EQ(boxes, "");
  EXPECT_EQ(Log().find("client closed the link"), std::string::npos) << Log();
  EXPECT_EQ(Finish().lines.back(), "closing");
}

// A second client would take the first one's socket from under it: it is refused while the
// first listens, and may listen once the first has gone.
TEST_F(DebuggerTest, ASecondClientIsRefusedWhileTheFirstListens) {
  StartPeer({});
  CLuaDebugPeer second;
  std::string why;
  EXPECT_FALSE(second.Listen(&why));
  EXPECT_NE(why.find("another debugger client listens"), std::string::npos) << why;
  Attach();
  EXPECT_TRUE(m_Server->IsConnected());  // the first one's socket is still there
  Finish();
  m_Peer.reset();
  EXPECT_TRUE(second.Listen(&why)) << why;
}

// The client's frames through an in-memory link, sent by the test itself: what the game takes
// in one pass of the frame's message pump is known exactly.
class DebuggerMemoryLinkTest : public DebuggerTest {
 protected:
  void SetUp() override {
    DebuggerTest::SetUp();
    platform::SetLocalSocketSystem(&m_Sockets);
    Client().Send(Server::kAcknowledge, nullptr, 0);  // for the hello
    Attach();
    ASSERT_TRUE(m_Server->IsConnected());
    ASSERT_EQ(Frames().size(), 1u);
  }
  void TearDown() override {
    m_Server.reset();
    platform::SetLocalSocketSystem(nullptr);
    DebuggerTest::TearDown();
  }
  platform::ILocalConnection& Client() { return m_Sockets.Client(); }
  void SendBreakpoint(std::int32_t line) {
    const auto bytes = LuaStopRecord{"\\F.LUA", line}.Encode();
    Client().Send(Server::kSetBreakpoint, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  std::int32_t LinesSet(std::int32_t last) const {
    std::int32_t count = 0;
    for (std::int32_t line = 1; line <= last; ++line)
      count += m_Server->BreakpointCount("\\F.LUA", line);
    return count;
  }
  // What the game sent since the last call, one text a frame.
  std::vector<std::string> Frames() {
    std::vector<std::string> lines;
    platform::SocketFrame frame;
    while (Client().Receive(&frame) == platform::ReceiveResult::kFrame) {
      lines.push_back(CLuaDebugPeer::Describe(frame));
    }
    return lines;
  }

  platform::CMemorySocketSystem m_Sockets;
};

TEST_F(DebuggerMemoryLinkTest, AFloodOfFramesIsTakenAFewAtEachPassOfTheFramePump) {
  for (std::int32_t line = 1; line <= 100; ++line) SendBreakpoint(line);
  platform::PumpSystemEvents();
  EXPECT_EQ(LinesSet(100), Server::kFramesPerPoll);
  for (int pass = 0; pass < 3; ++pass) platform::PumpSystemEvents();
  EXPECT_EQ(LinesSet(100), 100);

  // The lines with a breakpoint are bounded; a line set again only counts once more.
  const auto limit = static_cast<std::int32_t>(Server::kMaxBreakpoints);
  for (std::int32_t line = 101; line <= limit + 5; ++line) SendBreakpoint(line);
  SendBreakpoint(7);
  for (int pass = 0; pass <= limit / Server::kFramesPerPoll + 1; ++pass) {
    platform::PumpSystemEvents();
  }
  EXPECT_EQ(LinesSet(limit + 5), limit + 1);
  EXPECT_EQ(m_Server->BreakpointCount("\\F.LUA", 7), 2);
  EXPECT_EQ(m_Server->BreakpointCount("\\F.LUA", limit + 1), 0);
  EXPECT_NE(Log().find("breakpoint at line 10001 refused"), std::string::npos);
}

// An inspection that arrives while the answer to another waits for its acknowledgement is
// answered after that wait, not inside it: a flood of them cannot nest the waits.
TEST_F(DebuggerMemoryLinkTest, RequestsArrivingWhileAnAnswerWaitsAreAnsweredInTurn) {
  ASSERT_EQ(Run("g = 1 h = 2"), 0);
  m_Server->SetAcknowledgeTimeout(5);
  for (const char* name : {"g", "h"}) {
    LuaVariableRecord request;
    request.m_Name = name;
    const auto bytes = request.Encode();
    Client().Send(Server::kInspect, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  platform::PumpSystemEvents();
  EXPECT_EQ(Frames(), (std::vector<std::string>{"variable g = 1", "echo g = 1", "variable h = 2",
                                                "echo h = 2"}));
}

// What the player types, one turn of lines at each call of the session, then nothing.
std::function<std::vector<std::string>()> TypedInTurns(
    std::vector<std::vector<std::string>> turns) {
  return [turns = std::move(turns)]() mutable {
    if (turns.empty()) return std::vector<std::string>{};
    std::vector<std::string> next = std::move(turns.front());
    turns.erase(turns.begin());
    return next;
  };
}

// The command-line peer runs what was typed before it lets the game go on: a breakpoint typed
// while the game was starting reaches it before the script it is meant for runs.
TEST(DebugPeerSessionTest, TypedCommandsReachTheGameBeforeItsAcknowledgement) {
  auto [game, client] = platform::MakeMemoryConnectionPair();
  CLuaDebugPeer peer;
  peer.Adopt(std::move(client));
  const std::string entered = "\\X.LUA";
  game->Send(Server::kHello, "\0\0\0\0", 4);
  game->Send(Server::kScriptEntered, entered.c_str(),
             static_cast<std::uint32_t>(entered.size() + 1));
  game->Send(Server::kClosing, nullptr, 0);
  // The typing comes in late: nothing while the hello is handled, the breakpoint by the time
  // the script is entered.
  std::vector<std::string> printed;
  peer.RunSession(TypedInTurns({{}, {}, {"break \\X.LUA 3", "bogus"}}),
                  [&printed](const std::string& line) { printed.push_back(line); });
  EXPECT_EQ(printed, (std::vector<std::string>{"hello window 0", "entered \\X.LUA",
                                               "unknown command: bogus", "closing"}));
  std::vector<std::uint32_t> commands;
  platform::SocketFrame frame;
  while (game->Receive(&frame) == platform::ReceiveResult::kFrame)
    commands.push_back(frame.command);
  EXPECT_EQ(commands, (std::vector<std::uint32_t>{Server::kAcknowledge, Server::kSetBreakpoint,
                                                  Server::kAcknowledge, Server::kAcknowledge}));
}

// A breakpoint's file typed with "/" or in small letters reaches the game in the game's own form
// (a full path, "\\" between capitals), or it would never stop; a path that is not full is
// refused with a line that says which form is expected, and nothing is sent.
TEST(DebugPeerSessionTest, BreakpointPathsTakeEitherSeparatorAndRefuseARelativeOne) {
  const struct {
    const char* typed;
    const char* sent;  // null: refused
  } cases[] = {
      {"break \\DATA\\SCP\\GLOBAL.SCP 7", "\\DATA\\SCP\\GLOBAL.SCP"},
      {"break /data/Scp/Global.scp 7", "\\DATA\\SCP\\GLOBAL.SCP"},
      {"clear /data\\Scp/./Global.scp 7", "\\DATA\\SCP\\GLOBAL.SCP"},
      {"break Scp/Global.scp 7", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto [game, client] = platform::MakeMemoryConnectionPair();
    CLuaDebugPeer peer;
    peer.Adopt(std::move(client));
    std::vector<std::string> printed;
    game->Send(Server::kClosing, nullptr, 0);
    peer.RunSession(TypedInTurns({{c.typed}}),
                    [&printed](const std::string& line) { printed.push_back(line); });
    std::vector<std::string> files;
    platform::SocketFrame frame;
    while (game->Receive(&frame) == platform::ReceiveResult::kFrame) {
      LuaStopRecord stop;
      if (frame.command != Server::kAcknowledge &&
          LuaStopRecord::Decode(frame.payload.data(), frame.payload.size(), &stop)) {
        files.push_back(stop.m_File + " " + std::to_string(stop.m_Line));
      }
    }
    if (c.sent != nullptr) {
      EXPECT_EQ(files, std::vector<std::string>{std::string(c.sent) + " 7"});
    } else {
      EXPECT_TRUE(files.empty());
      EXPECT_EQ(printed,
                (std::vector<std::string>{"closing", CLuaDebugPeer::NotFullPathLine(c.typed)}));
      EXPECT_NE(CLuaDebugPeer::NotFullPathLine("").find("/DIR/Scp/NAME.scp"), std::string::npos);
    }
  }
}

}  // namespace
