#pragma once
// Rows of a frame widened to the 32-bit x8r8g8b8 layout screens take (top byte 0xff): one pass
// from the back buffer into the texture the display shows. Each channel widens by repeating its
// top bits, so full intensity stays full and black stays black.
#include <cstddef>
#include <cstdint>

namespace platform {

void WidenRow565(const std::uint16_t* source, std::uint32_t* destination, std::size_t count);
void WidenRow555(const std::uint16_t* source, std::uint32_t* destination, std::size_t count);

}  // namespace platform
