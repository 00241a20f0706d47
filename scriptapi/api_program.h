#pragma once
// The engine side of the script functions that reach the program as a whole: the log, quitting,
// the game's command hook, random numbers, the frame clock, the configuration file, the game
// version and paths, restarting the scripted game, running scripts, file tests, the display
// settings, flips, clicks and recorded input. The binding layer wraps each one (script_api.cpp).
//
// A nil where a text is expected is refused with a log line: the functions answering 0 / -1 or
// 1 / 0 then answer -1, those answering a text answer nil, the others do nothing.
#include <cstdint>
#include <optional>
#include <string>

#include "script/script_text.h"

void ScriptLog(const char* text);
void ScriptExitGame();
// The core's command hook answers a 32-bit value, never a text: the script always gets nil.
const char* ScriptSendCommand(const char* command, const char* argument);

// 0 to n - 1 for 0 < n < 2^30; the core's draw read as unsigned, so a negative n gives 2^32
// minus a small number (or 0).
std::uint32_t ScriptRandom(std::int32_t n);
// -1 seeds with the millisecond timer; answers the seed used.
std::int32_t ScriptSeedRandom(std::int32_t seed);
std::uint32_t ScriptGetTime();

// Keys and values are taken whole: one holding a zero byte is refused by the option store as a
// value that would not read back (its line), and holds for the run as any refused value.
std::optional<std::string> ScriptGetMemoVar(ScriptText key);
std::int32_t ScriptSetMemoVar(ScriptText key, ScriptText value);
std::optional<std::string> ScriptGetSectionMemoVar(ScriptText section, ScriptText key);
std::int32_t ScriptSetSectionMemoVar(ScriptText section, ScriptText key, ScriptText value);

std::int32_t ScriptIsDevMode();
void ScriptSetGameVersion(std::int32_t major, std::int32_t minor, std::int32_t build);
std::string ScriptGetGameVersion();
std::optional<std::string> ScriptBuildCmnPath(const char* name);

std::int32_t ScriptReInitGame();
std::int32_t ScriptExecuteScript(const char* file);
std::int32_t ScriptIsFileExist(const char* name);

std::int32_t ScriptGfxEngineUpdate(std::int32_t hardware, std::int32_t sprites32,
                                   std::int32_t screen32, std::int32_t resolution,
                                   std::int32_t unused);
std::int32_t ScriptIsRenderHardware();
void ScriptSkipFlips(std::int32_t count);
void ScriptClearInputEvent();
void ScriptResetFocus();
void ScriptPlaySequence(const char* file);
std::int32_t ScriptIsSequenceRunning();

// The log line of a script function that was given nil for a text; false for null.
bool ScriptTextGiven(const char* function, const char* text);
