#pragma once
// The script functions that the script layer answers itself (tonumber, tostring), and the answer
// of a script function that succeeds or fails; the binding layer wraps each (script_api.cpp).
#include <cstdint>
#include <string>

// The answer of a script function that succeeds or fails: 0 or -1.
inline std::int32_t ScriptResult(bool done) { return done ? 0 : -1; }

// tonumber: the text read by atof and truncated toward zero; nil (null) gives 0. It replaces the
// standard tonumber for every script.
int ScriptToNumber(const char* text);
// tostring: the number truncated toward zero, in decimal; replaces the standard tostring.
std::string ScriptToString(float value);
