#pragma once
// The Cavan board game: the board, two pieces and three dice over a zone covering the screen.
// The interface script plays the game; the program only keeps the items updated and drawn, the
// sprites before the script, so the script reads the dice on the frame they have just reached.
#include "game/puzzles/sprite_panel.h"

class CPuzzleMaCavanInterface : public CSpritePanel {
 public:
  enum SpriteIndex : std::uint8_t { kShell, kDog, kGreenDie, kRedDie, kWhiteDie };
  CPuzzleMaCavanInterface(CInterface* previous, std::int32_t variant);
};

class CPuzzleMaCavan : public CPanelPage<CPuzzleMaCavanInterface> {
 public:
  CPuzzleMaCavan() : CPanelPage("CPuzzleMaCavan", -1) {}
};
