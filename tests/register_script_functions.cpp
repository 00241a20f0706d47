// The script functions are the game's to register, the script API standing above the engine: the
// programs whose tests run scripts over an engine register them once at their start, as the game
// does, so that every script state an engine opens has them.
#include "scriptapi/script_api.h"

namespace {

const bool kRegistered = [] {
  RegisterScriptFunctions();
  return true;
}();

}  // namespace
