// A line written to report.log against one write(2) of the same bytes on a descriptor kept open,
// the least an appending log can do: in blocks taken in turn, in the thread's processor time, so
// that the ratio is that of the work on a shared machine, not of the waits for a processor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "framework/log.h"
#include "scratch_folder.h"

namespace {

constexpr const char* kLine = "Erreur( CSoundManagerEx \\ CreateSound ) : Argument invalide !\n";

// Lines timed in a row, the log's and the write's in turn.
constexpr int kBlock = 64;
// The files are emptied now and then, so that a long run never nears the log's ceiling.
constexpr int kBlocksBetweenEmptyings = 64;
constexpr std::uintmax_t kCeiling = std::uintmax_t{64} << 20;

double ThreadNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Lines of the log and writes in blocks taken in turn; `start` runs once the log is open. With
// `beforeLine`, run before each log line and each write, each line and write is timed alone.
// counters: x_write, a log line's time over one write's.
using Step = std::function<void(const std::filesystem::path&)>;
void TimeLines(benchmark::State& state, const Step& start, const Step& beforeLine) {
  const std::filesystem::path folder = NewScratchFolder("log");
  const std::filesystem::path path = folder / "report.log";
  const std::filesystem::path plain = folder / "plain.log";
  ResetLog();
  SetLogSwitch(true);
  OpenLog(folder.c_str(), true, false);
  if (start) start(path);
  const int descriptor = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const std::size_t length = std::strlen(kLine);
  double logged = 0;
  double written = 0;
  int blocks = 0;
  const auto time = [&](double& total, const std::filesystem::path& file, const auto& step) {
    if (!beforeLine) {
      const double begin = ThreadNanoseconds();
      for (int line = 0; line < kBlock; ++line) step();
      total += ThreadNanoseconds() - begin;
      return;
    }
    for (int line = 0; line < kBlock; ++line) {
      beforeLine(file);
      const double begin = ThreadNanoseconds();
      step();
      total += ThreadNanoseconds() - begin;
    }
  };
  for (auto _ : state) {
    time(logged, path, [] { WriteLog("%s", kLine); });
    time(written, plain, [&] { benchmark::DoNotOptimize(::write(descriptor, kLine, length)); });
    if (++blocks == kBlocksBetweenEmptyings) {
      if (std::filesystem::file_size(path) < kCeiling) std::filesystem::resize_file(path, 0);
      static_cast<void>(::ftruncate(descriptor, 0));  // the file kept, wherever its name went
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

// The line every game writes.
void BM_LogLine(benchmark::State& state) { TimeLines(state, nullptr, nullptr); }
BENCHMARK(BM_LogLine)->Unit(benchmark::kMicrosecond);

// A line the full file refuses.
void BM_LogLineRefused(benchmark::State& state) {
  TimeLines(
      state,
      [](const std::filesystem::path& path) { std::filesystem::resize_file(path, kCeiling); },
      nullptr);
}
BENCHMARK(BM_LogLineRefused)->Unit(benchmark::kMicrosecond);

// The first line after another file was renamed over the log, against a write after the same.
void BM_LogLineAfterTheFileIsReplaced(benchmark::State& state) {
  TimeLines(state, nullptr, [](const std::filesystem::path& path) {
    const std::filesystem::path other = path.string() + ".new";
    ::close(::open(other.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    std::filesystem::rename(other, path);
  });
}
BENCHMARK(BM_LogLineAfterTheFileIsReplaced)->Unit(benchmark::kMicrosecond);

// The first line after the log was moved away (a rotation), which makes the file at the name,
// against a write after the same.
void BM_LogLineAfterTheFileIsMovedAway(benchmark::State& state) {
  TimeLines(state, nullptr, [](const std::filesystem::path& path) {
    std::error_code gone;  // the write's file went at the first move: its descriptor stays
    std::filesystem::rename(path, path.string() + ".1", gone);
  });
}
BENCHMARK(BM_LogLineAfterTheFileIsMovedAway)->Unit(benchmark::kMicrosecond);

}  // namespace
