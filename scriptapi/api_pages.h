#pragma once
// The engine side of the script functions of pages: opening, closing, pausing and naming the
// game's full-screen pages through the core, and the menu screen "Menu" with its pages and their
// items. A menu argument counts only when it is the live menu screen itself: any other user
// value, or a menu deleted since, answers as nil does. Item functions check the class of the
// item they find and answer -1 for another. The binding layer wraps each one (script_api.cpp).
#include <cstdint>
#include <string>

#include "script/script_binding.h"

class CMenu;
class CPage;

std::int32_t ScriptStartPuzzle(const char* name);
std::int32_t ScriptStopPuzzle();
std::int32_t ScriptStopPuzzleIm();
void ScriptPausePuzzle();
void ScriptResumePuzzle();
std::string ScriptGetPuzzle();
std::int32_t ScriptGetCurScript();
CMenu* ScriptGetMenuPtr();
std::int32_t ScriptDisplayMenu(std::int32_t flag);

std::int32_t ScriptActivatePage(ScriptUserValue menu, const char* page);
CPage* ScriptCreatePageMenu(ScriptUserValue menu, const char* page, const char* background,
                            const char* secondFile, const char* scriptFile);
std::int32_t ScriptRefreshPage(ScriptUserValue menu, const char* page);
std::int32_t ScriptChangeScriptPage(ScriptUserValue menu, const char* page, const char* scriptFile);
std::int32_t ScriptGetScriptPage(ScriptUserValue menu, const char* page);
std::int32_t ScriptAddItemMenu(CMenu* menu, const char* page, const char* item);
std::int32_t ScriptSetTxtTxtItem(const char* menu, const char* page, const char* item,
                                 const char* text);
std::int32_t ScriptSetLinkTxtItem(const char* menu, const char* page, const char* item,
                                  const char* text);
std::int32_t ScriptSetLinkTextLevel(ScriptUserValue menu, const char* page, const char* item,
                                    std::int32_t level);
float ScriptGetSliderLevel(ScriptUserValue menu, const char* page, const char* item);
std::int32_t ScriptSetSliderLevel(ScriptUserValue menu, const char* page, const char* item,
                                  float level);
std::int32_t ScriptEnableItemMenu(const char* menu, const char* page, const char* item,
                                  std::int32_t flag);
std::int32_t ScriptShowItemMenu(const char* menu, const char* page, const char* item,
                                std::int32_t flag);
// The flag 1 takes the file's "_S.jpg" form: the last four characters (the extension) give way
// to it; a file text too short to have them answers -1 and leaves the item as it was.
std::int32_t ScriptChangeImageItem(const char* menu, const char* page, const char* item,
                                   const char* file, std::int32_t flag);
