#pragma once
// The folder of the running program, where its configuration and log live.
#include <filesystem>

namespace platform {

// The folder holding the running executable; the current folder when it cannot be found.
std::filesystem::path ProgramDirectory();

}  // namespace platform
