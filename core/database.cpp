/*
 * Holds the encyclopaedia's chapters, sub-chapters and cards in handle-keyed maps, with vectors of
 * map iterators beside them that keep the order of addition. The script fills it through
 * AddChapter, AddSubChapter and AddCard in that order, because each of these fails when its parent
 * is missing. The database also keeps cursor state: a current chapter, one current sub-chapter per
 * chapter and a current card handle. The SetCur calls move this state, and the getters and
 * NeighbourCard read it. Titles are text-bank ids, turned into strings through the installed
 * engine's text manager for both names and link texts.
 */
#include "core/database.h"

#include <new>

#include "core/engine_interface.h"
#include "core/string_manager.h"
#include "framework/log.h"
#include "platform/system/format_text.h"
#include "script/script_manager.h"

namespace {

// Returns a reference owned by the text manager, so any c_str() taken from it stays valid only
// while that string is neither changed nor destroyed.
const std::string& TitleText(std::int32_t title) {
  return InstalledEngine()->Texts().GetText(static_cast<std::uint32_t>(title));
}

// One line of a link text: "@handle[title]\r\n", or "title\r\n" for a plain line. Titles are
// kept whole, however long.
void AppendLine(std::string& text, bool link, std::int32_t handle, const std::string& title) {
  // For handle 12 and title "Maps" a link line is "@12[Maps]\r\n", and a plain line is "Maps\r\n".
  if (link) {
    text += FormatText("@%d[", handle);
    text += title;
    text += "]\r\n";
  } else {
    text += title;
    text += "\r\n";
  }
}

// Hands out the lines of `entries` (references to map entries) built by `line`; on a lack of
// memory the text is emptied and the operation's allocation line is logged.
template <class Entries, class Line>
bool BuildLinkText(const Entries& entries, Line line, const char* operation, std::string& text) {
  try {
    // Lines are built in a local string and moved into `text` only once complete, so a caller
    // never sees a partial list; on bad_alloc the text is emptied instead.
    std::string lines;
    for (const auto& entry : entries) line(lines, entry);
    text = std::move(lines);
    return true;
  } catch (const std::bad_alloc&) {
    text.clear();
    WriteLog("Erreur ( CDataBase \\ %s ) : Erreur allocation liste texte !", operation);
    return false;
  }
}

}  // namespace

// The order list and the current iterator point into m_SubChapters, so they go with it. Cards stay
// in the database's card map; only the sub-chapters' card orders disappear.
void CChapterInfo::Reset(std::int32_t title) {
  m_Title = title;
  m_SubChapterOrder.clear();
  m_SubChapters.clear();
  m_CurSubChapter = {};
  m_CurSubChapterValid = false;
}

// Clears first so the script's Add calls start from an empty database. The result of
// InitializeScript is not checked: only creating or destroying the script makes Create fail.
bool CDataBase::Create(const char* scriptFile) {
  Clear();
  CScriptManager& scripts = InstalledEngine()->Scripts();
  const std::int32_t handle = CScriptManager::NewHandle();
  if (!scripts.CreateScript(nullptr, handle, scriptFile)) {
    WriteLog("Erreur ( CDataBase \\ Create ) : Erreur création script !");
    return false;
  }
  scripts.InitializeScript(handle);
  if (!scripts.DestroyScript(handle)) {
    WriteLog("Erreur ( CDataBase \\ Create ) : Erreur destruction script !");
    return false;
  }
  // Runs after the script, so it overrides whatever m_Link each card was given.
  SetCardLinks(true);
  return true;
}

void CDataBase::Clear() {
  m_CurChapter = {};
  m_CurChapterValid = false;
  // The order lists point into the maps: they go first.
  m_ChapterOrder.clear();
  m_Chapters.clear();
  m_Cards.clear();
}

bool CDataBase::AddChapter(std::int32_t chapter, std::int32_t title) {
  // try_emplace uses the title only for a new chapter. An existing one is reset in place, which
  // keeps its map entry, but it is still pushed onto the order again: adding chapter 3 twice makes
  // GetChapterCount 2.
  auto [entry, added] = m_Chapters.try_emplace(chapter, title);
  if (!added) entry->second.Reset(title);
  m_ChapterOrder.push_back(entry);
  // Only the first chapter added after a Clear becomes current by itself; later additions leave
  // the current chapter alone.
  if (m_ChapterOrder.size() == 1) {
    m_CurChapter = entry;
    m_CurChapterValid = true;
  }
  return true;
}

bool CDataBase::AddSubChapter(std::int32_t chapter, std::int32_t subChapter, std::int32_t title) {
  auto found = m_Chapters.find(chapter);
  if (found == m_Chapters.end()) {
    WriteLog("Erreur ( CDataBase \\ AddSubChapter ) : Erreur chapitre introuvable !");
    return false;
  }
  CChapterInfo& info = found->second;
  // A re-added sub-chapter keeps its map entry but gets the new title and an empty card order; its
  // cards stay in m_Cards.
  auto entry = info.m_SubChapters.try_emplace(subChapter).first;
  entry->second.m_Title = title;
  entry->second.m_CardOrder.clear();
  info.m_SubChapterOrder.push_back(entry);
  if (info.m_SubChapterOrder.size() == 1) {
    info.m_CurSubChapter = entry;
    info.m_CurSubChapterValid = true;
  }
  return true;
}

bool CDataBase::AddCard(std::int32_t card, const CCardInfo* info) {
  if (info == nullptr) {
    WriteLog("Erreur ( CDataBase \\ AddCard ) : Erreur pointeur de fiche invalide !");
    return false;
  }
  // Card 0 skips the chapter checks and joins no card order, so lookups by handle find it but it
  // is never listed or reached as a neighbour.
  if (card == 0) {
    m_Cards.insert_or_assign(0, *info);
    return true;
  }
  auto chapter = m_Chapters.find(info->m_Chapter);
  CSubChapterMap::iterator subChapter;
  // The assignment runs only when the chapter was found, because || stops at the first true test.
  if (chapter == m_Chapters.end() ||
      (subChapter = chapter->second.m_SubChapters.find(info->m_SubChapter)) ==
          chapter->second.m_SubChapters.end()) {
    WriteLog("Erreur ( CDataBase \\ AddCard ) : Erreur chapitre introuvable !");
    return false;
  }
  // Re-adding a handle overwrites its data at the same map entry and appends it to this
  // sub-chapter's order again; any earlier order that listed it keeps listing it.
  auto entry = m_Cards.insert_or_assign(card, *info).first;
  subChapter->second.m_CardOrder.push_back(entry);
  return true;
}

void CDataBase::SetCardLinks(bool link) {
  for (auto& [handle, card] : m_Cards) card.m_Link = link;
}

CChapterInfo* CDataBase::GetChapterByHandle(std::int32_t chapter) {
  auto found = m_Chapters.find(chapter);
  // A chapter whose current sub-chapter is unset counts as not found here.
  if (found == m_Chapters.end() || !found->second.HasCurSubChapter()) {
    WriteLog("Erreur ( CDataBase \\ GetChapterByHandle ) : Erreur chapitre introuvable !");
    return nullptr;
  }
  return &found->second;
}

CCardInfo* CDataBase::GetCardByHandle(std::int32_t card) {
  auto found = m_Cards.find(card);
  if (found == m_Cards.end()) {
    WriteLog("Erreur ( CDataBase \\ GetCardByHandle ) : Erreur card introuvable !");
    return nullptr;
  }
  return &found->second;
}

std::int32_t CDataBase::SetCurChapterByIndex(std::uint32_t index) {
  if (index >= m_ChapterOrder.size()) {
    WriteLog("Erreur ( CDataBase \\ SetCurChapterByIndex ) : Erreur chapitre introuvable !");
    return -1;
  }
  // Because AddChapter can list a chapter twice, two indexes may give the same handle.
  m_CurChapter = m_ChapterOrder[index];
  m_CurChapterValid = true;
  return m_CurChapter->first;
}

bool CDataBase::SetCurSubChapterByHandle(std::int32_t /*chapter*/, std::int32_t subChapter) {
  if (!m_CurChapterValid) {
    WriteLog(
        "Erreur ( CDataBase \\ SetCurSubChapterByHandle ) : Erreur iterateur de chapitre "
        "invalide !");
    return false;
  }
  CChapterInfo& info = m_CurChapter->second;
  auto found = info.m_SubChapters.find(subChapter);
  if (found == info.m_SubChapters.end()) {
    WriteLog("Erreur ( CDataBase \\ SetCurSubChapterByHandle ) : Erreur sous-chapitre invalide !");
    return false;
  }
  info.m_CurSubChapter = found;
  info.m_CurSubChapterValid = true;
  return true;
}

bool CDataBase::SetCurCardByHandle(std::int32_t card) {
  auto found = m_Cards.find(card);
  if (found == m_Cards.end()) {
    WriteLog("Erreur ( CDataBase \\ SetCurCardByHandle ) : Erreur Card introuvable !");
    return false;
  }
  m_CurCard = card;
  const CCardInfo& info = found->second;
  auto chapter = m_Chapters.find(info.m_Chapter);
  // The current chapter is invalidated so that later sub-chapter and neighbour calls fail instead
  // of acting on the old chapter.
  if (chapter == m_Chapters.end()) {
    m_CurChapter = {};
    m_CurChapterValid = false;
    WriteLog("Erreur ( CDataBase \\ SetCurCardByHandle ) : Erreur chapitre introuvable !");
    return false;
  }
  m_CurChapter = chapter;
  m_CurChapterValid = true;
  CChapterInfo& chapterInfo = chapter->second;
  auto subChapter = chapterInfo.m_SubChapters.find(info.m_SubChapter);
  // The chapter stays current, and its previous current sub-chapter is left as it was.
  if (subChapter == chapterInfo.m_SubChapters.end()) {
    WriteLog("Erreur ( CDataBase \\ SetCurCardByHandle ) : Erreur souschapitre introuvable !");
    return false;
  }
  chapterInfo.m_CurSubChapter = subChapter;
  chapterInfo.m_CurSubChapterValid = true;
  return true;
}

std::int32_t CDataBase::GetCurSubChapterHandle() {
  if (!m_CurChapterValid) {
    WriteLog(
        "Erreur ( CDataBase \\ GetCurSubChapterHandle ) : Erreur iterateur de chapitre invalide !");
    // Failure gives 0 here, while the chapter getters give -1.
    return 0;
  }
  const CChapterInfo& info = m_CurChapter->second;
  if (!info.m_CurSubChapterValid) {
    WriteLog("Erreur ( CDataBase \\ GetCurSubChapterHandle ) : Erreur sous-chapitre invalide !");
    return 0;
  }
  return info.m_CurSubChapter->first;
}

std::int32_t CDataBase::GetCurChapterHandle() const {
  return m_CurChapterValid ? m_CurChapter->first : -1;
}

std::int32_t CDataBase::NeighbourCard(int step, const char* operation) {
  // -1 is the starting "no card" value; Clear does not reset it.
  if (m_CurCard == -1) return -1;
  if (!m_CurChapterValid) {
    WriteLog("Erreur ( CDataBase \\ %s ) : Erreur iterateur de chapitre invalide !", operation);
    return -1;
  }
  const CChapterInfo& info = m_CurChapter->second;
  if (!info.m_CurSubChapterValid) {
    WriteLog("Erreur ( CDataBase \\ %s ) : Erreur sous-chapitre invalide !", operation);
    return -1;
  }
  const auto& cards = info.m_CurSubChapter->second.m_CardOrder;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (cards[i]->first != m_CurCard) continue;
    const std::size_t count = cards.size();
    // Adding count before subtracting keeps the unsigned index from wrapping below zero. For order
    // [A, B, C] with B current, next is (1+1)%3 = 2 (C) and previous is (1+3-1)%3 = 0 (A); with C
    // current, next is (2+1)%3 = 0 (A). A lone card is its own neighbour, and a card listed twice
    // is matched at its first place.
    return cards[step > 0 ? (i + 1) % count : (i + count - 1) % count]->first;
  }
  // Reached when the current card is not in the current sub-chapter's order, for example card 0.
  WriteLog("Erreur ( CDataBase \\ %s ) : Erreur sous-chapitre suivant introuvable !", operation);
  return -1;
}

std::int32_t CDataBase::GetPrevCardByHandle() { return NeighbourCard(-1, "GetPrevCardByHandle"); }

std::int32_t CDataBase::GetNextCardByHandle() { return NeighbourCard(+1, "GetNextCardByHandle"); }

const char* CDataBase::GetChapterName(std::int32_t chapter) {
  auto found = m_Chapters.find(chapter);
  if (found == m_Chapters.end()) {
    WriteLog("Erreur ( CDataBase \\ GetChapterName ) : Erreur chapitre introuvable !");
    return nullptr;
  }
  return TitleText(found->second.m_Title).c_str();
}

const char* CDataBase::GetSubChapterName(std::int32_t chapter, std::int32_t subChapter) {
  auto found = m_Chapters.find(chapter);
  if (found == m_Chapters.end()) {
    WriteLog("Erreur ( CDataBase \\ GetSubChapterName ) : Erreur chapitre introuvable !");
    return nullptr;
  }
  auto sub = found->second.m_SubChapters.find(subChapter);
  if (sub == found->second.m_SubChapters.end()) {
    WriteLog("Erreur ( CDataBase \\ GetSubChapterName ) : Erreur sous-chapitre introuvable !");
    return nullptr;
  }
  return TitleText(sub->second.m_Title).c_str();
}

bool CDataBase::BuildSubChapterLinkText(std::uint32_t chapterIndex, std::string& text) {
  if (chapterIndex >= m_ChapterOrder.size()) {
    WriteLog("Erreur ( CDataBase \\ BuildSubChapterLinkText ) : Erreur chapitre introuvable !");
    return false;
  }
  // Selects the chapter by its place in the order rather than by handle; sub-chapters appear in
  // order of addition, every line a link.
  return BuildLinkText(
      m_ChapterOrder[chapterIndex]->second.m_SubChapterOrder,
      [](std::string& lines, const CSubChapterMap::iterator& sub) {
        AppendLine(lines, true, sub->first, TitleText(sub->second.m_Title));
      },
      "BuildSubChapterLinkText", text);
}

bool CDataBase::BuildCardLinkText(std::int32_t chapter, std::int32_t subChapter,
                                  std::string& text) {
  auto found = m_Chapters.find(chapter);
  if (found == m_Chapters.end()) {
    WriteLog("Erreur ( CDataBase \\ BuildCardLinkText ) : Erreur chapitre introuvable !");
    return false;
  }
  auto sub = found->second.m_SubChapters.find(subChapter);
  if (sub == found->second.m_SubChapters.end()) {
    WriteLog("Erreur ( CDataBase \\ BuildCardLinkText ) : Erreur sous-chapitre introuvable !");
    return false;
  }
  return BuildLinkText(
      sub->second.m_CardOrder,
      [](std::string& lines, const CCardMap::iterator& card) {
        // Each card's own m_Link flag chooses between the link form and the plain form.
        AppendLine(lines, card->second.m_Link, card->first, TitleText(card->second.m_Title));
      },
      "BuildCardLinkText", text);
}
