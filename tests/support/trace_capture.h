#pragma once
// The trace channel heard at the debugger output: the log and its traces switched on while one
// lives. No log file is opened, so the lines reach nothing else.
#include "framework/trace.h"
#include "support/debug_capture.h"

namespace testsupport {

class TraceCapture : public DebugCapture {
 public:
  TraceCapture() {
    SetLogSwitch(true);
    SetTraceSwitch(true);
  }
  ~TraceCapture() {
    SetTraceSwitch(false);
    SetLogSwitch(false);
  }
};

}  // namespace testsupport
