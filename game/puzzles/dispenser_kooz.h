#pragma once
// The dispenser and the kooz bush: puzzle interfaces that keep the in-game interface below them
// running, so its inventory panel and its drags stay usable over the puzzle. They derive from the
// in-game interface's class for its command hook and flags but build none of its panels: the
// inventory and drag operations go to the interface below, which owns the panel they act on.
// Both are sprite panels: each class is its tables and its order lists, the shared part the
// forwarding and the class steps.
#include <cstdint>
#include <span>
#include <vector>

#include "game/intefaceqz/interface_qz.h"
#include "game/puzzles/sprite_panel.h"

// The inventory puzzles are sprite panels over the in-game interface's class.
extern template class TSpritePanel<InterfaceQZ>;

class CInventoryPuzzleInterface : public TSpritePanel<InterfaceQZ> {
 public:
  // The class's own steps, beyond its tables.
  enum Step : std::uint8_t {
    kOwnWidgets,   // Update: the plain interface's, unless the mouse is over the one below
    kClear,        // Draw: black first
    kLaterHidden,  // Create: the pictures after the shown ones hidden
  };

  // The pictures after `shownPictures` start hidden; `baseWidgetEvents`: the plain interface's
  // handler, else events stop here. The tables must outlive it.
  CInventoryPuzzleInterface(const puzzle::PanelSpec& table, std::size_t shownPictures,
                            bool baseWidgetEvents, CInterface* previous);

  // The objects live in the panel of the interface below; these interfaces have none.
  bool AddInventoryItem(CItem* item) override;
  bool RemoveInventoryItem(const char* name) override;
  void SetDraggedItem(CItem* item) override;
  CItem* GetDraggedItem() override;
  void OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t value) override;

 protected:
  void ClassStep(puzzle::PanelOp op, std::uint8_t index, std::int32_t ms) override;
  // Whether the mouse last entered a widget of the in-game interface below, not its bare root.
  bool PointerOverPrevious() const;

 private:
  template <typename Answer, typename... Args, typename... Passed>
  Answer Forward(Answer (CInterface::*operation)(Args...), Answer none, Passed&&... args);

  std::size_t m_ShownPictures;
  bool m_BaseWidgetEvents;
};

class CPuzzleBaDispenserInterface : public CInventoryPuzzleInterface {
 public:
  explicit CPuzzleBaDispenserInterface(CInterface* previous, std::int32_t variant = 0);
};

class CPuzzleNbKoozInterface : public CInventoryPuzzleInterface {
 public:
  explicit CPuzzleNbKoozInterface(CInterface* previous, std::int32_t variant = 0);
};

class CPuzzleBaDispenser : public CPanelPage<CPuzzleBaDispenserInterface> {
 public:
  explicit CPuzzleBaDispenser(std::int32_t variant = 0)
      : CPanelPage("CPuzzleBaDispenser", variant) {}
};

class CPuzzleNbKooz : public CPanelPage<CPuzzleNbKoozInterface> {
 public:
  explicit CPuzzleNbKooz(std::int32_t variant = 0) : CPanelPage("CPuzzleNbKooz", variant) {}
};
