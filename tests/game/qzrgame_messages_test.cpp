// The game program as a player or a modder meets their mistakes: the switches it takes and those
// it refuses, a replay that cannot be played, the game started from another folder or with an
// empty configuration, and broken data files, each said in a line that names what was looked
// for. The named replays of the demo run on the demo as shipped, without its intro.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/demo_frames.h"
#include "support/temp_dir.h"
#include "tests/game/demo_copy.h"
#include "tools/input_sequence_writer.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int exitCode = -1;
  std::string log;     // report.log
  std::string errors;  // standard error: the box texts without a display
  std::string output;  // standard output
};

class ProgramMessagesTest : public testing::Test {
 protected:
  void SetUp() override { testsupport::CopyDemo(QZR_DEMO_DIR, m_Dir.path()); }

  fs::path GameDir() const { return m_Dir.path() / "game"; }
  fs::path Data() const { return m_Dir.path() / "data/CMN/CMN"; }

  // The program started from `from` (the game's folder by default), with `environment`
  // ("NAME=value ...") over the test's own.
  ProgramRun Run(const std::string& arguments, const fs::path& from = {},
                 const std::string& environment = {}) {
    const fs::path errors = m_Dir.path() / "stderr.txt";
    const fs::path output = m_Dir.path() / "stdout.txt";
    fs::remove(GameDir() / "report.log");
    std::ostringstream command;
    command << "cd '" << (from.empty() ? GameDir() : from).string()
            << "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy SDL_VIDEO_EGL_DRIVER=none "
            << environment << " '" << (GameDir() / "qzrgame").string() << "' " << arguments
            << " 2>'" << errors.string() << "' >'" << output.string() << "'";
    const int status = std::system(command.str().c_str());
    ProgramRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (fs::exists(GameDir() / "report.log")) {
      run.log = testsupport::ReadFile(GameDir() / "report.log");
    }
    run.errors = testsupport::ReadFile(errors);
    run.output = testsupport::ReadFile(output);
    return run;
  }

  testsupport::TempDir m_Dir;
};

TEST_F(ProgramMessagesTest, HelpListsTheSwitchesAndStartsNothing) {
  const ProgramRun run = Run("--help");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  for (const char* line : {"--frames N", "--snapshot FILE", "--replay NAME", "--step MS",
                           "--no-intro", "config.ini", "report.log"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
  EXPECT_FALSE(fs::exists(GameDir() / "report.log"));
}

TEST_F(ProgramMessagesTest, BadSwitchesAreRefusedBeforeTheGameStarts) {
  const std::string missing = (m_Dir.path() / "none" / "last.png").string();
  const struct {
    std::string arguments;
    std::string says;
  } cases[] = {
      {"--frames abc", "--frames needs a number of frames from 1 up, not \"abc\""},
      {"--frames -3", "not \"-3\""},
      {"--frames 0", "not \"0\""},
      {"--frames 12x", "not \"12x\""},
      {"--step fast --frames 3", "--step needs a number of milliseconds from 0 to 10000"},
      {"--step 10001 --frames 3", "not \"10001\""},
      {"--frames 99999999999", "not \"99999999999\""},
      {"--frames 3 --snapshot '" + missing + "'",
       "the folder " + (m_Dir.path() / "none").string() + " does not exist"},
      {"--frames", "--frames needs a value"},
      // Unknown switches and stray arguments: without the refusal an offscreen run goes on
      // until it is killed.
      {"--bogus --frames 3", "unknown switch \"--bogus\""},
      {"-x --frames 3", "unknown switch \"-x\""},
      {"--frames 3 stray", "unexpected argument \"stray\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("usage: qzrgame [--frames N]"), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(GameDir() / "report.log"));
  }
}

// The file is named once on the standard error, with its reason, and in report.log; so is a
// snapshot that cannot be written.
TEST_F(ProgramMessagesTest, AReplayThatCannotBePlayedIsReported) {
  ASSERT_NO_FATAL_FAILURE(gametest::WriteDemoData(m_Dir, "Seq/empty.rec", ""));
  // A folder where the picture should go: its folder exists, and no file can be written there.
  const std::string badSnapshot = (m_Dir.path() / "shot.png").string();
  fs::create_directories(badSnapshot);
  const struct {
    std::string arguments;
    std::string file;
    std::string says;
  } cases[] = {
      {"--replay 'Seq\\none.rec' --frames 3", "Seq\\none.rec",
       "The replay Seq\\none.rec cannot be read from the data files"},
      {"--replay 'Seq\\empty.rec' --frames 3", "Seq\\empty.rec",
       "The replay Seq\\empty.rec is empty"},
      {"--frames 3 --snapshot '" + badSnapshot + "'", badSnapshot,
       "The snapshot " + badSnapshot + " could not be written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("qzrgame: " + c.says), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find(c.file), run.errors.rfind(c.file)) << run.errors;
    EXPECT_NE(run.log.find(c.says), std::string::npos) << run.log;
  }
}

// The box keeps its text and says below it what the player can mend: as the game ships, where the
// PATH of [INSTALL] led and the install description it could not read there; with DEVMODE=1, the
// development data "..\data" from the folder the game was started in.
TEST_F(ProgramMessagesTest, AStartUpWithoutItsDataSaysWhereItLooked) {
  fs::create_directories(m_Dir.path() / "a" / "b");
  const std::string looked = fs::weakly_canonical(m_Dir.path() / "a" / "data").string();
  const std::string config = (GameDir() / "config.ini").string();
  const struct {
    const char* devMode;  // null: as shipped
    std::vector<std::string> says;
  } modes[] = {
      {nullptr,
       {"(PATH of [INSTALL] in " + config + "), which is not a folder.",
        "The install description INS\\Install.ins cannot be read from " + looked + "."}},
      {"1",
       {"(\"..\\data\\\" from the folder the game was started in, " +
        fs::canonical(m_Dir.path() / "a" / "b").string() + "), which is not a folder."}},
  };
  ProgramRun run;
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.devMode != nullptr ? "DEVMODE=1" : "as shipped");
    if (mode.devMode != nullptr) {
      ASSERT_NO_FATAL_FAILURE(testsupport::SetDemoOption(m_Dir.path(), "DEVMODE", mode.devMode));
    }
    run = Run("--frames 3", m_Dir.path() / "a" / "b");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("Cannot create core\nThe game data was looked for in " + looked),
              std::string::npos)
        << run.errors;
    for (const std::string& line : mode.says) {
      EXPECT_NE(run.errors.find(line), std::string::npos) << line << "\n" << run.errors;
    }
  }

  m_Dir.Write("game/config.ini", "");
  run = Run("--frames 3");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("The configuration file " + (GameDir() / "config.ini").string() +
                            " is empty."),
            std::string::npos)
      << run.errors;
}

// Statements of the install description that its reading loses are said on the standard error
// whatever LOG says, with the line, and in report.log with LOG=1; a game that does without the
// files they list starts all the same.
TEST_F(ProgramMessagesTest, StatementsTheInstallDescriptionLosesAreSaidWhateverTheLog) {
  const fs::path description = Data() / "INS/Install.ins";
  const std::string text = testsupport::ReadFile(description);
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  m_Dir.Write(fs::relative(description, m_Dir.path()).string(),
              text + "\nAddFile(\"Snd\\none.wav\",255,0)\n");
  const std::string says = "The install description " + fs::canonical(description).string() +
                           " stops at line " + std::to_string(lines + 1) +
                           " (an empty line): \"\"; the 1 statement from there on is not read";
  for (const char* log : {"0", "1"}) {
    SCOPED_TRACE(std::string("LOG=") + log);
    ASSERT_NO_FATAL_FAILURE(testsupport::SetDemoOption(m_Dir.path(), "LOG", log));
    const ProgramRun run = Run("--frames 3");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find(says), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find(says), run.errors.rfind(says)) << run.errors;
    EXPECT_EQ(run.log.find(says) != std::string::npos, log == std::string("1")) << run.log;
  }
}

// A broken file of the first place is reported in the log (the panorama and the level by name);
// the game goes on without it. New game enters the place once the intro's movies have ended.
TEST_F(ProgramMessagesTest, BrokenDataFilesAreNamedInTheLog) {
  std::string error;
  const std::optional<std::string> newGame =
      BuildInputSequence("wait 4000\nmove 400 195\nclick left\nwait 1000\n", &error);
  ASSERT_TRUE(newGame.has_value()) << error;
  ASSERT_NO_FATAL_FAILURE(gametest::WriteDemoData(m_Dir, "Seq/newgame.rec", *newGame));
  const struct {
    const char* file;
    std::size_t keep;  // in 1/16 of the file
    const char* says;
  } cases[] = {
      {"Pano/Hall.jp6", 8, "de Pano\\Hall.jp6 illisible !\n"},
      {"db/house.db", 0, "Erreur( CDecor \\ LoadFrames ) : probleme de chargement de db !\n"},
      // An empty level file is an empty level: the place then names the level it lacks.
      {"Lvl/Demo.lvl", 0, "Erreur( CCore \\ SetCurLevel ) : Erreur Level Demo introuvable !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = Data() / c.file;
    const std::string bytes = testsupport::ReadFile(file);
    ASSERT_FALSE(bytes.empty());
    const std::string name = fs::relative(file, m_Dir.path()).string();
    m_Dir.Write(name, bytes.substr(0, bytes.size() * c.keep / 16));
    const ProgramRun run = Run("--replay 'Seq\\newgame.rec' --step 40 --frames 3");
    m_Dir.Write(name, bytes);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.log.find(c.says), std::string::npos) << run.log;
  }
}

// A display is named but no window can open there (no server answers on it): the game says so
// on its standard error and in report.log and ends with 1, where SDL would otherwise fall through
// to a driver without a display and run the game unseen.
TEST_F(ProgramMessagesTest, ANamedDisplayWithoutAWindowEndsTheGameAndSaysWhy) {
  const ProgramRun run = Run("--frames 3", {}, "SDL_VIDEODRIVER= WAYLAND_DISPLAY= DISPLAY=:197");
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  const std::string says = "No window can be opened on the display that DISPLAY=:197 names (";
  // Once, on a line of its own; no bare "Error" or "Cannot create core" with it.
  EXPECT_EQ(run.errors.find(says), run.errors.rfind(says)) << run.errors;
  EXPECT_NE(run.errors.find("\n" + says), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("Cannot create core"), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("Error\n"), std::string::npos) << run.errors;
  EXPECT_NE(run.log.find(says), std::string::npos) << run.log;
}

// The replays the README names start in the demo's first place, where the game starts without
// its intro; each does there what the README says of it.
TEST_F(ProgramMessagesTest, TheNamedReplaysRunOnTheShippedDemoWithoutItsIntro) {
  const struct {
    const char* replay;
    const char* line;
  } cases[] = {
      {"panel", "CLICK DOWN WIDGET intefaceqz: Root\n"},
      {"key_scene", "--- Inventory after SupInventoryItem: --- \n--> lamp\n"},
      {"key_skip", "\n3000\n"},
      {"lamp_zoom", "Zoom Image Name: vyx\\GZ_lamp.vyx \n"},
      {"book_scene", "document imprim"},
      {"main_page", "ENTERING WIDGET intefaceqz: MessageBox\n"},
      // The replay's New game lands on the main menu that its Escape opened.
      {"place_still", "Hall Initialize\n"},
  };
  // No printer can be reached: the book prints to PDF files.
  ::setenv("CUPS_SERVER", (m_Dir.path() / "no-cups.sock").c_str(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replay);
    // Stepped frames: a replay ends the same however loaded the machine is.
    const ProgramRun run =
        Run(std::string("--no-intro --replay 'Seq\\") + c.replay + ".rec' --step 40 --frames 3");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.log.find(c.line), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Erreur"), std::string::npos) << run.log;
  }
  ::unsetenv("CUPS_SERVER");
}

// A machine without a sound card: ALSA finds no device to open. The game starts quietly, without
// ALSA's lines on its standard error, runs silent and says so once in its log.
TEST_F(ProgramMessagesTest, WithoutASoundDeviceTheGameRunsSilentAndSaysSoOnce) {
  m_Dir.Write("alsa.conf", "");
  const ProgramRun run =
      Run("--frames 3", {},
          "SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH='" + (m_Dir.path() / "alsa.conf").string() + "'");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors.find("ALSA lib"), std::string::npos) << run.errors;
  const std::string said =
      "Attention( InitSoundSystem ) : aucune sortie son, le jeu tourne sans son !\n";
  std::size_t times = 0;
  for (std::size_t at = run.log.find(said); at != std::string::npos;
       at = run.log.find(said, at + 1))
    ++times;
  EXPECT_EQ(times, 1u) << run.log;
}

}  // namespace
