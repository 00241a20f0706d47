// A line written to report.log against one write(2) of the same bytes on a descriptor kept open,
// the least an appending log can do: in blocks taken in turn, in the thread's processor time, so
// that the ratio is that of the work on a shared machine, not of the waits for a processor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "framework/log.h"
#include "scratch_folder.h"

namespace {

constexpr const char* kLine = "Erreur( CSoundManagerEx \\ CreateSound ) : Argument invalide !\n";

// Lines timed in a row, the log's and the write's in turn.
constexpr int kBlock = 64;
// The files are emptied now and then, so that a long run never nears the log's ceiling.
constexpr int kBlocksBetweenEmptyings = 64;

double ThreadNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// counters: x_write, a log line's time over one write's.
void BM_LogLine(benchmark::State& state) {
  const std::filesystem::path folder = NewScratchFolder("log");
  const std::filesystem::path path = folder / "report.log";
  const std::filesystem::path plain = folder / "plain.log";
  ResetLog();
  SetLogSwitch(true);
  OpenLog(path.c_str(), true, false);
  const int descriptor = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const std::size_t length = std::strlen(kLine);
  double logged = 0;
  double written = 0;
  int blocks = 0;
  for (auto _ : state) {
    double start = ThreadNanoseconds();
    for (int line = 0; line < kBlock; ++line) WriteLog("%s", kLine);
    logged += ThreadNanoseconds() - start;
    start = ThreadNanoseconds();
    for (int line = 0; line < kBlock; ++line) {
      benchmark::DoNotOptimize(::write(descriptor, kLine, length));
    }
    written += ThreadNanoseconds() - start;
    if (++blocks == kBlocksBetweenEmptyings) {
      std::filesystem::resize_file(path, 0);
      std::filesystem::resize_file(plain, 0);
      blocks = 0;
    }
  }
  state.counters["x_write"] = written > 0 ? logged / written : 0;
  state.counters["line_ns"] = logged / double(state.iterations()) / kBlock;
  state.counters["write_ns"] = written / double(state.iterations()) / kBlock;
  ::close(descriptor);
  SetLogSwitch(false);
  ResetLog();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LogLine)->Unit(benchmark::kMicrosecond);

}  // namespace
