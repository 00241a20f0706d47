#pragma once
// Placeholder for the font manager until the text subsystem brings it.
#include <cstdint>

// One font of the table handed to the core's start-up.
struct FontDescriptor {
  const char* m_Face = nullptr;
  std::int32_t m_Height = 0;
  std::int32_t m_Weight = 0;
  std::uint8_t m_Flag = 0;
};

class CFontManager {
 public:
  // Creates the fonts in the given character set.
  bool Create(std::int32_t count, const FontDescriptor* table, std::int32_t charset) {
    return true;
  }
  void DeleteFonts() {}
};
