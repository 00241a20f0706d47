/*
 * Maps a two-letter language option to its row of a fixed table and sets the program's character
 * classification, code page and font character set from that row. The code page and character set
 * live in file-level state that CurrentCodePage and FontCharset read and ResetLanguage restores.
 * The data-set option is mapped on its own.
 */
#include "text/language.h"

#include <clocale>

#include "framework/config_number.h"

namespace {

constexpr std::int32_t kDefaultCodePage = 1252;
constexpr std::int32_t kDataSetLow = 1;

// Rows are looked up by their two letters; the index they carry is what ApplyLanguage answers.
constexpr std::array<LanguageRow, 9> kLanguages = {{
    {"FR", 0, "French", {"fr_FR.ISO-8859-1", "fr_FR.ISO-8859-15", "fr_FR"}, 1252, 0},
    {"UK", 1, "english-uk", {"en_GB.ISO-8859-1", "en_GB.ISO-8859-15", "en_GB"}, 1252, 0},
    {"US", 2, "english-us", {"en_US.ISO-8859-1", "en_US.ISO-8859-15", "en_US"}, 1252, 0},
    {"RU", 3, "russian", {"ru_RU.CP1251", "ru_RU.cp1251", nullptr}, 1251, 204},
    {"JP", 4, "japanese", {"ja_JP.SJIS", "ja_JP.sjis", nullptr}, 932, 128},
    {"GE", 5, "german", {"de_DE.ISO-8859-1", "de_DE.ISO-8859-15", "de_DE"}, 1252, 0},
    {"IT", 6, "italian", {"it_IT.ISO-8859-1", "it_IT.ISO-8859-15", "it_IT"}, 1252, 0},
    {"SP", 7, "spanish", {"es_ES.ISO-8859-1", "es_ES.ISO-8859-15", "es_ES"}, 1252, 0},
    {"HU", 8, "hungarian", {"hu_HU.ISO-8859-2", "hu_HU", nullptr}, 1250, 238},
}};

std::int32_t s_CodePage = kDefaultCodePage;
std::int32_t s_FontCharset = 0;

// Uppercases ASCII letters only, without the C library, so lookups give the same answer under any
// locale setlocale has chosen.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

const LanguageRow* FindLanguage(std::string_view code) {
  // Any code that is not exactly two characters, the empty one included, finds no row.
  if (code.size() != 2) return nullptr;
  for (const LanguageRow& row : kLanguages) {
    if (Upper(code[0]) == row.m_Code[0] && Upper(code[1]) == row.m_Code[1]) return &row;
  }
  return nullptr;
}

std::int32_t ApplyLanguage(std::string_view code) {
  const LanguageRow* row = FindLanguage(code);
  if (row == nullptr) return 0;
  // A machine without any of the locales keeps its classification; the texts stay readable.
  for (const char* locale : row->m_CtypeLocales) {
    // Null entries are skipped and the first locale the C library accepts ends the search; when
    // none is accepted, the code page and character set below still change.
    if (locale != nullptr && std::setlocale(LC_CTYPE, locale) != nullptr) break;
  }
  s_CodePage = row->m_CodePage;
  s_FontCharset = row->m_FontCharset;
  return row->m_Index;
}

std::int32_t CurrentCodePage() { return s_CodePage; }

std::int32_t FontCharset() { return s_FontCharset; }

void ResetLanguage() {
  s_CodePage = kDefaultCodePage;
  s_FontCharset = 0;
}

bool DataSetIndex(std::string_view option, std::int32_t& index) {
  const std::int32_t set = ConfigNumber(option);
  // Option 1 gives index 2; option 5 or -1 gives LOW and false.
  if (set < 0 || set > 2) {
    index = kDataSetLow;
    return false;
  }
  index = set + 1;
  return true;
}
