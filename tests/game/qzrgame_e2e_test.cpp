// The built game program run in a fresh copy of the built demo folder, offscreen, with a frame
// bound: the normal run leaves through the normal shut-down with a PNG of its last frame, a
// start-up that fails is seen by its caller as exit code 1 with one box text, and the script
// debugger changes a global at a breakpoint.
// Recorded input replayed after start-up drives the in-game interface (the demo's own replays
// with --no-intro, on the demo as built): the panel, a drop on the scene, the space bar skipping
// the line it starts and a drop on the looking glass, each checked in the picture of the last
// frame and in the log; the book dropped on the scene prints to PDF files, and the right button
// on the greeting shows the menu's main page with its panel.
// From the intro's end, the main menu shows its entries, the options page stores its settings
// and a saved game loads back.
// New game enters the demo's places, with the clocks stepped: the turned hall's door leads to the
// garden, its lamp to the desk and back; the garden leads to the vault, whose keypad opens its
// door on the code; the desk leads to the workshop, whose cauldron takes the tin from the
// inventory and whose cup case opens on its presses, no press passing the open case to the
// workshop behind it; the garden's lamp hears the mouse. A game
// saved with the hall turned and loaded in a fresh run shows the view that was saved.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/input.h"
#include "framework/input_recorder.h"
#include "platform/debugger/full_path.h"
#include "support/demo_frames.h"
#include "support/pdf_pages.h"
#include "support/png_frame.h"
#include "support/temp_dir.h"
#include "tests/game/demo_copy.h"
#include "tools/apc_writer.h"
#include "tools/input_sequence_writer.h"
#include "tools/luadebug_peer.h"
#include "tools/movie_gen.h"

namespace {

namespace fs = std::filesystem;

struct GameRun {
  int exitCode = -1;
  std::string log;                   // report.log
  std::string errors;                // standard error: the box texts without a display
  fs::path snapshot;                 // the picture of the last frame the run kept
  std::vector<std::uint32_t> frame;  // that picture's pixels, 800 x 600, once the run is checked
};

// The error lines a test expects in report.log, each as a text the line holds and how many times
// it shows; a run expects none unless its test names them.
struct ExpectedErrors {
  struct Line {
    std::string text;
    std::size_t count;
  };
  std::vector<Line> lines;
};

// What marks an error line in report.log.
constexpr const char* kErrorMarks[] = {"Erreur", "Error", "Script introuvable"};

// Fails the test for each error line of the log that no expected line holds, and for each
// expected line seen another number of times than it says.
void ExpectErrorLines(const std::string& log, const ExpectedErrors& expected) {
  std::vector<std::size_t> seen(expected.lines.size(), 0);
  for (std::size_t from = 0; from < log.size();) {
    // The line with its end, which an expected text may hold.
    const std::size_t next = std::min(log.find('\n', from), log.size() - 1) + 1;
    const std::string line = log.substr(from, next - from);
    from = next;
    const auto holds = [&line](const std::string& text) {
      return line.find(text) != std::string::npos;
    };
    if (std::none_of(std::begin(kErrorMarks), std::end(kErrorMarks), holds)) continue;
    const auto known = std::find_if(expected.lines.begin(), expected.lines.end(),
                                    [&holds](const auto& wanted) { return holds(wanted.text); });
    if (known == expected.lines.end()) {
      ADD_FAILURE() << "an error line in report.log: " << line;
    } else {
      ++seen[std::size_t(known - expected.lines.begin())];
    }
  }
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], expected.lines[i].count) << expected.lines[i].text << "\n" << log;
  }
}

class GameProgramTest : public testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  // The built demo folder copied again over an emptied scratch folder.
  void Fresh() {
    for (const auto& entry : fs::directory_iterator(m_Dir.path())) fs::remove_all(entry.path());
    testsupport::CopyDemo(QZR_DEMO_DIR, m_Dir.path());
  }
  fs::path GameDir() const { return m_Dir.path() / "game"; }
  // Runs that replay input at start-up go straight to the in-game interface: the intro's movies
  // would take the clicks meant for it.
  void SkipIntro() {
    const fs::path script = m_Dir.path() / "data/CMN/CMN/Scp/Interface.scp";
    std::string text = testsupport::ReadFile(script);
    const std::string call = "StartPuzzle(\"gamestart\")";
    const std::size_t at = text.find(call);
    ASSERT_NE(at, std::string::npos) << text;
    text.erase(at, call.size());
    gametest::WriteDemoData(m_Dir, "Scp/Interface.scp", text);
  }
  // The key's line (text 3000) a minute long: a run that must end while the line plays (its
  // subtitle in the last frame) ends by its frame bound long before; the 1 s line of the demo
  // would race the run's frames, which do not follow the sound's real time.
  void LongKeyLine() {
    std::vector<std::int16_t> samples(std::size_t(60) * 22050);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::int16_t(i % 64 * 16 - 512);
    gametest::WriteDemoData(m_Dir, "Apc/hello.apc", EncodeApc(ApcFile{}, samples).file);
  }
  // The game run with `arguments`, keeping the picture of its last frame; each run has its own
  // files for that picture and the standard error, even two games run at once.
  GameRun Start(const std::string& arguments) {
    const std::string name = "run" + std::to_string(++m_Runs);
    const fs::path errors = m_Dir.path() / (name + ".stderr");
    GameRun run;
    run.snapshot = m_Dir.path() / (name + ".png");
    std::ostringstream command;
    command << "cd '" << GameDir().string() << "' && SDL_VIDEODRIVER=offscreen"
            << " SDL_AUDIODRIVER=dummy SDL_VIDEO_EGL_DRIVER=none ./qzrgame " << arguments
            << " --snapshot '" << run.snapshot.string() << "' 2>'" << errors.string()
            << "' >/dev/null";
    const int status = std::system(command.str().c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (fs::exists(GameDir() / "report.log"))
      run.log = testsupport::ReadFile(GameDir() / "report.log");
    run.errors = testsupport::ReadFile(errors);
    return run;
  }
  // What every run that ends normally leaves: exit code 0, the picture of its last frame (read
  // into the run) and no error line in report.log but the ones `expectedErrors` names.
  static void Check(GameRun& run, const ExpectedErrors& expectedErrors = {}) {
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    run.frame = testsupport::ReadPngFrame(run.snapshot);
    ExpectErrorLines(run.log, expectedErrors);
  }
  // The game run and checked; call it as ASSERT_NO_FATAL_FAILURE(run = Play(...)), so that a run
  // that failed ends the test there.
  GameRun Play(const std::string& arguments, const ExpectedErrors& expectedErrors = {}) {
    GameRun run = Start(arguments);
    Check(run, expectedErrors);
    return run;
  }
  testsupport::TempDir m_Dir;
  std::atomic<int> m_Runs{0};
};

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// The lines are in the log in this order.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines) {
  std::size_t at = 0;
  for (const std::string& line : lines) {
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << log;
  }
}

// The panoramas' textured surfaces have no single colour: their pixels are told by their hue.
std::uint32_t Red(std::uint32_t p) { return p >> 16 & 0xFF; }
std::uint32_t Green(std::uint32_t p) { return p >> 8 & 0xFF; }
std::uint32_t Blue(std::uint32_t p) { return p & 0xFF; }
// Sky, blue or the white of a cloud.
bool Skylike(std::uint32_t p) { return Blue(p) >= Red(p) && Blue(p) >= Green(p) && Blue(p) > 0x80; }
// Wood, brick or stone in warm light: red over green over blue.
bool Warm(std::uint32_t p) { return Red(p) > Green(p) && Green(p) >= Blue(p); }

// A pixel within 8 of `rgb` on each channel.
bool Near(std::uint32_t p, std::uint32_t rgb) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(int(p >> shift & 0xFF) - int(rgb >> shift & 0xFF)) > 8) return false;
  }
  return true;
}
// The pixel of the last frame at (x, y) near `rgb`.
bool Near(const std::vector<std::uint32_t>& pixels, std::int32_t x, std::int32_t y,
          std::uint32_t rgb) {
  return Near(pixels[std::size_t(y) * 800 + std::size_t(x)], rgb);
}

// A probe of the last frame: whether its pixel at (x, y) passes `test`, with the pixel found in
// the message, for EXPECT_TRUE and EXPECT_FALSE alike.
template <class Test>
testing::AssertionResult PixelIs(const std::vector<std::uint32_t>& pixels, std::int32_t x,
                                 std::int32_t y, Test test) {
  const std::uint32_t p = pixels[std::size_t(y) * 800 + std::size_t(x)] & 0xFFFFFF;
  std::ostringstream found;  // the result takes each value on its own, without the base
  found << "the pixel at " << x << ", " << y << " is " << std::hex << p;
  return (test(p) ? testing::AssertionSuccess() : testing::AssertionFailure()) << found.str();
}
testing::AssertionResult PixelNear(const std::vector<std::uint32_t>& pixels, std::int32_t x,
                                   std::int32_t y, std::uint32_t rgb) {
  return PixelIs(pixels, x, y, [rgb](std::uint32_t p) { return Near(p, rgb); });
}

TEST_F(GameProgramTest, WithoutItsDataTheStartUpFailsWithOneBoxAndExitCode1) {
  fs::remove_all(m_Dir.path() / "data");
  const GameRun run = Start("--frames 3");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Count(run.errors, "Cannot create core"), 1u) << run.errors;
  EXPECT_EQ(Count(run.errors, "Cannot create menu"), 0u) << run.errors;
}

// The demo as it ships, reading its data through the install description its build wrote, and as a
// developer runs it with DEVMODE=1, from loose files: each runs to its bound and ends normally. The
// shipped game's terminal keeps the start-up's own messages; a developer's gets report.log's lines.
TEST_F(GameProgramTest, ABoundedRunEndsNormallyWithThePictureOfItsLastFrame) {
  const struct {
    const char* what;
    const char* devMode;  // null: as shipped
    bool linesOnTheTerminal;
  } modes[] = {{"as shipped", nullptr, false}, {"DEVMODE=1", "1", true}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.what);
    Fresh();
    if (mode.devMode != nullptr) {
      ASSERT_NO_FATAL_FAILURE(testsupport::SetDemoOption(m_Dir.path(), "DEVMODE", mode.devMode));
    }
    GameRun run;
    ASSERT_NO_FATAL_FAILURE(run = Play("--frames 5"));
    const std::string line = "Demo guest: player";
    EXPECT_NE(run.log.find(line), std::string::npos) << run.log;
    EXPECT_EQ(run.errors.find(line) != std::string::npos, mode.linesOnTheTerminal) << run.errors;
  }
}

TEST_F(GameProgramTest, TheIntroPlaysItsThreeMoviesAndCountsThemDown) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = Play("--frames 40"));
  // Each movie's end, then the count the page had reached by the time it was told.
  ExpectInOrder(run.log, {"ActionNotify VID\\OVR.HNM End", "bIntroVideosPlayed 1",
                          "ActionNotify VID\\DUNMORE.HNM End", "bIntroVideosPlayed 0",
                          "ActionNotify VID\\TARVEL.HNM End", "bIntroVideosPlayed -1"});
}

// Development mode with the script debugger: the test peer listens, stops the demo's global
// script on its guest line, reads the guest, gives it another value and lets the script go on;
// the line the script logs next shows the new value.
TEST_F(GameProgramTest, TheScriptDebuggerChangesAGlobalOfTheDemoAtABreakpoint) {
  ASSERT_NO_FATAL_FAILURE(testsupport::SetDemoOption(m_Dir.path(), "DEVMODE", "1"));
  ASSERT_NO_FATAL_FAILURE(testsupport::SetDemoOption(m_Dir.path(), "DEBUGGER", "1"));

  // The breakpoint's line is the script's own guest line, wherever the script has it.
  const fs::path data = fs::canonical(m_Dir.path() / "data");
  const std::string script = testsupport::ReadFile(data / "CMN/CMN/Scp/Global.scp");
  const std::size_t logLine = script.find("Log(\"Demo guest: \"");
  ASSERT_NE(logLine, std::string::npos);
  const auto line = std::int32_t(std::count(script.begin(), script.begin() + logLine, '\n') + 1);
  const std::string global = *platform::FullPath(data.string() + "/CMN\\CMN\\Scp\\Global.scp");

  fs::create_directories(m_Dir.path() / "run");
  ::setenv("XDG_RUNTIME_DIR", (m_Dir.path() / "run").c_str(), 1);
  CLuaDebugPeer peer;
  std::string why;
  ASSERT_TRUE(peer.Listen(&why)) << why;
  std::vector<std::string> seen;
  std::thread client([&] {
    if (!peer.Accept(20000, &why)) return;
    while (auto frame = peer.Next(30000)) {
      seen.push_back(CLuaDebugPeer::Describe(*frame));
      if (frame->command == CLuaDebuggerServer::kHello) peer.SetBreakpoint(global, line);
      if (frame->command == CLuaDebuggerServer::kStopped) {
        peer.Inspect("DemoGuest");
        peer.Assign("DemoGuest", "\"debugger\"");
        peer.Continue();
      }
      if (frame->command == CLuaDebuggerServer::kClosing) break;
    }
    // As the command-line peer does: it leaves once the game has said it closes.
    peer.Disconnect();
  });
  GameRun run = Start("--frames 5");
  client.join();
  ::unsetenv("XDG_RUNTIME_DIR");
  ASSERT_NO_FATAL_FAILURE(Check(run)) << why;

  const auto has = [&seen](const std::string& text) {
    return std::find(seen.begin(), seen.end(), text) != seen.end();
  };
  ASSERT_FALSE(seen.empty()) << why;
  EXPECT_TRUE(has("entered " + global));
  EXPECT_TRUE(has("stopped " + global + " line " + std::to_string(line)));
  EXPECT_TRUE(has("variable DemoGuest = \"player\""));
  EXPECT_TRUE(has("variable DemoGuest = \"debugger\""));
  EXPECT_EQ(seen.back(), "closing");
  // The peer's leaving after "closing" is the link's normal end: no box about it.
  EXPECT_EQ(run.errors.find("Lua Debugger"), std::string::npos) << run.errors;
  EXPECT_NE(run.log.find("Demo guest: debugger"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("Demo guest: player"), std::string::npos) << run.log;
}

// An input sequence for --replay, as the recorder saves one; times in milliseconds from its
// start, the mouse on the 800 x 600 screen.
class Sequence {
 public:
  Sequence() { m_Events.push_back({InputEvent::kMouse, 0, 0, -4000, -4000, 0}); }  // to 0, 0
  Sequence& Move(std::int32_t x, std::int32_t y, std::uint32_t time) {
    m_Events.push_back({InputEvent::kMouse, m_Buttons, 0, x - m_X, y - m_Y, time});
    m_X = x;
    m_Y = y;
    return *this;
  }
  Sequence& Buttons(std::uint8_t buttons, std::uint32_t time) {
    m_Buttons = buttons;
    m_Events.push_back({InputEvent::kMouse, buttons, 0, 0, 0, time});
    return *this;
  }
  // To the point, then a press 200 ms later and its release 300 ms after that.
  Sequence& Click(std::int32_t x, std::int32_t y, std::uint32_t time, std::uint8_t buttons = 1) {
    return Move(x, y, time).Buttons(buttons, time + 200).Buttons(0, time + 500);
  }
  Sequence& KeyDown(std::int32_t index, bool down, std::uint32_t time) {
    m_Events.push_back({InputEvent::kKey, std::uint8_t(index), 0, down ? 1 : 0, 0, time});
    return *this;
  }
  Sequence& Key(std::int32_t index, std::uint32_t time) {
    m_Events.push_back({InputEvent::kKey, std::uint8_t(index), 0, 1, 0, time});
    m_Events.push_back({InputEvent::kKey, std::uint8_t(index), 0, 0, 0, time + 200});
    return *this;
  }
  std::string Bytes() const {
    std::string bytes;
    for (const InputEvent& event : m_Events) {
      std::uint8_t record[InputEvent::kSize];
      event.Store(record);
      bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    const InputEvent closing{};
    std::uint8_t record[InputEvent::kSize];
    closing.Store(record);
    bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    return bytes;
  }

 private:
  std::vector<InputEvent> m_Events;
  std::int32_t m_X = 0;
  std::int32_t m_Y = 0;
  std::uint8_t m_Buttons = 0;
};

// The intro's movies have ended and the main menu is up by then.
constexpr std::uint32_t kMenuUp = 4000;
// New game loads the hall. Runs that go on after it step their clocks (40 ms a frame): on real
// clocks a slow load lets the input behind it fall due at once, in the frames of the place
// change's fade, which take no clicks.
const std::string kStepped = " --step 40";
// The main menu's entries, at their middles.
constexpr std::int32_t kEntryX = 400;
constexpr std::int32_t kNewGameY = 195;
constexpr std::int32_t kSaveGameY = 308;
constexpr std::int32_t kLoadGameY = 252;
constexpr std::int32_t kResumeGameY = 364;
constexpr std::int32_t kOptionsY = 420;
// The first slot of the save and load lists.
constexpr std::int32_t kSlotX = 105;
constexpr std::int32_t kSlotY = 510;

// A new game from the main menu, then the menu again and a save in the first slot, from `time`
// on, its last release 3500 ms after it.
Sequence& NewGameSavedInTheFirstSlot(Sequence& sequence, std::uint32_t time) {
  return sequence.Click(kEntryX, kNewGameY, time)
      .Key(kKeyEscape, time + 1000)
      .Click(kEntryX, kSaveGameY, time + 2000)
      .Click(kSlotX, kSlotY, time + 3000);
}

// The demo's book, taken out of the inventory and dropped on the scene, prints the database with
// its pictures and a screenshot, then goes back to the end of the row. Without a CUPS server both
// go to PDF files in the player's folder, each named in report.log.
TEST_F(GameProgramTest, TheDemoBookPrintsTheDatabaseAndAScreenshotToPdfFiles) {
  // No printer can be reached: libcups finds no server there.
  ::setenv("CUPS_SERVER", (m_Dir.path() / "no-cups.sock").c_str(), 1);
  GameRun run = Start("--no-intro --replay 'Seq\\book_scene.rec' --frames 3");
  ::unsetenv("CUPS_SERVER");
  ASSERT_NO_FATAL_FAILURE(Check(run));
  // Taken out of its box, dropped on the scene, and back in the inventory after the printing.
  std::size_t at = 0;
  for (const char* line : {"--- Inventory after SupInventoryItem: --- \n--> key\n--> lamp\n",
                           "document imprim", "--- Inventory after AddInventoryItem: --- \n"}) {
    at = run.log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << run.log;
  }
  const std::string inventory = run.log.substr(at, run.log.find("\n\n", at) - at);
  EXPECT_NE(inventory.find("--> book\n"), std::string::npos) << inventory;
  // Given back, it goes at the end of the row, as any object added.
  const std::string row =
      "--- Inventory after AddInventoryItem: --- \n--> key\n--> lamp\n--> scroll\n--> map\n"
      "--> kraklenut\n--> book\n";
  EXPECT_EQ(run.log.compare(at, row.size(), row), 0) << run.log.substr(at, 200);

  std::vector<fs::path> pdfs;
  for (const auto& entry : fs::recursive_directory_iterator(m_Dir.path())) {
    if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
  }
  ASSERT_EQ(pdfs.size(), 2u) << run.log;
  const fs::path users = fs::canonical(m_Dir.path() / "Users" / "player");
  fs::path database;
  fs::path screenshot;
  EXPECT_EQ(Count(run.log, "document imprim"), 2u) << run.log;
  for (const fs::path& pdf : pdfs) {
    EXPECT_EQ(fs::canonical(pdf).string().rfind(users.string(), 0), 0u) << pdf;
    EXPECT_NE(run.log.find(fs::canonical(pdf).filename().string()), std::string::npos) << run.log;
    (pdf.filename().string().rfind("Screenshot", 0) == 0 ? screenshot : database) = pdf;
  }
  ASSERT_FALSE(database.empty());
  ASSERT_FALSE(screenshot.empty());

  // One page per card: the four cards' texts and pictures each fit a page.
  EXPECT_EQ(testsupport::PdfPageCount(database), 4);
  EXPECT_EQ(testsupport::PdfPageCount(screenshot), 1);
  // Page 1 at the printer's 300 dpi: the frame on the page's edges, and the hall's picture.
  const testsupport::RgbPage page = testsupport::RenderPdfPage(database, 1, 300);
  ASSERT_GT(page.width, 0);
  const auto dark = [&page](int x, int y) {
    const std::uint8_t* p = page.At(x, y);
    return p[0] < 64 && p[1] < 64 && p[2] < 64;
  };
  EXPECT_TRUE(dark(0, page.height / 2));
  EXPECT_TRUE(dark(page.width - 1, page.height / 2));
  EXPECT_TRUE(dark(page.width / 2, 0));
  EXPECT_TRUE(dark(page.width / 2, page.height - 1));
  // The hall's picture, red over blue, stands upright.
  int coloured = 0;
  int top = page.height;
  int bottom = -1;
  int column = 0;
  for (int y = 0; y < page.height; y += 4) {
    for (int x = 0; x < page.width; x += 4) {
      const std::uint8_t* p = page.At(x, y);
      if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) <= 40) continue;
      ++coloured;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      column = x;
    }
  }
  ASSERT_GT(coloured, 1000) << "no picture on page 1";
  const std::uint8_t* high = page.At(column, top + (bottom - top) / 8);
  const std::uint8_t* low = page.At(column, bottom - (bottom - top) / 8);
  EXPECT_GT(high[0], high[2]);
  EXPECT_GT(low[2], low[0]);
}

struct Area {
  int left, top, right, bottom;  // pixels, right and bottom excluded
};

// The pixels of the area whose colour (alpha left out) is `colour`, or is light grey or
// brighter when `colour` is 0.
int Count(const std::vector<std::uint32_t>& pixels, const Area& area, std::uint32_t colour) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const std::uint32_t pixel = pixels[std::size_t(y) * 800 + std::size_t(x)] & 0xFFFFFF;
      const bool light =
          (pixel >> 16 & 0xFF) > 0xC0 && (pixel >> 8 & 0xFF) > 0xC0 && (pixel & 0xFF) > 0xC0;
      count += colour == 0 ? light : pixel == colour;
    }
  }
  return count;
}

constexpr std::uint32_t kKeyGold = 0xE6BE3C;
constexpr std::uint32_t kLampGlow = 0xFAF096;
constexpr Area kBox0 = {142, 487, 206, 551};
constexpr Area kBox1 = {208, 487, 272, 551};
constexpr Area kDialogA = {187, 498, 622, 582};
constexpr Area kZoomer = {318, 120, 696, 498};

TEST_F(GameProgramTest, ReplaysDriveTheInGameInterface) {
  struct Expected {
    Area area;
    std::uint32_t colour;  // 0: light text
    bool shown;
  };
  struct Run {
    const char* replay;
    std::vector<Expected> picture;
    std::vector<std::string> lines;
  };
  const Run runs[] = {
      {"Seq\\panel.rec",
       {{kBox0, kKeyGold, true}, {kBox1, kLampGlow, true}, {kDialogA, 0, false}},
       {"--- Inventory after AddInventoryItem: --- \n--> key\n--> lamp\n",
        "CLICK DOWN WIDGET intefaceqz: Root\n"}},
      {"Seq\\key_scene.rec",
       {{kDialogA, 0, true}, {kZoomer, kLampGlow, false}},
       {"CLICK DOWN WIDGET intefaceqz: Inv2Box0\n",
        "--- Inventory after SupInventoryItem: --- \n--> lamp\n",
        "ENTERING WIDGET intefaceqz: Root\n"}},
      {"Seq\\key_skip.rec",
       {{kDialogA, 0, false}},
       {"--- Inventory after SupInventoryItem: --- \n--> lamp\n", "\n3000\n"}},
      {"Seq\\lamp_zoom.rec",
       {{kZoomer, kLampGlow, true}, {kDialogA, 0, false}},
       {"DROP WIDGET intefaceqz: InvZoomGem\n", "Zoom Image Name: vyx\\GZ_lamp.vyx \n",
        // Given back after the zoom, at the row's end.
        "--- Inventory after AddInventoryItem: --- \n--> key\n--> book\n--> scroll\n--> map\n"
        "--> kraklenut\n--> lamp\n"}},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.replay);
    Fresh();
    // The subtitle shows in the last frame while the line plays.
    if (std::string(run.replay) == "Seq\\key_scene.rec") LongKeyLine();
    GameRun game;
    ASSERT_NO_FATAL_FAILURE(
        game = Play(std::string("--no-intro --replay '") + run.replay + "' --frames 3"));
    const std::vector<std::uint32_t>& pixels = game.frame;
    for (const Expected& expected : run.picture) {
      const int found = Count(pixels, expected.area, expected.colour);
      if (expected.shown) {
        EXPECT_GT(found, 20) << expected.area.left << "," << expected.area.top;
      } else {
        EXPECT_EQ(found, 0) << expected.area.left << "," << expected.area.top;
      }
    }
    for (const std::string& line : run.lines)
      EXPECT_NE(game.log.find(line), std::string::npos) << line;
  }
}

// The main menu over its background: every entry in its normal frame, the one under the mouse
// in its hover frame.
TEST_F(GameProgramTest, TheMainMenuShowsItsEntriesAndTheHoverFrameUnderTheMouse) {
  gametest::WriteDemoData(m_Dir, "Seq/menu.seq",
                          Sequence().Move(kEntryX, kOptionsY, kMenuUp).Bytes());
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = Play("--replay 'Seq\\menu.seq' --frames 5"));
  EXPECT_NE(run.log.find("Main menu open"), std::string::npos) << run.log;
  const std::vector<std::uint32_t>& pixels = run.frame;
  // Left of the captions: the frames' own fill (normal 70,52,24; under the mouse 190,150,60).
  EXPECT_TRUE(PixelNear(pixels, 300, kOptionsY - 10, 0xBE963C));
  EXPECT_TRUE(PixelNear(pixels, 300, kNewGameY - 10, 0x463418));
  EXPECT_TRUE(PixelNear(pixels, 300, 467, 0x463418));   // Credits
  EXPECT_TRUE(PixelNear(pixels, 300, 522, 0x463418));   // Exit
  EXPECT_FALSE(PixelNear(pixels, 300, 140, 0x463418));  // above the entries: the background
}

// The options page: the slider dragged to its left end, the subtitles box switched off and the
// back gem; the run's config.ini then holds both settings.
TEST_F(GameProgramTest, TheOptionsPageStoresTheVolumeAndSubtitlesInTheConfigFile) {
  ASSERT_NE(testsupport::ReadFile(GameDir() / "config.ini").find("bSubtitles=1"),
            std::string::npos);
  gametest::WriteDemoData(m_Dir, "Seq/options.seq",
                          Sequence()
                              .Click(kEntryX, kOptionsY, kMenuUp)
                              .Move(500, 210, kMenuUp + 1000)
                              .Buttons(1, kMenuUp + 1300)
                              .Move(300, 210, kMenuUp + 1600)
                              .Buttons(0, kMenuUp + 1900)
                              .Click(435, 310, kMenuUp + 2300)
                              .Click(56, 516, kMenuUp + 3000)
                              .Bytes());
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = Play("--replay 'Seq\\options.seq' --frames 5"));
  EXPECT_NE(run.log.find("Options open"), std::string::npos) << run.log;
  // Back in the main menu.
  EXPECT_EQ(Count(run.log, "Main menu open"), 2u) << run.log;
  const std::string config = testsupport::ReadFile(GameDir() / "config.ini");
  EXPECT_NE(config.find("nVolume=0"), std::string::npos) << config;
  EXPECT_NE(config.find("bSubtitles=0"), std::string::npos) << config;
}

// New game, save in slot 0, a second new game, then load slot 0: the state the demo logs after
// saving comes back with the load, and the save lies in the player's folder of the run.
TEST_F(GameProgramTest, AGameSavedInASlotLoadsBackItsState) {
  Sequence sequence;
  NewGameSavedInTheFirstSlot(sequence, kMenuUp)
      .Key(kKeyEscape, kMenuUp + 4000)
      .Click(kEntryX, kNewGameY, kMenuUp + 5000)
      .Key(kKeyEscape, kMenuUp + 6000)
      .Click(kEntryX, kLoadGameY, kMenuUp + 7000)
      .Click(kSlotX, kSlotY, kMenuUp + 8000);
  gametest::WriteDemoData(m_Dir, "Seq/save.seq", sequence.Bytes());
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = Play("--replay 'Seq\\save.seq' --frames 5" + kStepped));
  ExpectInOrder(run.log, {"Demo state new: games 1", "Demo state saved: games 1",
                          "Demo state new: games 2", "Demo state loaded: games 1"});
  const fs::path folder = m_Dir.path() / "Users" / "player";
  ASSERT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(fs::is_empty(folder));
}

// A game saved in the hall and loaded from the first menu of a fresh run goes back to the hall,
// not to a black screen under the cursor.
TEST_F(GameProgramTest, AGameLoadedFromTheFirstMenuOfAFreshRunEntersItsPlace) {
  Sequence saves;
  gametest::WriteDemoData(m_Dir, "Seq/save.seq",
                          NewGameSavedInTheFirstSlot(saves, kMenuUp).Bytes());
  GameRun saving;
  ASSERT_NO_FATAL_FAILURE(saving = Play("--replay 'Seq\\save.seq' --frames 5" + kStepped));
  ASSERT_NE(saving.log.find("Demo state saved: games 1"), std::string::npos) << saving.log;

  gametest::WriteDemoData(m_Dir, "Seq/load.seq",
                          Sequence()
                              .Click(kEntryX, kLoadGameY, kMenuUp)
                              .Click(kSlotX, kSlotY, kMenuUp + 1000)
                              .Move(kEntryX, 300, kMenuUp + 6000)
                              .Bytes());
  GameRun loading;
  ASSERT_NO_FATAL_FAILURE(loading = Play("--replay 'Seq\\load.seq' --frames 5" + kStepped));
  const std::size_t loaded = loading.log.find("Demo state loaded: games 1");
  ASSERT_NE(loaded, std::string::npos) << loading.log;
  EXPECT_NE(loading.log.find("Hall Initialize", loaded), std::string::npos) << loading.log;
  const std::vector<std::uint32_t>& pixels = loading.frame;
  // The hall's walls, floor and ceiling fill the screen: hardly a black pixel.
  const auto black = std::count_if(pixels.begin(), pixels.end(),
                                   [](std::uint32_t p) { return (p & 0xFFFFFF) < 0x101010; });
  EXPECT_LT(black, 800 * 600 / 100);
}

// The replays below are written by the test from the sequence tool's lines.
void WriteSequence(const testsupport::TempDir& dir, const std::string& name,
                   const std::string& source) {
  std::string error;
  const std::optional<std::string> bytes = BuildInputSequence(source, &error);
  ASSERT_TRUE(bytes.has_value()) << error;
  gametest::WriteDemoData(dir, "Seq/" + name, *bytes);
}

// A silent intro movie of `frames` frames at 15 a second in place of the demo's.
void WriteMovie(const testsupport::TempDir& dir, const std::string& name, std::uint16_t frames) {
  MovieDescription movie;
  movie.width = 160;
  movie.height = 120;
  movie.frames = frames;
  std::string error;
  const std::string bytes = BuildMovie(movie, {}, 0, 0, &error);
  ASSERT_FALSE(bytes.empty()) << error;
  gametest::WriteDemoData(dir, "Vid/" + name, bytes);
}

// The replay has no clock of its own while a movie plays: the key's press, due during the
// first movie, arrives between the first and the second, and the second stops as it starts. Its
// release comes long after; the main menu, which follows the last movie, opens within the run
// only when the long second movie was skipped.
TEST_F(GameProgramTest, TheSpaceBarSkipsTheSecondIntroMovie) {
  WriteMovie(m_Dir, "ovr.hnm", 45);
  WriteMovie(m_Dir, "dunmore.hnm", 300);
  WriteSequence(m_Dir, "skip.rec",
                "wait 1000\nkey down space\nwait 5000\nkey up space\nwait 1000\n"
                "move 400 150\nwait 100\n");
  // The movies' own player makes no sound of the core's for the skip to stop: the run logs no
  // error.
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = Play("--replay 'Seq\\skip.rec' --frames 10"));
  ExpectInOrder(run.log,
                {"ActionNotify VID\\OVR.HNM End", "bIntroVideosPlayed 1",
                 "ActionNotify VID\\DUNMORE.HNM End", "bIntroVideosPlayed 0",
                 "ActionNotify VID\\TARVEL.HNM End", "bIntroVideosPlayed -1", "Main menu open"});
}

// The credits from the main menu, left with Escape: their script hears that they open, and the
// main menu opens once after them (the menu key and the credits' own end test both see Escape).
// A short press opens them: a button still down when they open would end them at once.
TEST_F(GameProgramTest, TheCreditsLeftWithEscapeOpenTheMainMenuOnce) {
  WriteSequence(m_Dir, "credits.rec",
                "wait 4000\nmove 400 477\npress left\nwait 20\nrelease left\nwait 1500\n"
                "key down escape\nwait 200\nkey up escape\nwait 1000\nmove 401 300\n");
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = Play("--replay 'Seq\\credits.rec' --frames 3" + kStepped));
  ExpectInOrder(run.log, {"Main menu open\n", "Credits open\n", "Main menu open\n"});
  EXPECT_EQ(Count(run.log, "Credits open\n"), 1u) << run.log;
  EXPECT_EQ(Count(run.log, "Main menu open\n"), 2u) << run.log;
}

// The inventory box that shows one of the demo's objects when the panel opens: objects go in
// the order the interface script adds them.
std::int32_t BoxOf(const std::string& script, const std::string& object) {
  const std::string call = "INTERFACE.AddObject(\"";
  std::int32_t box = 0;
  for (std::size_t at = script.find(call); at != std::string::npos;
       at = script.find(call, at + 1)) {
    if (script.compare(at + call.size(), object.size() + 1, object + "\"") == 0) return box;
    ++box;
  }
  return -1;
}

// Closes the greeting, opens the panel, takes the object out of its box, closes the panel (or
// leaves it open) and drops the object on the scene with a short press.
std::string DropOnTheScene(std::int32_t box, bool closePanel = true) {
  const std::int32_t x = 174 + 66 * box;
  const std::string take = "move " + std::to_string(x) + " 519\nclick left\nwait 300\n";
  return "wait 1000\nmove 400 260\nclick left\nwait 400\nmove 400 150\nclick right\nwait 400\n" +
         take + "move 400 200\n" + (closePanel ? "click right\n" : "") +
         "wait 300\npress left\nwait 20\nrelease left\n";
}

// Pixels of the area with both red and green above 0xC0: the credits' white text, the debug
// page's yellow captions.
int Bright(const std::vector<std::uint32_t>& pixels, const Area& area) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const std::uint32_t pixel = pixels[std::size_t(y) * 800 + std::size_t(x)];
      count += (pixel >> 16 & 0xFF) > 0xC0 && (pixel >> 8 & 0xFF) > 0xC0;
    }
  }
  return count;
}

class DemoPageTest : public GameProgramTest {
 protected:
  // A replay that drops `object` on the scene, then `more`, played and checked.
  GameRun DropAndRun(const std::string& object, const std::string& more, bool closePanel = true) {
    SkipIntro();
    const std::int32_t box =
        BoxOf(testsupport::ReadFile(m_Dir.path() / "data/CMN/CMN/Scp/Interface.scp"), object);
    EXPECT_GE(box, 0);
    EXPECT_LT(box, 9);
    WriteSequence(m_Dir, "page.rec", DropOnTheScene(box, closePanel) + more);
    // Stepped clocks: the credits scroll by the frames' time, the same on a loaded machine.
    return Play("--replay 'Seq\\page.rec' --frames 3" + kStepped);
  }
};

// The scroll opens the credits: eight seconds on, the text has come up 200 pixels, its top at
// 400, one line a credit line with the blank lines between them. A replay ends with its last
// record, so a move closes the wait.
TEST_F(DemoPageTest, TheScrollDroppedOnTheSceneOpensTheCreditsScrollingOverTheirBackground) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = DropAndRun("scroll", "wait 8000\nmove 401 200\n"));
  const std::vector<std::uint32_t>& pixels = run.frame;
  EXPECT_GT(Bright(pixels, {0, 400, 800, 600}), 200);
  EXPECT_EQ(Bright(pixels, {0, 0, 800, 390}), 0);
  // Runs of rows with text, split by the blank lines: a text drawn as one line (its breaks
  // shown as glyphs) wraps into three lines at most, 60 pixels; the credits' own lines give at
  // least four blocks, down to the screen's bottom.
  EXPECT_GT(Bright(pixels, {0, 540, 800, 600}), 0);
  int runs = 0;
  bool inText = false;
  for (int y = 390; y < 600; ++y) {
    const bool text = Bright(pixels, {0, y, 800, y + 1}) > 0;
    runs += text && !inText;
    inText = text;
  }
  EXPECT_GE(runs, 4);
  // The background's blue ramp, not the scene.
  const std::uint32_t corner = pixels[10 * 800 + 10];
  EXPECT_GT(corner & 0xFF, corner >> 16 & 0xFF);
  EXPECT_GT(corner & 0xFF, 0x20u);
}

// The scroll dropped while the inventory stays open: the credits hide the inventory bar as the
// menus do, so their text shows down to the screen's bottom and no object's box is over it.
TEST_F(DemoPageTest, TheCreditsOpenedOverTheOpenInventoryShowNoInventoryBar) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = DropAndRun("scroll", "wait 8000\nmove 401 200\n", false));
  const std::vector<std::uint32_t>& pixels = run.frame;
  EXPECT_EQ(Count(pixels, kBox0, kKeyGold), 0);
  EXPECT_GT(Bright(pixels, {0, 487, 800, 551}), 0);
  const std::uint32_t corner = pixels[520 * 800 + 10];  // the background's blue, not the panel
  EXPECT_GT(corner & 0xFF, corner >> 16 & 0xFF) << std::hex << corner;
}

// The map opens the debug page: its 23 captions over the dark background, the greeting gone, and
// a click on "Pod" reaching the page's interface script twice, from the widget and the button.
TEST_F(DemoPageTest, TheMapDroppedOnTheSceneOpensTheDebugPageWhoseLevelsHearAClickTwice) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run =
                              DropAndRun("map", "wait 1000\nmove 400 443\nclick left\nwait 300\n"));
  const std::vector<std::uint32_t>& pixels = run.frame;
  EXPECT_NE(run.log.find("Debug page open\n"), std::string::npos) << run.log;
  EXPECT_EQ(Count(run.log, "Debug widget DesertHouseLevel LevelPod\n"), 1u) << run.log;
  EXPECT_EQ(Count(run.log, "Debug button LevelPod\n"), 1u) << run.log;
  // A caption in each of the 23 rows, 25 pixels apart from the first at 18.
  for (int row = 0; row < 23; ++row) {
    const int y = 18 + 25 * row;
    EXPECT_GT(Bright(pixels, {300, y - 8, 500, y + 8}), 30) << row;
  }
  EXPECT_EQ(Bright(pixels, {0, 0, 280, 600}), 0);
  EXPECT_LT(Bright(pixels, {200, 220, 600, 380}), 6000);  // the greeting box is closed
  const std::uint32_t corner = pixels[10 * 800 + 10];
  EXPECT_GT(corner >> 16 & 0xFF, corner & 0xFF);
}

// The right button on the greeting opens the menu screen on the demo's main page, whose script
// makes its panel of screen items and hands them to the page: all of it in the last frame, and
// no item error in the log.
TEST_F(GameProgramTest, TheMainPageShowsThePanelItsScriptMakes) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(
      run = Play("--no-intro --replay 'Seq\\main_page.rec' --frames 3" + kStepped));
  testsupport::ExpectMainPagePanel(run.frame);
}

// After New game, the first click greets the player again and the second closes the greeting.
Sequence& NewGameGreeted(Sequence& sequence, std::uint32_t time) {
  return sequence.Click(kEntryX, kNewGameY, time)
      .Click(400, 300, time + 1000)
      .Click(400, 260, time + 2000);
}

// The inventory opened on the bare scene, the key taken from box 0 and dropped on the scene with
// a short press: the key is used up and its line starts. With `skipped` the space bar is held down
// from before the drop, so the line is skipped as soon as it starts, whatever its sound's time.
Sequence& KeyDropped(Sequence& sequence, std::uint32_t time, bool skipped = false) {
  sequence.Click(400, 150, time, 2).Click(174, 519, time + 1000).Move(400, 200, time + 2000);
  if (skipped) sequence.KeyDown(kKeySpace, true, time + 2100);
  sequence.Buttons(1, time + 2200).Buttons(0, time + 2220);
  if (skipped) sequence.KeyDown(kKeySpace, false, time + 2400);
  return sequence;
}

// Save and Resume show their disabled frame (grey, at their entries) and take no click until a
// game runs: the menu's script enables them when it opens after New game. Resumed before, the
// player would face a black screen.
TEST_F(GameProgramTest, TheSaveAndResumeEntriesAreDisabledUntilAGameRuns) {
  constexpr std::uint32_t kDisabledGrey = 0x3C3C3C;
  constexpr std::uint32_t kNormalFill = 0x463418;
  struct Case {
    const char* name;
    bool newGame;
    std::uint32_t saveFill;
  };
  const Case cases[] = {{"first menu", false, kDisabledGrey},
                        {"after New game", true, kNormalFill}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Sequence sequence;
    if (c.newGame) {
      sequence.Click(kEntryX, kNewGameY, kMenuUp).Key(kKeyEscape, kMenuUp + 1000);
    } else {
      // Through the options page and back: the menu opened again has dropped the greeting the
      // start-up showed over it.
      sequence.Click(kEntryX, kOptionsY, kMenuUp)
          .Click(56, 516, kMenuUp + 1000)
          .Click(kEntryX, kSaveGameY, kMenuUp + 1500)  // a disabled entry tells no click
          .Click(kEntryX, kResumeGameY, kMenuUp + 1700);
    }
    sequence.Move(100, 100, kMenuUp + 2000);
    gametest::WriteDemoData(m_Dir, "Seq/menu.seq", sequence.Bytes());
    GameRun run;
    ASSERT_NO_FATAL_FAILURE(run = Play("--replay 'Seq\\menu.seq' --frames 5" + kStepped));
    for (const std::int32_t y : {kSaveGameY, kResumeGameY}) {
      EXPECT_TRUE(PixelNear(run.frame, 300, y - 10, c.saveFill));
    }
    EXPECT_TRUE(PixelNear(run.frame, 300, kLoadGameY - 10, kNormalFill));
    EXPECT_EQ(run.log.find("Main menu MenuSaveGame"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Main menu MenuResumeGame"), std::string::npos) << run.log;
  }
}

// Subtitles switched off in the options page: the key's line played next shows no text in its
// box; with the box left on, the same line shows its text.
TEST_F(GameProgramTest, ALineAfterSubtitlesAreSwitchedOffShowsNoSubtitleBox) {
  for (const bool off : {true, false}) {
    SCOPED_TRACE(off ? "subtitles off" : "subtitles on");
    Fresh();
    // The line still plays in the last frame.
    LongKeyLine();
    Sequence sequence;
    sequence.Click(kEntryX, kOptionsY, kMenuUp);
    if (off) sequence.Click(435, 310, kMenuUp + 1000);
    sequence.Click(56, 516, kMenuUp + 2000);
    NewGameGreeted(sequence, kMenuUp + 3000);
    KeyDropped(sequence, kMenuUp + 6000);
    gametest::WriteDemoData(m_Dir, "Seq/line.seq", sequence.Bytes());
    GameRun run;
    ASSERT_NO_FATAL_FAILURE(run = Play("--replay 'Seq\\line.seq' --frames 3" + kStepped));
    const std::string config = testsupport::ReadFile(GameDir() / "config.ini");
    EXPECT_NE(config.find(off ? "bSubtitles=0" : "bSubtitles=1"), std::string::npos) << config;
    EXPECT_NE(run.log.find("--- Inventory after SupInventoryItem: --- \n--> lamp\n"),
              std::string::npos)
        << run.log;
    const std::vector<std::uint32_t>& pixels = run.frame;
    if (off) {
      EXPECT_EQ(Count(pixels, kDialogA, 0), 0);
    } else {
      EXPECT_GT(Count(pixels, kDialogA, 0), 20);
    }
  }
}

// New game, save in slot 0, the key dropped (used up), load slot 0: the state logged after the
// load equals the one logged after the save, the key is back in box 0 and the save lies in the
// player's folder of the run.
TEST_F(GameProgramTest, ALoadedGameGivesBackTheKeyUsedUpAfterItsSave) {
  Sequence sequence;
  NewGameGreeted(sequence, kMenuUp);
  sequence.Key(kKeyEscape, kMenuUp + 3000)
      .Click(kEntryX, kSaveGameY, kMenuUp + 4000)
      .Click(kSlotX, kSlotY, kMenuUp + 5000);
  // The line is skipped as it starts: the menu key waits for the end of a line.
  KeyDropped(sequence, kMenuUp + 6000, true);
  sequence.Key(kKeyEscape, kMenuUp + 9000)
      .Click(kEntryX, kLoadGameY, kMenuUp + 10000)
      .Click(kSlotX, kSlotY, kMenuUp + 11000)
      .Click(400, 150, kMenuUp + 12000, 2);
  gametest::WriteDemoData(m_Dir, "Seq/key_save.seq", sequence.Bytes());
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = Play("--replay 'Seq\\key_save.seq' --frames 3" + kStepped));
  const auto state = [&run](const std::string& when) {
    const std::string head = "Demo state " + when + ": ";
    const std::size_t at = run.log.find(head);
    if (at == std::string::npos) return std::string();
    const std::size_t from = at + head.size();
    return run.log.substr(from, run.log.find('\n', from) - from);
  };
  EXPECT_EQ(state("saved"), "games 1, inventory key lamp") << run.log;
  EXPECT_EQ(state("loaded"), state("saved")) << run.log;
  // The key was used up between the two.
  const std::size_t saved = run.log.find("Demo state saved");
  const std::size_t used =
      run.log.find("--- Inventory after SupInventoryItem: --- \n--> lamp\n", saved);
  EXPECT_LT(used, run.log.find("\n3000\n", used)) << run.log;  // its line, skipped
  EXPECT_LT(run.log.find("\n3000\n", used), run.log.find("Demo state loaded")) << run.log;
  const std::vector<std::uint32_t>& pixels = run.frame;
  EXPECT_GT(Count(pixels, kBox0, kKeyGold), 20) << run.log;
  const fs::path folder = m_Dir.path() / "Users" / "player";
  ASSERT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(fs::is_empty(folder));
}

// The replays through the demo's places: the intro skipped and the mouse-centring option off, so
// that the view turns while the mouse stays in a margin of the screen. The stepped clocks make a
// turn the same on every machine.
class DemoPlacesTest : public GameProgramTest {
 protected:
  // After New game the first click greets the player again and the second, on the box, closes
  // it. Both lie off the door, left of the screen's centre.
  static constexpr char kGreeted[] = "move 250 350\nclick left\nwait 500\nclick left\nwait 500\n";
  // New game from the main menu, then `moves` in the hall, played and checked.
  GameRun FromTheHall(const std::string& moves, const ExpectedErrors& expectedErrors = {}) {
    return AfterNewGame(kGreeted + moves, expectedErrors);
  }
  // The menu key opens the main menu, New game enters the hall, then `moves`.
  GameRun AfterNewGame(const std::string& moves, const ExpectedErrors& expectedErrors = {}) {
    return Play(PlacesReplay(moves), expectedErrors);
  }
  // The replay of AfterNewGame written; answers the arguments that play it.
  std::string PlacesReplay(const std::string& moves) {
    SkipIntro();
    const fs::path config = GameDir() / "config.ini";
    std::string options = testsupport::ReadFile(config);
    const std::string centring = "bCenterMouse=1";
    EXPECT_NE(options.find(centring), std::string::npos) << options;
    if (options.find(centring) != std::string::npos)
      options.replace(options.find(centring), centring.size(), "bCenterMouse=0");
    m_Dir.Write("game/config.ini", options);
    WriteSequence(m_Dir, "places.rec",
                  "wait 500\nkey down escape\nwait 200\nkey up escape\nwait 1000\n"
                  "move 400 195\nclick left\nwait 1000\n" +
                      moves);
    return "--replay 'Seq\\places.rec' --frames 5" + kStepped;
  }
};

// A test whose table's cases each run the game: one case a test (the parameter, the case's index
// in the table), so that the program's shards share the table.
class DemoPlacesCaseTest : public DemoPlacesTest,
                           public testing::WithParamInterface<std::size_t> {};
INSTANTIATE_TEST_SUITE_P(Cases, DemoPlacesCaseTest, testing::Range(std::size_t{0}, std::size_t{3}));
class DemoPlacesFourCaseTest : public DemoPlacesCaseTest {};
INSTANTIATE_TEST_SUITE_P(Cases, DemoPlacesFourCaseTest,
                         testing::Range(std::size_t{0}, std::size_t{4}));

// New game enters the hall facing the door. A second in the left margin brings the door from the
// centre to the right, where the click finds it and leads to the garden, whose view ahead shows
// its flower bed.
TEST_F(DemoPlacesTest, NewGameEntersTheHallWhoseTurnedDoorLeadsToTheGarden) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(
      run = FromTheHall(
          "move 60 300\nwait 1000\nmove 616 300\nwait 500\nclick left\nwait 2000\nmove 400 300\n"));
  // The door's leave goes to the hall, once, as the hall is left; the garden hears of its own
  // zones only.
  ExpectInOrder(run.log, {"Main menu MenuNewGame\n", "Hall Initialize\n", "Hall enter Door\n",
                          "Hall click Door\n", "Hall leave Door\n", "Hall UnInitialize\n",
                          "Garden Initialize\n", "Garden enter ToVault\n"});
  EXPECT_EQ(Count(run.log, "Hall click Door\n"), 1u) << run.log;
  EXPECT_EQ(Count(run.log, "Hall leave Door\n"), 1u) << run.log;
  EXPECT_EQ(Count(run.log, "Garden leave Door"), 0u) << run.log;
  const std::vector<std::uint32_t>& pixels = run.frame;
  // The garden's sky and deck, its flower bed at yaw 25 and pitch -12, and no trace of the
  // hall's door where the click was.
  EXPECT_TRUE(PixelIs(pixels, 400, 100, Skylike));
  EXPECT_TRUE(PixelIs(pixels, 400, 520, Warm));
  EXPECT_TRUE(PixelNear(pixels, 640, 420, 0xE650AA));
  EXPECT_TRUE(PixelIs(pixels, 616, 340, Warm));
  EXPECT_FALSE(PixelNear(pixels, 616, 340, 0xC82828));
}

// Four seconds in the right margin turn the hall a quarter round to the desk's lamp; its zone
// shows the desk, a fixed picture of its own, and the desk's 2D zone in the bottom-left corner
// leads back to the hall.
TEST_F(DemoPlacesTest, TheHallsLampLeadsToTheDeskWhoseCornerLeadsBack) {
  const std::string toDesk =
      "move 740 300\nwait 4000\nmove 400 300\nwait 500\nclick left\nwait 1500\n"
      "move 100 560\nwait 500\n";
  struct Case {
    const char* name;
    std::string moves;
    std::vector<std::string> lines;
    bool atDesk;
  };
  const Case cases[] = {
      {"at the desk",
       toDesk + "move 101 560\n",
       {"Hall enter ToDesk\n", "Hall click ToDesk\n", "Hall UnInitialize\n", "Desk Initialize\n",
        "Desk enter Back\n"},
       true},
      {"back in the hall",
       toDesk + "click left\nwait 1500\nmove 400 300\n",
       {"Desk Initialize\n", "Desk click Back\n", "Desk UnInitialize\n", "Hall Initialize\n"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    GameRun run;
    ASSERT_NO_FATAL_FAILURE(run = FromTheHall(c.moves));
    ExpectInOrder(run.log, c.lines);
    const std::vector<std::uint32_t>& pixels = run.frame;
    // The desk's wooden ramp, light at the top and dark at the bottom; the hall's walls and
    // floor otherwise.
    EXPECT_EQ(Near(pixels, 400, 3, 0xAA783C), c.atDesk) << std::hex << pixels[3 * 800 + 400];
    EXPECT_EQ(Near(pixels, 600, 596, 0x462814), c.atDesk) << std::hex << pixels[596 * 800 + 600];
    if (!c.atDesk) {  // bricks and tiles, not a black screen
      for (const std::uint32_t p : {pixels[3 * 800 + 400], pixels[596 * 800 + 600]}) {
        EXPECT_GT(Red(p) + Green(p) + Blue(p), 0x60u) << std::hex << p;
      }
    }
  }
}

// From the garden ahead to the vault, whose zone opens keypad 1: the code typed on its buttons
// closes it, and the vault shows its door open.
TEST_F(DemoPlacesTest, TheVaultsKeypadOpensItsDoorOnTheCode) {
  std::string moves =
      "move 60 300\nwait 1000\nmove 616 300\nwait 500\nclick left\nwait 2000\n"
      "move 400 300\nwait 500\nclick left\nwait 1500\n";
  // The keypad's zone right of the door, then 4, 2, 7 and 1.
  for (const char* at : {"600 300", "305 225", "400 150", "305 300", "305 150"}) {
    moves += std::string("move ") + at + "\nclick left\nwait 600\n";
  }
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = FromTheHall(moves + "wait 1000\nmove 700 560\n"));
  ExpectInOrder(run.log,
                {"Hall click Door\n", "Garden Initialize\n", "Garden click ToVault\n",
                 "Vault Initialize\n", "Vault click Keypad\n", "Keypad: 4\n", "Keypad: 2\n",
                 "Keypad: 7\n", "Keypad: 1\n", "Keypad: open\n", "Vault door open\n"});
  EXPECT_EQ(Count(run.log, "Keypad: open\n"), 1u) << run.log;
  const std::vector<std::uint32_t>& pixels = run.frame;
  EXPECT_TRUE(PixelNear(pixels, 420, 340, 0xFAE2A0));
  EXPECT_TRUE(PixelNear(pixels, 310, 340, 0x784824));
}

// From the hall (after New game's greeting) through the garden to the vault.
const std::string kToTheVault =
    "move 60 300\nwait 1000\nmove 616 300\nwait 500\nclick left\nwait 2000\n"
    "move 400 300\nwait 500\nclick left\nwait 1500\n";
// The vault's keypad, and the code typed on it.
const std::string kVaultCode = [] {
  std::string moves;
  for (const char* at : {"600 300", "305 225", "400 150", "305 300", "305 150"})
    moves += std::string("move ") + at + "\nclick left\nwait 600\n";
  return moves;
}();
const std::string kMenuKey = "key down escape\nwait 200\nkey up escape\nwait 1000\n";

// The vault's code belongs to the game it was typed in: New game finds the vault closed again,
// and a game saved before the code was typed loads with the vault closed.
TEST_F(DemoPlacesTest, TheVaultsCodeIsTheGamesOwnNeitherKeptByNewGameNorLostByALoad) {
  struct Case {
    const char* name;
    std::string moves;
    std::string back;  // the line after which the vault must stay closed
  };
  const Case cases[] = {
      {"new game",
       kToTheVault + kVaultCode + "wait 1000\n" + kMenuKey +
           "move 400 195\nclick left\nwait 1000\n"
           "move 250 350\nclick left\nwait 500\nclick left\nwait 500\n" +
           kToTheVault,
       "Demo state new: games 2"},
      {"load",
       kToTheVault + kMenuKey +
           "move 400 308\nclick left\nwait 1000\nmove 105 510\nclick left\nwait 1500\n" +
           kVaultCode + "wait 1000\n" + kMenuKey +
           "move 400 252\nclick left\nwait 1000\nmove 105 510\nclick left\nwait 1500\n",
       "Demo state loaded: games 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    GameRun run;
    ASSERT_NO_FATAL_FAILURE(run = FromTheHall(c.moves + "wait 1000\nmove 700 560\n"));
    ExpectInOrder(run.log, {"Vault Initialize\n", "Keypad: open\n", "Vault door open\n", c.back,
                            "Vault Initialize\n"});
    const std::size_t back = run.log.find(c.back);
    EXPECT_EQ(run.log.find("Vault door open\n", back), std::string::npos) << run.log;
    const std::vector<std::uint32_t>& pixels = run.frame;
    EXPECT_FALSE(PixelNear(pixels, 420, 340, 0xFAE2A0));
  }
}

// From the desk to the viewfinder's stand, whose zone opens the viewfinder's page. Two clicks on
// its right zone, each followed by more than the turn's 46 frames, settle the view on Nehli,
// then on Roy, whose red view the last frame shows in the sprite's place. A replay ends at its
// last event, so a move closes it after the last wait.
TEST_F(DemoPlacesTest, TheViewfinderTurnsToRoy) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(
      run = FromTheHall(
          "move 740 300\nwait 4000\nmove 400 300\nwait 500\nclick left\nwait 1500\n"
          "move 401 300\nwait 500\nclick left\nwait 1500\n"
          "move 400 301\nwait 500\nclick left\nwait 1000\n"
          "move 720 300\nwait 500\nclick left\nwait 4000\nclick left\nwait 4000\nmove 721 300\n"));
  ExpectInOrder(run.log, {"Desk Initialize\n", "Desk click ToFinder\n", "Finder Initialize\n",
                          "Finder click Viewfinder\n", "PuzzleBaViewfinderInterface Initialize\n",
                          "PuzzleBaViewfinderInterface TurnRightZone Clic\n", "Will See: Nehli\n",
                          "PuzzleBaViewfinderInterface TurnRightZone Clic\n", "Will See: Roy\n"});
  const std::vector<std::uint32_t>& pixels = run.frame;
  // Roy's view where the screen sprite stands; the viewfinder's frame beside it.
  EXPECT_TRUE(PixelNear(pixels, 100, 110, 0xC83C3C));
  EXPECT_FALSE(PixelNear(pixels, 500, 110, 0xC83C3C));
}

// From the hall to the desk, then through the desk's bottom-right corner to the workshop.
const std::string kToTheWorkshop =
    "move 740 300\nwait 4000\nmove 400 300\nwait 500\nclick left\nwait 1500\n"
    "move 700 560\nwait 500\nclick left\nwait 1500\n";

// The workshop's cauldron opens its page. The tin, taken from the in-game inventory's sixth box
// over the page and dropped on the cauldron, goes in: the page's script says so once and closes
// the page, and the last frame shows the workshop again.
TEST_F(DemoPlacesTest, TheTinFromTheInventoryGoesIntoTheWorkshopsCauldron) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = FromTheHall(kToTheWorkshop +
                                            "move 225 300\nwait 500\nclick left\nwait 1000\n"
                                            "move 400 150\nclick right\nwait 400\n"
                                            "move 504 519\nclick left\nwait 300\n"
                                            "move 400 200\nclick right\nwait 300\n"
                                            "move 400 300\nwait 300\nclick left\nwait 1000\n"
                                            "move 401 300\n"));
  ExpectInOrder(run.log, {"Desk click ToWorkshop\n", "Desk UnInitialize\n", "Workshop Initialize\n",
                          "Workshop open p_ka_cauldron\n", "Cauldron: tin in\n"});
  EXPECT_EQ(Count(run.log, "Cauldron: tin in\n"), 1u) << run.log;
  // The tin is used up: no inventory listed after the page opened holds it again.
  const std::size_t opened = run.log.find("Workshop open p_ka_cauldron\n");
  EXPECT_EQ(run.log.find("--> kraklenut\n", opened), std::string::npos) << run.log;
  const std::vector<std::uint32_t>& pixels = run.frame;
  // The workshop's ramp from edge to edge; the page would leave black above and below its band.
  EXPECT_TRUE(PixelNear(pixels, 400, 3, 0x3C3228));
  EXPECT_TRUE(PixelNear(pixels, 600, 596, 0x0F0C0A));
}

// A display case's interface takes the demo's listener script, which hears its "Initialize" at
// each opening and every widget event (an Enter each frame while the open case holds); the run's
// check asks for no error line.
void ExpectTheCasesListener(const std::string& log, std::size_t openings = 1) {
  EXPECT_EQ(Count(log, "PuzzleMpLibInterface Initialize\n"), openings) << log;
}

// The workshop's pages fill the screen below the top band that every page leaves (their
// pictures stand at row 37): the cauldron's shows its iron pot, the cup's the buttons' plinth,
// and neither leaves a black band at the bottom.
TEST_F(DemoPlacesTest, TheWorkshopsPagesShowTheirPicturesToTheBottomOfTheScreen) {
  const struct {
    const char* name;
    const char* zone;
    std::int32_t x, y;
    std::uint32_t shape;
    std::size_t caseOpenings;
  } cases[] = {{"cauldron", "225 300", 430, 300, 0x1C1C20, 0},
               {"cup", "575 300", 280, 460, 0x372312, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    GameRun run;
    ASSERT_NO_FATAL_FAILURE(run = FromTheHall(kToTheWorkshop + "move " + c.zone +
                                              "\nwait 500\nclick left\nwait 1000\nmove 790 30\n"
                                              "wait 300\nmove 791 30\n"));
    ASSERT_NE(run.log.find(std::string("Workshop open p_")), std::string::npos) << run.log;
    ExpectTheCasesListener(run.log, c.caseOpenings);
    const std::vector<std::uint32_t>& pixels = run.frame;
    EXPECT_TRUE(PixelNear(pixels, c.x, c.y, c.shape));
    const std::uint32_t bottom = pixels[590 * 800 + 400];
    EXPECT_GT(Red(bottom) + Green(bottom) + Blue(bottom), 0x30u) << std::hex << bottom;
    EXPECT_TRUE(PixelNear(pixels, 400, 20, 0x000000));
  }
}

// The workshop's display case opens its page: two presses on the left button, three on the
// centre one and two on the right one open the case, which holds on its gold last frame, drawn
// at the top left of the page. The page has no script: its opening and its buttons log that
// alone.
TEST_F(DemoPlacesTest, TheWorkshopsCupCaseOpensOnTwoThreeAndTwoPresses) {
  std::string moves = kToTheWorkshop + "move 575 300\nwait 500\nclick left\nwait 1000\n";
  for (const char* at :
       {"317 418", "317 418", "400 428", "400 428", "400 428", "483 418", "483 418"}) {
    moves += std::string("move ") + at + "\nclick left\nwait 300\n";
  }
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = FromTheHall(moves + "wait 2000\nmove 700 560\n"));
  ExpectInOrder(
      run.log, {"Desk click ToWorkshop\n", "Workshop Initialize\n", "Workshop open p_mp_libcup\n"});
  ExpectTheCasesListener(run.log);
  const std::vector<std::uint32_t>& pixels = run.frame;
  const std::uint32_t gold = pixels[97 * 800 + 80];
  EXPECT_GT(gold >> 16 & 0xFF, 200u) << std::hex << gold;
  EXPECT_GT(gold >> 8 & 0xFF, 160u) << std::hex << gold;
  EXPECT_LT(gold & 0xFF, 80u) << std::hex << gold;
}

// The lamp dropped on the workshop's cup case goes back to the row as the case's page opens: the
// panel left open under the page shows it at the row's end, though the page draws the inventory
// without updating it.
TEST_F(DemoPlacesTest, AnObjectGivenBackAsAPageOpensShowsInTheRowUnderThePage) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(
      run =
          FromTheHall(kToTheWorkshop + "move 400 150\nclick right\nwait 400\nmove 240 519\n"
                                       "click left\nwait 300\nmove 575 300\nwait 300\nclick left\n"
                                       "wait 1000\nmove 576 300\nwait 300\n"));
  ExpectTheCasesListener(run.log);
  ExpectInOrder(run.log,
                {"Workshop Initialize\n", "--- Inventory after SupInventoryItem: --- \n--> key\n",
                 "Workshop use lamp on CupCase\n",
                 "--- Inventory after AddInventoryItem: --- \n--> key\n--> book\n--> scroll\n"
                 "--> map\n--> kraklenut\n--> lamp\n",
                 "Workshop open p_mp_libcup\n"});
  const std::vector<std::uint32_t>& pixels = run.frame;
  // The case's plinth above the panel, and the lamp in the sixth box.
  EXPECT_TRUE(PixelNear(pixels, 280, 460, 0x372312));
  EXPECT_GT(Count(pixels, {472, 487, 536, 551}, kLampGlow), 20);
}

// While the cup case's page is open no press reaches the workshop behind it: neither one on the
// case's zone, in front of the workshop's own zone for the case, nor one on the row drawn under
// the page, which the page takes as a press outside its zone and leaves on. Only the press after
// that, on the workshop itself, opens the case again.
TEST_F(DemoPlacesTest, NoPressReachesTheWorkshopBehindTheOpenCupCase) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(
      run =
          FromTheHall(kToTheWorkshop + "move 400 150\nclick right\nwait 400\nmove 504 519\n"
                                       "click left\nwait 300\nmove 575 300\nwait 300\nclick left\n"
                                       "wait 1000\nmove 600 250\nwait 300\nclick left\nwait 500\n"
                                       "move 168 510\nwait 300\nclick left\nwait 500\n"
                                       "move 600 250\nwait 300\nclick left\nwait 1000\n"
                                       "move 601 250\nwait 300\n"));
  ExpectTheCasesListener(run.log, 2);
  const std::string open = "Workshop open p_mp_libcup\n";
  ExpectInOrder(run.log, {"Workshop use kraklenut on CupCase\n", open,
                          "ENTERING WIDGET intefaceqz: Inv2Box0\n",
                          "CLICK DOWN WIDGET intefaceqz: Root\n", open});
  EXPECT_EQ(Count(run.log, open), 2u) << run.log;
  // From the case's opening until the page has left, neither the workshop's script nor the
  // in-game interface hears a thing.
  const std::size_t opened = run.log.find(open) + open.size();
  const std::string underThePage =
      run.log.substr(opened, run.log.find("ENTERING WIDGET intefaceqz: Inv2Box0\n") - opened);
  EXPECT_EQ(underThePage.find("Workshop"), std::string::npos) << underThePage;
  EXPECT_EQ(underThePage.find("intefaceqz"), std::string::npos) << underThePage;
  EXPECT_EQ(run.log.find("CLICK DOWN WIDGET intefaceqz: Inv2Box0"), std::string::npos) << run.log;
  const std::vector<std::uint32_t>& pixels = run.frame;
  // The case's plinth: its page again.
  EXPECT_TRUE(PixelNear(pixels, 280, 460, 0x372312));
}

// The pointer resting on a box of the open row, below the dead zone, leaves the view as it was:
// the row is the interface's, where the mouse does not look around. The door stays ahead.
TEST_F(DemoPlacesTest, ThePointerOnABoxOfTheOpenRowLeavesTheViewStill) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(
      run = FromTheHall(
          "move 400 150\nclick right\nwait 400\nmove 174 548\nwait 3000\nmove 175 548\n"));
  ExpectInOrder(run.log, {"Hall Initialize\n", "ENTERING WIDGET intefaceqz: Inv2Box0\n"});
  const std::vector<std::uint32_t>& pixels = run.frame;
  EXPECT_TRUE(PixelNear(pixels, 430, 280, 0xC82828));
}

// Four seconds in the left margin turn the garden to its pulsing lamp, some 100 degrees left of
// the view ahead; the mouse on it, then a click, reach the garden's script, the click once. The
// turn may sweep the lamp under the mouse in the margin before.
TEST_F(DemoPlacesTest, TheGardensLampHearsTheMouseOverItAndItsClick) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(
      run = FromTheHall(
          "move 60 300\nwait 1000\nmove 616 300\nwait 500\nclick left\nwait 2000\n"
          "move 60 300\nwait 4000\nmove 330 255\nwait 500\nclick left\nwait 500\nmove 331 255\n"));
  ExpectInOrder(run.log, {"Garden Initialize\n", "Garden SpriteNotify Lamp 1 0\n",
                          "Garden SpriteNotify Lamp 1 1\n"});
  EXPECT_EQ(Count(run.log, "Garden SpriteNotify Lamp 1 1\n"), 1u) << run.log;
  const std::vector<std::uint32_t>& pixels = run.frame;
  // The lamp's own colour around the mouse, and the sky beside it.
  EXPECT_TRUE(PixelNear(pixels, 310, 240, 0xFAB43C));
  EXPECT_TRUE(PixelIs(pixels, 400, 100, Skylike));
}

// A game saved while the hall is turned a quarter round to the desk's lamp and loaded from the
// first menu of a fresh run shows the lamp again, not the door a new game faces.
TEST_F(DemoPlacesTest, AGameLoadedFromTheFirstMenuShowsTheViewThatWasSaved) {
  GameRun saving;
  ASSERT_NO_FATAL_FAILURE(
      saving = FromTheHall(
          "move 740 300\nwait 4000\nmove 400 300\nwait 500\n"
          "key down escape\nwait 200\nkey up escape\nwait 1000\n"
          "move 400 308\nclick left\nwait 1000\nmove 105 510\nclick left\nwait 1000\n"));
  ASSERT_NE(saving.log.find("Demo state saved: games 1"), std::string::npos) << saving.log;

  // Straight from the load page's gem to the dead zone: the mouse turns nothing on the way.
  WriteSequence(m_Dir, "load.rec",
                "wait 500\nkey down escape\nwait 200\nkey up escape\nwait 1000\n"
                "move 400 252\nclick left\nwait 1000\n"
                "move 105 510\nclick left\nwait 100\nmove 400 300\nwait 2000\n");
  GameRun loading;
  ASSERT_NO_FATAL_FAILURE(loading = Play("--replay 'Seq\\load.rec' --frames 30" + kStepped));
  ExpectInOrder(loading.log, {"Demo state loaded: games 1", "Hall Initialize\n"});
  const std::vector<std::uint32_t>& pixels = loading.frame;
  // The lamp's yellow just above the centre, and no red of the door beside the cursor.
  int lamp = 0;
  for (std::int32_t y = 200; y < 300; ++y) {
    for (std::int32_t x = 350; x < 450; ++x) lamp += Near(pixels, x, y, 0xFADC50);
  }
  EXPECT_GT(lamp, 1000) << std::hex << pixels[255 * 800 + 400];
  EXPECT_FALSE(PixelNear(pixels, 370, 300, 0xC82828));
}

// From the hall a quarter turn right to the desk, through its lamp.
const std::string kToTheDesk =
    "move 740 300\nwait 4000\nmove 400 300\nwait 500\nclick left\nwait 1500\n";

// A press that the interface takes does not reach the zone behind it. The greeting box stands
// over the hall's door: the click that brings it up and the one that closes it open no door.
// At the desk the lamp, which has no use there, is dropped on the viewfinder's zone: the
// interface's script leaves it in hand, the zone's script takes it, gives it back to the
// inventory at the row's end and keeps the desk; the same zone then leads to the viewfinder.
TEST_F(DemoPlacesTest, APressTheInterfaceTakesDoesNotReachTheZoneBehindIt) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(
      run = AfterNewGame("move 400 300\nclick left\nwait 500\nclick left\nwait 1000\n"
                         "move 401 300\nwait 300\n"));
  ExpectInOrder(run.log, {"Hall Initialize\n", "CLICK DOWN WIDGET intefaceqz: Root\n",
                          "ENTERING WIDGET intefaceqz: MessageBox\n"});
  EXPECT_EQ(run.log.find("Hall click Door"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("Garden Initialize"), std::string::npos) << run.log;
  // The hall's door beside the mouse, and no box left over it.
  EXPECT_TRUE(PixelNear(run.frame, 430, 280, 0xC82828));
  EXPECT_EQ(Count(run.frame, {200, 220, 600, 380}, 0), 0);

  Fresh();
  ASSERT_NO_FATAL_FAILURE(
      run = FromTheHall(kToTheDesk +
                        "move 400 150\nclick right\nwait 400\nmove 240 519\nclick left\nwait 300\n"
                        "move 400 200\nclick right\nwait 300\nmove 400 300\nwait 300\n"
                        "click left\nwait 1000\n"
                        "move 401 300\nwait 300\nclick left\nwait 1500\nmove 400 300\n"));
  ExpectInOrder(
      run.log,
      {"Desk Initialize\n", "--- Inventory after SupInventoryItem: --- \n--> key\n--> book\n",
       "Desk enter ToFinder\n", "DROP WIDGET intefaceqz: Root\n", "Desk use lamp on ToFinder\n",
       "--- Inventory after AddInventoryItem: --- \n--> key\n--> book\n--> scroll\n--> map\n"
       "--> kraklenut\n--> lamp\n",
       "Desk click ToFinder\n", "Finder Initialize\n"});
  EXPECT_EQ(Count(run.log, "Desk click ToFinder"), 1u) << run.log;
}

// An object in hand is heard by the zones as the mouse is: entering the hall's door with the
// lamp tells the hall's script, and the press that drops it reaches the interface's script on
// the scene first (which leaves the lamp in hand), then the door's. The lamp has no use there:
// the hall's script gives it back to the inventory, at the row's end, and the hall stays.
TEST_F(DemoPlacesTest, AnObjectUsedOnAZoneIsTheZoneScriptsToTake) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(
      run = FromTheHall("move 400 150\nclick right\nwait 400\nmove 240 519\nclick left\nwait 300\n"
                        "move 400 300\nwait 300\npress left\nwait 20\nrelease left\nwait 500\n"
                        "move 401 300\nwait 300\n"));
  ExpectInOrder(
      run.log,
      {"Hall Initialize\n", "--- Inventory after SupInventoryItem: --- \n--> key\n--> book\n",
       "Hall enter Door\n", "DROP WIDGET intefaceqz: Root\n", "Hall use lamp on Door\n",
       "--- Inventory after AddInventoryItem: --- \n--> key\n--> book\n--> scroll\n"
       "--> map\n--> kraklenut\n--> lamp\n"});
  EXPECT_EQ(run.log.find("Hall click Door"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("Garden Initialize"), std::string::npos) << run.log;
  const std::vector<std::uint32_t>& pixels = run.frame;
  // Still the hall: its door beside the mouse; nothing on the cursor.
  EXPECT_TRUE(PixelNear(pixels, 430, 280, 0xC82828));
  EXPECT_EQ(Count(pixels, {380, 280, 480, 380}, kLampGlow), 0);
}

// One press acts once. The book, the scroll and the map are the interface's: dropped on a zone,
// the interface's script takes each (the book prints, the scroll opens the credits, the map the
// debug page) and the zone behind hears nothing of the press, neither as a click nor as an object
// used on it. The credits stay up though the button that dropped the scroll is held a while, and
// nothing waits for a later click: the menu key and Resume go back to the place, from the credits
// opened under a button held through the menu key as from the debug page, and no page opens
// again.
TEST_P(DemoPlacesFourCaseTest, AnObjectTheInterfaceTakesOnAZoneIsNotUsedThereToo) {
  // Takes the object out of its box with the panel open, then drops it at `at` with a press
  // held `held` milliseconds.
  const auto dropFromBox = [](std::int32_t box, const char* at, const char* held) {
    return "move 400 150\nclick right\nwait 400\nmove " + std::to_string(174 + 66 * box) +
           " 519\nclick left\nwait 300\nmove " + at + "\nwait 300\npress left\nwait " + held +
           "\nrelease left\nwait 1000\n";
  };
  const auto red = [](std::uint32_t p) { return Red(p) > 0xA0 && Green(p) < 0x50; };
  struct Case {
    const char* name;
    std::string moves;
    std::vector<std::string> lines;
    std::vector<std::string> never;
    std::string once;
    std::function<bool(const std::vector<std::uint32_t>&)> picture;
  };
  const Case cases[] = {
      {"the book on the hall's door",
       dropFromBox(2, "400 300", "20") + "move 401 300\nwait 300\n",
       {"Hall enter Door\n", "document imprim",
        "--- Inventory after AddInventoryItem: --- \n--> key\n--> lamp\n--> scroll\n--> map\n"
        "--> kraklenut\n--> book\n"},
       {"Hall click Door", "Hall use", "Garden Initialize"},
       "Hall enter Door\n",
       // Still the hall, its door beside the mouse.
       [&red](const std::vector<std::uint32_t>& pixels) { return red(pixels[280 * 800 + 430]); }},
      {"the scroll on the hall's door, the button held",
       dropFromBox(3, "400 300", "1500") + "wait 1000\nmove 401 300\n",
       {"Hall enter Door\n", "Credits open\n"},
       {"Hall click Door", "Hall use", "Garden Initialize", "Main menu open"},
       "Credits open\n",
       // The credits' blue background, not the hall's bricks.
       [](const std::vector<std::uint32_t>& pixels) {
         const std::uint32_t corner = pixels[10 * 800 + 10];
         return Blue(corner) > Red(corner) && Blue(corner) > 0x20;
       }},
      // The button still down as the menu key opens the menu: its release is the menu's, and
      // Resume's release opens nothing left over.
      {"the scroll on the hall's door, the button held through the menu key, then Resume",
       "move 400 150\nclick right\nwait 400\nmove 372 519\nclick left\nwait 300\n"
       "move 400 300\nwait 300\npress left\nwait 300\n" +
           kMenuKey +
           "move 700 100\nwait 300\nrelease left\nwait 500\nmove 400 364\nclick left\n"
           "wait 1500\nmove 401 300\nwait 300\n",
       {"Hall enter Door\n", "Credits open\n", "Main menu open\n", "Main menu MenuResumeGame\n"},
       {"Hall click Door", "Hall use", "Garden Initialize"},
       "Credits open\n",
       [&red](const std::vector<std::uint32_t>& pixels) { return red(pixels[280 * 800 + 430]); }},
      {"the map on the workshop's cup case, then the menu and Resume",
       kToTheWorkshop + dropFromBox(4, "575 300", "20") + kMenuKey +
           "move 400 364\nclick left\nwait 1500\nmove 401 300\nwait 300\n",
       {"Desk click ToWorkshop\n", "Workshop Initialize\n", "Debug page open\n", "Main menu open\n",
        "Main menu MenuResumeGame\n"},
       {"Workshop open", "Workshop use"},
       "Debug page open\n",
       // The workshop's ramp from edge to edge, not a page's black band.
       [](const std::vector<std::uint32_t>& pixels) {
         return Near(pixels, 400, 3, 0x3C3228) && Near(pixels, 600, 596, 0x0F0C0A);
       }},
  };
  // No printer can be reached: the book prints to PDF files.
  ::setenv("CUPS_SERVER", (m_Dir.path() / "no-cups.sock").c_str(), 1);
  ASSERT_EQ(std::size(cases), 4u);  // the suite's cases
  {
    const Case& c = cases[GetParam()];
    SCOPED_TRACE(c.name);
    Fresh();
    GameRun run;
    ASSERT_NO_FATAL_FAILURE(run = FromTheHall(c.moves));
    ExpectInOrder(run.log, c.lines);
    // Nothing of the kind from the place the object was used on.
    const std::size_t there = run.log.find(c.lines.front());
    for (const std::string& line : c.never)
      EXPECT_EQ(run.log.find(line, there), std::string::npos) << line << "\n" << run.log;
    EXPECT_EQ(Count(run.log, c.once), 1u) << run.log;
    const std::vector<std::uint32_t>& pixels = run.frame;
    EXPECT_TRUE(c.picture(pixels));
  }
  ::unsetenv("CUPS_SERVER");
}

// A line hides the cursor and the scene stops hearing the mouse: the hall's door, under the
// pointer when the key dropped on it starts the key's line, hears its leave as the line starts and
// its enter again after the line, however the line ends (skipped or played out).
TEST_F(DemoPlacesTest, TheZoneUnderThePointerHearsItsLeaveAsALineStarts) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(
      run = FromTheHall(
          "move 400 150\nclick right\nwait 400\nmove 174 519\nclick left\nwait 300\n"
          "move 400 300\nwait 300\npress left\nwait 20\nrelease left\nwait 300\n"
          "key down space\nwait 200\nkey up space\nwait 1000\nmove 401 300\nwait 300\n"));
  ExpectInOrder(run.log, {"--- Inventory after SupInventoryItem: --- \n--> lamp\n",
                          "Hall enter Door\n", "Hall leave Door\n", "Hall enter Door\n"});
  EXPECT_EQ(run.log.find("Hall click Door"), std::string::npos) << run.log;
}

// The row left open when New game is chosen is still open in the new game: the interface lives
// on through it. A click on the key's box takes the key and nothing else (the greeting waits for
// a click on the scene), and the key dropped on the hall's door is used there: its line starts.
TEST_F(DemoPlacesTest, ARowLeftOpenAtNewGameStaysOpenAndAClickOnABoxOnlyTakesItsObject) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(
      run = FromTheHall("move 400 150\nclick right\nwait 400\n" + kMenuKey +
                        "move 400 195\nclick left\nwait 1000\nmove 174 519\nclick left\nwait 300\n"
                        "move 400 300\nwait 300\nclick left\nwait 300\nmove 401 300\nwait 300\n"));
  const std::string newGame = "Main menu MenuNewGame\n";
  const std::size_t again = run.log.find(newGame, run.log.find(newGame) + newGame.size());
  ASSERT_NE(again, std::string::npos) << run.log;
  ExpectInOrder(run.log.substr(again), {"--- Inventory after SupInventoryItem: --- \n--> lamp\n",
                                        "Hall enter Door\n", "Hall leave Door\n"});
  EXPECT_EQ(run.log.find("Hall click Door"), std::string::npos) << run.log;
}

// A subtitle ended stays ended. The key's line plays to its end; the scroll then opens the
// credits, which hide the interface while they run and show it again when a click leaves them
// for the main menu; New game enters the hall. The line's box, hidden at its end, stays hidden
// through all of it.
TEST_F(DemoPlacesTest, ASubtitleEndedDoesNotComeBackAfterTheCredits) {
  const auto dropFromBox = [](std::int32_t box) {
    return "move 400 150\nclick right\nwait 400\nmove " + std::to_string(174 + 66 * box) +
           " 519\nclick left\nwait 300\nmove 400 200\nclick right\nwait 300\n"
           "move 250 350\nwait 300\npress left\nwait 20\nrelease left\n";
  };
  // The key leaves the row: the scroll, fourth before, is third then. The key's line is ended
  // with Space: the sound plays in real time, which a stepped run's frames do not follow.
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = FromTheHall(dropFromBox(0) +
                                            "wait 500\nkey down space\nwait 200\nkey up space\n"
                                            "wait 1800\n" +
                                            dropFromBox(2) +
                                            "wait 1500\nclick left\nwait 1500\n"
                                            "move 400 195\nclick left\nwait 1500\nmove 401 195\n"));
  ExpectInOrder(run.log, {"Hall Initialize\n", "Credits open\n", "Main menu open\n",
                          "Demo state new: games 2", "Hall Initialize\n"});
  const std::vector<std::uint32_t>& pixels = run.frame;
  EXPECT_EQ(Count(pixels, kDialogA, 0), 0);
}

// The zoomer's red square closes it: the lamp opened on the looking glass leaves the screen.
TEST_F(GameProgramTest, TheZoomersRedSquareClosesIt) {
  WriteSequence(m_Dir, "close.rec",
                "wait 1000\nmove 400 260\nclick left\nwait 400\nmove 400 150\nclick right\n"
                "wait 400\nmove 240 519\nclick left\nwait 300\nmove 32 519\nclick left\n"
                "wait 500\nmove 660 152\nwait 300\nclick left\nwait 500\nmove 400 300\nwait 300\n");
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = Play("--no-intro --replay 'Seq\\close.rec' --frames 3"));
  ExpectInOrder(run.log, {"Zoom Image Name: vyx\\GZ_lamp.vyx \n",
                          "CLICK DOWN WIDGET intefaceqz: ZoomerCloseGem\n"});
  const std::vector<std::uint32_t>& pixels = run.frame;
  // Above the panel, where the lamp is back in its box.
  EXPECT_EQ(Count(pixels, {kZoomer.left, kZoomer.top, kZoomer.right, 480}, kLampGlow), 0);
}

// The zoomer's frame is no widget of its own: a right press on it is the scene's, which closes
// the panel and the zoomer with it, the lamp back in its box under the closed panel.
TEST_F(GameProgramTest, ARightPressOnTheZoomersFrameClosesThePanelAndTheZoomer) {
  WriteSequence(m_Dir, "frame.rec",
                "wait 1000\nmove 400 260\nclick left\nwait 400\nmove 400 150\nclick right\n"
                "wait 400\nmove 240 519\nclick left\nwait 300\nmove 32 519\nclick left\n"
                "wait 500\nmove 400 460\nwait 300\nclick right\nwait 500\nmove 400 300\n"
                "wait 300\n");
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = Play("--no-intro --replay 'Seq\\frame.rec' --frames 3" + kStepped));
  const std::size_t zoomed = run.log.find("Zoom Image Name: vyx\\GZ_lamp.vyx \n");
  ASSERT_NE(zoomed, std::string::npos) << run.log;
  EXPECT_NE(run.log.find("CLICK DOWN WIDGET intefaceqz: Root\n", zoomed), std::string::npos)
      << run.log;
  EXPECT_EQ(run.log.find("InventoryZoomer\n", zoomed), std::string::npos) << run.log;
  const std::vector<std::uint32_t>& pixels = run.frame;
  EXPECT_EQ(Count(pixels, {kZoomer.left, kZoomer.top, kZoomer.right, 480}, kLampGlow), 0);
  EXPECT_EQ(Count(pixels, kBox0, kKeyGold), 0);
}

// The objects dropped on the looking glass one after the other, the zoomer closed between them:
// the tin, the map and the scroll each show a picture of their own, and no line says one is
// missing.
TEST_F(GameProgramTest, TheTinTheMapAndTheScrollZoomToPicturesOfTheirOwn) {
  // Each zoomed object goes back to the row's end: the next one stands one box to the left.
  const auto zoom = [](const char* box) {
    return std::string("move ") + box +
           " 519\nclick left\nwait 300\nmove 32 519\nclick left\nwait 500\n";
  };
  const std::string close = "move 660 152\nwait 300\nclick left\nwait 500\n";
  const std::string open =
      "wait 1000\nmove 400 260\nclick left\nwait 400\nmove 400 150\nclick right\nwait 400\n";
  const std::string moves = open + zoom("504") + close + zoom("438") + close + zoom("372");
  WriteSequence(m_Dir, "zooms.rec", moves);
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = Play("--no-intro --replay 'Seq\\zooms.rec' --frames 3" + kStepped));
  ExpectInOrder(run.log,
                {"Zoom Image Name: vyx\\GZ_kraklenut.vyx \n", "Zoom Image Name: vyx\\GZ_map.vyx \n",
                 "Zoom Image Name: vyx\\GZ_scroll.vyx \n"});
  const std::vector<std::uint32_t>& pixels = run.frame;
  // The scroll's parchment in the zoomer.
  EXPECT_GT(Count(pixels, kZoomer, 0xF0DCA0), 20);
}

// The viewfinder's place leads back to the desk from its bottom-left corner, as every fixed
// place does.
TEST_F(DemoPlacesTest, TheViewfindersCornerLeadsBackToTheDesk) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = FromTheHall(kToTheDesk +
                                            "move 401 300\nwait 500\nclick left\nwait 1500\n"
                                            "move 100 560\nwait 500\nclick left\nwait 1500\n"
                                            "move 101 560\n"));
  ExpectInOrder(run.log, {"Desk click ToFinder\n", "Finder Initialize\n", "Finder click Back\n",
                          "Finder UnInitialize\n", "Desk Initialize\n"});
  const std::vector<std::uint32_t>& pixels = run.frame;
  EXPECT_TRUE(PixelNear(pixels, 400, 3, 0xAA783C));
}

// Escape leaves the viewfinder's page for the main menu: its interface script hears that it closes
// from the page's teardown and again as the script is deleted, and nothing more.
TEST_F(DemoPlacesTest, LeavingTheViewfinderTellsItsScriptsAtTheirTeardownAndDeletion) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = FromTheHall(kToTheDesk +
                                            "move 401 300\nwait 500\nclick left\nwait 1500\n"
                                            "move 400 301\nwait 500\nclick left\nwait 1000\n"
                                            "key down escape\nwait 200\nkey up escape\nwait 1000\n"
                                            "move 401 300\n"));
  ExpectInOrder(run.log, {"PuzzleBaViewfinderInterface Initialize\n",
                          "PuzzleBaViewfinderInterface UnInitialize\n", "Main menu open\n"});
  EXPECT_EQ(Count(run.log, "PuzzleBaViewfinderInterface UnInitialize\n"), 2u) << run.log;
  EXPECT_LE(Count(run.log, "PuzzleBaViewfinder UnInitialize\n"), 1u) << run.log;
}

// The current place's scene script hears UnInitialize twice each time its level goes, at a load
// and at Exit alike: as the scene is deactivated and again as its script is deleted with the
// scene. A place that was not current hears it once, from the deletion.
TEST_F(DemoPlacesTest, TheCurrentPlacesScriptHearsItsEndAtItsDeactivationAndAtItsDeletion) {
  const std::string save =
      kMenuKey + "move 400 308\nclick left\nwait 1000\nmove 105 510\nclick left\nwait 1500\n";
  const std::string load =
      kMenuKey + "move 400 252\nclick left\nwait 1000\nmove 105 510\nclick left\nwait 1500\n";
  const std::string exit = kMenuKey + "move 400 532\nclick left\nwait 1000\n";
  // Exit ends the run before its frame bound: it leaves no picture to check.
  const GameRun run = Start(PlacesReplay(kGreeted + kToTheWorkshop + save + load + exit));
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  ExpectErrorLines(run.log, {});
  // How often `line` shows from `from` on, up to `to` (null: the log's end).
  const auto heard = [&run](const char* from, const char* to, const char* line) {
    const std::size_t begin = run.log.find(from);
    const std::size_t end = to != nullptr ? run.log.find(to, begin) : std::string::npos;
    EXPECT_NE(begin, std::string::npos) << run.log;
    return begin == std::string::npos ? 0 : Count(run.log.substr(begin, end - begin), line);
  };
  EXPECT_EQ(heard("Demo state loaded", "Workshop Initialize\n", "Workshop UnInitialize\n"), 2u);
  EXPECT_EQ(heard("Demo state loaded", "Workshop Initialize\n", "Desk UnInitialize\n"), 1u);
  EXPECT_EQ(heard("Main menu MenuExit", nullptr, "Workshop UnInitialize\n"), 2u);
  EXPECT_EQ(heard("Main menu MenuExit", nullptr, "Desk UnInitialize\n"), 1u);
}

// What the menu key does where PLAYING.md says: during a voice line nothing (the line keeps it;
// Space skips the line), on a puzzle page the page closes for the main menu, and the credits the
// scroll opened end on the main menu too; from either menu Resume goes back to the place.
TEST_P(DemoPlacesCaseTest, TheMenuKeyDuringALineOnAPageAndAfterTheCredits) {
  const std::string resume = "move 400 364\nclick left\nwait 1500\n";
  const auto red = [](std::uint32_t p) { return Red(p) > 0xA0 && Green(p) < 0x50; };
  struct Case {
    const char* name;
    std::string moves;
    const char* from;  // the line from which on the lines below are looked for
    std::vector<std::string> lines;
    const char* after;  // none of these after that line
    std::vector<std::string> never;
    std::function<bool(const std::vector<std::uint32_t>&)> picture;
  };
  const Case cases[] = {
      {"during a voice line",
       "move 400 150\nclick right\nwait 400\nmove 174 519\nclick left\nwait 300\n"
       "move 400 200\nclick right\nwait 300\nmove 250 350\nwait 300\nclick left\nwait 500\n" +
           kMenuKey + "key down space\nwait 200\nkey up space\nwait 1000\nmove 401 300\n",
       "Hall Initialize\n",
       {"--- Inventory after SupInventoryItem: --- \n--> lamp\n", "\n3000\n"},
       "Hall Initialize\n",
       {"Main menu open"},
       [&red](const std::vector<std::uint32_t>& pixels) { return red(pixels[280 * 800 + 430]); }},
      {"on the viewfinder's page",
       kToTheDesk +
           "move 401 300\nwait 500\nclick left\nwait 1500\nmove 400 301\nwait 500\nclick left\n"
           "wait 1000\n" +
           kMenuKey + resume + "move 401 300\nwait 300\n",
       "Finder Initialize\n",
       {"PuzzleBaViewfinderInterface Initialize\n", "PuzzleBaViewfinderInterface UnInitialize\n",
        "Main menu open\n", "Main menu MenuResumeGame\n"},
       "Main menu MenuResumeGame\n",
       {"PuzzleBaViewfinderInterface Initialize", "Finder Initialize"},
       // The viewfinder's place to the top of the screen, not a page under its black band.
       [](const std::vector<std::uint32_t>& pixels) { return !Near(pixels, 400, 20, 0x000000); }},
      {"after the credits the scroll opened",
       "move 400 150\nclick right\nwait 400\nmove 372 519\nclick left\nwait 300\n"
       "move 400 200\nclick right\nwait 300\nmove 250 350\nwait 300\nclick left\nwait 1500\n" +
           kMenuKey + resume + "move 401 300\nwait 300\n",
       "Hall Initialize\n",
       {"Credits open\n", "Main menu open\n", "Main menu MenuResumeGame\n"},
       "Main menu MenuResumeGame\n",
       {"Credits open", "Hall Initialize"},
       [&red](const std::vector<std::uint32_t>& pixels) { return red(pixels[280 * 800 + 430]); }},
  };
  ASSERT_EQ(std::size(cases), 3u);  // the suite's cases
  {
    const Case& c = cases[GetParam()];
    SCOPED_TRACE(c.name);
    Fresh();
    // A line that plays through the menu key.
    LongKeyLine();
    GameRun run;
    ASSERT_NO_FATAL_FAILURE(run = FromTheHall(c.moves));
    const std::size_t from = run.log.find(c.from);
    ASSERT_NE(from, std::string::npos) << run.log;
    ExpectInOrder(run.log.substr(from), c.lines);
    const std::size_t after = run.log.find(c.after, from);
    for (const std::string& line : c.never)
      EXPECT_EQ(run.log.find(line, after), std::string::npos) << line << "\n" << run.log;
    const std::vector<std::uint32_t>& pixels = run.frame;
    EXPECT_TRUE(c.picture(pixels));
  }
}

// The desk shows a frame where each of its zones is, and over a zone the pointer is the zone
// cursor (a green ring), elsewhere the arrow; so does the viewfinder's right-turn zone, which
// asks the sprites' slot 10.
TEST_P(DemoPlacesCaseTest, OverAZoneOfTheDeskThePointerIsTheZoneCursor) {
  constexpr std::uint32_t kZoneGreen = 0x3CDC78;
  const std::string toViewfinder =
      "move 401 300\nwait 500\nclick left\nwait 1500\nmove 400 301\nwait 500\nclick left\n"
      "wait 1000\n";
  struct Case {
    const char* name;
    std::string before;  // from the desk
    const char* at;
    std::int32_t x, y;
    bool zone;
    bool desk;
  } const cases[] = {
      {"over the viewfinder's stand", "", "400 300", 400, 300, true, true},
      {"over the bare desk", "", "700 150", 700, 150, false, true},
      {"over the viewfinder's right turn", toViewfinder, "720 300", 720, 300, true, false}};
  ASSERT_EQ(std::size(cases), 3u);  // the suite's cases
  {
    const Case& c = cases[GetParam()];
    SCOPED_TRACE(c.name);
    Fresh();
    GameRun run;
    ASSERT_NO_FATAL_FAILURE(
        run =
            FromTheHall("move 740 300\nwait 4000\nmove 400 300\nwait 500\nclick left\nwait 1500\n" +
                        c.before + "move " + c.at + "\nwait 500\nmove " + c.at + "\n"));
    ASSERT_NE(
        run.log.find(c.desk ? "Desk Initialize\n" : "PuzzleBaViewfinderInterface Initialize\n"),
        std::string::npos)
        << run.log;
    const std::vector<std::uint32_t>& pixels = run.frame;
    int green = 0;
    for (std::int32_t y = c.y - 16; y < c.y + 16; ++y) {
      for (std::int32_t x = c.x - 16; x < c.x + 16; ++x) green += Near(pixels, x, y, kZoneGreen);
    }
    if (c.zone) {
      EXPECT_GT(green, 100);
    } else {
      EXPECT_EQ(green, 0);
    }
    // The frame of the viewfinder's zone, light on the dark wood, left of its middle.
    if (c.desk) {
      EXPECT_GT(Red(pixels[300 * 800 + 309]), 0xD0u) << std::hex << pixels[300 * 800 + 309];
    }
  }
}

// The key used up in one game is back for the next: New game starts with the objects the game
// gives at its start, the key in the first box. The key's line is skipped as it starts (the space
// bar held down from before the drop), so the menu key after it finds no line playing whatever
// time the line's sound takes.
TEST_F(DemoPlacesTest, NewGameGivesBackTheObjectsUsedUpInTheGameBefore) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(
      run = FromTheHall("move 400 150\nclick right\nwait 400\nmove 174 519\nclick left\nwait 300\n"
                        "move 400 200\nclick right\nwait 300\nmove 250 350\nwait 300\n"
                        "key down space\nwait 100\nclick left\nwait 300\nkey up space\nwait 500\n"
                        "key down escape\nwait 200\nkey up escape\nwait 1000\n"
                        "move 400 195\nclick left\nwait 1000\n"
                        "move 250 350\nclick left\nwait 500\nclick left\nwait 500\n"
                        "move 400 150\nclick right\nwait 500\nmove 401 150\n"));
  ExpectInOrder(run.log, {"Demo state new: games 1, inventory key lamp\n",
                          "--- Inventory after SupInventoryItem: --- \n--> lamp\n", "\n3000\n",
                          "Demo state new: games 2, inventory key lamp\n"});
  const std::vector<std::uint32_t>& pixels = run.frame;
  EXPECT_GT(Count(pixels, kBox0, kKeyGold), 20);
}

// The lamp taken out of its box in the garden and held through a save is the saved game's, in its
// box: the save's load gives it back there. Held through that load, it leaves the cursor, since
// the loaded game holds it in its box only (the garden, unlike the hall, drops nothing itself).
TEST_F(DemoPlacesTest, AnObjectInHandIsSavedInItsBoxAndNotHeldTwiceAfterALoad) {
  const std::string garden =
      "move 60 300\nwait 1000\nmove 616 300\nwait 500\nclick left\nwait 2000\n";
  const std::string takeLamp =
      "move 400 150\nclick right\nwait 400\nmove 240 519\nclick left\nwait 300\n"
      "move 400 150\nwait 300\n";
  const std::string save =
      kMenuKey + "move 400 308\nclick left\nwait 1000\nmove 105 510\nclick left\nwait 1500\n";
  const std::string load =
      kMenuKey + "move 400 252\nclick left\nwait 1000\nmove 105 510\nclick left\nwait 1500\n";
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = FromTheHall(garden + takeLamp + save + load +
                                            "move 300 200\nwait 500\nmove 301 200\n"));
  ExpectInOrder(run.log,
                {"Garden Initialize\n", "--- Inventory after SupInventoryItem: --- \n--> key\n",
                 "Demo state saved: games 1, inventory key\n",
                 "Demo state loaded: games 1, inventory key lamp\n"});
  const std::vector<std::uint32_t>& pixels = run.frame;
  // The lamp back in its own box, the second, of the panel still open; nothing on the cursor.
  EXPECT_GT(Count(pixels, kBox1, kLampGlow), 20);
  EXPECT_EQ(Count(pixels, {240, 140, 360, 260}, kLampGlow), 0);
}

// One press on the viewfinder's zone opens its page and is the zone's: the page hears one
// release, when the button comes up half a second later, not one in every frame it is held.
TEST_F(DemoPlacesTest, AHeldClickOnAZoneThatOpensAPageIsReleasedOnce) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(
      run = FromTheHall(
          "move 740 300\nwait 4000\nmove 400 300\nwait 500\nclick left\nwait 1500\n"
          "move 401 300\nwait 500\nclick left\nwait 1500\n"
          "move 400 301\nwait 500\npress left\nwait 500\nrelease left\nwait 500\nmove 401 301\n"));
  ASSERT_NE(run.log.find("PuzzleBaViewfinderInterface Initialize\n"), std::string::npos) << run.log;
  EXPECT_EQ(Count(run.log, "PuzzleBaViewfinderInterface PuzzleZone Release\n"), 1u) << run.log;
  EXPECT_EQ(Count(run.log, "PuzzleBaViewfinderInterface PuzzleZone Clic\n"), 0u) << run.log;
}

// The thumbnail of a save made from the main menu is the game the player was in, the hall with
// its red door in the middle, not the menu that the save went through.
TEST_F(DemoPlacesTest, TheSavesThumbnailShowsTheGameNotTheMenu) {
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(
      run = FromTheHall(
          "key down escape\nwait 200\nkey up escape\nwait 1000\n"
          "move 400 308\nclick left\nwait 1000\nmove 105 510\nclick left\nwait 1000\n"));
  ASSERT_NE(run.log.find("Demo state saved: games 1"), std::string::npos) << run.log;
  const std::string save = testsupport::ReadFile(m_Dir.path() / "Users/player/Save.000");
  const auto u32 = [&save](std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | std::uint8_t(save[at + std::size_t(i)]);
    return value;
  };
  ASSERT_GT(save.size(), 16u);
  std::size_t at = 8;
  at += 4 + u32(at);  // the description
  at += 4 + u32(at);  // the date
  const std::uint32_t width = u32(at);
  const std::uint32_t height = u32(at + 4);
  ASSERT_EQ(width, 336u);
  ASSERT_EQ(height, 252u);
  const std::size_t rows = at + 8;
  ASSERT_GE(save.size(), rows + std::size_t(width) * height * 4);
  // The thumbnail's pixel (x, y) as 0xRRGGBB; its bytes are blue, green, red, alpha.
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t p = rows + (std::size_t(y) * width + x) * 4;
    return std::uint32_t(std::uint8_t(save[p + 2])) << 16 |
           std::uint32_t(std::uint8_t(save[p + 1])) << 8 | std::uint8_t(save[p]);
  };
  const std::vector<std::uint32_t> thumbnail = [&] {
    std::vector<std::uint32_t> all;
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) all.push_back(pixel(x, y));
    }
    return all;
  }();
  // The door at the middle; bricks, not the menu's dark sky, at the top.
  EXPECT_TRUE(Warm(pixel(168, 20))) << std::hex << pixel(168, 20);
  int door = 0;
  for (std::uint32_t y = 110; y < 140; ++y) {
    for (std::uint32_t x = 150; x < 186; ++x)
      door += Red(pixel(x, y)) > 0xA0 && Green(pixel(x, y)) < 0x50;
  }
  EXPECT_GT(door, 300);
  // None of the menu's entries (their frames' fill) anywhere.
  EXPECT_EQ(std::count_if(thumbnail.begin(), thumbnail.end(),
                          [](std::uint32_t p) {
                            return std::abs(int(Red(p)) - 0x46) < 6 &&
                                   std::abs(int(Green(p)) - 0x34) < 6 &&
                                   std::abs(int(Blue(p)) - 0x18) < 6;
                          }),
            0);
}

// A save cut in half shows as unreadable in its slot of the load page, and the store says in
// the log which file it is and what is wrong in it, when the slot is shown (as the page opens,
// and again after the load failed) and when it is chosen.
TEST_F(GameProgramTest, ASaveThatCannotBeReadSaysSoOnTheLoadPageAndInTheLog) {
  std::string cut = "SAV\x01" + std::string("\x03\0\0\0", 4);
  for (const std::string& text : {std::string("Demo save 0"), std::string("01/02/2025 10:00:00")}) {
    cut += std::string(1, char(text.size())) + std::string(3, '\0') + text;
  }
  cut += std::string("\x50\x01\0\0\xfc\0\0\0", 8) + std::string(1000, '\x7f');  // 336 x 252
  m_Dir.Write("Users/player/Save.000", cut);
  gametest::WriteDemoData(m_Dir, "Seq/load.seq",
                          Sequence()
                              .Click(kEntryX, kLoadGameY, kMenuUp)
                              .Click(105, 510, kMenuUp + 1000)
                              .Move(400, 300, kMenuUp + 2000)
                              .Bytes());
  const std::string file = (m_Dir.path() / "Users/player/Save.000").lexically_normal().string();
  const std::string shown = "Erreur ( CSaveManager \\ SelectGame ) : sauvegarde " + file +
                            " illisible : vignette coupee ou invalide !\n";
  const std::string chosen =
      "Erreur ( CSaveManager \\ LoadGame ) : sauvegarde " + file + " illisible";
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = Play("--replay 'Seq\\load.seq' --frames 3" + kStepped,
                                     ExpectedErrors{{{shown, 2}, {chosen, 1}}}));
  ExpectInOrder(run.log, {shown, "Demo slot 1: unreadable\n", chosen});
  EXPECT_EQ(run.log.find("Demo state loaded"), std::string::npos) << run.log;
}

// A save file of no records and no picture, as the store writes one.
std::string EmptySave(const std::string& description) {
  std::string bytes = "SAV\x01" + std::string(4, '\0');
  for (const std::string& text : {description, std::string("01/02/2025 10:00:00")}) {
    bytes += std::string(1, char(text.size())) + std::string(3, '\0') + text;
  }
  return bytes + std::string(8, '\0');
}

// Save.001 and Save.003 good, Save.002 with two bytes over its magic: the load page shows the
// damaged one as unreadable in its own slot, the log names it once it is shown, and the save
// after it shows and loads.
TEST_F(GameProgramTest, ADamagedSaveShowsAsUnreadableAndHidesNoSaveAfterIt) {
  std::string damaged = EmptySave("two");
  damaged.replace(0, 2, "XY");
  m_Dir.Write("Users/player/Save.001", EmptySave("one"));
  m_Dir.Write("Users/player/Save.002", damaged);
  m_Dir.Write("Users/player/Save.003", EmptySave("three"));
  Sequence sequence;
  sequence.Click(kEntryX, kLoadGameY, kMenuUp);
  for (std::uint32_t step = 1; step <= 3; ++step) sequence.Click(549, 412, kMenuUp + 1000 * step);
  sequence.Click(105, 510, kMenuUp + 4000).Move(400, 300, kMenuUp + 5000);
  gametest::WriteDemoData(m_Dir, "Seq/load.seq", sequence.Bytes());
  const std::string file = (m_Dir.path() / "Users/player/Save.002").lexically_normal().string();
  const std::string shown = "Erreur ( CSaveManager \\ SelectGame ) : sauvegarde " + file +
                            " illisible : ce n'est pas une sauvegarde (signature SAV absente) !\n";
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(
      run = Play("--replay 'Seq\\load.seq' --frames 3" + kStepped, ExpectedErrors{{{shown, 1}}}));
  ExpectInOrder(run.log,
                {"Demo slot 1: empty\n", "Demo slot 2: one\n", shown, "Demo slot 3: unreadable\n",
                 "Demo slot 4: three\n", "Demo state loaded"});
  EXPECT_EQ(testsupport::ReadFile(m_Dir.path() / "Users/player/Save.002"), damaged);
}

// The main menu shows its pointer before anything is hovered, at the first opening and after
// the keypad, whose own pointer shares the menus' slot.
TEST_F(GameProgramTest, TheMainMenuShowsItsOwnPointerAtOnce) {
  gametest::WriteDemoData(m_Dir, "Seq/menu.seq", Sequence().Move(100, 100, kMenuUp).Bytes());
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = Play("--replay 'Seq\\menu.seq' --frames 3" + kStepped));
  EXPECT_GT(Count(run.frame, {96, 96, 140, 140}, 0xFFE678), 100);
}

TEST_F(DemoPlacesTest, AfterTheKeypadTheMainMenuShowsItsOwnPointer) {
  std::string moves =
      "move 60 300\nwait 1000\nmove 616 300\nwait 500\nclick left\nwait 2000\n"
      "move 400 300\nwait 500\nclick left\nwait 1500\nmove 600 300\nclick left\nwait 600\n"
      "key down escape\nwait 200\nkey up escape\nwait 1000\nmove 100 100\nwait 500\n";
  GameRun run;
  ASSERT_NO_FATAL_FAILURE(run = FromTheHall(moves + "move 101 100\n"));
  ExpectInOrder(run.log, {"Vault click Keypad\n", "Main menu open\n"});
  const std::vector<std::uint32_t>& pixels = run.frame;
  EXPECT_GT(Count(pixels, {96, 96, 140, 140}, 0xFFE678), 100);
  EXPECT_EQ(Count(pixels, {96, 96, 140, 140}, 0xFAFAFA), 0);
}

// Two games started from one folder: the second appends to report.log and says so, and the
// first one's lines stay.
TEST_F(GameProgramTest, ASecondGameFromTheSameFolderKeepsTheFirstOnesLog) {
  WriteSequence(m_Dir, "long.rec", "wait 6000\nmove 400 300\n");
  GameRun first;
  std::thread firstGame([&] { first = Start("--no-intro --replay 'Seq\\long.rec' --frames 3"); });
  // The second starts once the first has written its start-up.
  const fs::path log = GameDir() / "report.log";
  for (int i = 0; i < 600; ++i) {
    if (fs::exists(log) &&
        testsupport::ReadFile(log).find("Demo guest: player") != std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  GameRun second = Start("--no-intro --frames 3");
  firstGame.join();
  ASSERT_NO_FATAL_FAILURE(Check(first));
  ASSERT_NO_FATAL_FAILURE(Check(second));
  const std::string both = testsupport::ReadFile(log);
  EXPECT_EQ(Count(both, "//          Hexal Engine - Tarvel          //"), 2u) << both;
  EXPECT_EQ(Count(both, "Demo guest: player"), 2u) << both;
  EXPECT_EQ(Count(both, "Another game started from this folder writes to "), 1u) << both;
}

}  // namespace
