#pragma once
// Configuration values read from text the way the options always were: numbers and switches.
#include <cstdint>
#include <string_view>

// A configuration value read as a number the way the options always were: leading blanks
// skipped, an optional sign, then digits up to the first other character; 0 when there are none.
// Values beyond the 32-bit range stop at its ends.
std::int32_t ConfigNumber(std::string_view text);

// A switch that only the text "1" turns on, whole and byte for byte: " 1", "1 ", "01" and "2"
// leave it off, where ConfigNumber(...) != 0 takes each of them as on. The settings that always
// were compared so keep that meaning (core/option_keys.h says which).
inline bool ConfigSwitchIsOne(std::string_view text) { return text == "1"; }
