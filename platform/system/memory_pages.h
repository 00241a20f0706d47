#pragma once
// Memory taken from the system in aligned runs of pages, beside the C library's heap: runs given
// back leave the process at once, where freed heap memory stays resident while anything lies above
// it in the heap.
#include <cstddef>

namespace platform {

// `bytes` of zeroed memory aligned to `bytes` (a power of two, a whole number of the system's
// pages); null when the system has none.
void* MapAlignedPages(std::size_t bytes);

// Gives back memory MapAlignedPages answered, with the same size.
void UnmapPages(void* pages, std::size_t bytes);

}  // namespace platform
