#pragma once
// Why the video service did not start, for the start-up to tell the player.
#include <string>

namespace platform {

// Empty while the service started (or was not tried). With DISPLAY or WAYLAND_DISPLAY set the
// service does not run without a display unless SDL_VIDEODRIVER asks for that: a game started
// for a screen would otherwise run where nobody sees it.
std::string VideoStartProblem();

}  // namespace platform
