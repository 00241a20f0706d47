#include "script/lua_debugger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <lua.hpp>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/full_path.h"
#include "platform/local_socket.h"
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

}  // namespace
