/*
 * Checks a sprite body before anything reads it: the flags, the frame table, groups of frame
 * slots, each frame record, its row table and every row's code stream, each length compared
 * against the body's end. Along the way it records which byte ranges frames are read by and which
 * are rewritten in place later. After every record has been walked, Extents::Disjoint rejects a
 * body where the two kinds of range overlap. Records reached from several entries are checked and
 * recorded only once.
 */
#include "vyx/validate.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/files/count_rule.h"
#include "vyx/body.h"
#include "vyx/frame_cache.h"
#include "vyx/row_code.h"
#include "vyx/run_data.h"

namespace vyx {

namespace {

// Zero when p is at or past end, so comparisons with the result never wrap.
std::size_t Left(const std::uint8_t* p, const std::uint8_t* end) {
  return p < end ? static_cast<std::size_t>(end - p) : 0;
}

// The byte ranges of a body that its frames are read by (tables, sizes, row tables, code
// offsets, code streams) and those that are rewritten in place after the check (pixel cells by
// the load's conversions, hot spots by Vyx_Modoff). A rewrite landing on structure would change
// a checked body into an unchecked one.
class Extents {
 public:
  void Structure(const std::uint8_t* from, std::size_t n) { Add(m_Structure, from, n); }
  void Rewritten(const std::uint8_t* from, std::size_t n) { Add(m_Rewritten, from, n); }

  // Merges the structure ranges, which sorting leaves in start order, into disjoint half-open
  // intervals. For each write it then finds the first interval ending after the write's start.
  // Example: [10,20) and [15,30) merge into [10,30); a write [28,32) finds it because 28 < 30, and
  // 10 < 32 fails the body, while [30,34) passes.
  bool Disjoint() {
    std::sort(m_Structure.begin(), m_Structure.end());
    std::vector<Range> merged;
    for (const Range& r : m_Structure) {
      if (!merged.empty() && r.first <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, r.second);
      } else {
        merged.push_back(r);
      }
    }
    for (const Range& w : m_Rewritten) {
      const auto it =
          std::upper_bound(merged.begin(), merged.end(), w.first,
                           [](std::uintptr_t v, const Range& r) { return v < r.second; });
      if (it != merged.end() && it->first < w.second) return false;
    }
    return true;
  }

 private:
  using Range = std::pair<std::uintptr_t, std::uintptr_t>;

  // Empty ranges are not kept, so they can never overlap anything.
  static void Add(std::vector<Range>& to, const std::uint8_t* from, std::size_t n) {
    const auto first = reinterpret_cast<std::uintptr_t>(from);
    if (n != 0) to.emplace_back(first, first + n);
  }

  std::vector<Range> m_Structure;
  std::vector<Range> m_Rewritten;
};

// Walks one code stream from `p`; counts the pixels that the pixel stream must hold and
// finds where the stream ends.
template <Coding C>
bool CheckCodes(const std::uint8_t* p, const std::uint8_t* end, std::int32_t width,
                RowLayout layout, FrameKind kind, std::size_t& pixels,
                const std::uint8_t*& streamEnd) {
  RowDecoder<C> decoder;
  std::int64_t column = 0;
  pixels = 0;
  for (;;) {
    // A stream that runs out before its end-of-row byte fails.
    if (p >= end) return false;
    const RunCode run = decoder.Next(*p++);
    if (run.kind == RunKind::kEnd) {
      streamEnd = p;
      return true;
    }
    column += run.length;
    // The runs may cover fewer columns than the width, but never more.
    if (column > width) return false;
    const RunData data = RunDataOf(layout, kind, run.kind);
    // Only two-stream rows have pixel cells; for one-stream rows this stays 0.
    pixels += data.cellsPerPixel * std::size_t{run.length};
    // The run's bytes in the code stream must fit before they are stepped over.
    if (data.InCodes(run.length) > Left(p, end)) return false;
    p += data.InCodes(run.length);
  }
}

bool CheckRow(const std::uint8_t* row, const std::uint8_t* end, std::int32_t width,
              std::uint32_t flags, Extents& extents) {
  const FrameKind kind = KindOf(flags);
  const RowLayout layout = LayoutOf(flags);
  const std::uint8_t* streamEnd = nullptr;
  auto codes = [&](const std::uint8_t* p, std::size_t& pixels) {
    const bool sound =
        kind == FrameKind::kPlain
            ? CheckCodes<Coding::kPlain>(p, end, width, layout, kind, pixels, streamEnd)
            : CheckCodes<Coding::kFive>(p, end, width, layout, kind, pixels, streamEnd);
    if (sound) extents.Structure(p, static_cast<std::size_t>(streamEnd - p));
    return sound;
  };
  std::size_t pixels = 0;
  // One-stream rows are their code stream alone. Two-stream rows start with a 4-byte offset to the
  // codes, and the pixel cells follow that field: 2 bytes each for depth code 1, else 4.
  if (layout == RowLayout::kOneStream) return codes(row, pixels);

  if (Left(row, end) < 4) return false;
  const std::uint32_t codeOffset = ReadLe32(row);
  if (codeOffset >= Left(row, end)) return false;
  if (!codes(row + codeOffset, pixels)) return false;
  const std::size_t cell = DepthCode(flags) == 1 ? 2 : 4;
  // Division keeps pixels * cell from overflowing. Example: 10 cells at depth code 1 need 20 bytes
  // after the offset.
  if (pixels > (Left(row, end) - 4) / cell) return false;
  extents.Structure(row, 4);
  // The cells are rewritten by the conversions, so Disjoint fails when they overlap this row's
  // codes or any other structure.
  extents.Rewritten(row + 4, pixels * cell);
  return true;
}

bool CheckFrameRecord(const std::uint8_t* header, const std::uint8_t* end, std::uint32_t flags,
                      Extents& extents) {
  if (Left(header, end) < kFrameHeaderBytes) return false;
  const FrameView frame = ViewFrame(header);
  if (Left(frame.rowTable, end) < 4 * static_cast<std::size_t>(frame.height)) return false;
  extents.Structure(header, 4);      // width and height
  extents.Rewritten(header + 4, 4);  // the hot spot
  extents.Structure(frame.rowTable, 4 * static_cast<std::size_t>(frame.height));
  // Frames without rows end after their row table. Each row offset is counted from frame.rows.
  if (!HasRows(flags)) return true;
  for (std::int32_t r = 0; r < frame.height; ++r) {
    const std::uint32_t offset = ReadLe32(frame.rowTable + 4 * static_cast<std::size_t>(r));
    if (offset >= Left(frame.rows, end)) return false;
    if (!CheckRow(frame.rows + offset, end, frame.width, flags, extents)) return false;
  }
  return true;
}

class BodyChecker {
 public:
  BodyChecker(const std::uint8_t* body, std::size_t size) : m_Body(body), m_Size(size) {}

  bool Check() {
    if (m_Size < 4) return false;
    const std::uint32_t flags = ReadLe32(m_Body);
    m_Flags = flags;
    // A body may carry at most one of the two palette flags.
    if ((flags & flag::kPalette16) && (flags & flag::kPalette32)) return false;
    // Drawing picks one-stream rows by the depth, the hit test by bit 6: they must agree.
    if (HasRows(flags) && ((flags & flag::kIndexStream) != 0) != (DepthCode(flags) == 0)) {
      return false;
    }
    const std::size_t countOffset = 4 + PaletteBytes(flags);
    if (countOffset + 4 > m_Size) return false;
    const std::uint32_t count = ReadLe32(m_Body + countOffset);
    m_Table = countOffset + 4;
    // The table of count 4-byte offsets follows the count, and its entries are relative to the
    // table's start.
    if (!CountFits(count, 4, m_Size - m_Table)) return false;
    m_Extents.Structure(m_Body + m_Table, 4 * std::size_t{count});

    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t offset = ReadLe32(m_Body + m_Table + 4 * std::size_t{i});
      // In grouped bodies every entry names a group, even offset 0. In other bodies 0 marks an
      // empty entry, and stored positions sit before the record.
      if (flags & flag::kGrouped) {
        if (!CheckGroup(m_Table + offset)) return false;
      } else if (offset != 0) {
        std::size_t record = m_Table + offset;
        if (flags & flag::kStoredPosition) record += kStoredPositionBytes;
        if (!CheckRecord(record, false)) return false;
      }
    }
    return m_Extents.Disjoint();
  }

 private:
  bool CheckGroup(std::size_t frames) {
    // Written as a subtraction so that a large offset cannot overflow.
    if (frames > m_Size || m_Size - frames < 4 * kGroupSlots) return false;
    m_Extents.Structure(m_Body + frames, 4 * kGroupSlots);
    for (std::size_t slot = 0; slot < kGroupSlots; ++slot) {
      const std::uint32_t offset = ReadLe32(m_Body + frames + 4 * slot);
      // A slot's offset is counted from the group's start; 0 is an empty slot.
      if (offset != 0 && !CheckRecord(frames + offset, (m_Flags & flag::kCompressed) != 0)) {
        return false;
      }
    }
    return true;
  }

  bool CheckRecord(std::size_t record, bool compressed) {
    if (record > m_Size) return false;
    // A repeated record returns true at once, so its ranges are not added twice.
    if (!m_Checked.insert(record).second) return true;  // shared record, checked already
    const std::uint8_t* header = m_Body + record;
    const std::uint8_t* end = m_Body + m_Size;
    // Nothing rewrites compressed records in the body: they are converted once unpacked.
    return compressed ? CheckCompressedFrame(header, end, m_Flags)
                      : CheckFrameRecord(header, end, m_Flags, m_Extents);
  }

  const std::uint8_t* m_Body;
  std::size_t m_Size;
  std::uint32_t m_Flags = 0;
  std::size_t m_Table = 0;
  std::unordered_set<std::size_t> m_Checked;
  Extents m_Extents;
};

}  // namespace

// Checks a single record on its own, with ranges of its own.
bool CheckFrameRecord(const std::uint8_t* header, const std::uint8_t* end, std::uint32_t flags) {
  Extents extents;
  return CheckFrameRecord(header, end, flags, extents) && extents.Disjoint();
}

bool CheckBody(const std::uint8_t* body, std::size_t size) {
  return body && BodyChecker(body, size).Check();
}

}  // namespace vyx
