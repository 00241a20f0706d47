#pragma once
// The level view the scripts keep in the twelve panorama globals ("CurLevelFile", "CurLevel",
// "CurDecor", "CurScene", "CurViewQuaternion0" to 3, "CurViewTranslation0" to 2, "CurViewFOV"),
// brought back as the scripts' functions of the same names do it; the core uses them when a
// movie or a page has taken the level view away. Each answers what the script function answers.
#include <cstdint>

class CCore;

// Writes the current level file, level, decor and scene names (nil when missing), and for a
// panoramic scene its camera's orientation, position and field of view. 0 in every case.
std::int32_t SaveWarpState(CCore& core);
// Queues the load of "CurLevelFile", then the change to "CurLevel", "CurDecor" and "CurScene"
// with no view. -1 when the core refuses the load.
std::int32_t RestaureWarpState(CCore& core);
// In a panoramic scene, the saved orientation, position and field of view become the pending
// camera; a fixed scene keeps its own. 0 in every case.
std::int32_t RestaureOrientation(CCore& core);
// The mouse goes to the centre of the screen. 0.
std::int32_t CenterMouse(const CCore& core);
