#pragma once
// The counters of the counting allocation operators. One file of a test program defines the
// operators (count_allocations.h); any other file of that program reads the counters here.
#include <atomic>
#include <cstdint>

// Counted while a test asks for it.
inline std::atomic<bool> g_CountAllocations{false};
inline std::atomic<long> g_Allocations{0};
inline std::atomic<std::uint64_t> g_AllocatedBytes{0};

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
