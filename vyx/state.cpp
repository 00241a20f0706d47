/*
 * Holds the one Library instance behind Lib(), keeps the name of the last failing file, and builds
 * the shadow and lighting tables on first use. UseTable takes the block from the client's
 * allocator when one is set, else from malloc, constructs the tables in it, fills them for the
 * current format and refills them whenever the format has changed since. It then makes that table
 * the one lightenInUse points at; in mode 2 it returns at once and leaves lightenInUse as it was.
 */
#include "vyx/state.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace vyx {

namespace {

Library g_Library;

std::int32_t UseTable(LazyTable& lazy, void (*fill)(const VyxPixelFormat&, ChannelTables&)) {
  Library& lib = Lib();
  if (lib.format.mode == 2) return 0;  // the 32-bit mode blends without tables
  if (!lazy.table) {
    const bool owned = lib.alloc == nullptr;
    void* block = owned ? std::malloc(sizeof(ChannelTables)) : lib.alloc(sizeof(ChannelTables));
    if (!block) return VYX_ERR_MEMORY;
    lazy.table = new (block) ChannelTables;
    lazy.owned = owned;
    fill(lib.format, *lazy.table);
    lazy.format = lib.format;
  } else if (std::memcmp(&lazy.format, &lib.format, sizeof lib.format) != 0) {
    fill(lib.format, *lazy.table);
    lazy.format = lib.format;
  }
  lib.lightenInUse = lazy.table;
  return 0;
}

}  // namespace

Library& Lib() { return g_Library; }

void SetLastName(const char* name) {
  char* out = Lib().lastName;
  if (!name) name = "";
  std::size_t n = std::strlen(name);
  // A longer name is cut so that the last byte stays free for the terminator: a 300-character name
  // keeps its first 255.
  if (n >= kLastNameSize) n = kLastNameSize - 1;
  std::memcpy(out, name, n);
  out[n] = '\0';
}

std::int32_t UseShadowTable() { return UseTable(Lib().shadow, &FillShadow); }
std::int32_t UseLightingTable() { return UseTable(Lib().lighting, &FillLighting); }

}  // namespace vyx
