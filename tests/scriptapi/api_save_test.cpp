// The script functions of the save-game store, run from scripts through the real host over a
// real store: the saved globals and their types, saving and loading by slot, the quick save and
// load, the listing, and the answers without a store.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "platform/files/partial_file.h"
#include "support/child_processes.h"
#include "support/core_test_peer.h"
#include "support/temp_dir.h"

namespace {

using scripttest::ApiTest;

// The records of a save file without a thumbnail, as "type:name" texts in file order.
std::vector<std::string> TemporaryRecords(const std::string& file) {
  std::size_t at = 8;
  auto u32 = [&] {
    std::uint32_t value = 0;
    if (at + 4 <= file.size()) std::memcpy(&value, file.data() + at, 4);
    at += 4;
    return value;
  };
  auto text = [&] {
    const std::uint32_t length = u32();
    std::string value = at <= file.size() ? file.substr(at, length) : std::string();
    at += length;
    return value;
  };
  std::vector<std::string> records;
  if (file.compare(0, 4, "SAV\x01") != 0) return records;
  std::uint32_t count = 0;
  std::memcpy(&count, file.data() + 4, 4);
  text();  // description
  text();  // date
  for (std::uint32_t i = 0; i < count && at < file.size(); ++i) {
    const int type = static_cast<unsigned char>(file[at++]);
    records.push_back(std::to_string(type) + ":" + text());
    if (type == 1) at += 4;
    if (type == 2) text();
    if (type == 3) at += 1;
  }
  return records;
}

class SaveTest : public ApiTest {
 protected:
  std::string UserFile(const std::string& name) const {
    return testsupport::ReadFile(m_Dir / "Users/Anna" / name);
  }
  std::string TemporaryFile() const { return testsupport::ReadFile(m_Dir / "install/Save.tmp"); }
};

TEST_F(SaveTest, AddVariableSavTakesTheTypeOfTheGlobalOnce) {
  ASSERT_EQ(Run("Score = 12 Name = 'Anna' Inventory = 5 inventory = 'lower' Tbl = {} "
                "Lit = 1 < 2 Off = 1 > 2"),
            0);
  m_Interface->m_Items = {"Key"};
  const struct {
    const char* name;
    const char* result;
    const char* reason;  // the message after the name, for a refusal
  } cases[] = {
      {"Score", "0", nullptr},
      {"Name", "0", nullptr},
      {"Inventory", "0", nullptr},  // the inventory, whatever the global holds
      {"inventory", "0", nullptr},  // only the exact name is the inventory
      {"Lit", "0", nullptr},        // a comparison is a number, as 4.0 made it
      {"Tbl", "-1", "type invalide"},
      {"Off", "-1", "type invalide"},  // false was nil
      {"Unset", "-1", "type invalide"},
      {"Score", "-1", "Erreur add variable"},
      {"Inventory", "-1", "Erreur add variable"},
  };
  for (const auto& c : cases) {
    ClearLog();
    EXPECT_EQ(Answer(std::string("r = AddVariableSav('") + c.name + "')"), c.result) << c.name;
    if (c.reason != nullptr) {
      EXPECT_NE(
          Log().find(std::string(c.name) +
                     "\n\nErreur ( CScriptFunction \\ AddVariableSav ) : " + c.reason + " !\n"),
          std::string::npos)
          << Log();
    }
  }
  ClearLog();
  EXPECT_EQ(Answer("r = AddVariableSav(nil)"), "-1");
  EXPECT_NE(Log().find("Erreur ( CScriptFunction \\ AddVariableSav ) : Argument invalide !"),
            std::string::npos);

  // What a save holds: each registered global with the type it was given, in name order.
  ASSERT_EQ(Answer("r = QuickSaveSav()"), "0");
  EXPECT_EQ(TemporaryRecords(TemporaryFile()),
            (std::vector<std::string>{"4:Key", "1:Lit", "2:Name", "1:Score", "2:inventory"}));
}

TEST_F(SaveTest, QuickSaveWritesTheTemporarySaveAndQuickLoadReadsSlotZero) {
  ASSERT_EQ(Answer("Score = 1 r = UpdateTextSav('Anna') .. AddVariableSav('Score') .. "
                   "SaveGameSav(0, 'first') .. UpdateTextSav('Anna')"),
            "0000");
  EXPECT_EQ(Answer("Score = 2 r = QuickSaveSav()"), "0");
  EXPECT_NE(TemporaryFile().find("temporaire"), std::string::npos);

  EXPECT_EQ(Answer("Score = 3 r = QuickLoadSav()"), "0");
  EXPECT_EQ(Global("Score"), "1");  // slot 0, not what the quick save just wrote
  EXPECT_EQ(Answer("r = RestaureGameSav(-1)"), "0");
  EXPECT_EQ(Global("Score"), "2");  // the temporary save

  // A nil description writes the temporary save too, whatever the slot.
  EXPECT_EQ(Answer("Score = 4 r = SaveGameSav(3, nil)"), "0");
  EXPECT_FALSE(std::filesystem::exists(m_Dir / "Users/Anna/Save.003"));
  EXPECT_EQ(Answer("Score = 0 r = RestaureGameSav(-1)"), "0");
  EXPECT_EQ(Global("Score"), "4");
}

TEST_F(SaveTest, SlotsFromZeroUpNeedAListing) {
  ASSERT_EQ(Answer("Score = 7 r = UpdateTextSav('Anna') .. AddVariableSav('Score') .. "
                   "SaveGameSav(0, 'a') .. SaveGameSav(1, 'b') .. SaveGameSav(2, 'c')"),
            "00000");
  ASSERT_FALSE(UserFile("Save.002").empty());

  CCoreTestPeer::SetSaveManager(
      *m_Core, std::make_unique<CScriptSaveManager>());  // a store that has listed nothing
  EXPECT_EQ(Answer("Score = 0 r = AddVariableSav('Score') .. RestaureGameSav(2)"), "0-1");
  EXPECT_EQ(Global("Score"), "0");
  EXPECT_EQ(Answer("r = UpdateTextSav('Anna') .. RestaureGameSav(2)"), "00");
  EXPECT_EQ(Global("Score"), "7");
}

TEST_F(SaveTest, TheListingGivesTextsAndEmptySlots) {
  ASSERT_EQ(Answer("Score = 7 r = UpdateTextSav('Anna') .. AddVariableSav('Score') .. "
                   "SaveGameSav(1, 'By the lake') .. UpdateTextSav('Anna')"),
            "0000");
  const struct {
    const char* chunk;
    const char* result;
  } cases[] = {
      {"r = GetTextSav(0)", ""},  // slot 0 is listed without a file
      {"r = GetTextSav(1)", "By the lake"},
      {"r = GetTextSav(2)", "nil"},  // the size of the list
      {"r = GetTextSav(-1)", "nil"},
      {"r = IsEmptySav(0)", "1"},
      {"r = IsEmptySav(1)", "0"},
      {"r = IsEmptySav(2)", "1"},
      {"r = SelectGameSav(1) .. SelectGameSav(9)", "00"},  // its outcome does not count
      {"r = UpdateGameSav()", "0"},
      // A nil player name keeps the listing.
      {"r = UpdateTextSav(nil) .. GetTextSav(1)", "-1By the lake"},
  };
  for (const auto& c : cases) EXPECT_EQ(Answer(c.chunk), c.result) << c.chunk;
  EXPECT_TRUE(
      std::regex_match(Answer("r = GetSaveTime()"), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d)")));
}

// Selecting a listed save that cannot be read answers -1, so that a page can say so; whether
// a picture came or the slot has a file does not change the answer.
TEST_F(SaveTest, SelectGameSavTellsASaveThatCannotBeRead) {
  ASSERT_EQ(
      Answer("Score = 7 r = UpdateTextSav('Anna') .. AddVariableSav('Score') .. "
             "SaveGameSav(1, 'By the lake') .. SaveGameSav(2, 'cut') .. UpdateTextSav('Anna')"),
      "00000");
  const std::string cut = UserFile("Save.002");
  m_Dir.Write("Users/Anna/Save.002", cut.substr(0, cut.size() - 3));
  EXPECT_EQ(Answer("r = SelectGameSav(1) .. SelectGameSav(0) .. SelectGameSav(2)"), "00-1");
  EXPECT_EQ(Answer("r = RestaureGameSav(2)"), "-1");
}

// A save whose header is damaged stays in its slot as one that cannot be read, said once when
// the slot is shown; the saves after it are listed and load, and a save into a slot shown
// empty lands where no file is, never over a good save.
TEST_F(SaveTest, ADamagedSaveNeitherHidesTheSavesAfterItNorIsTakenForAnEmptySlot) {
  ASSERT_EQ(Answer("Score = 1 r = UpdateTextSav('Anna') .. AddVariableSav('Score') .. "
                   "SaveGameSav(1, 'one') .. SaveGameSav(2, 'two') .. SaveGameSav(3, 'three')"),
            "00000");
  std::string damaged = UserFile("Save.002");
  damaged.replace(0, 2, "XY");  // two bytes over its magic
  m_Dir.Write("Users/Anna/Save.002", damaged);
  const std::string three = UserFile("Save.003");
  ASSERT_EQ(Answer("r = UpdateTextSav('Anna')"), "0");

  const struct {
    const char* chunk;
    const char* result;
  } cases[] = {
      {"r = GetTextSav(1) .. GetTextSav(3)", "onethree"}, {"r = GetTextSav(2)", ""},
      {"r = IsEmptySav(2) .. SelectGameSav(2)", "0-1"},  // there, and unreadable
      {"r = IsEmptySav(3) .. SelectGameSav(3)", "00"},    {"r = IsEmptySav(4)", "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Answer(c.chunk), c.result) << c.chunk;

  // Shown once, the damaged slot is logged once, with its file and what is wrong.
  ClearLog();
  EXPECT_EQ(Answer("r = IsEmptySav(2) .. SelectGameSav(2)"), "0-1");
  const std::string file = (m_Dir.path() / "Users/Anna/Save.002").lexically_normal().string();
  EXPECT_EQ(Log(), "Erreur ( CSaveManager \\ SelectGame ) : sauvegarde " + file +
                       " illisible : ce n'est pas une sauvegarde (signature SAV absente) !\n");

  EXPECT_EQ(Answer("Score = 0 r = RestaureGameSav(3)"), "0");
  EXPECT_EQ(Global("Score"), "1");
  EXPECT_EQ(Answer("Score = 4 r = SaveGameSav(4, 'four')"), "0");
  EXPECT_EQ(UserFile("Save.003"), three);
  EXPECT_NE(UserFile("Save.004").find("four"), std::string::npos);

  // Past a gap in the run the listing stops, so a save there shows as an empty slot: a save
  // into it goes to the first number no file holds, and the file stays.
  m_Dir.Write("Users/Anna/Save.006", three);
  EXPECT_EQ(Answer("r = UpdateTextSav('Anna') .. IsEmptySav(6) .. SaveGameSav(6, 'six')"), "010");
  EXPECT_EQ(UserFile("Save.006"), three);
  EXPECT_NE(UserFile("Save.005").find("six"), std::string::npos);
  EXPECT_EQ(Answer("r = UpdateTextSav('Anna') .. GetTextSav(5) .. GetTextSav(6)"), "0sixthree");
  // The damaged save is written over only when its own slot is chosen.
  EXPECT_EQ(Answer("r = SaveGameSav(2, 'again') .. SelectGameSav(2)"), "00");
  EXPECT_EQ(Answer("r = UpdateTextSav('Anna') .. GetTextSav(2)"), "0again");
}

// Reading a saved global that is nil runs the script's getglobal tag method, and writing one that
// is nil its setglobal tag method; the method here re-initialises the game once, which clears the
// store's list of saved globals while the save or the load walks it. The save is refused and
// leaves the previous one as it was; the load stops, and what came after it in the file stays.
TEST_F(SaveTest, ATagMethodThatReInitialisesTheGameStopsTheSaveOrTheLoadThatRanIt) {
  const std::string reInitOnce =
      "Once = {} function ReInitOnce(name) if Once[1] == nil then Once[1] = 1 ReInitGame() end "
      "return 0 end ";
  const struct {
    const char* what;
    const char* call;
    const char* event;
    const char* logged;
  } cases[] = {
      {"a save into a slot", "SaveGameSav(1, 'b')", "getglobal", "ecriture de"},
      {"the quick save", "QuickSaveSav()", "getglobal", "ecriture de"},
      {"a load from a slot", "RestaureGameSav(0)", "setglobal", "chargement interrompu apres Gone"},
      {"the quick load", "RestaureGameSav(-1)", "setglobal", "chargement interrompu apres Gone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Answer("settagmethod(tag(nil), 'getglobal', nil) "
                     "settagmethod(tag(nil), 'setglobal', nil) "
                     "Gone = 1 Kept = 2 r = UpdateTextSav('Anna') .. AddVariableSav('Gone') .. "
                     "AddVariableSav('Kept') .. SaveGameSav(0, 'a') .. QuickSaveSav() .. "
                     "UpdateTextSav('Anna')"),
              "000000");
    const std::string slot0 = UserFile("Save.000");
    const std::string temporary = TemporaryFile();
    ClearLog();
    // "Gone" comes first in name order: its tag method runs before "Kept" is reached.
    EXPECT_EQ(Answer(reInitOnce + "Gone = nil Kept = 5 settagmethod(tag(nil), '" + c.event +
                     "', ReInitOnce) r = " + c.call),
              "-1");
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    EXPECT_EQ(Global("Kept"), "5");
    EXPECT_EQ(UserFile("Save.000"), slot0);
    EXPECT_EQ(TemporaryFile(), temporary);
    EXPECT_FALSE(std::filesystem::exists(m_Dir / "Users/Anna/Save.001"));
  }
  Run("settagmethod(tag(nil), 'getglobal', nil) settagmethod(tag(nil), 'setglobal', nil)");
}

// A tag method run while a save or a load walks its globals may start a save, a load or a
// re-initialisation of its own: that one runs whole, and the walk that ran it stops there with its
// line and answers failure, so that no file and no game state is two games mixed.
TEST_F(SaveTest, ASaveALoadOrAReInitialisationStartedByATagMethodStopsTheWalkThatRanIt) {
  const struct {
    const char* what;
    const char* call;
    const char* event;
    const char* logged;
  } outers[] = {
      {"a load from a slot", "RestaureGameSav(1)", "setglobal", "chargement interrompu apres Gone"},
      {"the quick load", "RestaureGameSav(-1)", "setglobal", "chargement interrompu apres Gone"},
      {"a save into a slot", "SaveGameSav(1, 'c')", "getglobal",
       "sauvegarde interrompue apres Gone"},
      {"the quick save", "QuickSaveSav()", "getglobal", "sauvegarde interrompue apres Gone"},
  };
  const struct {
    const char* what;
    const char* call;
    const char* kept;  // "Kept" afterwards: what the inner one left, never the outer's value
  } inners[] = {
      {"a re-initialisation", "ReInitGame()", "5"},
      {"a load", "RestaureGameSav(0)", "2"},
      {"a save", "SaveGameSav(2, 'inner')", "5"},
  };
  for (const auto& outer : outers) {
    for (const auto& inner : inners) {
      SCOPED_TRACE(std::string(inner.what) + " in " + outer.what);
      // Slot 0 holds Kept 2, the temporary save 3, slot 1 4.
      // An inner re-initialisation emptied the list; the others left it as it was.
      Run("Gone = 1 Kept = 2 AddVariableSav('Gone') AddVariableSav('Kept')");
      ASSERT_EQ(Answer("r = UpdateTextSav('Anna') .. SaveGameSav(0, 'a') Kept = 3 r = r .. "
                       "QuickSaveSav() Kept = 4 r = r .. SaveGameSav(1, 'b') .. "
                       "UpdateTextSav('Anna')"),
                "00000");
      const std::string files = UserFile("Save.000") + UserFile("Save.001") + TemporaryFile();
      ClearLog();
      // "Gone" comes first in name order: its tag method runs before "Kept" is reached.
      EXPECT_EQ(
          Answer(
              std::string("Once = {} function Nested(name) if Once[1] == nil then Once[1] = 1 ") +
              inner.call + " end return 0 end Gone = nil Kept = 5 settagmethod(tag(nil), '" +
              outer.event + "', Nested) r = " + outer.call),
          "-1");
      EXPECT_NE(Log().find(outer.logged), std::string::npos) << Log();
      EXPECT_EQ(Global("Kept"), inner.kept);
      EXPECT_EQ(UserFile("Save.000") + UserFile("Save.001") + TemporaryFile(), files);
      std::filesystem::remove(m_Dir / "Users/Anna/Save.002");
      Run("settagmethod(tag(nil), 'getglobal', nil) settagmethod(tag(nil), 'setglobal', nil)");
    }
  }
}

// Slot 0 holds A, B, C = 1, 1, 1 and slot 1 2, 2, 2; B is nil when slot 1 loads, and its
// setglobal method loads slot 0: the load of slot 1 answers failure and leaves slot 0's game,
// never a success with C of slot 1 over slot 0's A and B.
TEST_F(SaveTest, ALoadInsideALoadNeverAnswersSuccessWithTwoGamesMixed) {
  ASSERT_EQ(Answer("A = 1 B = 1 C = 1 r = UpdateTextSav('Anna') .. AddVariableSav('A') .. "
                   "AddVariableSav('B') .. AddVariableSav('C') .. SaveGameSav(0, 'ones') "
                   "A = 2 B = 2 C = 2 r = r .. SaveGameSav(1, 'twos') .. UpdateTextSav('Anna')"),
            "0000000");
  ClearLog();
  EXPECT_EQ(Answer("Once = {} function LoadOnes(name, old, new) if Once[1] == nil then Once[1] = 1 "
                   "RestaureGameSav(0) end end B = nil "
                   "settagmethod(tag(nil), 'setglobal', LoadOnes) r = RestaureGameSav(1)"),
            "-1");
  Run("settagmethod(tag(nil), 'setglobal', nil)");
  EXPECT_NE(Log().find("chargement interrompu apres B"), std::string::npos) << Log();
  // Slot 0's A and C, loaded whole inside (the method took B's assignments, as 4.0's does).
  EXPECT_EQ(Global("A") + Global("C"), "11");
}

// Games side by side saving one player's slot at once: every save answers true, and the slot
// then holds one whole save of one of them, with no partial file left beside it.
TEST_F(SaveTest, ManyGamesSavingOneSlotLeaveOneWholeSave) {
  ASSERT_EQ(Answer("Score = 0 r = UpdateTextSav('Anna') .. AddVariableSav('Score') .. "
                   "SaveGameSav(0, 'a') .. SaveGameSav(1, 'b') .. UpdateTextSav('Anna')"),
            "00000");
  constexpr int kGames = 6;
  EXPECT_TRUE(testsupport::RunInChildren(kGames, [&](int game) {
    for (int round = 0; round < 4; ++round) {
      const std::string score = std::to_string(100 + game);
      if (Run("Score = " + score + " r = SaveGameSav(1, 'game " + score + "')") != 0 ||
          Global("r") != "0") {
        return false;
      }
    }
    return true;
  }));
  EXPECT_EQ(Answer("Score = 0 r = UpdateTextSav('Anna') .. RestaureGameSav(1)"), "00");
  const int score = std::stoi(Global("Score"));
  EXPECT_TRUE(score >= 100 && score < 100 + kGames) << score;
  EXPECT_EQ(Answer("r = GetTextSav(1)"), "game " + std::to_string(score));
  EXPECT_EQ(testsupport::FolderNames(m_Dir / "Users/Anna"),
            (std::vector<std::string>{"Save.000", "Save.001"}));
}

// A save clears the partial files that writers cut off left in the player's folder (a dead
// writer's, and one of the fixed name earlier saves used), never one that a game still writes.
TEST_F(SaveTest, ASaveClearsThePartialSavesNoGameStillWrites) {
  ASSERT_EQ(Answer("Score = 3 r = UpdateTextSav('Anna') .. AddVariableSav('Score') .. "
                   "SaveGameSav(0, 'a')"),
            "000");
  m_Dir.Write("Users/Anna/Save.001.new", "cut off");
  m_Dir.Write("Users/Anna/Save.001.1f-2a.new", "cut off");
  platform::PartialFile writing;
  ASSERT_TRUE(writing.Create(m_Dir / "Users/Anna/Save.002", ".new"));
  EXPECT_EQ(Answer("r = SaveGameSav(0, 'again')"), "0");
  EXPECT_EQ(testsupport::FolderNames(m_Dir / "Users/Anna"),
            (std::vector<std::string>{"Save.000", writing.Path().filename().string()}));
}

TEST_F(SaveTest, WithoutAStoreEveryFunctionRefuses) {
  CCoreTestPeer::SetSaveManager(*m_Core, nullptr);
  const struct {
    const char* call;
    const char* result;
  } cases[] = {
      {"AddVariableSav('Score')", "-1"}, {"SaveGameSav(0, 'd')", "-1"},
      {"QuickSaveSav()", "-1"},          {"RestaureGameSav(0)", "-1"},
      {"QuickLoadSav()", "-1"},          {"SelectGameSav(0)", "-1"},
      {"IsEmptySav(0)", "-1"},           {"UpdateTextSav('Anna')", "-1"},
      {"GetTextSav(0)", "nil"},          {"GetSaveTime()", "nil"},
      {"UpdateGameSav()", "-1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Answer(std::string("r = ") + c.call), c.result) << c.call;
  }
  EXPECT_NE(Log().find("Score\n\nErreur ( CScriptFunction \\ AddVariableSav ) : pointeur de "
                       "sauvegarde invalide !\n"),
            std::string::npos)
      << Log();
  EXPECT_FALSE(std::filesystem::exists(m_Dir / "install/Save.tmp"));
}

}  // namespace
