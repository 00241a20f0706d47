#pragma once
// The page factory's table: every full-screen page of the game is opened by name, and the name
// is looked up here whole and without regard to ASCII case, in the table's order. A row whose page
// class is not part of the program yet has no maker and opens nothing, like an unknown name.
#include <array>
#include <cstdint>
#include <string_view>

class CModule;

struct PageRow {
  const char* m_Key;
  const char* m_Class;
  std::int32_t m_Argument;  // -1: the class takes none
  CModule* (*m_Make)(std::int32_t argument);
};

inline constexpr std::size_t kPageCount = 50;
const std::array<PageRow, kPageCount>& PageTable();

// The first row whose key equals the name whole, ASCII case folded; null for none.
const PageRow* FindPage(std::string_view name);

// A new page for the name, not initialised; null for an unknown name or a row without maker.
CModule* MakePage(std::string_view name);
