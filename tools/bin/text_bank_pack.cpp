// text_bank_pack: builds a text bank from a text source.
//   text_bank_pack SOURCE BANK
// SOURCE holds one entry a line, "ID<TAB>SOUND<TAB>TEXT": ID a number from 1, SOUND a file
// name as written or nothing; blank lines and lines starting with '#' are skipped. In TEXT,
// \t \n \r \\ and \xHH stand for their characters. Every string is stored with its terminating
// zero. Example:
//   # window title, then a dialogue line with its voice
//   511		Adventure\r\nEpisode 1
//   1200	voice\dlg_1200.wav	Who goes there?
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/text_bank_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: text_bank_pack SOURCE BANK\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "text_bank_pack: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream source;
  source << in.rdbuf();
  std::vector<TextBankEntry> entries;
  std::string error;
  if (!ParseTextBankSource(source.str(), &entries, &error)) {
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
