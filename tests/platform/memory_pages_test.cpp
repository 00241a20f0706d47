// Aligned runs of pages from the system: each is aligned to its size, zeroed, writable to its
// last byte and apart from the others, many taken in turn.
#include "platform/system/memory_pages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(MemoryPages, RunsAreAlignedZeroedAndApart) {
  for (const std::size_t bytes : {std::size_t{4096}, std::size_t{32768}, std::size_t{1} << 21}) {
    SCOPED_TRACE(bytes);
    std::vector<unsigned char*> runs;
    for (int i = 0; i < 16; ++i) {
      auto* run = static_cast<unsigned char*>(platform::MapAlignedPages(bytes));
      ASSERT_NE(run, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(run) % bytes, 0u);
      EXPECT_EQ(run[0], 0);
      EXPECT_EQ(run[bytes - 1], 0);
      std::memset(run, i + 1, bytes);
      runs.push_back(run);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i][0], i + 1);
      EXPECT_EQ(runs[i][bytes - 1], i + 1);
      platform::UnmapPages(runs[i], bytes);
    }
  }
  EXPECT_EQ(platform::MapAlignedPages(0), nullptr);
}

}  // namespace
