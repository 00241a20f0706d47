// text_bank_pack: builds a text bank from a text source; --help describes the source format.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/text_bank_writer.h"

namespace {

constexpr char kUsage[] = "usage: text_bank_pack SOURCE BANK\n";
constexpr char kHelp[] =
    "Builds a text bank (\"STRv02.00.00\", read by the engine as Txt\\qzr_new.bin) from SOURCE.\n"
    "\n"
    "SOURCE holds one entry a line:  ID<TAB>SOUND<TAB>TEXT\n"
    "  ID     a decimal number from 1 to 4294967295, each id once\n"
    "  SOUND  the entry's sound file name as written (\\ separates folders), or nothing\n"
    "  TEXT   the text; \\t \\n \\r \\\\ and \\xHH (two hex digits) stand for their characters\n"
    "Blank lines and lines starting with '#' are skipped; a CR before a line end is dropped.\n"
    "Every string is stored with its terminating zero.\n"
    "\n"
    "Example:\n"
    "  # window title, then a dialogue line with its voice\n"
    "  511\t\tAdventure\\r\\nEpisode 1\n"
    "  1200\tvoice\\dlg_1200.wav\tWho goes there?\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n%s", kUsage, kHelp);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "%s(text_bank_pack --help describes SOURCE)\n", kUsage);
    return 2;
  }
  std::vector<TextBankEntry> entries;
  std::string error;
  if (!ReadTextBankSourceFile(argv[1], &entries, &error)) {
    std::fprintf(stderr, "text_bank_pack: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  CTextBankWriter writer;
  for (TextBankEntry& entry : entries) writer.Add(std::move(entry));
  if (!writer.WriteTo(argv[2])) {
    std::fprintf(stderr, "text_bank_pack: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
