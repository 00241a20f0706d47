#include "platform/system/debug_output.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform {

namespace {
std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}
DebugSink& Sink() {
  static DebugSink sink;
  return sink;
}
std::atomic<bool> g_DebuggerListens{true};
}  // namespace

void OutputDebugText(std::string_view text) {
  std::lock_guard lock(SinkMutex());
  if (Sink()) {
    Sink()(text);
    return;
  }
  if (!g_DebuggerListens) return;
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void SetDebugSink(DebugSink sink) {
  std::lock_guard lock(SinkMutex());
  Sink() = std::move(sink);
}

void SetDebuggerListens(bool on) { g_DebuggerListens = on; }

}  // namespace platform
