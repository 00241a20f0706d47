#pragma once
// The engine side of the script functions of the chapter database, the text bank and printing:
// filling and browsing the database, its document view in the current interface, texts by id,
// and the print manager's jobs and settings. The binding layer wraps each one (script_api.cpp).
// SetCurChapter, SetCurSubChapter and GetCard answer several values: they are plain functions of
// the script state that the host registers at its creation and clears at its end
// (script_binding.h); each reads its numbers from the top of the stack, so with extra arguments the
// last ones count.
#include <cstdint>

struct lua_State;

void RegisterDatabaseFunctions(lua_State* L);
void UnregisterDatabaseFunctions(lua_State* L);

std::int32_t ScriptCreateDatabase(const char* scriptFile);
std::int32_t ScriptDestroyDatabase();
std::int32_t ScriptAddChapter(std::int32_t chapter, std::int32_t title);
std::int32_t ScriptAddSubChapter(std::int32_t chapter, std::int32_t subChapter, std::int32_t title);
std::int32_t ScriptAddCard(std::int32_t chapter, std::int32_t subChapter, std::int32_t card,
                           std::int32_t title, std::int32_t text1, const char* picture,
                           std::int32_t text2, std::int32_t text3);
std::int32_t ScriptSetCard(std::int32_t card);
std::int32_t ScriptGetNextCard();
std::int32_t ScriptGetPrevCard();
// "INDEX", "CHAPTER", "SUBCHAPTER" or "CARD", compared exactly.
std::int32_t ScriptShowBaseDoc(const char* level, std::int32_t handle);
std::int32_t ScriptCloseBaseDoc();
const char* ScriptGetString(std::int32_t id);

std::int32_t ScriptCreatePrintManager();
std::int32_t ScriptDestroyPrintManager();
// Mode 0: headings, title and body; 1: caption, note and picture; else all seven parts.
std::int32_t ScriptPrintCard(std::int32_t card, std::int32_t mode);
std::int32_t ScriptPrintChapter(std::int32_t chapter, std::int32_t pictures);
std::int32_t ScriptPrintDatabase(std::int32_t pictures);
std::int32_t ScriptPrintScreenshot();
std::int32_t ScriptSetGreyscale(std::int32_t on);
std::int32_t ScriptGetGreyscale();
std::int32_t ScriptSetQuality(std::int32_t quality);
std::int32_t ScriptGetQuality();
