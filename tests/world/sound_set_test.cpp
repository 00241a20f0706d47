/*
 * Tests CSoundSet against the AmbienceManager fixture, which records each Create, Play and Stop it
 * receives as a string; TakePlays hands over the plays recorded so far and clears them. A set is
 * driven in a fixed order: Create registers its entries' sounds, each Update with an engine time
 * decides by probability and delay whether an entry plays, and Destroy releases the sounds. The
 * global table of sound owners is reset around every test, and the CRT random generator is seeded
 * so the draws behind each probability can be reproduced.
 */
#include "world/sound_set.h"

#include <gtest/gtest.h>

#include "ambience_fixture.h"
#include "platform/system/crt_random.h"

namespace {

using worldtest::AmbienceManager;

// Only name, probability and delay are set; volume, pan and pitch keep their defaults unless a
// test sets them.
SoundSetEntry Entry(const std::string& name, std::int32_t probability, std::int32_t delay) {
  SoundSetEntry entry;
  entry.m_Name = name;
  entry.m_Probability = probability;
  entry.m_Delay = delay;
  return entry;
}

class SoundSetTest : public testing::Test {
 protected:
  void SetUp() override {
    // Clears owners left by an earlier test; otherwise a sound could look shared and survive a
    // Destroy.
    ResetSoundOwners();
    platform::CrtSrand(1);
  }
  void TearDown() override { ResetSoundOwners(); }
  // Shared by the tests that need one manager; the table test makes a fresh one for each case.
  AmbienceManager m_Manager;
};

// With delay above zero the first Update only starts the silence. In the second case 1000 starts
// it, 5999 is 4999 ms in and stays silent, and 6000 plays. The end marked before 7000 starts a new
// silence, so 12000 plays again. In the wrap case -2147481296 read unsigned is 2147486000, exactly
// 5000 past 2147481000, while -2147481297 is 4999 past it.
TEST_F(SoundSetTest, PlayRulesByProbabilityAndDelay) {
  struct Case {
    const char* what;
    std::int32_t probability, delay;
    // Engine times of the updates, with "end" marking the sound's end before that update.
    std::vector<std::pair<std::int32_t, bool>> updates;
    std::vector<std::string> plays;
  };
  const Case cases[] = {
      {"100 and 0 loops once from the first update",
       100,
       0,
       {{0, false}, {16, false}, {5000, false}},
       {"Play wav\\a.wav -1 loop"}},
      {"100 and 5 replays 5 s after each end",
       100,
       5,
       {{1000, false}, {5999, false}, {6000, false}, {7000, true}, {11999, false}, {12000, false}},
       {"Play wav\\a.wav 1", "Play wav\\a.wav 1"}},
      {"-1 never plays", 100, -1, {{0, false}, {100000, false}, {2000000000, false}}, {}},
      // The engine's 32-bit millisecond clock wraps after 24.8 days; the silence counts on.
      {"5 s across the clock's wrap",
       100,
       5,
       {{2147481000, false}, {-2147481297, false}, {-2147481296, false}},
       {"Play wav\\a.wav 1"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // A new manager and set per case keep plays and sound state from carrying over between cases.
    AmbienceManager manager;
    CSoundSet set;
    set.m_Entries.push_back(Entry("wav\\a.wav", test.probability, test.delay));
    set.Create(&manager);
    std::vector<std::string> plays;
    for (const auto& [time, end] : test.updates) {
      // The end is marked before the Update so that update already sees the sound stopped.
      if (end) manager.End("wav\\a.wav");
      set.Update(&manager, time);
      for (std::string& play : manager.TakePlays()) plays.push_back(std::move(play));
    }
    EXPECT_EQ(plays, test.plays);
    // Releases the sound so the next case can register the same name again.
    set.Destroy(&manager);
  }
}

// With probability 0 an entry plays only on a draw whose value modulo 101 is 0. One draw per
// Update is expected, so the mirror generator with the same seed predicts the frame.
TEST_F(SoundSetTest, ProbabilityZeroPlaysWhenTheDrawIsZero) {
  CSoundSet set;
  set.m_Entries.push_back(Entry("wav\\b.wav", 0, 0));
  set.Create(&m_Manager);
  // Reseeding after Create lines the mirror up with the draws that Update takes.
  platform::CrtSrand(7);
  platform::CrtRandom mirror(7);
  int frames = 0;
  for (; frames < 5000; ++frames) {
    const bool due = mirror.Next() % 101 == 0;
    set.Update(&m_Manager, frames * 16);
    ASSERT_EQ(m_Manager.TakePlays().size(), due ? 1u : 0u) << "frame " << frames;
    // After the first play nothing more is checked; the loop stops there.
    if (due) break;
  }
  // Fails if seed 7 gives no zero draw within 5000 frames.
  EXPECT_LT(frames, 5000);
  set.Destroy(&m_Manager);
}

// A sound created before the set counts as not the set's own, so Destroy leaves it and removes
// only the one the set added.
TEST_F(SoundSetTest, DestroyLeavesASoundThatExistedBefore) {
  m_Manager.CreateSound("wav\\old.wav", "wav\\old.wav", 1, false, true);
  CSoundSet set;
  set.m_Entries.push_back(Entry("wav\\old.wav", 100, 0));
  set.m_Entries.push_back(Entry("wav\\new.wav", 100, 0));
  set.Create(&m_Manager);
  set.Destroy(&m_Manager);
  EXPECT_EQ(m_Manager.m_Sounds.count("wav\\old.wav"), 1u);
  EXPECT_EQ(m_Manager.m_Sounds.count("wav\\new.wav"), 0u);
  EXPECT_TRUE(SoundOwners().empty());
}

// Both sets name wind.wav, yet only one Create reaches the manager. At time 0 the scene's entry
// (delay 0) starts the endless loop, and the decor's entry (delay 10) only begins its wait. Once
// the scene is destroyed the sound stays, because the decor still owns it, and it keeps the
// scene's volume 70, pan -20 and pitch 3. The decor's silence then runs from 1000 to 11000, and
// its Destroy, as last owner, removes the sound.
TEST_F(SoundSetTest, SharedSoundIsDrivenByTheSceneThenByTheDecor) {
  CSoundSet decor;
  SoundSetEntry decorEntry = Entry("wav\\wind.wav", 100, 10);
  decorEntry.m_Volume = 40;
  decor.m_Entries.push_back(decorEntry);
  CSoundSet scene;
  SoundSetEntry sceneEntry = Entry("wav\\wind.wav", 100, 0);
  sceneEntry.m_Volume = 70;
  sceneEntry.m_Pan = -20;
  sceneEntry.m_Pitch = 3;
  scene.m_Entries.push_back(sceneEntry);

  decor.Create(&m_Manager);
  scene.Create(&m_Manager);
  EXPECT_EQ(m_Manager.m_Calls, (std::vector<std::string>{"Create wav\\wind.wav wav\\wind.wav 2"}));
  m_Manager.m_Calls.clear();
  // The scene's rule: an endless loop at once; the decor's entry waits its turn.
  decor.Update(&m_Manager, 0);
  scene.Update(&m_Manager, 0);
  EXPECT_EQ(m_Manager.TakePlays(), (std::vector<std::string>{"Play wav\\wind.wav -1 loop"}));

  scene.Destroy(&m_Manager);
  m_Manager.End("wav\\wind.wav");
  ASSERT_EQ(m_Manager.m_Sounds.count("wav\\wind.wav"), 1u);
  const worldtest::SoundState& kept = m_Manager.m_Sounds.at("wav\\wind.wav");
  EXPECT_EQ(kept.volume, 70);
  EXPECT_EQ(kept.pan, -20);
  EXPECT_EQ(kept.pitch, 3);
  // The decor's rule again: ten seconds of silence, then once.
  decor.Update(&m_Manager, 1000);
  decor.Update(&m_Manager, 10999);
  EXPECT_TRUE(m_Manager.TakePlays().empty());
  decor.Update(&m_Manager, 11000);
  EXPECT_EQ(m_Manager.TakePlays(), (std::vector<std::string>{"Play wav\\wind.wav 1"}));

  decor.Destroy(&m_Manager);
  EXPECT_EQ(m_Manager.m_Sounds.count("wav\\wind.wav"), 0u);
  EXPECT_TRUE(SoundOwners().empty());
}

// With a null manager every call does nothing, and no owner is recorded.
TEST_F(SoundSetTest, NothingWithoutAManager) {
  CSoundSet set;
  set.m_Entries.push_back(Entry("wav\\a.wav", 100, 0));
  set.Create(nullptr);
  set.Update(nullptr, 0);
  set.Destroy(nullptr);
  EXPECT_TRUE(SoundOwners().empty());
}

}  // namespace
