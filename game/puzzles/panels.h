#pragma once
// The elevator controls, the elevator box and the power box: a picture, one zone and the
// clickable sprites whose hovers and clicks go to the interface script. The two boxes are one
// layout of four sprite slots A to D; only their slot tables and creation orders differ.
#include <cstdint>

#include "game/puzzles/sprite_panel.h"

class CPuzzleSpElevatorControlsInterface : public CSpritePanel {
 public:
  CPuzzleSpElevatorControlsInterface(CInterface* previous, std::int32_t variant = 0);
};

class CPuzzleLpElevatorboxInterface : public CSpritePanel {
 public:
  CPuzzleLpElevatorboxInterface(CInterface* previous, std::int32_t variant = 0);
};

class CPuzzleLpPowerboxInterface : public CSpritePanel {
 public:
  CPuzzleLpPowerboxInterface(CInterface* previous, std::int32_t variant = 0);
};

class CPuzzleSpElevatorControls : public CPanelPage<CPuzzleSpElevatorControlsInterface> {
 public:
  explicit CPuzzleSpElevatorControls(std::int32_t variant = 0)
      : CPanelPage("CPuzzleSpElevatorControls", variant) {}
};

class CPuzzleLpElevatorbox : public CPanelPage<CPuzzleLpElevatorboxInterface> {
 public:
  explicit CPuzzleLpElevatorbox(std::int32_t variant = 0)
      : CPanelPage("CPuzzleLpElevatorbox", variant) {}
};

class CPuzzleLpPowerbox : public CPanelPage<CPuzzleLpPowerboxInterface> {
 public:
  explicit CPuzzleLpPowerbox(std::int32_t variant = 0) : CPanelPage("CPuzzleLpPowerbox", variant) {}
};
