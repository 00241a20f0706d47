#pragma once
// The diary: a device whose screen shows one page of text while the scripts keep it powered.
// The program only follows two script globals each frame, the power and the page number, and
// swaps the page text when the number changes; the arrows' clicks and the page turning are the
// scripts'. The last page shown is one value for the whole run, shared by every diary opened.
#include <cstdint>

#include "game/puzzles/puzzle_frame.h"

class CTxtItem;

namespace diary {

inline constexpr std::int32_t kPageCount = 13;
inline constexpr std::uint32_t kNoPageText = 493;
inline constexpr std::uint32_t kFirstText = 494;  // what Create puts in, page 1's

// The text bank id of a page: 493 + page for 1 to 13, 493 for anything else.
std::uint32_t PageText(std::int32_t page);
// "bEVJournalPage" as the page number: the number truncated, 0 when it is not a finite number
// in the signed 32-bit range (the truncation would be undefined) or is missing.
std::int32_t PageNumber(float value);
// Tests start a run afresh.
void ResetLastPageShown();

}  // namespace diary

class CPuzzleEvDiaryInterface : public CPuzzleInterface {
 public:
  explicit CPuzzleEvDiaryInterface(CInterface* previous);

  void Destroy() override;
  void Update(std::int32_t milliseconds) override;
  void Draw() override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;

  std::int32_t GetPage() const { return m_Page; }
  CWidget* GetPageWidget() const { return m_PageWidget; }
  CTxtItem* GetPageText() const { return m_PageText; }

 protected:
  void BuildItems() override;

 private:
  void ShowPage(std::uint32_t textId);
  void PassDisplay(bool restore);

  CJpegItem* m_Background = nullptr;  // registered, like the sprites
  CWidget* m_Zone = nullptr;
  CVyxItem* m_Screen = nullptr;
  CWidget* m_PageWidget = nullptr;  // owns the page text
  CTxtItem* m_PageText = nullptr;
  CVyxItem* m_Previous = nullptr;
  CVyxItem* m_Next = nullptr;
  CVyxItem* m_Button = nullptr;
  CVyxItem* m_Marble = nullptr;
  std::int32_t m_Page = 1;
};

class CPuzzleEvDiary : public CInterfacePage {
 public:
  CPuzzleEvDiary();

 protected:
  CInterface* MakeInterface(CInterface* previous) override;
};
