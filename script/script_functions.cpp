/*
 * Answers tonumber and tostring as integers: text through atof, floats through ScriptInteger.
 */
#include "script/script_functions.h"

#include <cstdlib>

#include "script/script_number.h"

int ScriptToNumber(const char* text) {
  if (text == nullptr) return 0;
  return ScriptInteger<int>(std::atof(text));
}

std::string ScriptToString(float value) {
  return std::to_string(ScriptInteger<int>(value));
}
