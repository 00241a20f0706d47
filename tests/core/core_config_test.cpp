#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "engine/core.h"
#include "framework/config_number.h"
#include "framework/log.h"
#include "platform/files/count_rule.h"
#include "platform/files/file_lock.h"
#include "platform/files/profile.h"
#include "platform/system/debug_output.h"
#include "startup_fixture.h"
#include "support/child_processes.h"
#include "support/core_test_peer.h"
#include "support/debug_capture.h"
#include "support/temp_dir.h"

namespace {

using testsupport::ReadFile;

class CoreConfigTest : public testing::Test {
 protected:
  void TearDown() override { CCore::SetInstance(nullptr); }

  std::filesystem::path Config(const std::string& contents) {
    return m_Dir.Write("config.ini", contents);
  }
  // Runs `writes` while another game holds the file's lock, each write waiting 50 ms for it.
  template <class Writes>
  static void WhileAnotherGameHoldsTheLock(const std::filesystem::path& path, Writes writes) {
    std::filesystem::path lockPath = path;
    lockPath += ".lock";
    platform::FileLock otherGame;
    ASSERT_TRUE(otherGame.Take(lockPath));
    platform::SetLockWaitBound(std::chrono::milliseconds(50));
    writes();
    platform::SetLockWaitBound(std::chrono::milliseconds(kCeilingLockWaitMilliseconds));
  }

  testsupport::TempDir m_Dir;
};

TEST(ConfigNumberTest, ReadsLikeTheRuntimeConversion) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  const Case cases[] = {
      {"", 0},
      {"4", 4},
      {"-1", -1},
      {"+3", 3},
      {"  12ab", 12},
      {"\t5", 5},
      {"x2", 0},
      {"- 1", 0},
      {"007", 7},
      {"2147483647", INT_MAX},
      {"99999999999", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-99999999999", INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(ConfigNumber(c.text), c.value) << '"' << c.text << '"';
}

// The exact switches and the number switches part on every text but "1" and the zeros.
TEST(ConfigNumberTest, AnExactSwitchTakesOnlyTheTextOne) {
  struct Case {
    const char* text;
    bool exact;
    bool number;
  };
  const Case cases[] = {
      {"1", true, true},     {"0", false, false}, {"", false, false}, {" 1", false, true},
      {"1 ", false, true},   {"01", false, true}, {"2", false, true}, {"1a", false, true},
      {"one", false, false}, {"-1", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConfigSwitchIsOne(c.text), c.exact) << '"' << c.text << '"';
    EXPECT_EQ(ConfigNumber(c.text) != 0, c.number) << '"' << c.text << '"';
  }
}

TEST_F(CoreConfigTest, ConstructorReadsItsOptions) {
  struct Case {
    const char* name;
    std::string file;
    bool devMode;
    bool debugger;
    bool fullScreen;
    std::string installPath;
  };
  const std::string here = std::filesystem::current_path().string();
  const Case cases[] = {
      {"no options", "", false, false, false, ""},
      {"install path outside development mode", "[INSTALL]\nPATH=/opt/game\n[OPTION]\nDEVMODE=0\n",
       false, false, false, "/opt/game"},
      {"development mode uses the current folder",
       "[INSTALL]\nPATH=/opt/game\n[option]\ndevmode=1\n", true, false, false, here},
      {"development mode only for exactly 1", "[OPTION]\nDEVMODE=1a\n", false, false, false, ""},
      {"quoted blanks are part of the value", "[OPTION]\nDEVMODE=\" 1\"\n", false, false, false,
       ""},
      {"numbers: 2 is on", "[OPTION]\nDEBUGGER=2\nbFullScreen=2\n", false, true, true, ""},
      {"numbers: digits before text count", "[OPTION]\nDEBUGGER=1st\nbFullScreen=3x\n", false, true,
       true, ""},
      {"numbers: text first is off", "[OPTION]\nDEBUGGER=on\nbFullScreen=yes\n", false, false,
       false, ""},
      {"numbers: zero is off", "[OPTION]\nDEBUGGER=0\nbFullScreen=00\n", false, false, false, ""},
  };
  for (const Case& c : cases) {
    const CCore core(Config(c.file));
    EXPECT_EQ(CCoreTestPeer::DevMode(core), c.devMode) << c.name;
    EXPECT_EQ(core.ScriptDebugger(), c.debugger) << c.name;
    EXPECT_EQ(core.Display().m_FullScreen, c.fullScreen) << c.name;
    EXPECT_EQ(core.InstallPath(), c.installPath) << c.name;
  }
}

TEST_F(CoreConfigTest, MissingFileGivesDefaults) {
  const CCore core(m_Dir / "absent.ini");
  EXPECT_FALSE(CCoreTestPeer::DevMode(core));
  EXPECT_FALSE(core.ScriptDebugger());
  EXPECT_FALSE(core.Display().m_FullScreen);
  EXPECT_FALSE(core.LogSwitch());
  EXPECT_FALSE(std::filesystem::exists(m_Dir / "absent.ini"));  // reading creates nothing
}

TEST_F(CoreConfigTest, OptionStoreReadsWhatIsThere) {
  CCore core(Config("[OPTION]\nLOC=FR\nBLUR=\n[INSTALL]\nLANGUAGE=UK\n"));
  struct Case {
    const char* section;
    const char* key;
    bool found;
    const char* value;
  };
  const Case cases[] = {
      {"OPTION", "loc", true, "FR"},
      {"OPTION", "BLUR", false, ""},  // present but empty reads like missing
      {"OPTION", "nVolume", false, ""},
      {"Install", "Language", true, "UK"},
      {"OPTION", "LANGUAGE", false, ""},
  };
  for (const Case& c : cases) {
    std::string text = "stale";
    EXPECT_EQ(core.GetConfigString(c.section, c.key, text), c.found) << c.key;
    EXPECT_EQ(text, c.value) << c.key;
  }
  std::string text = "stale";
  EXPECT_TRUE(core.GetOption("LOC", text));
  EXPECT_EQ(text, "FR");
}

TEST_F(CoreConfigTest, OptionStoreWritesBeforeCreation) {
  const auto path = Config("; edited by hand\n[INSTALL]\nPATH=/opt/game\n");
  CCore core(path);
  EXPECT_TRUE(core.SetOption("nVolume", "80"));
  EXPECT_TRUE(core.SetOption("NVOLUME", "75"));
  EXPECT_TRUE(core.SetConfigString("install", "LANGUAGE", "FR"));
  EXPECT_EQ(ReadFile(path),
            "; edited by hand\n[INSTALL]\nPATH=/opt/game\nLANGUAGE=FR\n[OPTION]\nnVolume=75\n");

  std::string text;
  EXPECT_TRUE(core.GetOption("nvolume", text));
  EXPECT_EQ(text, "75");
}

TEST_F(CoreConfigTest, LongValuesAreReadAsTheirFirst259Characters) {
  CCore core(Config("[OPTION]\nName=" + std::string(300, 'n') + "\n"));
  std::string text;
  EXPECT_TRUE(core.GetOption("Name", text));
  EXPECT_EQ(text, std::string(259, 'n'));
}

TEST_F(CoreConfigTest, FailedWritesAnswerFalseAndAreLogged) {
  CCore elsewhere(m_Dir / "missing-folder" / "config.ini");
  EXPECT_FALSE(elsewhere.SetOption("Name", "new"));

  const auto path = Config("[OPTION]\nLOG=1\nName=old\n");
  CCore* core = new CCore(path);
  CCore::SetInstance(core);
  core->ApplyLogOption();
  ResetLog();
  testsupport::DebugCapture debugger;

  EXPECT_FALSE(core->SetOption("Name", "new\n[INSTALL]\nPATH=/tmp"));
  EXPECT_NE(
      debugger.text().find("Erreur( CCore \\ SetConfigString ) : Erreur ecriture [OPTION] Name"),
      std::string::npos);
  EXPECT_EQ(ReadFile(path), "[OPTION]\nLOG=1\nName=old\n");
  // Every key not written is named, each once in a run, not at every write of it.
  EXPECT_FALSE(core->SetOption("name", "again\n"));
  EXPECT_FALSE(core->SetOption("Other", "new\nline"));
  const std::string said = "Erreur( CCore \\ SetConfigString ) : Erreur ecriture";
  const std::string text = debugger.text();
  ASSERT_EQ(debugger.lines().size(), 2u) << text;
  EXPECT_NE(debugger.lines()[0].find("[OPTION] Name dans"), std::string::npos) << text;
  EXPECT_NE(debugger.lines()[1].find("[OPTION] Other dans"), std::string::npos) << text;
}

// The log's lines reach the standard error only where a debugger listens: in development mode
// or with the script debugger. Elsewhere the terminal is the player's, and the start-up's own
// messages stay seen there.
TEST_F(CoreConfigTest, LogLinesReachTheTerminalOnlyWhereADebuggerListens) {
  const struct {
    const char* options;
    bool heard;
  } cases[] = {
      {"", false},
      {"DEVMODE=0\nDEBUGGER=0\n", false},
      {"DEVMODE=1\n", true},
      {"DEBUGGER=1\n", true},
      {"DEVMODE=1\nDEBUGGER=2\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    CCore* core = new CCore(Config(std::string("[OPTION]\nLOG=1\n") + c.options));
    CCore::SetInstance(core);
    core->ApplyLogOption();
    testing::internal::CaptureStderr();
    WriteLog("Erreur( Test ) : a line of the log !\n");
    const std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_EQ(terminal.find("a line of the log") != std::string::npos, c.heard) << terminal;
    // The debugger output itself still hears every line, where one listens in.
    testsupport::DebugCapture debugger;
    WriteLog("Erreur( Test ) : a second line !\n");
    EXPECT_EQ(debugger.text(), "Erreur( Test ) : a second line !\n");
    CCore::SetInstance(nullptr);
  }
  platform::SetDebuggerListens(true);
}

// A refused write says why in its line, in the line's own language: the file past its ceiling,
// its lock held by another game past the wait, a value the file could not give back as it was set
// (a line break, blanks around it, enclosing quotes, more than 259 characters), or a file that
// cannot be written at all.
TEST_F(CoreConfigTest, ARefusedWriteSaysWhyInOneLanguage) {
  const std::string head = "[OPTION]\nLOG=1\nPad=";
  const std::string full = head + std::string(kCeilingProfileBytes - head.size() - 1, 'p') + "\n";
  std::filesystem::path lockPath = m_Dir / "config.ini.lock";
  const struct {
    const char* what;
    std::optional<std::string> file;  // none: its folder is gone
    bool holdLock;
    std::string value;
    std::string why;
  } cases[] = {
      {"past the ceiling", full, false, "new",
       "le fichier depasse son plafond de " + std::to_string(kCeilingProfileBytes) +
           " octets, ou l'ecriture le lui ferait depasser"},
      {"held by another game", "[OPTION]\nLOG=1\n", true, "new",
       "un autre jeu a tenu le fichier au-dela de l'attente"},
      {"not to be read back", "[OPTION]\nLOG=1\n", false, "new\nline",
       "la valeur ne se relirait pas telle qu'ecrite"},
      {"in quotes", "[OPTION]\nLOG=1\n", false, "\"new\"",
       "la valeur ne se relirait pas telle qu'ecrite"},
      {"with a blank after", "[OPTION]\nLOG=1\n", false, "new ",
       "la valeur ne se relirait pas telle qu'ecrite"},
      {"longer than the buffer", "[OPTION]\nLOG=1\n", false, std::string(260, 'n'),
       "la valeur ne se relirait pas telle qu'ecrite"},
      {"in a folder that is gone", std::nullopt, false, "new",
       "le fichier ne peut etre ni lu ni remplace"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = c.file ? Config(*c.file) : m_Dir / "gone" / "config.ini";
    CCore* core = new CCore(path);
    CCore::SetInstance(core);
    core->SetLogSwitch(true);
    ResetLog();
    platform::FileLock otherGame;
    if (c.holdLock) {
      ASSERT_TRUE(otherGame.Take(lockPath));
      platform::SetLockWaitBound(std::chrono::milliseconds(50));
    }
    testsupport::DebugCapture debugger;
    EXPECT_FALSE(core->SetOption("nVolume", c.value));
    platform::SetLockWaitBound(std::chrono::milliseconds(kCeilingLockWaitMilliseconds));
    otherGame.Release();
    ASSERT_EQ(debugger.lines().size(), 1u) << debugger.text();
    EXPECT_EQ(debugger.lines()[0],
              "Erreur( CCore \\ SetConfigString ) : Erreur ecriture [OPTION] nVolume dans " +
                  path.string() + " : " + c.why +
                  "; le jeu garde la nouvelle valeur jusqu'a sa fin !\n");
    if (c.file) {
      EXPECT_TRUE(ReadFile(path) == *c.file);
    }
    // The run goes on with the value as it was set, in the callers' buffer of 259 characters.
    std::string text;
    EXPECT_TRUE(core->GetOption("nVolume", text));
    EXPECT_EQ(text, c.value.substr(0, 259));
    CCore::SetInstance(nullptr);
  }
}

// The file keeps its old value, but the game goes on with the new one: the option store answers
// it for the rest of the run, as the options page and the subtitles read it, until a write of the
// key takes.
TEST_F(CoreConfigTest, AValueTheFileRefusedHoldsForTheRun) {
  const auto path = Config("[OPTION]\nnVolume=30\nbSubtitles=0\n");
  CCore core(path);
  WhileAnotherGameHoldsTheLock(path, [&] {
    EXPECT_FALSE(core.SetOption("nVolume", "80"));
    EXPECT_FALSE(core.SetOption("NVOLUME ", "85"));  // the same key, as the file matches names
  });
  std::string text;
  EXPECT_TRUE(core.GetOption("nvolume", text));
  EXPECT_EQ(text, "85");
  EXPECT_TRUE(core.GetOption("bSubtitles", text));
  EXPECT_EQ(text, "0");
  EXPECT_EQ(ReadFile(path), "[OPTION]\nnVolume=30\nbSubtitles=0\n");

  // Once the lock is let go, the next write takes, and the file answers again.
  EXPECT_TRUE(core.SetOption("nVolume", "40"));
  EXPECT_TRUE(core.GetOption("nVolume", text));
  EXPECT_EQ(text, "40");
  EXPECT_EQ(platform::GetProfileString("OPTION", "nVolume", "", path), "40");
  // A value the file holds already ends the refused one too, without a write.
  WhileAnotherGameHoldsTheLock(path, [&] {
    EXPECT_FALSE(core.SetOption("bSubtitles", "1"));
    EXPECT_TRUE(core.SetOption("bSubtitles", "0"));
  });
  EXPECT_TRUE(core.GetOption("bSubtitles", text));
  EXPECT_EQ(text, "0");
}

// A value the file refused is written with the next write the file takes, so that the next start
// has what this run ran on; one no file can hold stays the run's alone.
TEST_F(CoreConfigTest, AValueTheFileRefusedIsWrittenOnceTheFileTakesWritesAgain) {
  const auto path = Config("[OPTION]\nnVolume=30\nbSubtitles=0\n");
  CCore core(path);
  WhileAnotherGameHoldsTheLock(path, [&] {
    EXPECT_FALSE(core.SetOption("nVolume", "80"));
    EXPECT_FALSE(core.SetOption("Music", "7"));
  });
  EXPECT_FALSE(core.SetOption("Name", " padded "));  // would not read back
  EXPECT_EQ(ReadFile(path), "[OPTION]\nnVolume=30\nbSubtitles=0\n");
  // The options page writes only the key it changed.
  EXPECT_TRUE(core.SetOption("bSubtitles", "1"));
  EXPECT_EQ(platform::GetProfileString("OPTION", "nVolume", "", path), "80");
  EXPECT_EQ(platform::GetProfileString("OPTION", "Music", "", path), "7");
  EXPECT_EQ(platform::GetProfileString("OPTION", "bSubtitles", "", path), "1");
  EXPECT_EQ(platform::GetProfileString("OPTION", "Name", "", path), "");
  std::string text;
  EXPECT_TRUE(core.GetOption("Name", text));
  EXPECT_EQ(text, " padded ");
}

// A configuration file beyond the ceiling gives the options of its first bytes, up to their last
// whole line, and is said in one line at the start, on the debugger output since the log's switch
// is one of those options, with what a player can act on: the file, its size and the ceiling.
// Writes to it answer false and leave it as it was.
TEST_F(CoreConfigTest, AFileBeyondTheCeilingGivesItsFirstOptionsAndIsSaidOnce) {
  const auto path = Config("[OPTION]\nDEVMODE=1\nDEBUGGER=1\nbFullScreen=1\nLOG=1\n");
  const std::uint64_t size = std::uint64_t{1} << 40;  // sparse: the bytes after the keys are zeros
  std::filesystem::resize_file(path, size);
  testsupport::DebugCapture debugger;
  CCore core(path);
  EXPECT_TRUE(CCoreTestPeer::DevMode(core));
  EXPECT_TRUE(core.ScriptDebugger());
  EXPECT_TRUE(core.Display().m_FullScreen);
  std::string text;
  EXPECT_TRUE(core.GetOption("LOG", text));
  EXPECT_EQ(text, "1");
  ASSERT_EQ(debugger.lines().size(), 1u) << debugger.text();
  const std::string& why = debugger.lines()[0];
  for (const std::string& part :
       {path.string() + " is " + std::to_string(size) + " bytes",
        "only its first " + std::to_string(kCeilingProfileBytes) + " bytes are read",
        std::string("nothing is written"), std::string("smaller")}) {
    EXPECT_NE(why.find(part), std::string::npos) << part << " in " << why;
  }
  EXPECT_FALSE(core.SetOption("LOG", "0"));
  EXPECT_EQ(std::filesystem::file_size(path), size);
}

// A file that cannot be read for another reason than its size is said in the one line.
TEST_F(CoreConfigTest, AFileThatCannotBeOpenedIsSaidInOneLine) {
  std::filesystem::create_directory(m_Dir / "config.ini");
  testsupport::DebugCapture debugger;
  CCore core(m_Dir / "config.ini");
  EXPECT_EQ(debugger.lines().size(), 1u) << debugger.text();
}

// A write that would take the file past the ceiling is refused as any write the file does not
// take: false, the one line, and the file as it was, so that the next start still reads it.
TEST_F(CoreConfigTest, AWriteThatWouldPassTheCeilingIsRefusedAndSaid) {
  const std::string head = "[OPTION]\nLOG=1\nPad=";
  const std::string text = head + std::string(kCeilingProfileBytes - head.size() - 1, 'p') + "\n";
  const auto path = Config(text);
  CCore* core = new CCore(path);
  CCore::SetInstance(core);
  core->ApplyLogOption();
  ResetLog();
  testsupport::DebugCapture debugger;
  EXPECT_FALSE(core->SetOption("Name", "new"));
  EXPECT_NE(
      debugger.text().find("Erreur( CCore \\ SetConfigString ) : Erreur ecriture [OPTION] Name"),
      std::string::npos)
      << debugger.text();
  EXPECT_TRUE(ReadFile(path) == text);
  std::string log;
  EXPECT_TRUE(core->GetOption("LOG", log));
  EXPECT_EQ(log, "1");
}

// A value the file holds already is not written again: a read-only install is left alone at
// every start.
TEST_F(CoreConfigTest, AValueTheFileHoldsIsNotWrittenAgain) {
  const auto path = Config("[OPTION]\nbUse32BitsScreen=1\n");
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  std::filesystem::last_write_time(path, old);
  CCore core(path);
  EXPECT_TRUE(core.SetOption("bUse32BitsScreen", "1"));
  EXPECT_EQ(std::filesystem::last_write_time(path), old);
  EXPECT_TRUE(core.SetOption("bUse32BitsScreen", "0"));
  EXPECT_EQ(ReadFile(path), "[OPTION]\nbUse32BitsScreen=0\n");
}

}  // namespace

namespace startuptest {
namespace {

// A value the file refused (another game, a process of its own, holding its lock past the wait;
// the file past its ceiling) is written once the cause is gone, though the game sets no option
// again: at the next frame a second or more after the last look, and at the game's end. While the
// cause stays, a frame leaves the file as it is. Every other key keeps its value.
class RefusedValueTest : public CoreTest {};

TEST_F(RefusedValueTest, IsWrittenOnceTheCauseIsGoneThoughNothingElseIsSet) {
  const std::filesystem::path lockPath = m_Dir / "config.ini.lock";
  testsupport::SteppedChild otherGame;
  const struct {
    const char* what;
    std::function<bool()> refuse;
    std::function<bool()> mend;
  } causes[] = {
      {"another game holds the lock",
       [&] {
         platform::SetLockWaitBound(std::chrono::milliseconds(50));
         return otherGame.Start(
             [&] {
               static platform::FileLock held;
               held.Take(lockPath);
             },
             [] {});
       },
       [&] {
         platform::SetLockWaitBound(std::chrono::milliseconds(kCeilingLockWaitMilliseconds));
         return otherGame.End();
       }},
      {"the file is past its ceiling",
       [&] {
         std::ofstream(ConfigPath(), std::ios::app)
             << ";" << std::string(kCeilingProfileBytes, 'x') << "\n";
         return true;
       },
       [&] {
         const std::string text = testsupport::ReadFile(ConfigPath());
         std::filesystem::resize_file(ConfigPath(), text.find(";xxx"));
         return true;
       }},
  };
  const struct {
    const char* what;
    std::function<void(TestCore&)> come;
  } moments[] = {
      {"the next frame a second on",
       [&](TestCore&) {
         m_Services.m_Now += 1.0;
         CCore::ProcessFrame();
       }},
      {"the game's end", [](TestCore& core) { core.Destroy(); }},
  };
  for (const auto& cause : causes) {
    for (const auto& moment : moments) {
      SCOPED_TRACE(std::string(cause.what) + ", " + moment.what);
      TestCore& core = CreatedCore({{"nVolume", "30"}, {"bSubtitles", "0"}});
      const std::string before = testsupport::ReadFile(ConfigPath());
      ASSERT_TRUE(cause.refuse());
      EXPECT_FALSE(core.SetOption("nVolume", "80"));
      m_Services.m_Now += 1.0;
      CCore::ProcessFrame();
      ASSERT_TRUE(cause.mend());
      EXPECT_EQ(testsupport::ReadFile(ConfigPath()), before);
      moment.come(core);
      std::string after = before;
      after.replace(after.find("nVolume=30"), 10, "nVolume=80");
      EXPECT_EQ(testsupport::ReadFile(ConfigPath()), after);
    }
  }
}

}  // namespace
}  // namespace startuptest
