#pragma once
// Each reader's target states its own limits, for CI's short pass as for a long run:
//  - the longest input, given to libFuzzer as -max_len unless the command line names one: long
//    enough that counts which scale with the file (records, pixels, samples) can reach far;
//  - the largest single allocation one input may cause, and the most heap it may hold at once
//    (the bytes its live allocations add up to), each a multiple of the input's size plus a fixed
//    floor. A reader that sizes a block from a header that the rest of its file does not back is
//    then a finding at any size, not only past the process's memory cap, which a short input
//    never reaches; and so is one that keeps many blocks each within the first bound (a record
//    per small field, a copy per record). The heap is measured, not the bytes allocated over the
//    run, so that a target may read its input several times over.
// The bounds hold while a CBoundedRun lives, on every thread (a movie's decoder allocates on its
// own); what a target sets up once before it is not counted, and what the run frees of it counts
// against the run's own.
//
// QZR_FUZZ_LIMITS(.maxLength = ..., .largest = {per input byte, floor}, .live = {...}) states a
// target's limits and makes its LLVMFuzzerInitialize; the target's runs name them kLimits.
#include <sanitizer/allocator_interface.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/retire.h"

namespace fuzz {

struct Bound {
  std::uint64_t perInputByte;
  std::uint64_t floor;
  std::uint64_t For(std::size_t inputSize) const { return perInputByte * inputSize + floor; }
};

struct Limits {
  std::size_t maxLength;
  Bound largest;  // one allocation
  Bound live;     // the run's live allocations, added up
};

namespace detail {

inline std::atomic<std::uint64_t> g_Largest{0};  // 0: no run
inline std::atomic<std::int64_t> g_LiveBound{0};
inline std::atomic<std::int64_t> g_Live{0};
inline std::atomic<std::int64_t> g_Peak{0};
inline std::atomic<std::uint64_t> g_InputSize{0};

// Inside the allocator: nothing here may allocate.
inline void WriteText(const char* text) { (void)!write(2, text, std::strlen(text)); }

inline void WriteNumber(std::uint64_t value) {
  char digits[24];
  std::size_t at = sizeof digits;
  do {
    digits[--at] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  (void)!write(2, digits + at, sizeof digits - at);
}

[[noreturn]] inline void Exceeded(const char* what, std::uint64_t size, std::uint64_t bound) {
  g_Largest = 0;
  g_LiveBound = 0;
  WriteText("\n==ALLOCATION BOUND== ");
  WriteText(what);
  WriteNumber(size);
  WriteText(" bytes, over the target's bound of ");
  WriteNumber(bound);
  WriteText(" for this input of ");
  WriteNumber(g_InputSize.load(std::memory_order_relaxed));
  WriteText(" bytes\n");
  std::abort();  // libFuzzer keeps the input and shows where it came from
}

inline void OnAllocation(const volatile void*, std::size_t size) {
  const std::uint64_t largest = g_Largest.load(std::memory_order_relaxed);
  if (largest == 0) return;
  if (size > largest) Exceeded("one allocation of ", size, largest);
  const auto bytes = static_cast<std::int64_t>(size);
  const std::int64_t live = g_Live.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  std::int64_t peak = g_Peak.load(std::memory_order_relaxed);
  while (live > peak && !g_Peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  const std::int64_t bound = g_LiveBound.load(std::memory_order_relaxed);
  if (bound != 0 && live > bound) {
    Exceeded("live allocations adding up to ", std::uint64_t(live), std::uint64_t(bound));
  }
}

inline void OnFree(const volatile void* pointer) {
  if (g_Largest.load(std::memory_order_relaxed) == 0) return;
  const void* block = const_cast<const void*>(pointer);
  if (block == nullptr || __sanitizer_get_ownership(block) == 0) return;
  g_Live.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(block)),
                   std::memory_order_relaxed);
}

}  // namespace detail

// For the target's LLVMFuzzerInitialize, which libFuzzer calls before it reads its options.
inline int UseLimits(const Limits& limits, int* argc, char*** argv) {
  static std::vector<char*> arguments;
  static std::string maxLength = "-max_len=" + std::to_string(limits.maxLength);
  arguments.assign(*argv, *argv + *argc);
  bool given = false;
  for (const char* argument : arguments) {
    given = given || std::strncmp(argument, "-max_len=", 9) == 0;
  }
  if (!given) arguments.push_back(maxLength.data());
  arguments.push_back(nullptr);
  *argc = static_cast<int>(arguments.size()) - 1;
  *argv = arguments.data();
  __sanitizer_install_malloc_and_free_hooks(&detail::OnAllocation, &detail::OnFree);
  return 0;
}

class CBoundedRun {
 public:
  CBoundedRun(const Limits& limits, std::size_t inputSize) {
    detail::g_InputSize = inputSize;
    detail::g_Live = 0;
    detail::g_Peak = 0;
    detail::g_LiveBound = static_cast<std::int64_t>(limits.live.For(inputSize));
    detail::g_Largest = limits.largest.For(inputSize);
  }
  ~CBoundedRun() {
    detail::g_Largest = 0;
    detail::g_LiveBound = 0;
    // The end of an input is the safe point where the game frees what it retired: kept longer,
    // the objects of every input pile up, and the list of them grows into a later input's heap.
    FreeRetired();
    // FUZZ_COST=1 shows what each input held at most, to set a target's bounds by.
    static const bool show = std::getenv("FUZZ_COST") != nullptr;
    if (show) {
      detail::WriteText("cost: input ");
      detail::WriteNumber(detail::g_InputSize);
      detail::WriteText(" bytes, heap ");
      detail::WriteNumber(std::uint64_t(std::max<std::int64_t>(detail::g_Peak, 0)));
      detail::WriteText(" bytes at most\n");
    }
  }
  CBoundedRun(const CBoundedRun&) = delete;
  CBoundedRun& operator=(const CBoundedRun&) = delete;
};

}  // namespace fuzz

#define QZR_FUZZ_LIMITS(...)                                     \
  namespace {                                                    \
  constexpr fuzz::Limits kLimits{__VA_ARGS__};                   \
  }                                                              \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { \
    return fuzz::UseLimits(kLimits, argc, argv);                 \
  }
