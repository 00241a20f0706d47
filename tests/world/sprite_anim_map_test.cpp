// Sprite keys, the hand-over of animations between the sprites of a character and the return,
// the frozen self-transition, and the animation state a decor keeps across its scenes.
#include "world/sprite_anim_map.h"

#include <gtest/gtest.h>

#include "sprite_fixture.h"

namespace {

using namespace worldtest;

// The base name follows the last slash or backslash, so the dot in "dir.x" does not count. The
// prefix is its first two characters and the letter its fourth, ignoring the extension: "ABx.spw"
// has no fourth character, so the letter is empty. "A.spw" gives a one-character prefix. Text
// joins prefix and letter.
TEST(SpriteKeyTest, PrefixAndFourthCharacterOfTheBaseName) {
  struct Case {
    const char* file;
    const char* prefix;
    const char* letter;
  } cases[] = {{"spr\\ABxC_body.spw", "AB", "C"},
               {"a/b\\ABxD_head.SPW", "AB", "D"},
               {"ABx.spw", "AB", ""},
               {"A.spw", "A", ""},
               {"", "", ""},
               {"dir.x\\ABCD", "AB", "D"}};
  for (const Case& c : cases) {
    const SpriteKey key = SpriteKeyOf(c.file);
    EXPECT_EQ(key.m_Prefix, c.prefix) << c.file;
    EXPECT_EQ(key.m_Letter, c.letter) << c.file;
    EXPECT_EQ(key.Text(), std::string(c.prefix) + c.letter) << c.file;
  }
}

// A target such as "D_talk" names the sibling sprite by its key letter and then the animation. An
// entry in the map is keyed by the target sprite's key text plus the animation, as in "ABDtalk".
class SpriteAnimMapTest : public SpriteItemTest {
 protected:
  // Sprite C loops idle for ever with one transition; sprite D has talk.
  void MakeCharacter(const char* target, std::int32_t probability, std::int32_t delay) {
    auto idle = Animation("idle", 0, -1, 0, 1, -1);
    idle.m_Transitions = {{target, probability, delay}};
    auto yawn = Animation("yawn", 2, 3);
    m_C = MakeSpw("spr\\ABxC_body.spw", 10, {idle, yawn}, "idle");
    m_D = MakeSpw("spr\\ABxD_head.spw", 10,
                  {Animation("talk", 4, 6), Animation("rest", 0, -1, 7, 7, -1)}, "rest");
    ASSERT_NE(m_C, nullptr);
    ASSERT_NE(m_D, nullptr);
  }
  // Advances the shared clock and updates C before D at the same time.
  void Both(std::int32_t ms) {
    m_Time += ms;
    m_C->Update(m_Time);
    m_D->Update(m_Time);
  }
  CSpwItem* m_C = nullptr;
  CSpwItem* m_D = nullptr;
};

// Idle has two frames of 66 ms, so the third call, at 132 ms, ends a round and fires the
// transition. The entry remembers idle as its source, and C keeps looping.
TEST_F(SpriteAnimMapTest, TransitionStartsTheSiblingAndTheEndReturns) {
  MakeCharacter("D_talk", 100, 0);
  Both(0);
  Both(66);  // idle frame 1
  Both(66);  // end of the round: talk starts on D
  ASSERT_NE(m_D->CurrentAnimName(), nullptr);
  EXPECT_EQ(*m_D->CurrentAnimName(), "talk");
  EXPECT_EQ(CSpriteAnimMap::Entries().count("ABDtalk"), 1u);
  EXPECT_EQ(CSpriteAnimMap::Entries().at("ABDtalk").m_Source, "idle");
  EXPECT_EQ(*m_C->CurrentAnimName(), "idle") << "the source goes on";
}

// The first round end only stamps the time. Yawn starts at the first round end that falls at least
// 5000 ms after the stamp, which is within two 66 ms frames, hence the bound of 5000 + 132. When
// yawn ends, idle resumes, the entry is dropped, and the stamp moves to the moment of return.
TEST_F(SpriteAnimMapTest, SelfTransitionRunsTheOtherAnimationThenIdleAgainWithItsDelay) {
  MakeCharacter("C_yawn", 100, 5000);
  Both(0);
  for (int i = 0; i < 4; ++i) Both(66);
  EXPECT_EQ(*m_C->CurrentAnimName(), "idle") << "the first round end only stamps the time";
  const SpwTransition& transition = m_C->Transitions()->front();
  EXPECT_NE(transition.m_TimeStamp, -1);
  const std::int32_t stamp = transition.m_TimeStamp;
  for (int i = 0; i < 200 && *m_C->CurrentAnimName() == "idle"; ++i) Both(66);
  ASSERT_NE(m_C->CurrentAnimName(), nullptr);
  EXPECT_EQ(*m_C->CurrentAnimName(), "yawn");
  EXPECT_GE(m_Time - stamp, 5000);
  EXPECT_LT(m_Time - stamp, 5000 + 132) << "the first round end at least 5 s later";
  for (int i = 0; i < 3; ++i) Both(66);  // frames 2, 3, then the end
  ASSERT_NE(m_C->CurrentAnimName(), nullptr);
  EXPECT_EQ(*m_C->CurrentAnimName(), "idle") << "yawn ended: idle is taken up again";
  EXPECT_TRUE(CSpriteAnimMap::Entries().empty());
  EXPECT_EQ(transition.m_TimeStamp, m_Time) << "the delay counts from the return";
}

// A transition to the animation already running marks the item inactive, so 660 ms later its frame
// has not moved. Clearing the map makes the item active again.
TEST_F(SpriteAnimMapTest, TransitionToTheSameAnimationFreezesTheSprite) {
  MakeCharacter("C_idle", 100, 0);
  Both(0);
  Both(66);
  Both(66);
  EXPECT_FALSE(CSpriteAnimMap::IsItemActive(*m_C));
  const std::int32_t frame = m_C->CurrentAnim()->m_Frame;
  Both(660);
  EXPECT_EQ(m_C->CurrentAnim()->m_Frame, frame);
  ClearSpriteAnimMap();
  EXPECT_TRUE(CSpriteAnimMap::IsItemActive(*m_C));
}

// Sprite letter E does not exist and D has no "sing", so neither target starts anything. C wraps
// back to frame 0 of idle, and no entry is made.
TEST_F(SpriteAnimMapTest, MissingTargetStartsNothing) {
  for (const char* target : {"E_talk", "D_sing"}) {
    MakeCharacter(target, 100, 0);
    Both(0);
    Both(66);
    Both(66);
    EXPECT_EQ(*m_D->CurrentAnimName(), "rest") << target;
    EXPECT_EQ(*m_C->CurrentAnimName(), "idle") << target;
    EXPECT_EQ(m_C->CurrentAnim()->m_Frame, 0) << target << ": the loop goes on";
  }
  EXPECT_TRUE(CSpriteAnimMap::Entries().empty());
}

// Both candidates are certain and immediate. The mirror skips one draw per candidate's roll, and
// the third draw modulo 2 picks talk or rest. Each seed starts from an empty map with D stopped,
// and ChooseTransition is called directly rather than through an update. Across 40 seeds both
// outcomes must appear more than five times.
TEST_F(SpriteAnimMapTest, DueCandidatesArePickedWithSeededDraws) {
  auto idle = Animation("idle", 0, -1, 0, 1, -1);
  idle.m_Transitions = {{"D_talk", 100, 0}, {"D_rest", 100, 0}};
  m_C = MakeSpw("spr\\ABxC_body.spw", 10, {idle}, "idle");
  m_D =
      MakeSpw("spr\\ABxD_head.spw", 10, {Animation("talk", 4, 6), Animation("rest", 7, 7)}, "rest");
  std::map<std::string, int> picked;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    ClearSpriteAnimMap();
    m_D->StopAnim();
    platform::CrtSrand(seed);
    // What the two rolls and the pick of that seed give.
    platform::CrtRandom draws(seed);
    draws.Next();
    draws.Next();
    const std::string expected = draws.Next() % 2 == 0 ? "talk" : "rest";
    ASSERT_TRUE(m_C->PlayAnim("idle", -1, true));
    EXPECT_TRUE(CSpriteAnimMap::ChooseTransition(*m_C, 0));
    ASSERT_NE(m_D->CurrentAnimName(), nullptr);
    EXPECT_EQ(*m_D->CurrentAnimName(), expected) << seed;
    ++picked[*m_D->CurrentAnimName()];
  }
  EXPECT_GT(picked["talk"], 5);
  EXPECT_GT(picked["rest"], 5);
}

// Clearing the fixture's level records is enough to empty the map.
TEST_F(SpriteAnimMapTest, EntriesOfAFreedLevelAreForgotten) {
  MakeCharacter("D_talk", 100, 0);
  Both(0);
  Both(66);
  Both(66);
  ASSERT_EQ(CSpriteAnimMap::Entries().size(), 1u);
  m_Records.clear();
  EXPECT_TRUE(CSpriteAnimMap::Entries().empty());
  m_Items.clear();
}

// Probability 0 with a delay of 1000000 keeps C's transition from firing during the test. Talk
// spans frames 4 to 6, so absolute frame 5 is saved as 1, relative to the animation's start. It
// comes back as 5 on restore. The states live in the decor under the sprite key, so a sprite with
// the same key in another scene takes them up. Hiding C marks every sprite of the character hidden
// and stops C's animation, and showing it resumes the saved idle.
TEST_F(SpriteAnimMapTest, StateCarriesAcrossScenesAndHidingWritesTheCharacter) {
  MakeCharacter("D_talk", 0, 1000000);
  ASSERT_TRUE(m_D->PlayAnim("talk", 5, true));
  CDecor& decor = m_Scene.m_OwnDecor;
  m_D->SaveAnimState(&decor);
  m_C->SaveAnimState(&decor);
  ASSERT_EQ(decor.m_SpriteStates.count("ABD"), 1u);
  EXPECT_EQ(decor.m_SpriteStates["ABD"].m_Animation, "talk");
  EXPECT_EQ(decor.m_SpriteStates["ABD"].m_Frame, 1);
  EXPECT_EQ(decor.m_SpriteStates["ABD"].m_Mode, 1);

  // The same sprite in another scene of the decor takes the state up.
  SpriteScene other;
  other.SetViewItem(m_Warp.get());
  CSpwItem* again = MakeSpw("spr\\ABxD_head.spw", 10,
                            {Animation("talk", 4, 6), Animation("rest", 7, 7)}, "rest", &other);
  again->RestoreAnimState(&decor);
  EXPECT_EQ(*again->CurrentAnimName(), "talk");
  EXPECT_EQ(again->CurrentAnim()->m_Frame, 5);

  m_C->SetVisible(false);
  EXPECT_FALSE(decor.m_SpriteStates["ABD"].m_Visible);
  EXPECT_FALSE(decor.m_SpriteStates["ABC"].m_Visible);
  EXPECT_EQ(m_C->CurrentAnim(), nullptr);
  m_C->SetVisible(true);
  EXPECT_TRUE(m_C->IsVisible());
  ASSERT_NE(m_C->CurrentAnimName(), nullptr) << "shown again, it resumes its saved animation";
  EXPECT_EQ(*m_C->CurrentAnimName(), "idle");
}

}  // namespace
