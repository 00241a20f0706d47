#pragma once
// The process's main hands its arguments to the entry as the one line the entry expects.
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/command_line.h"

inline int ProgramMain(int argc, char** argv) {
  ProgramEntry(JoinCommandLine(std::vector<std::string>(argv, argv + argc)));
}
