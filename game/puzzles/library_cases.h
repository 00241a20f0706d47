#pragma once
// The six library display cases: one page in six variants, each with three push buttons that
// open the case on exact press counts. The whole rule lives in the program (the page has no
// script, and the interface's only listens), so it is a small class of its own that tests drive
// frame by frame; the interface only wires it to the widgets, the sprites and the three sounds.
#include <array>
#include <cstdint>
#include <string>

#include "game/puzzles/puzzle_frame.h"
#include "game/puzzles/sprite_panel.h"

namespace libcase {

inline constexpr std::size_t kButtonCount = 3;  // left, centre, right

struct Variant {
  std::int32_t m_Index;
  const char* m_Key;   // the page factory's
  const char* m_Word;  // in every file name of the case
  std::array<std::int32_t, kButtonCount> m_Targets;
};

inline constexpr std::array<Variant, 6> kVariants{{
    {0, "p_mp_libcup", "cup", {2, 3, 2}},
    {1, "p_mp_libhelmet", "helmet", {1, 3, 1}},
    {2, "p_mp_libjewel", "jewel", {1, 3, 3}},
    {3, "p_mp_libknife", "knife", {1, 2, 3}},
    {4, "p_mp_libmedallion", "medallion", {1, 1, 2}},
    {5, "p_mp_libstringed", "stringed", {2, 1, 2}},
}};

// The variant's row; null outside 0 to 5.
const Variant* FindVariant(std::int32_t index);
// A file pattern with "%s" replaced by the variant word.
std::string FileOf(const char* pattern, const char* word);

inline constexpr std::int32_t kFailStart = -2;
inline constexpr std::int32_t kRearm = -50;  // 48 frames after the failing one started the count
inline constexpr std::int32_t kHoldFrame = 30;

// The counting of one case: presses, the sum test, the failure lock and the solved flag.
class Counter {
 public:
  enum class Press { kCounted, kOpened, kFailed, kIgnored };
  enum class CaseFrame { kRuns, kClose, kHold };

  explicit Counter(const std::array<std::int32_t, kButtonCount>& targets) : m_Targets(targets) {}

  // Button 0 left, 1 centre, 2 right. Every press counts: the buttons are disabled while the
  // case is open or locked, but a release carried over from another button still presses one,
  // and then the sum has passed the targets' (a new failure, its lock counted afresh).
  Press PressButton(std::size_t button);
  // The frame's countdown; true in the frame that re-arms the buttons.
  bool CountDown();
  // The counts equal the targets.
  bool Matches() const { return m_Counts == m_Targets; }
  bool Locked() const { return m_Failure <= kFailStart; }
  // The final click: the case is solved once it matches.
  void Solve() { m_Solved = true; }
  bool Solved() const { return m_Solved; }
  // What the case's current frame asks for.
  CaseFrame OnCaseFrame(std::int32_t frame) const;

  const std::array<std::int32_t, kButtonCount>& Counts() const { return m_Counts; }
  std::int32_t Failure() const { return m_Failure; }

 private:
  std::int32_t Sum(const std::array<std::int32_t, kButtonCount>& values) const;

  std::array<std::int32_t, kButtonCount> m_Targets;
  std::array<std::int32_t, kButtonCount> m_Counts{};
  std::int32_t m_Failure = 0;
  bool m_Solved = false;
};

// The cases' interface script, taken only when the data holds it: without one, each widget
// event the interface sends (an Enter every frame while an open case holds) is a log line of the
// script host's. The script only listens; the rule stays the program's.
inline constexpr char kListenerScript[] = "scp\\PuzzleMpLibInterface.scp";

inline constexpr char kButtonSound[] = "LibButton";
inline constexpr char kTurntableSound[] = "LibTurntable";
inline constexpr char kFailSound[] = "LibFail";

}  // namespace libcase

class CPuzzleMpLibInterface : public CSpritePanel {
 public:
  // The three sounds are made in the core's sound manager here and go with the interface's end.
  CPuzzleMpLibInterface(CInterface* previous, std::int32_t variant);
  ~CPuzzleMpLibInterface() override;

  // False with a log line for a variant outside the table.
  bool Create(const char* scriptFile) override;
  void OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t value) override;

  const libcase::Counter& GetCounter() const { return m_Counter; }
  CContainerWidget* GetZone() const;
  CWidget* GetButton(std::size_t button) const;
  CVyxItem* GetCase() const;
  CVyxItem* GetButtonSprite(std::size_t button) const;

  enum Step : std::uint8_t {
    kFirstFrames,  // the case and the buttons on their first frame
    kCaseFrame,    // the hovered cursor, the failure countdown and the case's frame
    kForget,       // the press and the hover, whose widgets are gone
  };

 protected:
  void ClassStep(puzzle::PanelOp op, std::uint8_t index, std::int32_t ms) override;
  // The panel's end, then the sounds.
  void OnRetire() override;

 private:
  void DestroySounds();
  void Press(CWidget* widget);
  void Release(CWidget* widget);
  void ShowOpenCase(CVyxItem& box);
  void PressButton(std::size_t button);
  void LockButtons(bool locked);
  // The button index of a widget, or kButtonCount for none.
  std::size_t ButtonOf(const CWidget* widget) const;
  void PlaySound(const char* name);
  void SelectCursorByHover();
  void RunCaseFrame();

  const libcase::Variant* m_Variant;
  libcase::Counter m_Counter;
  CWidget* m_Pressed = nullptr;
  CWidget* m_HoveredWidget = nullptr;
};

class CPuzzleMpLib : public CInterfacePage {
 public:
  explicit CPuzzleMpLib(std::int32_t variant);

 protected:
  CInterface* MakeInterface(CInterface* previous) override;
};
