// The tests' own engine: it stands only over no engine and leaves none behind it, so that a later
// test that expects no engine, or makes its own, is not fooled by one left over.
#include "support/fake_engine.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>

namespace {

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
