#pragma once
// Plain globals of the script host's state, read and written by the engine (the save store, the
// game's pages). Each leaves the state's stack as it found it; without an open host nothing is
// read or written and the answer is false.
#include <string>

// True only for a global equal to 1 (anything that is no number reads as 0).
bool GetScriptGlobalBool(const char* name, bool& flag);
// A global that is no number reads as 0.
bool GetScriptGlobalNumber(const char* name, float& value);
// A number reads as its text; anything else that is no text reads as the empty text.
bool GetScriptGlobalString(const char* name, std::string& text);
// The number 1 or 0.
bool SetScriptGlobalBool(const char* name, bool flag);
bool SetScriptGlobalNumber(const char* name, float value);
// A null text sets nil.
bool SetScriptGlobalString(const char* name, const char* text);

// What a global holds, for the functions that decide by it. A 5.1 true is the number 1 and
// false is nil, as they were in 4.0.
enum class ScriptValueKind { kNil, kNumber, kText, kOther };
bool GetScriptGlobalKind(const char* name, ScriptValueKind& kind);
