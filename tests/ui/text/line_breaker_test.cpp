// Where overflowing lines break, by script, and how multibyte text is stepped over.
#include "text/line_breaker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "text/text_font.h"

namespace {

// Picks which breaker class Make builds, one per set of script rules used in the cases below.
enum class Rule { kWestern, kJapanese, kSimplified, kTraditional, kKorean };

// One call of FindBreak: overflow and expected are byte offsets from the paragraph's start, and
// skip is what FindBreak writes back, the length of the blank run at the break in these cases (0
// when the break is not on a blank, as in "no blank" with break 0).
struct BreakCase {
  const char* name;
  Rule rule;
  std::int32_t codePage;
  std::string text;
  std::size_t overflow;  // bytes up to and including the overflowing character
  std::size_t expected;  // the break, in bytes from the paragraph's start
  std::int32_t skip;
};

// The final nullptr is reached only for a value outside the enum, so every listed rule yields a
// breaker.
std::unique_ptr<CLineBreaker> Make(Rule rule, const CTextFont* font) {
  switch (rule) {
    case Rule::kWestern:
      return std::make_unique<CWesternLineBreaker>(font);
    case Rule::kJapanese:
      return std::make_unique<CJapaneseLineBreaker>(font);
    case Rule::kSimplified:
      return std::make_unique<CSimplifiedChineseLineBreaker>(font);
    case Rule::kTraditional:
      return std::make_unique<CTraditionalChineseLineBreaker>(font);
    case Rule::kKorean:
      return std::make_unique<CKoreanLineBreaker>(font);
  }
  return nullptr;
}

TEST(LineBreaker, BreaksByTheRulesOfEachScript) {
  const BreakCase cases[] = {
      // The colon stays with its word: the run before it is passed over.
      {"colon", Rule::kWestern, 1252, "Il dit : bonjour", 8, 2, 1},
      {"blanks before the colon", Rule::kWestern, 1252, "Il dit : bonjour", 7, 2, 1},
      {"inside a word", Rule::kWestern, 1252, "hello world", 10, 5, 1},
      {"on the first letter", Rule::kWestern, 1252, "hello world", 7, 5, 1},
      {"blanks and tabs", Rule::kWestern, 1252, "ab \t cd", 7, 2, 3},
      {"question mark", Rule::kWestern, 1252, "Oui ou non ?", 12, 6, 1},
      {"no blank", Rule::kWestern, 1252, "abcdefgh", 5, 0, 0},
      // The blanks that open the paragraph are a run like any other.
      {"indented first word", Rule::kWestern, 1252, "  abcdef", 6, 1, 1},
      {"indented by a tab", Rule::kWestern, 1252, "\t abcdef", 6, 1, 1},
      {"hanging period", Rule::kJapanese, 932, "\x82\xA0\x82\xA2\x81\x42", 6, 6, 0},
      {"closing bracket", Rule::kJapanese, 932, "\x82\xA0\x82\xA2\x81\x76", 6, 2, 0},
      {"opening bracket", Rule::kJapanese, 932, "\x82\xA0\x81\x75\x82\xA2", 6, 2, 0},
      {"small kana", Rule::kJapanese, 932, "\x82\xA0\x82\xA2\x82\xE1", 6, 2, 0},
      {"only no-begin", Rule::kJapanese, 932, "\x81\x76\x81\x78\x81\x6A", 6, 0, 0},
      {"plain kana", Rule::kJapanese, 932, "\x82\xA0\x82\xA2\x82\xA4", 6, 4, 0},
      {"full-width digit", Rule::kSimplified, 936, "\xB0\xA1\xA3\xB1\xB0\xA2", 6, 2, 0},
      {"ideographic full stop", Rule::kSimplified, 936, "\xB0\xA1\xB0\xA2\xA1\xA3", 6, 2, 0},
      {"hanging ascii", Rule::kTraditional, 950, "\xA4\x40\xA4\x41.", 5, 5, 0},
      {"big5 opening", Rule::kTraditional, 950, "\xA4\x40\xA1\x5D\xA4\x41", 6, 2, 0},
      {"korean comma", Rule::kKorean, 949, "\xB0\xA1\xB0\xA2\xA3\xAC", 6, 2, 0},
      {"korean dollar", Rule::kKorean, 949, "\xB0\xA1\xA3\xA4\xB0\xA2", 6, 2, 0},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    CTextFont font;
    // Only the code page is set on a default font, so multibyte stepping in each case follows the
    // case's code page and nothing else.
    font.m_CodePage = &platform::CodePage::Get(c.codePage);
    std::unique_ptr<CLineBreaker> breaker = Make(c.rule, &font);
    // Starting at -1 lets a case that expects 0 show that FindBreak really wrote the count.
    std::int32_t skip = -1;
    const char* start = c.text.c_str();
    // Paragraph start and line start are the same here. Example: "hello world" overflowing at 10
    // breaks at 5, the blank, with skip 1 for that one blank.
    const char* at = breaker->FindBreak(start, start, start + c.overflow, &skip);
    EXPECT_EQ(std::size_t(at - start), c.expected);
    EXPECT_EQ(skip, c.skip);
  }
}

TEST(LineBreaker, TheFontsBlankAndTabAreTheBreakCharacters) {
  CTextFont font;
  font.m_Blank = '_';
  font.m_Tab = '|';
  CWesternLineBreaker breaker(&font);
  const char* text = "ab_|cd ef";
  // The space in "cd ef" is not the font's blank, so the only break is the "_|" run: break at 2,
  // skip 2, with the overflow at 8.
  std::int32_t skip = 0;
  EXPECT_EQ(breaker.FindBreak(text, text, text + 8, &skip), text + 2);
  EXPECT_EQ(skip, 2);
}

// A later line that starts inside a run of blanks has no break point on that run: the run goes
// on before the line. The paragraph's own first line breaks after its first blank.
TEST(LineBreaker, ARunReachingALaterLinesStartIsNoBreak) {
  CTextFont font;
  CWesternLineBreaker breaker(&font);
  const char* text = "ab   cdef";
  std::int32_t skip = -1;
  // The line starts at 3, inside the run of blanks at 2 to 4, so the result is the line start
  // itself.
  EXPECT_EQ(breaker.FindBreak(text, text + 3, text + 8, &skip), text + 3);
  // Here the line is the paragraph's first line, starting at 2; the break falls after the first
  // blank, at 3, and skip 2 counts the blanks left at 3 and 4.
  EXPECT_EQ(breaker.FindBreak(text + 2, text + 2, text + 8, &skip), text + 3);
  EXPECT_EQ(skip, 2);
}

// Previous returns the start of the character before the given position, or null at the text's
// start. Runs of lead bytes pair from where they begin: in the "odd run" case the four bytes pair
// as the first two and the last two, so the character before 4 starts at 2.
TEST(TextStep, PreviousPairsRunsOfLeadBytesFromTheirStart) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t from;
    std::ptrdiff_t expected;  // -1: none
  };
  const Case cases[] = {
      {"odd run", "\x81\x81\x81\x41", 4, 2},   // (81 81) (81 41)
      {"even run", "\x41\x81\x81\x41", 4, 3},  // 41 (81 81) 41
      {"trail that is a lead", "\x81\x81", 2, 0},
      {"trail that is a lead after a pair", "\x81\x81\x81\x81", 4, 2},
      {"lead cut off by the end", "\x82\xA0\x82", 3, 2},
      {"lead cut off after a pair of leads", "\x81\x81\x81", 3, 2},
      {"single byte", "ab", 2, 1},
      {"at the start", "ab", 0, -1},
      {"second byte", "\x81\x41", 1, 0},
  };
  // A step over code page 932 that treats '\0' as the terminator.
  const TextStep step{&platform::CodePage::Get(932), '\0'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* start = c.text.c_str();
    const char* previous = step.Previous(start, start + c.from);
    EXPECT_EQ(previous ? previous - start : -1, c.expected);
  }
  // Under code page 1252 every byte is one character, so the same bytes step back just one.
  const TextStep single{&platform::CodePage::Get(1252), '\0'};
  const char* text = "\x81\x81\x81";
  EXPECT_EQ(single.Previous(text, text + 3), text + 2);
}

// The last lead byte has only the terminator after it, so it counts alone: Count gives 3, and
// Advance and Next both stop at offset 4, the terminator, rather than going past it.
TEST(TextStep, ALeadByteBeforeTheTerminatorIsOneCharacter) {
  const TextStep step{&platform::CodePage::Get(932), '\0'};
  const char text[] = "a\x82\xA0\x82";
  EXPECT_EQ(step.Count(text, text + 4), 3);
  EXPECT_EQ(step.Advance(text, 10), text + 4);
  EXPECT_EQ(step.Next(text + 3), text + 4);
  EXPECT_EQ(step.Bytes(text + 1), 2);
}

}  // namespace
