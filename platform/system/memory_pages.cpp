#include "platform/system/memory_pages.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <new>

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

void ReleasePages(void* pages, std::size_t bytes) { madvise(pages, bytes, MADV_DONTNEED); }

void GiveBackHeap() noexcept { malloc_trim(0); }

namespace {
// Every page of a run but the first, which holds the run's record.
constexpr std::uint32_t kRunsPages = ~std::uint32_t{1};
static_assert(PageCache::kRunPages == 32);

// The bits of a run's pages from `first` up to `past`.
std::uint32_t SpanOf(unsigned first, unsigned past) {
  return past < 32 ? (std::uint32_t{1} << past) - (std::uint32_t{1} << first)
                   : ~((std::uint32_t{1} << first) - 1);
}
}  // namespace

PageCache::PageCache(std::size_t pageBytes, std::size_t keptPages, System system)
    : m_PageBytes(pageBytes), m_KeptPages(keptPages), m_System(system) {}

PageCache::~PageCache() {
  if (m_ThreadsGiveBack) pthread_key_delete(m_ThreadKey);
  for (RingLink* ring : {&m_Kept, &m_Released, &m_Out}) {
    while (ring->next != ring) {
      RingLink* run = ring->next;
      Unlink(run);
      m_System.unmap(run, kRunPages * m_PageBytes);
    }
  }
}

void PageCache::GiveBackAsThreadsEnd() {
  static_assert(sizeof(pthread_key_t) == sizeof m_ThreadKey);
  pthread_key_t key;
  if (m_ThreadsGiveBack || pthread_key_create(&key, [](void* cache) {
                             static_cast<PageCache*>(cache)->AtThreadsEnd();
                           }) != 0) {
    return;
  }
  m_ThreadKey = key;
  m_ThreadsGiveBack = true;
}

void* PageCache::Take() {
  // A thread whose key cannot be set keeps nothing when it ends; it gives nothing back then.
  if (m_ThreadsGiveBack && pthread_getspecific(m_ThreadKey) == nullptr) {
    pthread_setspecific(m_ThreadKey, this);
  }
  std::lock_guard lock(m_Mutex);
  Run* run;
  std::uint32_t bits;
  if (m_Kept.next != &m_Kept) {
    run = static_cast<Run*>(m_Kept.next);
    bits = run->kept;
  } else if (m_Released.next != &m_Released) {
    run = static_cast<Run*>(m_Released.next);
    bits = run->free;
  } else {
    void* memory = m_System.map(kRunPages * m_PageBytes);
    if (memory == nullptr) return nullptr;
    run = new (memory) Run{{nullptr, nullptr}, kRunsPages, 0};
    ++m_Runs;
    bits = run->free;
  }
  const unsigned index = static_cast<unsigned>(__builtin_ctz(bits));
  const std::uint32_t bit = std::uint32_t{1} << index;
  if ((run->kept & bit) != 0) --m_PagesKept;
  run->free &= ~bit;
  run->kept &= ~bit;
  ++m_PagesOut;
  File(run);
  Pace();
  return PageAt(run, index);
}

void PageCache::Give(void* page) noexcept {
  std::lock_guard lock(m_Mutex);
  Run* run = RunOf(page);
  const std::uint32_t bit = std::uint32_t{1}
                            << ((static_cast<char*>(page) - reinterpret_cast<char*>(run)) /
                                static_cast<std::ptrdiff_t>(m_PageBytes));
  run->free |= bit;
  run->kept |= bit;
  --m_PagesOut;
  ++m_PagesKept;
  File(run);
  Pace();
}

// Past twice the bound (and a run), calls to the system for every kPace pages handed across,
// until three times as many pages went back or the cache is within it: a drop of many pages inside
// a collection makes a call for every megabyte it frees where whole runs or long spans are free,
// not one for each few pages, and pages freed in no order (short spans) still go back as fast as
// they come, so the excess never waits for later traffic, which an idle state never makes. Pages
// given back meanwhile join the spans and the runs with nothing out that one call gives back.
void PageCache::Pace() {
  const auto over = [this] {
    const std::size_t bound = std::max(m_KeptPages, m_PagesOut);
    return m_PagesKept > bound + std::max<std::size_t>(kRunPages, bound);
  };
  if (!over()) {
    m_Handed = 0;
    return;
  }
  if (++m_Handed < kPace) return;
  m_Handed = 0;
  // A page given back raises the pages kept by one and lowers the bound, twice the pages out, by
  // two: three pages back for each page handed keep up with any drop.
  for (std::size_t given = 0; given < 3 * kPace && over();) {
    const std::size_t most = GiveBackMost();
    if (most == 0) return;
    given += most;
  }
}

void PageCache::GiveBackKept() noexcept {
  std::lock_guard lock(m_Mutex);
  Trim(0);
}

// Every run with no page out goes back whole, a call each; every other kept page once no more
// pages are out than the cache keeps at least. While more are out, only the spans of kLongSpan kept
// pages or more beside them, a call each: a worker's state that took the free end of a live
// state's run leaves it resident for nobody otherwise; the short spans among busy states' pages
// are soon taken again, and a thread ending among them would make a call for each few pages.
void PageCache::AtThreadsEnd() noexcept {
  std::lock_guard lock(m_Mutex);
  for (RingLink* link = m_Kept.next; link != &m_Kept;) {
    auto* run = static_cast<Run*>(link);
    link = link->next;
    if (run->free == kRunsPages) Unmap(run);
  }
  if (m_PagesOut <= m_KeptPages) {
    Trim(0);
    return;
  }
  for (RingLink* link = m_Kept.next; link != &m_Kept;) {
    auto* run = static_cast<Run*>(link);
    link = link->next;
    Release(run, kLongSpan);
  }
}

// The most kept pages one call can give back: a run with no page out, unmapped whole (the least
// lately given), else the longest span of free pages holding a kept one; answers how many kept
// pages went back.
std::size_t PageCache::GiveBackMost() {
  Run* longestRun = nullptr;
  unsigned longestFirst = 0;
  unsigned longestPast = 0;
  for (RingLink* link = m_Kept.previous; link != &m_Kept; link = link->previous) {
    auto* run = static_cast<Run*>(link);
    if (run->free == kRunsPages) {
      const auto kept = static_cast<std::size_t>(__builtin_popcount(run->kept));
      Unmap(run);
      return kept;
    }
    std::uint32_t free = run->free;
    while (free != 0) {
      const unsigned first = static_cast<unsigned>(__builtin_ctz(free));
      const unsigned past = first + static_cast<unsigned>(__builtin_ctz(~(free >> first)));
      const std::uint32_t span = SpanOf(first, past);
      if ((run->kept & span) != 0 && past - first > longestPast - longestFirst) {
        longestRun = run;
        longestFirst = first;
        longestPast = past;
      }
      free &= ~span;
    }
  }
  if (longestRun == nullptr) return 0;
  const std::uint32_t span = SpanOf(longestFirst, longestPast);
  const auto kept = static_cast<std::size_t>(__builtin_popcount(longestRun->kept & span));
  m_PagesKept -= kept;
  m_System.release(PageAt(longestRun, longestFirst), (longestPast - longestFirst) * m_PageBytes);
  longestRun->kept &= ~span;
  File(longestRun);
  return kept;
}

std::size_t PageCache::PagesOut() const {
  std::lock_guard lock(m_Mutex);
  return m_PagesOut;
}

std::size_t PageCache::PagesKept() const {
  std::lock_guard lock(m_Mutex);
  return m_PagesKept;
}

std::size_t PageCache::Runs() const {
  std::lock_guard lock(m_Mutex);
  return m_Runs;
}

PageCache::Run* PageCache::RunOf(void* page) const {
  return reinterpret_cast<Run*>(reinterpret_cast<std::uintptr_t>(page) &
                                ~(std::uintptr_t{kRunPages * m_PageBytes} - 1));
}

char* PageCache::PageAt(Run* run, unsigned index) const {
  return reinterpret_cast<char*>(run) + index * m_PageBytes;
}

// The run to the front of the ring its pages put it in: a run given a page is the first taken
// from, so pages given back lately, still in the processor's caches, are cut again first.
void PageCache::File(Run* run) {
  if (run->next != nullptr) Unlink(run);
  Link(run->kept != 0 ? m_Kept : run->free != 0 ? m_Released : m_Out, run);
}

// Down to `bound` in as few calls as can be: first the runs with no page out, each unmapped
// whole, then the runs with the most kept pages, each span of adjacent free pages released in one
// call (with those released before, which costs nothing more). It runs inside a script state's
// free path, where nothing may throw: it takes no memory of its own.
void PageCache::Trim(std::size_t bound) {
  for (RingLink* link = m_Kept.previous; link != &m_Kept && m_PagesKept > bound;) {
    auto* run = static_cast<Run*>(link);
    link = link->previous;
    if (run->free == kRunsPages) Unmap(run);
  }
  // A pass for each count of kept pages, most first; a run released leaves the ring.
  for (int most = kRunPages - 1; most > 0 && m_PagesKept > bound; --most) {
    for (RingLink* link = m_Kept.next; link != &m_Kept && m_PagesKept > bound;) {
      auto* run = static_cast<Run*>(link);
      link = link->next;
      if (__builtin_popcount(run->kept) == most) Release(run);
    }
  }
}

// A run with no page out, back to the system whole.
void PageCache::Unmap(Run* run) {
  m_PagesKept -= static_cast<std::size_t>(__builtin_popcount(run->kept));
  Unlink(run);
  m_System.unmap(run, kRunPages * m_PageBytes);
  --m_Runs;
}

// The kept pages of `run` given to the system, a span of adjacent free pages per call, each span
// holding `fewest` kept pages or more.
void PageCache::Release(Run* run, unsigned fewest) {
  std::uint32_t free = run->free;
  while (free != 0) {
    const unsigned first = static_cast<unsigned>(__builtin_ctz(free));
    const unsigned past = first + static_cast<unsigned>(__builtin_ctz(~(free >> first)));
    const std::uint32_t span = SpanOf(first, past);
    const auto kept = static_cast<unsigned>(__builtin_popcount(run->kept & span));
    if (kept != 0 && kept >= fewest) {
      m_System.release(PageAt(run, first), (past - first) * m_PageBytes);
      m_PagesKept -= kept;
      run->kept &= ~span;
    }
    free &= ~span;
  }
  File(run);
}

}  // namespace platform
