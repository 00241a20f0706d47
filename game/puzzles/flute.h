#pragma once
// The flute: a picture, one large zone and six small hole zones whose hover and click events go
// to the interface's script by name. What a hole plays and what solves the tune are the scripts';
// the in-game interface keeps running and draws over the flute.
#include "game/puzzles/sprite_panel.h"

class CPuzzleNcFluteInterface : public CSpritePanel {
 public:
  enum Step : std::uint8_t { kBlackFill };
  CPuzzleNcFluteInterface(CInterface* previous, std::int32_t variant);

 protected:
  // The black fill under the picture.
  void ClassStep(puzzle::PanelOp op, std::uint8_t index, std::int32_t ms) override;
};

class CPuzzleNcFlute : public CPanelPage<CPuzzleNcFluteInterface> {
 public:
  CPuzzleNcFlute() : CPanelPage("CPuzzleNcFlute", 0) {}
};
