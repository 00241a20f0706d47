#pragma once
// The game's own settings in the option store: their keys, and their values read as numbers by
// the configuration's one rule (ConfigNumber), so every page that reads a switch agrees.
#include <cstdint>

inline constexpr char kVolumeOption[] = "nVolume";        // master volume, 0 to 100
inline constexpr char kSubtitlesOption[] = "bSubtitles";  // dialogue lines shown as text: not 0

// The option's value as a number; 0 when absent.
std::int32_t NumberOption(const char* key);
