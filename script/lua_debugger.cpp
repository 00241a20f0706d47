#include "script/lua_debugger.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <lua.hpp>

#include "framework/log.h"
#include "platform/debugger/full_path.h"
#include "platform/debugger/local_socket.h"
#include "platform/display/message_box.h"
#include "platform/system/byte_order.h"
#include "platform/system/monotonic_clock.h"
#include "platform/system/unaligned.h"
#include "script/lua_hooks.h"
#include "script/lua_order_flag.h"
#include "script/lua_run.h"
#include "script/lua_tags.h"
#include "script/script_number.h"

CLuaDebuggerServer* g_pLuaDebuggerServer = nullptr;

namespace {

constexpr char kCaption[] = "Lua Debugger Server";
constexpr char kNotFoundText[] = "Lua Debugger client cannot be found.";
constexpr char kNoConnectionText[] = "no Lua Debugger client connection.";
constexpr char kConnectionLostText[] = "Lua Debugger client connection lost.";
constexpr std::size_t kMaxNamePart = 255;

// The server whose hooks are installed; the engine's hooks are plain functions.
CLuaDebuggerServer* s_HookOwner = nullptr;

void Hook(lua_State* L, lua_Debug* ar) {
  if (s_HookOwner == nullptr) return;
  if (ar->event == LUA_HOOKLINE) {
    s_HookOwner->LineHook(L, ar);
  } else {
    s_HookOwner->CallHook(L, ar);
  }
}

// Over the game window, as the retry box is.
void Warn(platform::WindowHandle gameWindow, const char* text) {
  if (!platform::ShowWarningBox(gameWindow, kCaption, text)) {
    WriteLog("%s\n%s\n", kCaption, text);
  }
}

void PutI32(std::uint8_t* out, std::int32_t value) {
  WriteLe32(out, static_cast<std::uint32_t>(value));
}

std::int32_t GetI32(const std::uint8_t* in) { return static_cast<std::int32_t>(ReadLe32(in)); }

// A text field: its bytes up to the first NUL, the field's last byte counting as one.
std::string GetText(const std::uint8_t* in, std::size_t fieldSize) {
  const auto* begin = reinterpret_cast<const char*>(in);
  return std::string(begin, ::strnlen(begin, fieldSize - 1));
}

void PutText(std::uint8_t* out, std::size_t fieldSize, const std::string& text) {
  const std::size_t length = std::min(text.size(), fieldSize - 1);
  std::memcpy(out, text.data(), length);
  std::memset(out + length, 0, fieldSize - length);
}

// A variable's name: the global (or local) and, after the first ".", a field up to the next.
struct NameParts {
  std::string m_First;
  std::optional<std::string> m_Field;
};

NameParts SplitName(const std::string& name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return {name, std::nullopt};
  const std::size_t next = name.find('.', dot + 1);
  return {name.substr(0, dot),
          name.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1)};
}

bool NamePartsFit(const NameParts& parts) {
  return parts.m_First.size() <= kMaxNamePart &&
         (!parts.m_Field || parts.m_Field->size() <= kMaxNamePart);
}

}  // namespace

std::array<std::uint8_t, LuaStopRecord::kSize> LuaStopRecord::Encode() const {
  std::array<std::uint8_t, kSize> bytes{};
  PutText(bytes.data(), kFileSize, m_File);
  PutI32(bytes.data() + kFileSize, m_Line);
  return bytes;
}

bool LuaStopRecord::Decode(const void* data, std::size_t size, LuaStopRecord* record) {
  if (data == nullptr || size < kSize) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  record->m_File = GetText(bytes, kFileSize);
  record->m_Line = GetI32(bytes + kFileSize);
  return true;
}

std::array<std::uint8_t, LuaVariableRecord::kSize> LuaVariableRecord::Encode() const {
  std::array<std::uint8_t, kSize> bytes{};
  PutI32(bytes.data(), m_Kind);
  PutText(bytes.data() + 4, kNameSize, m_Name);
  PutI32(bytes.data() + 4 + kNameSize, m_Length);
  std::memcpy(bytes.data() + 8 + kNameSize, m_Value.data(), kValueSize);
  return bytes;
}

bool LuaVariableRecord::Decode(const void* data, std::size_t size, LuaVariableRecord* record) {
  if (data == nullptr || size < kSize) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  record->m_Kind = GetI32(bytes);
  record->m_Name = GetText(bytes + 4, kNameSize);
  record->m_Length = GetI32(bytes + 4 + kNameSize);
  std::memcpy(record->m_Value.data(), bytes + 8 + kNameSize, kValueSize);
  return true;
}

std::string LuaVariableRecord::ValueText() const { return GetText(m_Value.data(), kValueSize); }

CLuaDebuggerServer::CLuaDebuggerServer(platform::WindowHandle gameWindow)
    : m_GameWindow(gameWindow) {}

CLuaDebuggerServer::~CLuaDebuggerServer() {
  Close();
  if (s_HookOwner == this) s_HookOwner = nullptr;
}

void CLuaDebuggerServer::Attach(lua_State* L) {
  for (;;) {
    std::string why;
    m_Client = platform::LocalSockets().Connect(platform::DebuggerSocketPath(), &why);
    if (m_Client != nullptr) break;
    WriteLog("Lua Debugger Server : client not found (%s)\n", why.c_str());
    if (platform::ShowRetryCancelBox(m_GameWindow, kCaption, kNotFoundText) ==
        platform::MessageBoxAnswer::kCancel) {
      return;
    }
  }
  m_Connected = true;
  m_State = L;
  m_Acknowledged = false;
  m_Continue = false;
  // The frame's message pump polls the socket too, so commands sent while no script waits
  // (breakpoints set while the game runs) arrive; a wait in progress polls it itself.
  platform::SetExtraEventSource([this] {
    if (m_WaitDepth == 0) PollClient();
  });
  std::uint8_t hello[4];
  PutI32(hello, static_cast<std::int32_t>(m_GameWindow));
  Send(kHello, sizeof hello, hello);
}

void CLuaDebuggerServer::Send(std::uint32_t command, std::uint32_t size, const void* data) {
  if (!m_Connected) {
    Warn(m_GameWindow, kNoConnectionText);
    return;
  }
  m_Acknowledged = false;
  if (command == kClosing) m_Closing = true;
  SendNoWait(command, size, data);
  ++m_AcknowledgeWaits;
  WaitFor(m_Acknowledged, m_AcknowledgeTimeout);
  --m_AcknowledgeWaits;
  if (m_AcknowledgeWaits == 0 && !m_Answering) RunDeferred();
}

void CLuaDebuggerServer::SendNoWait(std::uint32_t command, std::uint32_t size, const void* data) {
  if (!m_Connected) return;
  m_Outgoing = {command, size, data};
  if (!m_Client->Send(command, data, size)) {
    if (m_Closing) {
      Close();
    } else {
      LoseConnection();
    }
  }
}

void CLuaDebuggerServer::Close() {
  if (!m_Connected) return;
  platform::SetExtraEventSource({});
  if (m_State != nullptr && s_HookOwner == this) {
    SetPartyHook(m_State, HookParty::kDebugger, nullptr, 0);
  }
  m_Client.reset();
  m_State = nullptr;
  m_Connected = false;
  m_Break = m_StepInto = m_StepOut = false;
  m_Deferred.clear();
}

void CLuaDebuggerServer::LoseConnection() {
  Warn(m_GameWindow, kConnectionLostText);
  Close();
}

void CLuaDebuggerServer::WaitFor(const bool& flag, std::optional<std::uint32_t> limit) {
  const std::uint32_t start = platform::TimeGetTime();
  ++m_WaitDepth;
  while (!flag && m_Connected) {
    platform::Message message;
    // A quit request stays queued for the game's own loop.
    if (platform::PeekAppMessage(&message, false) && message.message != platform::WM_QUIT) {
      platform::PeekAppMessage(&message, true);
      platform::DispatchAppMessage(message);
    } else {
      m_Client->Wait(1);
    }
    if (m_Connected) PollClient();
    if (limit && platform::TimeGetTime() - start > *limit) break;
  }
  --m_WaitDepth;
}

void CLuaDebuggerServer::PollClient() {
  platform::SocketFrame frame;
  for (int taken = 0; taken < kFramesPerPoll && m_Connected; ++taken) {
    const platform::ReceiveResult result = m_Client->Receive(&frame);
    if (result == platform::ReceiveResult::kNothing) return;
    if (result == platform::ReceiveResult::kLost) {
      if (m_Closing) {
        // The client leaves once it has seen the game close: the normal end of the link.
        Close();
        return;
      }
      WriteLog("Lua Debugger Server : the client closed the link or sent a broken frame\n");
      LoseConnection();
      return;
    }
    Deliver(frame);
  }
}

void CLuaDebuggerServer::Deliver(const platform::SocketFrame& frame) {
  const platform::CopyDataRecord record{
      frame.command, static_cast<std::uint32_t>(frame.payload.size()), frame.payload.data()};
  // The game window's procedure hands WM_COPYDATA to the link; without it (the link alone),
  // the command goes straight there.
  if (this == g_pLuaDebuggerServer && m_GameWindow != 0 && platform::IsWindow(m_GameWindow)) {
    platform::SendAppMessage(m_GameWindow, platform::WM_COPYDATA, 0,
                             reinterpret_cast<std::intptr_t>(&record));
  } else {
    OnCopyData(0, record);
  }
}

void CLuaDebuggerServer::EnterScript(const char* path) {
  if (!m_Connected || path == nullptr) return;
  // A stop dispatches the game's messages, which may run scripts inside a loop or a function
  // that runs none: their orders must ask the runtime before the link hooks them. Without memory
  // for that, the script runs unfollowed.
  if (!EndPlainOrderOutside(m_State)) {
    WriteLog("Lua Debugger Server : no memory to follow the script: %s\n", path);
    return;
  }
  s_HookOwner = this;
  SetPartyHook(m_State, HookParty::kDebugger, Hook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE);
  const std::string& full = CachedFullPath(path);
  if (full.empty()) return;
  Send(kScriptEntered, static_cast<std::uint32_t>(full.size() + 1), full.c_str());
}

void CLuaDebuggerServer::LeaveScript() {
  if (m_Connected) SetPartyHook(m_State, HookParty::kDebugger, nullptr, 0);
}

const std::string& CLuaDebuggerServer::CachedFullPath(const char* file) {
  if (m_LastPath != nullptr && m_LastChunk == file) return *m_LastPath;
  auto found = m_FullPaths.find(file);
  if (found == m_FullPaths.end()) {
    std::optional<std::string> full = platform::FullPath(file);
    if (!full) {
      WriteLog("Lua Debugger Server : path too long, the script is not followed: %s\n", file);
    }
    found = m_FullPaths.emplace(file, full.value_or(std::string())).first;
  }
  m_LastChunk = file;
  m_LastPath = &found->second;  // map nodes stay put
  return found->second;
}

std::int32_t CLuaDebuggerServer::BreakpointCount(const std::string& file, std::int32_t line) const {
  const auto lines = m_Breakpoints.find(file);
  if (lines == m_Breakpoints.end()) return 0;
  const auto count = lines->second.find(line);
  return count == lines->second.end() ? 0 : count->second;
}

void CLuaDebuggerServer::CallHook(lua_State*, lua_Debug* ar) {
  // The event alone decides; the function's description is not needed for it. A tail return
  // ends a frame like a return, as every tail call came with a call event.
  if (ar->event == LUA_HOOKCALL) {
    m_CallStack.push_back(m_StepOut);
    m_Break = m_StepInto;
  } else if (!m_CallStack.empty()) {
    m_Break = m_CallStack.back();
    m_CallStack.pop_back();
  }
  m_StepInto = false;
  m_StepOut = false;
}

void CLuaDebuggerServer::LineHook(lua_State* L, lua_Debug* ar) {
  if (!m_Connected) return;
  // The engine gives the line with the event: a line that no file stops at needs no lookup.
  if (!m_Break &&
      !std::binary_search(m_BreakpointLines.begin(), m_BreakpointLines.end(), ar->currentline)) {
    return;
  }
  if (lua_getinfo(L, "S", ar) == 0 || ar->source == nullptr || ar->source[0] != '@') return;
  const std::string& file = CachedFullPath(ar->source + 1);
  if (file.empty()) return;
  if (BreakpointCount(file, ar->currentline) > 0) m_Break = true;
  if (!m_Break) return;

  const LuaStopRecord stop{file, ar->currentline};
  m_Break = m_StepInto = m_StepOut = false;
  const auto bytes = stop.Encode();
  SendNoWait(kStopped, static_cast<std::uint32_t>(bytes.size()), bytes.data());
  m_Continue = false;
  m_Stopped = true;
  WaitFor(m_Continue, std::nullopt);
  m_Stopped = false;
}

void CLuaDebuggerServer::OnCopyData(platform::WindowHandle,
                                    const platform::CopyDataRecord& record) {
  if (!m_Connected) return;
  LuaStopRecord stop;
  LuaVariableRecord variable;
  switch (record.command) {
    case kAcknowledge:
      m_Acknowledged = true;
      return;
    case kConnectionLost:
      LoseConnection();
      return;
    case kSetBreakpoint:
    case kClearBreakpoint:
      if (!LuaStopRecord::Decode(record.data, record.size, &stop)) break;
      if (record.command == kSetBreakpoint) {
        SetBreakpoint(stop);
        return;
      }
      if (BreakpointCount(stop.m_File, stop.m_Line) > 0) {
        auto& lines = m_Breakpoints[stop.m_File];
        if (--lines[stop.m_Line] == 0) {
          lines.erase(stop.m_Line);
          m_BreakpointLines.erase(
              std::lower_bound(m_BreakpointLines.begin(), m_BreakpointLines.end(), stop.m_Line));
        }
        if (lines.empty()) m_Breakpoints.erase(stop.m_File);
      }
      return;
    case kInspect:
    case kAssign:
      if (!LuaVariableRecord::Decode(record.data, record.size, &variable)) break;
      if (!NamePartsFit(SplitName(variable.m_Name))) {
        WriteLog("Lua Debugger Server : variable name too long, refused\n");
        return;
      }
      Request(record.command, variable);
      return;
    case kStepOver:
    case kStepInto:
    case kContinue:
      m_Break = record.command != kContinue;
      m_StepInto = record.command == kStepInto;
      m_StepOut = record.command != kContinue;
      m_Continue = true;
      return;
    default:
      return;
  }
  WriteLog("Lua Debugger Server : command %u refused, %u bytes are too short a record\n",
           static_cast<unsigned>(record.command), static_cast<unsigned>(record.size));
}

void CLuaDebuggerServer::SetBreakpoint(const LuaStopRecord& stop) {
  if (BreakpointCount(stop.m_File, stop.m_Line) > 0) {
    ++m_Breakpoints[stop.m_File][stop.m_Line];
    return;
  }
  if (m_BreakpointLines.size() >= kMaxBreakpoints) {
    WriteLog("Lua Debugger Server : breakpoint at line %d refused, %zu lines have one already\n",
             static_cast<int>(stop.m_Line), m_BreakpointLines.size());
    return;
  }
  m_Breakpoints[stop.m_File][stop.m_Line] = 1;
  m_BreakpointLines.insert(
      std::upper_bound(m_BreakpointLines.begin(), m_BreakpointLines.end(), stop.m_Line),
      stop.m_Line);
}

void CLuaDebuggerServer::Request(std::uint32_t command, const LuaVariableRecord& request) {
  // An answer waits for its acknowledgement while polling: a request arriving meanwhile is
  // answered after that wait, never inside it, so a flood of them cannot nest the waits.
  if (m_AcknowledgeWaits > 0 || m_Answering || m_RunningDeferred) {
    if (m_Deferred.size() >= kMaxDeferred) {
      WriteLog("Lua Debugger Server : command %u refused, %zu requests wait already\n",
               static_cast<unsigned>(command), m_Deferred.size());
      return;
    }
    m_Deferred.push_back({command, request});
    return;
  }
  RunRequest(command, request);
  RunDeferred();
}

void CLuaDebuggerServer::RunRequest(std::uint32_t command, const LuaVariableRecord& request) {
  // The variable and its echo go out together; requests meanwhile wait their turn. An
  // assignment whose chunk fails is not answered: its error is in the log.
  m_Answering = true;
  if (command != kAssign || Assign(request)) Answer(request);
  m_Answering = false;
}

void CLuaDebuggerServer::RunDeferred() {
  if (m_RunningDeferred) return;
  m_RunningDeferred = true;
  while (m_Connected && !m_Deferred.empty()) {
    const Deferred next = std::move(m_Deferred.front());
    m_Deferred.pop_front();
    RunRequest(next.m_Command, next.m_Record);
  }
  m_RunningDeferred = false;
}

bool CLuaDebuggerServer::Assign(const LuaVariableRecord& request) {
  // The client is the developer's own tool on a link only this user can open: its name and
  // value are script text, run as written.
  const std::string chunk = request.m_Name + " = " + request.ValueText();
  return LuaDoString(m_State, chunk.c_str()) == 0;
}

void CLuaDebuggerServer::Answer(const LuaVariableRecord& request) {
  LuaVariableRecord answer = request;
  FillVariable(&answer);
  const auto bytes = answer.Encode();
  Send(kVariable, static_cast<std::uint32_t>(bytes.size()), bytes.data());
  SendNoWait(kAcknowledge, static_cast<std::uint32_t>(bytes.size()), bytes.data());
}

void CLuaDebuggerServer::FillVariable(LuaVariableRecord* record) {
  lua_State* L = m_State;
  const int top = lua_gettop(L);
  bool found = false;
  lua_Debug ar;
  if (m_Stopped && lua_getstack(L, 0, &ar) != 0) {
    for (int i = 1;; ++i) {
      const char* name = lua_getlocal(L, &ar, i);
      if (name == nullptr) break;
      if (record->m_Name == name) {
        found = true;
        break;
      }
      lua_pop(L, 1);
    }
  }
  if (!found) {
    // Raw reads only: a lookup never raises a script error inside the window procedure.
    const NameParts parts = SplitName(record->m_Name);
    PushTableContents(L, LUA_GLOBALSINDEX);
    lua_pushlstring(L, parts.m_First.data(), parts.m_First.size());
    lua_rawget(L, -2);
    if (parts.m_Field) {
      if (lua_istable(L, -1)) {
        PushTableContents(L, -1);
        lua_pushlstring(L, parts.m_Field->data(), parts.m_Field->size());
        lua_rawget(L, -2);
      } else {
        WriteLog("Lua Debugger Server : '%s' is not a table, '%s' answers nil\n",
                 parts.m_First.c_str(), record->m_Name.c_str());
        lua_pushnil(L);
      }
    }
  }

  const int type = lua_type(L, -1);
  const bool answered = type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TNIL ||
                        type == LUA_TBOOLEAN || type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA;
  if (answered) record->m_Value.fill(0);
  switch (type) {
    case LUA_TNUMBER: {
      record->m_Kind = LuaVariableRecord::kNumber;
      record->m_Length = 4;
      PutI32(record->m_Value.data(), std::bit_cast<std::int32_t>(ScriptFloat(lua_tonumber(L, -1))));
      break;
    }
    case LUA_TBOOLEAN:
      // The scripts' dialect knows 1 and nil where comparisons now give booleans.
      if (lua_toboolean(L, -1)) {
        record->m_Kind = LuaVariableRecord::kNumber;
        record->m_Length = 4;
        PutI32(record->m_Value.data(), std::bit_cast<std::int32_t>(1.0f));
      } else {
        record->m_Kind = LuaVariableRecord::kNil;
        record->m_Length = 0;
      }
      break;
    case LUA_TSTRING: {
      std::size_t length = 0;
      const char* text = lua_tolstring(L, -1, &length);
      length = std::min(length, LuaVariableRecord::kMaxText);
      record->m_Kind = LuaVariableRecord::kText;
      record->m_Length = static_cast<std::int32_t>(length);
      std::memcpy(record->m_Value.data(), text, length);
      break;
    }
    case LUA_TNIL:
      record->m_Kind = LuaVariableRecord::kNil;
      record->m_Length = 0;
      break;
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA: {
      // A bound object's block holds its pointer; the field has room for its low 32 bits only.
      const void* pointer = lua_touserdata(L, -1);
      if (type == LUA_TUSERDATA && lua_objlen(L, -1) >= sizeof(void*)) {
        pointer = platform::unaligned::Load<const void*>(static_cast<const std::uint8_t*>(pointer));
      }
      record->m_Kind = LuaVariableRecord::kUserValue;
      record->m_Length = 4;
      PutI32(record->m_Value.data(),
             static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(pointer)));
      break;
    }
    default:
      break;  // a table or a function keeps the request's kind, length and value
  }
  lua_settop(L, top);
}
