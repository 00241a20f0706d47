/*
 * Reads an option's text from the core's option store and converts it with ConfigNumber.
 */
#include "game/game_options.h"

#include <string>

#include "engine/core.h"
#include "framework/config_number.h"

std::int32_t NumberOption(const char* key) {
  std::string text;
  CCore::GetInstance()->GetOption(key, text);
  return ConfigNumber(text);
}
