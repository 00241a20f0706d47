// The game program. Test switches, taken off before the runner sees the arguments:
//   --frames N       after N presented frames (counted from the end of a replay) write the
//                    snapshot and leave through the normal shut-down
//   --snapshot FILE  the PNG of the last frame
//   --replay NAME    an input sequence read through the data files, played after start-up
//   --step MS        every presented frame lasts MS milliseconds for the game and the replay
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/main.h"
#include "game/game_core.h"

int main(int argc, char** argv) {
  CGameCore::RunSwitches& switches = CGameCore::Switches();
  std::vector<char*> kept;
  for (int i = 0; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (hasValue && std::strcmp(argv[i], "--frames") == 0) {
      switches.m_FrameBound = std::atoi(argv[++i]);
    } else if (hasValue && std::strcmp(argv[i], "--snapshot") == 0) {
      switches.m_Snapshot = argv[++i];
    } else if (hasValue && std::strcmp(argv[i], "--replay") == 0) {
      switches.m_Replay = argv[++i];
    } else if (hasValue && std::strcmp(argv[i], "--step") == 0) {
      switches.m_Step = std::max(0, std::atoi(argv[++i]));
    } else {
      kept.push_back(argv[i]);
    }
  }
  SetStartCallback(CApplicationCallback(GameStartup));
  SetExitCallback(CApplicationCallback(GameShutdown));
  SetErrorCallback(CErrorCallback(GameErrorLog));
  return ProgramMain(int(kept.size()), kept.data());
}
