// install_list: writes the install description of a data root whose files are all loose.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/install_writer.h"

namespace {

// Printed with a pointer to --help whenever the command line is wrong.
constexpr char kUsage[] = "usage: install_list DATA_ROOT DESCRIPTION\n";
constexpr char kHelp[] =
    "Writes DESCRIPTION, the game's INS\\Install.ins (put it where the game looks for loose\n"
    "files, such as DATA_ROOT/CMN/CMN/INS/Install.ins), with one line for each regular file of\n"
    "the folders DATA_ROOT/CMN/*/ and DATA_ROOT/LOC/*/*/ (the game looks in CMN/SET/ and\n"
    "LOC/LANGUAGE/SET/, SET being CMN, LOW, MED or HIG), named by its path below its folder:\n"
    "  AddFile(\"Scp\\Global.scp\",255,0)\n"
    "A file elsewhere, a link and DESCRIPTION itself are not listed. A game whose config.ini has\n"
    "DEVMODE=0 opens only the files its description lists.\n";

}  // namespace

// Help is given only when it is the sole argument; a lone other word, or any count other than two
// operands, ends with the usage and exit code 2.
int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n%s", kUsage, kHelp);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "%s(install_list --help describes it)\n", kUsage);
    return 2;
  }
  std::string error;
  // The folder walk and the writing are WriteInstallDescription's; a failure there prints its
  // reason and exits 1.
  if (!WriteInstallDescription(argv[1], argv[2], &error)) {
    std::fprintf(stderr, "install_list: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
