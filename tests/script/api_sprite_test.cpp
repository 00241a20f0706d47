// The script functions for sprites that need no scene: the frame animation of 2D sprite items
// found by name, the frame rate of new sprite items, the behaviour functions without a place,
// the nil paths of the animation functions, and the functions without effect.
#include <memory>
#include <string>

#include "api_fixture.h"
#include "ui/vyx_item.h"
#include "world/spw_item.h"

namespace {

// Fixture over scripttest::ApiTest whose helpers put items into m_Core under a name, so that the
// script functions under test can find them by that name.
class SpriteApiTest : public scripttest::ApiTest {
 protected:
  // A registered 2D sprite item of `frames` frames.
  CVyxItem* RegisterVyx(const char* name, std::int32_t frames) {
    // The raw pointer is returned so that a test can read the item's fields after the scripts ran,
    // as the first test does with m_CurrentFrame.
    auto* item = new CVyxItem();
    item->Init(name, 0, 0, 0, 0);
    // Set after Init, so the count is what GetAnimNbFrames answers: 4 for "gem", with valid
    // positions 0 to 3.
    item->m_FrameCount = frames;
    m_Core->RegisterItem(item);
    return item;
  }
  // A registered item of another class under that name.
  void RegisterOther(const char* name) {
    // An item of another class under a name lets the tests check that the frame functions answer
    // -1 for it, as they do for a name that is not registered.
    auto* item = new CSpwItem();
    item->Init(name, 0, 0, 0, 0);
    m_Core->RegisterItem(item);
  }
};

// The cases run in order and each reads what the one before it left. AnimPos('gem', 3) sets frame
// 3. Positions 4 and -1 fall outside 0..3: AnimPos still answers 0, but GetAnimPos keeps answering
// 3.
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
  for (const Case& c : cases) EXPECT_EQ(Answer(c.chunk), c.answer) << c.chunk;
  // AnimSprite('gem', 0) answered 0 but left the frame as the last valid AnimPos set it.
  EXPECT_EQ(item->m_CurrentFrame, 3);
}

TEST_F(SpriteApiTest, SpwFrameRateTakesTheLowByteAndRefusesUnusableRates) {
  // The frame rate is static and outlives the test, so the test starts from a known 15 and
  // restores it at the end.
  ASSERT_TRUE(CSpwItem::SetFPS(15));
  EXPECT_EQ(Run("SetSpwFPS(30)"), 0);
  EXPECT_EQ(CSpwItem::GetFPS(), 30);
  // 256 + 25 = 281, whose low byte is 25.
  EXPECT_EQ(Run("SetSpwFPS(256 + 25)"), 0);
  EXPECT_EQ(CSpwItem::GetFPS(), 25);
  // Rates 0, 128, 256 (low byte 0) and -1 leave 25 in place, though the chunk itself still runs
  // without error.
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
  for (const Case& c : cases) {
    // Cleared for each case, so that the find below sees only the log of this chunk.
    ClearLog();
    EXPECT_EQ(Answer(c.chunk), c.answer) << c.chunk;
    // Cases with a null line check only the answer, not the log.
    if (c.line != nullptr) EXPECT_NE(Log().find(c.line), std::string::npos) << Log();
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
  for (const Case& c : cases) EXPECT_EQ(Answer(c.chunk), c.answer) << c.chunk;
  // With both of its arguments this function answered nil above; with one missing, the chunk
  // fails.
  EXPECT_NE(Run("ComputePathNextPosition3D('hero')"), 0) << "a missing argument is an error";
}

}  // namespace
