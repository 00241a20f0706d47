#pragma once
// Collects what is sent to the debugger output while it lives.
#include <string>

#include "platform/system/debug_output.h"

namespace testsupport {

class DebugCapture {
 public:
  DebugCapture() {
    platform::SetDebugSink([this](std::string_view text) { m_Text.append(text); });
  }
  ~DebugCapture() { platform::SetDebugSink({}); }
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  const std::string& text() const { return m_Text; }
  void clear() { m_Text.clear(); }

 private:
  std::string m_Text;
};

}  // namespace testsupport
