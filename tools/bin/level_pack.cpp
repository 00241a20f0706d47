// level_pack: turns a level description into a level file and its decors' ".db" files.
#include "tools/level_pack.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/output_file.h"

namespace {

constexpr char kUsage[] = "usage: level_pack LEVEL OUTPUT.lvl DB_FOLDER\n";

// Every failure after the command line is checked exits with 1, its reason on standard error.
int Refuse(const std::string& why) {
  std::fprintf(stderr, "level_pack: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n%s", kUsage, kLevelStatements);
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "%s(level_pack --help describes LEVEL)\n", kUsage);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return Refuse(std::string("cannot read ") + argv[1]);
  std::ostringstream text;
  text << in.rdbuf();
  PackedLevel packed;
  std::string error;
  // The description is packed in full before anything is written, so a bad LEVEL leaves no file
  // behind.
  if (!PackLevel(text.str(), packed, error)) return Refuse(std::string(argv[1]) + ": " + error);

  const fs::path output = argv[2];
  const fs::path dbFolder = argv[3];
  std::error_code ec, ec2;
  // Both paths are made canonical so that two spellings of one place compare equal; if either
  // cannot be resolved, the check is skipped.
  const fs::path outputPath = fs::weakly_canonical(output, ec);
  const fs::path dbPath = fs::weakly_canonical(dbFolder, ec2);
  if (!ec && !ec2 && outputPath == dbPath) {
    return Refuse("the db folder and the level file are both " + output.string());
  }
  // is_directory then confirms the path really is a folder, whatever create_directories reported;
  // ec's message is added only when ec is set.
  if (fs::create_directories(dbFolder, ec); ec || !fs::is_directory(dbFolder, ec)) {
    return Refuse("cannot make the db folder " + dbFolder.string() +
                  (ec ? ": " + ec.message() : ""));
  }
  // The level is written first, then each database as its name plus ".db"; a failure stops there,
  // and the files already written stay.
  if (!WriteOutputFile(output, packed.m_Level, &error)) return Refuse(error);
  for (const auto& [name, bytes] : packed.m_Databases) {
    if (!WriteOutputFile(dbFolder / (name + ".db"), bytes, &error)) return Refuse(error);
  }
  return 0;
}
