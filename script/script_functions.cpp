#include "script/script_functions.h"

#include <cstdlib>

#include "script/script_binding.h"

int ScriptToNumber(const char* text) {
  if (text == nullptr) return 0;
  return script_binding::ToInteger<int>(std::atof(text));
}

std::string ScriptToString(float value) {
  return std::to_string(script_binding::ToInteger<int>(value));
}
