#pragma once
// The library's process-wide state: one instance, zero when the library is loaded, used by one
// thread at a time.
#include <cstdint>

#include "vyx/tables.h"
#include "vyx/vyx.h"

namespace vyx {

struct FileCallbacks {
  VyxOpenCallback open = nullptr;
  VyxReadCallback read = nullptr;
  VyxCloseCallback close = nullptr;
  void* user = nullptr;
};

// A shadow or lighting table, built on first use; `owned` when it came from the runtime's
// allocator rather than the client's. `format` is the pixel format it was filled for: a table
// kept across a change of format is filled again before it is used.
struct LazyTable {
  ChannelTables* table = nullptr;
  bool owned = false;
  VyxPixelFormat format{};
};

inline constexpr std::size_t kLastNameSize = 256;

struct Library {
  VyxPixelFormat format{};
  FileCallbacks files;
  VyxAllocFunction alloc = nullptr;

  DarkenTables darken{};
  std::uint32_t halvingMask = 0;
  LevelTable levelProduct{};
  LazyTable shadow;
  LazyTable lighting;
  const ChannelTables* lightenInUse = nullptr;

  char lastName[kLastNameSize] = {};
};

Library& Lib();

inline bool Is32BitMode() { return (Lib().format.mode & 2) != 0; }

// Keeps the name of a file that failed to open or read, cut at 255 characters.
void SetLastName(const char* name);

// Builds the shadow or lighting table on first use (modes 0 and 1) and makes it current;
// VYX_ERR_MEMORY when it cannot be allocated, else 0.
std::int32_t UseShadowTable();
std::int32_t UseLightingTable();

}  // namespace vyx
