#pragma once
// The front end's menu pages: interface pages (puzzle frame) that load their own script, make an
// interface of their own current and put the previous one back when they close. Unlike the
// puzzle interfaces, a menu interface neither takes nor draws the interface below it. The pages
// are rows of one table; a row whose interface class is not part of the program yet makes none.
#include <array>
#include <cstdint>
#include <string_view>

#include "game/puzzles/puzzle_frame.h"

struct MenuPageRow {
  const char* m_Class;
  const char* m_Key;
  const char* m_ObjectName;
  const char* m_PageScript;
  const char* m_InterfaceClass;
  const char* m_InterfaceScript;
  CInterface* (*m_MakeInterface)();
};

inline constexpr std::size_t kMenuPageCount = 5;
const std::array<MenuPageRow, kMenuPageCount>& MenuPages();
const MenuPageRow* FindMenuPage(std::string_view className);

class CMenuPage : public CInterfacePage {
 public:
  explicit CMenuPage(const MenuPageRow& row);

  const MenuPageRow& Row() const { return m_Row; }

 protected:
  CInterface* MakeInterface(CInterface* previous) override;

 private:
  const MenuPageRow& m_Row;
};

// The page of a class of the table; null when its interface is not built.
CModule* MakeMenuPage(std::string_view className);
// The menu cursor while a menu interface is up, the normal one after.
void SetMenuCursorOverride(bool on);
