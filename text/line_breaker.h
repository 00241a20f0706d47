#pragma once
// Where an overflowing line ends: the Western rule breaks at runs of blanks and tabs and keeps a
// blank before "?", "!" and ":"; the East Asian rules break between any two characters but keep
// their no-end characters off the end of a line and their no-begin characters off its start,
// and let hanging punctuation pass the right edge. One rule class reads the tables of its
// script; the tables are constant data in line_break_tables.cpp.
#include <cstdint>
#include <span>
#include <string_view>

class CTextFont;

class CLineBreaker {
 public:
  explicit CLineBreaker(const CTextFont* font) : m_Font(font) {}
  virtual ~CLineBreaker() = default;
  // paragraph: where the paragraph begins; line: where the overflowing line begins, which bounds
  // every walk back (what lies before it can only say that the line has no break point);
  // overflow: just past the character that overflows. Answers the break position and the
  // characters to skip there.
  virtual const char* FindBreak(const char* paragraph, const char* line, const char* overflow,
                                std::int32_t* skip) const = 0;

 protected:
  const CTextFont* m_Font;
};

class CWesternLineBreaker final : public CLineBreaker {
 public:
  using CLineBreaker::CLineBreaker;
  const char* FindBreak(const char* paragraph, const char* line, const char* overflow,
                        std::int32_t* skip) const override;
};

// The three tables of an East Asian script, entries of one or two bytes in its code page.
struct LineBreakTables {
  std::span<const std::string_view> m_Hanging;  // empty for Korean
  std::span<const std::string_view> m_NoEnd;
  std::span<const std::string_view> m_NoBegin;
};

extern const LineBreakTables kJapaneseBreaks;
extern const LineBreakTables kSimplifiedChineseBreaks;
extern const LineBreakTables kTraditionalChineseBreaks;
extern const LineBreakTables kKoreanBreaks;

class CEastAsianLineBreaker : public CLineBreaker {
 public:
  CEastAsianLineBreaker(const CTextFont* font, const LineBreakTables& tables)
      : CLineBreaker(font), m_Tables(tables) {}
  const char* FindBreak(const char* paragraph, const char* line, const char* overflow,
                        std::int32_t* skip) const override;

 private:
  const LineBreakTables& m_Tables;
};

class CJapaneseLineBreaker final : public CEastAsianLineBreaker {
 public:
  explicit CJapaneseLineBreaker(const CTextFont* font)
      : CEastAsianLineBreaker(font, kJapaneseBreaks) {}
};

class CSimplifiedChineseLineBreaker final : public CEastAsianLineBreaker {
 public:
  explicit CSimplifiedChineseLineBreaker(const CTextFont* font)
      : CEastAsianLineBreaker(font, kSimplifiedChineseBreaks) {}
};

class CTraditionalChineseLineBreaker final : public CEastAsianLineBreaker {
 public:
  explicit CTraditionalChineseLineBreaker(const CTextFont* font)
      : CEastAsianLineBreaker(font, kTraditionalChineseBreaks) {}
};

class CKoreanLineBreaker final : public CEastAsianLineBreaker {
 public:
  explicit CKoreanLineBreaker(const CTextFont* font) : CEastAsianLineBreaker(font, kKoreanBreaks) {}
};
