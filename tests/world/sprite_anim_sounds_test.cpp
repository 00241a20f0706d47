// The sound events of sprite animations: once per start, looping while the animation lasts,
// after a delay with a chance, the chance of probability 0, an empty set, and the sound following
// the sprite.
#include "world/sprite_anim_sounds.h"

#include <gtest/gtest.h>

#include "media/sound/sound_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/system/crt_random.h"
#include "sprite_fixture.h"

namespace {

using namespace worldtest;

// Set registers each name in the fake sound table, which default-constructs its state, so that
// plays can be recorded. Every test starts from seed 7.
class SpriteAnimSoundsTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::CrtSrand(7); }
  CSpriteAnimSounds Set(std::int32_t delay, std::int32_t probability,
                        std::vector<std::string> names, bool once = false) {
    CSpriteAnimSounds set;
    set.m_Delay = delay;
    set.m_Probability = probability;
    set.m_PlayOnce = once;
    for (const std::string& name : names) {
      set.m_Names.insert(name);
      m_Sounds.m_Sounds[name];
    }
    return set;
  }
  SpriteSounds m_Sounds;
  C3DVector m_At{1, 2, 3};
};

// A play-once set plays one of its names once, with a count of 1. Even after all the sounds are
// marked stopped, nothing follows until ResetTimer begins a new start.
TEST_F(SpriteAnimSoundsTest, PlayOnceSetPlaysOnePerStart) {
  CSpriteAnimSounds set = Set(0, 100, {"a", "b", "c"}, true);
  set.Update(&m_Sounds, m_At, 1000);
  std::vector<std::string> plays = m_Sounds.TakePlays();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_NE(plays[0].find(" 1"), std::string::npos) << plays[0];
  for (auto& [name, state] : m_Sounds.m_Sounds) state.playing = false;
  for (std::int32_t t = 1100; t < 20000; t += 500) set.Update(&m_Sounds, m_At, t);
  EXPECT_TRUE(m_Sounds.TakePlays().empty()) << "nothing more while the animation goes on";
  set.ResetTimer();
  set.Update(&m_Sounds, m_At, 30000);
  EXPECT_EQ(m_Sounds.TakePlays().size(), 1u);
}

// Delay 0 with probability 100 loops the sound, and nothing new starts while it still plays.
// StopSounds stops it and returns the timer to kNotStarted.
TEST_F(SpriteAnimSoundsTest, CertainEndlessSetLoopsAndStops) {
  CSpriteAnimSounds set = Set(0, 100, {"hum"});
  set.Update(&m_Sounds, m_At, 0);
  EXPECT_EQ(m_Sounds.TakePlays(), std::vector<std::string>{"Play hum -1 loop"});
  set.Update(&m_Sounds, m_At, 100);
  EXPECT_TRUE(m_Sounds.TakePlays().empty()) << "it still plays";
  set.StopSounds(&m_Sounds);
  EXPECT_EQ(m_Sounds.m_Calls, std::vector<std::string>{"Stop hum"});
  EXPECT_EQ(set.Timer(), CSpriteAnimSounds::kNotStarted);
}

// A roll passes when the draw modulo 101 is at most 50, and a pass takes one more draw to pick the
// name. In each round the first Update after the silence starts the wait. 4999 ms later nothing is
// due, and at 5000 ms the roll is made.
TEST_F(SpriteAnimSoundsTest, DelayedChanceWaitsAfterEachSilence) {
  CSpriteAnimSounds set = Set(5, 50, {"drip"});
  platform::CrtRandom draws(7);
  std::int32_t now = 0;
  set.Update(&m_Sounds, m_At, now);  // due at once
  int expectedPlays = draws.Next() % 101 <= 50 ? 1 : 0;
  if (expectedPlays != 0) draws.Next();  // the pick of the one name
  EXPECT_EQ(int(m_Sounds.TakePlays().size()), expectedPlays);
  m_Sounds.m_Sounds["drip"].playing = false;
  for (int round = 0; round < 20; ++round) {
    now += 100;
    set.Update(&m_Sounds, m_At, now);  // the wait starts
    now += 4999;
    set.Update(&m_Sounds, m_At, now);
    EXPECT_TRUE(m_Sounds.TakePlays().empty()) << "not yet due";
    now += 1;
    set.Update(&m_Sounds, m_At, now);
    const bool plays = draws.Next() % 101 <= 50;
    if (plays) draws.Next();
    EXPECT_EQ(m_Sounds.TakePlays(),
              plays ? std::vector<std::string>{"Play drip 1"} : std::vector<std::string>{})
        << round;
    m_Sounds.m_Sounds["drip"].playing = false;
  }
}

// Delays read from a level file may pass 2^31 milliseconds: the wait counts them as the clock
// does, modulo 2^32, without a signed overflow.
TEST_F(SpriteAnimSoundsTest, DelaysBeyondTheSignedMillisecondRangeWaitTheirWholeTime) {
  // 2147484 s is 2147484000 ms, 353 more than the largest signed 32-bit value. 4294967 s is
  // 4294967000 ms, still below 2^32, so each product fits in the unsigned value, and the lambda
  // wraps it into the signed clock.
  for (const std::int32_t delay : {2147484, 3000000, 4294967}) {
    SCOPED_TRACE(delay);
    const std::uint32_t ms = std::uint32_t(delay) * 1000u;
    const auto at = [](std::uint32_t t) { return std::int32_t(t); };
    CSpriteAnimSounds set = Set(delay, 100, {"far"});
    set.Update(&m_Sounds, m_At, 0);
    EXPECT_EQ(m_Sounds.TakePlays(), std::vector<std::string>{"Play far 1"}) << "due at once";
    m_Sounds.m_Sounds["far"].playing = false;
    set.Update(&m_Sounds, m_At, 100);  // the wait starts
    set.Update(&m_Sounds, m_At, at(100u + ms - 1u));
    EXPECT_TRUE(m_Sounds.TakePlays().empty()) << "not yet due";
    set.Update(&m_Sounds, m_At, at(100u + ms));
    EXPECT_EQ(m_Sounds.TakePlays(), std::vector<std::string>{"Play far 1"});
    m_Sounds.m_Sounds["far"].playing = false;
  }
}

// A roll of 0 passes even probability 0, since 0 is not above 0. Over 3000 seeds the count must
// match the mirror's zeros and be above zero.
TEST_F(SpriteAnimSoundsTest, ProbabilityZeroStillPassesOnARollOfZero) {
  int plays = 0, expected = 0;
  for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
    platform::CrtSrand(seed);
    platform::CrtRandom draws(seed);
    expected += draws.Next() % 101 == 0 ? 1 : 0;
    CSpriteAnimSounds set = Set(0, 0, {"rare"});
    set.Update(&m_Sounds, m_At, 0);
    plays += int(m_Sounds.TakePlays().size());
    m_Sounds.m_Sounds["rare"].playing = false;
  }
  EXPECT_EQ(plays, expected);
  EXPECT_GT(plays, 0);
}

// With no names the roll still happens: at 500 the timer shows kRolled. At 600 the wait starts and
// the timer holds 600, and 1000 ms later it rolls again. No call reaches the sound table.
TEST_F(SpriteAnimSoundsTest, EmptySetPlaysNothingButItsTimerCycles) {
  CSpriteAnimSounds set = Set(1, 100, {});
  set.Update(&m_Sounds, m_At, 500);
  EXPECT_EQ(set.Timer(), CSpriteAnimSounds::kRolled);
  set.Update(&m_Sounds, m_At, 600);
  EXPECT_EQ(set.Timer(), 600);
  set.Update(&m_Sounds, m_At, 1600);
  EXPECT_EQ(set.Timer(), CSpriteAnimSounds::kRolled);
  EXPECT_TRUE(m_Sounds.m_Calls.empty());
}

// With the sound library open in 3D the parameter block takes the sprite's position.
TEST_F(SpriteAnimSoundsTest, PlayingSoundFollowsTheSprite) {
  // The offline audio system provides the device that lets the library open in 3D.
  platform::OfflineAudioSystem system;
  platform::SetAudioSystem(&system);
  system.AddDevice({false, {}, "Primary Sound Driver", "offline"});
  CSoundManager& library = TheSoundManager();
  ASSERT_EQ(library.Initialize(kSoundLibraryVersion, 0), 1);
  ASSERT_EQ(library.Open(7, library.GetDevice(0), kSmOpen3D | kSmNoPollingThread), 1);
  CSpriteAnimSounds set = Set(0, 100, {"hum"});
  set.m_MaxDistance = 500.0f;
  set.Setup3D();
  set.Update(&m_Sounds, C3DVector{1, 2, 3}, 0);
  set.Update(&m_Sounds, C3DVector{4, 5, 6}, 50);
  // The expected blocks are built through the library's own calls, so the comparison uses its own
  // conversion of the positions.
  CSM3DParams expected[2];
  for (int i = 0; i < 2; ++i) {
    library.Init3DParams(&expected[i]);
    library.Set3DPosition(&expected[i], float(1 + 3 * i), float(2 + 3 * i), float(3 + 3 * i));
  }
  // Closing the library and clearing the audio system come before the assertions below, so an
  // early return from a failed ASSERT leaves no global state behind.
  library.Close();
  library.Uninitialize();
  platform::SetAudioSystem(nullptr);
  // One placement per Update is expected: the play at 0 and the move at 50.
  ASSERT_EQ(m_Sounds.m_Placed.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(m_Sounds.m_Placed[i].x, expected[i].params.position.x);
    EXPECT_EQ(m_Sounds.m_Placed[i].y, expected[i].params.position.y);
    EXPECT_EQ(m_Sounds.m_Placed[i].z, expected[i].params.position.z);
  }
  EXPECT_EQ(set.Params().params.maxDistance, 500.0f);
}

class SpriteSoundItemTest : public SpriteItemTest {};

// The animation's sound names are created when the sprite is made. FindAnimSoundParams finds them
// only under the animation that lists them. The first frame starts the endless loop, and StopAnim
// stops it.
TEST_F(SpriteSoundItemTest, AnimationSoundsAreRegisteredAndStopWithTheAnimation) {
  auto a = Animation("a", 0, -1, 0, 3, -1);
  a.m_Sounds.m_Names = {"snd\\hum.wav"};
  CSpwItem* item = MakeSpw("spr\\ABxC.spw", 4, {a}, "a");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(m_Sounds.m_Calls.front(), "Create snd\\hum.wav snd\\hum.wav 3");
  EXPECT_NE(item->FindAnimSoundParams("a"), nullptr);
  EXPECT_EQ(item->FindAnimSoundParams("b"), nullptr);
  m_Sounds.m_Calls.clear();
  Advance(item, 0);
  EXPECT_EQ(m_Sounds.TakePlays(), std::vector<std::string>{"Play snd\\hum.wav -1 loop"});
  item->StopAnim();
  EXPECT_EQ(m_Sounds.m_Calls, std::vector<std::string>{"Stop snd\\hum.wav"});
}

}  // namespace
