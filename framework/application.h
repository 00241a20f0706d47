#pragma once
// The program entry and the application runner: start callback, task loop, exit callback.
#include <exception>
#include <string>
#include <vector>

#include "framework/callback.h"

// The application object; carries no data. The start and exit callbacks receive a pointer to it.
class CApplication {
 public:
  // Runs the start callback, the task loop and the exit callback, then ends the process with
  // code 0. A standard exception from any of them goes to the error callback instead of the exit
  // callback; the process still ends with code 0.
  [[noreturn]] void RunApplication(int argumentCount, char** argumentTable);

  // Runs the exit callback, then ends the process with the given code.
  [[noreturn]] void ExitApplication(int exitCode);

  // The guarded body of RunApplication without the process exit: answers the exit code.
  int Run();
};

using CApplicationCallback = CCallback<CApplication*>;
using CErrorCallback = CCallback<const std::exception&>;

void SetStartCallback(const CCallbackBase<CApplication*>& callback);
void SetExitCallback(const CCallbackBase<CApplication*>& callback);
void SetErrorCallback(const CCallbackBase<const std::exception&>& callback);

// Empties the three holders.
void ClearApplicationCallbacks();

// The arguments the runner was given (no part of the system interprets them).
int ApplicationArgumentCount();
char** ApplicationArgumentTable();

// The program entry: splits the command line (the program's name first) into at most 256
// arguments and hands them to the runner. Does not return.
[[noreturn]] void ProgramEntry(const std::string& commandLine);
