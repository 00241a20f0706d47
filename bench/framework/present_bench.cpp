// Presenting a 1024 x 768 frame through the display window on SDL's offscreen driver, in 16 and
// 32 bits, against memcpy of the frame; and what the input task allocates once it runs steadily
// (every allocation of the program and of SDL is counted).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "baseline.h"
#include "framework/directdraw_window.h"
#include "framework/directx_layer.h"
#include "framework/input.h"
#include "platform/input/event_injection.h"

// The replaced operator new below hands out malloc memory, which its delete frees; GCC cannot see
// that they pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<long> g_Allocations{0};

void* CountedMalloc(std::size_t size) {
  ++g_Allocations;
  return std::malloc(size);
}
void* CountedCalloc(std::size_t count, std::size_t size) {
  ++g_Allocations;
  return std::calloc(count, size);
}
void* CountedRealloc(void* memory, std::size_t size) {
  ++g_Allocations;
  return std::realloc(memory, size);
}

// Before SDL or any test object starts: the offscreen driver and counted SDL allocations.
const bool kReady = [] {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  SDL_SetMemoryFunctions(CountedMalloc, CountedCalloc, CountedRealloc, std::free);
  return true;
}();

constexpr std::int32_t kWidth = 1024;
constexpr std::int32_t kHeight = 768;
const std::uint32_t kFormats[] = {kPixelFormatR5G6B5, kPixelFormatX8R8G8B8};

// The one display window, opened windowed in the format asked (kept for the whole run).
CDirectDrawWindow* OpenWindow(const CPixelFormat& format) {
  static CDirectDrawWindow* window = new CDirectDrawWindow;
  if (BackBuffer.m_Pitch != 0 && BackBuffer.m_Format == format) return window;
  try {
    CDirectDraw::Driver(*CDirectDraw::DriverBegin());
    window->Open(kWidth, kHeight, format, 0, CPixelFormat(), "present bench");
  } catch (const std::exception&) {
    return nullptr;
  }
  return BackBuffer.m_Pitch != 0 ? window : nullptr;
}

std::size_t FrameBytes(const CPixelFormat& format) {
  return std::size_t(kWidth) * kHeight * (format.m_BitsPerPixel / 8);
}

// The thread's processor time in nanoseconds: on a shared machine the ratios stay those of the
// work, not of the waits for a processor.
double ThreadNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Nanoseconds of one memcpy of the frame, measured here so the ratio uses the same machine state.
double MemcpyNanoseconds(std::size_t bytes) {
  std::vector<std::uint8_t> from(bytes, 1), to(bytes);
  constexpr int kRounds = 200;
  const double start = ThreadNanoseconds();
  for (int i = 0; i < kRounds; ++i) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  return (ThreadNanoseconds() - start) / kRounds;
}

void BM_PresentFrame(benchmark::State& state) {
  const CPixelFormat format(kFormats[state.range(0)]);
  CDirectDrawWindow* window = OpenWindow(format);
  if (window == nullptr) {
    state.SkipWithError("no display window");
    return;
  }
  BackBuffer.ClearRect(CPixelRect(0, 0, kWidth / 2 - 1, kHeight - 1), 0x3366cc);
  BackBuffer.ClearRect(CPixelRect(kWidth / 2, 0, kWidth - 1, kHeight - 1), 0xcc9933);
  const double reference = MemcpyNanoseconds(FrameBytes(format));
  const double start = ThreadNanoseconds();
  for (auto _ : state) window->Flip();
  const double spent = ThreadNanoseconds() - start;
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(FrameBytes(format)));
  state.counters["x_memcpy"] = spent / double(state.iterations()) / reference;
  state.SetLabel(format.GetDescription());
}
BENCHMARK(BM_PresentFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrame(benchmark::State& state) {
  const CPixelFormat format(kFormats[state.range(0)]);
  CopyBytes(state, FrameBytes(format));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(FrameBytes(format)));
  state.SetLabel(format.GetDescription());
}
BENCHMARK(BM_MemcpyFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// range(0): 0 nothing happens, 1 a key press and release and a mouse movement every tick.
void BM_InputTask(benchmark::State& state) {
  if (OpenWindow(CPixelFormat(kPixelFormatR5G6B5)) == nullptr) {
    state.SkipWithError("no display window");
    return;
  }
  const bool events = state.range(0) != 0;
  const auto inject = [events] {
    if (!events) return;
    platform::InjectKey(4, true);
    platform::InjectKey(4, false);
    platform::InjectMouseMotion(1, -1);
  };
  for (int i = 0; i < 100; ++i) {  // the queues reach their working size
    inject();
    DXDispatch(nullptr);
  }
  long allocations = 0;
  for (auto _ : state) {
    inject();
    const long before = g_Allocations.load();
    DXDispatch(nullptr);
    allocations += g_Allocations.load() - before;
  }
  state.counters["allocations_per_tick"] =
      benchmark::Counter(double(allocations) / double(state.iterations()));
  state.SetLabel(events ? "keys and mouse every tick" : "idle");
}
BENCHMARK(BM_InputTask)->Arg(0)->Arg(1);

}  // namespace

// Every allocation of the program goes through here, so the input task's can be counted.
void* operator new(std::size_t size) {
  ++g_Allocations;
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
