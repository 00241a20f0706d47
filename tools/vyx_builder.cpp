/*
 * Codes a description of sprite frames into the byte layout of vyx bodies and files. CVyxRun and
 * CVyxFrame factories build the description, CodeRow turns each row into codes and pixel cells as
 * RowLayout says, and BuildVyxRows lays the rows out behind an offset table. BuildVyxBody writes
 * flags, a palette padded to the size the flags demand, a frame count and an offset table, then
 * each frame's record, either flat or in groups of kGroupSlots. Offsets are written by reserving
 * zeroed slots first and overwriting them with SetU32 once the target's position is known.
 */
#include "tools/vyx_builder.h"

#include <algorithm>
#include <stdexcept>

#include "platform/system/byte_order.h"
#include "tools/bigfile_writer.h"
#include "vyx/row_code.h"

namespace {

using vyx::Coding;
using vyx::RunKind;

// Overwrites four bytes at `at` in place, little-endian; the slot must already exist (at + 4 <=
// size), which is why every offset slot is appended as zeros first.
void SetU32(std::string& out, std::size_t at, std::uint32_t v) {
  WriteLe32(reinterpret_cast<std::uint8_t*>(&out[at]), v);
}

// kEnd is returned only for a value outside the four enumerators.
RunKind KindOf(CVyxRun::Kind kind) {
  switch (kind) {
    case CVyxRun::Kind::kSkip:
      return RunKind::kSkip;
    case CVyxRun::Kind::kCopy:
      return RunKind::kCopy;
    case CVyxRun::Kind::kBlend:
      return RunKind::kBlend;
    case CVyxRun::Kind::kShade:
      return RunKind::kShade;
  }
  return RunKind::kEnd;
}

// How a body's rows are coded.
struct RowLayout {
  Coding coding;
  bool shadeLevel;  // alpha frames give each shade run a level byte
  bool oneStream;   // palette indices between the codes
  int cell;         // bytes of a pixel in the pixel stream

  // Example: kAlpha without kShadow gives five-code rows with a level byte after each shade code;
  // depth code 0 gives one stream with 1-byte palette indices, code 1 gives 2-byte cells and any
  // other code 4-byte cells.
  explicit RowLayout(std::uint32_t flags)
      : coding((flags & (vyx::flag::kAlpha | vyx::flag::kShadow)) ? Coding::kFive : Coding::kPlain),
        shadeLevel((flags & vyx::flag::kAlpha) && !(flags & vyx::flag::kShadow)),
        oneStream(vyx::DepthCode(flags) == 0),
        cell(vyx::DepthCode(flags) == 1 ? 2 : 4) {}
};

// One coded row: its code stream (with the run data of one-stream rows) and its pixel cells.
struct CodedRow {
  std::string codes;
  std::string cells;
};

void PutPixel(std::string& out, std::uint32_t pixel, int bytes) {
  if (bytes == 1) {
    out.push_back(static_cast<char>(pixel & 0xFF));
  } else if (bytes == 2) {
    AppendLe16(out, pixel);
  } else {
    AppendLe32(out, pixel);
  }
}

// Splits each run into as many codes as MaxRunLength allows, and that limit depends on the
// previous code's kind, so `state` is updated after every piece. With a limit of 100 in every
// state, a 250-pixel copy gives codes for 100, 100 and 50 pixels.
CodedRow CodeRow(const RowLayout& layout, CVyxRow row) {
  // Trailing transparent pixels are not coded: no end code may follow a skip.
  while (!row.empty() && row.back().kind == CVyxRun::Kind::kSkip) row.pop_back();
  CodedRow out;
  RunKind state = RunKind::kEnd;
  const int pixelBytes = layout.oneStream ? 1 : layout.cell;
  // One-stream rows interleave the 1-byte indices with the codes; otherwise pixels go into the
  // separate cell stream.
  std::string& pixelStream = layout.oneStream ? out.codes : out.cells;
  for (const CVyxRun& run : row) {
    const RunKind kind = KindOf(run.kind);
    const bool hasPixels = kind == RunKind::kCopy || kind == RunKind::kBlend;
    // Copy and blend lengths come from the pixel count, so `length` is ignored for them; skip and
    // shade runs use `length`.
    const int total = hasPixels ? static_cast<int>(run.pixels.size()) : run.length;
    if (kind == RunKind::kBlend && run.levels.size() != run.pixels.size()) {
      throw std::invalid_argument("blend run needs one level a pixel");
    }
    for (int done = 0; done < total;) {
      const int n = std::min(total - done, vyx::MaxRunLength(layout.coding, state, kind));
      out.codes.push_back(static_cast<char>(vyx::EncodeRun(layout.coding, state, kind, n)));
      // Every split piece of a shade run repeats the same level byte.
      if (kind == RunKind::kShade && layout.shadeLevel)
        out.codes.push_back(static_cast<char>(run.level));
      // In two-stream rows a piece's levels all follow its code; in one-stream rows each level
      // precedes its own index, as in the loop below.
      if (kind == RunKind::kBlend && !layout.oneStream) {
        for (int i = done; i < done + n; ++i) out.codes.push_back(static_cast<char>(run.levels[i]));
      }
      for (int i = done; hasPixels && i < done + n; ++i) {
        if (kind == RunKind::kBlend && layout.oneStream)
          out.codes.push_back(static_cast<char>(run.levels[i]));
        PutPixel(pixelStream, run.pixels[i], pixelBytes);
      }
      state = kind;
      done += n;
    }
  }
  // The end code is coded against the last run's kind; an empty row yields only an end code with
  // state kEnd.
  out.codes.push_back(static_cast<char>(vyx::EncodeRun(layout.coding, state, RunKind::kEnd, 0)));
  return out;
}

// Four 16-bit little-endian fields; the hot spot is masked to 16 bits, so a negative value such as
// -3 is stored as 0xFFFD.
std::string FrameHeader(const CVyxFrame& frame) {
  std::string out;
  AppendLe16(out, static_cast<std::uint32_t>(frame.width));
  AppendLe16(out, static_cast<std::uint32_t>(frame.height));
  AppendLe16(out, static_cast<std::uint32_t>(frame.hotX) & 0xFFFF);
  AppendLe16(out, static_cast<std::uint32_t>(frame.hotY) & 0xFFFF);
  return out;
}

}  // namespace

CVyxRun CVyxRun::Skip(int n) { return CVyxRun{Kind::kSkip, n, {}, {}, 0}; }

CVyxRun CVyxRun::Copy(std::vector<std::uint32_t> pixels) {
  const int n = static_cast<int>(pixels.size());
  return CVyxRun{Kind::kCopy, n, std::move(pixels), {}, 0};
}

// Length is the pixel count; a levels vector of another size is only caught when CodeRow codes the
// run.
CVyxRun CVyxRun::Blend(std::vector<std::uint8_t> levels, std::vector<std::uint32_t> pixels) {
  const int n = static_cast<int>(pixels.size());
  return CVyxRun{Kind::kBlend, n, std::move(pixels), std::move(levels), 0};
}

CVyxRun CVyxRun::Shade(int n, std::uint8_t level) {
  return CVyxRun{Kind::kShade, n, {}, {}, level};
}

// Height is taken from the number of rows given.
CVyxFrame CVyxFrame::Of(int width, std::vector<CVyxRow> rows, int hotX, int hotY) {
  CVyxFrame frame;
  frame.width = width;
  frame.height = static_cast<int>(rows.size());
  frame.hotX = hotX;
  frame.hotY = hotY;
  frame.rows = std::move(rows);
  return frame;
}

// Rows past the end of frame.rows, possible when height was set directly, are coded as empty rows,
// each only an end code.
std::string BuildVyxRows(std::uint32_t flags, const CVyxFrame& frame) {
  const RowLayout layout(flags);
  std::vector<CodedRow> coded;
  for (int r = 0; r < frame.height; ++r) {
    coded.push_back(
        CodeRow(layout, r < static_cast<int>(frame.rows.size()) ? frame.rows[r] : CVyxRow{}));
  }
  std::string table;
  std::string rows;
  // One-stream table entries are offsets from the start of the row data, not of the table: rows of
  // 3 and 5 code bytes give entries 0 and 3.
  if (layout.oneStream) {
    for (const CodedRow& row : coded) {
      AppendLe32(table, static_cast<std::uint32_t>(rows.size()));
      rows += row.codes;
    }
    return table + rows;
  }
  // Each row: the offset of its codes and its pixels; then all rows' codes.
  std::vector<std::size_t> rowStarts;
  // Each row is a placeholder u32 then its cells; all code streams follow. Cells of 8 and 4 bytes
  // put row 0 at 0 and row 1 at 12, codes start at 16, so row 0's slot gets 16 and, after 3 code
  // bytes, row 1's gets 19 - 12 = 7.
  for (const CodedRow& row : coded) {
    rowStarts.push_back(rows.size());
    AppendLe32(table, static_cast<std::uint32_t>(rows.size()));
    AppendLe32(rows, 0);
    rows += row.cells;
  }
  for (std::size_t r = 0; r < coded.size(); ++r) {
    SetU32(rows, rowStarts[r], static_cast<std::uint32_t>(rows.size() - rowStarts[r]));
    rows += coded[r].codes;
  }
  return table + rows;
}

std::string BuildVyxBody(const CVyxBodyPlan& plan) {
  const std::uint32_t flags = plan.flags;
  std::string body;
  AppendLe32(body, flags);
  // The entry count is derived from the byte size the flags demand; missing palette entries are
  // written as 0 and extra ones are dropped.
  const std::size_t paletteEntries =
      vyx::PaletteBytes(flags) / ((flags & vyx::flag::kPalette32) ? 4 : 2);
  for (std::size_t i = 0; i < paletteEntries; ++i) {
    const std::uint32_t entry = i < plan.palette.size() ? plan.palette[i] : 0;
    (flags & vyx::flag::kPalette32) ? AppendLe32(body, entry) : AppendLe16(body, entry);
  }

  // Only the row data is compressed; the frame header before it stays plain.
  auto record = [&](const CVyxFrame& frame) {
    std::string rows = BuildVyxRows(flags, frame);
    if (flags & vyx::flag::kCompressed) {
      rows = plan.storedStreams ? LzssStore(rows) : LzssCompress(rows);
    }
    return FrameHeader(frame) + rows;
  };

  const bool grouped = (flags & vyx::flag::kGrouped) != 0;
  const std::size_t count = grouped ? plan.groups.size() : plan.frames.size();
  // Each entry is measured from the start of the table, the byte after the count; an absent frame
  // or group keeps the entry 0.
  AppendLe32(body, static_cast<std::uint32_t>(count));
  const std::size_t table = body.size();
  body.append(4 * count, '\0');
  for (std::size_t i = 0; i < count; ++i) {
    if (!grouped) {
      if (!plan.frames[i]) continue;
      SetU32(body, table + 4 * i, static_cast<std::uint32_t>(body.size() - table));
      // The stored position sits between the offset target and the record, and only flat bodies
      // carry it.
      if (flags & vyx::flag::kStoredPosition) {
        AppendLe16(body, plan.frames[i]->storedX);
        AppendLe16(body, plan.frames[i]->storedY);
      }
      body += record(*plan.frames[i]);
      continue;
    }
    // A group's entry points to its own table of kGroupSlots entries, each measured from that
    // table's start; empty slots stay 0.
    const std::size_t frames = body.size();
    SetU32(body, table + 4 * i, static_cast<std::uint32_t>(frames - table));
    body.append(4 * vyx::kGroupSlots, '\0');
    for (std::size_t slot = 0; slot < vyx::kGroupSlots; ++slot) {
      if (!plan.groups[i][slot]) continue;
      SetU32(body, frames + 4 * slot, static_cast<std::uint32_t>(body.size() - frames));
      body += record(*plan.groups[i][slot]);
    }
  }
  return body;
}

std::string BuildVyxFile(std::string_view magic, const CVyxBodyPlan& plan) {
  // The magic is cut or padded with spaces to exactly 8 bytes: "ABC" becomes "ABC" followed by
  // five spaces.
  std::string file(magic.substr(0, 8));
  file.resize(8, ' ');
  return file + BuildVyxBody(plan);
}
