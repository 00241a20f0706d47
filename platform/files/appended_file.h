#pragma once
// A file kept open for appending between steps taken often (a log line): a step asks one call of
// the system to learn whether the name still leads to the file and how long it is, where opening
// the file by name costs several.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

class AppendedFile {
 public:
  AppendedFile() = default;
  ~AppendedFile() { Close(); }
  AppendedFile(const AppendedFile&) = delete;
  AppendedFile& operator=(const AppendedFile&) = delete;

  // The size of the file at `path`, which is kept open from then on: the one kept already while
  // the name leads to it, else the one the name leads to now (removed, replaced or never opened),
  // opened as every file is (OpenRegular, made when missing). Nothing when that cannot be opened.
  std::optional<std::uint64_t> SizeAt(const std::filesystem::path& path);
  // The size of the kept file while `path` still leads to it; nothing otherwise.
  std::optional<std::uint64_t> KeptSizeAt(const std::filesystem::path& path) const;
  // Appends the parts to the kept file in one write, so that no other writer's bytes fall
  // between them.
  void Append(std::string_view first, std::string_view second = {}, std::string_view third = {});
  void Close();

 private:
  int m_Descriptor = -1;
  std::uint64_t m_Device = 0;
  std::uint64_t m_Inode = 0;
};

}  // namespace platform
