// Pages, the menu screen and movies in the core. The page and movie commands come with the
// pages themselves; until then no page opens and no movie plays.
#include "core/core.h"

std::int32_t CCore::VideoStep() { return 0; }

std::int32_t CCore::PageStep() { return 0; }

std::int32_t CCore::MenuStep() { return 0; }

void CCore::OpenQueuedPuzzle(std::size_t index) {}

void CCore::StopPuzzleIm() {}

bool CCore::PlayVideoCommand(std::size_t index) { return false; }

void CCore::StopVideoCommand() {}
