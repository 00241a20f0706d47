#pragma once
// The puzzle classes as data: per class its shape, the object name its page reports, its page
// and interface scripts and its background pictures with the item names the scripts find them
// by. The classes themselves read their row; several reuse another class's item name, and those
// names are part of the contract with the scripts. Page-only rows also carry their layout: what
// the one page-only class builds, in which order, and how it draws.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/puzzles/grid.h"

enum class PuzzleShape { kPageOnly, kInterface };

using puzzle::GridRect;

// Registered with the core and painted by the page, or shown as the root widget's item.
enum class PictureHold { kRegistered, kRootItem };

struct PuzzleZoneSpec {
  const char* m_Name;    // null: none
  GridRect m_Rect;       // variant 0
  GridRect m_OtherRect;  // any other variant
};

// A sprite's settings, as bits of PuzzleSpriteSpec::m_Flags.
namespace sprite_flag {
inline constexpr std::uint8_t kShown = 1;
inline constexpr std::uint8_t kNotify = 2;    // its events go to the page script
inline constexpr std::uint8_t kPixelHit = 4;  // only its drawn pixels take the mouse
inline constexpr std::uint8_t kLoops = 8;
}  // namespace sprite_flag

struct PuzzleSpriteSpec {
  const char* m_Name;  // null: none
  const char* m_File;
  std::uint8_t m_Flags;
  std::int16_t m_Top;  // grid pixels
  bool Has(std::uint8_t flag) const { return (m_Flags & flag) != 0; }
};

// How a page-only class builds, draws and ends, as bits of PageOnlyLayout::m_Flags.
namespace page_flag {
inline constexpr std::uint8_t kClearsScreen = 1;     // Draw starts from black
inline constexpr std::uint8_t kKeepsRootItem = 2;    // the root's item is left as found
inline constexpr std::uint8_t kForwardsDisplay = 4;  // display events reach the sprites
inline constexpr std::uint8_t kSpritesFirst = 8;     // built before the picture and the zones
inline constexpr std::uint8_t kPictureLast = 16;     // let go after the zones and the sprites
}  // namespace page_flag

struct PageOnlyLayout {
  PictureHold m_Hold;
  std::uint8_t m_Flags;
  std::array<PuzzleZoneSpec, 2> m_Zones;      // appended in order: a later one wins
  std::array<PuzzleSpriteSpec, 3> m_Sprites;  // updated and painted in order
  bool Has(std::uint8_t flag) const { return (m_Flags & flag) != 0; }
};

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
  const PageOnlyLayout* m_PageOnly = nullptr;  // page-only classes
};

inline constexpr std::size_t kPuzzleClassCount = 34;
const std::array<PuzzleClass, kPuzzleClassCount>& PuzzleClasses();
// The row of a class by its exact name; null for none.
const PuzzleClass* FindPuzzleClass(std::string_view className);
