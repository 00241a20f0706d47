#pragma once
// The script functions of screen items run through the real host of a core with a 640 x 480
// display, the sprite library and the fonts; the registered items go before the sprite library.
#include <lua.hpp>
#include <string>

#include "script/lua_run.h"
#include "support/core_test_peer.h"
#include "ui/sprite_fixture.h"

namespace scripttest {

class ItemsTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    MakeFonts();
  }
  void TearDown() override {
    m_Core->SetCurInterface(nullptr);
    CCoreTestPeer::UnRegisterAllItems(*m_Core);
    SpriteTest::TearDown();
  }

  lua_State* L() { return m_Core->Scripts().GetState(); }
  int Run(const std::string& chunk) { return LuaDoString(L(), chunk.c_str()); }
  // Runs the chunk, which must not fail, and answers its global r as text ("nil" for nil).
  std::string Answer(const std::string& chunk) {
    EXPECT_EQ(Run(chunk), 0) << chunk << "\n" << Log();
    lua_getglobal(L(), "r");
    std::string text = lua_isnil(L(), -1)      ? "nil"
                       : lua_isstring(L(), -1) ? lua_tostring(L(), -1)
                                               : luaL_typename(L(), -1);
    lua_pop(L(), 1);
    return text;
  }
  template <class Item>
  Item* Registered(const char* name) {
    return dynamic_cast<Item*>(m_Core->GetRegisteredItem(name));
  }
};

}  // namespace scripttest
