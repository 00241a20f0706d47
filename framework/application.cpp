/*
 * Runs the program between three replaceable callbacks: start, then the task loop, then exit, with
 * the error callback taking any standard exception thrown on the way. The callbacks and the
 * argument table are process-wide state. ProgramEntry splits a command line into its own lasting
 * copy, RunApplication records the table for the two argument accessors, and both RunApplication
 * and ExitApplication end the process with std::exit.
 */
#include "framework/application.h"

#include <cstdlib>

#include "framework/command_line.h"
#include "framework/log.h"
#include "framework/task.h"

namespace {

struct ApplicationCallbacks {
  CCallbackHolder<CApplication*> start;
  CCallbackHolder<CApplication*> exit;
  CCallbackHolder<const std::exception&> error;
};

ApplicationCallbacks& Callbacks() {
  // A function-local static, so the holders are made on first use, whichever setter runs first.
  static ApplicationCallbacks callbacks;
  return callbacks;
}

int g_ArgumentCount = 0;
char** g_ArgumentTable = nullptr;

// The entry's own copy of the arguments, kept for the program's lifetime.
struct CommandLineCopy {
  std::vector<std::string> arguments;
  // Points into the strings of arguments; it is rebuilt each time arguments is replaced.
  std::vector<char*> table;
};

CommandLineCopy& EntryArguments() {
  static CommandLineCopy copy;
  return copy;
}

}  // namespace

void SetStartCallback(const CCallbackBase<CApplication*>& callback) { Callbacks().start = callback; }
void SetExitCallback(const CCallbackBase<CApplication*>& callback) { Callbacks().exit = callback; }
void SetErrorCallback(const CCallbackBase<const std::exception&>& callback) {
  Callbacks().error = callback;
}

void ClearApplicationCallbacks() {
  Callbacks().start.Clear();
  Callbacks().exit.Clear();
  Callbacks().error.Clear();
}

int ApplicationArgumentCount() { return g_ArgumentCount; }
char** ApplicationArgumentTable() { return g_ArgumentTable; }

int CApplication::Run() {
  try {
    Callbacks().start.Invoke(this);
    RunTasks();
    Callbacks().exit.Invoke(this);
  } catch (const std::exception& error) {
    Callbacks().error.Invoke(error);
  } catch (...) {
    // Nothing the program throws should land here; end the run as quietly as a standard error.
    WriteLog("%s", "Erreur( CApplication \\ RunApplication ) : exception inconnue !\n");
  }
  // 0 even after an error, so RunApplication exits with 0 in every case.
  return 0;
}

void CApplication::RunApplication(int argumentCount, char** argumentTable) {
  g_ArgumentCount = argumentCount;
  g_ArgumentTable = argumentTable;
  // Does not return; std::exit still runs the destructors of static objects.
  std::exit(Run());
}

void CApplication::ExitApplication(int exitCode) {
  // Runs the exit callback that Run would otherwise reach after the task loop, then ends the
  // process without going back to Run.
  Callbacks().exit.Invoke(this);
  std::exit(exitCode);
}

void ProgramEntry(const std::string& commandLine) {
  CommandLineCopy& copy = EntryArguments();
  copy.arguments = SplitCommandLine(commandLine);
  copy.table.clear();
  // These pointers stay valid because arguments is not changed again while the process runs.
  for (std::string& argument : copy.arguments) copy.table.push_back(argument.data());
  CApplication application;
  application.RunApplication(static_cast<int>(copy.table.size()), copy.table.data());
}
