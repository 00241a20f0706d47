#pragma once
// Writes TGA pictures: fixtures for the tests and the demo data. Image types 1, 2, 9 and 10,
// pixel depths 8, 15, 16, 24 and 32, either row order, with or without an image ID and a colour
// map (a true-colour picture may carry one too).
#include <cstdint>
#include <filesystem>
#include <string>

struct TgaPicture {
  std::uint8_t imageType = 2;  // 1 colour-mapped, 2 true-colour, 9 and 10 their run-length forms
  std::uint8_t depth = 24;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  bool topFirst = false;  // store the top row first (descriptor bit 0x20)
  std::string imageId;
  // Entries as stored, (mapEntryBits + 7) / 8 bytes each; a map is written when there are any.
  std::string mapEntries;
  std::uint8_t mapEntryBits = 24;
  std::uint16_t mapFirst = 0;
  // Top row first, (depth + 7) / 8 bytes a pixel, as stored (blue first).
  std::string pixels;
};

// The whole file; empty when the pixels or the map entries do not match the sizes, or a size
// does not fit the header. Run-length pictures are coded as one sequence whose packets cross
// rows.
std::string BuildTga(const TgaPicture& picture);
bool WriteTga(const TgaPicture& picture, const std::filesystem::path& file);

// Run-length packets of a pixel sequence: a repeat packet for two or more equal pixels, raw
// packets for the rest, 128 pixels at most a packet.
std::string RunLengthEncode(const std::string& pixels, std::uint32_t pixelBytes);
