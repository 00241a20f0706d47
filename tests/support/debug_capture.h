#pragma once
// Collects what is sent to the debugger output while it lives: all of it, and each text sent.
#include <string>
#include <vector>

#include "platform/system/debug_output.h"

namespace testsupport {

class DebugCapture {
 public:
  DebugCapture() {
    platform::SetDebugSink([this](std::string_view text) {
      m_Text.append(text);
      m_Lines.emplace_back(text);
    });
  }
  ~DebugCapture() { platform::SetDebugSink({}); }
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  const std::string& text() const { return m_Text; }
  const std::vector<std::string>& lines() const { return m_Lines; }
  void clear() {
    m_Text.clear();
    m_Lines.clear();
  }

 private:
  std::string m_Text;
  std::vector<std::string> m_Lines;
};

}  // namespace testsupport
