#pragma once
// Athera over the cell picture: lying on the bed, standing by or talking. The variant picks the
// sprite shown first; the interface script shows the others, and its dialogue lines play in the
// interface below, which keeps running under the page.
#include "game/puzzles/sprite_panel.h"

class CPuzzlePrAtheraInterface : public CSpritePanel {
 public:
  enum SpriteIndex : std::uint8_t { kBed, kStandby, kTalking };
  // The variant's visibility, once everything is built.
  enum Step : std::uint8_t { kVariantVisibility };
  CPuzzlePrAtheraInterface(CInterface* previous, std::int32_t variant);

 protected:
  void ClassStep(puzzle::PanelOp op, std::uint8_t index, std::int32_t ms) override;
};

class CPuzzlePrAthera : public CPanelPage<CPuzzlePrAtheraInterface> {
 public:
  explicit CPuzzlePrAthera(std::int32_t variant) : CPanelPage("CPuzzlePrAthera", variant) {}
};
