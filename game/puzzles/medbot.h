#pragma once
// The medbot: its visor and a character standing by or talking, over a picture with one zone.
// The in-game interface below keeps running inside the page, so the dialogue lines the scripts
// start play through it with their subtitles. Its sprites are laid out on the wide 800 x 450
// reference.
#include <cstdint>

#include "game/puzzles/sprite_panel.h"

class CPuzzleSpMedbotInterface : public CSpritePanel {
 public:
  CPuzzleSpMedbotInterface(CInterface* previous, std::int32_t variant = 0);
};

class CPuzzleSpMedbot : public CPanelPage<CPuzzleSpMedbotInterface> {
 public:
  explicit CPuzzleSpMedbot(std::int32_t variant = 0) : CPanelPage("CPuzzleSpMedbot", variant) {}
};
