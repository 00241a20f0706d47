#pragma once
// A folder of its own for one test, removed with everything in it afterwards.
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_Path; }
  std::filesystem::path operator/(const std::string& name) const { return m_Path / name; }

  // Writes a file (folders created as needed) and answers its path.
  std::filesystem::path Write(const std::string& name, const std::string& contents) const;

 private:
  std::filesystem::path m_Path;
};

std::string ReadFile(const std::filesystem::path& path);
// The names of a folder's entries, sorted: what a write left beside its file.
std::vector<std::string> FolderNames(const std::filesystem::path& folder);

}  // namespace testsupport
