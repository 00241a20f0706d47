// bigfile_pack: packs a folder tree into a BigFile archive; --help describes the options.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/bigfile_writer.h"

namespace {

// Folds only the ASCII letters A to Z, so other bytes, non-ASCII ones included, pass unchanged;
// both the extensions and the entry paths go through it, which makes the match ignore case.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  return text;
}

constexpr char kUsage[] =
    "usage: bigfile_pack [--compress | --compress=EXT[,EXT...]] FOLDER ARCHIVE\n";
constexpr char kHelp[] =
    "Packs every regular file and folder under FOLDER into a BigFile archive, named by its path "
    "below FOLDER.\n"
    "\n"
    "--compress              stores every entry compressed\n"
    "--compress=.scp,.txt    compresses only entries with those extensions (any case; the\n"
    "                        leading dot may be left out)\n"
    "Without either, every entry is stored plain.\n";

// Exit code 2 marks a bad command line, apart from 1 for a failed pack.
int Usage() {
  std::fprintf(stderr, "%s(bigfile_pack --help describes the options)\n", kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool all = false;
  std::vector<std::string> extensions;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Arguments are read in order, so an unknown option before --help has already exited with 2.
    if (arg == "--help" || arg == "-h") {
      std::printf("%s\n%s", kUsage, kHelp);
      return 0;
    }
    if (arg == "--compress") {
      all = true;
    } else if (arg.rfind("--compress=", 0) == 0) {
      // Eleven is the length of "--compress=".
      std::string list = arg.substr(11);
      // Running up to at == size visits the piece after a final comma; empty pieces are dropped,
      // so "scp,,TXT," yields ".scp" and ".txt", and "--compress=" alone compresses nothing.
      for (std::size_t at = 0; at <= list.size();) {
        std::size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        std::string ext = Lower(list.substr(at, comma - at));
        if (!ext.empty() && ext[0] != '.') ext.insert(0, ".");
        if (!ext.empty()) extensions.push_back(ext);
        at = comma + 1;
      }
    } else if (arg.rfind("--", 0) == 0) {
      return Usage();
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() != 2) return Usage();

  // --compress wins over any list; otherwise only the path's end is compared, so "Scp/Global.SCP"
  // lowers to "scp/global.scp" and matches ".scp".
  auto compressed = [&](const std::string& path) {
    if (all) return true;
    const std::string lower = Lower(path);
    return std::any_of(extensions.begin(), extensions.end(), [&](const std::string& ext) {
      return lower.size() >= ext.size() &&
             lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0;
    });
  };
  std::string error;
  std::vector<std::string> skipped;
  if (!PackFolder(operands[0], operands[1], compressed, &error, &skipped)) {
    std::fprintf(stderr, "bigfile_pack: %s\n", error.c_str());
    return 1;
  }
  // Skipped entries are only reported; the archive is still written and the exit code stays 0.
  for (const std::string& entry : skipped) {
    std::fprintf(stderr, "bigfile_pack: skipped %s: not a regular file or folder\n", entry.c_str());
  }
  return 0;
}
