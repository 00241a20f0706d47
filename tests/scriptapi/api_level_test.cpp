// The script functions of levels, places, the panorama camera and its effects, run from scripts
// through the real host over a core with a stand-in level whose current scene a test chooses.
#include <tolua++.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "render3d/matrix.h"
#include "support/core_test_peer.h"
#include "world/decor.h"
#include "world/level.h"
#include "world/scene.h"
#include "world/spw_item.h"
#include "world/warp_item.h"

namespace {

// A plain text-kind item placed at the origin, 0.1 wide and high. CenterCameraOn refuses it
// because it is not a sprite, which the "sign" case relies on.
class NamedLevelItem : public CItem {
 public:
  explicit NamedLevelItem(const char* name) : CItem(kItemTxt) { Init(name, 0, 0, 0.1f, 0.1f); }
};

// A sprite whose frame is always 10 units along +x from the root frame, so centring the camera on
// it must turn the view to face +x.
class Lamp : public CSpwItem {
 public:
  Lamp() { Init("lamp", 0, 0, 0, 0); }
  void GetFrame(C3DFrame& frame) const override {
    frame.SetPosition(*RootFrame, C3DVector(10, 0, 0));
  }
};

// A panorama whose items are a sprite "lamp" and a plain item "sign".
class Place : public CWarpScene {
 public:
  // "Warp_1" is the scene name that SaveWarpState writes as CurScene. The panorama kind and view
  // item let panorama-only calls such as LockCamera and CenterCameraOn act on this scene.
  Place() {
    m_Name = "Warp_1";
    m_Kind = kPanorama;
    SetViewItem(&m_Panorama);
  }
  // Names are compared exactly, case included. Any other name gives nullptr, which is why
  // CenterCameraOn('nobody') answers -1.
  CItem* FindItem(const char* name) override {
    if (std::string(name) == "lamp") return &m_Lamp;
    if (std::string(name) == "sign") return &m_Sign;
    return nullptr;
  }
  CWarpItem m_Panorama;
  Lamp m_Lamp;
  NamedLevelItem m_Sign{"sign"};
};

// CurScene stays null until CurrentPlace points it at a Place, so scene functions see no scene
// before then.
class PlaceDecor : public CDecor {
 public:
  CScene* CurScene() override { return m_Scene; }
  CScene* m_Scene = nullptr;
};

class PlaceLevel : public CLevel {
 public:
  // The file name given here is what GetCurLevelFileName answers, as in "memphis|Lvl\Place.lvl".
  explicit PlaceLevel(const std::string& name) { SetNames(name, "Lvl\\Place.lvl"); }
  CDecor* GetCurDecorPtr() override { return &m_Decor; }
  // The level has the one view "Front"; every call is kept, with the flag it was given.
  bool SetView(const char* view, bool flag) override {
    // Each call is recorded as the view plus " 1" or " 0". A nil view is recorded as "(nil)" so
    // that the nil case is still visible to the test.
    m_Views.push_back(std::string(view != nullptr ? view : "(nil)") + (flag ? " 1" : " 0"));
    // Only the exact name "Front" succeeds. "Back" and nil fail, and the script then answers -1.
    return view != nullptr && std::string(view) == "Front";
  }
  PlaceDecor m_Decor;
  std::vector<std::string> m_Views;
};

// Takes back the drag: what a level load does to some dragged objects.
class DragInterface : public CInterface {
 public:
  // Counts the call before passing it on, so a test can tell which LoadLevel calls took a drag
  // back.
  void UndoDrag() override {
    ++m_Undone;
    CInterface::UndoDrag();
  }
  int m_Undone = 0;
};

class ApiLevelTest : public scripttest::ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    // The warp statics (shake, dead screen, speed, camera lock) are shared by every test.
    // Resetting them here and in TearDown lets each test start from the defaults.
    CWarpItem::ResetStatics();
    m_Drag = std::make_unique<DragInterface>();
    ASSERT_TRUE(m_Drag->Create(""));
    m_Core->SetCurInterface(m_Drag.get());
    // "Vase" and "Key" are the two dragged names the LoadLevel cases use. Only "Vase" is expected
    // to have its drag undone.
    for (const char* name : {"Vase", "Key"}) m_Core->RegisterItem(new NamedLevelItem(name));
  }
  void TearDown() override {
    // Hands the core its own interface again first, so the core keeps no pointer to m_Drag when
    // m_Drag is reset below.
    m_Core->SetCurInterface(m_Interface);
    // The levels go before m_Place because a level's decor points at the place. Freeing the place
    // first would leave that pointer dangling.
    CCoreTestPeer::SetLevels(*m_Core, {});
    m_Place.reset();
    m_Drag.reset();  // while the core is there
    CWarpItem::ResetStatics();
    ApiTest::TearDown();
  }
  // A current level `name` whose current scene is a panorama.
  Place& CurrentPlace(const std::string& name = "Memphis") {
    // Replaces and frees any earlier place. Callers clear the levels first, as
    // GetLevelNameComparesWithoutRegardToCase does, so that no old level still points at it.
    m_Place = std::make_unique<Place>();
    auto level = std::make_unique<PlaceLevel>(name);
    level->m_Decor.m_Scene = m_Place.get();
    CCoreTestPeer::AddLevel(*m_Core, name, std::move(level));
    CCoreTestPeer::SetCurLevel(*m_Core, name);
    CCoreTestPeer::SetLevelCurrent(*m_Core, true);
    return *m_Place;
  }

  PlaceLevel& CurrentLevel() {
    // Valid only after CurrentPlace, because the static_cast assumes the current level is a
    // PlaceLevel.
    return static_cast<PlaceLevel&>(*CCoreTestPeer::CurLevel(*m_Core)->second);
  }

  std::unique_ptr<DragInterface> m_Drag;
  std::unique_ptr<Place> m_Place;
};

TEST_F(ApiLevelTest, LoadLevelQueuesTheLoadAndTakesBackListedDrags) {
  struct Case {
    const char* dragged;
    int undone;
  };
  // Loading a level takes back the drag of "Vase" (1 undo) but not of "Key" (0 undos).
  for (const Case& c : {Case{"Vase", 1}, Case{"Key", 0}}) {
    m_Drag->m_Undone = 0;
    // Clears whatever the previous case left dragged before setting the next item.
    Run("RemDraggedItem('x')");
    Run(std::string("SetDraggedItem('") + c.dragged + "')");
    ASSERT_EQ(Answer("r = GetDraggedItemName()"), c.dragged);
    // The C++ "\\\\" becomes "\\" in the Lua source, which Lua reads as one backslash.
    EXPECT_EQ(Answer("r = LoadLevel('Lvl\\\\Demo.lvl')"), "0");
    EXPECT_EQ(m_Drag->m_Undone, c.undone) << c.dragged;
  }
  // Each of the two LoadLevel calls only queued a command; neither has run.
  EXPECT_EQ(CCoreTestPeer::Commands(*m_Core).size(), 2u);
}

TEST_F(ApiLevelTest, LevelFunctionsWithNilAndWithoutALevel) {
  EXPECT_EQ(Answer("r = DestroyLevel(nil)"), "-1");
  EXPECT_EQ(Answer("r = DestroyAllLevelIm()"), "-1");
  EXPECT_EQ(Answer("r = DestroyAllLevel()"), "0");
  EXPECT_EQ(Answer("r = GetCurLevelName()"), "nil");
  EXPECT_NE(Log().find("Erreur( CCore \\ GetCurLevelName ) : Erreur curlevel invalide !\n"),
            std::string::npos);
  EXPECT_EQ(Answer("r = GetLastDecorName() .. '|' .. GetLastSceneName()"), "|");
  EXPECT_EQ(Answer("r = GetLevelName()"), "nil");
  EXPECT_EQ(Answer("r = IsIgnoredItem(nil)"), "0");
  EXPECT_EQ(Run("AddIgnoredItem(nil) RemoveIgnoredItem(nil) CreateMask(nil)"), 0);
  // "10": the ignored list compares with case, so 'lamp' is found and 'Lamp' is not.
  EXPECT_EQ(Answer("AddIgnoredItem('lamp') r = IsIgnoredItem('lamp') .. IsIgnoredItem('Lamp')"),
            "10");
  EXPECT_EQ(Answer("ResetIgnoredItemsList() r = IsIgnoredItem('lamp')"), "0");
  EXPECT_EQ(Answer("r = SetCurCamera(nil, 0, 0, 0, 1, 0, 0, 0, 1)"), "-1");
  EXPECT_EQ(Answer("r = IsSmoothChangingView()"), "0");
  EXPECT_NE(Log().find("IsSmoothChangingView : bad scene ptr"), std::string::npos);
  EXPECT_EQ(Answer("r = CenterCameraOn('lamp')"), "-1");
}

// Only the core's own failures are logged; a nil mask file is the core's to handle, as a missing
// picture is.
TEST_F(ApiLevelTest, NilNamesAreRefusedWithoutALineAndANilMaskFileReachesTheCore) {
  // Clears the log so that only lines written by the calls below are searched.
  ClearLog();
  EXPECT_EQ(Answer("r = DestroyLevel(nil)"), "-1");
  EXPECT_EQ(Run("AddIgnoredItem(nil) RemoveIgnoredItem(nil)"), 0);
  EXPECT_TRUE(CCoreTestPeer::Commands(*m_Core).empty());
  EXPECT_EQ(Log().find("CScriptFunction"), std::string::npos) << Log();
  ASSERT_EQ(Run("CreateMask(nil)"), 0);
  EXPECT_NE(CCoreTestPeer::Mask(*m_Core).get(), nullptr);
  EXPECT_EQ(Log().find("CScriptFunction"), std::string::npos) << Log();
}

TEST_F(ApiLevelTest, GetLevelNameComparesWithoutRegardToCase) {
  CurrentPlace("memphis");
  // Answers the same text for "memphis" as the core's text 4531, showing that the level name is
  // matched without case.
  EXPECT_EQ(Answer("r = GetLevelName()"), m_Core->Texts().GetText(4531));
  EXPECT_EQ(Answer("r = GetCurLevelName() .. '|' .. GetCurLevelFileName()"),
            "memphis|Lvl\\Place.lvl");
  // The levels are cleared before CurrentPlace frees the first place.
  CCoreTestPeer::SetLevels(*m_Core, {});
  CurrentPlace("Elsewhere");
  EXPECT_EQ(Answer("r = GetLevelName()"), "nil");
}

TEST_F(ApiLevelTest, SaveWarpStateInBothFormsAndNoOther) {
  EXPECT_EQ(Answer("r = SaveWarpState()"), "0");
  EXPECT_NE(Log().find("Bad scene ptr : savewarpstate"), std::string::npos);
  EXPECT_EQ(Answer("r = CurLevel"), "nil");
  // The expected answer is built from "0" + "Lvl\A.lvl" + "Warp_1" + "0.5" (quaternion 0) + "0.75"
  // (quaternion 3) + "3" (translation z) + "1.25" (FOV).
  CQuaternion orientation(0.5f, 0, 0, 0.75f);
  C3DVector position(0, 0, 3);
  tolua_pushusertype(L(), &orientation, "CQuaternion");
  lua_setglobal(L(), "q");
  tolua_pushusertype(L(), &position, "C3DVector");
  lua_setglobal(L(), "v");
  EXPECT_EQ(Answer("r = SaveWarpState('Lvl\\\\A.lvl', 'A', 'house', 'Warp_1', q, v, 1.25) .. "
                   "CurLevelFile .. CurScene .. CurViewQuaternion0 .. CurViewQuaternion3 .. "
                   "CurViewTranslation2 .. CurViewFOV"),
            "0Lvl\\A.lvlWarp_10.50.7531.25");
  // A lone number is neither accepted form, so the call raises a script error.
  EXPECT_NE(Run("SaveWarpState(1)"), 0);
  // In a panorama the view is written too.
  CurrentPlace();
  // Clears CurViewFOV so that the check below proves SaveWarpState wrote the view again.
  Run("CurViewFOV = nil");
  EXPECT_EQ(Answer("r = SaveWarpState() .. CurLevel .. CurScene"), "0MemphisWarp_1");
  EXPECT_NE(Global("CurViewFOV"), "nil");
}

TEST_F(ApiLevelTest, SmoothViewTimeMustBePositive) {
  EXPECT_EQ(Answer("r = SetTimeSmoothView(0)"), "-1");
  EXPECT_NE(Log().find("Erreur( CWarpItem \\ SetSmoothViewTime ) : Time invalide( > 0 )  !\n"),
            std::string::npos);
  // The accepted time 600 is kept as the divisor 100.
  EXPECT_EQ(Answer("r = SetTimeSmoothView(600)"), "0");
  EXPECT_EQ(CWarpItem::Statics().m_SmoothDivisor, 100);
}

TEST_F(ApiLevelTest, EffectsKeepTheirFirstStartAndDeadZonesTheLastSetting) {
  // The second start is ignored while the first shake runs, so the amplitude stays 0.1 until
  // StopShake.
  Run("StartShake(0.1, 500) StartShake(0.3, 900)");
  EXPECT_FLOAT_EQ(CWarpItem::Statics().m_ShakeAmplitude, 0.1f);
  Run("StopShake() StartShake(0.3, 900)");
  EXPECT_FLOAT_EQ(CWarpItem::Statics().m_ShakeAmplitude, 0.3f);
  // A dead screen set while the warp is locked is still kept after unlocking.
  Run("LockWarp() SetCameraDeadScreen(0.2, 0.8, 0.3, 0.7) UnlockWarp()");
  const CWarpScreenRect dead = CWarpItem::Statics().m_DeadScreen;
  EXPECT_EQ(dead, (CWarpScreenRect{0.2f, 0.8f, 0.3f, 0.7f}));
  Run("SetPosPlayer(0.25, 0.75) SetSpeed(3) SetMouseVelocity(4)");
  EXPECT_FLOAT_EQ(CWarpItem::Statics().m_PlayerX, 0.25f);
  EXPECT_FLOAT_EQ(CWarpItem::Statics().m_Speed, 3.0f);
  EXPECT_FLOAT_EQ(CWarpItem::Statics().m_MouseVelocity, 4.0f);
  Run("LockCamera(1)");  // no scene: nothing
  EXPECT_FALSE(CWarpItem::Statics().m_CameraLock);
  CurrentPlace();
  Run("LockCamera(1)");
  EXPECT_TRUE(CWarpItem::Statics().m_CameraLock);
}

TEST_F(ApiLevelTest, CenterCameraOnLooksAtASpriteAndRefusesOtherItems) {
  Place& place = CurrentPlace();
  // 'sign' exists but is not a sprite, and 'nobody' is not found. Both answer -1.
  EXPECT_EQ(Answer("r = CenterCameraOn('sign')"), "-1");
  EXPECT_EQ(Answer("r = CenterCameraOn('nobody')"), "-1");
  EXPECT_EQ(Answer("r = CenterCameraOn('lamp')"), "0");
  const CQuaternion q = place.GetViewFrame()->GetOrientation(*RootFrame);
  // The view's +z axis turned by the new orientation points at the lamp at (10, 0, 0), giving
  // about (1, 0, 0).
  const C3DVector forward = C3DMatrix(q).Transform(C3DVector(0, 0, 1));
  EXPECT_NEAR(forward.x, 1.0f, 1e-4f);
  EXPECT_NEAR(forward.z, 0.0f, 1e-4f);
  // 76 degrees in radians is about 1.3265.
  EXPECT_NEAR(place.GetFOV(), 76.0f * 3.14159265f / 180.0f, 1e-5f);
  // Centring turns the view at once rather than smoothly.
  EXPECT_EQ(Answer("r = IsSmoothChangingView()"), "0");
}

TEST_F(ApiLevelTest, MoviesTransitionsAndTheCurrentCamera) {
  EXPECT_EQ(Answer("r = IsVideoPlaying() .. IsTransitionRunning()"), "00");
  EXPECT_EQ(Answer("r = SetStateTransition(1)"), "0");
  CurrentPlace();
  int script = 0;  // only tested for nil
  // Only the value's presence matters, so a plain int is pushed under the CScript type.
  tolua_pushusertype(L(), &script, "CScript");
  lua_setglobal(L(), "script");
  EXPECT_EQ(Answer("r = SetCurCamera(script, 0, 0, 0, 1, 1, 2, 3, 0.5)"), "0");
  // The camera is only queued as pending, and its pending position carries the 2 passed among the
  // arguments.
  EXPECT_TRUE(CCoreTestPeer::CameraPending(*m_Core));
  EXPECT_EQ(CCoreTestPeer::PendingPosition(*m_Core).y, 2.0f);
  EXPECT_EQ(Answer("r = RestaureOrientation()"), "0");
}

// Flag 0 starts screen transition 20 before the view is looked up, so a view the level lacks
// still gets it; a non-zero flag starts none. The level is given the flag as it is.
TEST_F(ApiLevelTest, SetCameraViewWithFlag0StartsTransition20First) {
  struct Case {
    const char* call;
    const char* answer;
    std::vector<std::int32_t> transitions;
    std::vector<std::string> views;
  };
  // The 0.5 flag is read as an integer, 0, so it behaves like flag 0 and the level records "Front
  // 0".
  const Case cases[] = {
      {"SetCameraView('Front', 0)", "0", {20}, {"Front 0"}},
      {"SetCameraView('Front', 1)", "0", {}, {"Front 1"}},
      {"SetCameraView('Front', 0.5)", "0", {20}, {"Front 0"}},  // an integer flag: 0
      {"SetCameraView('Back', 0)", "-1", {20}, {"Back 0"}},
      {"SetCameraView('Back', 1)", "-1", {}, {"Back 1"}},
      {"SetCameraView(nil, 0)", "-1", {20}, {"(nil) 0"}},
  };
  CurrentPlace();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Both recorders are cleared so that each case sees only its own transitions and views.
    m_Api->m_Transitions.clear();
    CurrentLevel().m_Views.clear();
    EXPECT_EQ(Answer(std::string("r = ") + c.call), c.answer);
    EXPECT_EQ(m_Api->m_Transitions, c.transitions);
    EXPECT_EQ(CurrentLevel().m_Views, c.views);
  }
  // Without a level the transition still starts and the answer is -1.
  CCoreTestPeer::SetLevels(*m_Core, {});
  // With no current level, SetCameraView can only start the transition and then answers -1.
  CCoreTestPeer::SetLevelCurrent(*m_Core, false);
  m_Api->m_Transitions.clear();
  EXPECT_EQ(Answer("r = SetCameraView('Front', 0)"), "-1");
  EXPECT_EQ(m_Api->m_Transitions, (std::vector<std::int32_t>{20}));
}

}  // namespace
