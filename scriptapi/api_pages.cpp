/*
 * Implements the page and menu script functions over the core. Puzzle pages are started, stopped
 * and named directly through the core. The menu functions first resolve their menu argument
 * through LiveMenu or NamedMenu, then the page through FindPage, then the item through a
 * class-checked FindItem. Each step answers null on a miss and passes that null on, so a caller
 * tests only the last pointer and answers -1. Creating a page runs the page's script under
 * LivesOn, and the page is kept only if its menu outlived that run.
 */
#include "scriptapi/api_pages.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/core.h"
#include "framework/directdraw_window.h"
#include "framework/script_calls.h"
#include "script/script_functions.h"
#include "script/script_number.h"
#include "ui/interface.h"
#include "ui/jpeg_item.h"
#include "ui/link_text_item.h"
#include "ui/menu.h"
#include "ui/module.h"
#include "ui/page.h"
#include "ui/slider_item.h"
#include "ui/txt_item.h"

namespace {

// The menu screen when the value is that very object; null for anything else.
CMenu* LiveMenu(const void* value) {
  CMenu* menu = Core().GetMenu();
  // The argument is only compared, never dereferenced, so a pointer to a deleted menu answers null
  // unless it equals the current menu's address.
  return value != nullptr && value == menu ? menu : nullptr;
}
// The user-value form looks only at its pointer field.
CMenu* LiveMenu(ScriptUserValue value) { return LiveMenu(value.m_Pointer); }

// The menu screen when the name is its name exactly.
CMenu* NamedMenu(const char* name) {
  CMenu* menu = Core().GetMenu();
  // A null menu or name answers null before any comparison.
  if (menu == nullptr || name == nullptr || menu->GetName() != name) return nullptr;
  return menu;
}

CPage* FindPage(CMenu* menu, const char* page) {
  return menu != nullptr ? menu->FindPagePtr(page) : nullptr;
}

// The page's item of that name when it is of the class asked for; the menu and the page log
// what is missing.
template <class T>
T* FindItem(CMenu* menu, const char* page, const char* item) {
  CPage* found = FindPage(menu, page);
  if (found == nullptr) return nullptr;
  // dynamic_cast gives null for an item of another class, such as a slider asked for as a
  // CTxtItem, so that call answers -1 just as for a missing item.
  return dynamic_cast<T*>(found->FindItemPtr(item));
}

// Gives the empty text for nil, so Create gets a real string for the optional files.
const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// The horizontal and vertical arguments that ScriptSetLinkTxtItem passes to SetText.
constexpr std::int32_t kLinkHorizontal = 3;
constexpr std::int32_t kLinkVertical = 0;
constexpr char kSmallPicture[] = "_S.jpg";
// The extension length, dot included, that ScriptChangeImageItem cuts: "a.jpg" becomes "a", then
// "a_S.jpg".
constexpr std::size_t kExtension = 4;

}  // namespace

std::int32_t ScriptStartPuzzle(const char* name) {
  // A nil name is skipped, yet still answers 0.
  if (name != nullptr) Core().StartPuzzle(name);
  return 0;
}

std::int32_t ScriptStopPuzzle() {
  Core().StopPuzzle();
  return 0;
}

std::int32_t ScriptStopPuzzleIm() {
  Core().StopPuzzleIm();
  return 0;
}

void ScriptPausePuzzle() { Core().PausePuzzle(); }

void ScriptResumePuzzle() { Core().ResumePuzzle(); }

std::string ScriptGetPuzzle() {
  // Empty text when no page is current.
  const CModule* page = Core().GetCurPage();
  return page != nullptr ? page->GetName() : std::string();
}

std::int32_t ScriptGetCurScript() {
  CCore& core = Core();
  // The current interface's script wins while a page and an interface both exist; otherwise the
  // menu's script is used, and -1 when there is neither.
  if (core.GetCurPage() != nullptr && core.GetCurInterface() != nullptr) {
    return core.GetCurInterface()->GetScriptId();
  }
  return core.GetMenu() != nullptr ? core.GetMenu()->GetScriptId() : -1;
}

CMenu* ScriptGetMenuPtr() { return Core().GetMenu(); }

std::int32_t ScriptDisplayMenu(std::int32_t flag) {
  // Exactly 1 shows it: 2 hides the menu screen. The menu's cursor is the override slot's.
  CCore& core = Core();
  core.SetMenuShown(flag == 1);
  core.SetCursorOverride(flag == 1);
  return 0;
}

std::int32_t ScriptActivatePage(ScriptUserValue menu, const char* page) {
  CMenu* live = LiveMenu(menu);
  // A menu that is not live short-circuits before ActivePage is called.
  return ScriptResult(live != nullptr && live->ActivePage(page));
}

CPage* ScriptCreatePageMenu(ScriptUserValue menu, const char* page, const char* background,
                            const char* secondFile, const char* scriptFile) {
  CMenu* live = LiveMenu(menu);
  // Needs the live menu, a page name and a background; the second file and the script file may be
  // nil.
  if (live == nullptr || page == nullptr || background == nullptr) return nullptr;
  RetiredPtr<CPage> made(new CPage());
  bool created = false;
  const auto create = [&] {
    created = made->Create(page, background, &Core().Window(), OrEmpty(secondFile),
                           OrEmpty(scriptFile), live);
  };
  // The page's script runs as it loads and may end the menu: no page is kept or answered for a
  // menu that went.
  if (!LivesOn(*live, create) || !created) return nullptr;
  CPage* answer = made.release();
  // A refused name still answers the page, which the menu keeps out of its table.
  if (!live->AddPage(page, answer)) live->KeepRefusedPage(answer);
  return answer;
}

std::int32_t ScriptRefreshPage(ScriptUserValue menu, const char* page) {
  // FindPage passes on LiveMenu's null, so one check covers both a dead menu and a missing page.
  CPage* found = FindPage(LiveMenu(menu), page);
  if (found == nullptr) return -1;
  found->Reload();
  return 0;
}

std::int32_t ScriptChangeScriptPage(ScriptUserValue menu, const char* page,
                                    const char* scriptFile) {
  CMenu* live = LiveMenu(menu);
  if (live == nullptr) return -1;
  // Once the menu is live the answer is 0, even for an unknown page.
  live->ChangeScriptPage(page, scriptFile);
  return 0;
}

std::int32_t ScriptGetScriptPage(ScriptUserValue menu, const char* page) {
  CPage* found = FindPage(LiveMenu(menu), page);
  // -1 both for a dead menu and for a missing page.
  return found != nullptr ? found->GetScriptId() : -1;
}

std::int32_t ScriptAddItemMenu(CMenu* menu, const char* page, const char* item) {
  // The raw pointer goes through the same identity check as a user value.
  CPage* found = FindPage(LiveMenu(menu), page);
  if (found == nullptr) return -1;
  // The item is fetched from the core's registry under the same name it is added under.
  return ScriptResult(found->AddItem(item, Core().GetRegisteredItem(item)));
}

std::int32_t ScriptSetTxtTxtItem(const char* menu, const char* page, const char* item,
                                 const char* text) {
  CTxtItem* found = FindItem<CTxtItem>(NamedMenu(menu), page, item);
  return ScriptResult(found != nullptr && found->SetText(text));
}

std::int32_t ScriptSetLinkTxtItem(const char* menu, const char* page, const char* item,
                                  const char* text) {
  CLinkTextItem* found = FindItem<CLinkTextItem>(NamedMenu(menu), page, item);
  return ScriptResult(found != nullptr && found->SetText(text, kLinkHorizontal, kLinkVertical));
}

std::int32_t ScriptSetLinkTextLevel(ScriptUserValue menu, const char* page, const char* item,
                                    std::int32_t level) {
  CLinkTextItem* found = FindItem<CLinkTextItem>(LiveMenu(menu), page, item);
  if (found == nullptr) return -1;
  // Visible height in pixels, taking the item's height as a fraction of the screen: 0.5 on a
  // 600-pixel screen gives 300.
  const float height = found->GetHeight() * float(Core().Display().m_ScreenHeight);
  // The level is a percentage of the scrollable height: level 50, with text 900 high and 300
  // visible, gives 50 × 600 × 0.01 = 300.
  found->m_ScrollLevel = float(level);
  // Any level a script gives: an offset beyond 32 bits is kept at the nearest end.
  found->m_ScrollOffset = ScriptInteger<std::int32_t>(double(float(level) *
                                                             (float(found->GetTextHeight()) - height) *
                                                             0.01f));
  return 0;
}

float ScriptGetSliderLevel(ScriptUserValue menu, const char* page, const char* item) {
  CVerticalSliderItem* found = FindItem<CVerticalSliderItem>(LiveMenu(menu), page, item);
  // -1.0 when no slider of that name is found.
  return found != nullptr ? found->m_Value : -1.0f;
}

std::int32_t ScriptSetSliderLevel(ScriptUserValue menu, const char* page, const char* item,
                                  float level) {
  CVerticalSliderItem* found = FindItem<CVerticalSliderItem>(LiveMenu(menu), page, item);
  if (found == nullptr) return -1;
  // The upper bound is raised to the minimum when the range is inverted, since std::clamp needs
  // low ≤ high; with minimum 10 and maximum 0, every level becomes 10.
  found->m_Value =
      std::clamp(level, found->m_Minimum, std::max(found->m_Minimum, found->m_Maximum));
  // The page's script is told of the new value through a "Scroll" notification, sent only after
  // the value is set.
  found->NotifyScript("Scroll", found->GetNotifyTarget(), 0);
  return 0;
}

std::int32_t ScriptEnableItemMenu(const char* menu, const char* page, const char* item,
                                  std::int32_t flag) {
  CItem* found = FindItem<CItem>(NamedMenu(menu), page, item);
  if (found == nullptr) return -1;
  // Only exactly 1 enables; any other flag disables.
  found->SetEnabled(flag == 1);
  return 0;
}

std::int32_t ScriptShowItemMenu(const char* menu, const char* page, const char* item,
                                std::int32_t flag) {
  CItem* found = FindItem<CItem>(NamedMenu(menu), page, item);
  if (found == nullptr) return -1;
  // Only exactly 1 shows the item; any other flag hides it.
  found->SetVisible(flag == 1);
  return 0;
}

std::int32_t ScriptChangeImageItem(const char* menu, const char* page, const char* item,
                                   const char* file, std::int32_t flag) {
  CJpegItem* found = FindItem<CJpegItem>(NamedMenu(menu), page, item);
  if (found == nullptr || file == nullptr) return -1;
  std::string picture = file;
  if (flag == 1) {
    if (picture.size() < kExtension) return -1;
    picture.resize(picture.size() - kExtension);
    picture += kSmallPicture;
  }
  // The name and rectangle are copied before Reset, so Create rebuilds the item in the same place
  // under the same name.
  const std::string name = found->GetName();
  const float x = found->GetX();
  const float y = found->GetY();
  const float width = found->GetWidth();
  const float height = found->GetHeight();
  found->Reset();
  // When Create fails, the item stays reset.
  return ScriptResult(
      found->Create(name.c_str(), picture.c_str(), &Core().Window(), x, y, width, height));
}
