// The text bank read through the file manager.
#include "core/string_manager.h"

#include <string>
#include <utility>
#include <vector>

#include "file_manager_fixture.h"
#include "framework/log.h"
#include "support/debug_capture.h"
#include "tools/text_bank_writer.h"

namespace {

using filetest::GameFolderTest;

constexpr const char* kBank = "Txt\\qzr_new.bin";

class StringManagerTest : public GameFolderTest {
 protected:
  void SetUp() override {
    Prepare(true);
    ASSERT_TRUE(m_Files.Init(nullptr));
  }
  void WriteBank(const std::string& bytes) { Write("LOC\\FR\\CMN\\TXT\\QZR_NEW.BIN", bytes); }
  void WriteBank(const CTextBankWriter& writer) { WriteBank(writer.Build()); }
  bool Load() { return m_Bank.Load(m_Files, kBank); }
  // Text and sound file of an id; the outputs keep "<absent>" when the bank lacks it.
  std::pair<std::string, std::string> Texts(std::uint32_t id) const {
    std::pair<std::string, std::string> both{"<absent>", "<absent>"};
    m_Bank.GetTexts(id, both.first, both.second);
    return both;
  }
  using Pair = std::pair<std::string, std::string>;

  CStringManager m_Bank;
};

TEST_F(StringManagerTest, TextsAndSoundFilesById) {
  CTextBankWriter writer(0xfeedbeef);
  writer.Add(511, "Title\r\nline two");
  writer.Add(1200, "Who goes there?", "voice\\dlg_1200.wav");
  writer.Add(7, "seven");
  writer.Add(0xffffffffu, "last id");
  writer.Add(0, "never shown");
  WriteBank(writer);
  ASSERT_TRUE(Load());

  EXPECT_EQ(m_Bank.GetHeaderValue(), 0xfeedbeefu);
  EXPECT_EQ(m_Bank.GetText(511), "Title\r\nline two");
  EXPECT_EQ(m_Bank.GetText(7), "seven");
  EXPECT_EQ(m_Bank.GetText(0xffffffffu), "last id");
  EXPECT_EQ(m_Bank.GetText(0), "");  // id 0 is no text, even when stored
  EXPECT_EQ(m_Bank.GetText(8), "");

  EXPECT_EQ(Texts(8), Pair("<absent>", "<absent>"));
  EXPECT_EQ(Texts(1200), Pair("Who goes there?", "voice\\dlg_1200.wav"));

  m_Bank.Clear();
  EXPECT_EQ(m_Bank.GetText(511), "");
}

TEST_F(StringManagerTest, ALaterEntryOfTheSameIdWins) {
  CTextBankWriter writer;
  writer.Add(5, "first", "a.wav");
  writer.Add(6, "six");
  writer.Add(5, "second, longer", "bb.wav");
  WriteBank(writer);
  ASSERT_TRUE(Load());
  EXPECT_EQ(Texts(5), Pair("second, longer", "bb.wav"));
  EXPECT_EQ(m_Bank.GetText(6), "six");
}

// Each string is exactly its stored bytes: an empty or unterminated one takes nothing from the
// string read before it.
TEST_F(StringManagerTest, StringsAreExactlyTheirStoredBytes) {
  CTextBankWriter writer;
  writer.Add({1, "a-long-sound-name.wav", "A long first text", 0, true});
  writer.Add({2, "", "", 0, false});
  writer.Add({3, "s", "short", 0, false});
  writer.Add({4, std::string("cut\0here", 8), std::string("zero\0inside", 11), 0, true});
  const std::string big(70000, 'x');
  writer.Add({5, "", big, 0, true});
  WriteBank(writer);
  ASSERT_TRUE(Load());
  EXPECT_EQ(Texts(2), Pair("", ""));
  EXPECT_EQ(Texts(3), Pair("short", "s"));
  EXPECT_EQ(Texts(4), Pair("zero", "cut"));
  EXPECT_EQ(m_Bank.GetText(5), big);
}

// Only a missing file or a wrong magic refuses a bank. A bank cut short (or whose lengths run
// past its end) keeps every record whose two strings it holds whole, in id order, and says where
// it stops: one cut record costs its own text and those after it, never the whole game's texts.
TEST_F(StringManagerTest, ACutBankKeepsItsWholeRecordsAndSaysSo) {
  CTextBankWriter other(0x0badf00d);
  other.Add(1, "replaced");
  other.Add(2, "two", "two.wav");
  const std::string valid = other.Build();
  auto withU32 = [&](std::size_t at, std::uint32_t value) {
    std::string bytes = valid;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  constexpr const char* kRefused = nullptr;
  constexpr const char* kHeaderLine = "tronque dans son en-tete, aucun texte lu.";
  struct Case {
    const char* name;
    std::string bytes;
    const char* line;  // kRefused: Load answers false and writes no line
    const char* text1;
    const char* text2;
  };
  const std::vector<Case> cases = {
      {"magic prefix with a wrong byte", "STRv03", kRefused, "kept", ""},
      {"last digit of the magic", "STRv02.00.01" + valid.substr(12), kRefused, "kept", ""},
      {"case of the magic", "strv02.00.00" + valid.substr(12), kRefused, "kept", ""},
      {"header value cut", valid.substr(0, 14), kHeaderLine, "kept", ""},
      {"no entry count", valid.substr(0, 18), kHeaderLine, "kept", ""},
      {"entry table cut", valid.substr(0, 20 + 16 + 8), "tronque, textes lus : 0 sur 2 ;", "kept",
       ""},
      {"count beyond the file", withU32(16, 0x10000000), "tronque, textes lus : 0 sur 268435456 ;",
       "kept", ""},
      {"strings cut", valid.substr(0, valid.size() - 1), "tronque, textes lus : 1 sur 2 ;",
       "replaced", ""},
      {"text length beyond the file", withU32(20 + 8, 0xfffffff0),
       "tronque, textes lus : 0 sur 2 ;", "kept", ""},
      {"lengths that wrap around", withU32(20 + 4, 0xffffffff), "tronque, textes lus : 0 sur 2 ;",
       "kept", ""},
  };
  SetLogSwitch(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_Bank.Clear();
    CTextBankWriter good;
    good.Add(1, "kept");
    WriteBank(good);
    ASSERT_TRUE(Load());
    testsupport::DebugCapture log;
    WriteBank(c.bytes);
    EXPECT_EQ(Load(), c.line != kRefused);
    EXPECT_EQ(m_Bank.GetText(1), c.text1);
    EXPECT_EQ(m_Bank.GetText(2), c.text2);
    EXPECT_EQ(Texts(2).first, *c.text2 != '\0' ? c.text2 : "<absent>");
    if (c.line == kRefused) {
      EXPECT_EQ(log.text(), "");
    } else {
      EXPECT_NE(log.text().find(std::string("Attention( CStringManager \\ Load ) : fichier "
                                            "Txt\\qzr_new.bin ") +
                                c.line),
                std::string::npos)
          << log.text();
    }
  }
  SetLogSwitch(false);
  WriteBank(valid);
  ASSERT_TRUE(Load());
  EXPECT_EQ(m_Bank.GetText(1), "replaced");
  EXPECT_EQ(Texts(2), Pair("two", "two.wav"));
}

TEST_F(StringManagerTest, AFileEndingInsideItsHeaderIsAnEmptyBank) {
  CTextBankWriter good;
  good.Add(1, "kept");
  WriteBank(good);
  ASSERT_TRUE(Load());
  const std::string header = good.Build().substr(0, 16);

  SetLogSwitch(true);
  // Up to the end of a field, the bytes it has being the magic's as far as they go.
  for (const std::string& bytes : {std::string(), std::string("S"), std::string("STRv02.00.0"),
                                   header.substr(0, 12), header}) {
    SCOPED_TRACE("\"" + bytes + "\"");
    testsupport::DebugCapture log;
    WriteBank(bytes);
    EXPECT_TRUE(Load());
    EXPECT_EQ(m_Bank.GetText(1), "kept");  // nothing added, nothing removed
    EXPECT_NE(log.text().find("Attention( CStringManager \\ Load ) : fichier Txt\\qzr_new.bin "
                              "tronque dans son en-tete, aucun texte lu."),
              std::string::npos)
        << log.text();
  }
  SetLogSwitch(false);
}

// A whole header that counts no entry: the game would start with every caption blank.
TEST_F(StringManagerTest, ABankWithoutEntriesIsLogged) {
  SetLogSwitch(true);
  testsupport::DebugCapture log;
  WriteBank(CTextBankWriter());
  EXPECT_TRUE(Load());
  EXPECT_NE(log.text().find("Attention( CStringManager \\ Load ) : fichier Txt\\qzr_new.bin "
                            "vide, aucun texte lu."),
            std::string::npos)
      << log.text();
  log.clear();
  CTextBankWriter one;
  one.Add(1, "one");
  WriteBank(one);
  EXPECT_TRUE(Load());
  EXPECT_EQ(log.text(), "");
  SetLogSwitch(false);
}

TEST_F(StringManagerTest, LoadingAgainAddsAndOverwrites) {
  CTextBankWriter first;
  first.Add(1, "one");
  first.Add(2, "two");
  WriteBank(first);
  ASSERT_TRUE(Load());
  CTextBankWriter second;
  second.Add(2, "TWO");
  second.Add(3, "three");
  WriteBank(second);
  ASSERT_TRUE(Load());
  EXPECT_EQ(m_Bank.GetText(1), "one");
  EXPECT_EQ(m_Bank.GetText(2), "TWO");
  EXPECT_EQ(m_Bank.GetText(3), "three");

  CTextBankWriter none;
  WriteBank(none);
  EXPECT_TRUE(Load());  // a bank without entries is a bank
  EXPECT_EQ(m_Bank.GetText(1), "one");
}

TEST_F(StringManagerTest, MissingNamesAndFiles) {
  EXPECT_FALSE(m_Bank.Load(m_Files, nullptr));
  EXPECT_FALSE(m_Bank.Load(m_Files, ""));
  EXPECT_FALSE(Load());  // no bank on disk
}

// A bank named alone loads through the engine's file manager, here in development mode.
class EngineBankTest : public StringManagerTest {};

TEST_F(EngineBankTest, LoadsThroughTheEnginesFileManager) {
  m_Engine->m_Files.SetRoot(Root().c_str());
  ASSERT_TRUE(m_Engine->m_Files.Init(nullptr));
  CTextBankWriter writer;
  writer.Add(42, "answer");
  WriteBank(writer);
  ASSERT_TRUE(m_Bank.Load(kBank));
  EXPECT_EQ(m_Bank.GetText(42), "answer");
}

}  // namespace
