#pragma once
// The debugger output: a sink for diagnostic text. Its stand-in is the standard error, heard only
// where a debugger listens: elsewhere that is the player's terminal, which every log line would
// bury the start-up's own messages in.
#include <functional>
#include <string_view>

namespace platform {

void OutputDebugText(std::string_view text);

// Replaces the sink (tests capture it: a sink hears every text); an empty function restores the
// standard error.
using DebugSink = std::function<void(std::string_view)>;
void SetDebugSink(DebugSink sink);

// Whether a debugger listens, so that the standard error gets the text. On until the engine sets
// it from its options (a development run, or one under the script debugger): what is said before
// that, a configuration file the engine cannot read whole, reaches the terminal.
void SetDebuggerListens(bool on);

}  // namespace platform
