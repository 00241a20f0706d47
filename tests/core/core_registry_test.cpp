// The core's cursors, registries and smaller services.
#include <functional>
#include <memory>

#include "media/sound_manager_ex.h"
#include "platform/system/crt_random.h"
#include "print/print_manager.h"
#include "startup_fixture.h"
#include "support/allocation_counters.h"
#include "support/core_test_peer.h"
#include "ui/tga_item.h"
#include "world/level.h"

namespace startuptest {
namespace {

using Entries = std::vector<std::string>;

// Fixture for the registry and service tests; it adds no members of its own.
class RegistryTest : public CoreTest {};

TEST_F(RegistryTest, CursorSlotsShareObjectsByFileWhateverTheCase) {
  TestCore& core = CreatedCore();
  // Two spellings of the same file in slots 0 and 5 must share one cursor object, created once and
  // owned by the registry.
  ASSERT_TRUE(core.Cursor(0, "vyx\\Arrow.vyx"));
  ASSERT_TRUE(core.Cursor(5, "VYX\\ARROW.VYX"));
  EXPECT_EQ(m_Services.m_Cursors.size(), 1u);
  EXPECT_EQ(CCoreTestPeer::CursorTable(core)[0].m_Cursor,
            CCoreTestPeer::CursorTable(core)[5].m_Cursor);
  // Each slot keeps the spelling it was given, even though the object is shared.
  EXPECT_EQ(CCoreTestPeer::CursorTable(core)[5].m_File, "VYX\\ARROW.VYX");
  EXPECT_EQ(CCoreTestPeer::RegisteredItems(core).size(), 1u);  // the registry owns it
  // An ordinary cursor loops; only the exit-zoom file is made to stop on its last frame.
  EXPECT_TRUE(CCoreTestPeer::CursorTable(core)[0].m_Cursor->m_Loop);

  // The exit-zoom cursor stops on its last frame.
  ASSERT_TRUE(core.Cursor(2, "vyx\\c_exitzoom.vyx"));
  EXPECT_FALSE(CCoreTestPeer::CursorTable(core)[2].m_Cursor->m_Loop);

  // A registered object of that name that is no cursor is not taken for one.
  core.RegisterItem(new Recording<PlainItem>(m_Log, "vyx\\hand.vyx"));
  ASSERT_TRUE(core.Cursor(3, "vyx\\hand.vyx"));
  // The dynamic_cast shows that slot 3 holds a real cursor, made beside the plain item of the same
  // name instead of taking it.
  EXPECT_NE(dynamic_cast<RecordingCursor*>(CCoreTestPeer::CursorTable(core)[3].m_Cursor), nullptr);
  // ... and the cursor made beside it serves the next call: the registry does not grow.
  const std::size_t withHand = CCoreTestPeer::RegisteredItems(core).size();
  for (std::int32_t slot : {4, 6, 7}) {
    ASSERT_TRUE(core.Cursor(slot, "VYX\\HAND.VYX"));
    EXPECT_EQ(CCoreTestPeer::CursorTable(core)[slot].m_Cursor,
              CCoreTestPeer::CursorTable(core)[3].m_Cursor);
  }
  EXPECT_EQ(CCoreTestPeer::RegisteredItems(core).size(), withHand);

  // Slots run from 0 to 15, so -1 and 16 are both refused with the same error.
  for (std::int32_t slot : {-1, 16}) {
    m_Debugger.clear();
    EXPECT_FALSE(core.Cursor(slot, "vyx\\Arrow.vyx"));
    EXPECT_TRUE(Logged("Erreur( CCore \\ Cursor ) : Erreur handle curseur invalide !\n"));
  }
  // A sprite that cannot be made leaves the slot as it was and registers nothing.
  m_Services.m_Failing = {"Cursor.Create"};
  const std::size_t registered = CCoreTestPeer::RegisteredItems(core).size();
  EXPECT_FALSE(core.Cursor(0, "vyx\\broken.vyx"));
  EXPECT_EQ(CCoreTestPeer::CursorTable(core)[0].m_File, "vyx\\Arrow.vyx");
  EXPECT_EQ(CCoreTestPeer::RegisteredItems(core).size(), registered);
}

TEST_F(RegistryTest, SelectingCursorsAndTheSlot15Lock) {
  TestCore& core = CreatedCore();
  for (std::int32_t slot : {1, 2, 15}) ASSERT_TRUE(core.Cursor(slot, "vyx\\arrow.vyx"));
  // Slot 8 is current from the start even though nothing was loaded there, so GetCurCursor answers
  // null below.
  EXPECT_EQ(CCoreTestPeer::CurrentCursor(core), 8);
  EXPECT_FALSE(core.SelectCursor(3));  // never loaded
  EXPECT_FALSE(core.SelectCursor(16));
  EXPECT_EQ(CCoreTestPeer::CurrentCursor(core), 8);
  EXPECT_EQ(core.GetCurCursor(), nullptr);

  EXPECT_TRUE(core.SelectCursor(1));
  EXPECT_FALSE(core.SelectCursor(1));  // already current
  // Selecting slot 15 locks the selection: other slots are refused until ReleaseCursor.
  EXPECT_TRUE(core.SelectCursor(15));
  EXPECT_FALSE(core.SelectCursor(2));   // locked on 15
  EXPECT_FALSE(core.SelectCursor(15));  // the current one
  core.ReleaseCursor();
  EXPECT_TRUE(core.SelectCursor(2));
  EXPECT_TRUE(core.SelectCursor(15));
  // After the release, selecting 15 no longer locks, so switching back to slot 1 succeeds.
  EXPECT_TRUE(core.SelectCursor(1));  // released for good

  // "SetCursor" notifications select; other commands do nothing.
  core.OnItemEvent(-1, "zone", "SetCursorX", 0, 2);
  EXPECT_EQ(CCoreTestPeer::CurrentCursor(core), 1);
  core.OnItemEvent(-1, "zone", "SetCursor", 0, 2);
  EXPECT_EQ(CCoreTestPeer::CurrentCursor(core), 2);

  // The override slot wins while its flag is set.
  ASSERT_TRUE(core.Cursor(14, "vyx\\wait.vyx"));
  core.SetCursorOverride(true);
  EXPECT_EQ(core.GetCurCursor(), CCoreTestPeer::CursorTable(core)[14].m_Cursor);
}

TEST_F(RegistryTest, InteractionSwitchFollowsShowCursor) {
  // NewCore is not created, which shows the visibility state as construction leaves it.
  TestCore& core = NewCore();
  const CInteractionState& state = core.Input().CursorVisibility();
  EXPECT_TRUE(state.m_Shown);  // on from construction
  EXPECT_FALSE(state.m_Changed);
  EXPECT_FALSE(state.m_HiddenOutsideDialogue);
  struct Step {
    bool show, shown, hidden;
  };
  // Hiding twice in a row still sets the changed mark each time, and showing clears the
  // hidden-outside-dialogue mark as well as setting shown.
  for (const Step& step :
       {Step{false, false, true}, Step{false, false, true}, Step{true, true, false}}) {
    // The changed mark is cleared before each call, so each check proves that this call set it.
    CCoreTestPeer::ClearCursorVisibilityChanged(core);
    core.ShowCursor(step.show);
    EXPECT_EQ(state.m_Shown, step.shown);
    EXPECT_EQ(state.m_HiddenOutsideDialogue, step.hidden);
    EXPECT_TRUE(state.m_Changed);
  }
  // The dialogue's clearing of the third mark leaves the switch alone.
  core.ShowCursor(false);
  core.ClearCursorHiddenOutsideDialogue();
  EXPECT_FALSE(state.m_HiddenOutsideDialogue);
  EXPECT_FALSE(state.m_Shown);
}

TEST_F(RegistryTest, ShowingTheCursorReachesTheInterfaces) {
  TestCore& core = CreatedCore({{"bCenterMouse", "1"}});
  RecordingInterface page(m_Log, "PageInterface");
  core.SetCurInterface(&page);
  // Setting an interface as current makes it show its dragged item at once.
  EXPECT_EQ(m_Log.Entries(), (Entries{"PageInterface.ShowDragged"}));
  m_Log.Clear();
  core.ShowCursor(false);
  // Hiding the cursor hides the dragged item on the current interface and on the root interface,
  // and makes the current interface forget its hovered widget.
  EXPECT_EQ(m_Log.Entries(), (Entries{"PageInterface.HideDragged", "PageInterface.ForgetHovered",
                                      "Root.HideDragged"}));
  EXPECT_FALSE(core.Input().CursorVisibility().m_Shown);
  EXPECT_TRUE(core.Input().CursorVisibility().m_HiddenOutsideDialogue);
  EXPECT_TRUE(core.Input().CursorVisibility().m_Changed);
  EXPECT_FALSE(CCoreTestPeer::CursorJustShown(core));
  core.ShowCursor(true);
  EXPECT_TRUE(CCoreTestPeer::CursorJustShown(core));
  core.SetCurInterface(CCoreTestPeer::RootInterface(core));

  // Centring needs the option.
  core.CenterView(true);
  EXPECT_TRUE(CCoreTestPeer::MouseCentring(core));
  CCoreTestPeer::SetCenterMouseOption(core, false);
  core.CenterView(true);
  EXPECT_FALSE(CCoreTestPeer::MouseCentring(core));
}

TEST_F(RegistryTest, RegisteredObjectsAreFoundWithoutCaseButDestroyedByExactName) {
  TestCore& core = CreatedCore();
  auto* mask = new Recording<PlainItem>(m_Log, "Mask");
  ASSERT_TRUE(core.RegisterItem(mask));
  // A null item is refused and leaves the registry unchanged.
  EXPECT_FALSE(core.RegisterItem(nullptr));
  EXPECT_EQ(core.GetRegisteredItem("mask"), mask);
  // Lookup ignores case but destruction does not: "mask" deletes nothing, and only the exact
  // "Mask" deletes the item.
  EXPECT_FALSE(core.DestroyRegisteredItem("mask"));
  EXPECT_TRUE(m_Log.Entries().empty());
  EXPECT_TRUE(core.DestroyRegisteredItem("Mask"));
  EXPECT_EQ(m_Log.Entries(), (Entries{"Mask.Delete"}));
  EXPECT_EQ(core.GetRegisteredItem("mask"), nullptr);

  auto* first = new Recording<PlainItem>(m_Log, "Twin");
  auto* second = new Recording<PlainItem>(m_Log, "Twin");
  core.RegisterItem(first);
  core.RegisterItem(second);
  // With two items of one name, lookup returns the first registered; after the first is
  // unregistered the second is found, and unregistering the first again answers false.
  EXPECT_EQ(core.GetRegisteredItem("TWIN"), first);
  EXPECT_TRUE(core.UnRegisterItem(first));
  EXPECT_FALSE(core.UnRegisterItem(first));
  EXPECT_EQ(core.GetRegisteredItem("twin"), second);

  // Not registered: the current scene's item.
  AddCurrentLevel("hall");
  Recording<PlainItem> door(m_Log, "door");
  m_Scene.m_Items["door"] = &door;
  // GetItem finds both registered items and the current scene's items; a name found in neither
  // gives null.
  EXPECT_EQ(core.GetItem("door"), &door);
  EXPECT_EQ(core.GetItem("Twin"), second);
  EXPECT_EQ(core.GetItem("window"), nullptr);

  m_Log.Clear();
  core.ReleaseItems();
  core.RestoreItems();
  // Release and Restore go only to registered items: Twin is the one left, and the scene's door is
  // not called.
  EXPECT_EQ(m_Log.Entries(), (Entries{"Twin.Release", "Twin.Restore"}));
}

// A registry that cannot grow answers false and ends the object handed to it; no exception
// leaves the core.
TEST_F(RegistryTest, AGrowthRefusedEndsTheObjectAndAnswersFalse) {
  TestCore& core = CreatedCore();
  const auto& registered = CCoreTestPeer::RegisteredItems(core);
  // Registering fills the vector to its capacity, and at least one item goes in even if the
  // capacity starts at zero, so the next registration must reallocate.
  while (registered.size() < registered.capacity() || registered.empty()) {
    ASSERT_TRUE(core.RegisterItem(new Recording<PlainItem>(m_Log, "Filler")));
  }
  const std::size_t before = registered.size();
  m_Log.Clear();
  auto* refused = new Recording<PlainItem>(m_Log, "Refused");
  // With allocations made to fail, the growth fails; RegisterItem must delete the refused item,
  // log the error and answer false without throwing.
  g_FailAllocations = 1;
  bool answer = true;
  EXPECT_NO_THROW(answer = core.RegisterItem(refused));
  g_FailAllocations = 0;
  EXPECT_FALSE(answer);
  EXPECT_EQ(registered.size(), before);
  EXPECT_EQ(m_Log.Entries(), (Entries{"Refused.Delete"}));
  EXPECT_TRUE(Logged("Erreur( CCore \\ RegisterItem ) : Erreur allocation registre !\n"));
}

TEST_F(RegistryTest, ADeletedRegisteredObjectLeavesNoCursorOrFollowerBehind) {
  // A script may delete any registered object, cursors and the follower included.
  const struct {
    const char* way;
    bool (*destroy)(CCore&, CItem*);
  } kCases[] = {
      {"by name", [](CCore& core,
                     CItem* item) { return core.DestroyRegisteredItem(item->GetName().c_str()); }},
      {"by pointer", [](CCore& core, CItem* item) { return core.UnRegisterItem(item); }},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.way);
    TestCore& core = CreatedCore();
    // Slots 1 and 2 share the arrow object, and hand is also made the following object, so
    // deleting the two objects must clear three slots, the current cursor and the follower.
    ASSERT_TRUE(core.Cursor(1, "vyx\\arrow.vyx"));
    ASSERT_TRUE(core.Cursor(2, "VYX\\ARROW.VYX"));
    ASSERT_TRUE(core.Cursor(3, "vyx\\hand.vyx"));
    ASSERT_TRUE(core.SelectCursor(1));
    CCursorItem* const arrow = CCoreTestPeer::CursorTable(core)[1].m_Cursor;
    CCursorItem* const hand = CCoreTestPeer::CursorTable(core)[3].m_Cursor;
    CCoreTestPeer::SetFollowingObject(core, hand);
    core.UpdateCursor();

    ASSERT_TRUE(test.destroy(core, arrow));
    ASSERT_TRUE(test.destroy(core, hand));
    EXPECT_EQ(CCoreTestPeer::CursorTable(core)[1].m_Cursor, nullptr);
    EXPECT_EQ(CCoreTestPeer::CursorTable(core)[2].m_Cursor, nullptr);
    EXPECT_EQ(CCoreTestPeer::CursorTable(core)[3].m_Cursor, nullptr);
    EXPECT_EQ(core.GetCurCursor(), nullptr);
    EXPECT_EQ(CCoreTestPeer::FollowingObject(core), nullptr);
    m_Log.Clear();
    core.UpdateCursor();  // nothing left to draw
    // With every cursor gone, only the core's own UpdateCursor entry appears and no cursor is
    // drawn.
    EXPECT_EQ(m_Log.Entries(), (Entries{"UpdateCursor"}));
    // A slot whose object went can be loaded again.
    EXPECT_TRUE(core.Cursor(1, "vyx\\arrow.vyx"));
    EXPECT_NE(CCoreTestPeer::CursorTable(core)[1].m_Cursor, nullptr);
  }
}

TEST_F(RegistryTest, SoundManagersAndTheirVolumes) {
  TestCore& core = CreatedCore();
  RecordingSoundManager scene(m_Log, "SceneSound");
  core.RegisterSoundManager(&scene);
  // Registering the same manager twice adds it once, as the count of three shows.
  core.RegisterSoundManager(&scene);
  EXPECT_EQ(CCoreTestPeer::SoundManagers(core).size(),
            3u);  // the core's, the interface's and this one
  core.SetSfxVolume(40.0f);
  core.SetVoiceVolume(50.0f);
  core.SetAmbientVolume(60.0f);
  core.SetSfx3dVolume(70.0f);
  EXPECT_EQ(m_Log.Starting("SceneSound."),
            (Entries{"SceneSound.Sfx 40", "SceneSound.Voice 50", "SceneSound.Ambient 60",
                     "SceneSound.Sfx3d 70"}));
  // The core's own manager receives the same four volume calls.
  EXPECT_EQ(m_Log.Starting("CoreSound.").size(), 4u);
  EXPECT_TRUE(core.StopAllSounds());
  EXPECT_TRUE(m_Log.Has("SceneSound.StopAll"));

  EXPECT_TRUE(core.UnRegisterSoundManager(&scene));
  // A manager that is not registered is refused and logs the not-found error.
  EXPECT_FALSE(core.UnRegisterSoundManager(&scene));
  EXPECT_TRUE(Logged("Erreur( CCore \\ UnRegisterSoundManager ) : Sound manager introuvable !\n"));
}

// Stopping a manager's sounds runs their handlers, which may end managers (a new game) and make
// new ones: the walk stops each manager that still lives when its turn comes, once, and none
// made during the walk.
TEST_F(RegistryTest, SoundHandlersThatEndOrMakeManagersDuringStopAllSounds) {
  TestCore& core = CreatedCore();
  class Acting : public RecordingSoundManager {
   public:
    using RecordingSoundManager::RecordingSoundManager;
    void StopAllSounds() override {
      RecordingSoundManager::StopAllSounds();
      if (m_Act) m_Act();
    }
    std::function<void()> m_Act;
  };
  std::vector<Acting*> managers;
  for (int i = 0; i < 6; ++i) {
    managers.push_back(new Acting(m_Log, "M" + std::to_string(i)));
    core.RegisterSoundManager(managers.back());
  }
  std::vector<std::unique_ptr<Acting>> made;
  // The first manager to be stopped unregisters and ends all six and registers six new ones, so
  // the walk must stop exactly one original and none of the new ones.
  const auto act = [&] {
    for (Acting* manager : managers) {
      core.UnRegisterSoundManager(manager);
      Retire(manager);  // the first ended, with itself, all the others
    }
    for (int i = 0; i < 6; ++i) {
      made.push_back(std::make_unique<Acting>(m_Log, "New" + std::to_string(i)));
      core.RegisterSoundManager(made.back().get());
    }
  };
  for (Acting* manager : managers) manager->m_Act = act;
  m_Log.Clear();
  EXPECT_TRUE(core.StopAllSounds());
  EXPECT_EQ(m_Log.Starting("New").size(), 0u);
  std::size_t stopped = 0;
  for (const std::string& entry : m_Log.Entries())
    stopped += entry.rfind("M", 0) == 0 && entry.find(".StopAll") != std::string::npos;
  EXPECT_EQ(stopped, 1u);
  // The new managers are unregistered before their unique_ptrs free them at the end of the test.
  for (const auto& manager : made) core.UnRegisterSoundManager(manager.get());
  FreeRetired();
}

TEST_F(RegistryTest, IgnoredItemsMarkAChangeOnlyWhenTheSceneIsConcerned) {
  TestCore& core = CreatedCore();
  // Ignored names match by exact case, and with no scene loaded no change is marked.
  core.AddIgnoredItem("key");  // no scene
  EXPECT_TRUE(core.IsIgnoredItem("key"));
  EXPECT_FALSE(core.IsIgnoredItem("Key"));
  EXPECT_FALSE(CCoreTestPeer::IgnoredItemsChanged(core));

  AddCurrentLevel("hall");
  Recording<PlainItem> lamp(m_Log, "lamp");
  m_Scene.m_Items["lamp"] = &lamp;
  core.AddIgnoredItem("lamp");
  // The current scene holds lamp, so ignoring it marks a change; adding it a second time changes
  // nothing.
  EXPECT_TRUE(CCoreTestPeer::IgnoredItemsChanged(core));
  CCoreTestPeer::SetIgnoredItemsChanged(core, false);
  core.AddIgnoredItem("lamp");  // already there
  EXPECT_FALSE(CCoreTestPeer::IgnoredItemsChanged(core));
  core.RemoveIgnoredItem("lamp");  // the scene has it loaded
  EXPECT_FALSE(CCoreTestPeer::IgnoredItemsChanged(core));
  EXPECT_FALSE(core.IsIgnoredItem("lamp"));
  core.RemoveIgnoredItem("key");  // the scene lacks it: it must load it now
  EXPECT_TRUE(CCoreTestPeer::IgnoredItemsChanged(core));
  CCoreTestPeer::SetIgnoredItemsChanged(core, false);
  core.RemoveIgnoredItem("key");
  EXPECT_FALSE(CCoreTestPeer::IgnoredItemsChanged(core));
  core.AddIgnoredItem("a");
  // Reset empties the list, so no name stays ignored.
  core.ResetIgnoredItemsList();
  EXPECT_FALSE(core.IsIgnoredItem("a"));
}

TEST_F(RegistryTest, TheCurrentPlaceAndItsMessages) {
  TestCore& core = CreatedCore();
  EXPECT_EQ(core.GetCurScenePtr(), nullptr);
  EXPECT_EQ(core.GetCurDecorPtr(), nullptr);
  EXPECT_EQ(Log(), "");
  struct Getter {
    const char* (CCore::*get)() const;
    const char* line;
  } const getters[] = {
      {&CCore::GetCurLevelName,
       "Erreur( CCore \\ GetCurLevelName ) : Erreur curlevel invalide !\n"},
      {&CCore::GetCurLevelFileName,
       "Erreur( CCore \\ GetCurLevelFileName ) : Erreur curlevel invalide !\n"},
      {&CCore::GetCurDecorName,
       "Erreur( CCore \\ GetCurDecorName ) : Erreur curlevel invalide !\n"},
      {&CCore::GetCurSceneName,
       "Erreur( CCore \\ GetCurSceneName ) : Erreur curlevel invalide !\n"},
  };
  // With no current level, each getter returns null and logs its own invalid-level error.
  for (const Getter& getter : getters) {
    m_Debugger.clear();
    EXPECT_EQ((core.*getter.get)(), nullptr);
    EXPECT_EQ(Log(), getter.line);
  }

  RecordingLevel& level = AddCurrentLevel("hall");
  EXPECT_STREQ(core.GetCurLevelName(), "hall");
  // The level was added without a file, so its file name is empty; its decor carries the level's
  // name.
  EXPECT_STREQ(core.GetCurLevelFileName(), "");
  EXPECT_STREQ(core.GetCurDecorName(), "hall");
  EXPECT_STREQ(core.GetCurSceneName(), "Warp_1");
  EXPECT_EQ(core.GetCurScenePtr(), &m_Scene);

  m_Decor.m_Scene = nullptr;
  m_Debugger.clear();
  // With no scene in the decor, the scene name is null and nothing is logged, while GetCurScenePtr
  // logs the decor's iterator error.
  EXPECT_EQ(core.GetCurSceneName(), nullptr);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(core.GetCurScenePtr(), nullptr);
  EXPECT_EQ(Log(), "Erreur( CDecor \\ GetCurScenePtr ) : Erreur iterateur de scene invalide !\n");
  level.m_Decor = nullptr;
  EXPECT_EQ(core.GetCurDecorName(), nullptr);

  CCoreTestPeer::SetLevelCurrent(core, false);  // the position alone does not make a level current
  EXPECT_EQ(core.GetCurDecorPtr(), nullptr);
}

TEST_F(RegistryTest, DestroyingLevelsForgetsTheCurrentOneAndKeepsTheName) {
  TestCore& core = CreatedCore();
  AddCurrentLevel("hall");
  auto garden = std::make_unique<RecordingLevel>(m_Log, "garden");
  CCoreTestPeer::SetLevelToDeactivate(core, garden.get());
  CCoreTestPeer::AddLevel(core, "garden", std::move(garden));

  CCoreTestPeer::SetLevelToDestroy(core, "garden");
  // DestroyLevelIm destroys the level named as the one to destroy: it is deactivated, its decors
  // are destroyed and it is deleted, and a pending deactivate that points at it is cleared.
  core.DestroyLevelIm();
  EXPECT_EQ(m_Log.Entries(),
            (Entries{"garden.Deactivate", "garden.DestroyDecors", "garden.Delete"}));
  EXPECT_EQ(CCoreTestPeer::LevelToDeactivate(core), nullptr);
  EXPECT_TRUE(core.HasCurLevel());
  // The name to destroy stays set after the level is gone, so calling again finds no such level
  // and does nothing.
  EXPECT_EQ(CCoreTestPeer::LevelToDestroy(core), "garden");

  m_Log.Clear();
  core.DestroyLevelIm();  // gone already: nothing
  EXPECT_TRUE(m_Log.Entries().empty());

  CCoreTestPeer::SetLevelToDestroy(core, "hall");
  core.DestroyLevelIm();
  // Destroying the current level moves the current-level iterator to the end of the now-empty map.
  EXPECT_FALSE(core.HasCurLevel());
  EXPECT_EQ(CCoreTestPeer::CurLevel(core), CCoreTestPeer::Levels(core).end());
  EXPECT_TRUE(CCoreTestPeer::Levels(core).empty());
}

// Deactivating every level runs their scenes' scripts, which may end levels, this one too, or
// load new ones: the walk deactivates each level that still lives when its turn comes, once,
// and none loaded meanwhile; every level goes at the end.
TEST_F(RegistryTest, LevelScriptsThatEndOrLoadLevelsWhileEveryLevelIsDestroyed) {
  class Acting : public RecordingLevel {
   public:
    using RecordingLevel::RecordingLevel;
    void Deactivate() override {
      RecordingLevel::Deactivate();
      // The level may be gone once its scripts ran: nothing of it is used after them.
      std::function<void()> act;
      // Swapping m_Act out before calling it means a nested walk that deactivates this level again
      // does not run the action a second time.
      act.swap(m_Act);
      if (act) act();
    }
    std::function<void()> m_Act;
  };
  struct Case {
    const char* what;
    std::function<void(TestCore&, CallLog&)> act;  // what "a"'s scripts do
    Entries entries;
  };
  const auto destroy = [](TestCore& core, const char* name) {
    CCoreTestPeer::SetLevelToDestroy(core, name);
    core.DestroyLevelIm();
    CCoreTestPeer::SetLevelToDestroy(core, "");
  };
  // An empty name means every level. In each case the walk deactivates only levels still present
  // when their turn comes, and the remaining levels are deleted at the end from last to first, as
  // the expected order shows.
  const Case cases[] = {
      {"a ends itself",
       [&](TestCore& core, CallLog&) { destroy(core, "a"); },
       {"a.Deactivate", "a.Deactivate", "a.DestroyDecors", "a.Delete", "b.Deactivate",
        "c.Deactivate", "c.Delete", "b.Delete"}},
      {"a ends the next level",
       [&](TestCore& core, CallLog&) { destroy(core, "b"); },
       {"a.Deactivate", "b.Deactivate", "b.DestroyDecors", "b.Delete", "c.Deactivate", "c.Delete",
        "a.Delete"}},
      {"a ends every level",
       [&](TestCore& core, CallLog&) { destroy(core, ""); },
       {"a.Deactivate", "a.Deactivate", "b.Deactivate", "c.Deactivate", "c.Delete", "b.Delete",
        "a.Delete"}},
      {"a loads a level",
       [](TestCore& core, CallLog& log) {
         // Level d is added during the walk: it is never deactivated but is still deleted first
         // when every level goes.
         CCoreTestPeer::AddLevel(core, "d", std::make_unique<Acting>(log, "d"));
       },
       {"a.Deactivate", "b.Deactivate", "c.Deactivate", "d.Delete", "c.Delete", "b.Delete",
        "a.Delete"}},
  };
  TestCore& core = CreatedCore();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"a", "b", "c"}) {
      auto level = std::make_unique<Acting>(m_Log, name);
      // Only level a gets the action, and it runs once, on a's first deactivation.
      if (*name == 'a') level->m_Act = [&core, &c, this] { c.act(core, m_Log); };
      CCoreTestPeer::AddLevel(core, name, std::move(level));
    }
    m_Log.Clear();
    CCoreTestPeer::SetLevelToDestroy(core, "");
    core.DestroyLevelIm();
    EXPECT_EQ(m_Log.Entries(), c.entries);
    EXPECT_TRUE(CCoreTestPeer::Levels(core).empty());
  }
}

TEST_F(RegistryTest, MaskTransitionsAndPrintManager) {
  TestCore& core = CreatedCore();
  ASSERT_TRUE(core.CreateMask("pic\\mask.tga"));
  EXPECT_EQ(CCoreTestPeer::Mask(core)->GetName(), "Mask");
  // Creating a mask while one exists deletes the old one first.
  ASSERT_TRUE(core.CreateMask("pic\\other.tga"));  // the first one goes
  EXPECT_EQ(m_Log.Entries(), (Entries{"Mask.Delete"}));
  core.DestroyMask();
  EXPECT_EQ(CCoreTestPeer::Mask(core), nullptr);

  RecordingTransition transition(m_Log);
  // m_MadeTransition is the object CreateTransition hands out; with null, as for kind 3 below,
  // nothing runs, but SetStateTransition still answers true.
  core.m_MadeTransition = &transition;
  m_Log.Clear();
  core.StartTransition(20);
  EXPECT_EQ(m_Log.Entries(), (Entries{"CreateTransition 20", "Transition.Start"}));
  EXPECT_TRUE(core.IsTransitionRunning());
  EXPECT_TRUE(core.SetStateTransition(1));
  core.EndTransition();
  EXPECT_FALSE(core.IsTransitionRunning());
  core.m_MadeTransition = nullptr;
  core.StartTransition(3);  // a kind the game does not make
  EXPECT_FALSE(core.IsTransitionRunning());
  EXPECT_TRUE(core.SetStateTransition(1));
  core.EndTransition();

  EXPECT_TRUE(core.BuildPrintManager());
  EXPECT_NE(CCoreTestPeer::PrintManager(core), nullptr);
  core.DestroyPrintManager();
  EXPECT_EQ(CCoreTestPeer::PrintManager(core), nullptr);
}

TEST_F(RegistryTest, WorkSurfacesBySize) {
  TestCore& core = CreatedCore();
  const struct {
    std::int32_t size;
    std::size_t index;
  } cases[] = {{16, 0}, {32, 1}, {64, 2}, {128, 3}, {256, 4}, {100, 4}, {0, 4}, {-16, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(&core.GetWorkSurface(c.size), &CCoreTestPeer::WorkTextures(core)[c.index]) << c.size;
  }
}

TEST_F(RegistryTest, RandomFollowsTheRuntimeGeneratorExactly) {
  // The runtime's generator from seed 1 gives 41, 18467, 6334, 26500, 19169.
  platform::CrtSrand(1);
  // The expected values match value*n/32768 truncated, for example 18467*1000/32768 = 563.6 gives
  // 563, and 41*1000/32768 = 1.25 gives 1.
  const std::int32_t expected[] = {1, 563, 193, 808, 585};
  for (std::int32_t value : expected) EXPECT_EQ(EngineRandom(1000), value);

  // Seed 30091 draws 32767 first: the result stays below n.
  for (std::int32_t n : {1, 2, 100, 32767, 1 << 20, INT32_MAX}) {
    platform::CrtSrand(30091);
    const std::int32_t value = EngineRandom(n);
    EXPECT_GE(value, 0) << n;
    EXPECT_LT(value, n) << n;
  }
  platform::CrtSrand(30091);
  // 32767*100/32768 = 99.99 gives 99, the largest result below 100.
  EXPECT_EQ(EngineRandom(100), 99);
  for (int i = 0; i < 50; ++i) {
    // An n of 1 or 0 always gives 0, whatever the generator draws.
    EXPECT_EQ(EngineRandom(1), 0);
    EXPECT_EQ(EngineRandom(0), 0);
  }
}

}  // namespace
}  // namespace startuptest
