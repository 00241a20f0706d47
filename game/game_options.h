#pragma once
// The game's own settings in the option store, read as numbers by the configuration's one rule
// (ConfigNumber), so every page that reads a switch agrees. Their keys are declared with every
// other key of the configuration, below the engine that reads most of them.
#include <cstdint>

#include "core/option_keys.h"

// The option's value as a number; 0 when absent.
std::int32_t NumberOption(const char* key);
