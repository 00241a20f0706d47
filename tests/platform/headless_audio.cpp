#include <cstdlib>

namespace {

// Audio runs on SDL's device-less driver unless the caller chose another, before any test starts
// SDL.
const bool kAudioDriverChosen = [] { return setenv("SDL_AUDIODRIVER", "dummy", 0) == 0; }();

}  // namespace
