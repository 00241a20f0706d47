// luadebug_peer: a minimal script debugger client for trying the game's debugger link.
//   luadebug_peer
// Listens where a game with "DEBUGGER" set looks for its client (see platform/debugger/local_socket.h),
// takes one game, prints every frame it sends and acknowledges those it waits on. Commands, one
// a line on standard input:
//   break FILE LINE    clear FILE LINE    (FILE the script's full path, "/" or "\" between names)
//   over    into    continue
//   inspect NAME       (NAME, TABLE.FIELD or a local of the stopped function)
//   assign NAME VALUE  (VALUE is script text, e.g. 12 or "text")
//   quit
#include "tools/luadebug_peer.h"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::mutex g_Lock;
std::vector<std::string> g_Lines;

constexpr char kHelp[] =
    "usage: luadebug_peer\n"
    "\n"
    "Listens where a game with DEBUGGER=1 (and DEVMODE=1) in config.ini looks for its debugger,\n"
    "takes one game, prints every frame it sends and acknowledges those it waits on. Start it\n"
    "before the game. Commands, one a line on standard input:\n"
    "  break FILE LINE    clear FILE LINE    (FILE the script's full path, / or \\ between names)\n"
    "  over    into    continue\n"
    "  inspect NAME       (NAME, TABLE.FIELD or a local of the stopped function)\n"
    "  assign NAME VALUE  (VALUE is script text, e.g. 12 or \"text\")\n"
    "  quit\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string arg = argv[1];
    const bool help = arg == "--help" || arg == "-h";
    std::fputs(kHelp, help ? stdout : stderr);
    return help ? 0 : 2;
  }
  CLuaDebugPeer peer;
  std::string why;
  if (!peer.Listen(&why)) {
    std::fprintf(stderr, "luadebug_peer: %s\n", why.c_str());
    return 1;
  }
  std::printf("listening at %s\n", platform::DebuggerSocketPath().c_str());
  std::fflush(stdout);
  // Read from the start: breakpoints typed before the game comes are set before its first
  // script runs.
  std::thread input([] {
    std::string line;
    while (std::getline(std::cin, line)) {
      std::lock_guard<std::mutex> hold(g_Lock);
      g_Lines.push_back(line);
    }
  });
  input.detach();  // a blocked read of standard input cannot be interrupted

  while (!peer.Accept(1000, &why)) {
    if (why != "no peer came") std::fprintf(stderr, "luadebug_peer: %s\n", why.c_str());
  }
  std::printf("game connected\n");
  std::fflush(stdout);
  peer.RunSession(
      [] {
        std::vector<std::string> lines;
        std::lock_guard<std::mutex> hold(g_Lock);
        lines.swap(g_Lines);
        return lines;
      },
      [](const std::string& line) {
        if (line.rfind("unknown command: ", 0) == 0 || line.rfind("not a full path: ", 0) == 0) {
          std::fprintf(stderr, "luadebug_peer: %s\n", line.c_str());
        } else {
          std::printf("%s\n", line.c_str());
          std::fflush(stdout);
        }
      });
  return 0;
}
