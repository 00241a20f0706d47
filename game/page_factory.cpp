/*
 * Maps a page key to the code that builds that page. Each row of the table pairs a key with a
 * class name, an argument and a maker. FindPage takes the first row whose key equals the name
 * without regard to ASCII case, and MakePage calls that row's maker with the row's argument. Menu
 * rows go through the menu page table by row index or class name; the other pages are constructed
 * directly.
 */
#include "game/page_factory.h"

#include "game/menus/credits.h"
#include "game/menus/game_start.h"
#include "game/menus/menu_page.h"
#include "game/puzzles/athera.h"
#include "game/puzzles/cauldron_fishbot.h"
#include "game/puzzles/cavan.h"
#include "game/puzzles/diary.h"
#include "game/puzzles/dispenser_kooz.h"
#include "game/puzzles/flute.h"
#include "game/puzzles/keypads.h"
#include "game/puzzles/library_cases.h"
#include "game/puzzles/medbot.h"
#include "game/puzzles/page_only_puzzles.h"
#include "game/puzzles/panels.h"
#include "game/puzzles/portal.h"
#include "game/puzzles/travel_maps.h"
#include "game/puzzles/viewfinder.h"

namespace {

// The argument of rows whose class has no variant. Make ignores it, but MakeWith still passes -1
// to the constructor.
constexpr std::int32_t kNone = -1;

CModule* MakeGameStart(std::int32_t) { return new GameStart(); }
// The argument picks the credits variant: 0 for the credits menu row, 1 for the finale row.
CModule* MakeCredits(std::int32_t variant) { return new CPuzzleCredits(variant); }
// Found by class name rather than row index, so it does not depend on the menu table's order.
CModule* MakeDebugMenu(std::int32_t) { return MakeMenuPage("DebugMenu"); }
// The menu page of the menu table's row.
template <std::size_t Row>
CModule* MakeMenu(std::int32_t) {
  // The index must follow the menu table's order: MakeMenu<3> gives the options page because row 3
  // there is OptionsMenu. A row whose interface is not built gives null.
  return MakeMenuPage(MenuPages()[Row].m_Class);
}
// A page class built with the row's argument, or without one.
template <typename Page>
CModule* MakeWith(std::int32_t argument) {
  return new Page(argument);
}
template <typename Page>
CModule* Make(std::int32_t) {
  return new Page();
}

// In test order: the first key that matches wins, so "p_dh_hatch" sits before "p_dh_hatcho"
// and still never answers for it, since keys are compared whole.
constexpr std::array<PageRow, kPageCount> kPages{{
    {"gamestart", "GameStart", kNone, &MakeGameStart},
    {"mainmenu", "MainMenu", kNone, &MakeMenu<0>},
    {"loadmenu", "LoadMenu", kNone, &MakeMenu<1>},
    {"savemenu", "SaveMenu", kNone, &MakeMenu<2>},
    {"optionsmenu", "OptionsMenu", kNone, &MakeMenu<3>},
    {"creditsmenu", "CPuzzleCredits", 0, &MakeCredits},
    {"debugmenu", "DebugMenu", kNone, &MakeDebugMenu},
    {"finale_credits", "CPuzzleCredits", 1, &MakeCredits},
    {"p_be_fishbot", "CPuzzleBeFishbot", 0, &MakeWith<CPuzzleBeFishbot>},
    {"p_ev_diary", "CPuzzleEvDiary", kNone, &Make<CPuzzleEvDiary>},
    {"p_dh_hatch", "PuzzleDhHatch", 0, &MakeWith<PuzzleDhHatch>},
    {"p_dh_hatcho", "PuzzleDhHatch", 1, &MakeWith<PuzzleDhHatch>},
    {"p_dh_ring", "PuzzleDhRing", kNone, &MakeWith<PuzzleDhRing>},
    {"p_dh_crank", "CPuzzleDhCrank", 0, &MakeWith<CPuzzleDhCrank>},
    {"p_dh_crankw", "CPuzzleDhCrank", 1, &MakeWith<CPuzzleDhCrank>},
    {"p_dh_spigot", "CPuzzleDhSpigot", kNone, &MakeWith<CPuzzleDhSpigot>},
    {"p_dh_alienfountain", "CPuzzleDhAlienFountain", kNone, &MakeWith<CPuzzleDhAlienFountain>},
    {"p_dh_meraricave", "CPuzzleDhMerariCave", kNone, &MakeWith<CPuzzleDhMerariCave>},
    {"p_ja_rowboat", "CPuzzleJaRowboatMap", kNone, &MakeWith<CPuzzleJaRowboatMap>},
    {"p_ja_keypad1", "CPuzzleJaKeypad1", kNone, &MakeWith<CPuzzleJaKeypad1>},
    {"p_ja_keypad2", "CPuzzleJaKeypad2", kNone, &MakeWith<CPuzzleJaKeypad2>},
    {"p_ja_keypad3", "CPuzzleJaKeypad3", kNone, &MakeWith<CPuzzleJaKeypad3>},
    {"p_ka_cauldron", "CPuzzleKaCauldron", kNone, &Make<CPuzzleKaCauldron>},
    {"p_lp_powerbox", "CPuzzleLpPowerbox", kNone, &MakeWith<CPuzzleLpPowerbox>},
    {"p_lp_elevatorbox", "CPuzzleLpElevatorbox", kNone, &MakeWith<CPuzzleLpElevatorbox>},
    {"p_mc_pumproom", "CPuzzleMcPumproom", kNone, &MakeWith<CPuzzleMcPumproom>},
    {"p_mp_libcup", "CPuzzleMpLib", 0, &MakeWith<CPuzzleMpLib>},
    {"p_mp_libhelmet", "CPuzzleMpLib", 1, &MakeWith<CPuzzleMpLib>},
    {"p_mp_libjewel", "CPuzzleMpLib", 2, &MakeWith<CPuzzleMpLib>},
    {"p_mp_libknife", "CPuzzleMpLib", 3, &MakeWith<CPuzzleMpLib>},
    {"p_mp_libmedallion", "CPuzzleMpLib", 4, &MakeWith<CPuzzleMpLib>},
    {"p_mp_libstringed", "CPuzzleMpLib", 5, &MakeWith<CPuzzleMpLib>},
    {"p_nc_flute", "CPuzzleNcFlute", kNone, &Make<CPuzzleNcFlute>},
    {"p_nb_algaetroughs", "CPuzzleNbTroughs", kNone, &MakeWith<CPuzzleNbTroughs>},
    {"p_nb_koozbush", "CPuzzleNbKooz", kNone, &MakeWith<CPuzzleNbKooz>},
    {"p_ni_light", "CPuzzleNiLight", kNone, &MakeWith<CPuzzleNiLight>},
    {"p_pr_athera1", "CPuzzlePrAthera", 0, &MakeWith<CPuzzlePrAthera>},
    {"p_pr_athera2", "CPuzzlePrAthera", 1, &MakeWith<CPuzzlePrAthera>},
    {"p_pr_handreader", "CPuzzlePrHandReader", kNone, &MakeWith<CPuzzlePrHandReader>},
    {"p_pr_cell", "CPuzzlePrCell", kNone, &MakeWith<CPuzzlePrCell>},
    {"p_pr_tubeleft", "CPuzzlePrTubeLeft", kNone, &MakeWith<CPuzzlePrTubeLeft>},
    {"p_pr_tuberight", "CPuzzlePrTubeRight", kNone, &MakeWith<CPuzzlePrTubeRight>},
    {"p_ba_viewfinder", "CPuzzleBaViewfinder", kNone, &MakeWith<CPuzzleBaViewfinder>},
    {"p_ba_dispenser", "CPuzzleBaDispenser", kNone, &MakeWith<CPuzzleBaDispenser>},
    {"p_ma_cavan", "CPuzzleMaCavan", kNone, &Make<CPuzzleMaCavan>},
    {"p_ma_portal", "CPuzzleMaPortal", 0, &MakeWith<CPuzzleMaPortal>},
    {"p_sp_elevator_controls", "CPuzzleSpElevatorControls", kNone, &MakeWith<CPuzzleSpElevatorControls>},
    {"p_sp_bargemap", "CPuzzleSpBargeMap", kNone, &MakeWith<CPuzzleSpBargeMap>},
    {"p_sp_jetpackmap", "CPuzzleSpJetpackMap", kNone, &MakeWith<CPuzzleSpJetpackMap>},
    {"p_sp_medbot", "CPuzzleSpMedbot", 0, &MakeWith<CPuzzleSpMedbot>},
}};

// Only A to Z are folded; every other byte, non-ASCII included, is compared as it is, so no locale
// takes part. Example: "P_DH_Hatch" folds to "p_dh_hatch".
constexpr char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameKey(std::string_view key, std::string_view name) {
  // Different lengths never match, which is why "p_dh_hatch" cannot answer for "p_dh_hatcho".
  if (key.size() != name.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (FoldAscii(key[i]) != FoldAscii(name[i])) return false;
  }
  return true;
}

}  // namespace

const std::array<PageRow, kPageCount>& PageTable() { return kPages; }

const PageRow* FindPage(std::string_view name) {
  // A linear scan in table order.
  for (const PageRow& row : kPages) {
    if (SameKey(row.m_Key, name)) return &row;
  }
  return nullptr;
}

CModule* MakePage(std::string_view name) {
  const PageRow* row = FindPage(name);
  // An unknown name and a row without a maker both give null. So does a maker that returns null,
  // as a menu row whose interface is not built does.
  if (row == nullptr || row->m_Make == nullptr) return nullptr;
  // The row's argument picks the variant: "p_mp_libknife" builds CPuzzleMpLib with 3.
  return row->m_Make(row->m_Argument);
}
