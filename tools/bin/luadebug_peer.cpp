// luadebug_peer: a minimal script debugger client for trying the game's debugger link.
//   luadebug_peer
// Listens where a game with "DEBUGGER" set looks for its client (see platform/local_socket.h),
// takes one game, prints every frame it sends and acknowledges those it waits on. Commands, one
// a line on standard input:
//   break FILE LINE    clear FILE LINE    (FILE as the game reports it: full path in capitals)
//   over    into    continue
//   inspect NAME       (NAME, TABLE.FIELD or a local of the stopped function)
//   assign NAME VALUE  (VALUE is script text, e.g. 12 or "text")
//   quit
#include "tools/luadebug_peer.h"

#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::mutex g_Lock;
std::deque<std::string> g_Lines;

bool RunCommand(CLuaDebugPeer& peer, const std::string& line) {
  std::istringstream words(line);
  std::string command;
  words >> command;
  std::string name;
  std::int32_t number = 0;
  if (command == "break" && words >> name >> number) return peer.SetBreakpoint(name, number);
  if (command == "clear" && words >> name >> number) return peer.ClearBreakpoint(name, number);
  if (command == "over") return peer.StepOver();
  if (command == "into") return peer.StepInto();
  if (command == "continue") return peer.Continue();
  if (command == "inspect" && words >> name) return peer.Inspect(name);
  if (command == "assign" && words >> name) {
    std::string value;
    std::getline(words >> std::ws, value);
    return peer.Assign(name, value);
  }
  std::fprintf(stderr, "luadebug_peer: unknown command: %s\n", line.c_str());
  return true;
}

constexpr char kHelp[] =
    "usage: luadebug_peer\n"
    "\n"
    "Listens where a game with DEBUGGER=1 (and DEVMODE=1) in config.ini looks for its debugger,\n"
    "takes one game, prints every frame it sends and acknowledges those it waits on. Start it\n"
    "before the game. Commands, one a line on standard input:\n"
    "  break FILE LINE    clear FILE LINE    (FILE as the game reports it: full path in capitals)\n"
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
  while (!peer.Accept(1000, &why)) {
    if (why != "no peer came") std::fprintf(stderr, "luadebug_peer: %s\n", why.c_str());
  }
  std::printf("game connected\n");
  std::fflush(stdout);

  std::thread input([] {
    std::string line;
    while (std::getline(std::cin, line)) {
      std::lock_guard<std::mutex> hold(g_Lock);
      g_Lines.push_back(line);
    }
  });
  input.detach();  // a blocked read of standard input cannot be interrupted

  for (;;) {
    if (auto frame = peer.Next(20)) {
      std::printf("%s\n", CLuaDebugPeer::Describe(*frame).c_str());
      std::fflush(stdout);
      if (frame->command == CLuaDebuggerServer::kClosing) return 0;
    } else if (!peer.Connected()) {
      std::printf("game gone\n");
      return 0;
    }
    std::deque<std::string> lines;
    {
      std::lock_guard<std::mutex> hold(g_Lock);
      lines.swap(g_Lines);
    }
    for (const std::string& line : lines) {
      if (line == "quit") return 0;
      if (!line.empty() && !RunCommand(peer, line)) {
        std::printf("game gone\n");
        return 0;
      }
    }
  }
}
