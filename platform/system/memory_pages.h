#pragma once
// Memory taken from the system in aligned runs of pages, beside the C library's heap: runs given
// back leave the process at once, where freed heap memory stays resident while anything lies above
// it in the heap. And a cache of pages of one size cut from such runs, for owners that take and
// give back many pages (the script states): every call to the system flushes the processors'
// address caches, so the cache maps a run of pages at a time, hands a page given back to the next
// taker, and gives memory back only past a bound, at a pace, a run of adjacent pages per call.
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/system/ring_link.h"

namespace platform {

// `bytes` of zeroed memory aligned to `bytes` (a power of two, a whole number of the system's
// pages); null when the system has none.
void* MapAlignedPages(std::size_t bytes);

// Gives back memory MapAlignedPages answered, with the same size.
void UnmapPages(void* pages, std::size_t bytes);

// Gives the memory behind `bytes` at `pages` (within a run MapAlignedPages answered, on the
// system's page bounds) back to the system and keeps the addresses: they read as zero after.
void ReleasePages(void* pages, std::size_t bytes);

// The C library's free heap memory, in every thread's heap, back to the system as far as its
// pages allow: it gives back a thread's heap only as the thread ends, and the top of a heap only.
// Its cost grows with the free blocks of every heap.
void GiveBackHeap() noexcept;

// Pages of `pageBytes` (a power of two, a whole number of the system's pages), each aligned to
// its size, cut from runs of kRunPages mapped from the system at a time. A page given back is kept
// for the next Take; while the cache keeps more than twice max(keptPages, the pages out) (and a
// run's worth more), for every kPace pages taken or given it gives back up to three times as many,
// enough to keep up with any drop, each call to the system giving back the most one call can: a
// run with no page out unmapped whole, else the longest span of adjacent free pages. So a
// collection that frees a large heap makes a call for each megabyte it hands back where it frees
// whole runs, not one for each few pages (a call costs about a millisecond on a loaded machine);
// one that frees pages in no order makes more, never more than a call for each page it gives
// back, and leaves no more than a pace's worth over the bound for later calls, which an idle state
// never makes. The cache never keeps more pages than were out at once. The pages given back most
// lately are taken first, then those given to the system (still mapped), then a new run. One lock:
// owners may be on any thread.
class PageCache {
 public:
  static constexpr std::size_t kRunPages = 32;  // the first holds the run's own record
  // Pages handed across for each call that gives memory back past the bound.
  static constexpr std::size_t kPace = 32;
  // The fewest kept pages side by side a thread's end gives back in a call while many are out.
  static constexpr unsigned kLongSpan = 8;

  // The system's calls, which tests replace.
  struct System {
    void* (*map)(std::size_t bytes);  // as MapAlignedPages
    void (*unmap)(void* run, std::size_t bytes);
    void (*release)(void* pages, std::size_t bytes);  // as ReleasePages
  };
  static System TheSystem() { return {MapAlignedPages, UnmapPages, ReleasePages}; }

  PageCache(std::size_t pageBytes, std::size_t keptPages, System system = TheSystem());
  // Unmaps every run, pages out or not.
  ~PageCache();
  PageCache(const PageCache&) = delete;
  PageCache& operator=(const PageCache&) = delete;

  // A page, its bytes undefined; null when the system maps no more, with nothing changed.
  void* Take();
  // A page Take answered. Called from a script state's free path (a collection, a state's
  // close): it takes no memory and never throws.
  void Give(void* page) noexcept;

  // Every kept page back to the system. Takes no memory.
  void GiveBackKept() noexcept;
  // From now on a thread that took a page gives back, as it ends, every run with no page out and,
  // once no more pages are out than keptPages, every kept page, else each span of kLongSpan kept
  // pages or more, as the C library gives back a thread's own heap: pages a worker's state used do
  // not outlive the worker, even beside a live state's. For a cache that outlives every thread
  // taking from it; none when the system has no key for it.
  void GiveBackAsThreadsEnd();

  std::size_t PagesOut() const;
  std::size_t PagesKept() const;  // given back and still resident
  std::size_t Runs() const;

 private:
  struct Run : RingLink {
    std::uint32_t free;  // a bit for each page in the cache, not out
    std::uint32_t kept;  // of those, the pages still resident
  };
  Run* RunOf(void* page) const;
  char* PageAt(Run* run, unsigned index) const;
  void File(Run* run);
  void Pace();
  void AtThreadsEnd() noexcept;
  std::size_t GiveBackMost();
  void Trim(std::size_t bound);
  void Unmap(Run* run);
  void Release(Run* run, unsigned fewest = 1);

  const std::size_t m_PageBytes;
  const std::size_t m_KeptPages;
  const System m_System;
  mutable std::mutex m_Mutex;
  // Runs with kept pages, most lately given first; with free pages all released; with none free.
  RingLink m_Kept{&m_Kept, &m_Kept};
  RingLink m_Released{&m_Released, &m_Released};
  RingLink m_Out{&m_Out, &m_Out};
  std::size_t m_PagesOut = 0;
  std::size_t m_PagesKept = 0;
  std::size_t m_Runs = 0;
  std::size_t m_Handed = 0;  // pages taken and given since the last call past the bound
  bool m_ThreadsGiveBack = false;
  unsigned m_ThreadKey = 0;  // whose value, the cache, tells a thread's end to give back
};

}  // namespace platform
