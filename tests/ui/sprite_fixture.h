#pragma once
// Sprite files written into the scratch data root, the sprite library started over the core's
// file manager, and scripts whose handlers write what they receive into a global.
#include <lua.hpp>
#include <string>
#include <vector>

#include "framework/input.h"
#include "support/core_test_peer.h"
#include "tools/vyx_builder.h"
#include "ui/screen_fixture.h"
#include "ui/vyx_lib.h"

namespace uitest {

// Frames of the given size; each row leaves its first pixel transparent and draws the others in
// palette colour frame % 2 (red, green).
inline std::string SpriteFile(int frames, int width, int height,
                              std::uint32_t flags = vyx::flag::kRows | vyx::flag::kIndexStream |
                                                    vyx::flag::kPalette32) {
  std::vector<CVyxSlot> slots;
  for (int f = 0; f < frames; ++f) {
    std::vector<CVyxRow> rows;
    for (int y = 0; y < height; ++y) {
      rows.push_back({CVyxRun::Skip(1), CVyxRun::Copy(std::vector<std::uint32_t>(
                                            std::size_t(width - 1), std::uint32_t(f % 2)))});
    }
    slots.push_back(CVyxFrame::Of(width, rows));
  }
  return BuildVyxFile("VYXZELK ", {flags, {0xFF0000, 0x00FF00}, slots});
}

class SpriteTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(InitializeVyxLib());
    MousePosition = {};
  }
  void TearDown() override {
    ReleaseVyxLib();
    MousePosition = {};
    ScreenTest::TearDown();
  }

  // A sprite file known to the file manager by the game's name ("vyx\Arrow.vyx").
  void WriteSprite(const std::string& name, const std::string& bytes) {
    WriteData(name, bytes);
    m_Core->Files().AddFile(name.c_str(), CFileManager::kLooseLocation, 0);
  }
  // Loads a script whose table records each SpriteNotify as "name a b;" in the global `seen`.
  std::int32_t RecordingScript() {
    const std::string name = "scp\\Rec.scp";
    WriteSprite(name,
                "REC = {}\nseen = ''\nfunction REC.UnInitialize() end\nfunction "
                "REC.SpriteNotify(n, a, b) seen = seen .. n .. ' ' "
                ".. a .. ' ' .. b .. ';' end\n"
                "function REC.ActionNotify(n, e, v, c) seen = seen .. n .. ' ' .. e .. ' ' .. c .. "
                "';' end\n");
    const std::int32_t handle = CScriptManager::NewHandle();
    EXPECT_TRUE(m_Core->Scripts().CreateScript(nullptr, handle, name.c_str()));
    return handle;
  }
  std::string Seen() {
    lua_State* L = m_Core->Scripts().GetState();
    lua_getglobal(L, "seen");
    std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
    lua_pop(L, 1);
    lua_pushstring(L, "");
    lua_setglobal(L, "seen");
    return text;
  }
};

}  // namespace uitest
