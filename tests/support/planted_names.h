#pragma once
// What a second game or another user may leave at a name the game opens or writes: a FIFO, a
// link to a file of someone else's, a folder. Tests of each opener run over all of them.
#include <filesystem>

namespace testsupport {

enum class Planted { kFifo, kLink, kFolder };

struct PlantedCase {
  Planted kind;
  const char* what;
};

inline constexpr PlantedCase kPlantedCases[] = {
    {Planted::kFifo, "a FIFO"},
    {Planted::kLink, "a link to another file"},
    {Planted::kFolder, "a folder"},
};

// Makes `kind` at `path`, the folders above it as needed; the link leads to `victim`. False when
// it could not be made.
bool Plant(Planted kind, const std::filesystem::path& path, const std::filesystem::path& victim);

}  // namespace testsupport
