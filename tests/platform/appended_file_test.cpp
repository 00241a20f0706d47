#include "platform/files/appended_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "support/child_processes.h"
#include "support/temp_dir.h"

namespace {

// Whether another writer keeps the file is what the system keeps for the writers alive: one of
// this process or another keeps it while it has the file open, and none once it has closed it,
// ended or died (killed at once, it had no time to say it goes).
TEST(AppendedFileTest, AnotherWriterKeepsTheFileWhileItHasItOpen) {
  testsupport::TempDir dir;
  const std::string path = (dir / "report.log").string();
  const auto keep = [&](platform::AppendedFile& file) {
    file.Name(path);
    return file.Size().has_value();
  };
  // Another process that keeps the file from its start and runs `step` when asked.
  const auto keepInChild = [&](testsupport::SteppedChild& child, std::function<void()> step) {
    return child.Start(
        [&] {
          static platform::AppendedFile held;
          keep(held);
        },
        step);
  };
  const struct {
    const char* what;
    // Puts the other writer in place; false when it could not.
    std::function<bool(platform::AppendedFile&, testsupport::SteppedChild&)> other;
    bool kept;
  } cases[] = {
      {"no other writer", [](auto&, auto&) { return true; }, false},
      {"another of this process", [&](auto& other, auto&) { return keep(other); }, true},
      {"another of this process, closed",
       [&](auto& other, auto&) {
         const bool kept = keep(other);
         other.Close();
         return kept;
       },
       false},
      {"another process that runs", [&](auto&, auto& child) { return keepInChild(child, [] {}); },
       true},
      {"another process that ended",
       [&](auto&, auto& child) { return keepInChild(child, [] {}) && child.End(); }, false},
      {"another process that died",
       [&](auto&, auto& child) {
         return keepInChild(child, [] { ::raise(SIGKILL); }) && !child.End();
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::AppendedFile other;
    testsupport::SteppedChild child;
    ASSERT_TRUE(c.other(other, child));
    platform::AppendedFile file;
    ASSERT_TRUE(keep(file));
    EXPECT_EQ(file.KeptElsewhere(), c.kept);
    // Its own keeping never counts.
    file.Close();
    ASSERT_TRUE(keep(file));
    EXPECT_EQ(file.KeptElsewhere(), c.kept);
  }
}

}  // namespace
