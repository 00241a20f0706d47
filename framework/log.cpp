#include "framework/log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <streambuf>
#include <string>

#include "framework/trace.h"
#include "platform/files/appended_file.h"
#include "platform/files/file_lock.h"
#include "platform/files/mapped_lock.h"
#include "platform/system/debug_output.h"
#include "platform/system/format_text.h"

namespace {

constexpr std::size_t kMessageBufferSize = 65536;

// The size past which the log file takes no more lines from any game: a script error raised every
// frame would otherwise fill the disk in a long session, where the game's own lines of a whole
// run take a few hundred kilobytes. The debugger output still gets every line.
// Named here alone, so that no other file writes or finds the log by another route.
constexpr const char kLogFileName[] = "report.log";
constexpr std::uint64_t kLogFileCeilingBytes = std::uint64_t{64} << 20;

// The lock every game from the folder takes to write a line, kept in the file beside the log:
// mapped at the first line, as a line is written often; the lock file's own lock stands in where
// the mapped one cannot be had (the file cannot be written or mapped, or was cut short under the
// map).
class LineLock {
 public:
  // Takes the lock under which a game measures the file and appends to it, as one step for
  // every game from the folder. False when another game keeps it past the wait (a game stopped
  // in a debugger there): the line is left out of the file, since that game may still append
  // what it measured, and the lines after it only try the lock until it is had. Where no lock
  // file can be opened (a folder the game cannot write to, something else at its name), no game
  // can take it, and the line is written without it.
  bool Lock(const std::string& logPath);
  void Unlock() {
    m_Mapped.Release();
    m_File.Release();
  }
  void Close() {
    m_Mapped.Close();
    m_File.Close();
    m_Tried = false;
    m_MapWaitedOut = false;
    m_KeptElsewhere = false;
  }

 private:
  bool Kept(bool held);
  bool Map(const std::string& logPath);

  platform::MappedLock m_Mapped;
  platform::KeptFileLock m_File;
  bool m_Tried = false;
  bool m_MapWaitedOut = false;  // the map was not made: the file's own lock was kept
  // Another game kept the lock past the wait: until it is had again, lines only try it.
  bool m_KeptElsewhere = false;
};

struct LogState {
  std::mutex mutex;
  bool fileOutput = true;
  bool debuggerOutput = true;
  std::string path;
  // The lock every game from the folder takes to write a line.
  LineLock lineLock;
  // The file at the name, opened at the start and kept open while the name leads to it, as a line
  // is written often. Kept open, it tells a game started later from the folder that this one
  // writes it.
  platform::AppendedFile file;
  // The file was past the lines' room when last measured: lines only check that it still is.
  bool fileFull = false;
  char buffer[kMessageBufferSize + 1];
};

// The line that ends a full file, taking it to the ceiling.
const std::string& FullNotice() {
  static const std::string notice = "The log has reached " + std::to_string(kLogFileCeilingBytes) +
                                    " bytes: the lines that follow are not written to it\n";
  return notice;
}

// Lines fill the file up to the notice's room below the ceiling and the notice alone goes past
// it, so a file is full by its size, which no line's text can give it.
std::uint64_t LineRoom() { return kLogFileCeilingBytes - FullNotice().size(); }

LogState& Log() {
  static LogState state;
  return state;
}

std::atomic<bool> g_LogSwitch{false};

void DebuggerOutput(const char* text) { platform::OutputDebugText(text); }

DebugStreamOutput g_DebugStreamOutput = DebuggerOutput;

// Keeps one line; hands it on at a newline, when full, or at end of stream. Flushing does not.
class LineBuffer final : public std::streambuf {
 public:
  static constexpr std::size_t kCapacity = 1024;

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      HandOn();
      return traits_type::not_eof(c);
    }
    m_Pending += traits_type::to_char_type(c);
    if (m_Pending.back() == '\n' || m_Pending.size() >= kCapacity) HandOn();
    return c;
  }
  int sync() override { return 0; }

 private:
  void HandOn() {
    if (m_Pending.empty()) return;
    std::string line;
    line.swap(m_Pending);
    g_DebugStreamOutput(line.c_str());
  }

  std::string m_Pending;
};

LineBuffer g_DebugStreamBuffer;

}  // namespace

std::ostream DebugStream(&g_DebugStreamBuffer);

void SetLogSwitch(bool on) { g_LogSwitch = on; }
bool LogSwitch() { return g_LogSwitch; }

void SetDebugStreamOutput(DebugStreamOutput output) {
  g_DebugStreamOutput = output ? output : DebuggerOutput;
}

namespace {

std::atomic<bool> g_TraceSwitch{false};

bool LineLock::Kept(bool held) {
  m_KeptElsewhere = !held && (errno == ETIMEDOUT || errno == EWOULDBLOCK || errno == EAGAIN);
  return held;
}

// Another that holds the file's own lock past the wait while the map is made keeps the lock;
// the map is tried again once that lock is had.
bool LineLock::Map(const std::string& logPath) {
  m_Tried = true;
  m_MapWaitedOut = false;
  if (m_Mapped.Open(logPath + ".lock")) return true;
  m_MapWaitedOut = errno == ETIMEDOUT;
  m_KeptElsewhere = m_MapWaitedOut;
  return false;
}

bool LineLock::Lock(const std::string& logPath) {
  if (!m_Tried) Map(logPath);
  if (m_Mapped.IsOpen()) {
    bool held = Kept(m_KeptElsewhere ? m_Mapped.Take() : m_Mapped.Wait());
    if (m_Mapped.Lost()) {
      // Cut short under the map: written and mapped again, as the next game to open it does, so
      // that the games from the folder go on sharing one lock.
      m_Mapped.Close();
      held = Map(logPath) && Kept(m_Mapped.Wait());
    }
    if (held) return true;
    if (m_KeptElsewhere) return false;
    // Refused for a reason of its own: the file's own lock from now.
    m_Mapped.Close();
  }
  if (!m_File.IsOpen() && !m_File.Open(logPath + ".lock")) return true;
  if (Kept(m_KeptElsewhere ? m_File.Take() : m_File.Wait())) {
    m_Tried = !m_MapWaitedOut;
    return true;
  }
  return !m_KeptElsewhere;
}

// `line` ends with its newline.
void AppendLine(LogState& log, std::string_view line) {
  const std::uint64_t room = LineRoom();
  // A file past the lines' room takes nothing until it is emptied, or its name leads to another
  // (removed, moved away), which the name shows without the lock.
  if (log.fileFull) {
    const std::optional<std::uint64_t> size = log.file.KeptSize();
    if (size && *size > room) return;
    log.fileFull = false;
  }
  if (!log.lineLock.Lock(log.path)) return;
  // Measured under the lock, as another game may write the file too.
  if (const std::optional<std::uint64_t> size = log.file.Size()) {
    if (*size + line.size() <= room) {
      log.file.Append(line);
    } else if (*size <= room) {
      // The line that meets the notice's room is cut there, so that the notice takes the file
      // past the room, which lines never do, however short the next ones are.
      const std::uint64_t kept = room - *size;
      if (kept > 0) {
        log.file.Append(line.substr(0, static_cast<std::size_t>(kept - 1)), "\n", FullNotice());
      } else {
        log.file.Append(FullNotice());
      }
      log.fileFull = true;
    } else {
      log.fileFull = true;
    }
  }
  log.lineLock.Unlock();
}

// Opens the file and empties it unless another game from the folder keeps it open, as each one
// does from its start to its end: whichever started first and whichever ended since, no game
// empties the lines of another that runs. Under the lines' lock, so that no game opens the file
// or writes a line between the look and the emptying; a lock kept past the wait still leaves the
// file to the look, as no game writes before it keeps the file. Whether another game keeps it.
bool StartFile(LogState& log) {
  static_cast<void>(log.lineLock.Lock(log.path));
  bool shared = false;
  if (log.file.Size()) {
    shared = log.file.KeptElsewhere();
    if (!shared) log.file.Empty();
  }
  log.lineLock.Unlock();
  return shared;
}

// One message to the file and, unless it is a trace while the trace switch is off, to the
// debugger output. Its format is its callers', which the compiler checks where they are called.
__attribute__((format(printf, 2, 0))) void Write(bool trace, const char* format, va_list args) {
  if (!LogSwitch() || format == nullptr || *format == '\0') return;
  LogState& log = Log();
  std::lock_guard lock(log.mutex);

  // The buffer keeps a byte past the longest text for the newline a line may need.
  const int written = FormatTextIntoV(log.buffer, sizeof log.buffer - 1, format, args);
  if (written < 0) return;
  std::size_t length =
      std::min<std::size_t>(static_cast<std::size_t>(written), sizeof log.buffer - 2);
  if (length == 0 || log.buffer[length - 1] != '\n') log.buffer[length++] = '\n';
  const std::string_view line(log.buffer, length);

  // The line whole in one call: a listener hears lines, not pieces.
  if (log.debuggerOutput && (!trace || g_TraceSwitch)) platform::OutputDebugText(line);
  if (log.fileOutput && !log.path.empty()) AppendLine(log, line);
}

}  // namespace

void WriteLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Write(false, format, args);
  va_end(args);
}

void WriteTrace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Write(true, format, args);
  va_end(args);
}

void WriteTraceV(const char* format, va_list args) { Write(true, format, args); }

void SetTraceSwitch(bool on) { g_TraceSwitch = on; }

bool OpenLog(const char* folder, bool fileOutput, bool debuggerOutput) {
  if (!LogSwitch()) return true;
  bool shared = false;
  std::string path;
  {
    LogState& log = Log();
    std::lock_guard lock(log.mutex);
    log.debuggerOutput = debuggerOutput;
    log.lineLock.Close();
    log.file.Close();
    log.fileFull = false;
    if (folder == nullptr) {
      log.fileOutput = false;
      return true;
    }
    path = (std::filesystem::path(folder) / kLogFileName).string();
    log.path = path;
    log.file.Name(path);
    // Emptied only as a file of its own: a link there is never followed, a FIFO never waited on.
    shared = StartFile(log);
    log.fileOutput = fileOutput;
    // Kept open only to be written.
    if (!fileOutput) log.file.Close();
  }

  const std::time_t now = std::time(nullptr);
  WriteLog("//=========================================//\n");
  WriteLog("//          Hexal Engine - Tarvel          //\n");
  WriteLog("//=========================================//\n");
  WriteLog("// Debugging : %s", std::ctime(&now));
  WriteLog("//=========================================//\n");
  if (shared) {
    WriteLog(
        "Another game started from this folder writes to %s too: its lines and this run's "
        "follow one another\n",
        path.c_str());
  }
  return true;
}

void ResetLog() {
  LogState& log = Log();
  std::lock_guard lock(log.mutex);
  log.fileOutput = true;
  log.debuggerOutput = true;
  log.path.clear();
  log.lineLock.Close();
  log.file.Name({});
  log.fileFull = false;
  g_TraceSwitch = false;
}
