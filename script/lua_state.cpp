#include "script/lua_state.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lua.hpp>
#include <new>

namespace {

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

CScriptBlockPool::PageSource CScriptBlockPool::CLibraryPages() {
  return {[](void*) { return std::aligned_alloc(kPageBytes, kPageBytes); },
          [](void*, void* page) { std::free(page); }, nullptr};
}

CScriptBlockPool::CScriptBlockPool(PageSource pages) : m_Source(pages) {}

CScriptBlockPool::~CScriptBlockPool() {
  for (FreeBlocks& free : m_Free) std::free(free.stack);
  for (Ring* pages : {&m_Pages, &m_Empty, &m_Spare}) {
    while (pages->next != pages) {
      Ring* page = pages->next;
      Unlink(page);
      m_Source.give(m_Source.context, page);
    }
  }
  for (Ring* chunks : {&m_Chunks, &m_Orphans}) {
    while (chunks->next != chunks) {
      Ring* chunk = chunks->next;
      Unlink(chunk);
      std::free(chunk);
    }
  }
}

void* CScriptBlockPool::Allocate(void* block, std::size_t oldSize, std::size_t newSize) {
  return Serve(this, block, oldSize, newSize);
}

void* CScriptBlockPool::LuaAllocate(void* pool, void* block, std::size_t oldSize,
                                    std::size_t newSize) {
  auto* self = static_cast<CScriptBlockPool*>(pool);
  void* answer = Serve(self, block, oldSize, newSize);
  if (self->m_Blocks == 0 && self->m_EndsWithLastBlock) delete self;
  return answer;
}

std::size_t CScriptBlockPool::HeldBytes() const {
  std::size_t stacks = 0;
  for (const FreeBlocks& free : m_Free) stacks += free.room * sizeof(void*);
  return m_PageCount * kPageBytes + m_ChunkBytes + stacks;
}

// One body for both ways in, so that the state's calls get it inline.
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
      self->Give(block, oldSize);
    } else {
      self->FreeChunk(block);
    }
    --self->m_Blocks;
    return nullptr;
  }
  if (Pooled(oldSize) && Pooled(newSize)) {
    if (ClassOf(oldSize) == ClassOf(newSize)) return block;
    void* moved = self->Take(newSize);
    if (moved == nullptr) {
      if (newSize > oldSize) return nullptr;
      // Smaller and no page for it: the block serves as one of the smaller class.
      self->Reclass(block, oldSize, newSize);
      return block;
    }
    std::memcpy(moved, block, std::min(oldSize, newSize));
    self->Give(block, oldSize);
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
    self->Give(block, oldSize);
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

inline void* CScriptBlockPool::Take(std::size_t size) {
  FreeBlocks& free = m_Free[ClassOf(size)];
  void* block;
  if (free.count != 0) {
    block = free.stack[--free.count];
  } else if (free.linked != nullptr) {
    block = free.linked;
    free.linked = *static_cast<void**>(block);
  } else {
    return Carve(ClassOf(size));
  }
  Page* page = PageOf(block);
  if (page->live++ == 0) Revived(page);
  return block;
}

inline void CScriptBlockPool::Give(void* block, std::size_t size) {
  if (m_OrphanCount != 0 && GiveOrphan(block)) return;
  Push(block, ClassOf(size));
  Page* page = PageOf(block);
  if (--page->live == 0) Emptied(page);
}

inline void CScriptBlockPool::Push(void* block, std::size_t sizeClass) {
  FreeBlocks& free = m_Free[sizeClass];
  if (free.count < free.room) {
    free.stack[free.count++] = block;
    return;
  }
  *static_cast<void**>(block) = free.linked;
  free.linked = block;
}

void* CScriptBlockPool::Carve(std::size_t sizeClass) {
  const std::size_t bytes = (sizeClass + 1) * kGrain;
  if (m_PageLeft < bytes) {
    Page* page;
    if (m_Spare.next != &m_Spare) {
      page = static_cast<Page*>(m_Spare.next);
      Unlink(page);
      --m_SpareCount;
    } else {
      // Nothing changes before the page is had: a refused page leaves the pool as it was.
      void* memory = m_Source.take(m_Source.context);
      if (memory == nullptr) return nullptr;
      page = new (memory) Page{};
      ++m_PageCount;
    }
    page->live = 1;
    page->blocks = 0;
    Link(m_Pages, page);
    LeavePage();
    m_Page = page;
    m_PageNext = reinterpret_cast<char*>(page) + kPageHeader;
    m_PageLeft = kPageBytes - kPageHeader;
  }
  void* block = m_PageNext;
  m_PageNext += bytes;
  m_PageLeft -= bytes;
  ++m_Page->live;
  ++m_Page->blocks;
  Reserve(sizeClass);
  return block;
}

// One more block of the class: room in its stack for every block it has; without it the class links
// the rest.
void CScriptBlockPool::Reserve(std::size_t sizeClass) {
  FreeBlocks& free = m_Free[sizeClass];
  if (++m_Carved[sizeClass] <= free.room) return;
  const std::size_t room = std::max<std::size_t>(64, free.room * 2);
  if (auto* grown = static_cast<void**>(std::realloc(free.stack, room * sizeof(void*)))) {
    free.stack = grown;
    free.room = room;
  }
}

// The page cut from until now is left: the rest, too small for the class wanted, joins the free
// blocks of a smaller one, and the page is held no more.
void CScriptBlockPool::LeavePage() {
  Page* page = m_Page;
  if (page == nullptr) return;
  if (m_PageLeft >= kGrain) {
    const std::size_t sizeClass = ClassOf(m_PageLeft);
    ++page->blocks;
    Reserve(sizeClass);
    Push(m_PageNext, sizeClass);
  }
  m_Page = nullptr;
  m_PageLeft = 0;
  if (--page->live == 0) Emptied(page);
}

void CScriptBlockPool::Emptied(Page* page) {
  Unlink(page);
  Link(m_Empty, page);
  m_EmptyBlocks += page->blocks;
  std::size_t stacked = 0;
  for (const FreeBlocks& free : m_Free) stacked += free.count;
  if (m_EmptyBlocks * 2 >= stacked) Sweep();
}

void CScriptBlockPool::Revived(Page* page) {
  Unlink(page);
  Link(m_Pages, page);
  m_EmptyBlocks -= page->blocks;
}

// The blocks of pages with none live leave the free lists; a few of those pages are kept to be cut
// again by any class, the rest go back to the source.
void CScriptBlockPool::Sweep() {
  for (std::size_t sizeClass = 0; sizeClass < kClasses; ++sizeClass) {
    FreeBlocks& free = m_Free[sizeClass];
    std::size_t kept = 0;
    for (std::size_t i = 0; i < free.count; ++i) {
      void* block = free.stack[i];
      if (PageOf(block)->live != 0) {
        free.stack[kept++] = block;
      } else {
        --m_Carved[sizeClass];
      }
    }
    free.count = kept;
    void** tail = &free.linked;
    for (void* block = free.linked; block != nullptr;) {
      void* next = *static_cast<void**>(block);
      if (PageOf(block)->live != 0) {
        *tail = block;
        tail = static_cast<void**>(block);
      } else {
        --m_Carved[sizeClass];
      }
      block = next;
    }
    *tail = nullptr;
    const std::size_t need = std::max<std::size_t>(64, m_Carved[sizeClass]);
    if (free.room > need * 4) {
      if (auto* shrunk = static_cast<void**>(std::realloc(free.stack, need * 2 * sizeof(void*)))) {
        free.stack = shrunk;
        free.room = need * 2;
      }
    }
  }
  const std::size_t spares = std::max(kSparePages, m_PageCount / 8);
  while (m_Empty.next != &m_Empty) {
    Ring* page = m_Empty.next;
    Unlink(page);
    if (m_SpareCount < spares) {
      Link(m_Spare, page);
      ++m_SpareCount;
    } else {
      m_Source.give(m_Source.context, page);
      --m_PageCount;
    }
  }
  m_EmptyBlocks = 0;
}

void CScriptBlockPool::Reclass(void* block, std::size_t oldSize, std::size_t newSize) {
  for (Ring* orphan = m_Orphans.next; orphan != &m_Orphans; orphan = orphan->next) {
    if (static_cast<Chunk*>(orphan) + 1 == block) return;
  }
  --m_Carved[ClassOf(oldSize)];
  Reserve(ClassOf(newSize));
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

void CScriptBlockPool::Link(Ring& ring, Ring* node) {
  node->previous = &ring;
  node->next = ring.next;
  ring.next->previous = node;
  ring.next = node;
}

void CScriptBlockPool::Unlink(Ring* node) {
  node->previous->next = node->next;
  node->next->previous = node->previous;
}
