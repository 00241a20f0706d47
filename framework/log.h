#pragma once
// The program's log: report.log beside the program and the debugger output.
#include <ostream>
#include <string_view>

// printf-style; adds a newline when the message lacks one. A message longer than 64 KB is cut.
// Does nothing while the log switch is off.
void WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Empties the log file in `folder` and writes the banner; the file's name is the log's own. A null
// folder switches file output off. Does nothing while the log switch is off; always answers true.
bool OpenLog(const char* folder, bool fileOutput, bool debuggerOutput);

// The gate of WriteLog and OpenLog, off until the engine sets it from its "LOG" option.
void SetLogSwitch(bool on);
bool LogSwitch();

// Restores the log's first state (no file, both outputs on); for tests.
void ResetLog();

// A stream that hands each completed line to the debugger output, whatever the log switch says.
extern std::ostream DebugStream;

// Where DebugStream's lines go: the debugger output unless replaced (tests capture it).
using DebugStreamOutput = void (*)(const char* text);
void SetDebugStreamOutput(DebugStreamOutput output);
