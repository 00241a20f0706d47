/*
 * Makes a uniquely named folder under the system's temporary directory and removes it with its
 * contents on destruction, with helpers to write, read and list files.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qzr-test-XXXXXX").string();
  // mkdtemp replaces the trailing Xs in place, so pattern becomes the folder's path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_Path = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing.
  std::filesystem::remove_all(m_Path, ec);
}

std::filesystem::path TempDir::Write(const std::string& name, const std::string& contents) const {
  const std::filesystem::path file = m_Path / name;
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream is flushed and closed at the end of this statement, before the path is
  // returned.
  std::ofstream(file, std::ios::binary) << contents;
  return file;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted so the result does not depend on the directory's iteration order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testsupport
