#pragma once
// Writes text banks ("STRv02.00.00"): fixtures for the tests and the demo data.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct TextBankEntry {
  std::uint32_t id = 0;
  std::string soundFile;
  std::string text;
  std::uint32_t value = 0;
  // Store each string with its terminating zero (the lengths count it). Without it the strings
  // are stored bare, and an empty one takes no byte at all.
  bool terminated = true;
};

class CTextBankWriter {
 public:
  explicit CTextBankWriter(std::uint32_t headerValue = 0) : m_HeaderValue(headerValue) {}

  // Entries keep their order in the table; an id given twice is listed twice, and its strings
  // are those of its last entry, stored once.
  void Add(TextBankEntry entry) { m_Entries.push_back(std::move(entry)); }
  void Add(std::uint32_t id, std::string_view text, std::string_view soundFile = {}) {
    Add(TextBankEntry{id, std::string(soundFile), std::string(text)});
  }

  std::string Build() const;
  bool WriteTo(const std::filesystem::path& file) const;

 private:
  std::uint32_t m_HeaderValue;
  std::vector<TextBankEntry> m_Entries;
};

// The source format of the command-line tool, one entry a line:
//   ID <TAB> SOUND <TAB> TEXT
// ID is a decimal number (1 to 4294967295); SOUND is a file name taken as written (its '\'
// separate folders) and may be empty. Blank lines and lines starting with '#' are skipped; a CR
// before the line end is dropped. In TEXT the escapes \t, \n, \r, \\ and \xHH (two hex digits)
// stand for their characters. An id given twice is an error. False with the reason (and its line
// number) in `error`.
bool ParseTextBankSource(std::string_view source, std::vector<TextBankEntry>* entries,
                         std::string* error);
// The same from a file; a folder or a file that cannot be read is refused with its reason.
bool ReadTextBankSourceFile(const std::filesystem::path& file, std::vector<TextBankEntry>* entries,
                            std::string* error);
