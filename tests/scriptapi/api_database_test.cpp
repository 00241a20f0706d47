// The script functions of the chapter database, texts and printing, run from scripts through the
// real host over the core's database and text bank, with a print manager on a recording printer.
#include "scriptapi/api_database.h"

#include <gtest/gtest.h>

#include "api_fixture.h"
#include "core/database.h"
#include "print/print_manager.h"
#include "script/script_binding.h"
#include "support/core_test_peer.h"
#include "support/fake_printer.h"
#include "tools/text_bank_writer.h"

namespace {

using scripttest::ApiTest;

// Each test starts with eight bank texts and a database that a script builds: chapters 1 and 2,
// subchapter 5 of chapter 1, card 100 with all its texts and a picture, and card 110 without body,
// caption or note.
class DatabaseApiTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    CTextBankWriter bank;
    for (auto [id, text] : {std::pair<std::uint32_t, const char*>{10, "Creatures"},
                            {20, "Places"},
                            {30, "Birds"},
                            {100, "Heron"},
                            {101, "Heron body"},
                            {102, "Heron caption"},
                            {103, "Heron note"},
                            {110, "Owl"}}) {
      bank.Add(id, text);
    }
    // The bank is written and loaded before the script runs, so the ids passed to AddChapter and
    // AddCard already have texts.
    WriteData("Txt\\qzr_new.bin", bank.Build());
    ASSERT_TRUE(m_Core->Texts().Load("Txt\\qzr_new.bin"));
    // The backslash is doubled for C++ and again for Lua, so the stored path is img\heron.jpg.
    ASSERT_EQ(Run("AddChapter(1, 10) AddChapter(2, 20) AddSubChapter(1, 5, 30) "
                  "AddCard(1, 5, 100, 100, 101, 'img\\\\heron.jpg', 102, 103) "
                  "AddCard(1, 5, 110, 110, 0, 'img\\\\owl.jpg', 0, 0)"),
              0)
        << Log();
  }

  // Installs a print manager on the recording printer.
  void InstallPrinter() {
    // The fake sources read the same database and serve a 4-by-4 picture for heron only. Owl's
    // picture therefore cannot be read.
    auto sources = std::make_unique<printtest::FakeSources>(&m_State);
    sources->base = &m_Core->DataBase();
    sources->pictures["img\\heron.jpg"] = printtest::Solid(4, 4, 1, 2, 3);
    CCoreTestPeer::SetPrintManager(*m_Core, std::make_unique<CPrintManager>(std::move(sources)));
  }
  // Keeps only the text of each Text call, in order, so a printed job can be compared as a list.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const printtest::Call& c : m_State.calls) {
      if (c.what == "Text") texts.push_back(c.text);
    }
    return texts;
  }

  printtest::FakeState m_State;
};

// A miss answers one value, -1, so arg.n is 1. A hit answers several values. When several numbers
// are given, the last one counts, so GetCard(999, 110) finds 110 and returns six values.
TEST_F(DatabaseApiTest, RawFunctionsAnswerSeveralValuesOrTheSingleMinusOne) {
  struct Case {
    const char* chunk;  // sets r
    const char* answer;
  };
  const Case cases[] = {
      {"function count(...) return arg.n end r = count(SetCurChapter(2))", "1"},
      {"r = SetCurChapter(2)", "-1"},
      {"local h, t, s = SetCurChapter(0) r = h .. '|' .. t .. '|' .. s", "1|@5[Birds]\r\n|5"},
      {"local h, t, s = SetCurChapter(9, 0) r = h .. '|' .. s", "1|5"},  // the last one counts
      {"function count(...) return arg.n end r = count(GetCard(999))", "1"},
      {"r = GetCard(999)", "-1"},
      {"local a, b, c, d, e, f = GetCard(100) r = a .. '|' .. b .. '|' .. c .. '|' .. d .. '|' .. "
       "e .. '|' .. f",
       "0|Heron body|Heron|img\\heron.jpg|Heron caption|Heron note"},
      {"function count(...) return arg.n end r = count(GetCard(999, 110))", "6"},
      {"local a, b = SetCurSubChapter(1, 5) r = a .. '|' .. b", "0|@100[Heron]\r\n@110[Owl]\r\n"},
      {"r = SetCurSubChapter(1, 9)", "-1"},
      {"local a, b = SetCurSubChapter(1, 9, 1, 5) r = a .. '|' .. b",
       "0|@100[Heron]\r\n@110[Owl]\r\n"},
  };
  for (const Case& c : cases) {
    // Each chunk runs after SetCurChapter(0), so every case starts from the same current chapter.
    EXPECT_EQ(Answer(std::string("SetCurChapter(0) ") + c.chunk), c.answer) << c.chunk;
  }
}

// Numbers at the end of the integers, or none at all, name no chapter and no card.
TEST_F(DatabaseApiTest, RawFunctionsGivenNumbersBeyondTheIntegersFindNothing) {
  // NaN, the infinities and values beyond 32 bits all answer -1. For example, 4294967296 is 2^32,
  // which would read as 0 if cut to 32 bits.
  for (const char* number : {"1e10", "-1e10", "1e300", "0/0", "1/0", "-1/0", "4294967296"}) {
    EXPECT_EQ(Answer(std::string("r = SetCurChapter(") + number + ")"), "-1") << number;
    EXPECT_EQ(Answer(std::string("r = GetCard(") + number + ")"), "-1") << number;
    EXPECT_EQ(Answer(std::string("r = SetCurSubChapter(1, ") + number + ")"), "-1") << number;
  }
}

TEST_F(DatabaseApiTest, BrowsingTheCards) {
  struct Case {
    const char* chunk;
    const char* answer;
  };
  const Case cases[] = {
      {"r = GetNextCard()", "-1"},  // no current card yet
      {"SetCard(100) r = GetNextCard()", "110"},
      {"SetCard(110) r = GetNextCard()", "100"},  // wraps
      {"SetCard(100) r = GetPrevCard()", "110"},
      {"r = SetCard(999)", "-1"},
      {"r = AddSubChapter(7, 1, 30)", "-1"},
      {"r = AddCard(7, 1, 300, 1, 1, 'x', 1, 1)", "-1"},
      {"r = GetString(10)", "Creatures"},
      {"r = '[' .. GetString(0) .. GetString(4242) .. ']'", "[]"},
      {"r = ShowBaseDoc('card', 100)", "-1"},
      {"r = ShowBaseDoc('CARD', 100)", "-1"},  // no current interface
  };
  for (const Case& c : cases) EXPECT_EQ(Answer(c.chunk), c.answer) << c.chunk;

  // ShowBaseDoc needs a current interface. With one, subchapter 5 is shown, but no card 5 exists.
  m_Core->SetCurInterface(m_Interface);
  EXPECT_EQ(Answer("r = ShowBaseDoc('SUBCHAPTER', 5)"), "0");
  EXPECT_EQ(Answer("r = ShowBaseDoc('card', 5)"), "-1");
  EXPECT_EQ(Answer("r = CloseBaseDoc()"), "0");
  m_Core->SetCurInterface(nullptr);

  EXPECT_EQ(Answer("r = DestroyDatabase()"), "0");
  EXPECT_EQ(m_Core->DataBase().GetChapterCount(), 0u);
}

TEST_F(DatabaseApiTest, WithoutPrintManagerPrintingAnswersMinusOne) {
  for (const char* call :
       {"PrintCard(100, 0)", "PrintChapter(1, 1)", "PrintDatabase(1)", "PrintScreenshot()",
        "SetGreyscale(1)", "GetGreyscale()", "SetQuality(1)", "GetQuality()"}) {
    // Every print call answers -1 without a manager, while destroying the absent manager still
    // answers 0.
    EXPECT_EQ(Answer(std::string("r = ") + call), "-1") << call;
  }
  EXPECT_EQ(Answer("r = DestroyPrintManager()"), "0");
}

TEST_F(DatabaseApiTest, PrintSettingsAndJobs) {
  InstallPrinter();
  struct Case {
    const char* chunk;
    const char* answer;
  };
  const Case qualities[] = {
      {"SetQuality(7) r = GetQuality()", "3"},
      {"SetQuality(1) r = GetQuality()", "1"},
      {"SetQuality(0) r = GetQuality()", "0"},
      {"SetQuality(2) r = GetQuality()", "2"},
      {"r = SetGreyscale(1) .. GetGreyscale()", "01"},
      {"r = SetGreyscale(0) .. GetGreyscale()", "00"},
  };
  for (const Case& c : qualities) EXPECT_EQ(Answer(c.chunk), c.answer) << c.chunk;

  EXPECT_EQ(Answer("r = PrintCard(100, 1)"), "0");
  // Mode 1 prints the caption and note, and mode 0 prints the chapter, subchapter, title and body.
  // Mode 2 prints both sets, 2 + 4 = 6 texts.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Heron caption", "Heron note"}));
  m_State.calls.clear();
  EXPECT_EQ(Answer("r = PrintCard(100, 0)"), "0");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Creatures", "Birds", "Heron", "Heron body"}));
  m_State.calls.clear();
  EXPECT_EQ(Answer("r = PrintCard(100, 2)"), "0");
  EXPECT_EQ(Texts().size(), 6u);
  EXPECT_EQ(Answer("r = PrintCard(110, 2)"), "-1");  // its picture cannot be read
  EXPECT_EQ(Answer("r = PrintCard(999, 0)"), "-1");
  EXPECT_EQ(Answer("r = PrintChapter(1, 0)"), "0");
  EXPECT_EQ(Answer("r = PrintChapter(9, 0)"), "-1");
  EXPECT_EQ(Answer("r = PrintDatabase(1)"), "0");
  // With the recording printer's entry set to ",,,", the database job fails and answers -1.
  m_State.entry = ",,,";
  EXPECT_EQ(Answer("r = PrintDatabase(1)"), "-1");
  EXPECT_EQ(Answer("r = DestroyPrintManager()"), "0");
  EXPECT_EQ(CCoreTestPeer::PrintManager(*m_Core), nullptr);
}

TEST_F(DatabaseApiTest, RawFunctionsLiveAsLongAsTheHost) {
  // Unregistering removes all three globals, and creating the host again brings them back.
  EXPECT_EQ(Answer("r = type(SetCurChapter) .. type(SetCurSubChapter) .. type(GetCard)"),
            "functionfunctionfunction");
  UnregisterDatabaseFunctions(L());
  EXPECT_EQ(Answer("r = type(SetCurChapter) .. type(SetCurSubChapter) .. type(GetCard)"),
            "nilnilnil");
  ASSERT_TRUE(Host().Create(nullptr));
  EXPECT_EQ(Answer("r = type(GetCard)"), "function");
}

// A script that took one away and watches its globals' writes: the host's own writes of them, as
// it closes, run no script (an error there would have nothing to catch it).
TEST_F(DatabaseApiTest, TheHostsWritesOfItsFunctionsRunNoTagMethod) {
  // GetCard is removed, and a setglobal method on nil-tagged globals raises on any write.
  // Unregistering and registering must not fire it, so no "caught" text may appear in the log.
  ASSERT_EQ(Run("GetCard = nil settagmethod(tag(nil), 'setglobal', "
                "function(n, o, v) error('caught ' .. n) end)"),
            0);
  UnregisterDatabaseFunctions(L());
  RegisterDatabaseFunctions(L());
  EXPECT_EQ(Answer("settagmethod(tag(nil), 'setglobal', nil) r = type(GetCard)"), "function");
  EXPECT_EQ(Log().find("caught"), std::string::npos) << Log();
}

// A method on the functions' "setglobal" keeps the globals in a hidden store: the host's writes
// reach it, so that the functions go when the host closes and come back when it opens, again
// with no method run.
TEST_F(DatabaseApiTest, TheHostsWritesOfItsFunctionsReachGlobalsKeptHidden) {
  // This method sits on the functions' own tag, so it would fire on any write of a function
  // global. Both of the host's writes must pass it silently.
  ASSERT_EQ(Run("settagmethod(tag(print), 'setglobal', function(n, o, v) error('caught ' .. n) "
                "end)"),
            0);
  UnregisterDatabaseFunctions(L());
  EXPECT_EQ(Answer("r = type(GetCard)"), "nil");
  RegisterDatabaseFunctions(L());
  EXPECT_EQ(Answer("r = type(GetCard)"), "function");
  EXPECT_EQ(Log().find("caught"), std::string::npos) << Log();
}

}  // namespace
