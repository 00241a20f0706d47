#pragma once
// The dispenser and the kooz bush: puzzle interfaces that keep the in-game interface below them
// running, so its inventory panel and its drags stay usable over the puzzle. They derive from the
// in-game interface's class for its command hook and flags but build none of its panels: the
// inventory and drag operations go to the interface below, which owns the panel they act on.
// The shared part (forwarding, building from the sprite tables, teardown) is one base; each
// class keeps its own update, draw and display orders.
#include <cstdint>
#include <span>
#include <vector>

#include "game/intefaceqz/interface_qz.h"
#include "game/puzzles/sprite_panel.h"

class CJpegItem;
class CVyxItem;

class CInventoryPuzzleInterface : public InterfaceQZ {
 public:
  struct Shape {
    std::span<const puzzle::SpriteSpec> m_Sprites;
    const char* m_Class;          // its pictures are the puzzle class table's
    std::size_t m_ShownPictures;  // the pictures after these start hidden
    bool m_PassesDialogs;         // else lines are refused
    bool m_BaseWidgetEvents;      // the plain interface's handler, else events stop here
  };

  CInventoryPuzzleInterface(const Shape& shape, CInterface* previous);
  ~CInventoryPuzzleInterface() override;

  // The plain interface's root and script only, then the tables' items and the class's zones.
  bool Create(const char* scriptFile) override;
  // Zones, items and script go; the in-game interface's destructor finds nothing left after it.
  void Destroy() override;

  bool PlayDialog(const char* name, std::int32_t box, std::int32_t line, std::uint32_t colour,
                  CSoundManagerEx* sounds) override;
  void StopDialog() override;
  // The objects live in the panel of the interface below; these interfaces have none.
  bool AddInventoryItem(CItem* item) override;
  bool RemoveInventoryItem(const char* name) override;
  void SetDraggedItem(CItem* item) override;
  CItem* GetDraggedItem() override;
  void OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t value) override;

  CInterface* GetPrevious() const { return m_Previous; }
  const std::vector<CVyxItem*>& Sprites() const { return m_Sprites; }
  const std::vector<CJpegItem*>& Pictures() const { return m_Pictures; }

 protected:
  // Whether the mouse last entered a widget of the in-game interface below, not its bare root.
  bool PointerOverPrevious() const;
  // The puzzle's own widget events, unless the mouse is over the interface below.
  void UpdateOwnWidgets(std::int32_t milliseconds);
  void UpdateScript(std::int32_t milliseconds);
  void UpdateSprites(std::int32_t milliseconds);
  void UpdatePictures(std::int32_t milliseconds);
  void UpdatePrevious(std::int32_t milliseconds);
  // Black, the plain interface's widgets, the pictures, the sprites, the interface below.
  void DrawLayers();
  void DisplaySprites(bool restore);
  void DisplayPrevious(bool restore);
  // An enabled zone at the back of `parent`; removed and deleted by Destroy, children first.
  template <class Widget>
  Widget* AddZone(CContainerWidget& parent, Widget* zone);
  const std::vector<CWidget*>& Zones() const { return m_Zones; }

  virtual void BuildZones() = 0;

 private:
  template <typename Answer, typename... Args, typename... Passed>
  Answer Forward(Answer (CInterface::*operation)(Args...), Answer none, Passed&&... args);

  Shape m_Shape;
  CInterface* m_Previous;  // not owned
  bool m_Initialised = false;
  std::vector<CVyxItem*> m_Sprites;    // registered: the core owns them
  std::vector<CJpegItem*> m_Pictures;  // registered
  std::vector<CWidget*> m_Zones;       // parents before children
  std::vector<CContainerWidget*> m_ZoneParents;
};

class CPuzzleBaDispenserInterface : public CInventoryPuzzleInterface {
 public:
  explicit CPuzzleBaDispenserInterface(CInterface* previous, std::int32_t variant = 0);

  void Update(std::int32_t milliseconds) override;
  void Draw() override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;

 protected:
  void BuildZones() override;
};

class CPuzzleNbKoozInterface : public CInventoryPuzzleInterface {
 public:
  explicit CPuzzleNbKoozInterface(CInterface* previous, std::int32_t variant = 0);

  void Update(std::int32_t milliseconds) override;
  void Draw() override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;

 protected:
  void BuildZones() override;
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
