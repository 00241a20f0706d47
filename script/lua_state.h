#pragma once
// The game's script states are made here, and those of the tests and benchmarks that run its
// scripts (a few make stock or counting states on purpose, README says which). A script makes
// and drops many small blocks (a table, its array part and its hash part for each constructor,
// strings, closures), and Lua tells its allocation function every block's size when it frees or
// moves one; so each state draws its blocks from a pool of its own, pages of one size class each,
// with no header and no search. The checking trees build with QZR_SCRIPT_SYSTEM_ALLOCATOR and
// keep the C library's allocator, so the address checker sees every script block.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/system/memory_pages.h"
#include "platform/system/ring_link.h"

struct lua_State;

// A new state over the script allocator, with the auxiliary library's panic function (the
// message to stderr); null when there is no memory for it.
lua_State* NewLuaState();

// Small blocks cut from pages, each page cut into blocks of one 16-byte size class; larger blocks
// are chunks of the C library's heap, each with a link, so the pool frees all of them when it ends.
// Pages are aligned to their size, so a block's page is found from its address, and each page marks
// its free blocks in a bitmap in its header, a bit for every 16 bytes: a freed block is never
// touched (the collector frees blocks it has not read, a table's parts), and a class hands out the
// lowest free block of one page until the page is used up, then goes on with the next page that has
// free blocks. So blocks made one after another lie side by side however long the state lives, and
// the collector's sweep, which reads every object, reads memory in order; and a small state's class
// touches no more of its page than its live blocks and garbage fill at once. Pages whose blocks are
// all free are kept for any class to cut again up to a multiple of the pages in use; the rest go
// back to the page source. A refused page leaves the pool as it was. A pool serves one state (a
// state is never used by two threads at once).
class CScriptBlockPool {
 public:
  // The C library's alignment: a 16-byte value (a Lua value, a node's key) never straddles a
  // cache line, and an object held in a userdata is placed as malloc would place it.
  static constexpr std::size_t kGrain = 16;
  static constexpr std::size_t kLargestPooled = 256;
  static constexpr std::size_t kPageBytes = 32 * 1024;
  // Pages with no block live kept for any class to cut again: this many, or this many times the
  // pages in use if more.
  static constexpr std::size_t kSparePages = 8;
  static constexpr std::size_t kSpareMultiple = 16;

  // Where pages come from and go back to: kPageBytes each, aligned to kPageBytes; `take` answers
  // null when there is no page. By default the process's cache of script pages (SystemPages),
  // shared by every state: a state closed and another made take the same pages again, and memory
  // goes back to the system past the cache's bound a run of pages at a time, never a call per page
  // inside the collector's sweep. The cache takes a lock: states may live on several threads.
  // `trimHeap` gives the C library's free heap memory back as a pool ends whose large blocks
  // (over kLargestPooled, made by malloc) once held kTrimAfterLarge bytes or more: a worker
  // thread's heap keeps what its state freed for as long as the thread lives.
  struct PageSource {
    void* (*take)(void* context);
    void (*give)(void* context, void* page);
    void* context;
    void (*trimHeap)() = platform::GiveBackHeap;
  };
  static constexpr std::size_t kTrimAfterLarge = 1024 * 1024;
  static PageSource SystemPages();
  static PageSource PagesOf(platform::PageCache& cache);
  // The process's cache of script pages. A thread that took pages from it gives back every page
  // it keeps as the thread ends.
  static platform::PageCache& SystemCache();
  // Pages given back kept by the process's cache at least (2 MiB), beyond as many as are out.
  static constexpr std::size_t kCachedPages = 64;

  explicit CScriptBlockPool(PageSource pages = SystemPages());
  ~CScriptBlockPool();
  CScriptBlockPool(const CScriptBlockPool&) = delete;
  CScriptBlockPool& operator=(const CScriptBlockPool&) = delete;

  // Lua's allocation contract: a new block when `block` is null, `block` moved or resized to
  // `newSize` bytes otherwise (its first bytes kept), freed when `newSize` is 0 (then null). It
  // fails (null) only when asked for more; a block made smaller is always answered.
  void* Allocate(void* block, std::size_t oldSize, std::size_t newSize);

  // The state's lua_Alloc, `pool` a CScriptBlockPool that deletes itself with the state's last
  // block once EndWithLastBlock was called.
  static void* LuaAllocate(void* pool, void* block, std::size_t oldSize, std::size_t newSize);
  void EndWithLastBlock() { m_EndsWithLastBlock = true; }

  // What the pool holds of the system's memory: its pages and large blocks.
  std::size_t HeldBytes() const;
  std::size_t HeldPages() const { return m_PageCount; }

 private:
  using Ring = platform::RingLink;
  static constexpr std::size_t kWords = kPageBytes / kGrain / 64;  // of a page's bitmap
  enum class Place : std::uint8_t { kCurrent, kAvailable, kFull };
  struct Page : Ring {
    std::uint32_t live;    // blocks in use
    std::uint32_t blocks;  // blocks the page is cut into
    std::uint32_t word;    // the bitmap's word the search for a free block starts at
    std::uint8_t sizeClass;
    Place place;
    // A bit for each 16 bytes of the page, set where a free block starts.
    std::uint64_t free[kWords];
  };
  struct alignas(kGrain) Chunk : Ring {
    std::size_t size;
  };
  static constexpr std::size_t kPageHeader = (sizeof(Page) + kGrain - 1) / kGrain * kGrain;
  static constexpr std::size_t kClasses = kLargestPooled / kGrain;
  static std::size_t ClassOf(std::size_t size) { return (size - 1) / kGrain; }
  static bool Pooled(std::size_t size) { return size <= kLargestPooled; }
  static Page* PageOf(void* block) {
    return reinterpret_cast<Page*>(reinterpret_cast<std::uintptr_t>(block) & ~(kPageBytes - 1));
  }

  static void* Serve(CScriptBlockPool* self, void* block, std::size_t oldSize, std::size_t newSize);
  [[gnu::noinline]] static void* ServeAndEnd(CScriptBlockPool* self, void* block,
                                             std::size_t oldSize, std::size_t newSize);
  static void* TakeFrom(Page* page);
  static void MarkFree(Page* page, void* block);
  void* Take(std::size_t size);
  void* TakeFromNextPage(std::size_t sizeClass);
  Page* NextPage(std::size_t sizeClass);
  void Give(void* block);
  void Emptied(Page* page);
  bool GiveOrphan(void* block);
  void* NewChunk(std::size_t size);
  void* ResizeChunk(void* block, std::size_t size);
  void FreeChunk(void* block);

  PageSource m_Source;
  std::array<Page*, kClasses> m_Current{};   // the page each class takes its blocks from
  std::array<Ring, kClasses> m_Available{};  // other pages of each class with free blocks
  Ring m_Full{&m_Full, &m_Full};             // the current pages, and those with no free block
  Ring m_Spare{&m_Spare, &m_Spare};          // pages with no block live, to be cut again
  Ring m_Chunks{&m_Chunks, &m_Chunks};       // large blocks
  Ring m_Orphans{&m_Orphans, &m_Orphans};    // chunks made small while no page could be had
  std::size_t m_PageCount = 0;
  std::size_t m_SpareCount = 0;
  std::size_t m_ChunkBytes = 0;
  std::size_t m_ChunkPeak = 0;  // the most m_ChunkBytes has been
  std::size_t m_OrphanCount = 0;
  std::size_t m_Blocks = 0;  // live blocks, as the state sees them
  bool m_EndsWithLastBlock = false;
};
