#pragma once
// The debugger output: a sink for diagnostic text, standard error by default.
#include <functional>
#include <string_view>

namespace platform {

void OutputDebugText(std::string_view text);

// Replaces the sink (tests capture it); an empty function restores standard error.
using DebugSink = std::function<void(std::string_view)>;
void SetDebugSink(DebugSink sink);

}  // namespace platform
