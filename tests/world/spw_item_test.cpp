// The sprite item: its payload, SPW or bank by extension, periods from the frame rate, playing
// and stopping animations, parts and modes, the frame steps of the update with their
// notifications and fall-backs, and the mouse.
#include "world/spw_item.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "framework/input.h"
#include "render3d/renderer.h"
#include "sprite_fixture.h"
#include "support/core_test_peer.h"
#include "tools/db_writer.h"
#include "world/sprite_anim_sounds.h"
#include "world/spw_item_record.h"

namespace {

using namespace worldtest;

class SpwItemTest : public SpriteItemTest {};

TEST_F(SpwItemTest, ExtensionChoosesSpwOrBankAndFrameCountTheStep) {
  WriteFile("spr\\ABxC.spw", SpwFile(4));
  WriteFile("spr\\ABxD.SPW", SpwFile(1));
  WriteFile("spr\\Bank.vyx", uitest::SpriteFile(3, 8, 8));
  WriteFile("spr\\Bank", uitest::SpriteFile(1, 8, 8));
  // The extension decides, whatever its case: .spw or .SPW means an SPW file, and anything else,
  // .vyx or no extension, means a bank. Several frames give a period of 1000/15 = 66 ms at the
  // fixture's 15 frames a second, while a single frame gives 0.
  struct Case {
    const char* file;
    bool bank;
    std::uint32_t frames;
    std::int32_t period;
  } cases[] = {{"spr\\ABxC.spw", false, 4, 66},
               {"spr\\ABxD.SPW", false, 1, 0},
               {"spr\\Bank.vyx", true, 3, 66},
               {"spr\\Bank", true, 1, 0}};
  for (const Case& c : cases) {
    SpriteItemFixture f;
    f.m_Name = "s";
    f.m_File = c.file;
    // No animations are given, so only the file is read.
    CSpwItem* item = Make(f);
    ASSERT_NE(item, nullptr) << c.file;
    EXPECT_EQ(item->m_UsesBank, c.bank) << c.file;
    EXPECT_EQ(item->FrameCount(), c.frames) << c.file;
    EXPECT_EQ(item->FramePeriod(), c.period) << c.file;
  }
}

TEST_F(SpwItemTest, FrameRateAppliesToItemsMadeAfterwardsAndRefusesUnusableRates) {
  CSpwItem* before = MakeSpw("spr\\ABxC.spw", 4, {Animation("a", 0, 3)}, "a");
  ASSERT_TRUE(CSpwItem::SetFPS(30));
  // Changing the rate leaves sprites made earlier at their 66 ms.
  EXPECT_EQ(before->FramePeriod(), 66);
  CSpwItem* after = MakeSpw("spr\\ABxC.spw", 4, {Animation("a", 0, 3)}, "a");
  EXPECT_EQ(after->FramePeriod(), 33);
  // Each of these rates is refused and leaves the rate at 30.
  for (std::int32_t rate : {0, 200, 256, -5}) {
    EXPECT_FALSE(CSpwItem::SetFPS(rate)) << rate;
    EXPECT_EQ(CSpwItem::GetFPS(), 30) << rate;
  }
  EXPECT_TRUE(CSpwItem::SetFPS(256 + 25));  // only the low byte counts
  // 1000 / 25 = 40 ms.
  EXPECT_EQ(CSpwItem::PeriodOf(CSpwItem::GetFPS()), 40);
}

TEST_F(SpwItemTest, PlayAnimStartsInsideTheFirstPartPresent) {
  // Thirty frames; "walk" has no start part and an endless loop over frames 10 to 20.
  CSpwItem* item = MakeSpw("spr\\ABxC.spw", 30, {Animation("walk", 0, -1, 10, 20, -1)}, "walk");
  // A start before the loop part (7), past it (21) or given as -1 begins at its first frame, 10; a
  // start inside the part (15 or 20) is kept.
  for (auto [start, frame] : {std::pair{7, 10}, {15, 15}, {-1, 10}, {20, 20}, {21, 10}}) {
    ASSERT_TRUE(item->PlayAnim("walk", start, true)) << start;
    EXPECT_EQ(item->CurrentAnim()->m_Frame, frame) << start;
    EXPECT_EQ(item->CurrentAnim()->m_Mode, SpwPart::kLoop);
    // The frame the script sees counts from the part's first frame, so 15 reads as 5.
    EXPECT_EQ(item->GetCurrentAnimFrame(), frame - 10);
  }
  // An unknown name fails and also leaves nothing playing.
  EXPECT_FALSE(item->PlayAnim("run", -1, true));
  EXPECT_EQ(item->CurrentAnim(), nullptr);
  EXPECT_EQ(item->GetCurrentAnimFrame(), -1);
  EXPECT_EQ(item->StopAnim(), 0) << "nothing plays";
}

TEST_F(SpwItemTest, AnimModeKeepsOnlyThatPartAndModeZeroMakesADefaultWithoutParts) {
  // "full" has a start part 0 to 3, a loop part 4 to 8 with a count of 2, and an end part 9 to 12.
  CSpwItem* item = MakeSpw("spr\\ABxC.spw", 30, {Animation("full", 0, 3, 4, 8, 2, 9, 12)}, "full");
  EXPECT_EQ(item->SetAnimMode("full", 1), 1) << "the creater made it current in mode 1";
  // The record is held by reference, so the checks below see each later change to it.
  const SpwAnimRecord& record = item->Animations()->at("full");
  // Mode 1 keeps the start part alone.
  EXPECT_TRUE(record.m_HasStart);
  EXPECT_FALSE(record.m_HasLoop);
  EXPECT_FALSE(record.m_HasEnd);
  // Each call returns the mode it replaces.
  EXPECT_EQ(item->SetAnimMode("full", 3), 1);
  ASSERT_TRUE(item->PlayAnim("full", -1, true));
  // Mode 3 keeps only the end part, so play begins at that part's first frame, 9.
  EXPECT_EQ(record.m_Frame, 9);
  // Mode 0 drops every part and marks the record as the default.
  EXPECT_EQ(item->SetAnimMode("full", 0), 3);
  EXPECT_TRUE(record.m_Default);
  EXPECT_FALSE(item->PlayAnim("full", -1, true)) << "no part left";
  EXPECT_NE(item->CurrentAnim(), nullptr) << "it stays current, in mode 0";
  EXPECT_EQ(item->GetCurrentAnimFrame(), -1);
  // An unknown name gives 0.
  EXPECT_EQ(item->SetAnimMode("none", 2), 0);
  // This 0 is the mode being replaced, set just above, and not a refusal.
  EXPECT_EQ(item->SetAnimMode("full", 7), 0);
  EXPECT_EQ(item->GetCurrentAnimFrame(), -1) << "7 names no part";
  EXPECT_EQ(item->SetAnimMode("full", 2), 7) << "the script reads back the number it gave";
  // There are thirty groups: 0 to 29 are frames, while 30 and -1 are not.
  EXPECT_FALSE(item->SetAnimFrame("full", 30));
  EXPECT_FALSE(item->SetAnimFrame("full", -1));
  EXPECT_TRUE(item->SetAnimFrame("full", 29));
  // Part 2 is the loop, whose first frame is 4; an unknown name gives 0.
  EXPECT_EQ(item->GetPartFirstFrame("full", 2), 4);
  EXPECT_EQ(item->GetPartFirstFrame("none", 2), 0);
}

TEST_F(SpwItemTest, AMissingInitialAnimationLeavesTheSpriteStill) {
  // The initial name "nope" matches no animation.
  CSpwItem* item = MakeSpw("spr\\ABxC.spw", 4, {Animation("a", 0, 3)}, "nope");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->CurrentAnim(), nullptr);
  Advance(item, 500);
  EXPECT_EQ(item->CurrentAnim(), nullptr);
  // Nothing is playing, so nothing is hit.
  EXPECT_FALSE(item->HitTest(0, 0));
}

TEST_F(SpwItemTest, SpwSpriteOfAFixedSceneIsNeitherBoundNorHit) {
  FixedView fixed;
  SpriteScene scene;
  scene.SetViewItem(&fixed);
  // The scene's view item is not a panorama.
  CSpwItem* item = MakeSpw("spr\\ABxC.spw", 4, {Animation("a", 0, 3)}, "a", &scene);
  ASSERT_NE(item, nullptr);
  // The SPW animation is bound to no panorama.
  EXPECT_EQ(item->Anim().GetWarpItem(), nullptr);
  EXPECT_FALSE(item->HitTest(320, 240));
  item->OnPaint();  // nothing to draw into, and no fault
  SpriteScene noView;
  SpriteItemFixture f;
  f.m_Name = "x";
  f.m_File = "spr\\ABxC.spw";
  EXPECT_EQ(Make(f, &noView), nullptr) << "a scene without a view item makes no sprite";
}

TEST_F(SpwItemTest, PositionedBankIsDrawnAtItsPositionButHitAtTheOrigin) {
  WriteFile("spr\\Bank.vyx", uitest::SpriteFile(2, 8, 8));
  SpriteItemFixture f;
  f.m_Name = "bank";
  f.m_File = "spr\\Bank.vyx";
  f.m_Animations = {Animation("a", 0, 1)};
  f.m_InitialAnimation = "a";
  CSpwItem* item = Make(f);
  ASSERT_NE(item, nullptr);
  item->SetPosition(0.5f, 0.5f);
  EXPECT_TRUE(item->HitTest(4, 4));
  // The hit stays at (4, 4) near the origin; the point 320 and 240 further on is missed, whatever
  // the position set.
  EXPECT_FALSE(item->HitTest(324, 244));
  item->SetPosition(-1.0f, -1.0f);
  // A different position gives the same hit.
  EXPECT_TRUE(item->HitTest(4, 4));
}

TEST_F(SpwItemTest, StopAnimNotifySendsEachFlagInOrderThenStops) {
  NotifyScript();
  // Start part 0 to 3, a loop part 4 to 6 run once, and an end part 7 to 8, each part notifying.
  auto a = Animation("a", 0, 3, 4, 6, 1, 7, 8);
  a.m_NotifyStart = a.m_NotifyLoop = a.m_NotifyEnd = 1;
  CSpwItem* item = MakeSpw("spr\\ABxC.spw", 10, {a}, "a");
  ASSERT_TRUE(item->PlayAnim("a", 2, true));
  // It returns 2, the frame where play was started.
  EXPECT_EQ(item->StopAnimNotify(), 2);
  // One notification for each part's flag, in the order start, loop, end, with the handler writing
  // the three flags side by side; ABxC is the file's name without its folder or extension.
  EXPECT_EQ(Seen(), "A ABxC a 100;A ABxC a 010;A ABxC a 001;");
  EXPECT_EQ(item->CurrentAnim(), nullptr);
  // Nothing plays any more, so the call returns 0 and sends no notification.
  EXPECT_EQ(item->StopAnimNotify(), 0);
  EXPECT_EQ(Seen(), "");
}

// A count beyond its bytes reads on to the end of the payload, whatever follows taken as what the
// count counts: the payload loads with what it holds, and the initial name, read as one more
// record's, is missing.
TEST_F(SpwItemTest, NegativeCountsReadNothingAndCountsBeyondTheirBytesReadWhatIsThere) {
  WriteFile("spr\\ABxC.spw", SpwFile(2));
  SpriteItemFixture f;
  f.m_Name = "s";
  f.m_File = "spr\\ABxC.spw";
  auto a = Animation("a", 0, 1);
  // Negative counts for the transition list and the sound list.
  a.m_Transitions.count = -3;
  a.m_Sounds.m_Names.count = -2;
  f.m_Animations = {a};
  f.m_InitialAnimation = "a";
  auto* record = Load(BuildSpriteItemPayload(f));
  ASSERT_NE(record, nullptr);
  // Nothing is read for these lists and the rest of the payload stays in step, so the initial name
  // is still "a".
  EXPECT_TRUE(record->m_Transitions.empty());
  EXPECT_EQ(record->m_InitialAnimation, "a");

  a = Animation("a", 0, 1);
  // One transition and one sound name, so each count has something to overrun.
  a.m_Transitions = {{"A_a", 50, 2}};
  a.m_Sounds.m_Names = {"snd\\drip.wav"};
  f.m_Animations = {a};
  const struct {
    const char* what;
    std::optional<std::uint32_t> animations;
    std::optional<std::int32_t> transitions;
    std::optional<std::int32_t> sounds;
    std::vector<std::string> targets;
    bool drips;  // whether "a" keeps its sound: a later record of its name replaces it
  } cases[] = {
      {"animations", 0xFFFFFFF0u, {}, {}, {"A_a"}, false},
      {"animations, two more than the bytes hold", 3u, {}, {}, {"A_a"}, false},
      {"transitions", {}, 1000000, {}, {"A_a", "a"}, true},
      {"sound names", {}, {}, 1000000, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case changes one count; an empty optional leaves that count as it is.
    SpriteItemFixture broken = f;
    broken.m_Animations.count = c.animations;
    broken.m_Animations[0].m_Transitions.count = c.transitions;
    broken.m_Animations[0].m_Sounds.m_Names.count = c.sounds;
    record = Load(BuildSpriteItemPayload(broken));
    ASSERT_NE(record, nullptr);
    // The item's name is read before any count, so it comes through intact in every case.
    EXPECT_EQ(record->m_Name, "s");
    // Whatever is read as further animations, only one record of "a" remains, keyed by its name.
    ASSERT_EQ(record->m_Animations.size(), 1u);
    std::vector<std::string> targets;
    for (const SpwTransition& t : record->m_Transitions) targets.push_back(t.m_Target);
    EXPECT_EQ(targets, c.targets);
    EXPECT_EQ(record->m_Animations.at("a").m_Sounds->Names().count("snd\\drip.wav"),
              c.drips ? 1u : 0u);
    // In each case the initial name is used up as part of some record, so none is left.
    EXPECT_EQ(record->m_InitialAnimation, "");
  }
}

TEST_F(SpwItemTest, RefusedFrameDatabaseIsLoggedAndLeavesTheDefaultFrame) {
  // A renderer is installed for this test and removed at its end.
  CCoreTestPeer::SetRenderer(*m_Core, std::make_unique<C3DRenderer>());
  DbFile file;
  // A database version that the loader refuses.
  file.version = 12;
  WriteFile("db\\ABC.db", BuildDb(file));
  CSpwItem* item = MakeSpw("spr\\ABxC.spw", 4, {Animation("a", 0, 3)}, "a");
  ASSERT_NE(item, nullptr) << "the sprite is made all the same";
  EXPECT_NE(Log().find("Erreur( CSpwItem \\ LoadFrameAndTrack ) : "), std::string::npos) << Log();
  C3DFrame frame;
  item->GetFrame(frame);
  // The frame stays at the origin.
  EXPECT_EQ(frame.GetPosition(*RootFrame), C3DVector());
  CCoreTestPeer::SetRenderer(*m_Core, nullptr);
}

// Frame steps.

TEST_F(SpwItemTest, SlowFramesRunSeveralSteps) {
  CSpwItem* item = MakeSpw("spr\\ABxC.spw", 30, {Animation("a", 0, 20)}, "a");
  // The first update sets up a full 66 ms step.
  Advance(item, 0);
  EXPECT_EQ(item->StepTimer(), 66);
  // 200 = 3 x 66 + 2: three steps reach frame 3, with 66 - 2 = 64 ms left until the next one.
  Advance(item, 200);
  EXPECT_EQ(item->StepTimer(), 64);
  EXPECT_EQ(item->CurrentAnim()->m_Frame, 3);
}

TEST_F(SpwItemTest, EndedStartPartFallsBackToTheDefaultUnlessItNotifies) {
  // The default animation shows frames 6 to 8.
  auto idle = Animation("idle", 6, 8);
  idle.m_Default = 1;
  // Each pass makes a new script and a new sprite.
  for (bool notify : {false, true}) {
    NotifyScript();
    auto wave = Animation("wave", 0, 5);
    wave.m_NotifyStart = notify;
    CSpwItem* item = MakeSpw("spr\\ABxC.spw", 10, {wave, idle}, "wave");
    Advance(item, 0);
    // Frames 1 to 5 take five steps, and the sixth step ends the start part.
    for (int i = 0; i < 6; ++i) Advance(item, 66);
    if (notify) {
      EXPECT_EQ(Seen(), "A ABxC wave 100;");
      EXPECT_EQ(item->CurrentAnim(), nullptr);
      // Ten more periods pass with nothing playing.
      Advance(item, 660);
      EXPECT_EQ(item->CurrentAnim(), nullptr) << "it waits for the script";
    } else {
      ASSERT_NE(item->CurrentAnimName(), nullptr);
      EXPECT_EQ(*item->CurrentAnimName(), "idle");
      EXPECT_EQ(item->CurrentAnim()->m_Frame, 6);
    }
  }
}

TEST_F(SpwItemTest, PartBeyondTheFrameCountEndsAtTheLastFrame) {
  auto idle = Animation("idle", 0, 0);
  idle.m_Default = 1;
  // The part claims frames up to 9, but the file has only 4 groups.
  CSpwItem* item = MakeSpw("spr\\ABxC.spw", 4, {Animation("a", 0, 9), idle}, "a");
  Advance(item, 0);
  std::vector<std::int32_t> frames;
  for (int i = 0; i < 5; ++i) {
    Advance(item, 66);
    frames.push_back(item->CurrentAnim()->m_Frame);
  }
  EXPECT_EQ(frames, (std::vector<std::int32_t>{1, 2, 3, 0, 0})) << "frame 4 is never shown";
}

TEST_F(SpwItemTest, CountedLoopThenDefaultAndEndlessLoopNotifiesEachRound) {
  auto idle = Animation("idle", 9, 9);
  idle.m_Default = 1;
  // No start part, a loop over 2 and 3 run three times, then the default "idle" on frame 9.
  CSpwItem* item = MakeSpw("spr\\ABxC.spw", 10, {Animation("a", 0, -1, 2, 3, 3), idle}, "a");
  Advance(item, 0);
  std::string path;
  for (int i = 0; i < 8; ++i) {
    Advance(item, 66);
    path += std::to_string(item->CurrentAnim()->m_Frame);
  }
  // Frame 2 is shown at the first update, so the three rounds end on 3 after the fifth step, and
  // the sixth step falls back to 9.
  EXPECT_EQ(path, "32323999");

  NotifyScript();
  // A count of -1 loops without end.
  auto endless = Animation("e", 0, -1, 2, 3, -1);
  endless.m_NotifyLoop = 1;
  item = MakeSpw("spr\\ABxC.spw", 10, {endless}, "e");
  Advance(item, 0);
  for (int i = 0; i < 6; ++i) Advance(item, 66);
  // Six steps over a two-frame loop wrap it three times, with one notification for each wrap.
  EXPECT_EQ(Seen(), "A ABxC e 010;A ABxC e 010;A ABxC e 010;");
  EXPECT_EQ(*item->CurrentAnimName(), "e");
}

TEST_F(SpwItemTest, PausedOrModeZeroSpritesDoNotStep) {
  CSpwItem* item = MakeSpw("spr\\ABxC.spw", 10, {Animation("a", 0, 9)}, "a");
  // A paused sprite keeps its frame, and its step timer stays at -1.
  item->m_Paused = true;
  Advance(item, 0);
  Advance(item, 660);
  EXPECT_EQ(item->CurrentAnim()->m_Frame, 0);
  EXPECT_EQ(item->StepTimer(), -1);
  item->m_Paused = false;
  // Mode 0 stops stepping, just as pausing does.
  item->SetAnimMode("a", 0);
  Advance(item, 660);
  EXPECT_EQ(item->StepTimer(), -1);
}

TEST_F(SpwItemTest, NotifyEndStopsTheSpriteUntilAPlay) {
  NotifyScript();
  auto a = Animation("a", 0, 1);
  a.m_NotifyEnd = 1;
  // "a" shows frames 0 and 1 and notifies at its end; "b" runs from 5 to 9.
  CSpwItem* item = MakeSpw("spr\\ABxC.spw", 10, {a, Animation("b", 5, 9)}, "a");
  Advance(item, 0);
  Advance(item, 66);
  // The second step ends "a": the end notification is sent, and nothing plays afterwards.
  Advance(item, 66);
  EXPECT_EQ(Seen(), "A ABxC a 001;");
  EXPECT_EQ(item->CurrentAnim(), nullptr);
  ASSERT_TRUE(item->PlayAnim("b", -1, true));
  Advance(item, 66);
  Advance(item, 66);
  EXPECT_EQ(item->CurrentAnim()->m_Frame, 5) << "the first step shows the start frame";
}

// Mouse.

TEST_F(SpwItemTest, BehaviourZeroClaimsTheHoverButNotThePress) {
  WriteFile("spr\\Bank.vyx", uitest::SpriteFile(2, 8, 8));
  NotifyScript();
  // Behaviours 0 and 2 in turn, each from the same state: no claim, the door zone hovered before,
  // and a fresh press over the sprite.
  for (std::int32_t behaviour : {0, 2}) {
    SpriteItemFixture f;
    f.m_Name = "bank";
    f.m_File = "spr\\Bank.vyx";
    f.m_Behaviour = behaviour;
    f.m_Animations = {Animation("a", 0, 1)};
    f.m_InitialAnimation = "a";
    CSpwItem* item = Make(f);
    ASSERT_NE(item, nullptr);
    m_Core->SetHoverClaim({});
    m_Core->SetPreviousHover("ZCNdoor");
    m_Core->SetCursorOverActiveItem(false);
    // Pressed now and up before, which makes a new press.
    CCoreTestPeer::SetLeftButtonStates(*m_Core, true, false);
    MousePosition = {4, 4};
    Advance(item, 0);
    EXPECT_EQ(m_Core->Input().GetHoverClaim(), "SPWbank");
    EXPECT_TRUE(m_Core->Input().CursorOverActiveItem());
    // Behaviour 2 takes the press; behaviour 0 leaves the button down.
    EXPECT_EQ(m_Core->Input().LeftButton(), behaviour == 0) << behaviour;
    // With behaviour 2 the click comes first, then the zone's leave and the sprite's enter; with
    // behaviour 0 no click is sent.
    EXPECT_EQ(Seen(),
              behaviour == 0 ? "Z door 0 0;S bank 1 0;" : "S bank 1 1;Z door 0 0;S bank 1 0;");
  }
}

TEST_F(SpwItemTest, SpritesSwitchedOffGiveOneLeave) {
  WriteFile("spr\\Bank.vyx", uitest::SpriteFile(2, 8, 8));
  NotifyScript();
  SpriteItemFixture f;
  f.m_Name = "bank";
  f.m_File = "spr\\Bank.vyx";
  f.m_Behaviour = 2;
  f.m_Animations = {Animation("a", 0, 1)};
  f.m_InitialAnimation = "a";
  CSpwItem* item = Make(f);
  // Sprites are switched off while this sprite is the one hovered.
  CSpwItem::SetSpritesEnabled(false);
  m_Core->SetPreviousHover("SPWbank");
  m_Core->SetHoverClaim({});
  MousePosition = {4, 4};
  Advance(item, 0);
  // Exactly one leave is sent, and the hover stays unclaimed.
  EXPECT_EQ(Seen(), "S bank 0 0;");
  EXPECT_TRUE(m_Core->Input().GetHoverClaim().empty());
  // The switch is static, so it is turned back on for the tests that follow.
  CSpwItem::SetSpritesEnabled(true);
}

// Every notification a sprite sends may reach a handler that deletes the sprite: the update
// ends there, touching nothing of the deleted item.
TEST_F(SpwItemTest, AHandlerMayDeleteTheSpriteThatCalledIt) {
  WriteFile("spr\\Bank.vyx", uitest::SpriteFile(2, 8, 8));
  HookScript();
  // A bank sprite playing "a", with the given behaviour.
  const auto bank = [this](std::int32_t behaviour) {
    SpriteItemFixture f;
    f.m_Name = "bank";
    f.m_File = "spr\\Bank.vyx";
    f.m_Behaviour = behaviour;
    f.m_Animations = {Animation("a", 0, 1)};
    f.m_InitialAnimation = "a";
    return Make(f);
  };
  const auto notifying = [this](bool loop) {
    // Either an endless loop that notifies on each round or a two-frame animation that notifies at
    // its end.
    auto a = loop ? Animation("a", 0, -1, 2, 3, -1) : Animation("a", 0, 1);
    (loop ? a.m_NotifyLoop : a.m_NotifyEnd) = 1;
    return MakeSpw("spr\\ABxC.spw", 10, {a}, "a");
  };
  const struct {
    const char* what;
    const char* kind;  // the handler that deletes
    std::function<CSpwItem*()> make;
    std::function<void()> mouse;
  } cases[] = {
      {"loop notification", "A", [&] { return notifying(true); }, [] {}},
      {"end notification", "A", [&] { return notifying(false); }, [] {}},
      {"enter", "S", [&] { return bank(0); },
       [this] {
         // No sprite was hovered before, so the sprite sends its enter.
         m_Core->SetPreviousHover({});
         MousePosition = {4, 4};
       }},
      {"click", "S", [&] { return bank(2); },
       [this] {
         // Hovered before and pressed now, which makes a click.
         m_Core->SetPreviousHover("SPWbank");
         CCoreTestPeer::SetLeftButtonStates(*m_Core, true, false);
         MousePosition = {4, 4};
       }},
      {"leave of the zone before", "Z", [&] { return bank(2); },
       [this] {
         // The door zone was hovered before, so it sends its leave.
         m_Core->SetPreviousHover("ZCNdoor");
         MousePosition = {4, 4};
       }},
      {"leave with the sprites switched off", "S", [&] { return bank(2); },
       [this] {
         // Sprites are switched off while hovered, which sends a leave.
         CSpwItem::SetSpritesEnabled(false);
         m_Core->SetPreviousHover("SPWbank");
         MousePosition = {4, 4};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CSpwItem* item = c.make();
    ASSERT_NE(item, nullptr);
    bool deleted = false;
    // Deletes the item only once, and only from the handler of this case's kind.
    m_Hook = [&](const std::string& kind) {
      if (kind != c.kind || deleted) return;
      Delete(item);
      deleted = true;
    };
    // The loop stops as soon as the item is gone, so a deleted item is never advanced again; each
    // case must reach its handler within eight updates.
    for (int frame = 0; frame < 8 && !deleted; ++frame) {
      // The claim is cleared before each update, so the sprite can claim the hover again.
      m_Core->SetHoverClaim({});
      c.mouse();
      Advance(item, 66);
    }
    EXPECT_TRUE(deleted);
    m_Hook = nullptr;
    // Reads out what the handlers wrote before the next case starts.
    Seen();
    CSpwItem::SetSpritesEnabled(true);
    // Releases the button while keeping its previous state.
    CCoreTestPeer::SetLeftButtonStates(*m_Core, false, m_Core->Input().PreviousLeftButton());
    MousePosition = {};
  }
}

}  // namespace
