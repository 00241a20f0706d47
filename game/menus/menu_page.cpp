/*
 * Builds the front end's menu pages from one table whose rows give a page's object name, page
 * script, interface script and interface maker. FindMenuPage matches a class name exactly.
 * MakeMenuPage turns the matching row into a CMenuPage, whose MakeInterface calls the row's maker
 * and ignores the interface it replaces. SetMenuCursorOverride switches the core's cursor between
 * the menu slot and the normal slot.
 */
#include "game/menus/menu_page.h"

#include "engine/core.h"
#include "game/menus/debug_menu.h"
#include "game/menus/main_menu.h"
#include "game/menus/options_menu.h"
#include "game/menus/save_load_menu.h"

namespace {

constexpr std::int32_t kMenuCursor = 14;
constexpr std::int32_t kNormalCursor = 8;

template <class T>
CInterface* Make() {
  return new T();
}

constexpr std::array<MenuPageRow, kMenuPageCount> kMenus{{
    {"MainMenu", "mainmenu", "MainMenu", "scp\\MainMenu.scp", "MainMenuInterface",
     "scp\\MainMenuInterface.scp", &Make<MainMenuInterface>},
    {"LoadMenu", "loadmenu", "LoadMenu", "scp\\LoadMenu.scp", "LoadMenuInterface",
     "scp\\LoadMenuInterface.scp", &Make<LoadMenuInterface>},
    {"SaveMenu", "savemenu", "SaveMenu", "scp\\SaveMenu.scp", "SaveMenuInterface",
     "scp\\SaveMenuInterface.scp", &Make<SaveMenuInterface>},
    {"OptionsMenu", "optionsmenu", "OptionsMenu", "scp\\OptionsMenu.scp", "OptionsMenuInterface",
     "scp\\OptionsMenuInterface.scp", &Make<OptionsMenuInterface>},
    {"DebugMenu", "debugmenu", "DebugMenu", "scp\\DebugMenu.scp", "DebugMenuInterface",
     "scp\\DebugMenuInterface.scp", &Make<DebugMenuInterface>},
}};

}  // namespace

const std::array<MenuPageRow, kMenuPageCount>& MenuPages() { return kMenus; }

const MenuPageRow* FindMenuPage(std::string_view className) {
  for (const MenuPageRow& row : kMenus) {
    // The comparison is case-sensitive, unlike the page factory's key lookup, which folds ASCII
    // case.
    if (className == row.m_Class) return &row;
  }
  return nullptr;
}

// The page holds its row by reference, which stays valid because every row lives in the static
// table.
CMenuPage::CMenuPage(const MenuPageRow& row)
    : CInterfacePage({row.m_ObjectName, row.m_PageScript, row.m_InterfaceScript}, -1), m_Row(row) {}

CInterface* CMenuPage::MakeInterface(CInterface*) { return m_Row.m_MakeInterface(); }

CModule* MakeMenuPage(std::string_view className) {
  const MenuPageRow* row = FindMenuPage(className);
  if (row == nullptr || row->m_MakeInterface == nullptr) return nullptr;
  return new CMenuPage(*row);
}

void SetMenuCursorOverride(bool on) {
  CCore& core = *CCore::GetInstance();
  core.SetCursorOverride(on);
  core.SetCursorOverrideSlot(on ? kMenuCursor : kNormalCursor);
}
