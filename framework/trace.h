#pragma once
// Traces: what a part does step by step (a widget entered, a zoom asked for). They go to the
// log file like every log line, but to the debugger output only while the trace switch is on:
// outside a debugger that output is the console of the run, which they would fill.
#include "framework/log.h"

// printf-style, like WriteLog.
void WriteTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Off until set (and again after ResetLog); the engine sets it for a run under the script debugger.
void SetTraceSwitch(bool on);
