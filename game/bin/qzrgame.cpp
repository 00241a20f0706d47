// The game program. Test switches, taken off before the runner sees the arguments:
//   --frames N       after N presented frames (counted from the end of a replay) write the
//                    snapshot and leave through the normal shut-down
//   --snapshot FILE  the PNG of the last frame
//   --replay NAME    an input sequence read through the data files, played after start-up
//   --step MS        every presented frame lasts MS milliseconds for the game and the replay
//   --no-intro       the intro page is not opened: the game stays in its in-game interface
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "framework/application.h"
#include "framework/main.h"
#include "game/game_core.h"

namespace {

constexpr char kUsage[] =
    "usage: qzrgame [--frames N] [--snapshot FILE] [--replay NAME] [--step MS] [--no-intro]\n"
    "\n"
    "Runs the game from the folder it is started in: config.ini is read beside the program,\n"
    "and with DEVMODE=1 the data is \"..\\data\" from the current folder (otherwise the PATH of\n"
    "[INSTALL] in config.ini). report.log is written beside config.ini when LOG=1.\n"
    "\n"
    "  --frames N       after N presented frames (counted from the end of a replay) write the\n"
    "                   snapshot and leave; N is a whole number from 1 up\n"
    "  --snapshot FILE  the PNG of the last frame (with --frames); its folder must exist\n"
    "  --replay NAME    an input sequence read through the data files (e.g. 'Seq\\panel.rec'),\n"
    "                   played after start-up\n"
    "  --step MS        every presented frame lasts MS milliseconds (0 to 10000) for the game\n"
    "                   and the replay\n"
    "  --no-intro       the intro page (its movies, then the main menu) is not opened: the\n"
    "                   game stays in its in-game interface, where the demo's named replays\n"
    "                   (Seq\\panel.rec, ...) begin\n"
    "  --help           this text\n";

// A frame longer than this makes no sense to a replay, and far longer ones overflow the
// differences the game takes between its times.
constexpr std::int32_t kMaxStep = 10000;

// A whole decimal number from `least` to `most`, and nothing else.
bool ReadCount(const char* text, std::int32_t least, std::int32_t most, std::int32_t& value) {
  const char* end = text + std::strlen(text);
  std::int32_t number = 0;
  const auto [at, error] = std::from_chars(text, end, number);
  if (error != std::errc() || at != end || at == text || number < least || number > most)
    return false;
  value = number;
  return true;
}

// The why, then the usage line; --help says the rest.
int Refuse(const std::string& why) {
  const std::string usage(kUsage, std::strchr(kUsage, '\n') + 1);
  std::fprintf(stderr, "qzrgame: %s\n%s(qzrgame --help lists the switches)\n", why.c_str(),
               usage.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  CGameCore::RunSwitches& switches = CGameCore::Switches();
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--frames") == 0 && hasValue) {
      if (!ReadCount(argv[++i], 1, std::numeric_limits<std::int32_t>::max(),
                     switches.m_FrameBound)) {
        return Refuse(std::string("--frames needs a number of frames from 1 up, not \"") + argv[i] +
                      "\"");
      }
    } else if (std::strcmp(argv[i], "--snapshot") == 0 && hasValue) {
      switches.m_Snapshot = argv[++i];
      const std::filesystem::path folder =
          std::filesystem::absolute(switches.m_Snapshot).parent_path();
      std::error_code error;
      if (!std::filesystem::is_directory(folder, error)) {
        return Refuse("--snapshot " + switches.m_Snapshot + ": the folder " + folder.string() +
                      " does not exist");
      }
    } else if (std::strcmp(argv[i], "--no-intro") == 0) {
      switches.m_NoIntro = true;
    } else if (std::strcmp(argv[i], "--replay") == 0 && hasValue) {
      switches.m_Replay = argv[++i];
    } else if (std::strcmp(argv[i], "--step") == 0 && hasValue) {
      if (!ReadCount(argv[++i], 0, kMaxStep, switches.m_Step)) {
        return Refuse("--step needs a number of milliseconds from 0 to " +
                      std::to_string(kMaxStep) + ", not \"" + argv[i] + "\"");
      }
    } else if (!hasValue &&
               (std::strcmp(argv[i], "--frames") == 0 || std::strcmp(argv[i], "--snapshot") == 0 ||
                std::strcmp(argv[i], "--replay") == 0 || std::strcmp(argv[i], "--step") == 0)) {
      return Refuse(std::string(argv[i]) + " needs a value");
    } else {
      // A mistyped switch would otherwise leave an offscreen run going until it is killed.
      return Refuse(std::string(argv[i][0] == '-' ? "unknown switch" : "unexpected argument") +
                    " \"" + argv[i] + "\"");
    }
  }
  SetStartCallback(CApplicationCallback(GameStartup));
  SetExitCallback(CApplicationCallback(GameShutdown));
  SetErrorCallback(CErrorCallback(GameErrorLog));
  // The runner sees the program's name alone: no argument changes the game.
  return ProgramMain(1, argv);
}
