/*
 * Sets up the Cavan board page entirely from tables: a zone over the whole 800 by 600 area, two
 * pieces, three dice, and a step order for each panel operation. There is no class step, so
 * everything after create is left to the items and the script. Pictures are drawn before sprites,
 * so the pieces and dice appear over the board.
 */
#include "game/puzzles/cavan.h"

namespace {

using namespace puzzle::steps;
using puzzle::PanelStep;

constexpr puzzle::ZoneSpec kZones[] = {{puzzle::kPuzzleZone, {0, 0, 800, 600}}};

// The pieces are shown and silent; the dice hidden, stopped and answering on their drawn pixels.
constexpr puzzle::SpriteSpec Piece(const char* name, const char* file) {
  // A piece is only shown; every other flag is off.
  return {name, file, puzzle::kReferenceHeight, true, false, false, false, false};
}
constexpr puzzle::SpriteSpec Die(const char* name, const char* file) {
  // A die starts hidden with every flag on except the fourth.
  return {name, file, puzzle::kReferenceHeight, false, true, true, false, true};
}
constexpr puzzle::SpriteSpec kSprites[] = {
    Piece("VYX_Shell", "vyx\\p_ma_01_bpiece.vyx"),  Piece("VYX_Dog", "vyx\\p_ma_01_apiece.vyx"),
    Die("VYX_GreenDice", "vyx\\p_ma_01_gdice.vyx"), Die("VYX_RedDice", "vyx\\p_ma_01_rdice.vyx"),
    Die("VYX_WhiteDice", "vyx\\p_ma_01_wdice.vyx"),
};

constexpr PanelStep kCreateOrder[] = {kBase, kAllSprites, kAllPictures, kAllZones, kScript};
// The sprites update before the script, as the header describes.
constexpr PanelStep kUpdateOrder[] = {kBase, kAllSprites, kScript, kPrevious};
constexpr PanelStep kDrawOrder[] = {kBase, kAllPictures, kAllSprites, kPrevious};
constexpr PanelStep kDisplayOrder[] = {kBase, kAllSprites, kAllPictures, kAllZones, kPrevious};
// The interface below and the base are destroyed last, after the panel's own parts and script.
constexpr PanelStep kDestroyOrder[] = {kAllZones, kAllSprites, kAllPictures,
                                       kScript,   kPrevious,   kBase};

}  // namespace

CPuzzleMaCavanInterface::CPuzzleMaCavanInterface(CInterface* previous, std::int32_t variant)
    : CSpritePanel(
          {puzzle::ClassPictures("CPuzzleMaCavan"),
           kZones,
           kSprites,
           {kCreateOrder, kUpdateOrder, kDrawOrder, kDisplayOrder, kDisplayOrder, kDestroyOrder},
           true},
          previous, variant) {}
