#include "game/puzzles/cauldron_fishbot.h"

#include <cstring>

#include "core/core.h"
#include "game/intefaceqz/interface_qz.h"
#include "script/script_globals.h"
#include "ui/jpeg_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

CCore& Core() { return *CCore::GetInstance(); }

constexpr char kKraklenut[] = "kraklenut";
constexpr char kShiny[] = "shiny";
constexpr char kTinInCauldron[] = "bKATinInCauldron";
constexpr char kLaunchEelVideo[] = "bBELaunchEelVideoDH";
constexpr std::int32_t kFishbotHeight = 450;

void RunScriptUpdate(std::int32_t script, std::int32_t milliseconds) {
  Core().m_ScriptManager.ScriptUpdate(script, static_cast<std::uint32_t>(milliseconds));
}

}  // namespace

namespace drop {

InterfaceQZ* InGameInterface(CInterface* previous) { return dynamic_cast<InterfaceQZ*>(previous); }

bool PointerOverInterface(CInterface* previous) {
  const InterfaceQZ* inGame = InGameInterface(previous);
  return inGame != nullptr && inGame->m_PointerOverInterface;
}

bool DropsItem(CInterface* previous, const CWidget* widget, std::int32_t kind, const char* item) {
  if (kind != CInterface::kClic || widget == nullptr || previous == nullptr) return false;
  if (widget->GetName() != puzzle::kPuzzleZone) return false;
  const CItem* dragged = previous->GetDraggedItem();
  return dragged != nullptr && dragged->GetName() == item;
}

void ConsumeItem(CInterface* previous, const char* item) {
  if (previous == nullptr) return;
  previous->RemoveInventoryItem(item);
  previous->SetDraggedItem(nullptr);
}

}  // namespace drop

// ---------------------------------------------------------------------------------------------
// The cauldron

CPuzzleKaCauldronInterface::CPuzzleKaCauldronInterface(CInterface* previous)
    : CPuzzleInterface({true, false}, previous, 0) {}

void CPuzzleKaCauldronInterface::BuildItems() {
  m_Steam = Steam::kNone;
  auto steam = [this](const char* name, const char* file, bool loop) {
    CVyxItem* sprite = AddSprite(name, file);
    sprite->SetVisible(false);
    sprite->SetScriptId(m_ScriptId);
    sprite->SetNotify(true, 0);
    sprite->m_PixelTest = true;
    sprite->m_Loop = loop;
    return sprite;
  };
  m_SteamStart = steam("VYX_SteamStart", "vyx\\p_ka_cauldron_tinstart.VYX", false);
  m_SteamLoop = steam("VYX_SteamLoop", "vyx\\p_ka_cauldron_tinloop.VYX", true);
  m_Background = AddPicture("KaCauldronBG", "Jpg\\p_ka_cauldron_bg.jpg");
  m_Zone = AddZone(puzzle::kPuzzleZone, 0.225f, 100.0f / 600.0f, 0.625f, 0.563333f);
}

void CPuzzleKaCauldronInterface::Destroy() {
  m_SteamStart = m_SteamLoop = nullptr;
  m_Background = nullptr;
  m_Zone = nullptr;
  CPuzzleInterface::Destroy();
}

void CPuzzleKaCauldronInterface::OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t) {
  if (m_SteamStart == nullptr || !drop::DropsItem(GetPrevious(), widget, kind, kKraklenut)) return;
  m_SteamStart->SetVisible(true);
  m_SteamStart->m_CurrentFrame = 0;
  m_SteamStart->m_TimeLeft = -1;
  m_Steam = Steam::kStarting;
  drop::ConsumeItem(GetPrevious(), kKraklenut);
  SetScriptGlobalNumber(kTinInCauldron, 1.0f);
}

void CPuzzleKaCauldronInterface::Update(std::int32_t milliseconds) {
  CInterface* previous = GetPrevious();
  // While the mouse is on the in-game interface's widgets, the puzzle's zone hears nothing.
  if (!drop::PointerOverInterface(previous)) CInterface::Update(milliseconds);
  RunScriptUpdate(m_ScriptId, milliseconds);
  if (m_Zone == nullptr) return;  // not built
  if (m_Steam == Steam::kStarting && m_SteamStart->m_CurrentFrame > kLastStartFrame) {
    m_SteamStart->SetVisible(false);
    m_SteamLoop->SetVisible(true);
    m_SteamLoop->m_CurrentFrame = 0;
    m_SteamLoop->m_TimeLeft = -1;
    m_Steam = Steam::kLooping;
  }
  for (CItem* item : {static_cast<CItem*>(m_SteamStart), static_cast<CItem*>(m_SteamLoop),
                      static_cast<CItem*>(m_Background)}) {
    item->Update(milliseconds);
  }
  m_Zone->Update(milliseconds);
  if (previous != nullptr) previous->Update(milliseconds);
}

void CPuzzleKaCauldronInterface::Draw() {
  puzzle::ClearScreen();
  CInterface::Draw();
  if (m_Zone != nullptr) {
    for (CItem* item : {static_cast<CItem*>(m_Background), static_cast<CItem*>(m_SteamStart),
                        static_cast<CItem*>(m_SteamLoop)}) {
      item->OnPaint();
    }
    m_Zone->Draw();
  }
  if (CInterface* previous = GetPrevious()) previous->Draw();
}

void CPuzzleKaCauldronInterface::ReleaseDisplay() {
  CInterface::ReleaseDisplay();
  for (CVyxItem* sprite : {m_SteamStart, m_SteamLoop}) puzzle::PassDisplay(sprite, false);
}

void CPuzzleKaCauldronInterface::RestoreDisplay() {
  CInterface::RestoreDisplay();
  for (CVyxItem* sprite : {m_SteamStart, m_SteamLoop}) puzzle::PassDisplay(sprite, true);
}

// ---------------------------------------------------------------------------------------------
// The fishbot

CPuzzleBeFishbotInterface::CPuzzleBeFishbotInterface(CInterface* previous)
    : CPuzzleInterface({true, true}, previous, 0) {}

void CPuzzleBeFishbotInterface::BuildItems() {
  auto part = [this](const char* name, const char* file) {
    CVyxItem* sprite = AddSprite(name, file, kFishbotHeight);
    sprite->SetVisible(true);
    sprite->SetScriptId(m_ScriptId);
    sprite->SetNotify(true, 0);
    sprite->m_PixelTest = true;
    sprite->m_Loop = false;
    return sprite;
  };
  m_Button = part("VYX_Button", "vyx\\p_be_fishbot_button.VYX");
  m_Canopy = part("VYX_Canopy", "vyx\\p_be_fishbot_cano.VYX");
  m_Plate = part("VYX_Plate", "vyx\\p_be_fishbot_plate.VYX");
  m_Background = AddPicture("BeFishbotBG", "Jpg\\p_be_fishbot_bg.jpg");
  m_Zone = AddZone(puzzle::kPuzzleZone, 0.1625f, 100.0f / 600.0f, 0.69375f, 0.563333f);
}

void CPuzzleBeFishbotInterface::Destroy() {
  m_Button = m_Canopy = m_Plate = nullptr;
  m_Background = nullptr;
  m_Zone = nullptr;
  CPuzzleInterface::Destroy();
}

void CPuzzleBeFishbotInterface::OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t) {
  if (!drop::DropsItem(GetPrevious(), widget, kind, kShiny)) return;
  SetScriptGlobalBool(kLaunchEelVideo, true);
  drop::ConsumeItem(GetPrevious(), kShiny);
}

void CPuzzleBeFishbotInterface::Update(std::int32_t milliseconds) {
  CInterface* previous = GetPrevious();
  if (!drop::PointerOverInterface(previous)) CInterface::Update(milliseconds);
  if (previous != nullptr) previous->Update(milliseconds);
  RunScriptUpdate(m_ScriptId, milliseconds);
  if (m_Zone == nullptr) return;
  for (CVyxItem* sprite : {m_Button, m_Canopy, m_Plate}) sprite->Update(milliseconds);
}

void CPuzzleBeFishbotInterface::Draw() {
  CInterface::Draw();
  if (m_Zone != nullptr) {
    for (CItem* item : {static_cast<CItem*>(m_Background), static_cast<CItem*>(m_Button),
                        static_cast<CItem*>(m_Canopy), static_cast<CItem*>(m_Plate)}) {
      item->OnPaint();
    }
  }
  if (CInterface* previous = GetPrevious()) previous->Draw();
}

void CPuzzleBeFishbotInterface::PassDisplay(bool restore) {
  if (m_Zone != nullptr) {
    puzzle::PassDisplay(m_Zone, restore);
    for (CVyxItem* sprite : {m_Button, m_Canopy, m_Plate}) puzzle::PassDisplay(sprite, restore);
  }
  puzzle::PassDisplay(GetPrevious(), restore);
}

void CPuzzleBeFishbotInterface::ReleaseDisplay() {
  CInterface::ReleaseDisplay();
  PassDisplay(false);
}

void CPuzzleBeFishbotInterface::RestoreDisplay() {
  CInterface::RestoreDisplay();
  PassDisplay(true);
}

// ---------------------------------------------------------------------------------------------
// The pages

CPuzzleKaCauldron::CPuzzleKaCauldron()
    : CInterfacePage(
          {"CPuzzleKaCauldron", "scp\\PuzzleKaCauldron.scp", "scp\\PuzzleKaCauldronInterface.scp"},
          0) {}

CInterface* CPuzzleKaCauldron::MakeInterface(CInterface* previous) {
  return new CPuzzleKaCauldronInterface(previous);
}

CPuzzleBeFishbot::CPuzzleBeFishbot(std::int32_t variant)
    : CInterfacePage(
          {"CPuzzleBeFishbot", "scp\\PuzzleBeFishbot.scp", "scp\\PuzzleBeFishbotInterface.scp"},
          variant) {}

CInterface* CPuzzleBeFishbot::MakeInterface(CInterface* previous) {
  return new CPuzzleBeFishbotInterface(previous);
}
