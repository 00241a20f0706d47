#pragma once
// The in-game interface: made at start-up and kept by the core as its root interface for the
// whole game, over the 800 x 600 screen. It holds up to 25 objects shown nine at a time in panes
// and a gem that pulses when an object arrives while the panel is closed. The objects are the
// scripts' sprites: the interface only points to them.
#include <cstdint>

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

  bool AddInventoryItem(CItem* item) override;
  bool RemoveInventoryItem(const char* name) override;
  void SetDraggedItem(CItem* item) override;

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
  // The gem's sprite; made with the widget tree.
  CVyxItem* m_PulseGem = nullptr;

 private:
  void UpdatePaneCount();
  void LogInventory(const char* title) const;
};
