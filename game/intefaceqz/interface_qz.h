#pragma once
// The in-game interface: made at start-up and kept by the core as its root interface for the
// whole game, over the 800 x 600 screen.
#include "ui/interface.h"

class InterfaceQZ : public CInterface {
 public:
  InterfaceQZ() : CInterface(800, 600) {}
};
