#include "script/lua_state.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lua.hpp>
#include <new>

#include "platform/system/memory_pages.h"

namespace {

using platform::Link;
using platform::LinkLast;
using platform::Unlink;

// As the auxiliary library's own: a state made without it must not end silently.
int Panic(lua_State* L) {
  std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n",
               lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
  return 0;
}

#ifdef QZR_SCRIPT_SYSTEM_ALLOCATOR
void* SystemAllocate(void*, void* block, std::size_t, std::size_t newSize) {
  if (newSize == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, newSize);
}
#endif

}  // namespace

lua_State* NewLuaState() {
#ifdef QZR_SCRIPT_SYSTEM_ALLOCATOR
  lua_State* L = lua_newstate(SystemAllocate, nullptr);
#else
  auto* pool = new (std::nothrow) CScriptBlockPool;
  if (pool == nullptr) return nullptr;
  lua_State* L = lua_newstate(CScriptBlockPool::LuaAllocate, pool);
  // A state that could not be made has given back every block it had.
  if (L == nullptr) {
    delete pool;
    return nullptr;
  }
  pool->EndWithLastBlock();
#endif
  if (L != nullptr) lua_atpanic(L, Panic);
  return L;
}

CScriptBlockPool::PageSource CScriptBlockPool::SystemPages() { return PagesOf(SystemCache()); }

platform::PageCache& CScriptBlockPool::SystemCache() {
  // Never ended: a state may close as the process ends, after any static object.
  static auto* const cache = [] {
    auto* made = new platform::PageCache(kPageBytes, kCachedPages);
    made->GiveBackAsThreadsEnd();
    return made;
  }();
  return *cache;
}

CScriptBlockPool::PageSource CScriptBlockPool::PagesOf(platform::PageCache& cache) {
  return {[](void* context) { return static_cast<platform::PageCache*>(context)->Take(); },
          [](void* context, void* page) { static_cast<platform::PageCache*>(context)->Give(page); },
          &cache};
}

CScriptBlockPool::CScriptBlockPool(PageSource pages) : m_Source(pages) {
  for (Ring& ring : m_Available) ring = {&ring, &ring};
}

CScriptBlockPool::~CScriptBlockPool() {
  auto giveAll = [this](Ring* pages) {
    while (pages->next != pages) {
      Ring* page = pages->next;
      Unlink(page);
      m_Source.give(m_Source.context, page);
    }
  };
  for (Ring& pages : m_Available) giveAll(&pages);
  giveAll(&m_Full);
  giveAll(&m_Spare);
  for (Ring* chunks : {&m_Chunks, &m_Orphans}) {
    while (chunks->next != chunks) {
      Ring* chunk = chunks->next;
      Unlink(chunk);
      std::free(chunk);
    }
  }
  if (m_ChunkPeak >= kTrimAfterLarge && m_Source.trimHeap != nullptr) m_Source.trimHeap();
}

void* CScriptBlockPool::Allocate(void* block, std::size_t oldSize, std::size_t newSize) {
  return LuaAllocate(this, block, oldSize, newSize);
}

// A block made from its class's current page, and one freed into a page that neither empties nor
// changes ring, take no call and save no register: the state's commonest calls.
void* CScriptBlockPool::LuaAllocate(void* pool, void* block, std::size_t oldSize,
                                    std::size_t newSize) {
  auto* self = static_cast<CScriptBlockPool*>(pool);
  if (block == nullptr) {
    if (newSize - 1 < kLargestPooled) {
      if (Page* page = self->m_Current[ClassOf(newSize)]) {
        if (void* made = TakeFrom(page)) {
          ++self->m_Blocks;
          return made;
        }
      }
    }
  } else if (newSize == 0 && Pooled(oldSize) && self->m_OrphanCount == 0) {
    Page* page = PageOf(block);
    // A second live block in the page is a second in the pool: the pool cannot end here.
    if (page->live > 1 && page->place != Place::kFull) {
      MarkFree(page, block);
      --page->live;
      --self->m_Blocks;
      return nullptr;
    }
  }
  return ServeAndEnd(self, block, oldSize, newSize);
}

// Every other call; the pool ends with the state's last block once EndWithLastBlock was called.
void* CScriptBlockPool::ServeAndEnd(CScriptBlockPool* self, void* block, std::size_t oldSize,
                                    std::size_t newSize) {
  void* answer = Serve(self, block, oldSize, newSize);
  if (self->m_Blocks == 0 && self->m_EndsWithLastBlock) delete self;
  return answer;
}

std::size_t CScriptBlockPool::HeldBytes() const { return m_PageCount * kPageBytes + m_ChunkBytes; }

// Lua's allocation contract whole, for the calls LuaAllocate does not answer at once.
[[gnu::always_inline]] inline void* CScriptBlockPool::Serve(CScriptBlockPool* self, void* block,
                                                            std::size_t oldSize,
                                                            std::size_t newSize) {
  if (block == nullptr) {
    if (newSize == 0) return nullptr;
    void* made = Pooled(newSize) ? self->Take(newSize) : self->NewChunk(newSize);
    if (made != nullptr) ++self->m_Blocks;
    return made;
  }
  if (newSize == 0) {
    if (Pooled(oldSize)) {
      self->Give(block);
    } else {
      self->FreeChunk(block);
    }
    --self->m_Blocks;
    return nullptr;
  }
  if (Pooled(oldSize) && Pooled(newSize)) {
    if (ClassOf(oldSize) == ClassOf(newSize)) return block;
    void* moved = self->Take(newSize);
    // Smaller and no page for it: the block stays in its page, which knows its class.
    if (moved == nullptr) return newSize > oldSize ? nullptr : block;
    std::memcpy(moved, block, std::min(oldSize, newSize));
    self->Give(block);
    return moved;
  }
  if (!Pooled(oldSize) && !Pooled(newSize)) {
    void* moved = self->ResizeChunk(block, newSize);
    return moved != nullptr || newSize > oldSize ? moved : block;
  }
  if (Pooled(oldSize)) {
    void* moved = self->NewChunk(newSize);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, oldSize);
    self->Give(block);
    return moved;
  }
  // A chunk made small enough for a class. With no page for it, the chunk serves as a block of the
  // class, an orphan that Give recognises and frees.
  void* moved = self->Take(newSize);
  if (moved == nullptr) {
    Chunk* chunk = static_cast<Chunk*>(block) - 1;
    Unlink(chunk);
    Link(self->m_Orphans, chunk);
    ++self->m_OrphanCount;
    return block;
  }
  std::memcpy(moved, block, newSize);
  self->FreeChunk(block);
  return moved;
}

// The page's lowest free block at or after its search word; null when there is none.
inline void* CScriptBlockPool::TakeFrom(Page* page) {
  for (std::uint32_t word = page->word; word < kWords; ++word) {
    const std::uint64_t bits = page->free[word];
    if (bits != 0) {
      page->free[word] = bits & (bits - 1);
      page->word = word;
      ++page->live;
      const std::size_t granule = word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      return reinterpret_cast<char*>(page) + granule * kGrain;
    }
  }
  page->word = kWords;
  return nullptr;
}

inline void* CScriptBlockPool::Take(std::size_t size) {
  const std::size_t sizeClass = ClassOf(size);
  if (Page* page = m_Current[sizeClass]) {
    if (void* block = TakeFrom(page)) return block;
  }
  return TakeFromNextPage(sizeClass);
}

void* CScriptBlockPool::TakeFromNextPage(std::size_t sizeClass) {
  // The page used until now waits with the others if blocks were freed behind its search.
  Page* used = m_Current[sizeClass];
  if (used != nullptr && used->live < used->blocks) {
    Unlink(used);
    LinkLast(m_Available[sizeClass], used);
    used->place = Place::kAvailable;
  }
  Page* next = NextPage(sizeClass);
  if (next == nullptr) return nullptr;
  if (used != nullptr && used->place == Place::kCurrent) used->place = Place::kFull;
  Link(m_Full, next);
  next->place = Place::kCurrent;
  next->word = 0;
  m_Current[sizeClass] = next;
  return TakeFrom(next);
}

// A page with free blocks for the class, out of its ring: the one waiting longest, else a spare
// or a new one cut for it; null when the source refuses a page, with nothing changed.
CScriptBlockPool::Page* CScriptBlockPool::NextPage(std::size_t sizeClass) {
  Ring& available = m_Available[sizeClass];
  if (available.next != &available) {
    auto* page = static_cast<Page*>(available.next);
    Unlink(page);
    return page;
  }
  Page* page;
  if (m_Spare.next != &m_Spare) {
    page = static_cast<Page*>(m_Spare.next);
    Unlink(page);
    --m_SpareCount;
  } else {
    void* memory = m_Source.take(m_Source.context);
    if (memory == nullptr) return nullptr;
    page = new (memory) Page{};
    ++m_PageCount;
  }
  // The bitmap of a page cut for each class, made once: a bit at the start of every block.
  static constexpr auto kCut = [] {
    std::array<std::array<std::uint64_t, kWords>, kClasses> cut{};
    for (std::size_t c = 0; c < kClasses; ++c) {
      const std::size_t granules = c + 1;
      for (std::size_t g = kPageHeader / kGrain; g + granules <= kPageBytes / kGrain;
           g += granules) {
        cut[c][g / 64] |= std::uint64_t{1} << (g % 64);
      }
    }
    return cut;
  }();
  std::memcpy(page->free, kCut[sizeClass].data(), sizeof page->free);
  page->sizeClass = static_cast<std::uint8_t>(sizeClass);
  page->live = 0;
  page->blocks = static_cast<std::uint32_t>((kPageBytes - kPageHeader) / kGrain / (sizeClass + 1));
  return page;
}

// The search starts again at or before a block freed behind it: a class takes the lowest free block
// of its page, so a small state's class cuts no more of its page than its blocks and garbage fill
// at once, where a search carried on to the page's end touched all of it.
inline void CScriptBlockPool::MarkFree(Page* page, void* block) {
  const std::size_t granule = (reinterpret_cast<std::uintptr_t>(block) & (kPageBytes - 1)) / kGrain;
  const auto word = static_cast<std::uint32_t>(granule / 64);
  page->free[word] |= std::uint64_t{1} << (granule % 64);
  page->word = std::min(page->word, word);
}

inline void CScriptBlockPool::Give(void* block) {
  if (m_OrphanCount != 0 && GiveOrphan(block)) return;
  Page* page = PageOf(block);
  MarkFree(page, block);
  if (--page->live == 0) {
    Emptied(page);
  } else if (page->place == Place::kFull) {
    Unlink(page);
    LinkLast(m_Available[page->sizeClass], page);
    page->place = Place::kAvailable;
  }
}

// A page with no block live is kept for any class to cut again while the spares are at most
// kSpareMultiple times the pages in use, the longest kept going back first: the collector lets
// garbage grow to a multiple of the data it keeps, so a state whose live data falls to a few pages
// after a cycle (tables built and dropped in batches) needs many times those pages again in its
// next, and a page taken back from the system costs its faults again; a state that drops its data
// for good keeps a bounded multiple.
void CScriptBlockPool::Emptied(Page* page) {
  if (page->place == Place::kCurrent) m_Current[page->sizeClass] = nullptr;
  Unlink(page);
  Link(m_Spare, page);
  ++m_SpareCount;
  while (m_SpareCount > std::max(kSparePages, (m_PageCount - m_SpareCount) * kSpareMultiple)) {
    Ring* oldest = m_Spare.previous;
    Unlink(oldest);
    m_Source.give(m_Source.context, oldest);
    --m_SpareCount;
    --m_PageCount;
  }
}

bool CScriptBlockPool::GiveOrphan(void* block) {
  for (Ring* orphan = m_Orphans.next; orphan != &m_Orphans; orphan = orphan->next) {
    if (static_cast<Chunk*>(orphan) + 1 == block) {
      --m_OrphanCount;
      FreeChunk(block);
      return true;
    }
  }
  return false;
}

void* CScriptBlockPool::NewChunk(std::size_t size) {
  if (size > SIZE_MAX - sizeof(Chunk)) return nullptr;
  auto* chunk = static_cast<Chunk*>(std::malloc(sizeof(Chunk) + size));
  if (chunk == nullptr) return nullptr;
  chunk->size = size;
  Link(m_Chunks, chunk);
  m_ChunkBytes += size;
  m_ChunkPeak = std::max(m_ChunkPeak, m_ChunkBytes);
  return chunk + 1;
}

void* CScriptBlockPool::ResizeChunk(void* block, std::size_t size) {
  if (size > SIZE_MAX - sizeof(Chunk)) return nullptr;
  Chunk* chunk = static_cast<Chunk*>(block) - 1;
  const std::size_t oldSize = chunk->size;
  Unlink(chunk);
  auto* moved = static_cast<Chunk*>(std::realloc(chunk, sizeof(Chunk) + size));
  if (moved == nullptr) {
    Link(m_Chunks, chunk);
    return nullptr;
  }
  moved->size = size;
  m_ChunkBytes = m_ChunkBytes - oldSize + size;
  m_ChunkPeak = std::max(m_ChunkPeak, m_ChunkBytes);
  Link(m_Chunks, moved);
  return moved + 1;
}

// A large block, or an orphan.
void CScriptBlockPool::FreeChunk(void* block) {
  Chunk* chunk = static_cast<Chunk*>(block) - 1;
  m_ChunkBytes -= chunk->size;
  Unlink(chunk);
  std::free(chunk);
}
