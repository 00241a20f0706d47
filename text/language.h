#pragma once
// The languages and data sets the option store can select.
#include <array>
#include <cstdint>
#include <string_view>

struct LanguageRow {
  const char* m_Code;        // the option's two letters
  std::int32_t m_Index;      // the file manager's language index
  const char* m_LocaleName;  // the locale's name where the game was made
  // Linux locales that classify the language's code page, tried in order for LC_CTYPE only:
  // numbers keep the "C" format whatever the language.
  std::array<const char*, 3> m_CtypeLocales;
  std::int32_t m_CodePage;     // the code page of the language's texts
  std::int32_t m_FontCharset;  // the character set the fonts are made in
};

// The row of a language code, compared without regard to case; null for any other code.
const LanguageRow* FindLanguage(std::string_view code);

// Selects the language of a code: its character classification, code page and font character
// set. Answers the language index; any other code answers 0 and changes nothing.
std::int32_t ApplyLanguage(std::string_view code);

// Program-wide: the code page of the game's texts (1252 until a language says otherwise) and the
// font character set (0 until a language says otherwise).
std::int32_t CurrentCodePage();
std::int32_t FontCharset();
// Back to the values at load; for tests.
void ResetLanguage();

// The file manager's data-set index for the option "dataset" read as a number: 0 gives 1 (LOW),
// 1 gives 2 (MED), 2 gives 3 (HIG). False for any other number, with the index set to LOW.
bool DataSetIndex(std::string_view option, std::int32_t& index);
