/*
 * Gives scripts the card database and the print manager. Three plain Lua functions are set as
 * globals of a state and read their arguments from the top of the stack, returning a single -1 on
 * failure. The Script* functions take C values and return an integer: -1 when the core, its
 * interface or its print manager is absent, otherwise ScriptResult of the call or the value
 * itself. Each call looks up the core afresh through CCore::Installed.
 */
#include "scriptapi/api_database.h"

#include <cstring>
#include <lua.hpp>
#include <string>

#include "core/database.h"
#include "core/string_manager.h"
#include "engine/core.h"
#include "print/print_manager.h"
#include "script/lua_globals_guard.h"
#include "script/script_functions.h"
#include "script/script_number.h"
#include "ui/interface.h"

namespace {

// The state the plain functions were registered in.
lua_State* g_DatabaseState = nullptr;

// Null when no core is installed; every caller checks before using the result.
CDataBase* Base() {
  CCore* core = CCore::Installed();
  return core != nullptr ? &core->DataBase() : nullptr;
}

CPrintManager* Printer() {
  CCore* core = CCore::Installed();
  return core != nullptr ? core->GetPrintManager() : nullptr;
}

// Assumes an installed core: it is reached only after Base, Printer or the core itself proved
// non-null. A negative id wraps when cast, e.g. -1 becomes 4294967295.
const std::string& Text(std::int32_t id) {
  return CCore::Installed()->Texts().GetText(static_cast<std::uint32_t>(id));
}

// Negative indices count from the top, so callers take the last arguments given: SetCurChapter(5,
// 2) reads 2. A non-numeric argument reads as 0, and the value is clamped by ScriptInteger.
std::int32_t Number(lua_State* L, int index) {
  return ScriptInteger<std::int32_t>(lua_tonumber(L, index));
}

// A failure is this single result in place of the usual list.
int Fail(lua_State* L) {
  lua_pushnumber(L, -1);
  return 1;
}

// Length-counted, so a text with zero bytes is pushed whole.
void PushText(lua_State* L, const std::string& text) {
  lua_pushlstring(L, text.data(), text.size());
}

int SetCurChapter(lua_State* L) {
  CDataBase* base = Base();
  if (base == nullptr) return Fail(L);
  // The index is clamped to int32 and then converted, so a negative index becomes a large unsigned
  // one. On success there are three results: the chapter, its subchapter link text or nil, and the
  // current subchapter handle.
  const auto index = static_cast<std::uint32_t>(Number(L, -1));
  const std::int32_t chapter = base->SetCurChapterByIndex(index);
  if (chapter == -1) return Fail(L);
  lua_pushnumber(L, chapter);
  std::string links;
  if (base->BuildSubChapterLinkText(index, links)) {
    PushText(L, links);
  } else {
    lua_pushnil(L);
  }
  lua_pushnumber(L, base->GetCurSubChapterHandle());
  return 3;
}

int SetCurSubChapter(lua_State* L) {
  CDataBase* base = Base();
  if (base == nullptr) return Fail(L);
  const std::int32_t chapter = Number(L, -2);
  const std::int32_t subChapter = Number(L, -1);
  // On success there are two results: 0, then the subchapter's card link text or nil.
  if (!base->SetCurSubChapterByHandle(chapter, subChapter)) return Fail(L);
  lua_pushnumber(L, 0);
  std::string links;
  if (base->BuildCardLinkText(chapter, subChapter, links)) {
    PushText(L, links);
  } else {
    lua_pushnil(L);
  }
  return 2;
}

int GetCard(lua_State* L) {
  CDataBase* base = Base();
  const CCardInfo* card = base != nullptr ? base->GetCardByHandle(Number(L, -1)) : nullptr;
  if (card == nullptr) return Fail(L);
  // Six results: 0, then text1, title, picture, text2 and text3, in that order; the picture is the
  // card's own string, and the others are looked up by id.
  lua_pushnumber(L, 0);
  PushText(L, Text(card->m_Text1));
  PushText(L, Text(card->m_Title));
  PushText(L, card->m_Picture);
  PushText(L, Text(card->m_Text2));
  PushText(L, Text(card->m_Text3));
  return 6;
}

struct PlainFunction {
  const char* name;
  lua_CFunction function;
};
// Registration and unregistration walk this same table, so any function added here is both set and
// cleared.
constexpr PlainFunction kPlainFunctions[] = {
    {"SetCurChapter", &SetCurChapter},
    {"SetCurSubChapter", &SetCurSubChapter},
    {"GetCard", &GetCard},
};

struct Level {
  const char* keyword;
  std::int32_t kind;
};
// ScriptShowBaseDoc matches the keywords case-sensitively and passes the kind to ShowBaseDoc, e.g.
// "CARD" gives 3.
constexpr Level kLevels[] = {{"INDEX", 0}, {"CHAPTER", 1}, {"SUBCHAPTER", 2}, {"CARD", 3}};

}  // namespace

// Raw writes, to where the globals keep their contents (a hidden store once a tag watches them):
// a setglobal tag method must not run here, outside any protected call, as the host opens or
// closes.
void RegisterDatabaseFunctions(lua_State* L) {
  // Recorded so that unregistering can tell whether it is clearing this same state.
  g_DatabaseState = L;
  for (const PlainFunction& f : kPlainFunctions) {
    lua_pushcfunction(L, f.function);
    SetGlobalRaw(L, f.name);
  }
}

void UnregisterDatabaseFunctions(lua_State* L) {
  for (const PlainFunction& f : kPlainFunctions) {
    lua_pushnil(L);
    SetGlobalRaw(L, f.name);
  }
  // Clearing a different state leaves the recorded one in place.
  if (g_DatabaseState == L) g_DatabaseState = nullptr;
}

std::int32_t ScriptCreateDatabase(const char* scriptFile) {
  CDataBase* base = Base();
  // -1 both without a core and for a null file name.
  return base != nullptr && scriptFile != nullptr ? ScriptResult(base->Create(scriptFile)) : -1;
}

std::int32_t ScriptDestroyDatabase() {
  // Returns 0 even when no core is installed.
  if (CDataBase* base = Base()) base->Clear();
  return 0;
}

std::int32_t ScriptAddChapter(std::int32_t chapter, std::int32_t title) {
  CDataBase* base = Base();
  return base != nullptr ? ScriptResult(base->AddChapter(chapter, title)) : -1;
}

std::int32_t ScriptAddSubChapter(std::int32_t chapter, std::int32_t subChapter,
                                 std::int32_t title) {
  CDataBase* base = Base();
  return base != nullptr ? ScriptResult(base->AddSubChapter(chapter, subChapter, title)) : -1;
}

std::int32_t ScriptAddCard(std::int32_t chapter, std::int32_t subChapter, std::int32_t card,
                           std::int32_t title, std::int32_t text1, const char* picture,
                           std::int32_t text2, std::int32_t text3) {
  CDataBase* base = Base();
  if (base == nullptr) return -1;
  CCardInfo info;
  // Every card added from a script has m_Link set; a null picture is stored as an empty text.
  info.m_Link = true;
  info.m_Chapter = chapter;
  info.m_SubChapter = subChapter;
  info.m_Title = title;
  info.m_Text1 = text1;
  info.m_Text2 = text2;
  info.m_Text3 = text3;
  info.m_Picture = picture != nullptr ? picture : "";
  return ScriptResult(base->AddCard(card, &info));
}

std::int32_t ScriptSetCard(std::int32_t card) {
  CDataBase* base = Base();
  return base != nullptr ? ScriptResult(base->SetCurCardByHandle(card)) : -1;
}

std::int32_t ScriptGetNextCard() {
  CDataBase* base = Base();
  // The database's value is passed on unchanged; -1 without a core.
  return base != nullptr ? base->GetNextCardByHandle() : -1;
}

std::int32_t ScriptGetPrevCard() {
  CDataBase* base = Base();
  return base != nullptr ? base->GetPrevCardByHandle() : -1;
}

std::int32_t ScriptShowBaseDoc(const char* level, std::int32_t handle) {
  CCore* core = CCore::Installed();
  if (core == nullptr || core->GetCurInterface() == nullptr || level == nullptr) return -1;
  // An unknown keyword gives -1, as do a null level and a missing interface.
  for (const Level& row : kLevels) {
    if (std::strcmp(level, row.keyword) == 0) {
      return ScriptResult(core->GetCurInterface()->ShowBaseDoc(row.kind, handle));
    }
  }
  return -1;
}

std::int32_t ScriptCloseBaseDoc() {
  CCore* core = CCore::Installed();
  if (core == nullptr || core->GetCurInterface() == nullptr) return -1;
  return ScriptResult(core->GetCurInterface()->CloseBaseDoc());
}

const char* ScriptGetString(std::int32_t id) {
  CCore* core = CCore::Installed();
  // Without a core the result is an empty literal; otherwise it points into the text that Text
  // returns.
  return core != nullptr ? Text(id).c_str() : "";
}

std::int32_t ScriptCreatePrintManager() {
  CCore* core = CCore::Installed();
  return core != nullptr ? ScriptResult(core->BuildPrintManager()) : -1;
}

std::int32_t ScriptDestroyPrintManager() {
  if (CCore* core = CCore::Installed()) core->DestroyPrintManager();
  return 0;
}

std::int32_t ScriptPrintCard(std::int32_t handle, std::int32_t mode) {
  CDataBase* base = Base();
  CPrintManager* printer = Printer();
  if (base == nullptr || printer == nullptr) return -1;
  const CCardInfo* card = base->GetCardByHandle(handle);
  if (card == nullptr) return -1;
  const char* chapterName = base->GetChapterName(card->m_Chapter);
  const char* subChapterName = base->GetSubChapterName(card->m_Chapter, card->m_SubChapter);
  // The names are copied so that null names become empty texts.
  const std::string chapter = chapterName != nullptr ? chapterName : "";
  const std::string subChapter = subChapterName != nullptr ? subChapterName : "";
  const std::string picture = card->m_Picture;
  const char* parts[7] = {chapter.c_str(),
                          subChapter.c_str(),
                          Text(card->m_Title).c_str(),
                          Text(card->m_Text1).c_str(),
                          Text(card->m_Text2).c_str(),
                          Text(card->m_Text3).c_str(),
                          picture.c_str()};
  // Which parts each mode passes; the others go as no text.
  const bool headings = mode != 1;
  const bool texts = mode != 1;
  const bool pictures = mode != 0;
  // Mode 0 passes chapter, subchapter, title and text1; mode 1 passes text2, text3 and the
  // picture; any other mode, e.g. 2, passes all seven.
  return ScriptResult(printer->PrintCard(
      headings ? parts[0] : nullptr, headings ? parts[1] : nullptr, texts ? parts[2] : nullptr,
      texts ? parts[3] : nullptr, pictures ? parts[4] : nullptr, pictures ? parts[5] : nullptr,
      pictures ? parts[6] : nullptr));
}

std::int32_t ScriptPrintChapter(std::int32_t chapter, std::int32_t pictures) {
  CPrintManager* printer = Printer();
  // Any nonzero value asks for pictures; the same holds in ScriptPrintDatabase.
  return printer != nullptr ? ScriptResult(printer->PrintChapter(chapter, pictures != 0)) : -1;
}

std::int32_t ScriptPrintDatabase(std::int32_t pictures) {
  CPrintManager* printer = Printer();
  return printer != nullptr ? ScriptResult(printer->PrintDatabase(pictures != 0)) : -1;
}

std::int32_t ScriptPrintScreenshot() {
  CPrintManager* printer = Printer();
  return printer != nullptr ? ScriptResult(printer->Screenshot()) : -1;
}

std::int32_t ScriptSetGreyscale(std::int32_t on) {
  CPrintManager* printer = Printer();
  if (printer == nullptr) return -1;
  printer->SetGreyscale(on != 0);
  return 0;
}

std::int32_t ScriptGetGreyscale() {
  CPrintManager* printer = Printer();
  // 1 or 0 for the setting, -1 without a print manager.
  return printer != nullptr ? (printer->GetGreyscale() ? 1 : 0) : -1;
}

std::int32_t ScriptSetQuality(std::int32_t quality) {
  CPrintManager* printer = Printer();
  if (printer == nullptr) return -1;
  printer->SetQuality(QualityFromScript(quality));
  return 0;
}

std::int32_t ScriptGetQuality() {
  CPrintManager* printer = Printer();
  return printer != nullptr ? QualityToScript(printer->GetQuality()) : -1;
}
