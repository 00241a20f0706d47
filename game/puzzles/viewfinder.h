#pragma once
// The viewfinder: a view turned left and right between the desert house, Nehli and Roy. The
// turning logic is the program's own and lives in two constant tables: a click on a turn zone
// in a still state starts a transition, and the first frame drawn after the transition sprite
// has passed frame 44 settles it on the next still state, with its zones, its sprite, its
// script global and its log line. The state advances while drawing, so a turn ends on the frame
// that shows its last picture.
#include <cstdint>

#include "game/puzzles/puzzle_frame.h"
#include "game/puzzles/sprite_panel.h"

class CContainerWidget;
class CVyxItem;
class CWidget;

namespace viewfinder {

// 0 desert house, 2 Nehli and 5 Roy are still; the others are the turns between them.
enum State : std::int32_t {
  kDesertHouse = 0,
  kDesertToNehli = 1,
  kNehli = 2,
  kNehliToDesert = 3,
  kNehliToRoy = 4,
  kRoy = 5,
  kRoyToNehli = 6,
};
enum class Zone { kLeft, kRight };

inline constexpr char kScreen[] = "VYX_Screen";
inline constexpr char kTurnLeft[] = "TurnLeftZone";
inline constexpr char kTurnRight[] = "TurnRightZone";
// The transition frame a turn must pass before it settles.
inline constexpr std::int32_t kSettleAfterFrame = 44;
inline constexpr std::int32_t kStill = -1;

// A click on a zone in a still state: the turn it starts, played once.
struct Turn {
  State m_From;
  Zone m_Zone;
  State m_To;
  const char* m_File;
};

// A turn that has played far enough: the zone it switches, the still state it ends in and that
// state's sprite, the destination's global and the log line.
struct Settle {
  State m_Turning;
  Zone m_Zone;
  bool m_Enable;
  State m_To;
  const char* m_File;
  std::int32_t m_Period;
  bool m_Loop;
  const char* m_Global;
  const char* m_Line;
};

// Null for a click that starts nothing.
const Turn* FindTurn(std::int32_t state, Zone zone);
// Null for a still state.
const Settle* FindSettle(std::int32_t state);

}  // namespace viewfinder

class CPuzzleBaViewfinderInterface : public CSpritePanel {
 public:
  // Sets the desert house's global: it is the view the page always opens on.
  CPuzzleBaViewfinderInterface(CInterface* previous, std::int32_t variant = 0);

  void OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t value) override;

  std::int32_t GetState() const { return m_State; }
  CVyxItem* GetScreen() const;
  CContainerWidget* GetZone() const;
  CWidget* GetTurnZone(viewfinder::Zone zone) const;

  // Drawn right after the screen, so a turn settles on the frame that shows its last picture.
  enum Step : std::uint8_t { kSettleStep };

 protected:
  void ClassStep(puzzle::PanelOp op, std::uint8_t index, std::int32_t ms) override;

 private:
  // The same registered item takes the next file, so the scripts keep finding it by name.
  void ShowScreen(const char* file, std::int32_t period, bool loop);
  void Settle();

  std::int32_t m_State = viewfinder::kDesertHouse;
};

class CPuzzleBaViewfinder : public CPanelPage<CPuzzleBaViewfinderInterface> {
 public:
  explicit CPuzzleBaViewfinder(std::int32_t variant = 0)
      : CPanelPage("CPuzzleBaViewfinder", variant) {}
};
