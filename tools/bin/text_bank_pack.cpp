// text_bank_pack: builds a text bank from a text source; --help describes the source format.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/description_tool.h"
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
  const DescriptionTool tool{
      "text_bank_pack",
      kUsage,
      kHelp,
      "SOURCE",
      [](const std::string& text, std::uint32_t, std::string& bytes, std::string& error) {
        // The parser fills this vector only when the whole source is accepted.
        std::vector<TextBankEntry> entries;
        // On a refused source `error` holds the reason and `bytes` is never touched.
        if (!ParseTextBankSource(text, &entries, &error)) return false;
        CTextBankWriter writer;
        // Entries are moved into the writer in source order, so the vector's strings are left
        // moved-from and are not read again.
        for (TextBankEntry& entry : entries) writer.Add(std::move(entry));
        // Build returns the whole bank at once, and the lambda reports success without checking
        // its size.
        bytes = writer.Build();
        return true;
      },
      false};
  return RunDescriptionTool(tool, argc, argv);
}
