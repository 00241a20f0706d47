#pragma once
// The two sides a generated program runs on: our layer (the script library, as the oracle tests
// run a case) and the real 4.0 interpreter, each in a process of its own whose working folder is a
// fresh scratch folder holding the files the programs read, so that a crash, a hang or a file a
// program writes touches neither the other side nor the driver.
#include <functional>
#include <string>
#include <vector>

namespace lua40diff {

// The line the oracle cases run before a chunk, on its first line: error messages reach the
// standard output in order with what the chunk prints.
inline constexpr char kPrelude[] = "_ALERT = function(s) write(s) end ";

struct RunResult {
  enum class End { kExited, kTimedOut, kKilled };
  std::string output;  // standard output, then (when asked) standard error
  End end = End::kExited;
  int code = 0;  // the exit code, or the signal that ended it
};

// How one side runs a program's text (the prelude not yet added) in a scratch folder.
using Runner = std::function<RunResult(const std::string& source)>;

// Runs the chunk (the prelude added) in a new state with the 4.0 library alone, named "@test",
// printing on this process's standard output; the exit code is 0 whatever the chunk raised.
int RunInOurLayer(const std::string& source);

// Runs `argv` in a new scratch folder (under `scratchRoot`) holding the readable files every
// program is given and the program itself as "test"; kills it after `seconds`. Standard input
// is empty; the output is cut after `limit` bytes. `withStderr` appends the standard error.
struct ProcessRun {
  std::vector<std::string> argv;
  std::string scratchRoot;
  double seconds = 10;
  bool withStderr = true;
  std::size_t limit = 1 << 20;
};
RunResult RunInScratch(const ProcessRun& run, const std::string& source);

// The two stock sides: the real 4.0 (`lua40 test`) and this program's own `--ours test`, each
// answering its output and then its error output (as the oracle's recorder keeps 4.0's: a
// syntax error of the chunk itself, or what a program writes to _STDERR, comes last).
Runner RealRunner(const std::string& lua40, const std::string& scratchRoot, double seconds);
Runner OurRunner(const std::string& self, const std::string& scratchRoot, double seconds);

// The files every scratch folder starts with, so that programs read a file they did not write.
struct GivenFile {
  const char* name;
  const char* contents;
};
const std::vector<GivenFile>& GivenFiles();

}  // namespace lua40diff
