#pragma once
// The cauldron and the fishbot: two puzzles that each take one object dropped on them from the
// in-game interface's inventory. A click on the zone while the right object is dragged consumes
// it and records a script global; the cauldron also starts its steam. Both reach the interface
// below through one checked function, since only the in-game interface has the pointer-over
// flag; any other interface is handled through the base interface's operations.
#include <cstdint>

#include "game/puzzles/puzzle_frame.h"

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

class CPuzzleKaCauldronInterface : public CPuzzleInterface {
 public:
  enum class Steam : std::int32_t { kNone = 0, kStarting = 1, kLooping = 2 };
  static constexpr std::int32_t kLastStartFrame = 49;

  explicit CPuzzleKaCauldronInterface(CInterface* previous);

  void Destroy() override;
  void Update(std::int32_t milliseconds) override;
  void Draw() override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;
  void OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t value) override;

  Steam GetSteam() const { return m_Steam; }
  CVyxItem* GetSteamStart() const { return m_SteamStart; }
  CVyxItem* GetSteamLoop() const { return m_SteamLoop; }

 protected:
  void BuildItems() override;

 private:
  CVyxItem* m_SteamStart = nullptr;
  CVyxItem* m_SteamLoop = nullptr;
  CJpegItem* m_Background = nullptr;
  CWidget* m_Zone = nullptr;
  Steam m_Steam = Steam::kNone;
};

class CPuzzleBeFishbotInterface : public CPuzzleInterface {
 public:
  explicit CPuzzleBeFishbotInterface(CInterface* previous);

  void Destroy() override;
  void Update(std::int32_t milliseconds) override;
  void Draw() override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;
  void OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t value) override;

 protected:
  void BuildItems() override;

 private:
  void PassDisplay(bool restore);

  CVyxItem* m_Button = nullptr;
  CVyxItem* m_Canopy = nullptr;
  CVyxItem* m_Plate = nullptr;
  CJpegItem* m_Background = nullptr;
  CWidget* m_Zone = nullptr;
};

class CPuzzleKaCauldron : public CInterfacePage {
 public:
  CPuzzleKaCauldron();

 protected:
  CInterface* MakeInterface(CInterface* previous) override;
};

class CPuzzleBeFishbot : public CInterfacePage {
 public:
  // The factory passes 0; neither page nor interface reads it.
  explicit CPuzzleBeFishbot(std::int32_t variant);

 protected:
  CInterface* MakeInterface(CInterface* previous) override;
};
