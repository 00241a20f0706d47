#include "game/puzzles/diary.h"

#include <cmath>
#include <limits>
#include <optional>

#include "core/core.h"
#include "script/script_globals.h"
#include "ui/jpeg_item.h"
#include "ui/txt_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

CCore& Core() { return *CCore::GetInstance(); }

constexpr char kPowered[] = "bEVJournalPowered";
constexpr char kPageGlobal[] = "bEVJournalPage";

constexpr float kTextX = 0.29f;
constexpr float kTextY = 110.0f / 600.0f;
constexpr float kTextWidth = 0.45375f;
constexpr float kTextHeight = 0.49f;
constexpr std::uint8_t kTextFont = 5;
constexpr std::uint32_t kTextColour = 0xFFF0F0F0;
constexpr std::uint32_t kShadowColour = 0xFF323232;
constexpr std::int32_t kTextLayout = 3;
constexpr std::int32_t kNoAnimation = -1;

// Every diary of the run reads and writes it; empty until the first diary reads a page number.
std::optional<std::int32_t> s_LastPageShown;

}  // namespace

namespace diary {

std::uint32_t PageText(std::int32_t page) {
  if (page < 1 || page > kPageCount) return kNoPageText;
  return kNoPageText + static_cast<std::uint32_t>(page);
}

std::int32_t PageNumber(float value) {
  // The range test fails for NaN too; the upper bound is the first float past the range.
  constexpr float kLow = static_cast<float>(std::numeric_limits<std::int32_t>::min());
  constexpr float kHigh = -kLow;
  if (!(value >= kLow && value < kHigh)) return 0;
  return static_cast<std::int32_t>(value);
}

void ResetLastPageShown() { s_LastPageShown.reset(); }

}  // namespace diary

CPuzzleEvDiaryInterface::CPuzzleEvDiaryInterface(CInterface* previous)
    : CPuzzleInterface({false, false}, previous, 0) {}

void CPuzzleEvDiaryInterface::BuildItems() {
  m_Page = 1;
  // Every sprite tells the interface's script about the mouse; the page text tells it too.
  auto sprite = [this](const char* name, const char* file, std::int32_t period, bool notify) {
    CVyxItem* item = AddSprite(name, file, puzzle::kReferenceHeight, period);
    item->SetScriptId(m_ScriptId);
    item->SetNotify(notify, 0);
    item->m_PixelTest = notify;
    return item;
  };
  m_Background = AddPicture("EvDiaryBG", "Jpg\\p_ev_diary_bg.jpg");
  m_Zone = AddZone(puzzle::kPuzzleZone, 0.1375f, 40.0f / 600.0f, 0.7125f, 0.75f);
  m_Screen = sprite("VYX_Screen", "vyx\\p_ev_diary_screenC.VYX", puzzle::kSpritePeriod, false);
  m_Screen->SetVisible(false);
  m_PageWidget = AddZone("W_DiaryPage", kTextX, kTextY, kTextWidth, kTextHeight);
  m_PageWidget->SetVisible(false);
  m_PageWidget->SetEnabled(false);
  m_PageText = new CTxtItem();
  m_PageWidget->m_Item = m_PageText;
  ShowPage(diary::kFirstText);
  m_PageText->SetScriptId(m_ScriptId);
  m_PageText->SetNotify(true, reinterpret_cast<std::uintptr_t>(this));
  m_PageText->m_Shadow = true;
  m_PageText->m_ShadowColour = kShadowColour;
  m_Previous = sprite("PreviousPage", "Vyx\\p_ev_diary_arrowL.VYX", kNoAnimation, true);
  m_Previous->SetVisible(false);
  m_Next = sprite("NextPage", "Vyx\\p_ev_diary_arrowR.VYX", kNoAnimation, true);
  m_Next->SetVisible(false);
  m_Button = sprite("VYX_Button", "vyx\\p_ev_diary_button.VYX", puzzle::kSpritePeriod, true);
  m_Button->m_Loop = false;
  m_Button->AnimSprite(false);
  m_Marble = sprite("VYX_Marble", "vyx\\p_ev_diary_marble.VYX", puzzle::kSpritePeriod, true);
  m_Marble->m_Loop = true;
  m_Marble->AnimSprite(false);
}

void CPuzzleEvDiaryInterface::ShowPage(std::uint32_t textId) {
  const std::string& text = Core().m_StringManager.GetText(textId);
  m_PageText->Create("DiaryPage", text.c_str(), kTextFont, &kTextColour, 0.0f, 0.0f, kTextLayout,
                     kTextLayout, kTextWidth, kTextHeight);
}

void CPuzzleEvDiaryInterface::Destroy() {
  // The base deletes both widgets (the page text with its own) and unregisters the sprites.
  m_Background = nullptr;
  m_Zone = m_PageWidget = nullptr;
  m_PageText = nullptr;
  m_Screen = m_Previous = m_Next = m_Button = m_Marble = nullptr;
  CPuzzleInterface::Destroy();
}

void CPuzzleEvDiaryInterface::Update(std::int32_t milliseconds) {
  CInterface::Update(milliseconds);
  Core().m_ScriptManager.ScriptUpdate(m_ScriptId, static_cast<std::uint32_t>(milliseconds));
  if (m_PageWidget == nullptr) return;  // not built
  for (CItem* item : {m_Button, m_Marble, m_Screen}) item->Update(milliseconds);
  for (CWidget* widget : {m_Zone, m_PageWidget}) widget->Update(milliseconds);
  for (CItem* item : {m_Previous, m_Next}) item->Update(milliseconds);
  m_Background->Update(milliseconds);

  bool powered = false;
  GetScriptGlobalBool(kPowered, powered);
  m_PageWidget->SetVisible(powered);
  for (CItem* item : {m_Previous, m_Next, m_Screen}) item->SetVisible(powered);

  float number = 0.0f;
  GetScriptGlobalNumber(kPageGlobal, number);
  m_Page = diary::PageNumber(number);
  if (!s_LastPageShown.has_value()) s_LastPageShown = m_Page;
  if (powered) {
    // Unsigned, so a negative page counts as a very high one.
    const auto page = static_cast<std::uint32_t>(m_Page);
    m_Previous->SetVisible(page >= 2);
    m_Next->SetVisible(page <= 12);
  }
  if (m_Page != *s_LastPageShown) {
    s_LastPageShown = m_Page;
    ShowPage(diary::PageText(m_Page));
  }
}

void CPuzzleEvDiaryInterface::Draw() {
  CInterface::Draw();
  if (m_PageWidget == nullptr) return;
  for (CItem* item : {static_cast<CItem*>(m_Background), static_cast<CItem*>(m_Button),
                      static_cast<CItem*>(m_Marble)}) {
    item->OnPaint();
  }
  m_Zone->Draw();
  m_PageWidget->Draw();
  for (CItem* item : {m_Screen, m_Previous, m_Next}) item->OnPaint();
}

void CPuzzleEvDiaryInterface::PassDisplay(bool restore) {
  if (m_PageWidget == nullptr) return;
  for (CItem* item : {m_Button, m_Marble}) puzzle::PassDisplay(item, restore);
  // The widgets pass it to their items, the page text with its widget.
  for (CWidget* widget : {m_Zone, m_PageWidget}) puzzle::PassDisplay(widget, restore);
  for (CItem* item : {m_Next, m_Previous, m_Screen}) puzzle::PassDisplay(item, restore);
}

void CPuzzleEvDiaryInterface::ReleaseDisplay() {
  CInterface::ReleaseDisplay();
  PassDisplay(false);
}

void CPuzzleEvDiaryInterface::RestoreDisplay() {
  CInterface::RestoreDisplay();
  PassDisplay(true);
}

CPuzzleEvDiary::CPuzzleEvDiary()
    : CInterfacePage(
          {"CPuzzleEvDiary", "scp\\PuzzleEvDiary.scp", "scp\\PuzzleEvDiaryInterface.scp"}, 0) {}

CInterface* CPuzzleEvDiary::MakeInterface(CInterface* previous) {
  return new CPuzzleEvDiaryInterface(previous);
}
