/*
 * Finds the executable's folder through the /proc/self/exe link, else the current working folder.
 */
#include "platform/system/program_dir.h"

#include <system_error>

namespace platform {

std::filesystem::path ProgramDirectory() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

}  // namespace platform
