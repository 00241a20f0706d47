#pragma once
// Reading a sprite body in memory: its flags, palette, frame tables and frame records. Every
// offset is relative to a place inside the body; its numbers (flags, counts, offsets, frame
// headers, positions) are little-endian and may be unaligned, read and written through
// platform/system/byte_order.h. Its colours (palette entries and pixel cells) are pixels that the
// drawing copies straight to a surface: they are loaded and stored as a surface holds them,
// through platform/system/unaligned.h.
#include <cstddef>
#include <cstdint>

#include "platform/system/byte_order.h"

namespace vyx {

inline const std::uint8_t* AsBytes(const void* p) { return static_cast<const std::uint8_t*>(p); }

// Body flags.
namespace flag {
inline constexpr std::uint32_t kGrouped = 0x1;
inline constexpr std::uint32_t kPaletteCode = 0x2;
inline constexpr std::uint32_t kPalette16 = 0x4;
inline constexpr std::uint32_t kPalette32 = 0x8;
inline constexpr std::uint32_t kAlpha = 0x10;
inline constexpr std::uint32_t kRows = 0x20;
inline constexpr std::uint32_t kIndexStream = 0x40;
inline constexpr std::uint32_t kPixels16 = 0x80;
inline constexpr std::uint32_t kPixels32 = 0x100;
inline constexpr std::uint32_t kShadow = 0x200;
inline constexpr std::uint32_t kPaletteConverted = 0x400;
inline constexpr std::uint32_t kStoredPosition = 0x800;
inline constexpr std::uint32_t kCompressed = 0x1000;
}  // namespace flag

inline constexpr std::size_t kGroupSlots = 6;
inline constexpr std::size_t kFrameHeaderBytes = 8;
inline constexpr std::size_t kStoredPositionBytes = 4;

constexpr std::size_t PaletteBytes(std::uint32_t flags) {
  if (flags & flag::kPalette32) return 1024;
  if (flags & flag::kPalette16) return 512;
  return 0;
}

// Pixel depth code: 0 palette indices, 1 16-bit pixels, 2 32-bit pixels (bit 8 wins).
constexpr int DepthCode(std::uint32_t flags) {
  if (flags & flag::kPixels32) return 2;
  if (flags & flag::kPixels16) return 1;
  return 0;
}

// How the rows of a body's frames are coded and laid out.
enum class FrameKind : std::uint8_t { kPlain, kAlpha, kShadow };

constexpr FrameKind KindOf(std::uint32_t flags) {
  if (flags & flag::kShadow) return FrameKind::kShadow;
  if (flags & flag::kAlpha) return FrameKind::kAlpha;
  return FrameKind::kPlain;
}

// Frames are run-length rows that the drawing and hit-test walks may decode.
constexpr bool HasRows(std::uint32_t flags) { return (flags & (flag::kRows | flag::kShadow)) != 0; }

// The table of frame (or group) offsets and the count in front of it.
struct BodyTables {
  std::uint32_t flags;
  std::uint32_t count;
  std::size_t countOffset;  // byte offset of the count word in the body
  const std::uint8_t* table;
};

inline BodyTables ReadTables(const std::uint8_t* body) {
  BodyTables t;
  t.flags = ReadLe32(body);
  t.countOffset = 4 + PaletteBytes(t.flags);
  t.count = ReadLe32(body + t.countOffset);
  t.table = body + t.countOffset + 4;
  return t;
}

enum class Lookup : std::uint8_t { kFound, kMissing, kEmpty };

// A frame record: `header` is its width field; `stored` its stored position or null.
struct FrameRef {
  Lookup status = Lookup::kMissing;
  const std::uint8_t* header = nullptr;
  const std::uint8_t* stored = nullptr;
};

// Frame `index` of the flat layout (whatever bit 0 says).
inline FrameRef FindFrame(const std::uint8_t* body, std::int32_t index) {
  const BodyTables t = ReadTables(body);
  FrameRef ref;
  if (static_cast<std::uint32_t>(index) >= t.count) return ref;
  const std::uint32_t offset = ReadLe32(t.table + 4 * static_cast<std::size_t>(index));
  if (offset == 0) {
    ref.status = Lookup::kEmpty;
    return ref;
  }
  ref.status = Lookup::kFound;
  ref.header = t.table + offset;
  if (t.flags & flag::kStoredPosition) {
    ref.stored = ref.header;
    ref.header += kStoredPositionBytes;
  }
  return ref;
}

// The six-entry frame table of a group, or null for a group not below the count.
inline const std::uint8_t* FindGroup(const std::uint8_t* body, std::int32_t group) {
  const BodyTables t = ReadTables(body);
  if (static_cast<std::uint32_t>(group) >= t.count) return nullptr;
  return t.table + ReadLe32(t.table + 4 * static_cast<std::size_t>(group));
}

// Slot `slot` of group `group` of the grouped layout. Slots outside 0 to 5 are missing.
inline FrameRef FindGroupFrame(const std::uint8_t* body, std::int32_t group, std::int32_t slot) {
  FrameRef ref;
  const std::uint8_t* frames = FindGroup(body, group);
  if (!frames || static_cast<std::uint32_t>(slot) >= kGroupSlots) return ref;
  const std::uint32_t offset = ReadLe32(frames + 4 * static_cast<std::size_t>(slot));
  if (offset == 0) {
    ref.status = Lookup::kEmpty;
    return ref;
  }
  ref.status = Lookup::kFound;
  ref.header = frames + offset;
  return ref;
}

// The 8-byte header of a frame record and where its row table and rows lie.
struct FrameView {
  std::int32_t width;
  std::int32_t height;
  std::int32_t hotX;
  std::int32_t hotY;
  const std::uint8_t* rowTable;
  const std::uint8_t* rows;

  const std::uint8_t* Row(std::int32_t r) const {
    return rows + ReadLe32(rowTable + 4 * static_cast<std::size_t>(r));
  }
};

// The target column or row of a frame's first pixel: position minus hot spot, on 32 bits.
inline std::int32_t Place(std::int32_t position, std::int32_t hotSpot) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(position) -
                                   static_cast<std::uint32_t>(hotSpot));
}

inline FrameView ViewFrame(const std::uint8_t* header) {
  FrameView f;
  f.width = ReadLe16(header);
  f.height = ReadLe16(header + 2);
  f.hotX = static_cast<std::int16_t>(ReadLe16(header + 4));
  f.hotY = static_cast<std::int16_t>(ReadLe16(header + 6));
  f.rowTable = header + kFrameHeaderBytes;
  f.rows = f.rowTable + 4 * static_cast<std::size_t>(f.height);
  return f;
}

}  // namespace vyx
