// After each test, what it retired is freed, as the end of a frame frees it in the game: a
// retired object never outlives the test that retired it, nor runs into the next one's systems.
#include <gtest/gtest.h>

#include "framework/retire.h"

namespace {

class FreeRetiredAfterEachTest : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override { FreeRetired(); }
};

const bool kInstalled = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new FreeRetiredAfterEachTest);
  return true;
}();

}  // namespace
