#pragma once
// The one way to read into memory a number of bytes that a file or its container states: the
// buffer grows with the bytes that really arrive, from a first piece, doubling, and never to the
// stated size up front. Such a size is a claim (an archive entry's listed size may lie far beyond
// what its stored bytes decode to), so a read takes at most about twice what it delivered.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

inline constexpr std::size_t kGrowingReadFirstPiece = 65536;

// Reads up to `count` bytes into `bytes` (a std::string or std::vector of bytes), which ends
// holding what came. `read(at, n)` answers how many bytes it wrote to `at`, at most n; fewer ends
// the read. True when all `count` came.
template <class Bytes, class Read>
bool ReadGrowing(Bytes& bytes, std::uint64_t count, Read&& read) {
  bytes.clear();
  while (bytes.size() < count) {
    const std::size_t have = bytes.size();
    const auto piece = static_cast<std::size_t>(
        std::min<std::uint64_t>(count - have, std::max(have, kGrowingReadFirstPiece)));
    bytes.resize(have + piece);
    const std::size_t got = std::min<std::size_t>(read(bytes.data() + have, piece), piece);
    bytes.resize(have + got);
    if (got < piece) return false;
  }
  return true;
}

// An allocator whose resize leaves new bytes as they are: a read writes them at once, and
// zeroing first costs as much again as the read of a large file.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

// Bytes read from a file.
using ReadBytes = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;
