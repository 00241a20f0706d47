/*
 * Plays the debugger client's end of the game link: it listens and accepts a game, or adopts a
 * ready connection, then swaps command frames with it. Next polls the connection until a frame
 * arrives or its deadline passes, and acknowledges the frames the game waits on while
 * auto-acknowledge is on. Every send goes through SendRecord, which fails once the game is gone.
 * RunCommand turns one typed line into one of those sends. RunSession alternates Next and typed
 * commands with auto-acknowledge off, so that its own acknowledgement follows the lines typed so
 * far, and Describe renders each incoming frame as the line it prints.
 */
#include "tools/luadebug_peer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/debugger/full_path.h"

using Server = CLuaDebuggerServer;

CLuaDebugPeer::CLuaDebugPeer() = default;
CLuaDebugPeer::~CLuaDebugPeer() = default;

bool CLuaDebugPeer::Listen(std::string* why, const std::filesystem::path& socket) {
  m_Listener = platform::CLocalListener::Listen(socket, why);
  return m_Listener != nullptr;
}

bool CLuaDebugPeer::Accept(int milliseconds, std::string* why) {
  if (m_Listener == nullptr) {
    *why = "not listening";
    return false;
  }
  // Replaces any earlier game link; on failure m_Game is null and Connected reports false.
  m_Game = m_Listener->Accept(milliseconds, why);
  return m_Game != nullptr;
}

void CLuaDebugPeer::Disconnect() { m_Game.reset(); }

std::optional<platform::SocketFrame> CLuaDebugPeer::Next(int milliseconds) {
  if (m_Game == nullptr) return std::nullopt;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  platform::SocketFrame frame;
  // Polls rather than blocking: each pass tries Receive and, with no frame yet, waits at most the
  // time left, then tries again.
  for (;;) {
    const platform::ReceiveResult result = m_Game->Receive(&frame);
    // A lost link drops m_Game, so later calls answer nothing at once and Connected turns false.
    if (result == platform::ReceiveResult::kLost) {
      m_Game.reset();
      return std::nullopt;
    }
    if (result == platform::ReceiveResult::kFrame) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    // A zero or negative budget still gets one Receive before giving up.
    if (left.count() <= 0) return std::nullopt;
    m_Game->Wait(static_cast<int>(left.count()));
  }
  // The acknowledgement goes out before the caller sees the frame; RunSession turns this off to
  // slip typed commands in first.
  if (IsWaitedOn(frame.command) && m_AutoAcknowledge) Acknowledge();
  return frame;
}

bool CLuaDebugPeer::SendRecord(std::uint32_t command, const void* data, std::size_t size) {
  return m_Game != nullptr && m_Game->Send(command, data, static_cast<std::uint32_t>(size));
}

bool CLuaDebugPeer::SendRaw(std::uint32_t command, const std::string& payload) {
  return SendRecord(command, payload.data(), payload.size());
}

bool CLuaDebugPeer::Acknowledge() { return SendRecord(Server::kAcknowledge, nullptr, 0); }
bool CLuaDebugPeer::ReportConnectionLost() {
  return SendRecord(Server::kConnectionLost, nullptr, 0);
}
bool CLuaDebugPeer::StepOver() { return SendRecord(Server::kStepOver, nullptr, 0); }
bool CLuaDebugPeer::StepInto() { return SendRecord(Server::kStepInto, nullptr, 0); }
bool CLuaDebugPeer::Continue() { return SendRecord(Server::kContinue, nullptr, 0); }

bool CLuaDebugPeer::SetBreakpoint(const std::string& file, std::int32_t line) {
  const auto bytes = LuaStopRecord{file, line}.Encode();
  return SendRecord(Server::kSetBreakpoint, bytes.data(), bytes.size());
}

bool CLuaDebugPeer::ClearBreakpoint(const std::string& file, std::int32_t line) {
  const auto bytes = LuaStopRecord{file, line}.Encode();
  return SendRecord(Server::kClearBreakpoint, bytes.data(), bytes.size());
}

bool CLuaDebugPeer::Inspect(const std::string& name, std::int32_t kind) {
  LuaVariableRecord record;
  record.m_Kind = kind;
  record.m_Name = name;
  const auto bytes = record.Encode();
  return SendRecord(Server::kInspect, bytes.data(), bytes.size());
}

bool CLuaDebugPeer::Assign(const std::string& name, const std::string& valueText) {
  LuaVariableRecord record;
  record.m_Name = name;
  // Copies at most one byte fewer than the value field holds, so a longer text is cut and the
  // field's last byte is never written here.
  const std::size_t length = std::min(valueText.size(), record.m_Value.size() - 1);
  std::memcpy(record.m_Value.data(), valueText.data(), length);
  const auto bytes = record.Encode();
  return SendRecord(Server::kAssign, bytes.data(), bytes.size());
}

bool CLuaDebugPeer::IsWaitedOn(std::uint32_t command) {
  return command == Server::kHello || command == Server::kClosing ||
         command == Server::kScriptEntered || command == Server::kVariable;
}

CLuaDebugPeer::CommandResult CLuaDebugPeer::RunCommand(const std::string& line) {
  std::istringstream words(line);
  std::string command;
  words >> command;
  std::string name;
  std::int32_t number = 0;
  bool sent = true;
  if (command.empty()) return CommandResult::kDone;
  if (command == "quit") return CommandResult::kQuit;
  // A break or clear missing its line number fails this test, falls through the other branches and
  // ends as kUnknown.
  if ((command == "break" || command == "clear") && words >> name >> number) {
    // The game names its scripts by their full path, "\" between capitals: a path typed with
    // "/" or in small letters would never match.
    const bool full = name.front() == '/' || name.front() == '\\';
    // Only a name starting with a separator is handed to FullPath; "scp/x.scp" ends as
    // kNotFullPath, as does any path FullPath answers nothing for.
    const std::optional<std::string> file = full ? platform::FullPath(name) : std::nullopt;
    if (!file) return CommandResult::kNotFullPath;
    sent = command == "break" ? SetBreakpoint(*file, number) : ClearBreakpoint(*file, number);
  } else if (command == "over") {
    sent = StepOver();
  } else if (command == "into") {
    sent = StepInto();
  } else if (command == "continue") {
    sent = Continue();
  } else if (command == "inspect" && words >> name) {
    sent = Inspect(name);
  } else if (command == "assign" && words >> name) {
    std::string value;
    // Skips the blanks after the name and keeps the rest of the line, inner spaces included, so
    // "assign s hello world" sends "hello world".
    std::getline(words >> std::ws, value);
    sent = Assign(name, value);
  } else {
    return CommandResult::kUnknown;
  }
  return sent ? CommandResult::kDone : CommandResult::kGameGone;
}

void CLuaDebugPeer::RunSession(const std::function<std::vector<std::string>()>& typed,
                               const std::function<void(const std::string&)>& print) {
  // The caller's setting is restored after the loop, which every way out of the session leaves by
  // break.
  const bool autoAcknowledge = m_AutoAcknowledge;
  m_AutoAcknowledge = false;
  // Runs what was typed so far; false once the session is over.
  const auto runTyped = [&] {
    for (const std::string& line : typed()) {
      switch (RunCommand(line)) {
        case CommandResult::kQuit:
          return false;
        case CommandResult::kGameGone:
          print("game gone");
          return false;
        case CommandResult::kUnknown:
          print("unknown command: " + line);
          break;
        case CommandResult::kNotFullPath:
          print(NotFullPathLine(line));
          break;
        case CommandResult::kDone:
          break;
      }
    }
    return true;
  };
  for (;;) {
    // Polls every 20 ms so typed lines go out promptly even while the game sends nothing.
    if (auto frame = Next(20)) {
      print(Describe(*frame));
      // The game goes on once acknowledged: what was typed before (breakpoints above all)
      // reaches it first.
      if (IsWaitedOn(frame->command)) {
        if (!runTyped()) break;
        Acknowledge();
      }
      // A closing frame is waited on, so it is acknowledged above before the session ends.
      if (frame->command == Server::kClosing) break;
    } else if (!Connected()) {
      print("game gone");
      break;
    }
    // Lines typed while no waited-on frame was pending go out here, on every pass.
    if (!runTyped()) break;
  }
  m_AutoAcknowledge = autoAcknowledge;
}

std::string CLuaDebugPeer::NotFullPathLine(const std::string& line) {
  return "not a full path: " + line +
         " (FILE is the script's full path, as /DIR/Scp/NAME.scp or \\DIR\\SCP\\NAME.SCP)";
}

std::string CLuaDebugPeer::Describe(const platform::SocketFrame& frame) {
  const std::uint8_t* data = frame.payload.data();
  const std::size_t size = frame.payload.size();
  char line[128];
  switch (frame.command) {
    case Server::kHello: {
      if (size < 4) return "hello";
      std::uint32_t window = 0;
      // The first four bytes form a little-endian number: bytes 10 00 00 00 read as 16.
      for (int i = 3; i >= 0; --i) window = (window << 8) | data[i];
      return "hello window " + std::to_string(window);
    }
    case Server::kClosing:
      return "closing";
    case Server::kScriptEntered:
      // strnlen stops at the first zero byte or at the payload's end, so a name without a
      // terminator is still bounded.
      return "entered " + std::string(reinterpret_cast<const char*>(data),
                                      ::strnlen(reinterpret_cast<const char*>(data), size));
    case Server::kStopped: {
      LuaStopRecord stop;
      // An undecodable stop record falls to the generic line at the end.
      if (!LuaStopRecord::Decode(data, size, &stop)) break;
      return "stopped " + stop.m_File + " line " + std::to_string(stop.m_Line);
    }
    case Server::kVariable:
    // An acknowledgement carrying a variable record is printed as "echo"; one that does not decode
    // as a record prints "acknowledged".
    case Server::kAcknowledge: {
      LuaVariableRecord variable;
      if (!LuaVariableRecord::Decode(data, size, &variable)) {
        return frame.command == Server::kAcknowledge ? "acknowledged" : "variable ?";
      }
      std::string text =
          (frame.command == Server::kVariable ? "variable " : "echo ") + variable.m_Name + " = ";
      // Clamps the announced length to 0 up to the value field's size, so a negative or oversized
      // m_Length cannot read past the value bytes.
      const std::size_t length =
          std::min<std::size_t>(std::max(variable.m_Length, 0), variable.m_Value.size());
      switch (variable.m_Kind) {
        case LuaVariableRecord::kNumber: {
          float number = 0;
          // The number is taken as a float from the value's first bytes, in this machine's byte
          // order.
          std::memcpy(&number, variable.m_Value.data(), sizeof number);
          std::snprintf(line, sizeof line, "%g", number);
          return text + line;
        }
        case LuaVariableRecord::kText:
          return text + '"' +
                 std::string(reinterpret_cast<const char*>(variable.m_Value.data()), length) + '"';
        case LuaVariableRecord::kNil:
          return text + "nil";
        case LuaVariableRecord::kUserValue: {
          std::uint32_t pointer = 0;
          // Only the first four bytes are shown, as a 32-bit hexadecimal value.
          std::memcpy(&pointer, variable.m_Value.data(), sizeof pointer);
          std::snprintf(line, sizeof line, "user value 0x%08x", pointer);
          return text + line;
        }
        default:
          return text + "(kind " + std::to_string(variable.m_Kind) + ")";
      }
    }
    default:
      break;
  }
  // Unknown commands and undecodable stop records end here, with the command number and payload
  // size.
  std::snprintf(line, sizeof line, "command %u, %zu bytes", frame.command, size);
  return line;
}
