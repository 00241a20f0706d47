#pragma once
// The built demo copied for a test of the game program, as the game ships it: a data file the test
// writes into it is listed in its install description too, as the demo's build lists its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/temp_dir.h"
#include "tools/install_writer.h"

namespace gametest {

// Writes `path` (below the data's common folder, with '/') into the demo copied to `dir`.
inline void WriteDemoData(const testsupport::TempDir& dir, const std::string& path,
                          const std::string& bytes) {
  dir.Write("data/CMN/CMN/" + path, bytes);
  std::string name = path;
  std::replace(name.begin(), name.end(), '/', '\\');
  std::string error;
  ASSERT_TRUE(AppendToInstallDescription(dir / "data/CMN/CMN/INS/Install.ins", {name}, &error))
      << error;
}

}  // namespace gametest
