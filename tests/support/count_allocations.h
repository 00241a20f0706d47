#pragma once
// Replaces the program's global allocation operators with counting ones. Include it in exactly
// one file of a test program: the operators may be defined only once per program.
#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <new>

#include "support/allocation_counters.h"

// Every form of the global operators goes through malloc and free, so that they stay paired.
namespace {
void* Allocate(std::size_t size, std::size_t alignment = 0) {
  if (g_CountAllocations) {
    ++g_Allocations;
    std::size_t largest = g_LargestAllocation.load(std::memory_order_relaxed);
    while (size > largest && !g_LargestAllocation.compare_exchange_weak(largest, size)) {
    }
    g_AllocatedBytes += size;
  }
  void* memory = nullptr;
  if (g_FailAllocations > 0) {
    --g_FailAllocations;
    return nullptr;
  }
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) {
    memory = std::malloc(size);
  } else {
    memory = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  }
  // The live bytes count what the heap gives (the usable size), so that a free takes off what
  // its allocation added.
  if (memory != nullptr && g_CountAllocations) AddLiveBytes(malloc_usable_size(memory));
  return memory;
}
void Free(void* memory) {
  if (memory != nullptr && g_CountAllocations) {
    g_LiveBytes -= static_cast<std::int64_t>(malloc_usable_size(memory));
  }
  std::free(memory);
}
void* AllocateOrThrow(std::size_t size, std::size_t alignment = 0) {
  if (void* memory = Allocate(size, alignment)) return memory;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* memory) noexcept { Free(memory); }
void operator delete[](void* memory) noexcept { Free(memory); }
void operator delete(void* memory, std::size_t) noexcept { Free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { Free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { Free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { Free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { Free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { Free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { Free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { Free(memory); }
