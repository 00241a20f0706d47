// Tail calls of compiled 5.1 chunks made calls: the frames stay, the results are all kept, and a
// dump that does not read as expected, cut or altered anywhere, is left as it was.
#include "script/lua_tail_calls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <lua.hpp>
#include <string>
#include <vector>

#include "support/allocation_counters.h"

namespace {

class PlainState : public testing::Test {
 protected:
  void SetUp() override {
    m_L = luaL_newstate();
    ASSERT_NE(m_L, nullptr);
    luaL_openlibs(m_L);
  }
  void TearDown() override { lua_close(m_L); }

  std::string Dump(const char* source) {
    EXPECT_EQ(luaL_loadstring(m_L, source), 0) << lua_tostring(m_L, -1);
    std::string dump;
    EXPECT_TRUE(DumpFunction(m_L, &dump));
    lua_pop(m_L, 1);
    return dump;
  }

  // Runs the function on top; answers its results joined by spaces, or the error.
  std::string Results() {
    const int base = lua_gettop(m_L) - 1;
    if (lua_pcall(m_L, 0, LUA_MULTRET, 0) != 0)
      return std::string("error: ") + lua_tostring(m_L, -1);
    std::string out;
    for (int i = base + 1; i <= lua_gettop(m_L); ++i) {
      if (i > base + 1) out += ' ';
      out += lua_isstring(m_L, i) ? lua_tostring(m_L, i) : luaL_typename(m_L, i);
    }
    lua_settop(m_L, base);
    return out;
  }

  lua_State* m_L = nullptr;
};

// Counts the frames under the caller, where tail calls would have left fewer.
constexpr char kDepth[] =
    "local function depth() local n = 2 while debug.getinfo(n) do n = n + 1 end return n end\n";

struct ChunkCase {
  const char* name;
  const char* source;
  const char* results;  // with every frame kept and all the results
};

class TailCallChunks : public PlainState, public testing::WithParamInterface<ChunkCase> {};

TEST_P(TailCallChunks, KeepEveryFrameAndEveryResult) {
  const std::string source = std::string(kDepth) + GetParam().source;
  ASSERT_EQ(luaL_loadstring(m_L, source.c_str()), 0);
  ASSERT_TRUE(RewriteCompiledChunk(m_L, true));
  EXPECT_EQ(Results(), GetParam().results);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TailCallChunks,
    testing::Values(
        // Each recursion adds a frame: 20 more for the deeper call.
        ChunkCase{"Recursion",
                  "local function r(k) if k == 0 then return depth() end return r(k - 1) end\n"
                  "return r(20) - r(0)",
                  "20"},
        ChunkCase{"NestedFunctions",
                  "local function outer()\n  local function inner(k)\n"
                  "    local function innermost() return depth() end\n"
                  "    if k == 0 then return innermost() end return inner(k - 1)\n  end\n"
                  "  return inner(5)\nend\nreturn outer() - depth()",
                  "8"},
        ChunkCase{
            "AllResults",
            "local function three() return 1, 2, 3 end local function f() return three() end\n"
            "return f()",
            "1 2 3"},
        ChunkCase{"VarargArguments",
                  "local function f(...) return select('#', ...), ... end\n"
                  "local function g(...) return f(...) end\nreturn g(4, nil, 6)",
                  "3 4 nil 6"},
        ChunkCase{"Methods",
                  "local o = {v = 7} function o:get(a) return self.v + a, depth() end\n"
                  "local function f() return o:get(1) end\nlocal _, d = f()\n"
                  "return o:get(1) - 0, d - select(2, o:get(1))",
                  "8 1"},
        ChunkCase{"MainChunkReturnsACall", "return select(2, 'a', 'b', 'c')", "b c"},
        ChunkCase{"NoTailCall", "return 1, 2", "1 2"}),
    [](const testing::TestParamInfo<ChunkCase>& info) { return std::string(info.param.name); });

// "return f(1)" compiles to GETGLOBAL, LOADK, TAILCALL 0 2 0, RETURN 0 0, RETURN 0 1.
constexpr std::uint32_t kTailCallWord = (2u << 23) | 29u;
constexpr std::uint32_t kReturnAllWord = 30u;

std::size_t Find(const std::string& dump, std::uint32_t word) {
  const char bytes[] = {static_cast<char>(word), static_cast<char>(word >> 8),
                        static_cast<char>(word >> 16), static_cast<char>(word >> 24)};
  return dump.find(std::string(bytes, 4));
}

TEST_F(PlainState, UnexpectedDumpsAreLeftAsTheyWere) {
  const std::string good = Dump("return f(1)");
  const std::size_t tail = Find(good, kTailCallWord);
  ASSERT_NE(tail, std::string::npos);
  ASSERT_EQ(Find(good.substr(tail + 4), kReturnAllWord), 0u);
  struct Change {
    const char* name;
    std::size_t at;
    std::uint32_t word;  // four bytes written at `at`, little end first
    std::size_t width;
  };
  const Change changes[] = {
      {"another version", 4, 0x52, 1},
      {"big-endian", 6, 0, 1},
      {"8-byte ints", 7, 8, 1},
      {"8-byte instructions", 9, 8, 1},
      {"a size_t of one byte", 8, 1, 1},
      {"a tail call that keeps one result", tail, kTailCallWord | (2u << 14), 4},
      {"a return of fewer results", tail + 4, kReturnAllWord | (2u << 23), 4},
      {"a return of another register", tail + 4, kReturnAllWord | (1u << 6), 4},
      {"a return that is something else", tail + 4, 22u, 4},
  };
  for (const Change& change : changes) {
    std::string dump = good;
    for (std::size_t i = 0; i < change.width; ++i) {
      dump[change.at + i] = static_cast<char>(change.word >> (8 * i));
    }
    const std::string before = dump;
    EXPECT_FALSE(RewriteDump(dump.data(), dump.size(), true)) << change.name;
    EXPECT_EQ(dump, before) << change.name;
  }
  std::string longer = good + '\0';
  EXPECT_FALSE(RewriteDump(longer.data(), longer.size(), true));
  std::string dump = good;
  ASSERT_TRUE(RewriteDump(dump.data(), dump.size(), true));
  EXPECT_EQ(Find(dump, kTailCallWord), std::string::npos);
  EXPECT_EQ(dump.size(), good.size());
}

// Every cut of a dump and many altered bytes: never a read past the bytes (the sanitizer tree
// sees it), and bytes not read as a whole dump stay as they were.
TEST_F(PlainState, CutOrAlteredDumpsNeverReadPastTheirBytes) {
  const std::string good = Dump(
      "local a, b = 1.5, 'text'\nlocal function f(x, ...) local y = true return g(x, ...) end\n"
      "return function() local z = {a, b} return f(z, nil, false) end");
  for (std::size_t size = 0; size < good.size(); ++size) {
    std::vector<char> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    const std::vector<char> before = cut;
    EXPECT_FALSE(RewriteDump(cut.data(), cut.size(), true)) << size;
    EXPECT_EQ(cut, before) << size;
  }
  for (std::size_t at = 0; at < good.size(); ++at) {
    for (const unsigned char value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      std::vector<char> dump(good.begin(), good.end());
      dump[at] = static_cast<char>(value);
      const std::vector<char> before = dump;
      if (!RewriteDump(dump.data(), dump.size(), true)) {
        EXPECT_EQ(dump, before) << at;
      }
    }
  }
}

TEST_F(PlainState, FunctionsWithUpvaluesOrInCAreLeftAsTheyWere) {
  ASSERT_EQ(luaL_loadstring(m_L, "local u = 1 return function() return f(u) end"), 0);
  lua_call(m_L, 0, 1);
  const void* closure = lua_topointer(m_L, -1);
  EXPECT_FALSE(RewriteCompiledChunk(m_L, true));
  EXPECT_EQ(lua_topointer(m_L, -1), closure);
  lua_pushcfunction(m_L, luaopen_base);
  EXPECT_FALSE(RewriteCompiledChunk(m_L, true));
  EXPECT_EQ(lua_tocfunction(m_L, -1), luaopen_base);
  EXPECT_EQ(lua_gettop(m_L), 2);
}

// The copy's bytes are the caller's memory: without it the function stays as it was, and no
// exception crosses the Lua library's frames.
TEST_F(PlainState, NoMemoryForTheCopyLeavesTheFunctionAsItWas) {
  ASSERT_EQ(luaL_loadstring(m_L, "local function f() return 1, 2 end return f()"), 0);
  const void* function = lua_topointer(m_L, -1);
  g_FailAllocations = 1;
  EXPECT_FALSE(RewriteCompiledChunk(m_L, true));
  g_FailAllocations = 0;
  ASSERT_EQ(lua_gettop(m_L), 1);
  EXPECT_EQ(lua_topointer(m_L, -1), function);
  EXPECT_EQ(Results(), "1 2");
}

}  // namespace
