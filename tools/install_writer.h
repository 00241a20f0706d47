#pragma once
// Writes the install description a game installed from loose files reads ("INS\Install.ins"
// below one of its data folders): one AddFile line for each data file, each found under the data
// root as a loose file. A name the file manager's reader would read otherwise is refused.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A description's statements, in the order the reader takes them.
struct InstallStatements {
  struct Version {
    int major = 0;
    int minor = 0;
    int build = 0;
  };
  struct Archive {
    std::string name;
    unsigned disc = 0;  // 0 to 2
    bool installed = true;
  };
  struct File {
    std::string name;
    unsigned location = 255;  // 0 to 2 (a disc), 254 (the patch archive), 255 (loose)
    bool inArchive = false;
  };
  std::optional<Version> version;
  std::vector<Archive> archives;
  std::vector<File> files;
};

// The description's text, every line ended; null when a statement cannot be read back as
// written (a name empty, longer than 259 characters, or holding a double quote or a line end; a
// disc or a location the reader refuses), with the statement in `error`.
std::optional<std::string> BuildInstallDescription(const InstallStatements& statements,
                                                   std::string* error = nullptr);
// An AddFile line, location 255 (a loose file under the root) and no archive, for each name.
std::optional<std::string> BuildInstallDescription(const std::vector<std::string>& names,
                                                   std::string* error = nullptr);

// The regular files of the loose-file folders under `root` (CMN\<set>\ and LOC\<language>\<set>\),
// each named as the game opens it: its path below its folder, with backslashes. Sorted, each
// name once; `except` (the description itself) left out. Null when a folder cannot be listed,
// with why in `error`.
std::optional<std::vector<std::string>> LooseDataFiles(const std::filesystem::path& root,
                                                       const std::filesystem::path& except,
                                                       std::string* error = nullptr);

// Lists the loose data files under `root` into `description`, written whole or not at all.
bool WriteInstallDescription(const std::filesystem::path& root,
                             const std::filesystem::path& description,
                             std::string* error = nullptr);

// Lists `names` too in the description at `description` (files written into installed data after
// its build), each as BuildInstallDescription writes it; a name listed already is listed again,
// which the reader takes as once. The file is written whole or not at all.
bool AppendToInstallDescription(const std::filesystem::path& description,
                                const std::vector<std::string>& names,
                                std::string* error = nullptr);
