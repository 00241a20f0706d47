#pragma once
// A stand-in for the script debugger's client: listens where the game looks for it, takes one
// game, and speaks the link's frames one call per command. The tests drive it from a thread of
// their own; tools/bin/luadebug_peer drives it from standard input for developers.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/debugger/local_socket.h"
#include "script/lua_debugger.h"

class CLuaDebugPeer {
 public:
  CLuaDebugPeer();
  ~CLuaDebugPeer();
  CLuaDebugPeer(const CLuaDebugPeer&) = delete;
  CLuaDebugPeer& operator=(const CLuaDebugPeer&) = delete;

  // Makes the owner-only folder and listens at the socket (the debugger's place by default).
  bool Listen(std::string* why,
              const std::filesystem::path& socket = platform::DebuggerSocketPath());
  // Waits for the game; false when none came in time.
  bool Accept(int milliseconds, std::string* why);
  bool Connected() const { return m_Game != nullptr; }
  // Takes a link made elsewhere as the game's (tests: one end of an in-memory pair).
  void Adopt(std::unique_ptr<platform::ILocalConnection> game) { m_Game = std::move(game); }
  // Closes the link to the game (the game sees its end).
  void Disconnect();

  // The next frame from the game, or nothing after the time or once the game is gone (then no
  // longer Connected). The
  // frames the game waits on (hello, closing, script entered, variable) are acknowledged at
  // once unless acknowledging is off.
  std::optional<platform::SocketFrame> Next(int milliseconds);
  void SetAutoAcknowledge(bool on) { m_AutoAcknowledge = on; }

  bool Acknowledge();
  bool ReportConnectionLost();
  bool SetBreakpoint(const std::string& file, std::int32_t line);
  bool ClearBreakpoint(const std::string& file, std::int32_t line);
  bool Inspect(const std::string& name, std::int32_t kind = 0);
  bool Assign(const std::string& name, const std::string& valueText);
  bool StepOver();
  bool StepInto();
  bool Continue();
  // Any frame, well-formed or not.
  bool SendRaw(std::uint32_t command, const std::string& payload);

  // One frame from the game as a line of text (what the command-line peer prints).
  static std::string Describe(const platform::SocketFrame& frame);
  // The frames after which the game waits for an acknowledgement.
  static bool IsWaitedOn(std::uint32_t command);

  // One typed command: "break FILE LINE", "clear FILE LINE", "over", "into", "continue",
  // "inspect NAME", "assign NAME VALUE" or "quit". FILE is the script's full path with either
  // separator and in any case; it goes to the game in the game's own form (kNotFullPath else).
  enum class CommandResult { kDone, kUnknown, kQuit, kGameGone, kNotFullPath };
  // The line printed for kNotFullPath.
  static std::string NotFullPathLine(const std::string& line);
  CommandResult RunCommand(const std::string& line);
  // The command-line peer with a game taken: prints each frame, runs the typed lines, and
  // runs those typed so far before acknowledging a frame the game waits on. Ends when the
  // game closes or goes, or on "quit". `typed` answers the lines typed since its last call.
  void RunSession(const std::function<std::vector<std::string>()>& typed,
                  const std::function<void(const std::string&)>& print);

 private:
  bool SendRecord(std::uint32_t command, const void* data, std::size_t size);

  std::unique_ptr<platform::CLocalListener> m_Listener;
  std::unique_ptr<platform::ILocalConnection> m_Game;
  bool m_AutoAcknowledge = true;
};
