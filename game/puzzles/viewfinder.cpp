/*
 * Runs the viewfinder as a small state machine over one screen sprite. A click on a turn zone is
 * looked up in kTurns by the current state and side; a match moves m_State to a turning state and
 * replays the screen once with the transition file. On each Draw, the class step after the sprites
 * looks up the turning state in kSettles. Once the screen is past kSettleAfterFrame, it switches
 * one turn zone, moves to the still state, shows that state's file, sets its global and logs its
 * line.
 */
#include "game/puzzles/viewfinder.h"

#include "engine/core.h"
#include "engine/script_globals.h"
#include "framework/log.h"
#include "ui/jpeg_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace viewfinder {
namespace {

constexpr char kDesertStill[] = "vyx\\p_ba_viewfinder_dh_static.VYX";
constexpr char kNehliStill[] = "vyx\\p_ba_viewfinder_ne_static.VYX";
constexpr char kRoyStill[] = "vyx\\p_ba_viewfinder_rc_static.VYX";

// The desert house turns only right and Roy only left; no row starts from a turning state, so
// clicks during a transition start nothing.
constexpr Turn kTurns[] = {
    {kDesertHouse, Zone::kRight, kDesertToNehli, "vyx\\p_ba_viewfinder_dh_to_ne.VYX"},
    {kNehli, Zone::kRight, kNehliToRoy, "vyx\\p_ba_viewfinder_ne_to_rc.VYX"},
    {kNehli, Zone::kLeft, kNehliToDesert, "vyx\\p_ba_viewfinder_ne_to_dh.VYX"},
    {kRoy, Zone::kLeft, kRoyToNehli, "vyx\\p_ba_viewfinder_rc_to_ne.VYX"},
};

// Worked path: a right click at the desert house gives kDesertToNehli, which settles in Nehli and
// enables the left zone. Turning right from Nehli to Roy disables the right zone, and turning back
// re-enables it. Only Roy's still loops at kSpritePeriod.
constexpr Settle kSettles[] = {
    {kDesertToNehli, Zone::kLeft, true, kNehli, kNehliStill, kStill, false, "bBAJetpackDestNE",
     "Will See: Nehli"},
    {kNehliToDesert, Zone::kLeft, false, kDesertHouse, kDesertStill, kStill, false,
     "bBAJetpackDestDH", "Will See: Desert House"},
    {kNehliToRoy, Zone::kRight, false, kRoy, kRoyStill, puzzle::kSpritePeriod, true,
     "bBAJetpackDestRO", "Will See: Roy"},
    {kRoyToNehli, Zone::kRight, true, kNehli, kNehliStill, kStill, false, "bBAJetpackDestNE",
     "Will See: Nehli"},
};

}  // namespace

const Turn* FindTurn(std::int32_t state, Zone zone) {
  for (const Turn& turn : kTurns) {
    if (turn.m_From == state && turn.m_Zone == zone) return &turn;
  }
  return nullptr;
}

const Settle* FindSettle(std::int32_t state) {
  for (const Settle& settle : kSettles) {
    if (settle.m_Turning == state) return &settle;
  }
  return nullptr;
}

}  // namespace viewfinder

namespace {

using namespace puzzle::steps;
using puzzle::PanelOp;
using puzzle::PanelStep;
using V = CPuzzleBaViewfinderInterface;

// The turn zones sit in a container; the left one waits for the first turn to the right.
enum ZoneIndex : std::uint8_t { kContainer, kLeft, kRight };
// Rows 1 and 2 give kContainer as their parent, which must be an earlier row, so the container
// stays first.
constexpr puzzle::ZoneSpec kZones[] = {
    {puzzle::kPuzzleZone, {0.0f, 0.0f, 0.9f, 0.7f}, 1, true, true, puzzle::kInRoot},
    {viewfinder::kTurnLeft, {0.12f, 0.0f, 0.12f, 1.0f}, 9, false, false, kContainer},
    {viewfinder::kTurnRight, {0.0f, 0.0f, 0.12f, 1.0f}, 10, true, false, kContainer},
};
// The flags are visible, notify, pixel hit and looping; ShowScreen copies this row for every later
// file.
constexpr puzzle::SpriteSpec kSprites[] = {
    {viewfinder::kScreen, viewfinder::kDesertStill, puzzle::kReferenceHeight, true, true, true,
     true, false},
};

constexpr PanelStep kCreate[] = {kBase, kAllSprites, kAllPictures, kAllZones, kScript};
// Every pass over the zones but their making and ending takes the right one first.
constexpr PanelStep kUpdate[] = {kBase,        kScript,     kAllSprites,
                                 Zone(kRight), Zone(kLeft), Zone(kContainer)};
// The settle step comes right after kAllSprites, so it reads the frame just drawn.
constexpr PanelStep kDraw[] = {kAllPictures, kAllSprites, Class(V::kSettleStep), kPrevious, kBase};
// The background keeps its picture through a display rebuild.
constexpr PanelStep kDisplay[] = {kBase,        kAllSprites, kPrevious,
                                  Zone(kRight), Zone(kLeft), Zone(kContainer)};
// The turn zones leave before their container, and kBase ends the root last.
constexpr PanelStep kDestroy[] = {Zone(kLeft),  Zone(kRight), Zone(kContainer), kAllSprites,
                                  kAllPictures, kScript,      kPrevious,        kBase};

}  // namespace

CPuzzleBaViewfinderInterface::CPuzzleBaViewfinderInterface(CInterface* previous,
                                                           std::int32_t variant)
    : CSpritePanel({puzzle::ClassPictures("CPuzzleBaViewfinder"),
                    kZones,
                    kSprites,
                    {kCreate, kUpdate, kDraw, kDisplay, kDisplay, kDestroy},
                    true},
                   previous, variant) {
  SetScriptGlobalBool("bBAJetpackDestDH", true);
}

CVyxItem* CPuzzleBaViewfinderInterface::GetScreen() const { return Sprite(0); }

CContainerWidget* CPuzzleBaViewfinderInterface::GetZone() const {
  return static_cast<CContainerWidget*>(Zone(kContainer));
}

CWidget* CPuzzleBaViewfinderInterface::GetTurnZone(viewfinder::Zone zone) const {
  return Zone(zone == viewfinder::Zone::kLeft ? kLeft : kRight);
}

void CPuzzleBaViewfinderInterface::ShowScreen(const char* file, std::int32_t period, bool loop) {
  CVyxItem* screen = GetScreen();
  // The screen is null once a script has ended the sprite; then nothing is shown, but m_State
  // keeps its new value.
  if (screen == nullptr) return;
  // Copying row 0 keeps the name, notify and pixel hit, so only the file, period and looping
  // change.
  puzzle::SpriteSpec row = kSprites[0];
  row.m_File = file;
  row.m_Period = period;
  row.m_Looping = loop;
  puzzle::RemakeSprite(*screen, row, m_ScriptId);
}

void CPuzzleBaViewfinderInterface::OnWidgetEvent(CWidget* widget, std::int32_t kind,
                                                 std::uintptr_t) {
  if (kind != kClic || widget == nullptr) return;
  CWidget* left = GetTurnZone(viewfinder::Zone::kLeft);
  if (widget != left && widget != GetTurnZone(viewfinder::Zone::kRight)) return;
  const viewfinder::Turn* turn = viewfinder::FindTurn(
      m_State, widget == left ? viewfinder::Zone::kLeft : viewfinder::Zone::kRight);
  // The result is null during a turn, or on a side that has no turn from this state.
  if (turn == nullptr) return;
  // The state is set before the screen, so the next Draw's settle check already sees the turning
  // state.
  m_State = turn->m_To;
  ShowScreen(turn->m_File, puzzle::kSpritePeriod, false);
}

void CPuzzleBaViewfinderInterface::ClassStep(PanelOp op, std::uint8_t index, std::int32_t) {
  if (op == PanelOp::kDraw && index == kSettleStep) Settle();
}

void CPuzzleBaViewfinderInterface::Settle() {
  const CVyxItem* screen = GetScreen();
  const viewfinder::Settle* settle = viewfinder::FindSettle(m_State);
  // With kSettleAfterFrame at 44, frame 44 waits and frame 45 settles; after that m_State is a
  // still state, so FindSettle returns null and each turn settles once.
  if (screen == nullptr || settle == nullptr ||
      screen->m_CurrentFrame <= viewfinder::kSettleAfterFrame) {
    return;
  }
  // A zone that a script ended is skipped, yet the state still advances.
  if (CWidget* zone = GetTurnZone(settle->m_Zone)) zone->SetEnabled(settle->m_Enable);
  m_State = settle->m_To;
  ShowScreen(settle->m_File, settle->m_Period, settle->m_Loop);
  SetScriptGlobalBool(settle->m_Global, true);
  WriteLog("%s\n", settle->m_Line);
}
