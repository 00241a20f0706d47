#pragma once
// A benchmark's scratch data root, made fresh: two runs at once never share one, and nothing
// already at a fixed name in the temporary folder is written through. The caller removes it.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

inline std::filesystem::path NewScratchFolder(const char* name) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string("qzr-") + name + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
  return pattern;
}
