// The East Asian line-break tables, each entry the bytes of one character in its script's code
// page (Shift-JIS, GB2312, Big5, Korean).
#include "text/line_breaker.h"

namespace {

using namespace std::string_view_literals;

// Entries are the bytes of one or two-byte characters. The East Asian breaker checks this table
// first: when the character that overflows matches, the line breaks after it, so it stays on the
// line. An entry found here and in the no-begin table too is settled here.
constexpr std::string_view kJapaneseHanging[] = {
    "\x2C"sv, "\x2E"sv, "\xA1"sv, "\xA4"sv, "\x81\x41"sv, "\x81\x42"sv, "\x81\x43"sv, "\x81\x44"sv,
};

// The breaker walks back over characters that match this table, so an unbroken run of them moves
// to the next line with the character that overflowed.
constexpr std::string_view kJapaneseNoEnd[] = {
    "\x24"sv,     "\x28"sv,     "\x5B"sv,     "\x5C"sv,     "\x7B"sv,
    "\xA2"sv,     "\x81\x65"sv, "\x81\x67"sv, "\x81\x69"sv, "\x81\x6B"sv,
    "\x81\x6D"sv, "\x81\x6F"sv, "\x81\x71"sv, "\x81\x73"sv, "\x81\x75"sv,
    "\x81\x77"sv, "\x81\x79"sv, "\x81\x8F"sv, "\x81\x90"sv, "\x81\x92"sv,
};

// While the break character matches this table the breaker moves back one character; if it reaches
// the line's start it breaks there.
constexpr std::string_view kJapaneseNoBegin[] = {
    "\x21"sv,     "\x25"sv,     "\x29"sv,     "\x2C"sv,     "\x2E"sv,     "\x3F"sv,
    "\x5D"sv,     "\x7D"sv,     "\xA1"sv,     "\xA3"sv,     "\xA4"sv,     "\xA5"sv,
    "\xA7"sv,     "\xA8"sv,     "\xA9"sv,     "\xAA"sv,     "\xAB"sv,     "\xAC"sv,
    "\xAD"sv,     "\xAE"sv,     "\xAF"sv,     "\xB0"sv,     "\xDE"sv,     "\xDF"sv,
    "\x81\x41"sv, "\x81\x42"sv, "\x81\x43"sv, "\x81\x44"sv, "\x81\x45"sv, "\x81\x46"sv,
    "\x81\x47"sv, "\x81\x48"sv, "\x81\x49"sv, "\x81\x4A"sv, "\x81\x4B"sv, "\x81\x52"sv,
    "\x81\x53"sv, "\x81\x54"sv, "\x81\x55"sv, "\x81\x58"sv, "\x81\x5B"sv, "\x81\x66"sv,
    "\x81\x68"sv, "\x81\x6A"sv, "\x81\x6C"sv, "\x81\x6E"sv, "\x81\x70"sv, "\x81\x72"sv,
    "\x81\x74"sv, "\x81\x76"sv, "\x81\x78"sv, "\x81\x7A"sv, "\x81\x8B"sv, "\x81\x8C"sv,
    "\x81\x8D"sv, "\x81\x8E"sv, "\x81\x91"sv, "\x81\x93"sv, "\x81\xF1"sv, "\x82\x9F"sv,
    "\x82\xA1"sv, "\x82\xA3"sv, "\x82\xA5"sv, "\x82\xA7"sv, "\x82\xC1"sv, "\x82\xE1"sv,
    "\x82\xE3"sv, "\x82\xE5"sv, "\x82\xEC"sv, "\x83\x40"sv, "\x83\x42"sv, "\x83\x44"sv,
    "\x83\x46"sv, "\x83\x48"sv, "\x83\x62"sv, "\x83\x83"sv, "\x83\x85"sv, "\x83\x87"sv,
    "\x83\x8E"sv, "\x83\x95"sv, "\x83\x96"sv,
};

// The ASCII punctuation shared by both Chinese scripts' hanging and no-begin tables.
#define ASCII_CLOSERS \
  "\x21"sv, "\x29"sv, "\x2C"sv, "\x2E"sv, "\x3A"sv, "\x3B"sv, "\x3F"sv, "\x5D"sv, "\x7D"sv

// Shared as the hanging table of both Chinese sets.
constexpr std::string_view kChineseHanging[] = {ASCII_CLOSERS};

constexpr std::string_view kSimplifiedNoEnd[] = {
    "\x28"sv,     "\x5B"sv,     "\x7B"sv,     "\xA1\xAE"sv, "\xA1\xB0"sv, "\xA1\xB2"sv,
    "\xA1\xB4"sv, "\xA1\xB6"sv, "\xA1\xB8"sv, "\xA1\xBA"sv, "\xA1\xBC"sv, "\xA1\xBE"sv,
    "\xA3\xA8"sv, "\xA3\xAE"sv, "\xA3\xB0"sv, "\xA3\xB1"sv, "\xA3\xB2"sv, "\xA3\xB3"sv,
    "\xA3\xB4"sv, "\xA3\xB5"sv, "\xA3\xB6"sv, "\xA3\xB7"sv, "\xA3\xB8"sv, "\xA3\xB9"sv,
    "\xA3\xDB"sv, "\xA3\xFB"sv,
};

constexpr std::string_view kSimplifiedNoBegin[] = {
    ASCII_CLOSERS, "\xA1\xA2"sv, "\xA1\xA3"sv, "\xA1\xA4"sv, "\xA1\xA5"sv, "\xA1\xA6"sv,
    "\xA1\xA7"sv,  "\xA1\xA8"sv, "\xA1\xA9"sv, "\xA1\xAA"sv, "\xA1\xAB"sv, "\xA1\xAC"sv,
    "\xA1\xAD"sv,  "\xA1\xAF"sv, "\xA1\xB1"sv, "\xA1\xB3"sv, "\xA1\xB5"sv, "\xA1\xB7"sv,
    "\xA1\xB9"sv,  "\xA1\xBB"sv, "\xA1\xBD"sv, "\xA1\xBF"sv, "\xA1\xC3"sv, "\xA3\xA1"sv,
    "\xA3\xA2"sv,  "\xA3\xA7"sv, "\xA3\xA9"sv, "\xA3\xAC"sv, "\xA3\xAE"sv, "\xA3\xBA"sv,
    "\xA3\xBB"sv,  "\xA3\xBF"sv, "\xA3\xDD"sv, "\xA3\xE0"sv, "\xA3\xFC"sv, "\xA3\xFD"sv,
};

constexpr std::string_view kTraditionalNoEnd[] = {
    "\x28"sv,     "\x5B"sv,     "\x7B"sv,     "\xA1\x5D"sv, "\xA1\x5F"sv, "\xA1\x61"sv,
    "\xA1\x63"sv, "\xA1\x65"sv, "\xA1\x67"sv, "\xA1\x69"sv, "\xA1\x6B"sv, "\xA1\x6D"sv,
    "\xA1\x6F"sv, "\xA1\x71"sv, "\xA1\x73"sv, "\xA1\x75"sv, "\xA1\x77"sv, "\xA1\x79"sv,
    "\xA1\x7B"sv, "\xA1\x7D"sv, "\xA1\xA1"sv, "\xA1\xA3"sv, "\xA1\xA5"sv, "\xA1\xA7"sv,
    "\xA1\xA9"sv, "\xA1\xAB"sv,
};

constexpr std::string_view kTraditionalNoBegin[] = {
    ASCII_CLOSERS, "\xA1\x41"sv, "\xA1\x42"sv, "\xA1\x43"sv, "\xA1\x44"sv, "\xA1\x45"sv,
    "\xA1\x46"sv,  "\xA1\x47"sv, "\xA1\x48"sv, "\xA1\x49"sv, "\xA1\x4A"sv, "\xA1\x4B"sv,
    "\xA1\x4C"sv,  "\xA1\x4D"sv, "\xA1\x4E"sv, "\xA1\x4F"sv, "\xA1\x50"sv, "\xA1\x51"sv,
    "\xA1\x52"sv,  "\xA1\x53"sv, "\xA1\x54"sv, "\xA1\x55"sv, "\xA1\x56"sv, "\xA1\x57"sv,
    "\xA1\x58"sv,  "\xA1\x59"sv, "\xA1\x5A"sv, "\xA1\x5B"sv, "\xA1\x5C"sv, "\xA1\x5E"sv,
    "\xA1\x60"sv,  "\xA1\x62"sv, "\xA1\x64"sv, "\xA1\x66"sv, "\xA1\x68"sv, "\xA1\x6A"sv,
    "\xA1\x6C"sv,  "\xA1\x6E"sv, "\xA1\x70"sv, "\xA1\x72"sv, "\xA1\x74"sv, "\xA1\x76"sv,
    "\xA1\x78"sv,  "\xA1\x7A"sv, "\xA1\x7C"sv, "\xA1\x7E"sv, "\xA1\xA2"sv, "\xA1\xA4"sv,
    "\xA1\xA6"sv,  "\xA1\xA8"sv, "\xA1\xAA"sv, "\xA1\xAC"sv,
};

constexpr std::string_view kKoreanNoEnd[] = {
    "\x28"sv,     "\x5B"sv,     "\x5C"sv,     "\x7B"sv,     "\xA1\xAE"sv, "\xA1\xB0"sv,
    "\xA1\xB2"sv, "\xA1\xB4"sv, "\xA1\xB6"sv, "\xA1\xB8"sv, "\xA1\xBA"sv, "\xA1\xBC"sv,
    "\xA3\xA4"sv, "\xA3\xA8"sv, "\xA3\xDB"sv, "\xA3\xDC"sv, "\xA3\xFB"sv,
};

constexpr std::string_view kKoreanNoBegin[] = {
    "\x21"sv,     "\x25"sv,     "\x29"sv,     "\x2C"sv,     "\x2E"sv,     "\x3A"sv,
    "\x3B"sv,     "\x3F"sv,     "\x5D"sv,     "\x7D"sv,     "\xA1\xA2"sv, "\xA1\xAF"sv,
    "\xA1\xB1"sv, "\xA1\xB3"sv, "\xA1\xB5"sv, "\xA1\xB7"sv, "\xA1\xB9"sv, "\xA1\xBB"sv,
    "\xA1\xBD"sv, "\xA1\xC6"sv, "\xA1\xC7"sv, "\xA1\xC8"sv, "\xA1\xC9"sv, "\xA1\xCB"sv,
    "\xA3\xA1"sv, "\xA3\xA5"sv, "\xA3\xA9"sv, "\xA3\xAC"sv, "\xA3\xAE"sv, "\xA3\xBA"sv,
    "\xA3\xBB"sv, "\xA3\xBF"sv, "\xA3\xDC"sv, "\xA3\xDD"sv, "\xA3\xFD"sv,
};

#undef ASCII_CLOSERS

// These assertions pin the entry counts, so an entry that is added, dropped, or merged with its
// neighbour by a missing comma, since adjacent sv literals join into one, stops the build.
static_assert(std::size(kJapaneseHanging) == 8 && std::size(kJapaneseNoEnd) == 20 &&
              std::size(kJapaneseNoBegin) == 81);
static_assert(std::size(kChineseHanging) == 9 && std::size(kSimplifiedNoEnd) == 26 &&
              std::size(kSimplifiedNoBegin) == 44);
static_assert(std::size(kTraditionalNoEnd) == 26 && std::size(kTraditionalNoBegin) == 60);
static_assert(std::size(kKoreanNoEnd) == 17 && std::size(kKoreanNoBegin) == 35);

}  // namespace

// Each set pairs a hanging table, a no-end table and a no-begin table, and the breaker uses each
// by its name.
const LineBreakTables kJapaneseBreaks = {kJapaneseHanging, kJapaneseNoEnd, kJapaneseNoBegin};
const LineBreakTables kSimplifiedChineseBreaks = {kChineseHanging, kSimplifiedNoEnd,
                                                  kSimplifiedNoBegin};
const LineBreakTables kTraditionalChineseBreaks = {kChineseHanging, kTraditionalNoEnd,
                                                   kTraditionalNoBegin};
// The hanging table is empty, so nothing matches it and no Korean character is ever kept on the
// line for overflowing.
const LineBreakTables kKoreanBreaks = {{}, kKoreanNoEnd, kKoreanNoBegin};
