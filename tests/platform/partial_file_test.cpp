#include "platform/files/partial_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "support/child_processes.h"
#include "support/network_file_lock.h"
#include "support/temp_dir.h"

namespace {

using platform::PartialFile;
using testsupport::FolderNames;
using testsupport::ReadFile;

// A writer's text: its mark repeated, long enough to take several writes.
std::string Repeated(const std::string& mark) {
  std::string text;
  while (text.size() < 48 * 1024) text += mark;
  return text;
}

std::string WriterText(int writer, int round) {
  return Repeated("<" + std::to_string(writer) + "." + std::to_string(round) + ">");
}

bool IsOneWritersText(const std::string& text) {
  const std::size_t end = text.find('>');
  return end != std::string::npos && text == Repeated(text.substr(0, end + 1));
}

bool WriteInPieces(int writer, int round, const std::filesystem::path& target) {
  const std::string text = WriterText(writer, round);
  PartialFile file;
  if (!file.Create(target, ".new")) return false;
  for (std::size_t at = 0; at < text.size(); at += 4096) {
    const std::size_t n = std::min<std::size_t>(4096, text.size() - at);
    if (std::fwrite(text.data() + at, 1, n, file.File()) != n) return false;
  }
  return file.Commit();
}

// Writers of one target at once, threads and processes: every commit answers true, the target
// is at any time the whole text of one of them, and no partial file is left behind.
TEST(PartialFileTest, ManyWritersOfOneTargetLeaveOneWritersWholeFile) {
  testsupport::TempDir dir;
  const std::filesystem::path target = dir.Write("Save.001", WriterText(99, 0));
  constexpr int kWriters = 8;
  constexpr int kRounds = 12;

  std::atomic<int> failed{0};
  std::atomic<bool> writing{true};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (writing) {
      if (!IsOneWritersText(ReadFile(target))) ++torn;
    }
  });
  std::vector<std::thread> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    writers.emplace_back([&, writer] {
      for (int round = 0; round < kRounds; ++round) {
        if (!WriteInPieces(writer, round, target)) ++failed;
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  writing = false;
  reader.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_TRUE(IsOneWritersText(ReadFile(target)));

  EXPECT_TRUE(testsupport::RunInChildren(kWriters, [&](int writer) {
    for (int round = 0; round < kRounds; ++round) {
      if (!WriteInPieces(writer, round, target) || !IsOneWritersText(ReadFile(target))) {
        return false;
      }
    }
    return true;
  }));
  EXPECT_TRUE(IsOneWritersText(ReadFile(target)));
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"Save.001"});
}

// A cleaner removes the partial files of writers that died (and links of such names, which no
// writer makes), never one that a writer, in this process or another, still holds.
TEST(PartialFileTest, RemoveLeftoversClearsOnlyFilesNoWriterHolds) {
  testsupport::TempDir dir;
  const std::filesystem::path target = dir / "Save.002";
  const std::filesystem::path victim = dir.Write("victim.txt", "untouched");
  dir.Write("Save.000", "a save");
  dir.Write("Save.003.new", "the partial file of a write cut off");
  dir.Write("Other.004.new", "not a save's");
  std::filesystem::create_symlink(victim, dir / "Save.005.1-2.new");

  // A writer that died before its commit: its lock went with it, its file stayed.
  ASSERT_TRUE(testsupport::RunInChildren(1, [&](int) {
    auto* file = new PartialFile;  // never ended: the process dies holding it
    return file->Create(dir / "Save.001", ".new") && std::fputs("cut", file->File()) >= 0 &&
           std::fflush(file->File()) == 0;
  }));

  // A writer of another process that still writes, and one of this process.
  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    PartialFile file;
    char go = 0;
    const bool made =
        file.Create(dir / "Save.006", ".new") && std::fputs("the other game's", file.File()) >= 0;
    const char ready = made ? 1 : 0;
    const bool ok = ::write(fromChild[1], &ready, 1) == 1 && ::read(toChild[0], &go, 1) == 1 &&
                    made && file.Commit();
    ::_exit(ok ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  char ready = 0;
  ASSERT_EQ(::read(fromChild[0], &ready, 1), 1);
  ASSERT_EQ(ready, 1);
  PartialFile ours;
  ASSERT_TRUE(ours.Create(target, ".new"));
  std::fputs("this game's", ours.File());

  platform::RemoveLeftovers(dir.path(), "Save", ".new");
  const std::vector<std::string> names = FolderNames(dir.path());
  const auto partials = std::count_if(names.begin(), names.end(), [](const std::string& name) {
    return name.starts_with("Save") && name.ends_with(".new");
  });
  EXPECT_EQ(partials, 2) << ::testing::PrintToString(names);  // the two live writers'
  EXPECT_TRUE(std::filesystem::exists(ours.Path()));
  EXPECT_TRUE(std::filesystem::exists(dir / "Other.004.new"));
  EXPECT_EQ(ReadFile(victim), "untouched");

  const char go = 1;
  ASSERT_EQ(::write(toChild[1], &go, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(ours.Commit());
  EXPECT_EQ(ReadFile(target), "this game's");
  EXPECT_EQ(ReadFile(dir / "Save.006"), "the other game's");
  EXPECT_EQ(FolderNames(dir.path()),
            (std::vector<std::string>{"Other.004.new", "Save.000", "Save.002", "Save.006",
                                      "victim.txt"}));
  for (int end : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(end);
}

// On a network file system an exclusive whole-file lock needs a descriptor open for writing: a
// writer still makes and holds its file there, and a cleaner still clears a dead writer's.
TEST(PartialFileTest, LocksThatNeedADescriptorOpenForWritingStillKeepAndClear) {
  testsupport::TempDir dir;
  dir.Write("Save.001.1-000000000001.new", "the partial file of a write cut off");
  const testsupport::NetworkFileSystemLocks network;
  PartialFile ours;
  ASSERT_TRUE(ours.Create(dir / "Save.002", ".new"));
  platform::RemoveLeftovers(dir.path(), "Save", ".new");
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{ours.Path().filename().string()});
  std::fputs("this game's", ours.File());
  EXPECT_TRUE(ours.Commit());
  EXPECT_EQ(ReadFile(dir / "Save.002"), "this game's");
}

// A file that must be new takes the first free name: a taken one answers EEXIST and keeps the
// written file for the next name; nothing is replaced.
TEST(PartialFileTest, CommitNewNeverReplacesAFile) {
  testsupport::TempDir dir;
  dir.Write("doc-001.pdf", "first");
  PartialFile file;
  ASSERT_TRUE(file.Create(dir / "doc.pdf", ".part"));
  std::fputs("second", file.File());
  errno = 0;
  EXPECT_FALSE(file.CommitNew(dir / "doc-001.pdf"));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_TRUE(file.CommitNew(dir / "doc-002.pdf"));
  EXPECT_EQ(ReadFile(dir / "doc-001.pdf"), "first");
  EXPECT_EQ(ReadFile(dir / "doc-002.pdf"), "second");
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"doc-001.pdf", "doc-002.pdf"}));
}

}  // namespace
