#pragma once
// A file kept open for appending between steps taken often (a log line), the one its name leads
// to when each step is taken: a step asks the system one call, on the name, whether it still
// leads to the kept file and how long that is, where opening the file by name costs several. A
// file removed, moved away or replaced gives way to the file at its name. Every one marks the
// file it keeps, so that a writer can tell whether another, in any process, keeps the same file
// (a game that would empty its log).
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
  // The size of the kept file while its name leads to it; else the file the name leads to now
  // (the kept one removed, moved away, or replaced by a rename over it), opened as every file is
  // (OpenRegular, made when missing), which is kept from then on. Nothing when that cannot be
  // opened.
  std::optional<std::uint64_t> Size();
  // The size of the kept file while its name leads to it; nothing otherwise.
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
  // The kept file as the system tells files apart: its device and its number there.
  std::uint64_t m_Device = 0;
  std::uint64_t m_Inode = 0;
};

}  // namespace platform
