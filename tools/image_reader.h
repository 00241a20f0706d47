#pragma once
// Reads PNG and TGA pictures into 32-bit pixels, for the sprite encoder's front end; and writes
// PNG pictures, for test fixtures.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct CPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, rows top to bottom
  bool hasAlpha = false;              // the file carries an alpha channel
};

// PNG (any colour type, converted) or TGA (true colour, 24 or 32 bits, raw or run-length
// coded), told apart by their content. Answers nothing and sets `error` for anything else and
// for damaged files.
std::optional<CPicture> ReadPicture(std::span<const std::uint8_t> data, std::string* error);
std::optional<CPicture> ReadPictureFile(const std::string& path, std::string* error);

std::optional<CPicture> ReadPng(std::span<const std::uint8_t> data, std::string* error);
std::optional<CPicture> ReadTga(std::span<const std::uint8_t> data, std::string* error);

// An RGBA PNG file of the picture (its alpha kept whatever hasAlpha says).
bool WritePngFile(const std::string& path, const CPicture& picture);
