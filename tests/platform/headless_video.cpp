#include <cstdlib>

namespace {

// Windows and the display run on SDL's display-less driver unless the caller chose another,
// before any test starts SDL.
const bool kVideoDriverChosen = [] { return setenv("SDL_VIDEODRIVER", "dummy", 0) == 0; }();

}  // namespace
