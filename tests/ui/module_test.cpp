// The module base: its script under a handle with the module as owner, the screen size of its
// creation, the finished flag, and a teardown that releases the script once.
#include "ui/module.h"

#include <gtest/gtest.h>

#include "core/core_fixture.h"
#include "engine/core.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "support/core_test_peer.h"

namespace {

// A module that adds nothing; the base's own Init is kept.
class BareModule : public CModule {
 public:
  void Update(std::int32_t) override {}
  void Draw() override {}
  void RestoreDisplay() override {}
};

class ModuleTest : public coretest::CoreTest {
 protected:
  void TearDown() override {
    Host().Destroy();
    coretest::CoreTest::TearDown();
  }
  CScriptManager& Host() { return m_Core->Scripts(); }
};

TEST_F(ModuleTest, WithoutAScriptFileNothingReachesTheScriptHost) {
  // The host is not open: any call into it would log its refusal.
  BareModule module;
  ASSERT_TRUE(module.Create("Options", "", 0.0f));
  EXPECT_EQ(module.GetScriptId(), -1);
  EXPECT_EQ(module.GetName(), "Options");
  EXPECT_EQ(module.GetValue(), 0.0f);
  module.Destroy();
  module.Destroy();
  EXPECT_EQ(Log(), "");

  BareModule unnamed;
  ASSERT_TRUE(unnamed.Create(nullptr, nullptr, 3.0f));
  EXPECT_EQ(unnamed.GetScriptId(), -1);
  EXPECT_EQ(unnamed.GetScriptFile(), "");
  EXPECT_EQ(Log(), "");
}

// A module without sprites refuses the script functions' animations as the base answers them.
TEST_F(ModuleTest, AModuleWithoutSpritesRefusesTheirAnimations) {
  BareModule module;
  CModule& base = module;
  base.Reload();
  EXPECT_FALSE(base.PlayAnimSprite("hero", "walk", 0));
  EXPECT_EQ(base.StopAnimSprite("hero"), 0);
  EXPECT_FALSE(base.PauseAnimSprite("hero", true));
}

TEST_F(ModuleTest, TheScriptLoadsUnderANewHandleWithTheModuleAsOwner) {
  ASSERT_TRUE(Host().Create(nullptr));
  WriteData("Scp\\Page.scp", "PAGE = {}\nfunction PAGE.UnInitialize() end\n");
  const std::int32_t before = CScriptManager::NewHandle();
  BareModule module;
  ASSERT_TRUE(module.Create("Page", "Scp\\Page.scp", 7.0f)) << Log();
  EXPECT_EQ(module.GetScriptId(), before + 1);
  EXPECT_EQ(module.GetScriptFile(), "Scp\\Page.scp");
  const CScript* script = Host().FindScript(module.GetScriptId());
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->GetOwner(), &module);

  // Destroyed once: the second Destroy finds no manager to call.
  module.Destroy();
  EXPECT_EQ(Host().FindScript(before + 1), nullptr);
  ClearLog();
  module.Destroy();
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(module.GetScriptId(), before + 1);  // the number itself stays
}

TEST_F(ModuleTest, AScriptThatDoesNotLoadFailsTheCreation) {
  ASSERT_TRUE(Host().Create(nullptr));
  BareModule module;
  EXPECT_FALSE(module.Create("Page", "Scp\\Missing.scp", 1.0f));
  EXPECT_NE(Log(), "");  // the host says why; the module adds nothing
}

TEST_F(ModuleTest, TheScreenSizeIsTheCoresAtCreation) {
  BareModule module;
  EXPECT_EQ(module.GetScreenWidth(), 640);
  EXPECT_EQ(module.GetScreenHeight(), 480);
  EXPECT_EQ(module.GetValue(), 100.0f);
  CDisplayFacts facts = m_Core->Display();
  facts.m_ScreenWidth = 1024;
  facts.m_ScreenHeight = 768;
  CCoreTestPeer::SetDisplay(*m_Core, facts);
  ASSERT_TRUE(module.Create("Page", "", 1.0f));
  facts.m_ScreenWidth = 800;
  facts.m_ScreenHeight = 600;
  CCoreTestPeer::SetDisplay(*m_Core, facts);
  EXPECT_EQ(module.GetScreenWidth(), 1024);
  EXPECT_EQ(module.GetScreenHeight(), 768);
}

TEST_F(ModuleTest, ABasePageClosesAndDestroyClearsTheFinishedFlag) {
  BareModule module;
  EXPECT_FALSE(module.Init());
  EXPECT_EQ(module.GetSoundManager(), nullptr);
  EXPECT_FALSE(module.IsFinished());
  module.SetFinished();
  EXPECT_TRUE(module.IsFinished());
  module.Destroy();
  EXPECT_FALSE(module.IsFinished());
}

}  // namespace
