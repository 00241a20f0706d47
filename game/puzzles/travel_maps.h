#pragma once
// The rowboat, barge and jetpack maps: a picture, one zone and the destination sprites, which the
// scripts show, animate and click through their names. The three differ only in their tables and
// their draw order. While a map is open it forces the cursor of the override slot every frame.
#include <cstdint>

#include "game/puzzles/sprite_panel.h"

class CTravelMapInterface : public CSpritePanel {
 public:
  using CSpritePanel::CSpritePanel;
  enum Step : std::uint8_t { kMapCursor };

 protected:
  // Update: the override slot shown whatever the scripts selected; Destroy: the plain slot
  // back, the override off.
  void ClassStep(puzzle::PanelOp op, std::uint8_t, std::int32_t) override;
};

class CPuzzleJaRowboatMapInterface : public CTravelMapInterface {
 public:
  CPuzzleJaRowboatMapInterface(CInterface* previous, std::int32_t variant = 0);
};

class CPuzzleSpBargeMapInterface : public CTravelMapInterface {
 public:
  CPuzzleSpBargeMapInterface(CInterface* previous, std::int32_t variant = 0);
};

class CPuzzleSpJetpackMapInterface : public CTravelMapInterface {
 public:
  CPuzzleSpJetpackMapInterface(CInterface* previous, std::int32_t variant = 0);
};

class CPuzzleJaRowboatMap : public CPanelPage<CPuzzleJaRowboatMapInterface> {
 public:
  explicit CPuzzleJaRowboatMap(std::int32_t variant = 0)
      : CPanelPage("CPuzzleJaRowboatMap", variant) {}
};

class CPuzzleSpBargeMap : public CPanelPage<CPuzzleSpBargeMapInterface> {
 public:
  explicit CPuzzleSpBargeMap(std::int32_t variant = 0) : CPanelPage("CPuzzleSpBargeMap", variant) {}
};

class CPuzzleSpJetpackMap : public CPanelPage<CPuzzleSpJetpackMapInterface> {
 public:
  explicit CPuzzleSpJetpackMap(std::int32_t variant = 0)
      : CPanelPage("CPuzzleSpJetpackMap", variant) {}
};
