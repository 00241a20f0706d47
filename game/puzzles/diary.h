#pragma once
// The diary: a device whose screen shows one page of text while the scripts keep it powered.
// The program only follows two script globals each frame, the power and the page number, and
// swaps the page text when the number changes; the arrows' clicks and the page turning are the
// scripts'. Each diary shows its page's text from its first frame: a diary opened again on the
// page shown last shows that page, not the first page's text it was built with.
#include <cstdint>
#include <optional>

#include "game/puzzles/sprite_panel.h"

class CTxtItem;

namespace diary {

inline constexpr std::int32_t kPageCount = 13;
inline constexpr std::uint32_t kNoPageText = 493;
inline constexpr std::uint32_t kFirstText = 494;  // what Create puts in, page 1's

// The text bank id of a page: 493 + page for 1 to 13, 493 for anything else.
std::uint32_t PageText(std::int32_t page);

}  // namespace diary

class CPuzzleEvDiaryInterface : public CSpritePanel {
 public:
  enum SpriteIndex : std::uint8_t { kScreen, kPreviousPage, kNextPage, kButton, kMarble };
  enum Step : std::uint8_t { kPageWidgetStep, kFirstPageStep, kFollowStep };

  CPuzzleEvDiaryInterface(CInterface* previous, std::int32_t variant);

  std::int32_t GetPage() const { return m_Page; }
  CWidget* GetPageWidget() const { return m_PageWidget; }
  CTxtItem* GetPageText() const { return m_PageText; }

 protected:
  void ClassStep(puzzle::PanelOp op, std::uint8_t index, std::int32_t ms) override;

 private:
  // The page widget with its text: built, updated, drawn, passed the display, deleted.
  void PageWidgetStep(puzzle::PanelOp op, std::int32_t ms);
  // The frame's reading of the power and the page.
  void FollowGlobals();
  void ShowPage(std::uint32_t textId);

  CWidget* m_PageWidget = nullptr;  // in the root; owns the page text
  CTxtItem* m_PageText = nullptr;
  std::int32_t m_Page = 1;
  // The page whose text shows; none until the first frame reads the page number.
  std::optional<std::int32_t> m_PageShown;
};

class CPuzzleEvDiary : public CPanelPage<CPuzzleEvDiaryInterface> {
 public:
  CPuzzleEvDiary() : CPanelPage("CPuzzleEvDiary", 0) {}
};
