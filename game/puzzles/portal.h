#pragma once
// The portal: its apparition, its loop and a fruit over the background, all hidden until the
// interface script shows them. The interface below is updated first, then the script, then the
// sprites.
#include "game/puzzles/sprite_panel.h"

class CPuzzleMaPortalInterface : public CSpritePanel {
 public:
  enum SpriteIndex : std::uint8_t { kApparition, kLoop, kFruit };
  CPuzzleMaPortalInterface(CInterface* previous, std::int32_t variant);
};

class CPuzzleMaPortal : public CPanelPage<CPuzzleMaPortalInterface> {
 public:
  // The argument is stored and never read.
  explicit CPuzzleMaPortal(std::int32_t argument) : CPanelPage("CPuzzleMaPortal", argument) {}
};
