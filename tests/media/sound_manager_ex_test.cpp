/*
 * Tests CSoundManagerEx, the named-sound layer, on the NamedSoundTest fixture: short tones are
 * written as data files and played on the offline device, and each Frame renders enough of the mix
 * for them to end before one Update at a given time. Notifications are recorded as Notes whose
 * text reads name, the two flags, the category and the handle told. The expectations show the
 * first flag set when a sound repeats and the second when it ends. Tests cover argument checks and
 * their log lines, repeat counts, which scripts are told, handlers that destroy, replace or make
 * sounds or retire the manager in a notification, fades driven by the update time, process-wide
 * category volumes and the listener following the current camera.
 */
#include "media/sound_manager_ex.h"

#include <gtest/gtest.h>

#include <functional>

#include "framework/retire.h"
#include "named_sound_fixture.h"
#include "render3d/frame.h"
#include "support/core_test_peer.h"
#include "support/count_allocations.h"
#include "ui/interface.h"
#include "world/decor.h"
#include "world/level.h"
#include "world/scene.h"

namespace soundtest {
namespace {

class ScriptedInterface : public CInterface {
 public:
  // The script id is the handle under which the manager tells this interface, as the @9 and @-1
  // notes show.
  explicit ScriptedInterface(std::int32_t script) { m_ScriptId = script; }
};

// The current scene's camera, reached through a level and its decor.
class CameraScene : public CScene {
 public:
  C3DFrame* GetViewFrame() override { return m_Camera.get(); }
  std::unique_ptr<C3DFrame> m_Camera;
};
class SceneDecor : public CDecor {
 public:
  CScene* CurScene() override { return &m_Scene; }
  CameraScene m_Scene;
};
class SceneLevel : public CLevel {
 public:
  CDecor* GetCurDecorPtr() override { return &m_Decor; }
  SceneDecor m_Decor;
};

class SoundManagerExTest : public NamedSoundTest {
 protected:
  void SetUp() override {
    NamedSoundTest::SetUp();
    // Both tones are 2205 frames, a tenth of a second at 22050 Hz; handle 5 is the one every
    // expected note carries.
    WriteTone("wav\\a.wav");
    WriteTone("wav\\b.wav");
    m_Manager.SetScriptHandle(5);
  }
  void TearDown() override {
    // Tests point the current interface at locals, so it is cleared before they go.
    m_Core->SetCurInterface(nullptr);
    NamedSoundTest::TearDown();
  }
  // Renders until the sounds ended, then one update at `time`.
  void Frame(std::int32_t time) {
    // Play pulls 8820 frames by default, four times a tone's 2205, so every playing tone has ended
    // before the update sees it.
    Play();
    m_Manager.Update(time);
  }
};

TEST_F(SoundManagerExTest, NamesAreUniqueAndArgumentsChecked) {
  ASSERT_TRUE(m_Manager.CreateSound("a", "wav\\a.wav", kSoundSfx, false, true));
  ClearLog();
  // A second sound under a taken name is refused without a log line, and the first keeps its file.
  EXPECT_FALSE(m_Manager.CreateSound("a", "wav\\b.wav", kSoundSfx, false, true));
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(m_Manager.GetNameSnd("a")->GetFileName(), "wav\\a.wav");
  const struct {
    std::function<bool()> call;
    // Each call must answer false and log exactly this line; an empty line means nothing may be
    // logged.
    const char* line;
  } cases[] = {
      {[&] { return m_Manager.CreateSound(nullptr, "wav\\a.wav", 0, false, true); },
       "Erreur( CSoundManagerEx \\ CreateSound ) : Argument invalide !\n"},
      {[&] { return m_Manager.CreateSound("x", nullptr, 0, false, true); },
       "Erreur( CSoundManagerEx \\ CreateSound ) : Argument invalide !\n"},
      {[&] { return m_Manager.CreateStream("x", "", 0, false); },
       "Erreur( CSoundManagerEx \\ CreateStream ) : Argument invalide !\n"},
      {[&] { return m_Manager.DestroySound(nullptr); },
       "Erreur( CSoundManagerEx \\ DestroySound ) : Argument invalide( ptr ) !\n"},
      {[&] { return m_Manager.DestroySound(""); },
       "Erreur( CSoundManagerEx \\ DestroySound ) : Argument invalide( vide ) !\n"},
      {[&] { return m_Manager.DestroySound("none"); }, ""},
      {[&] { return m_Manager.PlaySound(nullptr, 1, false); },
       "Erreur( CSoundManagerEx \\ PlaySound ) : Argument invalide !\n"},
      {[&] { return m_Manager.PlaySound("none", 1, false); },
       "Erreur( CSoundManagerEx \\ GetNameSnd ) : Son introuvable !\n"},
      {[&] { return m_Manager.StopSound(nullptr); },
       "Erreur( CSoundManagerEx \\ StopSound ) : Argument invalide !\n"},
      {[&] { return m_Manager.SetSoundPanning(nullptr, 0); },
       "Erreur( CSoundManagerEx \\ SetSoundPanning ) : Argument invalide !\n"},
      {[&] { return m_Manager.GetSoundVolume(nullptr) != -1; },
       "Erreur( CSoundManagerEx \\ GetSoundVolume ) : Argument invalide !\n"},
      {[&] { return m_Manager.GetSoundPanning("none") != 0; },
       "Erreur( CSoundManagerEx \\ GetNameSnd ) : Son introuvable !\n"},
      {[&] { return m_Manager.HasSound("none"); }, ""},
      {[&] { return m_Manager.FadeInSound("a", 100, 50, 10, 1); },
       "Erreur( CSoundManagerEx \\ FadeInSound ) : Le volume initial doit être inférieur au "
       "volume final !\n"},
      {[&] { return m_Manager.FadeOutSound("a", 100, 10, 50); },
       "Erreur( CSoundManagerEx \\ FadeOutSound ) : Le volume initial doit être supérieur au "
       "volume final !\n"},
  };
  // Calls that answer a value are turned into false: GetSoundVolume answers -1 for a bad argument
  // and GetSoundPanning 0 for an unknown name.
  for (const auto& c : cases) {
    ClearLog();
    EXPECT_FALSE(c.call()) << c.line;
    EXPECT_EQ(Log(), c.line);
  }
  // None of the failures removed "a" or told anyone.
  EXPECT_TRUE(m_Manager.HasSound("a"));
  EXPECT_TRUE(g_Notes.empty());
}

TEST_F(SoundManagerExTest, RepeatCountsRestartAndEndWithNotifications) {
  ASSERT_TRUE(m_Manager.CreateSound("a", "wav\\a.wav", kSoundVoice, false, true));
  // A count of 3 plays three times: the first two ends restart the sound with a repeat note (10),
  // the third ends it (01); category 1 is kSoundVoice's.
  ASSERT_TRUE(m_Manager.PlaySound("a", 3, false));
  for (int frame = 0; frame < 5; ++frame) Frame(frame * 100);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"a 10 1 @5", "a 10 1 @5", "a 01 1 @5"}));
  EXPECT_FALSE(m_Manager.IsSndPlaying("a"));
  // Counts 0 and 1 both play once and end with a single note.
  for (std::int32_t count : {0, 1}) {
    g_Notes.clear();
    ASSERT_TRUE(m_Manager.PlaySound("a", count, false));
    for (int frame = 0; frame < 3; ++frame) Frame(frame * 100);
    EXPECT_EQ(Notes(), (std::vector<std::string>{"a 01 1 @5"})) << count;
  }
}

TEST_F(SoundManagerExTest, ForeverRestartsUnlessTheLibraryLoops) {
  ASSERT_TRUE(m_Manager.CreateSound("a", "wav\\a.wav", kSoundSfx, false, true));
  ASSERT_TRUE(m_Manager.CreateSound("b", "wav\\b.wav", kSoundSfx, false, true));
  // With -1 and false the manager restarts "a" at each frame and notes a repeat, four frames
  // giving four notes; with true the library loops "b", so it is never noted and still plays.
  ASSERT_TRUE(m_Manager.PlaySound("a", -1, false));
  ASSERT_TRUE(m_Manager.PlaySound("b", -1, true));
  for (int frame = 0; frame < 4; ++frame) Frame(frame * 100);
  EXPECT_EQ(Notes(), (std::vector<std::string>(4, "a 10 0 @5")));
  EXPECT_TRUE(m_Manager.IsSndPlaying("b"));
}

TEST_F(SoundManagerExTest, StopNotifiesEvenWhenNotPlayingAndDestroysAutoDestroySounds) {
  ASSERT_TRUE(m_Manager.CreateSound("keep", "wav\\a.wav", kSoundAmbient, false, true));
  ASSERT_TRUE(m_Manager.CreateSound("once", "wav\\b.wav", kSoundAmbient, true, true));
  // "keep" was never played, yet stopping it notes an end.
  EXPECT_TRUE(m_Manager.StopSound("keep"));
  ASSERT_TRUE(m_Manager.PlaySound("once", 1, false));
  EXPECT_TRUE(m_Manager.StopSound("once"));
  // Category 2 is kSoundAmbient's.
  EXPECT_EQ(Notes(), (std::vector<std::string>{"keep 01 2 @5", "once 01 2 @5"}));
  EXPECT_TRUE(m_Manager.HasSound("keep"));
  // The auto-destroy sound is gone after its stop; the other stays.
  EXPECT_FALSE(m_Manager.HasSound("once"));
}

TEST_F(SoundManagerExTest, TheCurrentInterfaceHearsEverySoundOnce) {
  ASSERT_TRUE(m_Manager.CreateSound("a", "wav\\a.wav", kSoundSfx, false, true));
  ScriptedInterface other(9), same(5), none(-1);
  // An interface without a script is told through its handle -1 all the same; only the absence
  // of an interface tells nobody more.
  const std::pair<CInterface*, std::vector<std::string>> cases[] = {
      {&other, {"a 01 0 @5", "a 01 0 @9"}},
      {&same, {"a 01 0 @5"}},
      {&none, {"a 01 0 @5", "a 01 0 @-1"}},
      {nullptr, {"a 01 0 @5"}},
  };
  for (const auto& [interface, notes] : cases) {
    g_Notes.clear();
    // The current interface changes per case while the manager's own handle stays 5.
    m_Core->SetCurInterface(interface);
    m_Manager.StopSound("a");
    EXPECT_EQ(Notes(), notes);
  }
  g_Notes.clear();
  m_Core->SetCurInterface(&other);
  // With the manager's handle at -1, only the interface's script 9 is told.
  m_Manager.SetScriptHandle(-1);
  m_Manager.StopSound("a");
  EXPECT_EQ(Notes(), (std::vector<std::string>{"a 01 0 @9"}));
}

// Through the script manager: an interface whose script is -1 is told like any other, so its
// missing script is logged at every end and every repeat of a sound; without an interface nothing
// is logged. The manager's own script is recorded.
TEST_F(SoundManagerExTest, AnInterfaceWithoutAScriptIsLoggedAtEveryEndAndRepeat) {
  // Handle 5 goes to the recorder; every other handle goes through the script manager, which logs
  // a missing script.
  CSoundManagerEx::SetNotifyFunction(
      [](std::int32_t handle, const char* name, bool a, bool b, std::uint32_t category) {
        if (handle == 5) return RecordNote(handle, name, a, b, category);
        CCore::Installed()->Scripts().SoundNotifyScript(handle, name, a, b, category);
      });
  ASSERT_TRUE(m_Manager.CreateSound("a", "wav\\a.wav", kSoundSfx, false, true));
  const std::string line =
      "Erreur ( CScriptManager \\ SoundNotifyScript ) : Script introuvable !\n";
  ScriptedInterface none(-1);
  const struct {
    CInterface* interface;
    std::string log;
  } cases[] = {{&none, line + line + line}, {nullptr, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interface != nullptr ? "an interface without a script" : "no interface");
    m_Core->SetCurInterface(c.interface);
    ClearLog();
    g_Notes.clear();
    ASSERT_TRUE(m_Manager.PlaySound("a", 3, false));  // two repeats and an end
    for (int frame = 0; frame < 5; ++frame) Frame(frame * 100);
    EXPECT_EQ(Notes(), (std::vector<std::string>{"a 10 0 @5", "a 10 0 @5", "a 01 0 @5"}));
    EXPECT_EQ(Log(), c.log);
  }
}

TEST_F(SoundManagerExTest, AHandlerMayDestroyTheSoundItIsToldAbout) {
  ASSERT_TRUE(m_Manager.CreateSound("a", "wav\\a.wav", kSoundSfx, true, true));
  ASSERT_TRUE(m_Manager.CreateSound("b", "wav\\b.wav", kSoundSfx, true, true));
  // The handler destroys every sound it is told about.
  g_Handler = [&](const Note& note) { m_Manager.DestroySound(note.name.c_str()); };
  ASSERT_TRUE(m_Manager.PlaySound("a", 2, false));
  ASSERT_TRUE(m_Manager.PlaySound("b", 1, false));
  Frame(0);  // a restarts and is destroyed by the handler; b ends, is destroyed by the handler
  EXPECT_EQ(Notes(), (std::vector<std::string>{"a 10 0 @5", "b 01 0 @5"}));
  // Both sounds are gone after one frame, "a" included, although it still had a repeat left.
  EXPECT_EQ(m_Manager.SoundCount(), 0u);
  // "c" is auto-destroy and the handler also destroys it on its stop note; StopSound still answers
  // true and leaves no sound.
  ASSERT_TRUE(m_Manager.CreateSound("c", "wav\\a.wav", kSoundSfx, true, true));
  EXPECT_TRUE(m_Manager.StopSound("c"));
  EXPECT_EQ(m_Manager.SoundCount(), 0u);
}

// A handler that ends the whole manager, as a page's "SoundNotify" that closes the page does: the
// scan stops at that sound, and nothing after it is told or touched.
TEST_F(SoundManagerExTest, AHandlerThatEndsTheManagerEndsItsScan) {
  // Made on the heap because the handler retires it; FreeRetired at the end releases it.
  auto* manager = new CSoundManagerEx();
  manager->SetDevice(&m_Device);
  manager->SetScriptHandle(5);
  ASSERT_TRUE(manager->CreateSound("a", "wav\\a.wav", kSoundSfx, true, true));
  ASSERT_TRUE(manager->CreateSound("b", "wav\\b.wav", kSoundSfx, true, true));
  ASSERT_TRUE(manager->PlaySound("a", 1, false));
  ASSERT_TRUE(manager->PlaySound("b", 1, false));
  // The handler retires the manager at its first notification.
  g_Handler = [&](const Note&) { Retire(manager); };
  Play();
  manager->Update(0);
  // Only "a" was told; "b" was neither told nor kept.
  EXPECT_TRUE(manager->IsRetired());
  EXPECT_EQ(Notes(), (std::vector<std::string>{"a 01 0 @5"}));
  EXPECT_EQ(manager->SoundCount(), 0u);
  FreeRetired();
}

TEST_F(SoundManagerExTest, AHandlerMayCreateAndStopSounds) {
  ASSERT_TRUE(m_Manager.CreateSound("a", "wav\\a.wav", kSoundSfx, true, true));
  ASSERT_TRUE(m_Manager.CreateSound("b", "wav\\b.wav", kSoundSfx, false, true));
  int created = 0;
  g_Handler = [&](const Note& note) {
    if (note.name == "a") {
      // Replaces itself under the same name and makes others.
      for (const char* name : {"a", "aa", "z"}) {
        if (m_Manager.CreateSound(name, "wav\\b.wav", kSoundSfx, false, true)) ++created;
      }
      // Stopping "b" inside a's handler puts b's note right after a's.
      m_Manager.StopSound("b");
    }
  };
  ASSERT_TRUE(m_Manager.PlaySound("a", 1, false));
  ASSERT_TRUE(m_Manager.PlaySound("b", 1, false));
  Frame(0);
  EXPECT_EQ(created, 2);  // "a" was still held while it was told
  EXPECT_EQ(Notes(), (std::vector<std::string>{"a 01 0 @5", "b 01 0 @5"}));
  EXPECT_FALSE(m_Manager.HasSound("a"));  // destroyed after its notification
  EXPECT_TRUE(m_Manager.HasSound("aa"));
  EXPECT_TRUE(m_Manager.HasSound("z"));
  // A sound destroyed by the handler during StopAllSounds is not visited.
  g_Handler = [&](const Note& note) {
    if (note.name == "aa") m_Manager.DestroySound("b");
  };
  g_Notes.clear();
  // In name order aa, b, z: destroying "b" while "aa" is told removes it before its turn.
  m_Manager.StopAllSounds();
  EXPECT_EQ(Notes(), (std::vector<std::string>{"aa 01 0 @5", "z 01 0 @5"}));
}

// Stopping every sound tells the handlers, which may end sounds, replace one under its name or
// make new ones: each sound that still lives when its turn comes is stopped once, in name order,
// and none made meanwhile.
TEST_F(SoundManagerExTest, HandlersThatEndReplaceOrMakeSoundsDuringStopAllSounds) {
  struct Case {
    const char* what;
    std::function<void(CSoundManagerEx&)> act;  // what the handler does when told of "a"
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"ends a later sound",
       [](CSoundManagerEx& sounds) { sounds.DestroySound("c"); },
       {"a 01 0 @5", "b 01 0 @5"}},
      {"replaces a later sound",
       [](CSoundManagerEx& sounds) {
         // The old "c" is gone before its turn and the new one was made during the scan, so
         // neither is told.
         sounds.DestroySound("c");
         sounds.CreateSound("c", "wav\\b.wav", kSoundSfx, false, true);
       },
       {"a 01 0 @5", "b 01 0 @5"}},
      {"makes sounds",
       [](CSoundManagerEx& sounds) {
         // "bb" and "d" would sort among the others, yet neither is told since both were made
         // during the scan.
         sounds.CreateSound("bb", "wav\\b.wav", kSoundSfx, false, true);
         sounds.CreateSound("d", "wav\\b.wav", kSoundSfx, false, true);
       },
       {"a 01 0 @5", "b 01 0 @5", "c 01 0 @5"}},
      {"ends every sound",
       [](CSoundManagerEx& sounds) { sounds.DestroyAllSounds(); },
       {"a 01 0 @5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // DestroyAllSounds also sets the script handle to -1, so it is put back to 5 for each case.
    m_Manager.DestroyAllSounds();
    m_Manager.SetScriptHandle(5);
    for (const char* name : {"a", "b", "c"}) {
      ASSERT_TRUE(m_Manager.CreateSound(name, "wav\\a.wav", kSoundSfx, false, true));
    }
    g_Handler = [&](const Note& note) {
      if (note.name == "a") c.act(m_Manager);
    };
    g_Notes.clear();
    m_Manager.StopAllSounds();
    EXPECT_EQ(Notes(), c.notes);
  }
  g_Handler = nullptr;
}

// The handler frees the auto-destroy sound it is told about and makes a new one under the same
// name; the allocator hands the new sound the freed address, which must not get it destroyed.
TEST_F(SoundManagerExTest, ASoundReplacedByTheHandlerSurvivesTheAutoDestroy) {
  const struct {
    const char* path;
    bool stop;  // told by StopSound, else by the end of the sound in Update
  } cases[] = {{"StopSound", true}, {"Update", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(m_Manager.CreateSound("a", "wav\\a.wav", kSoundSfx, true, true));
    int replaced = 0;
    g_Handler = [&](const Note& note) {
      // Only the first note about "a" replaces it; without the counter the replacement's own note
      // would replace it again.
      if (note.name != "a" || replaced++ > 0) return;
      m_Manager.DestroySound("a");
      ASSERT_TRUE(m_Manager.CreateSound("a", "wav\\b.wav", kSoundSfx, true, true));
    };
    ASSERT_TRUE(m_Manager.PlaySound("a", 1, false));
    if (c.stop) {
      m_Manager.StopSound("a");
    } else {
      Frame(0);
    }
    // The replacement survived the auto-destroy of the sound it replaced and can still play.
    EXPECT_EQ(replaced, 1);
    EXPECT_TRUE(m_Manager.HasSound("a"));
    EXPECT_TRUE(m_Manager.PlaySound("a", 1, false));
    g_Handler = nullptr;
    m_Manager.DestroyAllSounds();
    // DestroyAllSounds set the handle to -1; the next case needs 5.
    m_Manager.SetScriptHandle(5);
  }
}

TEST_F(SoundManagerExTest, OutOfMemoryIsLoggedAndAnsweredFalse) {
  for (const bool streamed : {false, true}) {
    ClearLog();
    g_FailAllocations = 1;  // the new sound itself
    const bool created = streamed ? m_Manager.CreateStream("a", "wav\\a.wav", kSoundSfx, true)
                                  : m_Manager.CreateSound("a", "wav\\a.wav", kSoundSfx, true, true);
    // Reset right after the call, so only that one allocation fails.
    g_FailAllocations = 0;
    EXPECT_FALSE(created);
    EXPECT_EQ(Log(), streamed ? "Erreur( CSoundManagerEx \\ CreateStream ) : Erreur d'allocation "
                                "mémoire !\n"
                              : "Erreur( CSoundManagerEx \\ CreateSound ) : Erreur d'allocation "
                                "mémoire !\n");
    // The failure leaves nothing under the name.
    EXPECT_FALSE(m_Manager.HasSound("a"));
  }
  // A later create under the same name succeeds.
  EXPECT_TRUE(m_Manager.CreateSound("a", "wav\\a.wav", kSoundSfx, true, true));
}

TEST_F(SoundManagerExTest, FadesMoveTheVolumeOverTime) {
  // 220500 frames are 10 s at 22050 Hz, so the fades, not the ends of the sounds, decide what
  // happens.
  WriteTone("wav\\long.wav", 220500);
  ASSERT_TRUE(m_Manager.CreateSound("in", "wav\\long.wav", kSoundSfx, false, true));
  ASSERT_TRUE(m_Manager.CreateSound("out", "wav\\long.wav", kSoundSfx, true, true));
  ASSERT_TRUE(m_Manager.CreateSound("flat", "wav\\long.wav", kSoundSfx, false, true));
  ASSERT_TRUE(m_Manager.FadeInSound("in", 1000, 0, 80, 1));
  ASSERT_TRUE(m_Manager.PlaySound("out", 1, false));
  ASSERT_TRUE(m_Manager.FadeOutSound("out", 500, 90, 10));
  ASSERT_TRUE(m_Manager.FadeInSound("flat", 1000, 40, 40, 1));
  m_Manager.Update(1000);  // the first update only takes the time
  EXPECT_EQ(m_Manager.GetSoundVolume("in"), 0);
  // At 1250, 250 ms in: "in" is 0 + 80 × 250 / 1000 = 20 and "out" is 90 − 80 × 250 / 500 = 50.
  m_Manager.Update(1250);
  EXPECT_EQ(m_Manager.GetSoundVolume("in"), 20);
  EXPECT_EQ(m_Manager.GetSoundVolume("out"), 50);
  ASSERT_TRUE(m_Manager.PauseSound("in"));
  m_Manager.Update(1500);
  // The 250 ms from 1250 to 1500 are spent paused and not counted.
  EXPECT_EQ(m_Manager.GetSoundVolume("in"), 20);  // paused: held
  ASSERT_TRUE(m_Manager.ResumeSound("in"));
  m_Manager.Update(1500);  // no time passed
  // Of the 1000 ms since 1000 only 750 count, so "in" is 80 × 750 / 1000 = 60; "out" ran its 500
  // ms out and reached 10.
  m_Manager.Update(2000);
  EXPECT_EQ(m_Manager.GetSoundVolume("in"), 60);
  // "out" was auto-destroy; its fade ending told nobody, as the empty notes below show.
  EXPECT_FALSE(m_Manager.HasSound("out"));  // ended silently and destroyed
  m_Manager.Update(9000);
  EXPECT_EQ(m_Manager.GetSoundVolume("in"), 80);
  EXPECT_EQ(m_Manager.GetSoundVolume("flat"), 40);
  // The fade of "in" completed at 80 and was removed; only "flat" is left.
  EXPECT_EQ(m_Manager.Fades().size(), 1u);  // equal volumes never complete
  EXPECT_TRUE(m_Manager.IsSndPlaying("in"));
  EXPECT_TRUE(g_Notes.empty());
}

TEST_F(SoundManagerExTest, PlayingAFadingOutSoundRestoresItsStartVolume) {
  WriteTone("wav\\long.wav", 220500);
  ASSERT_TRUE(m_Manager.CreateSound("s", "wav\\long.wav", kSoundSfx, false, true));
  ASSERT_TRUE(m_Manager.PlaySound("s", 1, false));
  ASSERT_TRUE(m_Manager.FadeOutSound("s", 1000, 70, 0));
  m_Manager.Update(0);
  m_Manager.Update(500);
  // Halfway through 1000 ms from 70 to 0 gives 35.
  EXPECT_EQ(m_Manager.GetSoundVolume("s"), 35);
  // Playing again restores the fade's start volume of 70 and drops the fade.
  ASSERT_TRUE(m_Manager.PlaySound("s", 1, false));
  EXPECT_EQ(m_Manager.GetSoundVolume("s"), 70);
  EXPECT_TRUE(m_Manager.Fades().empty());
  // A fade-in that is cancelled stays where it got to.
  ASSERT_TRUE(m_Manager.FadeInSound("s", 1000, 0, 100, 1));
  // The fade counts from the last update at 500, so 250 ms of 1000 bring 0..100 to 25.
  m_Manager.Update(750);
  ASSERT_TRUE(m_Manager.PlaySound("s", 1, false));
  EXPECT_EQ(m_Manager.GetSoundVolume("s"), 25);
  // A fade of 0 ms lands at the next update in which time passes.
  ASSERT_TRUE(m_Manager.FadeOutSound("s", 0, 60, 20));
  m_Manager.Update(750);
  EXPECT_EQ(m_Manager.GetSoundVolume("s"), 60);
  m_Manager.Update(751);
  EXPECT_FALSE(m_Manager.IsSndPlaying("s"));
  EXPECT_EQ(m_Manager.GetSoundVolume("s"), 20);
}

TEST_F(SoundManagerExTest, EachManagerAdvancesItsFadesByItsOwnTime) {
  WriteTone("wav\\long.wav", 220500);
  CSoundManagerEx other;
  other.SetDevice(&m_Device);
  for (CSoundManagerEx* manager : {&m_Manager, &other}) {
    ASSERT_TRUE(manager->CreateSound("s", "wav\\long.wav", kSoundSfx, false, true));
    ASSERT_TRUE(manager->FadeInSound("s", 1000, 0, 100, 1));
  }
  // m_Manager counts 600 ms from 0, giving 60; other's first update at 500 only takes the time, so
  // 100 ms give 10.
  m_Manager.Update(0);
  other.Update(500);
  m_Manager.Update(600);
  other.Update(600);
  EXPECT_EQ(m_Manager.GetSoundVolume("s"), 60);
  EXPECT_EQ(other.GetSoundVolume("s"), 10);
}

TEST_F(SoundManagerExTest, CategoryVolumesAreProcessWideAndReapplied) {
  ASSERT_TRUE(m_Manager.CreateSound("v", "wav\\a.wav", kSoundVoice, false, true));
  ASSERT_TRUE(m_Manager.CreateSound("s", "wav\\b.wav", kSoundSfx, false, true));
  ASSERT_TRUE(m_Manager.PlaySound("v", 1, false));
  ASSERT_TRUE(m_Manager.PlaySound("s", 1, false));
  // The attenuation of the voice sound's buffer while the voice factor is still full.
  const std::int32_t full = BufferVolume(*m_Manager.GetNameSnd("v"));
  m_Manager.SetVoiceVolume(40);
  EXPECT_FLOAT_EQ(CSoundManagerEx::GetVoiceVolume(), 40.0f);
  // Only the voice sound's buffer is attenuated; the sfx sound keeps the full value.
  EXPECT_LT(BufferVolume(*m_Manager.GetNameSnd("v")), full);
  EXPECT_EQ(BufferVolume(*m_Manager.GetNameSnd("s")), full);
  EXPECT_EQ(m_Manager.GetSoundVolume("v"), 100);  // the sound's own level is kept
  const std::pair<std::function<void(float)>, const char*> setters[] = {
      {[&](float v) { m_Manager.SetSfxVolume(v); }, "SetSfxVolume"},
      {[&](float v) { m_Manager.SetVoiceVolume(v); }, "SetVoiceVolume"},
      {[&](float v) { m_Manager.SetAmbientVolume(v); }, "SetAmbientVolume"},
      {[&](float v) { m_Manager.SetSfx3dVolume(v); }, "SetSfx3dVolume"},
  };
  for (const auto& [setter, name] : setters) {
    // Below 0, above 100 and NaN are each refused with a log line naming the setter.
    for (float bad : {-1.0f, 100.5f, std::nanf("")}) {
      ClearLog();
      setter(bad);
      EXPECT_EQ(Log(),
                std::string("Erreur( CSoundManagerEx \\ ") + name + " ) : Argument invalide !\n");
    }
  }
  // Refused values changed nothing; these getters are static, and the fixture's Close puts every
  // category factor back to 1 between tests.
  EXPECT_FLOAT_EQ(CSoundManagerEx::GetVoiceVolume(), 40.0f);
  EXPECT_FLOAT_EQ(CSoundManagerEx::GetSfxVolume(), 100.0f);
}

TEST_F(SoundManagerExTest, DestroyAllSoundsForgetsEverythingSilently) {
  ASSERT_TRUE(m_Manager.CreateSound("a", "wav\\a.wav", kSoundSfx, false, true));
  ASSERT_TRUE(m_Manager.CreateStream("b", "wav\\b.wav", kSoundSfx, false));
  ASSERT_TRUE(m_Manager.FadeInSound("a", 100, 0, 50, 1));
  ASSERT_TRUE(m_Manager.PlaySound("b", 1, false));
  // Destroying everything notes nothing, drops every fade and sets the script handle to -1.
  m_Manager.DestroyAllSounds();
  EXPECT_EQ(m_Manager.SoundCount(), 0u);
  EXPECT_TRUE(m_Manager.Fades().empty());
  EXPECT_EQ(m_Manager.GetScriptHandle(), -1);
  EXPECT_TRUE(g_Notes.empty());
}

TEST_F(SoundManagerExTest, EveryUpdatePutsTheListenerOnTheCurrentCamera) {
  m_Manager.Update(0);  // no level: the listener stays
  EXPECT_FLOAT_EQ(m_Device.ListenerBlock().listener.front.z, 1.0f);
  auto level = std::make_unique<SceneLevel>();
  CameraScene& scene = level->m_Decor.m_Scene;
  // Half a turn about the vertical axis, two units up and three along the depth.
  const float scale = 1.0f;
  // The camera sits at (1, 2, 3) with a scale of 1.
  scene.m_Camera =
      std::make_unique<C3DFrame>(*RootFrame, C3DVector(1, 2, 3), CQuaternion(0, 1, 0, 0), scale);
  CCoreTestPeer::AddLevel(*m_Core, "hall", std::move(level));
  CCoreTestPeer::SetCurLevel(*m_Core, "hall");
  // The level is marked current for the update, then unmarked and removed so the core keeps no
  // level past the test.
  CCoreTestPeer::SetLevelCurrent(*m_Core, true);
  m_Manager.Update(10);
  const platform::Listener3D& listener = m_Device.ListenerBlock().listener;
  EXPECT_FLOAT_EQ(listener.position.x, 1.0f);
  EXPECT_FLOAT_EQ(listener.position.y, 2.0f);
  EXPECT_FLOAT_EQ(listener.position.z, 3.0f);
  // The default front (0, 0, 1) turned half about the vertical becomes (0, 0, −1), and the top
  // stays (0, 1, 0).
  EXPECT_NEAR(listener.front.x, 0.0f, 1e-6);
  EXPECT_NEAR(listener.front.z, -1.0f, 1e-6);
  EXPECT_FLOAT_EQ(listener.top.y, 1.0f);
  CCoreTestPeer::SetLevelCurrent(*m_Core, false);
  CCoreTestPeer::SetLevels(*m_Core, {});
}

}  // namespace
}  // namespace soundtest
