#pragma once
// Each reader's target states its own limits, for CI's short pass as for a long run:
//  - the longest input, given to libFuzzer as -max_len unless the command line names one: long
//    enough that counts which scale with the file (records, pixels, samples) can reach far;
//  - the largest single allocation one input may cause, as a multiple of the input's size plus a
//    fixed floor. A reader that sizes a block from a header that the rest of its file does not
//    back is then a finding at any size, not only past the process's memory cap, which a short
//    input never reaches.
// The bound holds while a CBoundedRun lives, on every thread (a movie's decoder allocates on its
// own); what a target sets up once before it is not counted.
#include <sanitizer/allocator_interface.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace fuzz {

struct Limits {
  std::size_t maxLength;
  std::uint64_t perInputByte;
  std::uint64_t floor;
};

namespace detail {

inline std::atomic<std::uint64_t> g_Largest{0};  // 0: no run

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

inline void OnAllocation(const volatile void*, std::size_t size) {
  const std::uint64_t largest = g_Largest.load(std::memory_order_relaxed);
  if (largest == 0 || size <= largest) return;
  g_Largest = 0;
  WriteText("\n==ALLOCATION BOUND== one allocation of ");
  WriteNumber(size);
  WriteText(" bytes, over the target's bound of ");
  WriteNumber(largest);
  WriteText(" for this input\n");
  std::abort();  // libFuzzer keeps the input and shows where it came from
}

inline void OnFree(const volatile void*) {}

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
    detail::g_Largest = limits.perInputByte * inputSize + limits.floor;
  }
  ~CBoundedRun() { detail::g_Largest = 0; }
  CBoundedRun(const CBoundedRun&) = delete;
  CBoundedRun& operator=(const CBoundedRun&) = delete;
};

}  // namespace fuzz
