#pragma once
// The game's script states are made here, and those of the tests and benchmarks that run its
// scripts (a few make stock or counting states on purpose, README says which). A script makes
// and drops many small blocks (a table, its array part and its hash part for each constructor,
// strings, closures), and Lua tells its allocation function every block's size when it frees or
// moves one; so each state draws its blocks from a pool of its own, a free list per size class,
// with no header and no search. The checking trees build with QZR_SCRIPT_SYSTEM_ALLOCATOR and
// keep the C library's allocator, so the address checker sees every script block.
#include <array>
#include <cstddef>
#include <cstdint>

struct lua_State;

// A new state over the script allocator, with the auxiliary library's panic function (the
// message to stderr); null when there is no memory for it.
lua_State* NewLuaState();

// Small blocks cut from pages, one free list per 16-byte size class; larger blocks are chunks of
// the C library's heap, each with a link, so the pool frees all of them when it ends. A class's
// free blocks are kept as a stack of their addresses: the collector frees blocks it has not touched
// (a table's parts), and a list linked through them would fetch each one only to write the link.
// Where a stack cannot grow, its class links the rest through the blocks. Pages are aligned to
// their size, so a block's page (and its count of live blocks) is found from its address. A page
// whose blocks are all free leaves the stacks at a sweep, which runs when such pages hold half the
// free blocks (so its cost is bounded by the frees before it); a few such pages are kept for any
// class to cut from, the rest go back. A refused page leaves the pool as it was. A pool serves one
// state (a state is never used by two threads at once).
class CScriptBlockPool {
 public:
  // The C library's alignment: a 16-byte value (a Lua value, a node's key) never straddles a
  // cache line, and an object held in a userdata is placed as malloc would place it.
  static constexpr std::size_t kGrain = 16;
  static constexpr std::size_t kLargestPooled = 256;
  static constexpr std::size_t kPageBytes = 32 * 1024;

  // Where pages come from and go back to: kPageBytes each, aligned to kPageBytes; `take` answers
  // null when there is no page.
  struct PageSource {
    void* (*take)(void* context);
    void (*give)(void* context, void* page);
    void* context;
  };
  static PageSource CLibraryPages();

  explicit CScriptBlockPool(PageSource pages = CLibraryPages());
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

  // What the pool holds of the C library's heap: its pages, large blocks and free stacks.
  std::size_t HeldBytes() const;
  std::size_t HeldPages() const { return m_PageCount; }

 private:
  struct Ring {
    Ring* previous;
    Ring* next;
  };
  struct Page : Ring {
    std::uint32_t live;    // blocks in use, and one while the pool cuts from the page
    std::uint32_t blocks;  // blocks cut from the page
  };
  struct alignas(kGrain) Chunk : Ring {
    std::size_t size;
  };
  static constexpr std::size_t kPageHeader = (sizeof(Page) + kGrain - 1) / kGrain * kGrain;
  static constexpr std::size_t kClasses = kLargestPooled / kGrain;
  static constexpr std::size_t kSparePages = 8;  // the fewest kept for any class to cut from
  static std::size_t ClassOf(std::size_t size) { return (size - 1) / kGrain; }
  static bool Pooled(std::size_t size) { return size <= kLargestPooled; }
  static Page* PageOf(void* block) {
    return reinterpret_cast<Page*>(reinterpret_cast<std::uintptr_t>(block) & ~(kPageBytes - 1));
  }

  // The blocks of one size class that are free.
  struct FreeBlocks {
    void** stack = nullptr;
    std::size_t count = 0;
    std::size_t room = 0;
    void* linked = nullptr;  // those the stack had no room for
  };
  static void* Serve(CScriptBlockPool* self, void* block, std::size_t oldSize, std::size_t newSize);
  void* Take(std::size_t size);
  void Give(void* block, std::size_t size);
  void Push(void* block, std::size_t sizeClass);
  void* Carve(std::size_t sizeClass);
  void Reserve(std::size_t sizeClass);
  void LeavePage();
  void Emptied(Page* page);
  void Revived(Page* page);
  void Sweep();
  void Reclass(void* block, std::size_t oldSize, std::size_t newSize);
  bool GiveOrphan(void* block);
  void* NewChunk(std::size_t size);
  void* ResizeChunk(void* block, std::size_t size);
  void FreeChunk(void* block);
  static void Link(Ring& ring, Ring* node);
  static void Unlink(Ring* node);

  PageSource m_Source;
  std::array<FreeBlocks, kClasses> m_Free{};
  std::array<std::size_t, kClasses> m_Carved{};  // blocks of each class, the stack's need
  Ring m_Chunks{&m_Chunks, &m_Chunks};           // large blocks
  Ring m_Orphans{&m_Orphans, &m_Orphans};        // chunks made small while no page could be had
  Ring m_Pages{&m_Pages, &m_Pages};              // pages with live blocks
  Ring m_Empty{&m_Empty, &m_Empty};  // pages whose blocks are all free, still in the stacks
  Ring m_Spare{&m_Spare, &m_Spare};  // pages out of the stacks, to be cut again
  Page* m_Page = nullptr;            // the page blocks are cut from
  char* m_PageNext = nullptr;
  std::size_t m_PageLeft = 0;
  std::size_t m_PageCount = 0;
  std::size_t m_SpareCount = 0;
  std::size_t m_EmptyBlocks = 0;  // blocks of the pages in m_Empty
  std::size_t m_ChunkBytes = 0;
  std::size_t m_OrphanCount = 0;
  std::size_t m_Blocks = 0;  // live blocks, as the state sees them
  bool m_EndsWithLastBlock = false;
};
