#pragma once
// Load-time checks: sprite files come from archives and mods, so before a body is converted or
// drawn every table, record, row and stream must be shown to lie inside it.
#include <cstddef>
#include <cstdint>

namespace vyx {

// Whether the frame record whose header starts at `header` (row table and rows included) lies
// before `end`, with rows that decode to their end code within the frame's width, and whose
// pixel cells and hot spot (rewritten in place) hold none of its structure.
bool CheckFrameRecord(const std::uint8_t* header, const std::uint8_t* end, std::uint32_t flags);

// Whether a body of `size` bytes is sound: tables, frame records, rows and compressed streams.
bool CheckBody(const std::uint8_t* body, std::size_t size);

}  // namespace vyx
