#pragma once
// Sprite items made as a scene makes them: SPW files of frame groups and sprite banks written
// into the scratch data root, payloads read by the registry's loader, a scene double with a
// panorama (or fixed) view item and a decor whose sound manager records the 3D sounds, and a
// script whose handlers write what they receive into a global.
#include <lua.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ambience_fixture.h"
#include "core/level_file_reader.h"
#include "media/sound/sound_records.h"
#include "platform/system/crt_random.h"
#include "platform/system/timer.h"
#include "script_hook.h"
#include "support/core_test_peer.h"
#include "tools/level_writer.h"
#include "tools/vyx_builder.h"
#include "ui/sprite_fixture.h"
#include "world/decor.h"
#include "world/spw_item.h"
#include "world/spw_item_record.h"
#include "world/warp_item.h"

namespace worldtest {

class SpriteSounds : public AmbienceManager {
 public:
  bool PlaySound3D(const char* name, const CSM3DParams* params, std::int32_t count,
                   bool loop) override {
    m_Calls.push_back(std::string("Play ") + name + " " + std::to_string(count) +
                      (loop ? " loop" : ""));
    if (m_Sounds.count(name) == 0) return false;
    m_Sounds[name].playing = true;
    return true;
  }
  bool StopSound(const char* name) override {
    m_Calls.push_back(std::string("Stop ") + name);
    if (m_Sounds.count(name) == 0) return false;
    m_Sounds[name].playing = false;
    return true;
  }
  bool Update3DInfo(const char* name, const CSM3DParams* params) override {
    m_Placed.push_back(params->params.position);
    return true;
  }
  std::vector<platform::Vector3> m_Placed;
};

// A panoramic scene of its own decor, with the sprites the test files into it.
class SpriteScene : public CWarpScene {
 public:
  SpriteScene() { m_Decor = &m_OwnDecor; }
  ~SpriteScene() override { m_Decor = nullptr; }
  void SetScriptId(std::int32_t id) { m_ScriptId = id; }
  void AddSprite(CSpwItem* sprite) { m_Sprites.push_back(sprite); }
  std::vector<CSpwItem*>& SpritesForTests() { return m_Sprites; }
  CDecor m_OwnDecor;
};

// A view item that is not a panorama, and does nothing of its own.
class FixedView : public CSceneItem {
 public:
  FixedView() : CSceneItem(kItemFixedView) {}
  void Reset() override {}
  void OnPaint() override {}
  void Update(std::int32_t) override {}
  bool IsInside(float, float) override { return false; }
  void RestoreDisplay() override {}
  bool Create(const char* name, const char*, float x, float y, float width, float height) override {
    return Init(name, x, y, width, height);
  }
};

// A w x h piece of one palette colour with its hot spot at (-x, -y): drawn at (x, y) of its face.
inline CVyxFrame Piece(int x, int y, int w, int h, std::uint32_t colour = 1) {
  std::vector<CVyxRow> rows(
      std::size_t(h), CVyxRow{CVyxRun::Copy(std::vector<std::uint32_t>(std::size_t(w), colour))});
  return CVyxFrame::Of(w, rows, -x, -y);
}

// An SPW file of `groups` frame groups, each with the same piece on face `face`.
inline std::string SpwFile(int groups, int face = 4, CVyxFrame piece = Piece(10, 10, 8, 6)) {
  std::vector<CVyxGroup> list;
  for (int g = 0; g < groups; ++g) {
    CVyxGroup group{};
    group[std::size_t(face)] = piece;
    list.push_back(group);
  }
  return BuildVyxFile("SPWZELK ", {vyx::flag::kRows | vyx::flag::kIndexStream |
                                       vyx::flag::kPalette32 | vyx::flag::kGrouped,
                                   {0x000000, 0xFF0000, 0x00FF00},
                                   {},
                                   list});
}

// An animation of parts given as (first, last) pairs; a last below 0 leaves the part out.
inline SpriteAnimationFixture Animation(const char* name, int startFirst, int startLast,
                                        int loopFirst = 0, int loopLast = -1, int loopCount = 0,
                                        int endFirst = 0, int endLast = -1) {
  SpriteAnimationFixture a;
  a.m_Name = name;
  a.m_HasStart = startLast >= 0;
  a.m_StartFirst = startFirst;
  a.m_StartLast = startLast;
  a.m_HasLoop = loopLast >= 0;
  a.m_LoopFirst = loopFirst;
  a.m_LoopLast = loopLast;
  a.m_LoopCount = loopCount;
  a.m_HasEnd = endLast >= 0;
  a.m_EndFirst = endFirst;
  a.m_EndLast = endLast;
  return a;
}

class SpriteItemTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    CWarpItem::ResetStatics();
    CItem::ResetLoaders();
    ASSERT_TRUE(CSpwItem::Register());
    ClearSpriteAnimMap();
    CSpwItem::SetFPS(15);
    CSpwItem::SetSpritesEnabled(true);
    m_Warp = std::make_unique<CWarpItem>();
    m_Scene.SetViewItem(m_Warp.get());
    m_Scene.m_OwnDecor.m_SoundManager = &m_Sounds;
    m_Core->ShowCursor(true);
    platform::CrtSrand(1);
  }
  void TearDown() override {
    m_Hook = nullptr;
    m_Items.clear();
    m_Records.clear();
    m_Scene.m_OwnDecor.m_SoundManager = nullptr;
    m_Warp.reset();
    CWarpItem::ResetStatics();
    ClearSpriteAnimMap();
    CItem::ResetLoaders();
    SpriteTest::TearDown();
  }

  void WriteFile(const std::string& name, const std::string& bytes) { WriteSprite(name, bytes); }

  // Reads the payload through the registry's loader; null when the loader refuses it.
  SpwItemLoadData* Load(const std::string& payload) {
    const std::string name = "lvl\\P" + std::to_string(m_Records.size()) + ".bin";
    WriteFile(name, payload);
    std::uint32_t handle = 0;
    EXPECT_TRUE(m_Core->Files().Open(handle, name.c_str(), "rb"));
    auto record = std::make_unique<SpwItemLoadData>();
    CLevelFileReader reader(handle);
    const bool loaded = CSpwItem::Loader(reader, *record);
    m_Core->Files().Close(handle);
    m_Records.push_back(std::move(record));
    return loaded ? m_Records.back().get() : nullptr;
  }
  // A sprite item of the scene from its payload, as the scene's activation makes it.
  CSpwItem* Make(const SpriteItemFixture& fixture, SpriteScene* scene = nullptr) {
    SpwItemLoadData* record = Load(BuildSpriteItemPayload(fixture));
    if (record == nullptr) return nullptr;
    SpriteScene* owner = scene != nullptr ? scene : &m_Scene;
    CItem* item = CSpwItem::Creater(*record, owner);
    if (item == nullptr) return nullptr;
    m_Items.emplace_back(static_cast<CSpwItem*>(item));
    static_cast<SpriteScene*>(owner)->AddSprite(m_Items.back().get());
    return m_Items.back().get();
  }
  // A sprite of an SPW file of `groups` groups with the given animations.
  CSpwItem* MakeSpw(const std::string& file, int groups, std::vector<SpriteAnimationFixture> anims,
                    const char* initial, SpriteScene* scene = nullptr) {
    WriteFile(file, SpwFile(groups));
    SpriteItemFixture f;
    f.m_Name = file.substr(file.find_last_of('\\') + 1, file.size());
    f.m_Name.text = f.m_Name.text.substr(0, f.m_Name.text.find('.'));
    f.m_File = file;
    f.m_Animations = std::move(anims);
    f.m_InitialAnimation = initial;
    return Make(f, scene);
  }

  // A script handle whose handlers record "kind name a b [c];" in the global `seen`.
  std::int32_t NotifyScript() {
    const std::string name = "scp\\Spr.scp";
    WriteFile(
        name,
        "SPR = {}\nseen = ''\nfunction SPR.UnInitialize() end\n"
        "function SPR.SpriteNotify(n, a, b) seen = seen .. 'S ' .. n .. ' ' .. a .. ' ' .. b "
        ".. ';' end\n"
        "function SPR.ZoneClicNotify(n, a, b) seen = seen .. 'Z ' .. n .. ' ' .. a .. ' ' .. "
        "b .. ';' return 1 end\n"
        "function SPR.SpriteAnimNotify(n, m, a, b, c) seen = seen .. 'A ' .. n .. ' ' .. m .. "
        "' ' .. a .. b .. c .. ';' end\n");
    const std::int32_t handle = CScriptManager::NewHandle();
    EXPECT_TRUE(m_Core->Scripts().CreateScript(nullptr, handle, name.c_str()));
    m_Scene.SetScriptId(handle);
    return handle;
  }

  // A script handle whose handlers record as NotifyScript's do and then call Hook(kind), the
  // kind being the handler's letter: the test's m_Hook runs inside the handler, for instance to
  // delete the item that called it.
  std::int32_t HookScript() {
    const std::string name = "scp\\Hook.scp";
    WriteFile(name,
              "HOOK = {}\nseen = ''\nfunction HOOK.UnInitialize() end\n"
              "function HOOK.SpriteNotify(n, a, b) seen = seen .. 'S ' .. n .. ' ' .. a .. ' ' "
              ".. b .. ';' Hook('S') end\n"
              "function HOOK.ZoneClicNotify(n, a, b) seen = seen .. 'Z ' .. n .. ' ' .. a .. ' ' "
              ".. b .. ';' Hook('Z') return 1 end\n"
              "function HOOK.SpriteAnimNotify(n, m, a, b, c) seen = seen .. 'A ' .. n .. ';' "
              "Hook('A') end\n"
              "function HOOK.Update(ms) Hook('U') end\n"
              "function HOOK.ActionNotify(n, e, v, c) seen = seen .. 'N ' .. e .. ';' Hook('N') "
              "end\n");
    InstallHook(m_Core->Scripts().GetState(), &m_Hook);
    const std::int32_t handle = CScriptManager::NewHandle();
    EXPECT_TRUE(m_Core->Scripts().CreateScript(nullptr, handle, name.c_str()));
    m_Scene.SetScriptId(handle);
    return handle;
  }
  // Forgets a sprite made by Make (the scene's list included) and ends it.
  void Delete(CSpwItem* item) {
    std::erase(m_Scene.SpritesForTests(), item);
    std::erase_if(m_Items, [item](const auto& owned) { return owned.get() == item; });
  }

  // One update `ms` after the previous one.
  void Advance(CSpwItem* item, std::int32_t ms) {
    m_Time += ms;
    item->Update(m_Time);
  }

  // Updates take no time of their own: "now" is the frame time given. Tests that need the
  // steady clock (the renderer measures the processor's) drop it.
  std::optional<platform::ManualClock> m_Clock{std::in_place};
  std::unique_ptr<CWarpItem> m_Warp;
  SpriteScene m_Scene;
  SpriteSounds m_Sounds;
  std::vector<std::unique_ptr<SpwItemLoadData>> m_Records;
  std::vector<RetiredPtr<CSpwItem>> m_Items;  // ended by retirement, as a scene ends them
  HookHandler m_Hook;
  std::int32_t m_Time = 1000;
};

}  // namespace worldtest
