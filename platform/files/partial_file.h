#pragma once
// The one way the program writes a file that replaces another or must appear whole: it is
// written beside its target under a name of its own and put in place once complete. Two games
// run from one folder may write the same target at once, so nothing here uses a fixed name:
// each writer makes "<target>.<unique><suffix>" new and exclusively (never through a link) and
// holds an advisory lock on it until it is in place or gone, and a cleaner of leftovers removes
// only the files it can lock, those of writers that died.
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace platform {

// The suffix of a partial file, unless its writer's leftovers need one of their own.
inline constexpr std::string_view kPartialSuffix = ".part";

// What the partial file's stream may do: a "+" mode of the caller reads back what it wrote.
enum class PartialAccess { kWrite, kReadWrite };

class PartialFile {
 public:
  PartialFile() = default;
  // A file never committed is removed.
  ~PartialFile() { Discard(); }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // Makes the writer's own file beside `target` (a real path) for writing, and for reading
  // too with kReadWrite. False when it cannot be made; the target is untouched either way.
  bool Create(const std::filesystem::path& target, std::string_view suffix,
              PartialAccess access = PartialAccess::kWrite);
  // Null before Create and after Commit or Discard.
  std::FILE* File() const { return m_File; }
  const std::filesystem::path& Path() const { return m_Path; }

  // Syncs and closes the file, puts it in the place of the target, then syncs the folder:
  // after a power cut the folder holds the old file or the new one, never a file cut short.
  // False, with the file removed and the target untouched, when any step fails.
  bool Commit();
  // As Commit, for a target that must be new: false, with nothing changed, when the target
  // exists already (errno EEXIST), so that the caller may try another name.
  bool CommitNew(const std::filesystem::path& target);
  // Closes and removes the file.
  void Discard();

 private:
  bool Complete();
  void Release();

  std::FILE* m_File = nullptr;
  int m_Lock = -1;  // a second descriptor of the file, whose lock outlives the stream's close
  std::filesystem::path m_Path;
  std::filesystem::path m_Target;
};

// Removes each "<prefix>*<suffix>" of `folder` that no writer holds: a partial file whose writer
// was cut off before its commit (and a link of such a name, which no writer makes).
void RemoveLeftovers(const std::filesystem::path& folder, std::string_view prefix,
                     std::string_view suffix);
// The same for the partial files that Create(target, suffix) makes: a writer of one target
// clears those of its own that a writer cut off left behind.
void RemoveLeftoversOf(const std::filesystem::path& target, std::string_view suffix);

}  // namespace platform
