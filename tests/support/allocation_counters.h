#pragma once
// The counters of the counting allocation operators (count_allocations.h, which one file of a
// test program includes); any file of that program may include this one to read them.
#include <atomic>
#include <cstddef>
#include <cstdint>

// Counts the allocations of this program while a test asks for it.
inline std::atomic<bool> g_CountAllocations{false};
inline std::atomic<long> g_Allocations{0};
inline std::atomic<std::uint64_t> g_AllocatedBytes{0};
// The largest single allocation made while counting.
inline std::atomic<std::size_t> g_LargestAllocation{0};
// The bytes held by allocations made while counting, and the most they held at once.
inline std::atomic<std::int64_t> g_LiveBytes{0};
inline std::atomic<std::int64_t> g_PeakLiveBytes{0};
inline void AddLiveBytes(std::size_t size) {
  const std::int64_t live = g_LiveBytes += static_cast<std::int64_t>(size);
  std::int64_t peak = g_PeakLiveBytes.load(std::memory_order_relaxed);
  while (live > peak && !g_PeakLiveBytes.compare_exchange_weak(peak, live)) {
  }
}
// The calling thread's next allocations that fail, as on an exhausted heap.
inline thread_local int g_FailAllocations = 0;

// The largest single allocation that `run` makes.
template <class Run>
std::size_t LargestAllocation(Run run) {
  g_LargestAllocation = 0;
  g_CountAllocations = true;
  run();
  g_CountAllocations = false;
  return g_LargestAllocation;
}

// The bytes allocated over the whole life of one of these: what an operation costs in total,
// however many allocations it takes.
class CountedBytes {
 public:
  CountedBytes() {
    g_AllocatedBytes = 0;
    g_CountAllocations = true;
  }
  ~CountedBytes() { g_CountAllocations = false; }
  CountedBytes(const CountedBytes&) = delete;
  CountedBytes& operator=(const CountedBytes&) = delete;
  std::uint64_t Bytes() const { return g_AllocatedBytes.load(); }
};

// The most heap that `run` holds at once: what its allocations add up to at their peak. Blocks
// freed during the run that it did not allocate would lower the count: `run` should own what it
// frees.
template <class Run>
std::uint64_t PeakHeap(Run run) {
  g_LiveBytes = 0;
  g_PeakLiveBytes = 0;
  g_CountAllocations = true;
  run();
  g_CountAllocations = false;
  return static_cast<std::uint64_t>(g_PeakLiveBytes.load());
}
