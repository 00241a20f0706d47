#pragma once
// The in-game encyclopaedia: chapters, their sub-chapters and the cards each sub-chapter lists.
// A database script fills it through the script API; the interface's document view and the print
// manager read it by handle. Titles and texts are text-bank ids.
//
// Handles are chosen by the script; every map orders them as unsigned 32-bit values. Records are
// stored by value; the order lists point at map entries, which stay where they are until Clear
// (or until a chapter or sub-chapter is added again, which empties the lists that pointed into
// it).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A card as the script describes it; the database keeps a copy.
struct CCardInfo {
  bool m_Link = false;  // listed as a link in the card lists
  std::int32_t m_Chapter = 0;
  std::int32_t m_SubChapter = 0;
  std::int32_t m_Title = 0;
  std::int32_t m_Text1 = 0;
  std::int32_t m_Text2 = 0;
  std::int32_t m_Text3 = 0;
  std::string m_Picture;
};

// Orders handles as unsigned values.
struct CUnsignedHandleLess {
  bool operator()(std::int32_t a, std::int32_t b) const {
    return static_cast<std::uint32_t>(a) < static_cast<std::uint32_t>(b);
  }
};

using CCardMap = std::map<std::int32_t, CCardInfo, CUnsignedHandleLess>;

struct CSubChapterInfo {
  std::int32_t m_Title = -1;
  std::vector<CCardMap::iterator> m_CardOrder;  // in the order the cards were added
};

using CSubChapterMap = std::map<std::int32_t, CSubChapterInfo, CUnsignedHandleLess>;

class CChapterInfo {
 public:
  CChapterInfo() = default;
  explicit CChapterInfo(std::int32_t title) : m_Title(title) {}
  virtual ~CChapterInfo() = default;
  // Copies would point into the source's map.
  CChapterInfo(const CChapterInfo&) = delete;
  CChapterInfo& operator=(const CChapterInfo&) = delete;

  // Empties the chapter and gives it a new title.
  void Reset(std::int32_t title);
  bool HasCurSubChapter() const { return m_CurSubChapterValid; }

  std::int32_t m_Title = -1;
  CSubChapterMap m_SubChapters;
  std::vector<CSubChapterMap::iterator> m_SubChapterOrder;
  CSubChapterMap::iterator m_CurSubChapter{};
  bool m_CurSubChapterValid = false;
};

using CChapterMap = std::map<std::int32_t, CChapterInfo, CUnsignedHandleLess>;

class CDataBase {
 public:
  CDataBase() = default;
  virtual ~CDataBase() = default;
  CDataBase(const CDataBase&) = delete;
  CDataBase& operator=(const CDataBase&) = delete;

  // Clears the database and runs the database script's "Initialize" under a handle of its own,
  // then drops the script; every card then becomes a link.
  bool Create(const char* scriptFile);
  // Everything goes but the current card handle.
  void Clear();

  // Adding an existing chapter again empties it and lists it once more in the chapter order.
  bool AddChapter(std::int32_t chapter, std::int32_t title);
  bool AddSubChapter(std::int32_t chapter, std::int32_t subChapter, std::int32_t title);
  // Card handle 0 is stored without being listed anywhere.
  bool AddCard(std::int32_t card, const CCardInfo* info);
  void SetCardLinks(bool link);

  // Null unless the chapter exists and has a sub-chapter.
  CChapterInfo* GetChapterByHandle(std::int32_t chapter);
  CCardInfo* GetCardByHandle(std::int32_t card);

  std::int32_t SetCurChapterByIndex(std::uint32_t index);
  // Looks in the current chapter; the chapter handle is not consulted.
  bool SetCurSubChapterByHandle(std::int32_t chapter, std::int32_t subChapter);
  // The card handle is taken even when its chapter or sub-chapter is missing.
  bool SetCurCardByHandle(std::int32_t card);
  std::int32_t GetCurSubChapterHandle();
  std::int32_t GetCurCardHandle() const { return m_CurCard; }
  // The current chapter's handle, or -1.
  std::int32_t GetCurChapterHandle() const;

  // Neighbours of the current card in the current sub-chapter, wrapping at both ends.
  std::int32_t GetPrevCardByHandle();
  std::int32_t GetNextCardByHandle();

  // Title texts from the text bank; null when the chapter or sub-chapter is missing.
  const char* GetChapterName(std::int32_t chapter);
  const char* GetSubChapterName(std::int32_t chapter, std::int32_t subChapter);

  // Lines "@handle[title]\r\n" for the link-text item; a card without its link flag is a plain
  // "title\r\n" line. The text is left untouched on failure.
  bool BuildSubChapterLinkText(std::uint32_t chapterIndex, std::string& text);
  bool BuildCardLinkText(std::int32_t chapter, std::int32_t subChapter, std::string& text);

  std::size_t GetChapterCount() const { return m_ChapterOrder.size(); }
  // The handle at that place of the chapter order, or -1.
  std::int32_t GetChapterHandleAt(std::size_t index) const {
    return index < m_ChapterOrder.size() ? m_ChapterOrder[index]->first : -1;
  }

 private:
  // The neighbour `step` places away (+1 or -1) of the current card; `operation` names the caller
  // in the log.
  std::int32_t NeighbourCard(int step, const char* operation);

  std::vector<CChapterMap::iterator> m_ChapterOrder;
  CCardMap m_Cards;
  CChapterMap m_Chapters;
  CChapterMap::iterator m_CurChapter{};
  bool m_CurChapterValid = false;
  std::int32_t m_CurCard = -1;
};
