// The script functions for sprites that need no scene: the frame animation of 2D sprite items
// found by name, the frame rate of new sprite items, the behaviour functions without a place,
// the nil paths of the animation functions, and the functions without effect.
#include <memory>
#include <string>

#include "api_fixture.h"
#include "core/level_file_reader.h"
#include "support/core_test_peer.h"
#include "tools/level_writer.h"
#include "tools/vyx_builder.h"
#include "ui/vyx_item.h"
#include "ui/vyx_lib.h"
#include "world/decor.h"
#include "world/level.h"
#include "world/scene.h"
#include "world/spw_item.h"
#include "world/spw_item_record.h"
#include "world/warp_item.h"

namespace {

// Registers items straight into the core by name, so the 2D sprite functions can find them without
// any scene.
class SpriteApiTest : public scripttest::ApiTest {
 protected:
  // A registered 2D sprite item of `frames` frames.
  CVyxItem* RegisterVyx(const char* name, std::int32_t frames) {
    auto* item = new CVyxItem();
    item->Init(name, 0, 0, 0, 0);
    // The frame count is set directly; GetAnimNbFrames reads it back, and AnimPos keeps the frame
    // only for positions 0 to frames - 1.
    item->m_FrameCount = frames;
    m_Core->RegisterItem(item);
    return item;
  }
  // A registered item of another class under that name.
  void RegisterOther(const char* name) {
    // A CSpwItem under a name lets the tests check that name lookups refuse items of the wrong
    // class.
    auto* item = new CSpwItem();
    item->Init(name, 0, 0, 0, 0);
    m_Core->RegisterItem(item);
  }
};

TEST_F(SpriteApiTest, TwoDimensionalSpriteFramesByName) {
  CVyxItem* item = RegisterVyx("gem", 4);
  RegisterOther("spw");
  struct Case {
    const char* chunk;
    const char* answer;
  } cases[] = {
      {"r = GetAnimNbFrames('gem')", "4"},   {"r = AnimPos('gem', 3)", "0"},
      {"r = GetAnimPos('gem')", "3"},        {"r = AnimPos('gem', 4)", "0"},
      {"r = GetAnimPos('gem')", "3"},        {"r = AnimPos('gem', -1)", "0"},
      {"r = GetAnimPos('gem')", "3"},        {"r = AnimSprite('gem', 0)", "0"},
      {"r = GetAnimNbFrames('none')", "-1"}, {"r = GetAnimPos('none')", "-1"},
      {"r = AnimPos('none', 0)", "-1"},      {"r = AnimSprite('none', 1)", "-1"},
      {"r = GetAnimNbFrames('spw')", "-1"},  {"r = AnimPos('spw', 0)", "-1"},
  };
  // Rows run in order on one item: AnimPos('gem', 3) moves to frame 3, while 4 (equal to the
  // count) and -1 still answer 0 but leave the frame at 3; unknown names and the 'spw' item answer
  // -1.
  for (const Case& c : cases) EXPECT_EQ(Answer(c.chunk), c.answer) << c.chunk;
  // AnimSprite('gem', 0) also left the frame at 3.
  EXPECT_EQ(item->m_CurrentFrame, 3);
}

TEST_F(SpriteApiTest, SpwFrameRateTakesTheLowByteAndRefusesUnusableRates) {
  // The rate is static, shared by sprite items made afterwards, so the test sets a known value
  // first and puts 15 back at the end.
  ASSERT_TRUE(CSpwItem::SetFPS(15));
  EXPECT_EQ(Run("SetSpwFPS(30)"), 0);
  EXPECT_EQ(CSpwItem::GetFPS(), 30);
  // Only the low byte counts: 256 + 25 = 281 gives 25.
  EXPECT_EQ(Run("SetSpwFPS(256 + 25)"), 0);
  EXPECT_EQ(CSpwItem::GetFPS(), 25);
  // Each rate here is refused and 25 stays, yet the script call itself still succeeds; 256 has low
  // byte 0, like the plain 0.
  for (const char* rate : {"0", "128", "256", "-1"}) {
    EXPECT_EQ(Run(std::string("SetSpwFPS(") + rate + ")"), 0);
    EXPECT_EQ(CSpwItem::GetFPS(), 25) << rate;
  }
  CSpwItem::SetFPS(15);
}

TEST_F(SpriteApiTest, WithoutAPlaceTheSpriteFunctionsFail) {
  struct Case {
    const char* chunk;
    const char* answer;
    const char* line;
  } cases[] = {
      {"r = SetNoBehaviour('s')", "-1",
       "Erreur ( CScriptFunction \\ SetNoBehaviour ) : la scene est invalide !"},
      {"r = TalkableBehaviour('s', 1)", "-1",
       "Erreur ( CScriptFunction \\ TalkableBehaviour ) : la scene est invalide !"},
      {"r = GetEntityCurrentAnim('s')", "failed",
       "Erreur ( CScriptFunction \\ GetEntityCurrentAnim ) : la scene est invalide !"},
      {"r = GetEntityCurrentAnimFrame('s')", "-1",
       "Erreur ( CScriptFunction \\ GetEntityCurrentAnimFrame ) : la scene est invalide !"},
      {"r = IsMouseCollision('s')", "-1", nullptr},
      {"r = PlayAnimSprite(nil, 's', 'a', -1)", "-1", nullptr},
      {"r = StopAnimSprite(nil, 's')", "-1", nullptr},
      {"r = PauseAnimSprite(nil, 's', 1)", "-1", nullptr},
      {"r = PlayAnimStart(nil, 's', 'a')", "-1", nullptr},
      {"r = SetFPS(nil, 's', 25)", "-1", nullptr},
  };
  // No level is current, so every row fails; rows naming a line check for it by substring, and
  // rows with a null line check only the answer.
  for (const Case& c : cases) {
    ClearLog();
    EXPECT_EQ(Answer(c.chunk), c.answer) << c.chunk;
    if (c.line != nullptr) {
      EXPECT_NE(Log().find(c.line), std::string::npos) << Log();
    }
  }
}

TEST_F(SpriteApiTest, FunctionsWithoutEffectCheckArgumentsAndAnswerConstants) {
  struct Case {
    const char* chunk;
    const char* answer;
  } cases[] = {
      {"CreateColorFilter(1, 2, 3) r = 'done'", "done"},
      {"DestroyColorFilter() ShowItemGame() MoveCharacter('a', 'b') r = 'done'", "done"},
      {"r = Distance(Vector3D:new(), Vector3D:new())", "0"},
      {"local v = GetClic3D() r = v.x .. v.y .. v.z", "000"},
      {"local q = GetRotation3D('hero') r = q.x .. q.y .. q.z .. q.w", "0001"},
      {"local a = GetPosition3D('hero') a.x = 5 local b = GetPosition3D('hero') r = b.x", "0"},
      {"r = GetAngle3D('hero', Vector3D:new())", "0"},
      {"r = GetAnimSpeed3D('hero')", "0"},
      {"r = GetAnim3D('hero') == nil and 'nil' or 'set'", "nil"},
      {"r = ComputePathNextPosition3D('hero', 1) == nil and 'nil' or 'set'", "nil"},
      {"r = FinalizeInterpolation3D('hero', 1, 2) == nil and 'nil' or 'set'", "nil"},
      {"GotoPosition3D('hero', Vector3D:new(), 'a', 'b') r = 'two'", "two"},
      {"GotoPosition3D('hero', Vector3D:new(), Quaternion3D:new(), 'a', 'b') r = 'three'", "three"},
      {"TriggerSwitchView('v') PauseAnim3D('hero', 1) r = 'done'", "done"},
  };
  // These functions answer fixed values; the GetPosition3D row shows each call returns a fresh
  // table, since setting a.x to 5 leaves b.x at 0.
  for (const Case& c : cases) EXPECT_EQ(Answer(c.chunk), c.answer) << c.chunk;
  // Run answers non-zero when the chunk raises an error; this form lacks an argument the function
  // requires.
  EXPECT_NE(Run("ComputePathNextPosition3D('hero')"), 0) << "a missing argument is an error";
}

}  // namespace

// With a place: a panoramic scene of the current decor whose script owns the sprite items.
namespace {

class SceneDecor : public CDecor {
 public:
  // Returns whatever scene the test stores, so the core reaches the test's scene through the
  // current level's decor.
  CScene* CurScene() override { return m_Scene; }
  CScene* m_Scene = nullptr;
};

class SceneLevel : public CLevel {
 public:
  CDecor* GetCurDecorPtr() override { return &m_Decor; }
  SceneDecor m_Decor;
};

// A part exists only when its last frame is at least 0: Parts("walk", 0, -1, 10, 20) has no start
// part, a loop part 10 to 20 and, by the default end of -1, no end part. Every loop count is -1.
SpriteAnimationFixture Parts(const char* name, int startFirst, int startLast, int loopFirst,
                             int loopLast, int endFirst = 0, int endLast = -1) {
  SpriteAnimationFixture a;
  a.m_Name = name;
  a.m_HasStart = startLast >= 0;
  a.m_StartFirst = startFirst;
  a.m_StartLast = startLast;
  a.m_HasLoop = loopLast >= 0;
  a.m_LoopFirst = loopFirst;
  a.m_LoopLast = loopLast;
  a.m_LoopCount = -1;
  a.m_HasEnd = endLast >= 0;
  a.m_EndFirst = endFirst;
  a.m_EndLast = endLast;
  return a;
}

class SceneSpriteApiTest : public SpriteApiTest {
 protected:
  void SetUp() override {
    SpriteApiTest::SetUp();
    // Sets the sprite texture format in a copy of the display facts and writes the copy back
    // through the peer.
    CDisplayFacts facts = m_Core->Display();
    facts.m_SpriteTextureFormat = CPixelFormat(kPixelFormatX8R8G8B8);
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    InitializeVyxLib();
    // Loaders are reset and CSpwItem registered anew, so the scene can create records whose type
    // name is "CSpwItem".
    CItem::ResetLoaders();
    ASSERT_TRUE(CSpwItem::Register());
    CWarpItem::ResetStatics();
    // For each SpriteAnimNotify the script appends "name anim abc;" to the global seen, then hands
    // name and animation to HANDLER if a test defined one.
    WriteData(
        "scp\\Room.scp",
        "ROOM = {}\nseen = ''\nfunction ROOM.Initialize() end\nfunction ROOM.UnInitialize() end\n"
        "function ROOM.SpriteAnimNotify(n, m, a, b, c)\n"
        "  seen = seen .. n .. ' ' .. m .. ' ' .. a .. b .. c .. ';'\n"
        "  if HANDLER then HANDLER(n, m) end\nend\n");
    auto level = std::make_unique<SceneLevel>();
    SceneDecor& decor = level->m_Decor;
    CCoreTestPeer::AddLevel(*m_Core, "hall", std::move(level));
    CCoreTestPeer::SetCurLevel(*m_Core, "hall");
    CCoreTestPeer::SetLevelCurrent(*m_Core, true);
    m_Scene = std::make_unique<CWarpScene>();
    // The scene is created on the decor and then stored in it, so CurScene finds it.
    ASSERT_TRUE(m_Scene->Create(&decor, "Room", "scp\\Room.scp", 0));
    decor.m_Scene = m_Scene.get();
    // The script knows its object once initialised, as when its scene is activated.
    ASSERT_TRUE(m_Core->Scripts().InitializeScript(m_Scene->GetScriptId()));
    m_Warp = std::make_unique<CWarpItem>();
    // The warp item is a fixture member, so TearDown can reset the scene before the view item the
    // scene points to.
    m_Scene->SetViewItem(m_Warp.get());
    // hero: walk loops 10 to 20; full has start 0 to 3, loop 4 to 8 and end 9 to 12; wave has
    // start 0 to 1 only; idle has start 22 to 25 only. lamp: glow has start 5 to 9 only.
    AddSprite("hero", "spr\\ABxC.spw",
              {Parts("walk", 0, -1, 10, 20), Parts("full", 0, 3, 4, 8, 9, 12),
               Parts("wave", 0, 1, 0, -1), Parts("idle", 22, 25, 0, -1)});
    AddSprite("lamp", "spr\\ABxD.spw", {Parts("glow", 5, 9, 0, -1)});
    // Items are created once, after every record has been added.
    m_Scene->CreateItems();
  }
  void TearDown() override {
    m_Scene.reset();
    m_Warp.reset();
    CWarpItem::ResetStatics();
    CCoreTestPeer::SetLevelCurrent(*m_Core, false);
    CCoreTestPeer::SetLevels(*m_Core, {});
    CItem::ResetLoaders();
    ReleaseVyxLib();
    SpriteApiTest::TearDown();
  }

  // Writes the image file and a payload describing the item, loads the payload through
  // CSpwItem::Loader on a handle closed right after, and adds the record so CreateItems builds the
  // sprite.
  void AddSprite(const char* name, const char* file, std::vector<SpriteAnimationFixture> anims) {
    std::vector<CVyxGroup> groups(30);
    for (CVyxGroup& group : groups) {
      group[4] = CVyxFrame::Of(
          2, std::vector<CVyxRow>(2, CVyxRow{CVyxRun::Copy(std::vector<std::uint32_t>(2, 1))}));
    }
    WriteData(file, BuildVyxFile("SPWZELK ", {vyx::flag::kRows | vyx::flag::kIndexStream |
                                                  vyx::flag::kPalette32 | vyx::flag::kGrouped,
                                              {0, 0xFF0000},
                                              {},
                                              groups}));
    SpriteItemFixture f;
    f.m_Name = name;
    f.m_File = file;
    f.m_Animations = std::move(anims);
    const std::string payload = "lvl\\" + std::string(name) + ".bin";
    WriteData(payload, BuildSpriteItemPayload(f));
    std::uint32_t handle = 0;
    ASSERT_TRUE(m_Core->Files().Open(handle, payload.c_str(), "rb"));
    auto* record = new ITEM();
    record->m_Name = name;
    record->m_TypeName = "CSpwItem";
    auto loaded = std::make_unique<CLoadedRecordOf<SpwItemLoadData>>(&CSpwItem::Creater);
    CLevelFileReader reader(handle);
    ASSERT_TRUE(CSpwItem::Loader(reader, loaded->m_Record));
    record->m_LoadedRecord = std::move(loaded);
    m_Core->Files().Close(handle);
    m_Scene->AddItem(record);
  }
  // Returns a reference, so the named item must exist in the scene and be a CSpwItem.
  CSpwItem& Sprite(const char* name) { return *dynamic_cast<CSpwItem*>(m_Scene->FindItem(name)); }

  std::unique_ptr<CWarpScene> m_Scene;
  std::unique_ptr<CWarpItem> m_Warp;
};

TEST_F(SceneSpriteApiTest, PlayAnimSpriteCountsFromTheActivePart) {
  CSpwItem& hero = Sprite("hero");
  // Walk's loop starts at 10, so start 3 gives frame 13, and GetEntityCurrentAnimFrame answers 3,
  // counted from the part.
  EXPECT_EQ(Answer("r = PlayAnimSprite(ROOM.this, 'hero', 'walk', 3)"), "0");
  EXPECT_EQ(hero.CurrentAnim()->m_Frame, 13);
  EXPECT_EQ(Answer("r = GetEntityCurrentAnimFrame('hero')"), "3");
  EXPECT_EQ(Answer("r = GetEntityCurrentAnim('hero')"), "walk");
  // Start 50 lies past the part 10 to 20, so playback falls back to 10.
  EXPECT_EQ(Answer("r = PlayAnimSprite(ROOM.this, 'hero', 'walk', 50)"), "0");
  EXPECT_EQ(hero.CurrentAnim()->m_Frame, 10) << "beyond the part: its first frame";
  ClearLog();
  // Playing a sprite animation with several parts logs the several-sequences warning yet still
  // answers 0.
  EXPECT_EQ(Answer("r = PlayAnimSprite(ROOM.this, 'hero', 'full', 1)"), "0");
  EXPECT_NE(Log().find("plusieurs sequence actives sur full"), std::string::npos) << Log();
  EXPECT_EQ(Answer("r = PlayAnimEnd(ROOM.this, 'hero', 'full')"), "0");
  EXPECT_EQ(hero.CurrentAnim()->m_Frame, 9);
  // With the end part 9 to 12 active, start 3 gives 9 + 3 = 12.
  EXPECT_EQ(Answer("r = PlayAnimSprite(ROOM.this, 'hero', 'full', 3)"), "0");
  EXPECT_EQ(hero.CurrentAnim()->m_Frame, 12) << "the end part's first frame plus 3";
  EXPECT_EQ(Answer("r = PlayAnimStart(ROOM.this, 'hero', 'full')"), "0");
  EXPECT_FALSE(hero.Animations()->at("full").m_HasLoop);
  // In mode 0 playing still answers 0, but the current frame reads -1.
  hero.SetAnimMode("walk", 0);
  EXPECT_EQ(Answer("r = PlayAnimSprite(ROOM.this, 'hero', 'walk', 2)"), "0") << "mode 0";
  EXPECT_EQ(Answer("r = GetEntityCurrentAnimFrame('hero')"), "-1");
  ClearLog();
  EXPECT_EQ(Answer("r = PlayAnimSprite(ROOM.this, 'ghost', 'walk', -1)"), "-1");
  EXPECT_NE(Log().find("Erreur( CScene \\ PlayAnimSprite ):Erreur Animation introuvable (ghost "
                       "walk) !"),
            std::string::npos)
      << Log();
  EXPECT_EQ(Answer("r = PlayAnimSprite(ROOM.this, 'ghost', 'walk', 2)"), "-1");
  EXPECT_EQ(Answer("r = PlayAnimLoop(ROOM.this, 'ghost', 'walk')"), "-1");
}

// A start frame at the end of the integers, or no number at all, lies outside every part: the
// part's first frame plays.
TEST_F(SceneSpriteApiTest, AStartFrameBeyondTheIntegersPlaysThePartsFirstFrame) {
  CSpwItem& hero = Sprite("hero");
  // Each value, the largest int, one past it, ±1e300, NaN from 0/0 and infinity from 1/0, answers
  // 0 and lands on 10, walk's first frame.
  for (const char* start : {"2147483647", "2147483648", "1e300", "-1e300", "0/0", "1/0"}) {
    EXPECT_EQ(Answer(std::string("r = PlayAnimSprite(ROOM.this, 'hero', 'walk', ") + start + ")"),
              "0")
        << start;
    EXPECT_EQ(hero.CurrentAnim()->m_Frame, 10) << start;
  }
}

// A script keeps its scene's value ("this") past the scene's end: every use of it is a script
// error naming the function.
TEST_F(SceneSpriteApiTest, TheValueOfAnEndedScenesScriptIsRefusedByTheFunctionItReaches) {
  // saved is a global of the script state, so it outlives the scene reset.
  Answer("saved = ROOM.this");
  m_Scene.reset();
  for (const std::string call :
       {"StopAnimSprite(saved, 'hero')", "PlayAnimSprite(saved, 'hero', 'walk', 2)",
        "PauseAnimSprite(saved, 'hero', 1)", "SetFPS(saved, 'hero', 25)",
        "PlayAnimLoop(saved, 'hero', 'walk')", "SetCurCamera(saved, 0, 0, 0, 1, 0, 0, 0, 60)"}) {
    ClearLog();
    EXPECT_NE(Run("r = " + call), 0) << call;
    // The function name is the text before '(', for example "StopAnimSprite".
    const std::string function = call.substr(0, call.find('('));
    EXPECT_NE(Log().find(function + " : the script no longer exists"), std::string::npos) << Log();
  }
}

TEST_F(SceneSpriteApiTest, StopPauseRateAndCurrentAnimation) {
  CSpwItem& hero = Sprite("hero");
  // With nothing playing, stop answers 0, the current animation "failed" and the frame -1; once
  // walk plays from 4, stop answers that relative frame.
  EXPECT_EQ(Answer("r = StopAnimSprite(ROOM.this, 'hero')"), "0") << "nothing plays";
  EXPECT_EQ(Answer("r = GetEntityCurrentAnim('hero')"), "failed");
  EXPECT_EQ(Answer("r = GetEntityCurrentAnimFrame('hero')"), "-1");
  EXPECT_EQ(Answer("r = PlayAnimSprite(ROOM.this, 'hero', 'walk', 4)"), "0");
  EXPECT_EQ(Answer("r = StopAnimSprite(ROOM.this, 'hero')"), "4");
  EXPECT_EQ(Answer("r = StopAnimSprite(ROOM.this, 'ghost')"), "-1");
  EXPECT_EQ(Answer("r = PauseAnimSprite(ROOM.this, 'hero', 1)"), "0");
  EXPECT_TRUE(hero.m_Paused);
  EXPECT_EQ(Answer("r = PauseAnimSprite(ROOM.this, 'ghost', 1)"), "-1");
  // Period = 1000 / rate, truncated: 25 gives 40, 30 gives 33, and 256 + 20 keeps low byte 20 and
  // gives 50.
  for (auto [rate, period] : {std::pair{"25", "40"}, {"30", "33"}, {"256 + 20", "50"}}) {
    EXPECT_EQ(Answer(std::string("r = SetFPS(ROOM.this, 'hero', ") + rate + ")"), "0");
    EXPECT_EQ(std::to_string(hero.FramePeriod()), period) << rate;
  }
  // 0 and 200 are refused with -1, and the period stays 50.
  EXPECT_EQ(Answer("r = SetFPS(ROOM.this, 'hero', 0)"), "-1");
  EXPECT_EQ(Answer("r = SetFPS(ROOM.this, 'hero', 200)"), "-1");
  EXPECT_EQ(hero.FramePeriod(), 50) << "a refused rate keeps the interval";
  // SetFPS on an unknown sprite answers 0, unlike stop and pause.
  EXPECT_EQ(Answer("r = SetFPS(ROOM.this, 'ghost', 25)"), "0");
}

TEST_F(SceneSpriteApiTest, BehavioursChangeBitsOrTheWholeSet) {
  CSpwItem& hero = Sprite("hero");
  struct Case {
    std::int32_t before;
    const char* chunk;
    std::int32_t after;
  } cases[] = {{2, "r = TalkableBehaviour('hero', 1) r = TalkableBehaviour('hero', 0)", 2},
               {9, "r = SetExaminable('hero')", 2},
               {4, "r = TakableBehaviour('hero', 1)", 5},
               {7, "r = SetNoBehaviour('hero')", 0},
               {0, "r = SetActionable('hero')", 4},
               {6, "r = ExaminableBehaviour('hero', 0)", 4},
               {0, "r = ActionableBehaviour('hero', 1)", 4}};
  // Set functions replace the whole set: SetExaminable turns 9 into 2, SetActionable 0 into 4.
  // Behaviour functions change one bit: TakableBehaviour 1 turns 4 into 5, ExaminableBehaviour 0
  // turns 6 into 4.
  for (const Case& c : cases) {
    hero.m_Behaviour = c.before;
    EXPECT_EQ(Answer(c.chunk), "0") << c.chunk;
    EXPECT_EQ(hero.m_Behaviour, c.after) << c.chunk;
  }
  ClearLog();
  // No sprite item is named 'pano', so the call answers -1 and logs.
  EXPECT_EQ(Answer("r = SetExaminable('pano')"), "-1");
  EXPECT_NE(Log().find("Erreur ( CScriptFunction \\ SetExaminable ) : le sprite est invalide !"),
            std::string::npos);
}

TEST_F(SceneSpriteApiTest, HandlersPlayAndStopSpritesInsideTheUpdate) {
  CSpwItem& hero = Sprite("hero");
  CSpwItem& lamp = Sprite("lamp");
  // HANDLER runs from SpriteAnimNotify inside hero's Update, so its play and stop happen during
  // the update.
  ASSERT_EQ(Run("function HANDLER(n, m)\n"
                "  if m == 'wave' then PlayAnimSprite(ROOM.this, 'lamp', 'glow', -1)\n"
                "    StopAnimSprite(ROOM.this, 'hero') end\n"
                "end"),
            0);
  hero.Animations()->at("wave").m_NotifyStart = true;
  ASSERT_TRUE(hero.PlayAnim("wave", -1, 1));
  // Updates 66 ms apart carry wave through its two start frames to its end.
  hero.Update(1000);
  hero.Update(1066);
  hero.Update(1132);
  hero.Update(1198);
  // The part's end, then the stop's own notification, whose handler stops the sprite again
  // without a third.
  EXPECT_EQ(Global("seen"), "hero wave 100;hero wave 100;");
  EXPECT_EQ(hero.CurrentAnim(), nullptr);
  ASSERT_NE(lamp.CurrentAnimName(), nullptr);
  EXPECT_EQ(*lamp.CurrentAnimName(), "glow");

  // The new HANDLER replaces the first and seen restarts empty; this one plays idle on hero from
  // inside the notification.
  ASSERT_EQ(Run("seen = '' function HANDLER(n, m)\n"
                "  if m == 'wave' then PlayAnimSprite(ROOM.this, 'hero', 'idle', -1) end\n"
                "end"),
            0);
  ASSERT_TRUE(hero.PlayAnim("wave", -1, 1));
  hero.Update(2000);
  hero.Update(2066);
  hero.Update(2132);
  hero.Update(2198);
  EXPECT_EQ(Global("seen"), "hero wave 100;");
  ASSERT_NE(hero.CurrentAnimName(), nullptr);
  EXPECT_EQ(*hero.CurrentAnimName(), "idle") << "the step loop follows the animation played";
  // idle's start part begins at frame 22.
  EXPECT_EQ(hero.CurrentAnim()->m_Frame, 22);
}

}  // namespace
