// The chapter, sub-chapter and card database: filling, navigation, link texts and its script.
#include "core/database.h"

#include <functional>
#include <lua.hpp>
#include <string>
#include <type_traits>

#include "store_fixture.h"
#include "support/core_test_peer.h"
#include "tools/text_bank_writer.h"

namespace {

// Path of the text bank that SetUp writes and loads. LinkTexts writes a new bank under the same
// name and loads it again.
constexpr const char* kBank = "Txt\\qzr_new.bin";

// The chapter and sub-chapter handles decide where AddCard lists the card. The title is a
// text-bank id, and link texts show the text it resolves to. The picture path is the same for
// every card.
CCardInfo Card(std::int32_t chapter, std::int32_t subChapter, std::int32_t title) {
  CCardInfo card;
  card.m_Chapter = chapter;
  card.m_SubChapter = subChapter;
  card.m_Title = title;
  card.m_Picture = "img\\card.jpg";
  return card;
}

class DataBaseTest : public storetest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Ids 10 and 20 name the chapters, 30 and 31 the sub-chapters, and 100 to 102 and 200 the card
    // titles. Load must succeed before any name lookup, so the ASSERT stops the test early.
    CTextBankWriter bank;
    bank.Add(10, "Creatures");
    bank.Add(20, "Places");
    bank.Add(30, "Birds");
    bank.Add(31, "Fish");
    bank.Add(100, "Heron");
    bank.Add(101, "Owl");
    bank.Add(102, "Wren");
    bank.Add(200, "Pike");
    WriteData(kBank, bank.Build());
    ASSERT_TRUE(m_Core->Texts().Load(kBank));
  }

  // Chapter 1 "Creatures" with sub-chapters 5 "Birds" (cards 100, 101, 102) and 3 "Fish"
  // (card 200, unlinked); chapter 2 "Places" without sub-chapters.
  void Fill(CDataBase& base) {
    // The first chapter added becomes the current one, which EdgeCases checks as "1".
    base.AddChapter(1, 10);
    base.AddChapter(2, 20);
    base.AddSubChapter(1, 5, 30);
    base.AddSubChapter(1, 3, 31);
    for (std::int32_t card : {100, 101, 102}) {
      const CCardInfo info = Card(1, 5, card);
      base.AddCard(card, &info);
    }
    // The flag reaches only the cards stored at this moment. The three birds become links, while
    // the fish, added after, stays a plain line until SetCardLinks is called again.
    base.SetCardLinks(true);
    CCardInfo fish = Card(1, 3, 200);
    base.AddCard(200, &fish);
  }

  // LinkTexts and the script test use the core's database, whereas EdgeCases builds a fresh local
  // one per case.
  CDataBase& Base() { return m_Core->DataBase(); }
};

// Maps a null name to "<null>" so that a failed lookup still shows in the joined text.
std::string Name(const char* text) { return text == nullptr ? "<null>" : text; }

// Results joined by blanks, in the order they are streamed (which is the order of the calls).
struct Out {
  // Arithmetic values go through std::to_string, so a bool shows as 1 or 0 and a count as its
  // digits. Anything else is appended as text.
  template <class T>
  Out& operator<<(const T& value) {
    if (!text.empty()) text += ' ';
    if constexpr (std::is_arithmetic_v<T>) {
      text += std::to_string(value);
    } else {
      text += value;
    }
    return *this;
  }
  std::string text;
};

TEST_F(DataBaseTest, EdgeCases) {
  using Step = std::function<std::string(CDataBase&)>;
  // Prefix shared by every database log line. Each expected log adds the method name, a closing
  // parenthesis and the message.
  const std::string e = "Erreur ( CDataBase \\ ";
  const struct {
    const char* what;
    Step run;
    std::string result;
    std::string log;
  } cases[] = {
      {"the first chapter added is current; index 1 selects the second",
       [](CDataBase& b) {
         // SetCurChapterByIndex returns the handle it selects. Here index 1 is chapter 2, so the
         // output is "1 2 2".
         return (Out() << b.GetCurChapterHandle() << b.SetCurChapterByIndex(1)
                       << b.GetCurChapterHandle())
             .text;
       },
       "1 2 2", ""},
      {"an index past the chapter order",
       [](CDataBase& b) { return (Out() << b.SetCurChapterByIndex(2)).text; }, "-1",
       e + "SetCurChapterByIndex ) : Erreur chapitre introuvable !\n"},
      {"a chapter added again is listed twice and loses its sub-chapters",
       [](CDataBase& b) {
         // Re-adding handle 1 appends a third entry: the count becomes 3 and lookups by handle 1
         // now give text 20. Sub-chapter 5 is no longer found, and index 2 reaches the new entry,
         // whose handle is 1.
         b.AddChapter(1, 20);
         return (Out() << b.GetChapterCount() << Name(b.GetChapterName(1))
                       << Name(b.GetSubChapterName(1, 5)) << b.SetCurChapterByIndex(2))
             .text;
       },
       "3 Places <null> 1", e + "GetSubChapterName ) : Erreur sous-chapitre introuvable !\n"},
      {"a card for a missing sub-chapter is not stored",
       [](CDataBase& b) {
         // Chapter 1 exists, but sub-chapter 9 does not. AddCard still logs "chapitre
         // introuvable", returns 0 and stores nothing.
         const CCardInfo card = Card(1, 9, 100);
         return (Out() << b.AddCard(7, &card) << (b.GetCardByHandle(7) != nullptr)).text;
       },
       "0 0",
       e + "AddCard ) : Erreur chapitre introuvable !\n" + e +
           "GetCardByHandle ) : Erreur card introuvable !\n"},
      {"a card for a missing chapter",
       [](CDataBase& b) {
         const CCardInfo card = Card(8, 5, 100);
         return (Out() << b.AddCard(7, &card)).text;
       },
       "0", e + "AddCard ) : Erreur chapitre introuvable !\n"},
      {"a null card", [](CDataBase& b) { return (Out() << b.AddCard(7, nullptr)).text; }, "0",
       e + "AddCard ) : Erreur pointeur de fiche invalide !\n"},
      {"a sub-chapter of a missing chapter",
       [](CDataBase& b) { return (Out() << b.AddSubChapter(9, 1, 30)).text; }, "0",
       e + "AddSubChapter ) : Erreur chapitre introuvable !\n"},
      {"card 0 is stored without being listed, whatever its chapter says",
       [](CDataBase& b) {
         // Handle 0 is stored even though chapter 9 does not exist, yet it never joins sub-chapter
         // 5's list. The second build matches a single listing, so the builder replaces the string
         // rather than appending.
         const CCardInfo card = Card(9, 9, 102);
         std::string text;
         b.BuildCardLinkText(1, 5, text);
         return (Out() << b.AddCard(0, &card) << b.GetCardByHandle(0)->m_Title
                       << b.BuildCardLinkText(1, 5, text) << text)
             .text;
       },
       "1 102 1 @100[Heron]\r\n@101[Owl]\r\n@102[Wren]\r\n", ""},
      {"a card added again is overwritten in place, link flag too, and listed again",
       [](CDataBase& b) {
         // The stored card 100 takes the new title 200 and the new link flag, so its line reads
         // "Pike". A second list entry then shows the same card at the end.
         const CCardInfo card = Card(1, 5, 200);
         b.AddCard(100, &card);
         std::string text;
         b.BuildCardLinkText(1, 5, text);
         return text;
       },
       "Pike\r\n@101[Owl]\r\n@102[Wren]\r\nPike\r\n", ""},
      {"next from the last card wraps to the first, previous from the first to the last",
       [](CDataBase& b) {
         // The neighbour getters only report a handle and leave the current card alone. From 100,
         // previous wraps to 102, and next still gives 101.
         b.SetCurCardByHandle(102);
         const std::int32_t next = b.GetNextCardByHandle();
         b.SetCurCardByHandle(100);
         return (Out() << next << b.GetPrevCardByHandle() << b.GetNextCardByHandle()).text;
       },
       "100 102 101", ""},
      {"a sub-chapter of one card is its own neighbour",
       [](CDataBase& b) {
         b.SetCurCardByHandle(200);
         return (Out() << b.GetNextCardByHandle() << b.GetPrevCardByHandle()).text;
       },
       "200 200", ""},
      {"no current card: -1 without a log line",
       [](CDataBase& b) {
         // Fill selects no card, so both getters return -1 without writing to the log.
         return (Out() << b.GetPrevCardByHandle() << b.GetNextCardByHandle()).text;
       },
       "-1 -1", ""},
      {"selecting a card selects its chapter and sub-chapter",
       [](CDataBase& b) {
         // Index 1 selects chapter 2. Selecting card 200 moves back to chapter 1 and to
         // sub-chapter 3.
         b.SetCurChapterByIndex(1);
         return (Out() << b.SetCurCardByHandle(200) << b.GetCurChapterHandle()
                       << b.GetCurSubChapterHandle() << b.GetCurCardHandle())
             .text;
       },
       "1 1 3 200", ""},
      {"a missing card changes nothing",
       [](CDataBase& b) {
         return (Out() << b.SetCurCardByHandle(55) << b.GetCurCardHandle()).text;
       },
       "0 -1", e + "SetCurCardByHandle ) : Erreur Card introuvable !\n"},
      {"a card whose chapter is missing is taken, and the current chapter is dropped",
       [](CDataBase& b) {
         // SetCurCardByHandle returns 0 yet still makes card 0 current. The chapter iterator is
         // then invalid, so each later call logs and returns 0 or -1.
         const CCardInfo card = Card(9, 9, 100);
         b.AddCard(0, &card);
         return (Out() << b.SetCurCardByHandle(0) << b.GetCurCardHandle()
                       << b.GetCurSubChapterHandle() << b.GetNextCardByHandle()
                       << b.SetCurSubChapterByHandle(1, 5))
             .text;
       },
       "0 0 0 -1 0",
       e + "SetCurCardByHandle ) : Erreur chapitre introuvable !\n" + e +
           "GetCurSubChapterHandle ) : Erreur iterateur de chapitre invalide !\n" + e +
           "GetNextCardByHandle ) : Erreur iterateur de chapitre invalide !\n" + e +
           "SetCurSubChapterByHandle ) : Erreur iterateur de chapitre invalide !\n"},
      {"a card whose sub-chapter went with its chapter's re-adding",
       [](CDataBase& b) {
         // Re-adding chapter 1 drops sub-chapter 5. Selecting 101 then keeps chapter 1 current but
         // leaves no valid sub-chapter.
         b.AddChapter(1, 10);
         return (Out() << b.SetCurCardByHandle(101) << b.GetCurChapterHandle()
                       << b.GetCurSubChapterHandle() << b.GetPrevCardByHandle())
             .text;
       },
       "0 1 0 -1",
       e + "SetCurCardByHandle ) : Erreur souschapitre introuvable !\n" + e +
           "GetCurSubChapterHandle ) : Erreur sous-chapitre invalide !\n" + e +
           "GetPrevCardByHandle ) : Erreur sous-chapitre invalide !\n"},
      {"the current card outside the current sub-chapter",
       [](CDataBase& b) {
         // Card 100 is not in sub-chapter 3's list, so stepping from it returns -1 and logs.
         b.SetCurCardByHandle(100);
         b.SetCurSubChapterByHandle(1, 3);
         return (Out() << b.GetNextCardByHandle()).text;
       },
       "-1", e + "GetNextCardByHandle ) : Erreur sous-chapitre suivant introuvable !\n"},
      {"the sub-chapter is looked up in the current chapter whatever handle is given",
       [](CDataBase& b) {
         // Only the current chapter (1) is searched. Handle 3 is found there whatever chapter is
         // named, while 4 is not.
         return (Out() << b.SetCurSubChapterByHandle(2, 3) << b.GetCurSubChapterHandle()
                       << b.SetCurSubChapterByHandle(1, 4))
             .text;
       },
       "1 3 0", e + "SetCurSubChapterByHandle ) : Erreur sous-chapitre invalide !\n"},
      {"a chapter without sub-chapters has no current one: 0, not -1",
       [](CDataBase& b) {
         // Index 1 selects chapter 2, which has no sub-chapters, so GetCurSubChapterHandle logs
         // and returns 0.
         b.SetCurChapterByIndex(1);
         return (Out() << b.GetCurSubChapterHandle() << (b.GetChapterByHandle(2) != nullptr)
                       << (b.GetChapterByHandle(1) != nullptr))
             .text;
       },
       "0 0 1",
       e + "GetCurSubChapterHandle ) : Erreur sous-chapitre invalide !\n" + e +
           "GetChapterByHandle ) : Erreur chapitre introuvable !\n"},
      {"names come from the text bank; missing ones are null",
       [](CDataBase& b) {
         // A missing chapter gives null for both the chapter name and any sub-chapter name, each
         // with one log line.
         return (Out() << Name(b.GetChapterName(2)) << Name(b.GetSubChapterName(1, 3))
                       << Name(b.GetChapterName(4)) << Name(b.GetSubChapterName(4, 3)))
             .text;
       },
       "Places Fish <null> <null>",
       e + "GetChapterName ) : Erreur chapitre introuvable !\n" + e +
           "GetSubChapterName ) : Erreur chapitre introuvable !\n"},
      {"Clear empties everything but the current card",
       [](CDataBase& b) {
         // Clear keeps the current card handle (101) but empties the chapters and cards and resets
         // the current chapter to -1.
         b.SetCurCardByHandle(101);
         b.Clear();
         return (Out() << b.GetChapterCount() << b.GetCurCardHandle() << b.GetCurChapterHandle()
                       << (b.GetCardByHandle(101) != nullptr))
             .text;
       },
       "0 101 -1 0", e + "GetCardByHandle ) : Erreur card introuvable !\n"},
      {"negative handles are written signed",
       [](CDataBase& b) {
         // Selecting chapter 2 makes its first sub-chapter added (-1) current. The link text
         // writes each handle with its sign.
         b.AddSubChapter(2, -1, 30);
         b.AddSubChapter(2, 7, 31);
         b.SetCurChapterByIndex(1);
         std::string text;
         b.BuildSubChapterLinkText(1, text);
         return (Out() << b.GetCurSubChapterHandle() << text).text;
       },
       "-1 @-1[Birds]\r\n@7[Fish]\r\n", ""},
  };
  // Every case starts from a freshly filled database. The log is cleared after Fill, so only the
  // step's lines are compared.
  for (const auto& c : cases) {
    CDataBase base;
    Fill(base);
    ClearLog();
    EXPECT_EQ(c.run(base), c.result) << c.what;
    EXPECT_EQ(Log(), c.log) << c.what;
  }
}

TEST_F(DataBaseTest, LinkTexts) {
  Fill(Base());
  std::string text = "untouched";
  // The argument is a chapter index: 0 is chapter 1. Index 1 is chapter 2, which has no
  // sub-chapters, so the call succeeds with an empty string.
  EXPECT_TRUE(Base().BuildSubChapterLinkText(0, text));
  EXPECT_EQ(text, "@5[Birds]\r\n@3[Fish]\r\n");  // order of adding, not of handles
  EXPECT_TRUE(Base().BuildSubChapterLinkText(1, text));
  EXPECT_EQ(text, "");

  // Takes chapter and sub-chapter handles. Fish, added after the flag was set, comes out as a
  // plain title.
  EXPECT_TRUE(Base().BuildCardLinkText(1, 3, text));
  EXPECT_EQ(text, "Pike\r\n");  // added after the links were set: a plain line
  Base().SetCardLinks(true);
  EXPECT_TRUE(Base().BuildCardLinkText(1, 3, text));
  EXPECT_EQ(text, "@200[Pike]\r\n");

  // A title the bank lacks is empty; a long one is kept whole.
  const std::string longTitle(600, 'w');
  CTextBankWriter bank;
  bank.Add(300, longTitle);
  WriteData(kBank, bank.Build());
  ASSERT_TRUE(m_Core->Texts().Load(kBank));
  // Text 999 is not in the loaded bank, so its entry shows empty brackets. The 600-character title
  // is copied whole.
  Base().AddSubChapter(2, 4, 300);
  Base().AddSubChapter(2, 6, 999);
  EXPECT_TRUE(Base().BuildSubChapterLinkText(1, text));
  EXPECT_EQ(text, "@4[" + longTitle + "]\r\n@6[]\r\n");

  ClearLog();
  text = "untouched";
  // Index 2 is past the two chapters, chapter 3 does not exist, and chapter 1 has no sub-chapter
  // 4. Each call fails and leaves the text as it was.
  EXPECT_FALSE(Base().BuildSubChapterLinkText(2, text));
  EXPECT_FALSE(Base().BuildCardLinkText(3, 3, text));
  EXPECT_FALSE(Base().BuildCardLinkText(1, 4, text));
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(Log(),
            "Erreur ( CDataBase \\ BuildSubChapterLinkText ) : Erreur chapitre introuvable !\n"
            "Erreur ( CDataBase \\ BuildCardLinkText ) : Erreur chapitre introuvable !\n"
            "Erreur ( CDataBase \\ BuildCardLinkText ) : Erreur sous-chapitre introuvable !\n");
}

// The database script fills the database from its "Initialize"; the script functions of the
// script API are stood in for by two of the test's own.
int AddChapterFromScript(lua_State* L) {
  // A Lua C function receives only the state, so the database is reached through the core
  // singleton. Sub-chapter 5 of chapter 1 is added whatever the arguments are, so the script's
  // cards have a place to go.
  CDataBase& base = CCore::GetInstance()->DataBase();
  base.AddChapter(static_cast<std::int32_t>(lua_tonumber(L, 1)),
                  static_cast<std::int32_t>(lua_tonumber(L, 2)));
  base.AddSubChapter(1, 5, 30);
  return 0;
}

int AddCardFromScript(lua_State* L) {
  CDataBase& base = CCore::GetInstance()->DataBase();
  // Argument 1 serves as both the card handle and its title id, always in chapter 1, sub-chapter
  // 5.
  const CCardInfo card = Card(1, 5, static_cast<std::int32_t>(lua_tonumber(L, 1)));
  base.AddCard(static_cast<std::int32_t>(lua_tonumber(L, 1)), &card);
  return 0;
}

TEST_F(DataBaseTest, CreateRunsTheScriptThenLinksEveryCard) {
  CScriptManager& scripts = m_Core->Scripts();
  // The script manager's state must exist before the registration, because the functions become
  // globals in that state for BASE.Initialize to call.
  ASSERT_TRUE(scripts.Create(nullptr));
  lua_register(scripts.GetState(), "TestAddChapter", AddChapterFromScript);
  lua_register(scripts.GetState(), "TestAddCard", AddCardFromScript);
  WriteData("Scp\\Base.scp",
            "BASE = {}\n"
            "function BASE.Initialize()\n"
            "  TestAddChapter(1, 10)\n"
            "  TestAddCard(100)\n"
            "  TestAddCard(101)\n"
            "end\n"
            "function BASE.UnInitialize() end\n");

  // Create clears the database before running the script, so this chapter does not survive and the
  // count ends at 1.
  Base().AddChapter(7, 20);  // gone after Create
  ClearLog();
  ASSERT_TRUE(Base().Create("Scp\\Base.scp"));
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Base().GetChapterCount(), 1u);
  std::string text;
  // The script never sets card links, yet both cards come out as links, because Create links every
  // card after Initialize.
  ASSERT_TRUE(Base().BuildCardLinkText(1, 5, text));
  EXPECT_EQ(text, "@100[Heron]\r\n@101[Owl]\r\n");

  // A missing script makes Create fail with one log line, and the clearing has already emptied the
  // database.
  EXPECT_FALSE(Base().Create("Scp\\Missing.scp"));
  EXPECT_NE(Log().find("Erreur ( CDataBase \\ Create ) : Erreur création script !\n"),
            std::string::npos);
  EXPECT_EQ(Base().GetChapterCount(), 0u);  // cleared before the script was looked for
  scripts.Destroy();
}

}  // namespace
