/*
 * Builds text bank files and reads their tab-separated source. CTextBankWriter::Build lays out the
 * magic, the header value, the entry count and a table of four 32-bit little-endian fields per
 * entry, followed by the strings of each distinct id. WriteTo hands those bytes to
 * WriteOutputFile. ParseTextBankSource splits the source into lines, checks each id with ParseId
 * and decodes the escapes in the text with Unescape. ReadTextBankSourceFile reads a whole file
 * first and passes it on.
 */
#include "tools/text_bank_writer.h"

#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "core/string_manager.h"
#include "platform/system/byte_order.h"
#include "tools/output_file.h"

namespace {

// A terminated string's length counts its zero, so "abc" stores 4 and "" stores 1; stored bare
// they take 3 and 0.
std::uint32_t StoredLength(const std::string& text, bool terminated) {
  return static_cast<std::uint32_t>(text.size() + (terminated ? 1 : 0));
}

void PutString(std::string& out, const std::string& text, bool terminated) {
  out += text;
  if (terminated) out += '\0';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unescape(std::string_view field, std::string* out, std::string* why) {
  out->clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      *out += field[i];
      continue;
    }
    if (++i == field.size()) {
      *why = "a '\\' ends the field";
      return false;
    }
    switch (field[i]) {
      case 't':
        *out += '\t';
        break;
      case 'n':
        *out += '\n';
        break;
      case 'r':
        *out += '\r';
        break;
      case '\\':
        *out += '\\';
        break;
      case 'x': {
        // Both digits must exist and be hex, and the byte is high * 16 + low, so \x4f gives 79.
        const int high = i + 1 < field.size() ? HexDigit(field[i + 1]) : -1;
        const int low = i + 2 < field.size() ? HexDigit(field[i + 2]) : -1;
        if (high < 0 || low < 0) {
          *why = "\\x needs two hex digits";
          return false;
        }
        *out += static_cast<char>(high * 16 + low);
        // Moves i onto the second digit; the loop's own ++i then steps past it.
        i += 2;
        break;
      }
      default:
        *why = std::string("unknown escape \\") + field[i];
        return false;
    }
  }
  return true;
}

bool ParseId(std::string_view field, std::uint32_t* id) {
  // Ten digits at most keep the value within 64 bits (9999999999 at worst), so the 0xffffffff test
  // below cannot be fooled by overflow.
  if (field.empty() || field.size() > 10) return false;
  std::uint64_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // Zero is refused, so ids run from 1.
  if (value == 0 || value > 0xffffffffu) return false;
  *id = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

std::string CTextBankWriter::Build() const {
  std::string out(CStringManager::kMagic, CStringManager::kMagicSize);
  AppendLe32(out, m_HeaderValue);
  AppendLe32(out, static_cast<std::uint32_t>(m_Entries.size()));
  // The map keeps one pointer per id, that of its last entry, and walks the ids in ascending
  // order, so the strings follow in id order while the table keeps insertion order.
  std::map<std::uint32_t, const TextBankEntry*> last;
  for (const TextBankEntry& entry : m_Entries) {
    AppendLe32(out, entry.id);
    AppendLe32(out, StoredLength(entry.soundFile, entry.terminated));
    AppendLe32(out, StoredLength(entry.text, entry.terminated));
    AppendLe32(out, entry.value);
    last[entry.id] = &entry;
  }
  // Strings go out in the same order as the ids of the map, one pair for each distinct id.
  for (const auto& [id, entry] : last) {
    PutString(out, entry->soundFile, entry->terminated);
    PutString(out, entry->text, entry->terminated);
  }
  return out;
}

bool CTextBankWriter::WriteTo(const std::filesystem::path& file) const {
  return WriteOutputFile(file, Build());
}

bool ParseTextBankSource(std::string_view source, std::vector<TextBankEntry>* entries,
                         std::string* error) {
  std::set<std::uint32_t> seen;
  std::size_t lineNumber = 0;
  while (!source.empty()) {
    ++lineNumber;
    const std::size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    // The last line may lack a newline; find then gives npos and the whole rest is consumed.
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;

    auto fail = [&](const std::string& why) {
      *error = "line " + std::to_string(lineNumber) + ": " + why;
      return false;
    };
    const std::size_t tab1 = line.find('\t');
    // Only the first two tabs split the line, so any later tab stays part of the text.
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) return fail("expected ID<TAB>SOUND<TAB>TEXT");
    TextBankEntry entry;
    if (!ParseId(line.substr(0, tab1), &entry.id)) return fail("bad id");
    // The set catches an id given twice anywhere in the source; entries accepted before a failing
    // line stay in *entries.
    if (!seen.insert(entry.id).second) return fail("id " + std::to_string(entry.id) + " twice");
    std::string why;
    // The sound field is taken as written, with no escape decoding.
    entry.soundFile = line.substr(tab1 + 1, tab2 - tab1 - 1);
    if (!Unescape(line.substr(tab2 + 1), &entry.text, &why)) return fail(why);
    entries->push_back(std::move(entry));
  }
  return true;
}

bool ReadTextBankSourceFile(const std::filesystem::path& file, std::vector<TextBankEntry>* entries,
                            std::string* error) {
  std::error_code code;
  // A folder opens as a stream that reads nothing: it would pass as an empty source.
  if (std::filesystem::is_directory(file, code)) {
    *error = "a folder, not a text source";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = "cannot open the text source";
    return false;
  }
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = "cannot read the text source";
    return false;
  }
  // The parse runs only after the whole file was read without a stream error.
  return ParseTextBankSource(source, entries, error);
}
