/*
 * Makes a FIFO, a symlink or a folder at a path for the planted-name tests.
 */
#include "support/planted_names.h"

#include <sys/stat.h>

#include <system_error>

namespace testsupport {

bool Plant(Planted kind, const std::filesystem::path& path, const std::filesystem::path& victim) {
  std::error_code error;
  // A failure here is ignored; it shows up as the creation below failing.
  std::filesystem::create_directories(path.parent_path(), error);
  switch (kind) {
    case Planted::kFifo:
      return ::mkfifo(path.c_str(), 0666) == 0;
    case Planted::kLink:
      std::filesystem::create_symlink(victim, path, error);
      return !error;
    case Planted::kFolder:
      // create_directory gives false when something already exists at the path.
      return std::filesystem::create_directory(path, error) && !error;
  }
  return false;
}

}  // namespace testsupport
