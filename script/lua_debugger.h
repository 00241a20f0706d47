#pragma once
// The game's side of the script debugger link. The client is a separate program of the same
// user, reached over the private local socket of platform/debugger/local_socket.h; each frame it sends
// is handed to the game window's procedure as WM_COPYDATA, which passes it to OnCopyData.
// There is no thread: the waits for an acknowledgement and for a command at a stop pump the
// window messages and poll the socket, so the whole link runs on the main thread.
//
// The link reports every script entered, keeps the client's breakpoints, stops at them or after
// a step inside the line hook, and answers inspections and assignments of script variables.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/display/window_system.h"
#include "platform/files/count_rule.h"

struct lua_State;
struct lua_Debug;

namespace platform {
class ILocalConnection;
struct SocketFrame;
}  // namespace platform

// Where a script stopped, or a breakpoint: a capitalised full path and a line (first line 1).
struct LuaStopRecord {
  static constexpr std::size_t kSize = 264;
  static constexpr std::size_t kFileSize = 260;
  std::string m_File;
  std::int32_t m_Line = 0;

  std::array<std::uint8_t, kSize> Encode() const;
  // Reads the first kSize bytes; false for a shorter payload.
  static bool Decode(const void* data, std::size_t size, LuaStopRecord* record);
};

// A variable asked for or answered, and an assignment's new value as script text.
struct LuaVariableRecord {
  static constexpr std::size_t kSize = 4376;
  static constexpr std::size_t kNameSize = 268;
  static constexpr std::size_t kValueSize = 4100;
  static constexpr std::int32_t kNumber = 4;
  static constexpr std::int32_t kText = 5;
  static constexpr std::int32_t kNil = 6;
  static constexpr std::int32_t kUserValue = 7;
  static constexpr std::size_t kMaxText = 4096;

  std::int32_t m_Kind = 0;
  std::string m_Name;
  std::int32_t m_Length = 0;
  std::array<std::uint8_t, kValueSize> m_Value{};

  std::array<std::uint8_t, kSize> Encode() const;
  static bool Decode(const void* data, std::size_t size, LuaVariableRecord* record);
  // The value field up to its first NUL (an assignment's text).
  std::string ValueText() const;
};

class CLuaDebuggerServer {
 public:
  // Frame commands. Some numbers mean one thing from the game and another from the client.
  enum Command : std::uint32_t {
    kAcknowledge = 1,
    kHello = 2,  // game: hello; client: connection lost
    kConnectionLost = 2,
    kClosing = 3,  // game: closing; client: set breakpoint
    kSetBreakpoint = 3,
    kScriptEntered = 4,
    kStopped = 5,  // game: stopped; client: inspect
    kInspect = 5,
    kVariable = 6,  // game: variable; client: assign
    kAssign = 6,
    kClearBreakpoint = 7,
    kStepOver = 8,
    kStepInto = 9,
    kContinue = 10,
  };

  explicit CLuaDebuggerServer(platform::WindowHandle gameWindow);
  virtual ~CLuaDebuggerServer();
  CLuaDebuggerServer(const CLuaDebuggerServer&) = delete;
  CLuaDebuggerServer& operator=(const CLuaDebuggerServer&) = delete;

  // Finds the client (Retry/Cancel box while none answers) and says hello.
  void Attach(lua_State* L);
  // Sends and waits for the acknowledgement; a box instead when not connected.
  void Send(std::uint32_t command, std::uint32_t size, const void* data);
  void SendNoWait(std::uint32_t command, std::uint32_t size, const void* data);
  void Close();
  // Installs the hooks and reports the script; LeaveScript removes the hooks.
  void EnterScript(const char* path);
  void LeaveScript();
  // A client command; the record is valid for the call only.
  void OnCopyData(platform::WindowHandle sender, const platform::CopyDataRecord& record);
  void CallHook(lua_State* L, lua_Debug* ar);
  void LineHook(lua_State* L, lua_Debug* ar);

  bool IsConnected() const { return m_Connected; }
  // Breakpoint count of a file's line (0 without one).
  std::int32_t BreakpointCount(const std::string& file, std::int32_t line) const;
  // Tests shorten the acknowledgement wait.
  void SetAcknowledgeTimeout(std::uint32_t milliseconds) { m_AcknowledgeTimeout = milliseconds; }

  // Frames taken from the socket in one poll: a flooding client cannot hold the frame.
  static constexpr int kFramesPerPoll = 32;
  // Inspections and assignments held while an answer waits for its acknowledgement.
  static constexpr std::size_t kMaxDeferred = kCeilingDebuggerWaitingRequests;
  // Lines with a breakpoint, all files together.
  static constexpr std::size_t kMaxBreakpoints = kCeilingDebuggerBreakpoints;

 private:
  // Waits, pumping messages and polling the socket, until the flag is set, the link is lost or
  // (with a limit) the time has run out.
  void WaitFor(const bool& flag, std::optional<std::uint32_t> limit);
  // Takes the frames that have arrived and hands each to the game window's procedure.
  void PollClient();
  void Deliver(const platform::SocketFrame& frame);
  void LoseConnection();
  // An inspection or an assignment; answered at once, or held while an answer waits.
  void Request(std::uint32_t command, const LuaVariableRecord& request);
  void RunRequest(std::uint32_t command, const LuaVariableRecord& request);
  void RunDeferred();
  void Answer(const LuaVariableRecord& request);
  void FillVariable(LuaVariableRecord* record);
  // Runs "name = value"; false when the chunk fails (the engine has logged why).
  bool Assign(const LuaVariableRecord& request);
  void SetBreakpoint(const LuaStopRecord& stop);
  // The capitalised full path of a chunk's file, cached by chunk name; empty when too long.
  const std::string& CachedFullPath(const char* file);

  std::map<std::string, std::map<std::int32_t, std::int32_t>> m_Breakpoints;
  bool m_Connected = false;
  std::unique_ptr<platform::ILocalConnection> m_Client;
  platform::WindowHandle m_GameWindow;
  platform::CopyDataRecord m_Outgoing;
  bool m_Continue = false;
  bool m_Acknowledged = false;
  lua_State* m_State = nullptr;
  bool m_Break = false;
  bool m_StepInto = false;
  bool m_StepOut = false;
  std::vector<bool> m_CallStack;

  bool m_Stopped = false;  // inside a stop: locals can be inspected
  bool m_Closing = false;  // "closing" sent: the client's end of the link is now the normal end
  int m_AcknowledgeWaits = 0;
  bool m_RunningDeferred = false;
  bool m_Answering = false;
  struct Deferred {
    std::uint32_t m_Command;
    LuaVariableRecord m_Record;
  };
  std::deque<Deferred> m_Deferred;
  int m_WaitDepth = 0;  // the frame's pump leaves the socket to the wait in progress
  std::uint32_t m_AcknowledgeTimeout = 2000;
  std::vector<std::int32_t> m_BreakpointLines;  // sorted, one entry per file and line
  std::unordered_map<std::string, std::string> m_FullPaths;
  std::string m_LastChunk;  // the last chunk looked up, and its path, spare the map on most lines
  const std::string* m_LastPath = nullptr;
};

// The one link, or null when the option "DEBUGGER" is off.
extern CLuaDebuggerServer* g_pLuaDebuggerServer;

// A script entry bracketed for the link when it exists (EnterScript / LeaveScript); inline, as
// every handler call passes here.
inline void DebuggerEnterScript(const std::string& path) {
  if (g_pLuaDebuggerServer != nullptr) g_pLuaDebuggerServer->EnterScript(path.c_str());
}
inline void DebuggerLeaveScript() {
  if (g_pLuaDebuggerServer != nullptr) g_pLuaDebuggerServer->LeaveScript();
}
