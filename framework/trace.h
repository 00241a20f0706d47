#pragma once
// Traces: what a part does step by step (a widget entered, a zoom asked for). They go to the
// log file like every log line, but to the debugger output only while the trace switch is on:
// outside a debugger that output is the console of the run, which they would fill.
#include <cstdarg>

#include "framework/log.h"

// printf-style, like WriteLog. The one channel of every part's traces: a part that traces keeps
// only its own switch (the archives', the sound manager's, the movie display library's).
void WriteTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, for a part's own trace call that hands its arguments on.
void WriteTraceV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// Off until set (and again after ResetLog); the engine sets it for a run under the script debugger.
void SetTraceSwitch(bool on);
