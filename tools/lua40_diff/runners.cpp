/*
 * Runs a test program either inside this process on the layer or as a child process in a fresh
 * scratch folder. RunInScratch writes the given files and the program as `test` into a mkdtemp
 * folder, then forks a child whose stdout and stderr go to pipes. It drains them until they close
 * or a deadline passes, kills on timeout, and reaps the child. It sorts the end into exit, signal,
 * timeout or failure before removing the folder. RealRunner and OurRunner fix the command line for
 * 4.0 and for this program's --ours mode.
 */
#include "tools/lua40_diff/runners.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <lua.hpp>

#include "script/lua_compat.h"
#include "script/lua_run.h"
#include "script/lua_state.h"

namespace lua40diff {

namespace fs = std::filesystem;

int RunInOurLayer(const std::string& source) {
  lua_State* L = NewLuaState();
  // lua_cpcall opens the libraries in protected mode, so an error there gives a nonzero status and
  // exit code 2.
  if (L == nullptr || lua_cpcall(L, OpenLua40Libraries, nullptr) != 0) {
    std::fputs("lua40_diff: the layer's state did not open\n", stderr);
    return 2;
  }
  // The layer run gets kPrelude prepended here, the same text RealRunner prepends for 4.0.
  const std::string chunk = kPrelude + source;
  LuaDoBuffer(L, chunk.data(), chunk.size(), "@test");
  std::fflush(stdout);
  lua_close(L);
  // Flushed again after lua_close, so anything written while the state closes also reaches stdout.
  std::fflush(stdout);
  return 0;
}

const std::vector<GivenFile>& GivenFiles() {
  // Written into every scratch folder, so programs that read these names see the same contents in
  // both runs.
  static const std::vector<GivenFile> files = {
      {"lines.txt", "first line\n12 -3.5e1 0x10\n\nlast line without end"},
      {"numbers.txt", "1 2.5 -7\n  42\tnan inf\n1e400 .5 5.\n"},
      {"empty.txt", ""},
  };
  return files;
}

namespace {

struct Pipe {
  int read = -1, write = -1;
  bool Open() {
    int ends[2];
    // O_CLOEXEC keeps these ends out of children forked by other threads; dup2 in the child gives
    // copies on 1 and 2 without that flag, so they survive execv.
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    read = ends[0];
    write = ends[1];
    return true;
  }
  void Close() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
    read = write = -1;
  }
};

// Drains both pipes until both close or the deadline passes; answers false at the deadline.
bool Drain(Pipe& out, Pipe& err, std::string* stdoutText, std::string* stderrText,
           std::chrono::steady_clock::time_point deadline, std::size_t limit) {
  pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
  std::string* into[2] = {stdoutText, stderrText};
  int open = 2;
  char buffer[16384];
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const int ready = poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return false;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        // Past the limit reads still happen but are thrown away, so the child never blocks on a
        // full pipe.
        if (into[i]->size() < limit) into[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // A negative fd makes poll ignore that entry from then on.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return true;
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

}  // namespace

RunResult RunInScratch(const ProcessRun& run, const std::string& source) {
  RunResult result;
  std::string pattern = (fs::path(run.scratchRoot) / "run-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    result.end = RunResult::End::kKilled;
    result.output = "<no scratch folder>";
    return result;
  }
  const fs::path folder = pattern;
  for (const GivenFile& file : GivenFiles()) WriteFile(folder / file.name, file.contents);
  WriteFile(folder / "test", source);

  // Everything the child touches is made before the fork: a worker thread forks while others run.
  std::vector<char*> argv;
  for (const std::string& arg : run.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const std::string where = folder.string();
  Pipe out, err;
  if (!out.Open() || !err.Open()) {
    out.Close();
    err.Close();
    result.end = RunResult::End::kKilled;
    result.output = "<no pipe>";
    fs::remove_all(folder);
    return result;
  }
  const pid_t child = fork();
  if (child == 0) {
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(out.write, 1) < 0 || dup2(err.write, 2) < 0 ||
        chdir(where.c_str()) != 0) {
      _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent's write ends must close, or the pipes never report end of file and Drain waits out
  // the deadline.
  close(out.write);
  close(err.write);
  out.write = err.write = -1;
  std::string stdoutText, stderrText;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<long>(run.seconds * 1000));
  bool inTime = child > 0 && Drain(out, err, &stdoutText, &stderrText, deadline, run.limit);
  if (child > 0 && !inTime) kill(child, SIGKILL);
  out.Close();
  err.Close();
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  result.output = stdoutText;
  if (run.withStderr) result.output += stderrText;
  // A failed fork leaves a negative child, reported as kKilled; a killing signal's number goes
  // into code.
  if (child <= 0) {
    result.end = RunResult::End::kKilled;
  } else if (!inTime) {
    result.end = RunResult::End::kTimedOut;
  } else if (WIFSIGNALED(status)) {
    result.end = RunResult::End::kKilled;
    result.code = WTERMSIG(status);
  } else {
    result.code = WEXITSTATUS(status);
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return result;
}

Runner RealRunner(const std::string& lua40, const std::string& scratchRoot, double seconds) {
  ProcessRun run{{lua40, "test"}, scratchRoot, seconds, true};
  return [run](const std::string& source) { return RunInScratch(run, kPrelude + source); };
}

Runner OurRunner(const std::string& self, const std::string& scratchRoot, double seconds) {
  ProcessRun run{{self, "--ours", "test"}, scratchRoot, seconds, true};
  return [run](const std::string& source) { return RunInScratch(run, source); };
}

}  // namespace lua40diff
