#include "platform/system/memory_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

void* MapAlignedPages(std::size_t bytes) {
  // The system aligns a mapping to its own page only: twice the size holds one aligned run, and
  // what lies either side of it goes back.
  if (bytes == 0 || bytes > SIZE_MAX / 2) return nullptr;
  void* mapped =
      mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + bytes - 1) & ~(std::uintptr_t{bytes} - 1);
  if (aligned != start) munmap(mapped, aligned - start);
  const std::uintptr_t after = start + 2 * bytes - (aligned + bytes);
  if (after != 0) munmap(reinterpret_cast<void*>(aligned + bytes), after);
  return reinterpret_cast<void*>(aligned);
}

void UnmapPages(void* pages, std::size_t bytes) { munmap(pages, bytes); }

}  // namespace platform
