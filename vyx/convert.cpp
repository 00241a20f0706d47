/*
 * Rewrites the colour cells of direct-colour frames in place. A body's flags are checked first;
 * ForEachRecord then walks its uncompressed frame records, last first, and ForEachRow walks each
 * record's rows. ForEachRow counts a row's cells by decoding its run codes and hands the cell
 * stream to a converter: PackCells for depth code 2, WidenCells for depth code 1. One set of row
 * addresses serves a whole body, so a row that several frames point to is converted once.
 * ConvertFrameRecord applies the same steps to a single record and picks the converter from the
 * screen mode.
 */
#include "vyx/convert.h"

#include <unordered_set>

#include "platform/system/unaligned.h"
#include "vyx/body.h"
#include "vyx/row_code.h"
#include "vyx/run_data.h"
#include "vyx/state.h"

namespace vyx {

using platform::unaligned::Load;
using platform::unaligned::Store;

namespace {

// The cells of one direct-colour row's pixel stream.
template <Coding C>
std::size_t CountRowPixels(const std::uint8_t* codes, FrameKind kind) {
  RowDecoder<C> decoder;
  std::size_t pixels = 0;
  for (;;) {
    // Each code byte yields a run, and the end run returns the total counted so far.
    const RunCode run = decoder.Next(*codes++);
    if (run.kind == RunKind::kEnd) return pixels;
    const RunData data = RunDataOf(RowLayout::kTwoStreams, kind, run.kind);
    pixels += data.cellsPerPixel * std::size_t{run.length};
    // Steps past whatever the run carries in the code stream itself, so the next read lands on a
    // code byte.
    codes += data.InCodes(run.length);
  }
}

// Calls f(pixels, count) for each row of a direct-colour frame record whose pixel stream has
// not been seen yet; rows shared by several frames or rows are converted once.
template <class F>
void ForEachRow(std::uint8_t* header, std::uint32_t flags,
                std::unordered_set<const std::uint8_t*>& seen, F&& f) {
  const FrameView frame = ViewFrame(header);
  const FrameKind kind = KindOf(flags);
  for (std::int32_t r = 0; r < frame.height; ++r) {
    auto* row = const_cast<std::uint8_t*>(frame.Row(r));
    // The row's address is the key: a failed insert means this row was already converted through
    // another frame.
    if (!seen.insert(row).second) continue;
    // A row opens with a little-endian 32-bit offset to its code stream, and its cells begin right
    // after that word.
    const std::uint8_t* codes = row + ReadLe32(row);
    const std::size_t count = kind == FrameKind::kPlain
                                  ? CountRowPixels<Coding::kPlain>(codes, kind)
                                  : CountRowPixels<Coding::kFive>(codes, kind);
    f(row + 4, count);
  }
}

// Every uncompressed frame record of a body in its own layout, last first. Compressed records
// of grouped bodies are converted when they are unpacked.
template <class F>
void ForEachRecord(std::uint8_t* body, F&& f) {
  const BodyTables t = ReadTables(body);
  // Counts i down from count - 1, so a count of zero visits nothing.
  for (std::uint32_t i = t.count; i-- > 0;) {
    if (t.flags & flag::kGrouped) {
      // A compressed grouped body converts nothing here, whatever its index.
      if (t.flags & flag::kCompressed) return;
      const std::uint8_t* frames = FindGroup(body, static_cast<std::int32_t>(i));
      for (std::size_t slot = kGroupSlots; slot-- > 0;) {
        const std::uint32_t offset = ReadLe32(frames + 4 * slot);
        // A zero slot offset marks an empty slot.
        if (offset != 0) f(const_cast<std::uint8_t*>(frames + offset));
      }
    } else {
      const FrameRef ref = FindFrame(body, static_cast<std::int32_t>(i));
      if (ref.status == Lookup::kFound) f(const_cast<std::uint8_t*>(ref.header));
    }
  }
}

void PackCells(std::uint8_t* cells, std::size_t count) {
  const VyxPixelFormat& format = Lib().format;
  const int bl = format.blue_loss;
  const int gl = format.green_loss;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* cell = cells + 4 * i;
    // With blue_loss 3 and green_loss 2, this is cell[2] >> 3 << 11 | cell[1] >> 2 << 5 | cell[0]
    // >> 3, a 5:6:5 value.
    const std::uint32_t value = std::uint32_t{cell[2]} >> bl << (16 - bl - gl) |
                                std::uint32_t{cell[1]} >> gl << (8 - bl) |
                                std::uint32_t{cell[0]} >> bl;
    // Stores a full 32-bit word, so the cell stays 4 bytes wide.
    Store(cell, value);
  }
}

void WidenCells(std::uint8_t* cells, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto p = Load<std::uint16_t>(cells + 2 * i);
    // The low 5 bits stay and the upper bits move up one place. For example, 0x7FFF becomes
    // 0xFFDF, with the new low green bit set to 0.
    Store(cells + 2 * i, static_cast<std::uint16_t>((p & 0x1F) | ((p & 0xFFE0) << 1)));
  }
}

using CellConverter = void (*)(std::uint8_t*, std::size_t);

// Converts the whole body when it has run-length rows of the given depth.
void ConvertBody(std::uint8_t* body, int depth, CellConverter convert) {
  const std::uint32_t flags = ReadLe32(body);
  if (!(flags & flag::kRows) || DepthCode(flags) != depth) return;
  // Shared by every record of the body, so rows reused across frames are converted once.
  std::unordered_set<const std::uint8_t*> seen;
  ForEachRecord(body, [&](std::uint8_t* header) { ForEachRow(header, flags, seen, convert); });
}

}  // namespace

void PackBody32To16(std::uint8_t* body) { ConvertBody(body, 2, &PackCells); }

void WidenBody555(std::uint8_t* body) { ConvertBody(body, 1, &WidenCells); }

void ConvertFrameRecord(std::uint8_t* header, std::uint32_t flags) {
  const int mode = Lib().format.mode;
  const int depth = DepthCode(flags);
  if (!(flags & flag::kRows)) return;
  CellConverter convert = nullptr;
  // Depth code 2 is packed unless the mode is 2, and depth code 1 is widened only in mode 0. Every
  // other case returns untouched.
  if (depth == 2 && mode != 2) convert = &PackCells;
  if (depth == 1 && mode == 0) convert = &WidenCells;
  if (!convert) return;
  // This set is new for each call, so rows are deduplicated only within this one record.
  std::unordered_set<const std::uint8_t*> seen;
  ForEachRow(header, flags, seen, convert);
}

}  // namespace vyx

extern "C" {

void Vyx_Conv32_16(void* body) {
  // A null body is ignored.
  if (body) vyx::PackBody32To16(static_cast<std::uint8_t*>(body));
}

void Vyx_Conv32_64(void* body) {
  if (body) vyx::WidenBody555(static_cast<std::uint8_t*>(body));
}

}  // extern "C"
