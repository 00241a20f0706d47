// The tests' own engine: it stands only over no engine and leaves none behind it, so that a later
// test that expects no engine, or makes its own, is not fooled by one left over.
#include "support/fake_engine.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>
#include <type_traits>
#include <utility>

#include "engine/core.h"

namespace {

// What the layers below the engine may write: the display's facts not at all, the frame's input
// only through the calls it names; the buttons and the interaction switch are the engine's.
static_assert(std::is_same_v<decltype(std::declval<const CEngineInterface&>().Display()),
                             const CDisplayFacts&>);
// Any of the engine's own writes of the frame's input, as a caller holding `Input` could make it.
template <class Input>
constexpr bool WritesLikeTheEngine() {
  return requires(Input& input) { input.SetLeftButton(true); } ||
         requires(Input& input) { input.SetRightButton(true); } ||
         requires(Input& input) { input.SetPreviousLeftButton(true); } ||
         requires(Input& input) { input.SetPreviousRightButton(true); } ||
         requires(Input& input) { input.m_CursorVisibility.Set(true); };
}
static_assert(!WritesLikeTheEngine<CFrameInput>());
// Nor may whoever holds the engine object: the frame step and ShowCursor make them.
static_assert(!WritesLikeTheEngine<CCore>());
static_assert(WritesLikeTheEngine<testsupport::CTestFrameInput>());  // the check sees a write

// The frame's input is one record the layers read: none of the writes a lower layer makes is
// reached through it, only through the engine interface's call named for it.
static_assert(std::is_same_v<decltype(std::declval<CEngineInterface&>().Input()),
                             const CFrameInput&>);
template <class Input>
constexpr bool WritesLikeALayer() {
  return requires(Input& input) { input.ConsumeLeftPress(); } ||
         requires(Input& input) { input.SetHoverClaim(""); } ||
         requires(Input& input) { input.SetPreviousHover(""); } ||
         requires(Input& input) { input.CarryHoverClaim(); } ||
         requires(Input& input) { input.SetFocusReset(true); } ||
         requires(Input& input) { input.SetCursorOverActiveItem(true); } ||
         requires(Input& input) { input.SetCursorOverride(true); } ||
         requires(Input& input) { input.SetCursorOverrideSlot(3); } ||
         requires(Input& input) { input.ClearCursorHiddenOutsideDialogue(); };
}
static_assert(!WritesLikeALayer<CFrameInput>());
static_assert(!WritesLikeALayer<testsupport::CTestFrameInput>());
static_assert(WritesLikeALayer<CEngineInterface>());  // the check sees a write

// Installs an engine as the engine object does when it is made and installed.
class Installer : public testsupport::CFakeEngine {
 public:
  static void Install(CEngineInterface* engine) { InstallEngine(engine); }
};

TEST(FakeEngine, StandsOnlyOverNoEngineAndLeavesNone) {
  ASSERT_EQ(InstalledEngine(), nullptr);
  {
    testsupport::CFakeEngine engine;
    EXPECT_EQ(InstalledEngine(), &engine);
    EXPECT_EQ(&Engine().Files(), &engine.m_Files);
    EXPECT_EQ(Engine().Renderer(), nullptr);
    {
      std::optional<testsupport::CFakeEngine> second;
      EXPECT_NONFATAL_FAILURE(second.emplace(), "an engine is installed already");
      EXPECT_EQ(InstalledEngine(), &engine);
    }
    EXPECT_EQ(InstalledEngine(), &engine) << "a refused fake took the installed engine with it";
  }
  EXPECT_EQ(InstalledEngine(), nullptr);

  // An engine installed over the fake while it lives stays when the fake goes.
  std::optional<testsupport::CFakeEngine> first;
  first.emplace();
  Installer::Install(nullptr);
  testsupport::CFakeEngine second;
  first.reset();
  EXPECT_EQ(InstalledEngine(), &second);
}

}  // namespace
