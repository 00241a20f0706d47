#pragma once
// The engine side of the script functions that drive the core's save-game store: the saved
// globals, saving and loading by slot, the listing of a player's saves, the date text and the
// thumbnail. Without a store every one answers -1 (nil for the texts). The binding layer wraps
// each one (script_api.cpp).
#include <cstdint>

std::int32_t ScriptAddVariableSav(const char* name);
// A nil description writes the temporary save, whatever the slot.
std::int32_t ScriptSaveGameSav(std::int32_t slot, const char* description);
std::int32_t ScriptQuickSaveSav();
std::int32_t ScriptRestaureGameSav(std::int32_t slot);
// Slot 0 of the listed saves, not the temporary save that QuickSaveSav writes.
std::int32_t ScriptQuickLoadSav();
std::int32_t ScriptSelectGameSav(std::int32_t slot);
std::int32_t ScriptIsEmptySav(std::int32_t slot);
std::int32_t ScriptUpdateTextSav(const char* playerName);
const char* ScriptGetTextSav(std::int32_t index);
const char* ScriptGetSaveTime();
std::int32_t ScriptUpdateGameSav();
