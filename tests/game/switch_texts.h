#pragma once
// Stored texts of an on/off option and whether the configuration's number rule reads them as
// on: every page that reads the same switch must agree on each.
struct SwitchText {
  const char* stored;
  bool on;
};

inline constexpr SwitchText kSwitchTexts[] = {
    {"", false},
    {"0", false},
    {"1", true},
    {" 2", true},
    {"-1", true},
    {"x1", false},
    {"0x1", false},
    {"4294967296", true},            // past 32 bits: it stops at the end, it does not wrap to 0
    {"99999999999999999999", true},  // past 64 bits
};
