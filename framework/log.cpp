#include "framework/log.h"
#include "framework/trace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <streambuf>
#include <string>

#include "platform/files/data_path.h"
#include "platform/files/file_lock.h"
#include "platform/system/debug_output.h"
#include "platform/system/format_text.h"

namespace {

constexpr std::size_t kMessageBufferSize = 65536;

// The size past which the log file takes no more lines from any game: a script error raised every
// frame would otherwise fill the disk in a long session, where the game's own lines of a whole
// run take a few hundred kilobytes. The debugger output still gets every line.
constexpr std::uint64_t kLogFileCeilingBytes = std::uint64_t{64} << 20;

struct LogState {
  std::mutex mutex;
  bool fileOutput = true;
  bool debuggerOutput = true;
  std::string path;
  platform::FileLock fileLock;  // held while this process writes the file
  char buffer[kMessageBufferSize];
};

// The line that ends a full file. Read back from the file, not remembered by a run: another game
// appending to the same file may have written it.
const std::string& FullNotice() {
  static const std::string notice = "The log has reached " + std::to_string(kLogFileCeilingBytes) +
                                    " bytes: the lines that follow are not written to it\n";
  return notice;
}

// Leaves the stream at its end: a write after a read needs a seek between them.
bool EndsWithFullNotice(std::FILE* file, std::uint64_t size) {
  const std::string& notice = FullNotice();
  if (size < notice.size()) return false;
  std::string tail(notice.size(), '\0');
  const bool read = std::fseek(file, static_cast<long>(size - notice.size()), SEEK_SET) == 0 &&
                    std::fread(tail.data(), 1, tail.size(), file) == tail.size();
  std::fseek(file, 0, SEEK_END);
  return read && tail == notice;
}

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

// One message to the file and, unless it is a trace while the trace switch is off, to the
// debugger output.
void Write(bool trace, const char* format, va_list args) {
  if (!LogSwitch() || format == nullptr || *format == '\0') return;
  LogState& log = Log();
  std::lock_guard lock(log.mutex);

  const int written = FormatTextIntoV(log.buffer, sizeof log.buffer, format, args);
  if (written < 0) return;
  const std::size_t length =
      std::min<std::size_t>(static_cast<std::size_t>(written), sizeof log.buffer - 1);
  const std::string_view text(log.buffer, length);
  const bool needsNewline = text.empty() || text.back() != '\n';

  if (log.debuggerOutput && (!trace || g_TraceSwitch)) {
    platform::OutputDebugText(text);
    if (needsNewline) platform::OutputDebugText("\n");
  }
  // Once the notice is written the file takes no more lines from any game, however short: it
  // would read as if nothing had been left out between them.
  if (log.fileOutput) {
    std::FILE* file = log.path.empty() ? nullptr : platform::OpenRegularFile(log.path, "a+");
    if (file == nullptr) return;
    // Measured on the file, which another game may write too.
    const std::uint64_t size = platform::OpenFileSize(file);
    if (EndsWithFullNotice(file, size)) {
      std::fclose(file);
      return;
    }
    if (size + text.size() + 1 > kLogFileCeilingBytes) {
      std::fputs(FullNotice().c_str(), file);
      std::fclose(file);
      return;
    }
    std::fwrite(text.data(), 1, text.size(), file);
    if (needsNewline) std::fputc('\n', file);
    std::fclose(file);
  }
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

void SetTraceSwitch(bool on) { g_TraceSwitch = on; }

bool OpenLog(const char* path, bool fileOutput, bool debuggerOutput) {
  if (!LogSwitch()) return true;
  bool shared = false;
  {
    LogState& log = Log();
    std::lock_guard lock(log.mutex);
    log.debuggerOutput = debuggerOutput;
    if (path == nullptr) {
      log.fileOutput = false;
      log.fileLock.Release();
      return true;
    }
    // A second game started from the same folder appends: emptying the file would take the
    // first one's lines away while it runs.
    if (fileOutput) {
      // Only a lock another process holds means another game: a file that cannot be opened
      // (a missing folder, a link, a FIFO) is no one's.
      shared = !log.fileLock.Take(path) && (errno == EWOULDBLOCK || errno == EAGAIN);
    } else {
      log.fileLock.Release();
    }
    // Emptied only as a file of its own: a link there is never followed, a FIFO never waited on.
    if (!shared) {
      if (std::FILE* file = platform::OpenRegularFile(path, "w")) std::fclose(file);
    }
    log.path = path;
    log.fileOutput = fileOutput;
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
        path);
  }
  return true;
}

void ResetLog() {
  LogState& log = Log();
  std::lock_guard lock(log.mutex);
  log.fileOutput = true;
  log.debuggerOutput = true;
  log.path.clear();
  log.fileLock.Release();
  g_TraceSwitch = false;
}
