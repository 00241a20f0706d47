#pragma once
// A file kept open for appending between steps taken often (a log line): a step asks the system
// one call, on the open file, whether the file still has a name and how long it is, where opening
// the file by name costs several. Every one marks the file it keeps, so that a writer can tell
// whether another, in any process, keeps the same file (a game that would empty its log).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class AppendedFile {
 public:
  AppendedFile() = default;
  ~AppendedFile() { Close(); }
  AppendedFile(const AppendedFile&) = delete;
  AppendedFile& operator=(const AppendedFile&) = delete;

  // Names the file; it is opened at the first Size.
  void Name(std::string path);
  // The size of the kept file while it still has a name; else the file the name leads to now
  // (the kept one removed, or replaced by a rename over it), opened as every file is
  // (OpenRegular, made when missing), which is kept from then on. Nothing when that cannot be
  // opened. A file moved away under another name keeps being the one kept.
  std::optional<std::uint64_t> Size();
  // The size of the kept file while it still has a name; nothing otherwise.
  std::optional<std::uint64_t> KeptSize() const;
  // Whether another AppendedFile, of this process or another, keeps the kept file open. The mark
  // is a shared record lock on the file, which the system lets go with the file however its
  // process ends; where the file system keeps no record locks no one can tell: false.
  bool KeptElsewhere() const;
  // Empties the kept file.
  void Empty();
  // Appends the parts to the kept file in one write, so that no other writer's bytes fall
  // between them.
  void Append(std::string_view first, std::string_view second = {}, std::string_view third = {});
  void Close();

 private:
  std::string m_Path;
  int m_Descriptor = -1;
};

}  // namespace platform
