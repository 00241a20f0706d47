#pragma once
#include <cstdint>
#include <string_view>

// A configuration value read as a number the way the options always were: leading blanks
// skipped, an optional sign, then digits up to the first other character; 0 when there are none.
// Values beyond the 32-bit range stop at its ends.
std::int32_t ConfigNumber(std::string_view text);
