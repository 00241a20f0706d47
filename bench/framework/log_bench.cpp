// A line written to report.log, against the same line appended by opening, writing and closing
// the file, which is what a log that keeps no rule of its own does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "framework/log.h"
#include "scratch_folder.h"

namespace {

constexpr const char* kLine = "Erreur( CSoundManagerEx \\ CreateSound ) : Argument invalide !\n";

// The file is emptied now and then, so that a long run never nears the log's ceiling.
constexpr int kLinesBetweenEmptyings = 4096;

void BM_LogLine(benchmark::State& state) {
  const std::filesystem::path folder = NewScratchFolder("log");
  const std::filesystem::path path = folder / "report.log";
  ResetLog();
  SetLogSwitch(true);
  OpenLog(path.c_str(), true, false);
  int lines = 0;
  for (auto _ : state) {
    WriteLog("%s", kLine);
    if (++lines == kLinesBetweenEmptyings) {
      std::filesystem::resize_file(path, 0);
      lines = 0;
    }
  }
  SetLogSwitch(false);
  ResetLog();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LogLine);

void BM_AppendLineReference(benchmark::State& state) {
  const std::filesystem::path folder = NewScratchFolder("log");
  const std::filesystem::path path = folder / "report.log";
  int lines = 0;
  for (auto _ : state) {
    if (std::FILE* file = std::fopen(path.c_str(), "a")) {
      std::fputs(kLine, file);
      std::fclose(file);
    }
    if (++lines == kLinesBetweenEmptyings) {
      std::filesystem::resize_file(path, 0);
      lines = 0;
    }
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AppendLineReference);

}  // namespace
