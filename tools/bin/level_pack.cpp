// level_pack: turns a level description into a level file and its decors' ".db" files.
#include "tools/level_pack.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr char kUsage[] = "usage: level_pack LEVEL OUTPUT.lvl DB_FOLDER\n";

bool Write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\nThe statements are those of tools/level_pack.h.\n", kUsage);
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "level_pack: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  PackedLevel packed;
  std::string error;
  if (!PackLevel(text.str(), packed, error)) {
    std::fprintf(stderr, "level_pack: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::filesystem::create_directories(argv[3]);
  if (!Write(argv[2], packed.m_Level)) {
    std::fprintf(stderr, "level_pack: cannot write %s\n", argv[2]);
    return 1;
  }
  for (const auto& [name, bytes] : packed.m_Databases) {
    const std::filesystem::path path = std::filesystem::path(argv[3]) / (name + ".db");
    if (!Write(path, bytes)) {
      std::fprintf(stderr, "level_pack: cannot write %s\n", path.string().c_str());
      return 1;
    }
  }
  return 0;
}
