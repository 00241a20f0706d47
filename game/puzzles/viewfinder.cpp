#include "game/puzzles/viewfinder.h"

#include "core/core.h"
#include "framework/log.h"
#include "scriptapi/script_globals.h"
#include "ui/jpeg_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace viewfinder {
namespace {

constexpr char kDesertStill[] = "vyx\\p_ba_viewfinder_dh_static.VYX";
constexpr char kNehliStill[] = "vyx\\p_ba_viewfinder_ne_static.VYX";
constexpr char kRoyStill[] = "vyx\\p_ba_viewfinder_rc_static.VYX";

constexpr Turn kTurns[] = {
    {kDesertHouse, Zone::kRight, kDesertToNehli, "vyx\\p_ba_viewfinder_dh_to_ne.VYX"},
    {kNehli, Zone::kRight, kNehliToRoy, "vyx\\p_ba_viewfinder_ne_to_rc.VYX"},
    {kNehli, Zone::kLeft, kNehliToDesert, "vyx\\p_ba_viewfinder_ne_to_dh.VYX"},
    {kRoy, Zone::kLeft, kRoyToNehli, "vyx\\p_ba_viewfinder_rc_to_ne.VYX"},
};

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

using viewfinder::Zone;

CPuzzleBaViewfinderInterface::CPuzzleBaViewfinderInterface(CInterface* previous,
                                                           std::int32_t variant)
    : CPuzzleInterface({false, true}, previous, variant) {
  SetScriptGlobalBool("bBAJetpackDestDH", true);
}

CPuzzleBaViewfinderInterface::~CPuzzleBaViewfinderInterface() {
  CPuzzleBaViewfinderInterface::Destroy();
}

void CPuzzleBaViewfinderInterface::BuildItems() {
  m_Screen = AddSprite(viewfinder::kScreen, viewfinder::kDesertStill);
  m_Screen->SetVisible(true);
  m_Screen->SetScriptId(m_ScriptId);
  m_Screen->SetNotify(true, 0);
  m_Screen->m_PixelTest = true;
  m_Screen->m_Loop = true;
  m_Background = AddPicture("BaViewBG", "Jpg\\p_ba_viewfinder_bg.jpg");

  m_Zone = new CContainerWidget(puzzle::kPuzzleZone, 0.0f, 0.0f, 0.9f, 0.7f, 1, -1, true, false);
  m_Zone->SetEnabled(true);
  m_Root->AddWidget(m_Zone, false);
  m_TurnLeft = new CWidget(viewfinder::kTurnLeft, 0.12f, 0.0f, 0.12f, 1.0f, 9, -1, true, false);
  m_TurnLeft->SetEnabled(false);
  m_Zone->AddWidget(m_TurnLeft, false);
  m_TurnRight = new CWidget(viewfinder::kTurnRight, 0.0f, 0.0f, 0.12f, 1.0f, 10, -1, true, false);
  m_TurnRight->SetEnabled(true);
  m_Zone->AddWidget(m_TurnRight, false);
}

CWidget* CPuzzleBaViewfinderInterface::GetTurnZone(Zone zone) const {
  return zone == Zone::kLeft ? m_TurnLeft : m_TurnRight;
}

void CPuzzleBaViewfinderInterface::ShowScreen(const char* file, std::int32_t period, bool loop) {
  if (m_Screen == nullptr) return;
  m_Screen->Create(viewfinder::kScreen, file, period, 0.0f, puzzle::kTop, puzzle::kReferenceWidth,
                   puzzle::kReferenceHeight, false, false);
  m_Screen->SetVisible(true);
  m_Screen->SetScriptId(m_ScriptId);
  m_Screen->SetNotify(true, 0);
  m_Screen->m_PixelTest = true;
  m_Screen->m_Loop = loop;
}

template <typename Operation>
void CPuzzleBaViewfinderInterface::ForEachZone(Operation operation) {
  for (CWidget* zone : {m_TurnRight, m_TurnLeft, static_cast<CWidget*>(m_Zone)}) {
    if (zone != nullptr) operation(*zone);
  }
}

void CPuzzleBaViewfinderInterface::OnWidgetEvent(CWidget* widget, std::int32_t kind,
                                                 std::uintptr_t) {
  if (kind != kClic || widget == nullptr) return;
  if (widget != m_TurnLeft && widget != m_TurnRight) return;
  const viewfinder::Turn* turn =
      viewfinder::FindTurn(m_State, widget == m_TurnLeft ? Zone::kLeft : Zone::kRight);
  if (turn == nullptr) return;
  m_State = turn->m_To;
  ShowScreen(turn->m_File, puzzle::kSpritePeriod, false);
}

void CPuzzleBaViewfinderInterface::Update(std::int32_t milliseconds) {
  CInterface::Update(milliseconds);
  Core().m_ScriptManager.ScriptUpdate(m_ScriptId, static_cast<std::uint32_t>(milliseconds));
  if (m_Screen != nullptr) m_Screen->Update(milliseconds);
  ForEachZone([milliseconds](CWidget& zone) { zone.Update(milliseconds); });
}

void CPuzzleBaViewfinderInterface::Draw() {
  if (m_Background != nullptr) m_Background->OnPaint();
  if (m_Screen != nullptr) {
    m_Screen->OnPaint();
    const viewfinder::Settle* settle = viewfinder::FindSettle(m_State);
    if (settle != nullptr && m_Screen->m_CurrentFrame > viewfinder::kSettleAfterFrame) {
      if (CWidget* zone = GetTurnZone(settle->m_Zone)) zone->SetEnabled(settle->m_Enable);
      m_State = settle->m_To;
      ShowScreen(settle->m_File, settle->m_Period, settle->m_Loop);
      SetScriptGlobalBool(settle->m_Global, true);
      WriteLog("%s\n", settle->m_Line);
    }
  }
  if (CInterface* previous = GetPrevious()) previous->Draw();
  CInterface::Draw();
}

void CPuzzleBaViewfinderInterface::ReleaseDisplay() {
  CInterface::ReleaseDisplay();
  if (m_Screen != nullptr) m_Screen->ReleaseDisplay();
  if (CInterface* previous = GetPrevious()) previous->ReleaseDisplay();
  ForEachZone([](CWidget& zone) { zone.ReleaseDisplay(); });
}

void CPuzzleBaViewfinderInterface::RestoreDisplay() {
  CInterface::RestoreDisplay();
  if (m_Screen != nullptr) m_Screen->RestoreDisplay();
  if (CInterface* previous = GetPrevious()) previous->RestoreDisplay();
  ForEachZone([](CWidget& zone) { zone.RestoreDisplay(); });
}

void CPuzzleBaViewfinderInterface::Destroy() {
  puzzle::DeleteWidget(m_Zone, m_TurnLeft);
  puzzle::DeleteWidget(m_Zone, m_TurnRight);
  puzzle::DeleteWidget(m_Root, m_Zone);
  // The frame unregisters (and so deletes) the sprite and the picture.
  m_Screen = nullptr;
  m_Background = nullptr;
  CPuzzleInterface::Destroy();
}
