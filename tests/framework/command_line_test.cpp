/*
 * Checks SplitCommandLine on a table of lines: blanks and tabs separate arguments, a quote at the
 * start of an argument keeps blanks until the next quote, and an unclosed quote takes the rest of
 * the line. Backslashes are ordinary characters. Further tests check the cap of
 * kMaxCommandLineArguments and that JoinCommandLine's output splits back into the same list.
 */
#include "framework/command_line.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

struct SplitCase {
  const char* name;
  std::string line;
  Args expected;
};

class SplitCommandLineTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, SplitsAsTheEntryExpects) {
  EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().expected);
}

// The QuotesInsideUnquoted case shows that a quote in the middle of an argument is dropped and
// opens no quoted run: "a\"b c\"d" splits at the blank into "ab" and "cd".
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLineTest,
    testing::Values(
        SplitCase{"QuotedMiddle", "prog \"a b\" c", {"prog", "a b", "c"}},
        SplitCase{"Empty", "", {}},
        SplitCase{"OnlyBlanks", " \t  \t", {}},
        SplitCase{"LeadingTrailingRepeatedBlanks", " \t a  \t b\t ", {"a", "b"}},
        SplitCase{"ClosingQuoteEndsArgument", "\"ab\"cd e", {"ab", "cd", "e"}},
        SplitCase{"AdjacentQuotesGiveEmptyArgument", "a \"\" b", {"a", "", "b"}},
        SplitCase{"UnclosedQuoteTakesRest", "a \"b c  d", {"a", "b c  d"}},
        SplitCase{"QuotesInsideUnquotedAreDropped", "a\"b c\"d", {"ab", "cd"}},
        SplitCase{"BackslashIsOrdinary", "C:\\dir\\ \"x\\\"", {"C:\\dir\\", "x\\"}},
        SplitCase{"TabsSeparate", "a\tb", {"a", "b"}},
        SplitCase{"QuotedBlanksKept", "\" a\tb \"", {" a\tb "}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(SplitCommandLine, KeepsAtMostTheTableSize) {
  std::string line;
  // 300 arguments go in. Only the first kMaxCommandLineArguments are kept, x0 through x255, and
  // the rest are dropped.
  for (int i = 0; i < 300; ++i) line += "x" + std::to_string(i) + " ";
  const Args args = SplitCommandLine(line);
  ASSERT_EQ(args.size(), kMaxCommandLineArguments);
  EXPECT_EQ(args.front(), "x0");
  EXPECT_EQ(args.back(), "x255");
}

TEST(JoinCommandLine, SplitsBackIntoTheSameArguments) {
  const Args cases[] = {
      {"prog"},
      {"/usr/bin/qzr game", "a b", "", "c\td", "plain"},
      {"x", "y\\z"},
  };
  // The cases hold an empty argument, blanks, a tab and a backslash, so the joined line has to
  // quote them for the split to give them back.
  for (const Args& args : cases) EXPECT_EQ(SplitCommandLine(JoinCommandLine(args)), args);
}

}  // namespace
