#pragma once
// The cauldron and the fishbot: two puzzles that each take one object dropped on them from the
// in-game interface's inventory. A click on the zone while the right object is dragged consumes
// it and records a script global; the cauldron also starts its steam. Both reach the interface
// below through one checked function, since only the in-game interface has the pointer-over
// flag; any other interface is handled through the base interface's operations.
#include <cstdint>

#include "game/puzzles/sprite_panel.h"

class InterfaceQZ;

namespace drop {

// The in-game interface below a puzzle, null when the interface is another one (or none).
InterfaceQZ* InGameInterface(CInterface* previous);
// Whether the mouse last entered a widget of the in-game interface below; off for another.
bool PointerOverInterface(CInterface* previous);
// Whether the event is a click on "PuzzleZone" while the interface below drags the object named
// `item` (exactly, case included).
bool DropsItem(CInterface* previous, const CWidget* widget, std::int32_t kind, const char* item);
// The object leaves the inventory below (when the drag has not taken it out already) and the
// drag ends without putting it back.
void ConsumeItem(CInterface* previous, const char* item);

}  // namespace drop

// A sprite panel that takes one object: the zone's click with it dragged is the class's to act
// on, and while the mouse is on the in-game interface's widgets the panel hears no mouse.
class CDropPanel : public CSpritePanel {
 public:
  // The class step that runs CInterface::Update unless the pointer is over the interface below.
  static constexpr std::uint8_t kMouseStep = 0;

  CDropPanel(const puzzle::PanelSpec& panel, CInterface* previous, const char* item);
  void OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t value) override;

 protected:
  void ClassStep(puzzle::PanelOp op, std::uint8_t index, std::int32_t ms) override;
  // The object was given: record it, in its order around ConsumeItem.
  virtual void OnItemGiven() = 0;
  // The mouse step and the class's own ones.
  virtual void OwnStep(puzzle::PanelOp, std::uint8_t, std::int32_t) {}

  const char* m_Item;
};

class CPuzzleKaCauldronInterface : public CDropPanel {
 public:
  enum class Steam : std::int32_t { kNone = 0, kStarting = 1, kLooping = 2 };
  enum SpriteIndex : std::uint8_t { kSteamStart, kSteamLoop };
  static constexpr std::int32_t kLastStartFrame = 49;

  CPuzzleKaCauldronInterface(CInterface* previous, std::int32_t variant);

  Steam GetSteam() const { return m_Steam; }
  CVyxItem* GetSteamStart() const { return Sprite(kSteamStart); }
  CVyxItem* GetSteamLoop() const { return Sprite(kSteamLoop); }

 protected:
  void OnItemGiven() override;
  void OwnStep(puzzle::PanelOp op, std::uint8_t index, std::int32_t ms) override;

 private:
  Steam m_Steam = Steam::kNone;
};

class CPuzzleBeFishbotInterface : public CDropPanel {
 public:
  CPuzzleBeFishbotInterface(CInterface* previous, std::int32_t variant);

 protected:
  void OnItemGiven() override;
};

class CPuzzleKaCauldron : public CPanelPage<CPuzzleKaCauldronInterface> {
 public:
  CPuzzleKaCauldron() : CPanelPage("CPuzzleKaCauldron", 0) {}
};

class CPuzzleBeFishbot : public CPanelPage<CPuzzleBeFishbotInterface> {
 public:
  // The factory passes 0; neither page nor interface reads it.
  explicit CPuzzleBeFishbot(std::int32_t variant) : CPanelPage("CPuzzleBeFishbot", variant) {}
};
