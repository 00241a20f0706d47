#pragma once
// The puzzle classes as data: per class its shape, the object name its page reports, its page
// and interface scripts and its background pictures with the item names the scripts find them
// by. The classes themselves read their row; several reuse another class's item name, and those
// names are part of the contract with the scripts.
#include <array>
#include <cstddef>
#include <string_view>

enum class PuzzleShape { kPageOnly, kInterface };

struct PuzzlePicture {
  const char* m_File;  // null: none
  const char* m_Item;
};

struct PuzzleClass {
  const char* m_Class;
  PuzzleShape m_Shape;
  const char* m_ObjectName;
  const char* m_PageScript;       // null: none
  const char* m_InterfaceScript;  // null: none
  // By variant where the class takes one (the crank, the hatch), else every picture the class
  // shows. The library cases name their picture by a word of the variant ("%s").
  std::array<PuzzlePicture, 2> m_Pictures;
};

inline constexpr std::size_t kPuzzleClassCount = 34;
const std::array<PuzzleClass, kPuzzleClassCount>& PuzzleClasses();
// The row of a class by its exact name; null for none.
const PuzzleClass* FindPuzzleClass(std::string_view className);
