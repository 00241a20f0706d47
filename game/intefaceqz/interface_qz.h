#pragma once
// The in-game interface: made at start-up and kept by the core as its root interface for the
// whole game, over the 800 x 600 screen. It holds up to 25 objects shown nine at a time in panes
// and a gem that pulses when an object arrives while the panel is closed. The objects are the
// scripts' sprites: the interface only points to them. Scripts reach it through named commands;
// widget events move the panes, open the panel and take dropped objects back; dialogue lines show
// their subtitles in one of three boxes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/retire.h"
#include "ui/interface.h"

class CVyxItem;

class InterfaceQZ : public CInterface {
 public:
  static constexpr std::int32_t kCapacity = 25;
  static constexpr std::int32_t kHintDelayMs = 200;
  static constexpr std::int32_t kBoxesPerPane = 9;
  static constexpr std::int32_t kGemRestFrame = 15;
  static constexpr std::int32_t kGemLastFrame = 28;

  InterfaceQZ();
  ~InterfaceQZ() override;

  // The base's root, hint and script, then the subtitle boxes, the jetpack, the zoomer and the
  // inventory panel with its nine boxes.
  bool Create(const char* scriptFile) override;
  // The boxes let go of the objects first: the scripts own them.
  void Destroy() override;
  void Update(std::int32_t milliseconds) override;
  // The open panel's boxes show what the inventory holds as it is drawn: an object given back by
  // a handler after the update filled them, or while a page draws this interface over itself
  // without updating it, is in its box.
  void Draw() override;

  // Every object added, one given back after it was taken out of its box too, goes at the
  // row's end.
  bool AddInventoryItem(CItem* item) override;
  bool RemoveInventoryItem(const char* name) override;
  // A load or a new game fills the row in its own order.
  void ClearInventory() override;
  void SetDraggedItem(CItem* item) override;
  // A deleted object leaves its box and the pane count at once, so no frame draws it.
  void ForgetItem(const CItem* item) override;
  // The row as a save writes it: an object taken out of its box and still in hand is listed in
  // that box, before the first object that followed it.
  const char* GetNextInventoryItemName(bool restart) override;
  // The box's colour replaces the script's; the panel closes whatever the line does.
  bool PlayDialog(const char* name, std::int32_t box, std::int32_t line, std::uint32_t colour,
                  CSoundManagerEx* sounds) override;
  void StopDialog() override;
  // Always null: the commands answer nothing.
  const char* OnCommand(const char* command, const char* value) override;
  void OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t value) override;
  // Opens the zoomer on the object's "GZ_" sprite.
  void ZoomItem(const char* name);

  // The inventory index box `box` shows on the current pane; -1 when it is empty.
  std::int32_t BoxIndex(std::int32_t box) const;
  bool LeftArrowWorks() const { return m_CurrentPane > 0; }
  bool RightArrowWorks() const { return m_CurrentPane < m_PaneCount - 1; }
  // Stops the gem's pulse: no loop, resting on frame 15 when it has more, hidden.
  void StopGemPulse();

  bool m_PanelOpen = false;
  bool m_ZoomOpen = false;
  bool m_JetpackShown = false;
  bool m_GemPulsing = false;
  bool m_PointerOverInterface = false;
  std::uint8_t m_DialogFont = 7;
  std::int32_t m_CurrentPane = 0;
  std::int32_t m_PaneCount = 1;
  std::int32_t m_BoxesPerPane = kBoxesPerPane;
  // The widgets and items of the tree, owned through the root.
  std::array<CWidget*, 3> m_Dialogs{};
  CContainerWidget* m_Jetpack = nullptr;
  CVyxItem* m_JetpackSprite = nullptr;
  CContainerWidget* m_Zoomer = nullptr;
  CWidget* m_ZoomerObject = nullptr;
  CWidget* m_ZoomerGem = nullptr;
  CVyxItem* m_ZoomSprite = nullptr;  // the zoomed object; the interface's own
  CContainerWidget* m_Panel = nullptr;
  CWidget* m_GemWidget = nullptr;
  CVyxItem* m_PulseGem = nullptr;
  CWidget* m_Loupe = nullptr;
  CWidget* m_ScrollLeft = nullptr;
  CWidget* m_ScrollRight = nullptr;
  CContainerWidget* m_BoxContainer = nullptr;
  std::array<CWidget*, kBoxesPerPane> m_Boxes{};

 private:
  void UpdatePaneCount();
  // Remembers the object's box in the row before it leaves it: while it is in hand a save lists
  // it there, before the first of the objects that followed it which the row still holds.
  void RememberBox(CItem* item);
  void ForgetTakenBox();
  void UpdateOpenPanel();
  void UpdateGem(std::int32_t milliseconds);
  // The scene must not hear the mouse: the pointer over an interface widget, a line, the zoomer
  // or a message box. An object in hand does not make it deaf.
  bool SceneDeaf();
  // A press is the interface's when the widgets hear it (the cursor shows) and the zoomer or a
  // message box has the mouse (before or after it), or it lands on one of the interface's own
  // widgets, ends or starts a drag (an object taken where it was dropped) or starts a line. The
  // update consumes such a press, so no zone, scene sprite or page sprite acts on it again. A
  // press during a line the widgets, the zoomer and the box do not hear: it is left to the page.
  bool MouseCaptured();
  bool OverOwnWidget();
  void SkipDialogLine();
  void ForgetTree();
  void LogInventory(const char* title) const;
  // The commands, by name; each takes the command as sent and the value.
  struct Command {
    const char* m_Name;
    void (InterfaceQZ::*m_Act)(const char* command, const char* value);
  };
  static const Command kCommands[];
  void InventoryCommand(const char* command, const char* value);
  void ShowJetpackCommand(const char* command, const char* value);
  void ZoomCommand(const char* command, const char* value);
  void HighlightCommand(const char*, const char*) {}
  void StopPuzzleCommand(const char* command, const char* value);
  void OnEnter(CWidget* widget);
  // False when the event ends here, without the base's handler.
  bool OnPress(CWidget* widget, std::int32_t button);
  // False when a page's script took the widget away or ended the drag.
  bool OnDrop(CWidget* widget, CItem* dragged);
  void CloseZoomer();
  // Tells the open page's script; false when that took the widget out of the tree.
  bool TellPage(CWidget* widget, const char* event, const char* item, const char* text);

  // The object taken out of its box that is still in hand, with the object its box comes
  // before (null: the row's end); null when nothing in hand goes back to a box.
  CItem* HeldInItsBox(const CItem** before);

  bool m_SkipKeyDown = false;
  // The object last taken out of a box and the objects after it in the row at that moment.
  CWeak<CItem> m_Taken;
  std::vector<CWeak<CItem>> m_TakenFollowers;
  // The listing of GetNextInventoryItemName: whether the object in hand was listed, and the
  // row's name its box put off by one call.
  bool m_HeldListed = false;
  bool m_HasPutOff = false;
  std::string m_PutOff;
};
