/*
 * Tests the text bank writer and its source reader. CTextBankWriter collects entries; Build lays
 * out a 12-byte signature, the 32-bit value given at construction, the entry count, a 16-byte
 * table row for every Add call, then the string area. ParseTextBankSource reads tab-separated ID,
 * sound and text lines with escapes, and refuses a bad line with an error naming it.
 * ReadTextBankSourceFile runs the same parse on a file.
 */
#include "tools/text_bank_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

std::uint32_t U32At(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Reads four bytes little-endian: the loop shifts in from at+3 down to at, so the bytes 04 03 02
  // 01 give 0x01020304.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

TEST(TextBankWriter, LayoutHasTheTableInOrderAndTheStringsByAscendingId) {
  CTextBankWriter writer(0x01020304);
  writer.Add(30, "thirty", "30.wav");
  writer.Add(10, "ten");
  writer.Add({20, "", "", 9, false});
  writer.Add(10, "TEN!");  // listed again: its strings once, the last ones
  const std::string bank = writer.Build();

  ASSERT_EQ(bank.substr(0, 12), "STRv02.00.00");
  EXPECT_EQ(U32At(bank, 12), 0x01020304u);
  ASSERT_EQ(U32At(bank, 16), 4u);
  // Table rows follow the order of the Add calls and include both calls for id 10. The 9 passed in
  // the struct form of Add appears as the fourth field of id 20's row.
  const std::uint32_t table[4][4] = {{30, 7, 7, 0}, {10, 1, 4, 0}, {20, 0, 0, 9}, {10, 1, 5, 0}};
  for (int entry = 0; entry < 4; ++entry) {
    for (int field = 0; field < 4; ++field) {
      EXPECT_EQ(U32At(bank, 20 + 16 * entry + 4 * field), table[entry][field])
          << "entry " << entry << " field " << field;
    }
  }
  // The string area starts after the 20-byte header and the 4 * 16 table bytes. It holds each id's
  // strings once, by ascending id, and uses the last strings added for id 10. The length is given
  // because the text contains NULs.
  EXPECT_EQ(bank.substr(20 + 64), std::string("\0TEN!\0"
                                              "30.wav\0thirty\0",
                                              20));

  testsupport::TempDir dir;
  ASSERT_TRUE(writer.WriteTo(dir / "bank.bin"));
  EXPECT_EQ(testsupport::ReadFile(dir / "bank.bin"), bank);
  // A missing folder on the path makes WriteTo fail.
  EXPECT_FALSE(writer.WriteTo(dir / "missing" / "bank.bin"));
}

TEST(TextBankSource, EntriesEscapesAndComments) {
  const std::string source =
      "# texts of the menus\r\n"
      "511\t\tTitle\\r\\nLine\\ttab\\\\end\r\n"
      "\n"
      "1200\tvoice\\dlg.wav\tWho\\x21\n"
      "4294967295\t\t";
  std::vector<TextBankEntry> entries;
  std::string error;
  ASSERT_TRUE(ParseTextBankSource(source, &entries, &error)) << error;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].id, 511u);
  EXPECT_EQ(entries[0].soundFile, "");
  EXPECT_EQ(entries[0].text, "Title\r\nLine\ttab\\end");
  EXPECT_EQ(entries[1].id, 1200u);
  // The backslash in the sound field is kept, so escapes are decoded only in the text.
  EXPECT_EQ(entries[1].soundFile, "voice\\dlg.wav");  // names are taken as written
  EXPECT_EQ(entries[1].text, "Who!");
  EXPECT_EQ(entries[2].id, 4294967295u);
  EXPECT_EQ(entries[2].text, "");
}

TEST(TextBankSource, ErrorsNameTheirLine) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"1\t\tok\n2\tonly one tab\n", "line 2: expected ID<TAB>SOUND<TAB>TEXT"},
      {"x1\t\ttext\n", "line 1: bad id"},
      {"0\t\ttext\n", "line 1: bad id"},
      {"4294967296\t\ttext\n", "line 1: bad id"},
      {"#\n5\t\ta\n5\t\tb\n", "line 3: id 5 twice"},
      {"1\t\tbad \\q\n", "line 1: unknown escape \\q"},
      {"1\t\tend \\", "line 1: a '\\' ends the field"},
      {"1\t\t\\x4\n", "line 1: \\x needs two hex digits"},
  };
  for (const Case& c : cases) {
    std::vector<TextBankEntry> entries;
    std::string error;
    EXPECT_FALSE(ParseTextBankSource(c.source, &entries, &error)) << c.source;
    EXPECT_EQ(error, c.error) << c.source;
  }
}

TEST(TextBankSource, SourceFilesAreReadAndFoldersRefused) {
  testsupport::TempDir dir;
  std::vector<TextBankEntry> entries;
  std::string error;
  // A folder would otherwise read as an empty source and make an empty bank.
  EXPECT_FALSE(ReadTextBankSourceFile(dir.path(), &entries, &error));
  EXPECT_EQ(error, "a folder, not a text source");
  EXPECT_FALSE(ReadTextBankSourceFile(dir / "missing.txt", &entries, &error));
  EXPECT_EQ(error, "cannot open the text source");
  ASSERT_TRUE(ReadTextBankSourceFile(dir.Write("texts.txt", "511\t\tTitle\n"), &entries, &error))
      << error;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].text, "Title");
}

}  // namespace
