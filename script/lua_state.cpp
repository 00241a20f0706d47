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

CScriptBlockPool::CScriptBlockPool() = default;

CScriptBlockPool::~CScriptBlockPool() {
  for (FreeBlocks& free : m_Free) std::free(free.stack);
  while (m_Chunks.next != &m_Chunks) {
    Chunk* chunk = m_Chunks.next;
    Unlink(chunk);
    std::free(chunk);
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
    // Smaller and no page for it: the block serves as one of the smaller class.
    if (moved == nullptr) return newSize < oldSize ? block : nullptr;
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
  // A chunk made small enough for a class. With no page for it, the chunk stays linked, to be
  // freed with the pool, and serves as a block of the class meanwhile.
  void* moved = self->Take(newSize);
  if (moved == nullptr) return block;
  std::memcpy(moved, block, newSize);
  self->FreeChunk(block);
  return moved;
}

inline void* CScriptBlockPool::Take(std::size_t size) {
  FreeBlocks& free = m_Free[ClassOf(size)];
  if (free.count != 0) return free.stack[--free.count];
  if (void* block = free.linked) {
    free.linked = *static_cast<void**>(block);
    return block;
  }
  return Carve(ClassOf(size));
}

inline void CScriptBlockPool::Give(void* block, std::size_t size) {
  FreeBlocks& free = m_Free[ClassOf(size)];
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
    // The rest of the page, too small for this class, joins the free blocks of a smaller one.
    if (m_PageLeft >= kGrain) Give(m_PageNext, m_PageLeft);
    void* page = NewChunk(kPageBytes);
    if (page == nullptr) return nullptr;
    m_PageNext = static_cast<char*>(page);
    m_PageLeft = kPageBytes;
  }
  // Room in the stack for every block of the class; without it the class links the rest.
  FreeBlocks& free = m_Free[sizeClass];
  if (++m_Carved[sizeClass] > free.room) {
    const std::size_t room = std::max<std::size_t>(64, free.room * 2);
    if (auto* grown = static_cast<void**>(std::realloc(free.stack, room * sizeof(void*)))) {
      free.stack = grown;
      free.room = room;
    }
  }
  void* block = m_PageNext;
  m_PageNext += bytes;
  m_PageLeft -= bytes;
  return block;
}

void* CScriptBlockPool::NewChunk(std::size_t size) {
  if (size > SIZE_MAX - sizeof(Chunk)) return nullptr;
  auto* chunk = static_cast<Chunk*>(std::malloc(sizeof(Chunk) + size));
  if (chunk == nullptr) return nullptr;
  Link(chunk);
  return chunk + 1;
}

void* CScriptBlockPool::ResizeChunk(void* block, std::size_t size) {
  if (size > SIZE_MAX - sizeof(Chunk)) return nullptr;
  Chunk* chunk = static_cast<Chunk*>(block) - 1;
  Unlink(chunk);
  auto* moved = static_cast<Chunk*>(std::realloc(chunk, sizeof(Chunk) + size));
  if (moved == nullptr) {
    Link(chunk);
    return nullptr;
  }
  Link(moved);
  return moved + 1;
}

void CScriptBlockPool::FreeChunk(void* block) {
  Chunk* chunk = static_cast<Chunk*>(block) - 1;
  Unlink(chunk);
  std::free(chunk);
}

void CScriptBlockPool::Link(Chunk* chunk) {
  chunk->previous = &m_Chunks;
  chunk->next = m_Chunks.next;
  m_Chunks.next->previous = chunk;
  m_Chunks.next = chunk;
}

void CScriptBlockPool::Unlink(Chunk* chunk) {
  chunk->previous->next = chunk->next;
  chunk->next->previous = chunk->previous;
}
