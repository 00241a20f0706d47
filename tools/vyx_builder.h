#pragma once
// Writes sprite bodies and sprite files from a description of their frames: fixtures for the
// sprite library's tests and benchmarks. Rows are coded with the library's prefix tables, long
// runs split as a writer must split them; grouped bodies may carry compressed frames.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vyx/body.h"

// One run of a row. Pixels are palette indices (index bodies) or pixel values (16- or 32-bit
// bodies), one per pixel of a copy or blend run.
struct CVyxRun {
  enum class Kind : std::uint8_t { kSkip, kCopy, kBlend, kShade };

  Kind kind = Kind::kSkip;
  int length = 0;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> levels;  // blend: one a pixel
  std::uint8_t level = 0;            // shade run of an alpha frame

  static CVyxRun Skip(int n);
  static CVyxRun Copy(std::vector<std::uint32_t> pixels);
  static CVyxRun Blend(std::vector<std::uint8_t> levels, std::vector<std::uint32_t> pixels);
  static CVyxRun Shade(int n, std::uint8_t level = 0);
};

using CVyxRow = std::vector<CVyxRun>;

struct CVyxFrame {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::uint16_t storedX = 0;  // written when the body has stored positions
  std::uint16_t storedY = 0;
  std::vector<CVyxRow> rows;  // one per row

  // A frame of `rows.size()` rows.
  static CVyxFrame Of(int width, std::vector<CVyxRow> rows, int hotX = 0, int hotY = 0);
};

using CVyxSlot = std::optional<CVyxFrame>;  // none: an empty frame or slot
using CVyxGroup = std::array<CVyxSlot, vyx::kGroupSlots>;

struct CVyxBodyPlan {
  CVyxBodyPlan() = default;
  CVyxBodyPlan(std::uint32_t flags, std::vector<std::uint32_t> palette,
               std::vector<CVyxSlot> frames, std::vector<CVyxGroup> groups = {})
      : flags(flags),
        palette(std::move(palette)),
        frames(std::move(frames)),
        groups(std::move(groups)) {}

  std::uint32_t flags = 0;             // vyx::flag bits; the layout follows them
  std::vector<std::uint32_t> palette;  // up to 256 entries, u16 or u32 by the flags
  std::vector<CVyxSlot> frames;        // flat bodies
  std::vector<CVyxGroup> groups;       // grouped bodies (flag bit 0)
  bool storedStreams = false;          // compressed frames as stored streams (negative head)
};

// The coded rows of one frame: its row offset table and row data, as they follow the header.
std::string BuildVyxRows(std::uint32_t flags, const CVyxFrame& frame);

// The body: flags, palette, count, offset tables, frame records.
std::string BuildVyxBody(const CVyxBodyPlan& plan);

// A file: the 8-byte magic, then the body.
std::string BuildVyxFile(std::string_view magic, const CVyxBodyPlan& plan);
