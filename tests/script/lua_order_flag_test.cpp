// The order flag goes up, whatever first raises it (an "lt" method, a call or a line hook, the
// debugger link), with every function that only orders traded for its checking copy wherever it
// is held, so that the next order asks the method. The answers are the real 4.0's for the same
// chunk; the places 4.0 has no words for (the registry, a coroutine, the engine's own stack)
// answer as a table field does.
#include "script/lua_order_flag.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <memory>
#include <string>

#include "platform/debugger/local_socket.h"
#include "script/lua_compat.h"
#include "script/lua_debugger.h"
#include "script/lua_run.h"
#include "script/lua_state.h"

namespace {

// Where the chunk leaves the function that orders: held by the chunk itself, or taken by the
// test (from the global X) into a place of the engine's.
enum class Holder { kScript, kRegistry, kNewCoroutine, kSuspendedCoroutine, kEngineStack };

struct HeldCase {
  const char* place;
  Holder holder;
  const char* chunk;  // raise() raises the flag; ensure() then sets the "lt" method if none is
  const char* answer;
};

// What raises the flag first; null: the debugger link, entering a script.
struct Raiser {
  const char* name;
  const char* action;
};

constexpr Raiser kRaisers[] = {{"lt method", "settagmethod(T, 'lt', m)"},
                               {"call hook", "setcallhook(function() end) setcallhook()"},
                               {"line hook", "setlinehook(function() end) setlinehook()"},
                               {"debugger link", nullptr}};

constexpr char kPrelude[] =
    "_ALERT = function(s) write(s) end T = newtag() a, b = settag({}, T), settag({}, T) "
    "m = function() print('lt') return 1 end "
    "function ensure() if not gettagmethod(T, 'lt') then settagmethod(T, 'lt', m) end end ";

constexpr char kTaken[] = "X = function(p, q) return p < q end";

const HeldCase kHeldCases[] = {
    {"a register of a running frame", Holder::kScript,
     "function run() local f = function(p, q) return p < q end raise() ensure() return f(a, b) "
     "end\nprint(run())",
     "lt\n1\n"},
    {"a register of the running chunk", Holder::kScript,
     "local f = function(p, q) return p < q end\nraise() ensure() print(f(a, b))", "lt\n1\n"},
    {"an open upvalue", Holder::kScript,
     "local less = function(p, q) return p < q end\nlocal get = function() return %less end\n"
     "raise() ensure() print(get()(a, b), less(a, b))",
     "lt\nlt\n1\t1\n"},
    {"a closed upvalue", Holder::kScript,
     "function make() local less = function(p, q) return p < q end return function(p, q) "
     "return %less(p, q) end end\ng = make() raise() ensure() print(g(a, b))",
     "lt\n1\n"},
    {"a table field", Holder::kScript,
     "t = {f = function(p, q) return p < q end}\nraise() ensure() print(t.f(a, b))", "lt\n1\n"},
    {"a table key", Holder::kScript,
     "t = {} t[function(p, q) return p < q end] = 2\nraise() ensure() for k, v in t do "
     "print(k(a, b), v) end",
     "lt\n1\t2\n"},
    {"a hidden store", Holder::kScript,
     "G = newtag() settagmethod(G, 'gettable', function(s, k) return rawgettable(s, k) end)\n"
     "s = settag({}, G) s.f = function(p, q) return p < q end\nraise() ensure() print(s.f(a, b))",
     "lt\n1\n"},
    {"a global", Holder::kScript,
     "function less(p, q) return p < q end\nraise() ensure() print(less(a, b))", "lt\n1\n"},
    {"several places at once", Holder::kScript,
     "local less = function(p, q) return p < q end\nt, u = {less}, {[less] = less}\n"
     "function run(f) local get = function() return %f end raise() ensure() return f(a, b), "
     "get()(a, b) end\nprint(run(less)) print(t[1](a, b)) for k, v in u do print(k(a, b), "
     "v(a, b)) end print(less(a, b))",
     "lt\nlt\n1\t1\nlt\n1\nlt\nlt\n1\t1\nlt\n1\n"},
    {"the registry", Holder::kRegistry, kTaken, "lt\n1\n"},
    {"a coroutine not yet started", Holder::kNewCoroutine, kTaken, "lt\n1\n"},
    {"a suspended coroutine's frame", Holder::kSuspendedCoroutine, kTaken, "lt\n1\n"},
    {"the values the debugger link's caller holds", Holder::kEngineStack, kTaken, "lt\n1\n"},
};

// A state whose blocks are refused, once `limited`, after `left` more are made.
struct Budget {
  bool limited = false;
  long left = 0;
  std::string fault;  // the first refusal that left a place half done
};

void* BudgetAllocate(void* data, void* block, std::size_t oldSize, std::size_t newSize) {
  auto& budget = *static_cast<Budget*>(data);
  if (newSize == 0) {
    std::free(block);
    return nullptr;
  }
  if (newSize > oldSize && budget.limited && budget.left-- <= 0) return nullptr;
  return std::realloc(block, newSize);
}

constexpr char kHeldFlagKey[] = "test.held";
constexpr char kThreadKey[] = "test.thread";

class OrderFlagTest : public testing::Test {
 protected:
  void TearDown() override { Close(); }

  // A state of its own (over `budget` when given), the link attached.
  void Open(Budget* budget = nullptr) {
    m_Sockets = std::make_unique<platform::CMemorySocketSystem>();
    platform::SetLocalSocketSystem(m_Sockets.get());
    m_L = budget != nullptr ? lua_newstate(BudgetAllocate, budget) : NewLuaState();
    ASSERT_NE(m_L, nullptr);
    ASSERT_EQ(lua_cpcall(m_L, OpenLua40Libraries, nullptr), 0);
    m_Sockets->Client().Send(CLuaDebuggerServer::kAcknowledge, nullptr, 0);  // the hello's
    m_Server = std::make_unique<CLuaDebuggerServer>(0);
    m_Server->Attach(m_L);
    ASSERT_TRUE(m_Server->IsConnected());
    Register("link", Link);
    Register("flagup", FlagUp);
    m_Up = false;
  }
  void Close() {
    m_Server.reset();
    if (m_L != nullptr) lua_close(m_L);
    m_L = nullptr;
    platform::SetLocalSocketSystem(nullptr);
    m_Sockets.reset();
  }

  void Register(const char* name, lua_CFunction function) {
    lua_pushlightuserdata(m_L, this);
    lua_pushcclosure(m_L, function, 1);
    lua_setglobal(m_L, name);
  }
  static OrderFlagTest& Self(lua_State* L) {
    return *static_cast<OrderFlagTest*>(lua_touserdata(L, lua_upvalueindex(1)));
  }

  // The link follows a script entered, as the engine enters a handler.
  void EnterScript() {
    m_Sockets->Client().Send(CLuaDebuggerServer::kAcknowledge, nullptr, 0);
    m_Server->EnterScript("held.lua");
    m_Server->LeaveScript();
  }
  static int Link(lua_State* L) {
    Self(L).EnterScript();
    return 0;
  }
  bool Raised() {
    lua_pushcfunction(m_L, WatchOrder);
    lua_call(m_L, 0, 1);
    const bool raised = lua_toboolean(m_L, -1) != 0;
    lua_pop(m_L, 1);
    return raised;
  }
  static int FlagUp(lua_State* L) {
    Self(L).m_Up = Self(L).Raised();
    return 0;
  }

  void Run(const std::string& chunk) { LuaDoBuffer(m_L, chunk.data(), chunk.size(), "@test"); }

  // The function on top (popped) ordered a against b, its answer printed.
  void CallAndPrint(lua_State* thread, int arguments) {
    if (lua_resume(thread, arguments) != 0) {
      std::printf("%s\n", lua_tostring(thread, -1));
      return;
    }
    lua_getglobal(thread, "print");
    lua_insert(thread, 1);
    lua_call(thread, lua_gettop(thread) - 1, 0);
  }
  void PushOperands() {
    lua_getglobal(m_L, "a");
    lua_getglobal(m_L, "b");
  }
  void PrintOrder() {
    PushOperands();
    if (LuaCall(m_L, 2, 1) == 0) {
      lua_getglobal(m_L, "print");
      lua_insert(m_L, -2);
      lua_call(m_L, 1, 0);
    }
  }

  // Runs the case, the flag raised by `raiser`; answers what it printed.
  std::string RunCase(const HeldCase& held, const Raiser& raiser) {
    testing::internal::CaptureStdout();
    Run(std::string(kPrelude) + "function raise() " +
        (raiser.action != nullptr ? raiser.action : "link()") + " flagup() end\n" + held.chunk);
    lua_getglobal(m_L, "X");
    lua_pushnil(m_L);
    lua_setglobal(m_L, "X");
    lua_State* thread = nullptr;
    switch (held.holder) {
      case Holder::kScript:
        lua_pop(m_L, 1);
        break;
      case Holder::kRegistry:
        lua_setfield(m_L, LUA_REGISTRYINDEX, kHeldFlagKey);
        Run("raise() ensure()");
        lua_getfield(m_L, LUA_REGISTRYINDEX, kHeldFlagKey);
        PrintOrder();
        break;
      case Holder::kNewCoroutine:
      case Holder::kSuspendedCoroutine:
        thread = lua_newthread(m_L);
        lua_setfield(m_L, LUA_REGISTRYINDEX, kThreadKey);
        if (held.holder == Holder::kSuspendedCoroutine) {
          luaL_loadstring(thread, "local f, yield, p, q = ... yield() return f(p, q)");
          lua_xmove(m_L, thread, 1);
          lua_pushcfunction(thread, [](lua_State* L) { return lua_yield(L, 0); });
          PushOperands();
          lua_xmove(m_L, thread, 2);
          EXPECT_EQ(lua_resume(thread, 4), LUA_YIELD);
          Run("raise() ensure()");
          CallAndPrint(thread, 0);
        } else {
          lua_xmove(m_L, thread, 1);
          PushOperands();
          lua_xmove(m_L, thread, 2);
          Run("raise() ensure()");
          CallAndPrint(thread, 2);
        }
        break;
      case Holder::kEngineStack:
        EnterScript();
        m_Up = Raised();
        Run("ensure()");
        PrintOrder();
        break;
    }
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

  std::unique_ptr<platform::CMemorySocketSystem> m_Sockets;
  std::unique_ptr<CLuaDebuggerServer> m_Server;
  Budget m_Budget;  // outlives the state
  lua_State* m_L = nullptr;
  bool m_Up = false;
};

TEST_F(OrderFlagTest, GoesUpWithEveryFunctionThatOrdersReplacedWhereverItIsHeld) {
  for (const HeldCase& held : kHeldCases) {
    for (const Raiser& raiser : kRaisers) {
      // The engine's own stack below every frame is the link's to see alone.
      if (held.holder == Holder::kEngineStack && raiser.action != nullptr) continue;
      SCOPED_TRACE(std::string(held.place) + ", raised by the " + raiser.name);
      Close();
      Open();
      EXPECT_EQ(RunCase(held, raiser), held.answer);
      EXPECT_TRUE(m_Up);
    }
  }
}

// A link that cannot raise the flag for want of memory follows no script, rather than hook one
// whose loops and functions read the flag down; with memory, the next script it enters it follows.
TEST_F(OrderFlagTest, ALinkThatCannotRaiseTheFlagFollowsNoScript) {
  Open(&m_Budget);
  for (const bool memory : {false, true}) {
    SCOPED_TRACE(memory ? "with memory" : "without memory");
    m_Sockets->Client().Send(CLuaDebuggerServer::kAcknowledge, nullptr, 0);
    m_Budget.limited = !memory;
    m_Server->EnterScript("held.lua");
    m_Budget.limited = false;
    EXPECT_EQ(Raised(), memory);
    EXPECT_EQ(lua_gethook(m_L) != nullptr, memory);
    m_Server->LeaveScript();
  }
}

// Where the chunk's places() finds the function, by address: the open upvalue, the table field,
// each of two tables' one key (nil where a table has two), then raise's own argument.
std::string Places(lua_State* L) {
  lua_getglobal(L, "places");
  lua_call(L, 0, 4);
  lua_pushvalue(L, 1);
  std::string text;
  for (int i = -5; i < 0; ++i) {
    text += std::to_string(reinterpret_cast<std::uintptr_t>(lua_topointer(L, i))) + " ";
  }
  lua_pop(L, 5);
  return text;
}

bool Raised(lua_State* L) {
  lua_pushcfunction(L, WatchOrder);
  lua_call(L, 0, 1);
  const bool raised = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return raised;
}

// raise(f): sets the first "lt" method with each number of blocks allowed, from none, until it
// succeeds. Each refusal leaves the flag down with f, a plain copy, where it was, or up with its
// one checking copy in every place (the method itself refused); never between. Answers how many
// were refused.
int RaiseWithEveryBudget(lua_State* L) {
  Budget& budget = *static_cast<Budget*>(lua_touserdata(L, lua_upvalueindex(1)));
  const std::string before = Places(L);
  long allowed = 0;
  for (; allowed < 100000; ++allowed) {
    lua_getglobal(L, "settagmethod");
    lua_getglobal(L, "T");
    lua_pushliteral(L, "lt");
    lua_getglobal(L, "m");
    budget.left = allowed;
    budget.limited = true;
    const int status = lua_pcall(L, 3, 0, 0);
    budget.limited = false;
    if (status == 0) break;
    lua_pop(L, 1);
    const std::string after = Places(L);
    const std::string copy = after.substr(0, after.find(' '));
    std::string everywhere;
    for (int place = 0; place < 5; ++place) everywhere += copy + " ";
    const bool replaced = copy != before.substr(0, before.find(' ')) && after == everywhere;
    if (budget.fault.empty() && (Raised(L) ? !replaced : after != before)) {
      budget.fault = std::to_string(allowed) + " blocks: " + (Raised(L) ? "up" : "down") +
                     ", places " + after + ", were " + before;
    }
  }
  lua_pushnumber(L, static_cast<lua_Number>(allowed));
  return 1;
}

// Every want of memory while the flag goes up leaves it down with nothing changed, from the first
// block to the last, the copy of a table's key, which goes in beside it, among them; the flag
// then goes up with every copy in place.
TEST(OrderFlagMemory, ARefusedBlockLeavesEveryPlaceAsItWas) {
  Budget budget;
  lua_State* L = lua_newstate(BudgetAllocate, &budget);
  ASSERT_NE(L, nullptr);
  ASSERT_EQ(lua_cpcall(L, OpenLua40Libraries, nullptr), 0);
  lua_pushlightuserdata(L, &budget);
  lua_pushcclosure(L, RaiseWithEveryBudget, 1);
  lua_setglobal(L, "raise");
  constexpr char kChunk[] =
      "_ALERT = function(s) write(s) end T = newtag() a, b = settag({}, T), settag({}, T) m = "
      "function() print('lt') return 1 end\n"
      "local less = function(p, q) return p < q end\n"
      "held, keyed, other = {less}, {[less] = 1}, {[less] = 2}\n"
      "get = function() return %less end\n"
      "function key(t) local n, key = 0, nil for k, v in t do n = n + 1 key = k end "
      "if n == 1 then return key end end\n"
      "function places() return get(), held[1], key(keyed), key(other) end\n"
      "refused = raise(less)\n"
      "print(less(a, b), get()(a, b), held[1](a, b))\n"
      "for k, v in keyed do print(k(a, b), v) end for k, v in other do print(k(a, b), v) end\n";
  testing::internal::CaptureStdout();
  LuaDoBuffer(L, kChunk, sizeof kChunk - 1, "@test");
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "lt\nlt\nlt\n1\t1\t1\nlt\n1\t1\nlt\n1\t2\n");
  EXPECT_EQ(budget.fault, "");
  lua_getglobal(L, "refused");
  EXPECT_GT(lua_tonumber(L, -1), 10) << "the blocks the flag takes";
  lua_close(L);
}

}  // namespace
