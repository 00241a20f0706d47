// Levels in the core: loading, switching and destroying levels through the queued commands,
// the place-change step, the pending camera, the level view and the zone transition.
#include "media/sound_manager_ex.h"
#include "places_fixture.h"
#include "print/print_manager.h"
#include "support/core_test_peer.h"
#include "ui/tga_item.h"
#include "world/level.h"

namespace placestest {
namespace {

// Adds nothing to PlacesTest: each test takes its core from Core() and uses the inherited level
// files, made levels, log and script-global helpers.
class LevelsTest : public PlacesTest {};

TEST_F(LevelsTest, ALevelSwitchTakesTwoFramesAndSetsDecorSceneAndView) {
  PlacesCore& core = Core();
  CurrentLevel("lvl\\hall.lvl", "hall");
  m_Places.m_LevelFiles["lvl\\park.lvl"] = "park";
  // Both calls only queue commands, which the next Frame runs in order: the load first, then the
  // switch to park with decor "garden", scene "Warp_1" and view "north".
  core.LoadLevel("lvl\\park.lvl");
  core.SetStateLevel("park", "garden", "Warp_1", "north");

  // The first frame loads and switches, then only deactivates the old level.
  Entries frame = Frame();
  // Only keeps just the listed entries, in log order. "SceneStep" is missing from the expected
  // result, so the switching frame ends its main loop without stepping the scene.
  EXPECT_EQ(
      m_Log.Only({"CreateLevel lvl\\park.lvl", "hall.Deactivate", "MainLoop ends", "SceneStep"}),
      (Entries{"CreateLevel lvl\\park.lvl", "hall.Deactivate", "MainLoop ends"}));
  EXPECT_STREQ(core.GetCurLevelName(), "park");
  // Once hall is deactivated, the pointer to the level waiting for deactivation is cleared. The
  // place change stays pending for the next frame.
  EXPECT_EQ(CCoreTestPeer::LevelToDeactivate(core), nullptr);
  EXPECT_TRUE(CCoreTestPeer::PlaceChangePending(core));

  // The second applies the place: decor, scene, the view with its transition, transition 1.
  frame = Frame();
  EXPECT_EQ(m_Log.Starting("park."), (Entries{"park.SetCurDecor garden", "park.SetCurScene Warp_1",
                                              "park.SetView north smooth"}));
  // The view change starts transition 20 and the place change then starts transition 1, in that
  // order.
  EXPECT_EQ(m_Log.Starting("Transition "), (Entries{"Transition 20", "Transition 1"}));
  EXPECT_TRUE(Has(frame, "MainLoop ends"));
  EXPECT_FALSE(Has(frame, "SceneStep"));
  EXPECT_FALSE(CCoreTestPeer::PlaceChangePending(core));
  EXPECT_STREQ(core.GetCurDecorName(), "garden");
  EXPECT_EQ(core.GetLastDecorName(), "entry");  // the place left behind
  EXPECT_EQ(core.GetLastSceneName(), "Warp_1");

  // The panorama camera stands at the decor's frame of the new scene.
  const C3DVector at = m_Places.m_MadeLevels.back()
                           ->Scene("garden", "Warp_1")
                           .m_Camera.GetPosition(*RootFrame);
  EXPECT_EQ(at.x, 7.0f);
  EXPECT_EQ(at.z, 3.0f);

  // Then the level view is updated and drawn again.
  frame = Frame();
  // Seen checks that these entries occur in this order. Hall's deactivation is not repeated on
  // this third frame.
  const Entries wanted = {"MainLoop",    "garden.Update",     "BeforeSceneDraw",
                          "Warp_1.Draw", "AfterSceneDraw",    "BeforeInterfaceDraw",
                          "Root.Draw",   "AfterInterfaceDraw"};
  EXPECT_EQ(Seen(wanted), wanted);
  EXPECT_FALSE(Has(frame, "hall.Deactivate"));
}

TEST_F(LevelsTest, AReloadReplacesTheCurrentLevelAndLeavesNoneCurrent) {
  PlacesCore& core = Core();
  CurrentLevel("lvl\\hall.lvl", "hall");
  // The same level name comes from a second file. Loading it replaces the "hall" entry, so the map
  // holds one level while two were made, and the entry is the newer one.
  m_Places.m_LevelFiles["lvl\\hall2.lvl"] = "hall";  // another file holding the same level
  core.LoadLevel("lvl\\hall2.lvl");
  Frame();
  EXPECT_EQ(m_Log.Starting("hall."),
            (Entries{"hall.Deactivate", "hall.DestroyDecors", "hall.Delete"}));
  ASSERT_EQ(CCoreTestPeer::Levels(core).size(), 1u);
  ASSERT_EQ(m_Places.m_MadeLevels.size(), 2u);
  EXPECT_EQ(CCoreTestPeer::Levels(core).at("hall").get(), m_Places.m_MadeLevels.back());
  // The replaced level was the current one. So after the reload no level is current, and the frame
  // steps the scene and clears the display instead of drawing a level view.
  EXPECT_FALSE(core.HasCurLevel());
  EXPECT_TRUE(m_Log.Has("SceneStep"));
  EXPECT_TRUE(m_Log.Has("Clear"));  // without a level the display is cleared

  // Making hall current again takes two frames, as a switch does.
  core.SetStateLevel("hall", "entry", "Warp_2", "");
  Frames(2);
  EXPECT_STREQ(core.GetCurSceneName(), "Warp_2");
}

// Each case queues one bad command between a pending place change and a valid load. The pass must
// log exactly that case's error once, keep the pending decor and view, keep hall current and still
// load park.
TEST_F(LevelsTest, BadCommandsAreLoggedAndChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(CCore&)> queue;
    const char* line;
  } const cases[] = {
      {"unknown level file", [](CCore& core) { core.LoadLevel("lvl\\none.lvl"); },
       "Erreur( CCore \\ LoadLevel ) : Erreur lecture level lvl\\none.lvl. !"},
      {"unknown level", [](CCore& core) { core.SetStateLevel("cellar", "entry", "Warp_2", "x"); },
       "Erreur( CCore \\ SetCurLevel ) : Erreur Level cellar introuvable !"},
      {"unknown level to destroy", [](CCore& core) { core.DestroyLevel("cellar"); },
       "Erreur( CCore \\ DestroyLevel ) : Erreur handle curseur invalide !\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlacesCore& core = Core();
    CurrentLevel("lvl\\hall.lvl", "hall");
    // Sets the pending place directly rather than through the queue. The checks below show a bad
    // command leaves NextDecor and NextView as set here.
    core.SetStateLevelIm("garden", "Warp_1", "east");  // a pending change that must stay
    c.queue(core);
    m_Places.m_LevelFiles["lvl\\park.lvl"] = "park";
    core.LoadLevel("lvl\\park.lvl");  // the pass goes on with the next command
    m_Log.Clear();
    // Runs the queued commands without a whole frame, so the cleared log holds only this pass.
    core.RunCommandQueue();
    EXPECT_EQ(Count(c.line), 1u) << Log();
    EXPECT_TRUE(CCoreTestPeer::PlaceChangePending(core));
    EXPECT_EQ(CCoreTestPeer::NextDecor(core), "garden");
    EXPECT_EQ(CCoreTestPeer::NextView(core), "east");
    EXPECT_FALSE(m_Log.Has("hall.Delete"));
    EXPECT_STREQ(core.GetCurLevelName(), "hall");
    EXPECT_EQ(CCoreTestPeer::Levels(core).count("park"), 1u);
  }
}

// Without a current level, both DestroyAllLevel and DestroyLevel leave both levels loaded. The
// name "A" is still recorded as the level to destroy.
TEST_F(LevelsTest, DestroyingLevelsNeedsACurrentLevel) {
  PlacesCore& core = Core();
  m_Places.m_LevelFiles = {{"lvl\\a.lvl", "A"}, {"lvl\\b.lvl", "B"}};
  core.LoadLevel("lvl\\a.lvl");
  core.LoadLevel("lvl\\b.lvl");
  core.DestroyAllLevel();  // no level is current: nothing is destroyed
  core.DestroyLevel("A");
  Frame();
  EXPECT_EQ(CCoreTestPeer::Levels(core).size(), 2u);
  EXPECT_EQ(CCoreTestPeer::LevelToDestroy(core), "A");

  core.SetStateLevel("B", "entry", "Warp_1", "");
  core.DestroyLevel("A");
  Frame();
  EXPECT_EQ(m_Log.Starting("A."), (Entries{"A.Deactivate", "A.DestroyDecors", "A.Delete"}));
  EXPECT_TRUE(core.HasCurLevel());
  EXPECT_STREQ(core.GetCurLevelName(), "B");

  core.DestroyAllLevel();
  Frame();
  // Destroying every level logs no "B.DestroyDecors", unlike destroying one level by name.
  // Afterwards the map is empty and no level is current.
  EXPECT_EQ(m_Log.Starting("B."), (Entries{"B.Deactivate", "B.Delete"}));
  EXPECT_TRUE(CCoreTestPeer::Levels(core).empty());
  EXPECT_FALSE(core.HasCurLevel());
}

// The scripts of a level's scenes run as it goes, and may look the current place up: neither the
// level nor, when it was current, any current level is there any more.
TEST_F(LevelsTest, ALevelThatGoesIsNoLongerTheCoresWhileItsScenesEnd) {
  // For both ways of destroying, the delete hook records what the core reports while hall is being
  // deleted. The expected "no decor", "no level", "not listed" means the core must drop its
  // current-level pointers and its map entry before the level is deleted.
  PlacesCore& core = Core();
  for (const bool all : {true, false}) {
    SCOPED_TRACE(all ? "every level" : "by name");
    std::vector<std::string> seen;
    CurrentLevel("lvl\\hall.lvl", "hall").m_OnDelete = [&] {
      seen.push_back(core.GetCurDecorPtr() == nullptr ? "no decor" : "decor");
      seen.push_back(core.HasCurLevel() ? "level" : "no level");
      seen.push_back(CCoreTestPeer::Levels(core).count("hall") != 0 ? "listed" : "not listed");
    };
    if (all) {
      core.DestroyAllLevel();
    } else {
      core.DestroyLevel("hall");
    }
    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"no decor", "no level", "not listed"}));
    EXPECT_TRUE(CCoreTestPeer::Levels(core).empty());
  }
}

TEST_F(LevelsTest, TheNameToDestroyIsKeptForTheLevelsUnloadedUnderAPausedPage) {
  PlacesCore& core = Core();
  m_Places.m_LevelFiles = {{"lvl\\a.lvl", "A"}, {"lvl\\b.lvl", "B"}};
  CurrentLevel("lvl\\b.lvl", "B");
  core.LoadLevel("lvl\\a.lvl");
  core.DestroyLevel("A");
  core.LoadLevel("lvl\\a.lvl");  // loaded again under the name still kept
  Frame();
  ASSERT_EQ(CCoreTestPeer::Levels(core).size(), 2u);
  ASSERT_EQ(CCoreTestPeer::LevelToDestroy(core), "A");

  // With a page open and the puzzle paused, the frame saves B's warp state and updates the save
  // store before deactivating and deleting A. Only A goes, and the level view is flagged for
  // restoring from the script globals.
  CCoreTestPeer::SetPageOpen(core,
                             true);  // a page is open but paused: the level view is the one chosen
  core.PausePuzzle();
  Frame();
  const Entries wanted = {"B.SaveWarpState", "SaveStore.UpdateGame", "A.Deactivate", "A.Delete",
                          "SceneStep ends"};
  EXPECT_EQ(Seen(wanted), wanted);
  EXPECT_EQ(CCoreTestPeer::Levels(core).count("B"), 1u);  // not every level
  EXPECT_TRUE(CCoreTestPeer::RestoreLevelView(core));
  // Closes the page and resumes the puzzle so the core is not left paused.
  CCoreTestPeer::SetPageOpen(core, false);
  core.ResumePuzzle();
}

// Hall is both waiting for deactivation after the switch and named for destruction. The frame
// destroys it fully and clears the deactivation pointer, so no later frame reaches the deleted
// level.
TEST_F(LevelsTest, ADestroyedLevelIsNeverDeactivatedLater) {
  PlacesCore& core = Core();
  CurrentLevel("lvl\\hall.lvl", "hall");
  m_Places.m_LevelFiles["lvl\\park.lvl"] = "park";
  core.LoadLevel("lvl\\park.lvl");
  core.SetStateLevel("park", "entry", "Warp_1", "");  // hall waits to be deactivated
  core.DestroyLevel("hall");
  Frame();
  EXPECT_EQ(m_Log.Starting("hall."),
            (Entries{"hall.Deactivate", "hall.DestroyDecors", "hall.Delete"}));
  EXPECT_EQ(CCoreTestPeer::LevelToDeactivate(core), nullptr);
  EXPECT_TRUE(m_Log.Has("park.SetCurDecor entry"));  // applied at once
}

// Each case gives: a current level or not, the view name, the no-transition flag, the expected
// answer, and whether transition 20 starts. Without a level, "north" answers false but still
// starts the transition. With "nowhere" the level's SetView fails, and the transition still
// starts. Only the flag suppresses it.
TEST_F(LevelsTest, SetCameraViewStartsItsTransitionEvenWhenTheViewFails) {
  struct Case {
    bool level;
    const char* view;
    bool noTransition;
    bool answer;
    bool transition;
  } const cases[] = {{false, "north", false, false, true},
                     {true, "north", false, true, true},
                     {true, "nowhere", false, false, true},
                     {true, "north", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.view << " " << c.noTransition);
    PlacesCore& core = Core();
    if (c.level) CurrentLevel("lvl\\hall.lvl", "hall");
    m_Log.Clear();
    EXPECT_EQ(core.SetCameraView(c.view, c.noTransition), c.answer);
    EXPECT_EQ(m_Log.Has("Transition 20"), c.transition);
    // SetView reaches the level only when one is current, with "now" when transitions are off and
    // "smooth" otherwise.
    EXPECT_EQ(
        m_Log.Has(std::string("hall.SetView ") + c.view + (c.noTransition ? " now" : " smooth")),
        c.level);
  }
}

// Without a level, SetCurDecor logs the invalid-level error, while SetCurScene fails and leaves
// the log empty.
TEST_F(LevelsTest, SetCurDecorAndSceneNeedACurrentLevel) {
  PlacesCore& core = Core();
  EXPECT_FALSE(core.SetCurDecor("entry"));
  EXPECT_TRUE(Logged("Erreur( CCore \\ SetCurLevel ) : Erreur iterateur de level invalide !\n"));
  m_Debugger.clear();
  EXPECT_FALSE(core.SetCurScene("Warp_1"));
  EXPECT_EQ(Log(), "");
  CurrentLevel("lvl\\hall.lvl", "hall");
  EXPECT_TRUE(core.SetCurDecor("garden"));
  // With a level, the answer is the fake level's own: it refuses Warp_2 in decor "garden".
  EXPECT_FALSE(core.SetCurScene("Warp_2"));  // the level's answer
  EXPECT_TRUE(core.SetCurScene("Warp_1"));
}

// Without a level, the pending camera is dropped with the main loop's error and the flag is
// cleared. With one, the next frame starts transition 5 and passes the values through unchanged:
// orientation y 0.6, position z 3, field of view 1.2.
TEST_F(LevelsTest, APendingCameraIsAppliedWithItsTransition) {
  PlacesCore& core = Core();
  core.SetCurCamera({}, {}, 1.0f);
  Frame();
  EXPECT_TRUE(Logged("Erreur( CCore \\ MainLoop ) : Erreur pas de level courant.\n"));
  EXPECT_FALSE(CCoreTestPeer::CameraPending(core));

  FakeLevel& hall = CurrentLevel("lvl\\hall.lvl", "hall");
  core.SetCurCamera({0.0f, 0.6f, 0.0f, 0.8f}, {1.0f, 2.0f, 3.0f}, 1.2f);
  const Entries frame = Frame();
  EXPECT_TRUE(Has(frame, "Transition 5"));
  EXPECT_TRUE(Has(frame, "hall.SetCurCamera"));
  EXPECT_TRUE(Has(frame, "MainLoop ends"));
  EXPECT_EQ(hall.m_Orientation.y, 0.6f);
  EXPECT_EQ(hall.m_Position.z, 3.0f);
  EXPECT_EQ(hall.m_FieldOfView, 1.2f);
  EXPECT_FALSE(CCoreTestPeer::CameraPending(core));
  EXPECT_TRUE(Has(Frame(), "MainLoop"));  // nothing left to apply
}

// The script globals hold the saved camera as four quaternion parts, three translation parts and a
// field of view. With the restore flag set, the place change applies them through SetCurCamera
// with transition 1 instead of the named view "south": for example w 0.9, y 5, field of view 0.75.
// Both flags are then cleared.
TEST_F(LevelsTest, RestoreCamTakesTheViewSavedInTheScriptGlobals) {
  PlacesCore& core = Core();
  FakeLevel& hall = CurrentLevel("lvl\\hall.lvl", "hall");
  const std::pair<const char*, float> saved[] = {
      {"CurViewQuaternion0", 0.1f},  {"CurViewQuaternion1", 0.2f},  {"CurViewQuaternion2", 0.3f},
      {"CurViewQuaternion3", 0.9f},  {"CurViewTranslation0", 4.0f}, {"CurViewTranslation1", 5.0f},
      {"CurViewTranslation2", 6.0f}, {"CurViewFOV", 0.75f}};
  for (const auto& [name, value] : saved) ASSERT_TRUE(SetScriptGlobalNumber(name, value));

  CCoreTestPeer::SetRestoreCamera(core, true);  // the game's "RestoreCam"
  core.SetStateLevelIm("entry", "Warp_2", "south");
  Frame();
  EXPECT_EQ(m_Log.Only({"hall.SetCurCamera", "Transition 1", "Transition 5"}),
            (Entries{"hall.SetCurCamera", "Transition 1"}));
  EXPECT_FALSE(m_Log.Has("hall.SetView south smooth"));  // the saved view, not the named one
  EXPECT_EQ(hall.m_Orientation.w, 0.9f);
  EXPECT_EQ(hall.m_Position.y, 5.0f);
  EXPECT_EQ(hall.m_FieldOfView, 0.75f);
  EXPECT_FALSE(CCoreTestPeer::RestoreCamera(core));
  EXPECT_FALSE(CCoreTestPeer::CameraPending(core));

  // A fixed scene keeps its camera: the pending values are applied as they were.
  hall.Scene("entry", "Warp_1").m_Kind = 1;
  CCoreTestPeer::SetRestoreCamera(core, true);
  core.SetStateLevelIm("entry", "Warp_1", "");
  // CurViewFOV is changed to 0.5 before the frame, yet the field of view stays 0.75. So a fixed
  // scene does not reread the globals.
  ASSERT_TRUE(SetScriptGlobalNumber("CurViewFOV", 0.5f));
  Frame();
  EXPECT_EQ(hall.m_FieldOfView, 0.75f);
}

// With the restore flag set, one frame reads the level file, level, decor and scene names from the
// script globals. It queues a load and a place change with an empty view, then clears the flag.
// Two more frames apply them, as in a switch.
TEST_F(LevelsTest, TheLevelViewIsRestoredFromTheScriptGlobals) {
  PlacesCore& core = Core();
  m_Places.m_LevelFiles["lvl\\hall.lvl"] = "hall";
  ASSERT_TRUE(SetScriptGlobalString("CurLevelFile", "lvl\\hall.lvl"));
  ASSERT_TRUE(SetScriptGlobalString("CurLevel", "hall"));
  ASSERT_TRUE(SetScriptGlobalString("CurDecor", "garden"));
  ASSERT_TRUE(SetScriptGlobalString("CurScene", "Warp_1"));
  CCoreTestPeer::SetRestoreLevelView(core, true);
  EXPECT_TRUE(Has(Frame(), "MainLoop ends"));
  EXPECT_FALSE(CCoreTestPeer::RestoreLevelView(core));
  // Commands keep their arguments as strings: the file for the load, then the level, decor, scene
  // and view for the place change.
  ASSERT_EQ(CCoreTestPeer::Commands(core).size(), 2u);
  EXPECT_EQ(CCoreTestPeer::Commands(core)[0].m_Arguments, (Entries{"lvl\\hall.lvl"}));
  EXPECT_EQ(CCoreTestPeer::Commands(core)[1].m_Arguments,
            (Entries{"hall", "garden", "Warp_1", ""}));
  Frames(2);
  EXPECT_STREQ(core.GetCurDecorName(), "garden");
}

// Walks the zone sequence frame by frame. The approach scene first turns to the "door" view after
// the decor's sounds are updated. The sequence waits in kSettling until the scene settles, then
// reaches kChangePlace. The place change then pends and is applied on its own frame, which ends
// before the zone step. After that a movie command is queued.
TEST_F(LevelsTest, AZoneTransitionRunsThroughItsStates) {
  PlacesCore& core = Core();
  FakeLevel& hall = CurrentLevel("lvl\\hall.lvl", "hall");
  FakeScene& approach = hall.Scene("entry", "Warp_1");
  approach.m_Settled = false;
  core.StartZoneTransition("garden", "Warp_1", "west", "vid\\walk.hnm", "door");

  Frame();  // 0: turn to the approach view
  EXPECT_EQ(m_Log.Only({"Warp_1.SetView door 1", "entry.UpdateSounds"}),
            (Entries{"entry.UpdateSounds", "Warp_1.SetView door 1"}));
  Frame();  // 5: the view is still moving
  EXPECT_EQ(CCoreTestPeer::ZoneTransitionState(core), CCore::ZoneTransitionState::kSettling);
  approach.m_Settled = true;
  Frame();  // 5: settled
  EXPECT_EQ(CCoreTestPeer::ZoneTransitionState(core), CCore::ZoneTransitionState::kChangePlace);
  Frame();  // 7: the change of place
  EXPECT_TRUE(CCoreTestPeer::PlaceChangePending(core));
  EXPECT_FALSE(m_Log.Has("hall.SetCurDecor garden"));
  Entries frame = Frame();  // the place changes; the frame ends before the zone step
  EXPECT_TRUE(Has(frame, "hall.SetCurDecor garden"));
  EXPECT_FALSE(Has(frame, "ZoneTransitionStep"));
  Frame();  // 10: the movie is asked for
  ASSERT_EQ(CCoreTestPeer::Commands(core).size(), 1u);
  // The movie command carries the file, four -1 values and an empty last argument. The Create
  // entry below logs the name upper-cased with 640 by 480.
  EXPECT_EQ(CCoreTestPeer::Commands(core)[0].m_Arguments,
            (Entries{"vid\\walk.hnm", "-1", "-1", "-1", "-1", ""}));

  frame = Frame();  // the movie plays: the zone step is not called
  EXPECT_TRUE(Has(frame, "Movie.Create VID\\WALK.HNM -1 -1 640 480"));
  EXPECT_TRUE(Has(frame, "VideoStep ends"));
  EXPECT_FALSE(Has(frame, "ZoneTransitionStep"));
  EXPECT_TRUE(Has(frame, "garden.UpdateSounds"));  // the ambience runs on under the movie

  // Marking the fake movie finished takes one frame for the stop request and a second to stop it,
  // after which the sequence is in kFinish.
  m_Places.m_Movie.m_Status = CVideoItem::kFinished;
  Frame();          // the movie asks to stop
  frame = Frame();  // stopped: 15 sees no movie
  EXPECT_TRUE(Has(frame, "Movie.Stop"));
  EXPECT_EQ(CCoreTestPeer::ZoneTransitionState(core), CCore::ZoneTransitionState::kFinish);
  EXPECT_TRUE(CCoreTestPeer::ZoneTransition(core));
  // One more frame ends the transition and returns the state to kApproach, ready for the next
  // start.
  Frame();  // 20: done
  EXPECT_FALSE(CCoreTestPeer::ZoneTransition(core));
  EXPECT_EQ(CCoreTestPeer::ZoneTransitionState(core), CCore::ZoneTransitionState::kApproach);
  Frame();
  EXPECT_FALSE(m_Log.Has("garden.UpdateSounds"));  // only while a sequence runs
}

// Without a scene to turn, the sequence stays in kApproach for three frames. Started again while
// settling, a running transition keeps its state but takes the new decor, scene and view. It
// reaches the change of place with next scene Warp_2 and never turns to "stairs".
TEST_F(LevelsTest, AZoneTransitionWaitsForASceneAndTakesNewTextsWhereItStands) {
  PlacesCore& bare = Core();
  bare.StartZoneTransition("garden", "Warp_1", "west", "vid\\walk.hnm", "door");
  Frames(3);
  EXPECT_EQ(CCoreTestPeer::ZoneTransitionState(bare),
            CCore::ZoneTransitionState::kApproach);  // no scene to turn

  PlacesCore& core = Core();
  FakeLevel& hall = CurrentLevel("lvl\\hall.lvl", "hall");
  hall.Scene("entry", "Warp_1").m_Settled = false;
  core.StartZoneTransition("garden", "Warp_1", "west", "vid\\walk.hnm", "door");
  Frame();
  ASSERT_EQ(CCoreTestPeer::ZoneTransitionState(core), CCore::ZoneTransitionState::kSettling);
  core.StartZoneTransition("entry", "Warp_2", "", "vid\\stairs.hnm", "stairs");
  hall.Scene("entry", "Warp_1").m_Settled = true;
  Frames(2);
  EXPECT_FALSE(m_Log.Has("Warp_1.SetView stairs 1"));  // it goes on from its state
  EXPECT_TRUE(CCoreTestPeer::PlaceChangePending(core));
  EXPECT_EQ(CCoreTestPeer::NextScene(core), "Warp_2");
}

}  // namespace
}  // namespace placestest
