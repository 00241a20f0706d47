#pragma once
// What the script host and the script objects take from the core: the development mode, the
// development path of a script, script file bytes, the core's item-event hook, and for the
// debugger link the option that asks for it and the game window.
#include <cstdint>
#include <string>
#include <string_view>

// The core's development mode (option "DEVMODE"): scripts then run from loose files on disk.
bool ScriptDevMode();
// The development path of a script: the data root, "CMN\" twice, then the name.
std::string ScriptDevPath(std::string_view name);
// The whole file, read through the file manager; false when it cannot be opened or read.
bool ReadScriptFile(const std::string& name, std::string& bytes);
// The core's hook that sees every action notification before its script does.
void NotifyCoreItemEvent(std::int32_t handle, const char* name, const char* event,
                         std::uintptr_t value, std::uint32_t count);
// The core's option "DEBUGGER": the script host then links to the script debugger.
bool ScriptDebuggerWanted();
// The game's window (0 before the display exists).
std::uint32_t ScriptGameWindow();
