/*
 * Produces the install description text the file manager reads: SetGameVersion, AddBigFile and
 * AddFile lines, each checked against the file manager's limits on names, discs and locations.
 * LooseDataFiles gathers the regular files found in two places: in each folder directly below CMN,
 * and in each folder below each language folder of LOC. It names them relative to that folder with
 * backslashes, sorted and without repeats. WriteInstallDescription writes a fresh description of
 * those files, leaving out the description file itself. AppendToInstallDescription adds AddFile
 * lines for given names to an existing description.
 */
#include "tools/install_writer.h"

#include <strings.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/file_manager.h"
#include "tools/output_file.h"

namespace {

namespace fs = std::filesystem;

bool Failed(std::string* error, const std::string& reason) {
  if (error != nullptr) *error = reason;
  return false;
}

// The folders below `parent`, in no particular order; false when `parent` cannot be listed.
bool Folders(const fs::path& parent, std::vector<fs::path>& folders, std::string* error) {
  std::error_code ec;
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    // symlink_status does not follow links, so a link to a folder is not taken as a folder; an
    // error on any entry sets ec and ends the loop as a failure.
    if (it->symlink_status(ec).type() == fs::file_type::directory) folders.push_back(it->path());
  }
  return !ec || Failed(error, "cannot list " + parent.string() + ": " + ec.message());
}

// Adds the regular files below `folder`, named from it with backslashes. A link is not followed:
// the game would find its target, which may lie outside the data.
bool AddFilesBelow(const fs::path& folder, const fs::path& except, std::vector<std::string>& names,
                   std::string* error) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->symlink_status(ec).type() != fs::file_type::regular) continue;
    // Only a file with the same name as `except` is resolved and compared with it, so most files
    // skip the canonical lookup; the caller passes `except` already canonical.
    if (!except.empty() && it->path().filename() == except.filename()) {
      std::error_code canonical;
      if (fs::weakly_canonical(it->path(), canonical) == except) continue;
    }
    // A file at CMN/X/sub/a.dat becomes "sub\a.dat", relative to X and not to the root.
    std::string name = it->path().lexically_relative(folder).generic_string();
    std::replace(name.begin(), name.end(), '/', '\\');
    names.push_back(std::move(name));
  }
  return !ec || Failed(error, "cannot list " + folder.string() + ": " + ec.message());
}

bool Named(const fs::path& path, const char* name) {
  return strcasecmp(path.filename().c_str(), name) == 0;
}

}  // namespace

std::optional<std::string> BuildInstallDescription(const InstallStatements& statements,
                                                   std::string* error) {
  auto holds = [&](const std::string& name) {
    // A name must be nonempty, fit the file manager's name limit and hold no quote or line end,
    // any of which would break the quoted statement.
    return !name.empty() && name.size() <= CFileManager::kMaxName &&
           name.find_first_of("\"\r\n") == std::string::npos;
  };
  std::string text;
  if (statements.version) {
    const InstallStatements::Version& v = *statements.version;
    text += "SetGameVersion(" + std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
            std::to_string(v.build) + ")\n";
  }
  // Every line ends: the reader drops a last statement cut short.
  for (const InstallStatements::Archive& archive : statements.archives) {
    // The > 255 test comes before the cast, so disc 256 is not read as disc 0.
    if (!holds(archive.name) || archive.disc > 255 ||
        CFileManager::DiscRefusal(static_cast<std::uint8_t>(archive.disc)) != nullptr) {
      Failed(error, "an archive the install description cannot hold: \"" + archive.name +
                        "\" on disc " + std::to_string(archive.disc));
      return std::nullopt;
    }
    // A disc-2 installed archive gives: AddBigFile("a.big",2,1).
    text += "AddBigFile(\"" + archive.name + "\"," + std::to_string(archive.disc) + "," +
            (archive.installed ? "1" : "0") + ")\n";
  }
  for (const InstallStatements::File& file : statements.files) {
    if (!holds(file.name) || file.location > 255 ||
        CFileManager::LocationRefusal(static_cast<std::uint8_t>(file.location)) != nullptr) {
      Failed(error, "a name the install description cannot hold: \"" + file.name + "\" at " +
                        std::to_string(file.location));
      return std::nullopt;
    }
    text += "AddFile(\"" + file.name + "\"," + std::to_string(file.location) + "," +
            (file.inArchive ? "1" : "0") + ")\n";
  }
  return text;
}

std::optional<std::string> BuildInstallDescription(const std::vector<std::string>& names,
                                                   std::string* error) {
  InstallStatements statements;
  // Each name becomes a File with its other fields at their defaults.
  for (const std::string& name : names) statements.files.push_back({name});
  return BuildInstallDescription(statements, error);
}

std::optional<std::vector<std::string>> LooseDataFiles(const fs::path& root, const fs::path& except,
                                                       std::string* error) {
  std::error_code ec;
  // Resolved once here so that AddFilesBelow compares canonical paths.
  const fs::path skipped = except.empty() ? fs::path() : fs::weakly_canonical(except, ec);
  std::vector<fs::path> tops;
  if (!Folders(root, tops, error)) return std::nullopt;
  std::vector<fs::path> loose;
  for (const fs::path& top : tops) {
    // CMN and LOC match in any letter case; other top folders are ignored.
    if (Named(top, "CMN")) {
      if (!Folders(top, loose, error)) return std::nullopt;
    } else if (Named(top, "LOC")) {
      std::vector<fs::path> languages;
      if (!Folders(top, languages, error)) return std::nullopt;
      for (const fs::path& language : languages) {
        if (!Folders(language, loose, error)) return std::nullopt;
      }
    }
  }
  std::vector<std::string> names;
  for (const fs::path& folder : loose) {
    if (!AddFilesBelow(folder, skipped, names, error)) return std::nullopt;
  }
  std::sort(names.begin(), names.end());
  // The same relative name found in two folders, such as two languages, is kept once.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

bool WriteInstallDescription(const fs::path& root, const fs::path& description,
                             std::string* error) {
  const std::optional<std::vector<std::string>> names = LooseDataFiles(root, description, error);
  if (!names) return false;
  const std::optional<std::string> text = BuildInstallDescription(*names, error);
  return text && WriteOutputFile(description, *text, error);
}

bool AppendToInstallDescription(const fs::path& description, const std::vector<std::string>& names,
                                std::string* error) {
  const std::optional<std::string> lines = BuildInstallDescription(names, error);
  if (!lines) return false;
  std::ifstream in(description, std::ios::binary);
  if (!in) return Failed(error, "cannot read " + description.string());
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A last line without its end would join the first new one.
  if (!text.empty() && text.back() != '\n') text += '\n';
  // The whole file is rewritten: the old text, then the new lines.
  return WriteOutputFile(description, text + *lines, error);
}
