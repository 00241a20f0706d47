/*
 * Builds the diary page: sprites for the screen, the two arrows, a button and a marble, and a
 * page-text widget that the class creates and runs through its own class step. A create step sets
 * page 1 first, and the page widget then shows the first text. On each update, after every item
 * has run, FollowGlobals reads the power global to show or hide the screen, arrows and text, and
 * the page global to choose the arrows and the text. The text is rebuilt only when the page number
 * changes. Because each global read can run a script, every pointer is looked up again after each
 * read.
 */
#include "game/puzzles/diary.h"

#include "engine/core.h"
#include "engine/script_globals.h"
#include "framework/script_calls.h"
#include "script/script_number.h"
#include "ui/jpeg_item.h"
#include "ui/txt_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

constexpr char kPowered[] = "bEVJournalPowered";
constexpr char kPageGlobal[] = "bEVJournalPage";

// Text box in screen fractions; the top is 110 units of a 600-unit height, about 0.183.
constexpr float kTextX = 0.29f;
constexpr float kTextY = 110.0f / 600.0f;
constexpr float kTextWidth = 0.45375f;
constexpr float kTextHeight = 0.49f;
constexpr std::uint8_t kTextFont = 5;
constexpr std::uint32_t kTextColour = 0xFFF0F0F0;
constexpr std::uint32_t kShadowColour = 0xFF323232;
constexpr std::int32_t kTextLayout = 3;
// Given as the arrows' extra sprite field.
constexpr std::int32_t kNoAnimation = -1;

using namespace puzzle::steps;
using puzzle::PanelStep;
using S = CPuzzleEvDiaryInterface::SpriteIndex;

constexpr puzzle::ZoneSpec kZones[] = {{puzzle::kPuzzleZone, {110, 40, 570, 450}}};
constexpr puzzle::SpriteSpec kSprites[] = {
    {"VYX_Screen", "vyx\\p_ev_diary_screenC.VYX", puzzle::kReferenceHeight, false, false, false,
     true, false},
    {"PreviousPage", "Vyx\\p_ev_diary_arrowL.VYX", puzzle::kReferenceHeight, false, true, true,
     true, false, kNoAnimation},
    {"NextPage", "Vyx\\p_ev_diary_arrowR.VYX", puzzle::kReferenceHeight, false, true, true, true,
     false, kNoAnimation},
    {"VYX_Button", "vyx\\p_ev_diary_button.VYX", puzzle::kReferenceHeight, true, true, true, false,
     true},
    {"VYX_Marble", "vyx\\p_ev_diary_marble.VYX", puzzle::kReferenceHeight, true, true, true, true,
     true},
};
using D = CPuzzleEvDiaryInterface;
constexpr PanelStep kPageWidget = Class(D::kPageWidgetStep);

// The first-page step runs before anything else is built; the page widget is made after the screen
// sprite and before the arrows.
constexpr PanelStep kCreateOrder[] = {kBase,
                                      Class(D::kFirstPageStep),
                                      kAllPictures,
                                      kAllZones,
                                      Sprite(S::kScreen),
                                      kPageWidget,
                                      Sprite(S::kPreviousPage),
                                      Sprite(S::kNextPage),
                                      Sprite(S::kButton),
                                      Sprite(S::kMarble),
                                      kScript};
// The follow step comes last, so the globals are read after every item has updated.
constexpr PanelStep kUpdateOrder[] = {kBase,
                                      kScript,
                                      Sprite(S::kButton),
                                      Sprite(S::kMarble),
                                      Sprite(S::kScreen),
                                      kAllZones,
                                      kPageWidget,
                                      Sprite(S::kPreviousPage),
                                      Sprite(S::kNextPage),
                                      kAllPictures,
                                      Class(D::kFollowStep)};
// The arrows over the screen; the interface below is neither updated nor drawn.
constexpr PanelStep kDrawOrder[] = {
    kBase,       kAllPictures,       Sprite(S::kButton),       Sprite(S::kMarble),  kAllZones,
    kPageWidget, Sprite(S::kScreen), Sprite(S::kPreviousPage), Sprite(S::kNextPage)};
// The picture's display goes with the core's registered items.
constexpr PanelStep kDisplayOrder[] = {
    kBase,       Sprite(S::kButton),   Sprite(S::kMarble),       kAllZones,
    kPageWidget, Sprite(S::kNextPage), Sprite(S::kPreviousPage), Sprite(S::kScreen)};
// The page widget goes right after the zones, before the sprites, pictures and script.
constexpr PanelStep kDestroyOrder[] = {kAllZones,
                                       kPageWidget,
                                       Sprite(S::kButton),
                                       Sprite(S::kMarble),
                                       Sprite(S::kScreen),
                                       Sprite(S::kPreviousPage),
                                       Sprite(S::kNextPage),
                                       kAllPictures,
                                       kScript,
                                       kPrevious,
                                       kBase};

}  // namespace

namespace diary {

std::uint32_t PageText(std::int32_t page) {
  // Pages 1 to kPageCount map to kNoPageText plus the page (page 3 gives kNoPageText+3); any other
  // page gives kNoPageText.
  if (page < 1 || page > kPageCount) return kNoPageText;
  return kNoPageText + static_cast<std::uint32_t>(page);
}

}  // namespace diary

CPuzzleEvDiaryInterface::CPuzzleEvDiaryInterface(CInterface* previous, std::int32_t variant)
    : CSpritePanel(
          {puzzle::ClassPictures("CPuzzleEvDiary"),
           kZones,
           kSprites,
           {kCreateOrder, kUpdateOrder, kDrawOrder, kDisplayOrder, kDisplayOrder, kDestroyOrder},
           false},
          previous, variant) {}

void CPuzzleEvDiaryInterface::ClassStep(puzzle::PanelOp op, std::uint8_t index, std::int32_t ms) {
  // The page widget step runs under every operation; first page only under create, follow only
  // under update.
  if (index == kPageWidgetStep) {
    PageWidgetStep(op, ms);
  } else if (index == kFirstPageStep && op == puzzle::PanelOp::kCreate) {
    m_Page = 1;
  } else if (index == kFollowStep && op == puzzle::PanelOp::kUpdate) {
    FollowGlobals();
  }
}

void CPuzzleEvDiaryInterface::PageWidgetStep(puzzle::PanelOp op, std::int32_t ms) {
  using puzzle::PanelOp;
  if (op == PanelOp::kCreate) {
    // Built once, and only when the root exists; a second create or a missing root leaves it
    // unbuilt.
    if (m_PageWidget != nullptr || m_Root == nullptr) return;
    m_PageWidget =
        new CWidget("W_DiaryPage", kTextX, kTextY, kTextWidth, kTextHeight, 0, -1, true, false);
    m_PageWidget->SetVisible(false);
    m_PageWidget->SetEnabled(false);
    m_PageText = new CTxtItem();
    // The widget owns the text; m_PageText stays as a plain pointer and is cleared when the widget
    // is destroyed.
    m_PageWidget->m_Item.Own(m_PageText);
    ShowPage(diary::kFirstText);
    m_PageText->SetScriptId(m_ScriptId);
    m_PageText->SetNotify(true, reinterpret_cast<std::uintptr_t>(this));
    m_PageText->m_Shadow = true;
    m_PageText->m_ShadowColour = kShadowColour;
    m_Root->AddWidget(m_PageWidget, false);
    return;
  }
  // Without a widget, every later operation on it is skipped.
  if (m_PageWidget == nullptr) return;
  // The widget passes the display to the page text, and deletes it with itself.
  RunWidget(op, m_PageWidget, ms);
  if (op == PanelOp::kDestroy) m_PageText = nullptr;
}

void CPuzzleEvDiaryInterface::ShowPage(std::uint32_t textId) {
  const std::string& text = CCore::GetInstance()->Texts().GetText(textId);
  m_PageText->Create("DiaryPage", text.c_str(), kTextFont, &kTextColour, 0.0f, 0.0f, kTextLayout,
                     kTextLayout, kTextWidth, kTextHeight);
}

void CPuzzleEvDiaryInterface::FollowGlobals() {
  // Each read may run a script (a tag method) that closes the page or ends its sprites: the
  // panel's parts are looked up after each read, and a page that went reads no more. The power
  // shows or hides the screen before the page is read, so what that read's script shows stays.
  bool powered = false;
  if (!LivesOn(*this, [&] { GetScriptGlobalBool(kPowered, powered); })) return;
  if (m_PageWidget == nullptr) return;
  // The text widget follows the power as the screen and arrows do.
  m_PageWidget->SetVisible(powered);
  for (CItem* item : {Sprite(kPreviousPage), Sprite(kNextPage), Sprite(kScreen)}) {
    if (item != nullptr) item->SetVisible(powered);
  }

  float number = 0.0f;
  if (!LivesOn(*this, [&] { GetScriptGlobalNumber(kPageGlobal, number); })) return;
  CVyxItem* previousPage = Sprite(kPreviousPage);
  CVyxItem* nextPage = Sprite(kNextPage);
  // The pointers are looked up again because the read could have ended the sprites.
  if (m_PageWidget == nullptr || previousPage == nullptr || nextPage == nullptr) return;

  // Truncated as every script number that becomes an integer is.
  m_Page = ScriptInteger<std::int32_t>(number);
  if (powered) {
    // Unsigned, so a negative page counts as a very high one.
    const auto page = static_cast<std::uint32_t>(m_Page);
    // Example: page 1 hides previous and shows next; page 13 hides next; page -1 becomes
    // 4294967295, which shows previous and hides next.
    previousPage->SetVisible(page >= 2);
    nextPage->SetVisible(page <= 12);
  }
  // The text is rebuilt only when the page number changes, whether or not the power is on.
  if (m_Page != m_PageShown) {
    m_PageShown = m_Page;
    ShowPage(diary::PageText(m_Page));
  }
}
