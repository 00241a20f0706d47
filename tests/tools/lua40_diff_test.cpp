// The differential runs' own soundness: the table of known differences rests on README and
// excuses only what its rows name, a difference planted in one side is found, cut down and
// reported with both answers, and the generator writes 4.0 that reads, the same for a seed on
// every run, and nothing the table withholds. The real 4.0 is never needed here: both sides are
// our layer, one of them with a fault planted in its answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/lua40_diff/campaign.h"
#include "tools/lua40_diff/compare.h"
#include "tools/lua40_diff/generator.h"
#include "tools/lua40_diff/known_differences.h"
#include "tools/lua40_diff/reduce.h"
#include "tools/lua40_diff/runners.h"

namespace {

using namespace lua40diff;
namespace fs = std::filesystem;

// Reads README whole in binary mode, so rows are checked against its exact bytes, line ends
// included.
std::string Readme() {
  std::ifstream in(QZR_README, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lua40_diff binary in the tool folder; OurRunner is given it to run programs through our
// layer.
const std::string kSelf = (fs::path(QZR_TOOL_DIR) / "lua40_diff").string();

// Excuse predicates that excuse nothing and everything, and a mask that returns its line
// unchanged. The cases below plug them into rows to give a row a role without a real rule behind
// it.
bool Never(const FirstDifference&) { return false; }
bool Always(const FirstDifference&) { return true; }
std::string Same(const std::string& line) { return line; }

// --- the table
// ------------------------------------------------------------------------------------

TEST(KnownDifferences, EveryRowRestsOnWhatItNames) {
  // Every row shipped in the table must pass. problems.front() is streamed only when the
  // expectation fails, which is when the list is not empty.
  const std::vector<std::string> problems = CheckRows(KnownDifferences(), Readme());
  EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(KnownDifferences, RefusesARowThatRestsOnNothingReadmeSays) {
  struct Case {
    const char* what;
    KnownDifference row;
    const char* refusal;  // a part of the problem's text; null: the row is sound
  };
  // Rows are aggregates: id, basis and phrase, then the construct withheld as the fourth field, a
  // mask as the fifth and an excuse as the seventh. A README row must quote a README bullet, where
  // line breaks and runs of spaces read as one space, and other README text does not count. A host
  // row may withhold or mask but not excuse. A real fault of 4.0 may not mask. A row being fixed
  // must say what 4.0 does and what the layer does. A row doing nothing, or both withholding and
  // excusing, is refused.
  const Case cases[] = {
      {"a phrase README does not hold",
       {"x", Basis::kReadme, "tables come out in any order we like", Construct::kHashedWalkInOrder},
       "holds no bullet"},
      {"no phrase", {"x", Basis::kReadme, "", Construct::kHashedWalkInOrder}, "holds no bullet"},
      {"a phrase of README outside what it does not do",
       {"x", Basis::kReadme, "Run every test: installs the packages", Construct::kNanKey},
       "holds no bullet"},
      {"a phrase of a bullet, wrapped elsewhere than README wraps it",
       {"x", Basis::kReadme, "A table is not\n written   at NaN", Construct::kNanKey},
       nullptr},
      {"a host's difference that excuses",
       {"x", Basis::kHost, "the allocator", Construct::kNone, nullptr, Construct::kNone, Always},
       "only be withheld or masked"},
      {"a host's difference that masks",
       {"x", Basis::kHost, "the allocator", Construct::kNone, Same},
       nullptr},
      {"a fault of the real 4.0 that masks",
       {"x", Basis::kRealFault, "4.0 crashes", Construct::kNone, Same},
       "withholds or excuses"},
      {"an open difference that says not what 4.0 does",
       {"x", Basis::kBeingFixed, "someone fixes it", Construct::kNone, nullptr, Construct::kNone,
        Always},
       "what 4.0 does and what the layer does"},
      {"an open difference that says what the layer does alone",
       {"x", Basis::kBeingFixed, "the layer differs", Construct::kNone, nullptr, Construct::kNone,
        Always},
       "what 4.0 does and what the layer does"},
      {"an open difference that says what each does",
       {"x", Basis::kBeingFixed, "4.0 prints a, the layer b", Construct::kNone, nullptr,
        Construct::kNone, Always},
       nullptr},
      {"a row that does nothing",
       {"x", Basis::kReadme, "A table is not written at NaN"},
       "one of them"},
      {"a row that withholds and excuses",
       {"x", Basis::kReadme, "A table is not written at NaN", Construct::kNanKey, nullptr,
        Construct::kNone, Never},
       "one of them"},
  };
  // README is read once and shared by every case.
  const std::string readme = Readme();
  for (const Case& c : cases) {
    // Each case checks its row alone, as a one-element span.
    const std::vector<std::string> problems = CheckRows({&c.row, 1}, readme);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(problems.empty()) << c.what << ": " << problems.front();
      continue;
    }
    // A refused row must give exactly one problem, and its text must hold the expected phrase.
    ASSERT_EQ(problems.size(), 1u) << c.what;
    EXPECT_NE(problems[0].find(c.refusal), std::string::npos) << c.what << ": " << problems[0];
  }
}

TEST(KnownDifferences, ExcuseOnlyTheDifferencesTheirRowsName) {
  // Comparing the two tables shows which excuses come from rows being fixed: operation-lines,
  // error-path-at-call-hook and operand-before-function-line answer only under all.
  const KnownTable all(KnownDifferences(), true);
  const KnownTable kept(KnownDifferences(), false);  // without the rows being fixed
  struct Case {
    const char* what;
    FirstDifference difference;
    const char* byAll;   // the row that excuses it with every row in force, or null
    const char* byKept;  // the same without the rows being fixed
  };
  // Each difference gives the program's construct bits, its text, 4.0's line and the layer's line,
  // and rows look at all four. The line-hook rows excuse only with Bit(kHook) set and only the
  // program shapes they name, so the same lines without the bit, or before an end that closes no
  // for loop, stay unexcused. messages-name-less takes a message that drops the variable's name,
  // but not one naming another type. call-count-overflow needs kLargeCount, and real-crash covers
  // only 4.0 being killed, not the layer.
  const Case cases[] = {
      {"a value in a program without a key named twice", {0, "", "v\t1", "v\t2"}, nullptr, nullptr},
      {"a value in a program with a key named twice",
       {Bit(Construct::kDuplicateKey), "", "v\t1", "v\t2"},
       nullptr,
       nullptr},
      {"a concatenation naming its variable",
       {0, "", "error: attempt to concat global `x' (a nil value)",
        "error: attempt to concat a nil value"},
       "messages-name-less",
       "messages-name-less"},
      {"a concatenation naming another type",
       {0, "", "error: attempt to concat global `x' (a nil value)",
        "error: attempt to concat a table value"},
       nullptr,
       nullptr},
      {"an order naming its types the other way round",
       {0, "", "error: attempt to compare table with number",
        "error: attempt to compare number with table"},
       "messages-name-less",
       "messages-name-less"},
      {"a traceback's line of a call over lines",
       {0, "", "   3:  main of file `test' at line 3", "   3:  main of file `test' at line 1"},
       "operation-lines",
       nullptr},
      {"a line hook's line at a for loop's head",
       {Bit(Construct::kHook), "x = 1\nfor i = 1, 2 do\nend\n", "hook\t3", "hook\t2"},
       "line-hook-for-line",
       "line-hook-for-line"},
      {"a line hook's line at a for loop's last statement",
       {Bit(Construct::kHook), "x = 1\nfor i = 1, 2 do\n  y = i\nend\nz = 1\n", "hook\t5",
        "hook\t3"},
       "line-hook-for-line",
       "line-hook-for-line"},
      {"a line hook's line at a for loop's last statement, blank lines before its end",
       {Bit(Construct::kHook), "x = 1\nfor i = 1, 2 do\n  y = i\n\n  \nend\nz = 1\n", "hook\t3",
        "hook\t2"},
       "line-hook-for-line",
       "line-hook-for-line"},
      {"a line hook's line before an end that closes no for loop",
       {Bit(Construct::kHook), "x = 1\nif x then\n  y = x\nend\nz = 1\n", "hook\t5", "hook\t3"},
       nullptr,
       nullptr},
      {"a line hook's line at a local that an operator on the next line takes",
       {Bit(Construct::kHook), "local a = 1\nlocal c = a\n  + 1\n", "hook\t2", "hook\t3"},
       "line-hook-operand-line",
       "line-hook-operand-line"},
      {"a line hook's line at a constant that a concatenation on the next line takes",
       {Bit(Construct::kHook), "x = 1\nlocal c = 'x'\n  .. 'y'\nz = 1\n", "hook\t2", "hook\t4"},
       "line-hook-operand-line",
       "line-hook-operand-line"},
      {"a line hook's line at an if testing a text written there",
       {Bit(Construct::kHook), "x = 1\nif 'Hello World' then\nend\n", "hook\t2", "hook\t3"},
       "line-hook-operand-line",
       "line-hook-operand-line"},
      {"a line hook's line at an until testing a text written there",
       {Bit(Construct::kHook), "repeat\n  x = 1\nuntil 'u'\n", "hook\t3", "hook\t4"},
       "line-hook-operand-line",
       "line-hook-operand-line"},
      {"a line hook's line at an if testing a variable",
       {Bit(Construct::kHook), "x = 1\nif a then\nend\n", "hook\t2", "hook\t3"},
       nullptr,
       nullptr},
      {"a line hook's line at a call that an operator on the next line takes",
       {Bit(Construct::kHook), "x = 1\nlocal c = f()\n  + 1\n", "hook\t2", "hook\t3"},
       nullptr,
       nullptr},
      {"a line hook's line at a local that the next line's statement does not take",
       {Bit(Construct::kHook), "x = 1\nlocal c = a\nprint(c)\n", "hook\t2", "hook\t3"},
       nullptr,
       nullptr},
      {"a line hook's line at a local before an operator, the layer's hook seeing it",
       {Bit(Construct::kHook), "local a = 1\nlocal c = a\n  + 1\n", "hook\t3", "hook\t2"},
       nullptr,
       nullptr},
      {"a line hook's line in a program without hooks",
       {0, "x = 1\ny = 2\nz = 3\n", "hook\t3", "hook\t2"},
       nullptr,
       nullptr},
      {"a line hook's line in a program with a call over lines",
       {Bit(Construct::kHook), "x = 1\nprint(call(function (a)\nend, {}))\n", "hook\t2\ta\t0x",
        "hook\t4\tnil"},
       nullptr,
       nullptr},
      {"a call of a thousand arguments that 4.0's stack had no room for",
       {Bit(Construct::kLargeCount), "", "call\tnil", "call\t1000"},
       "call-count-overflow",
       "call-count-overflow"},
      {"a call's answer in a program without a thousand arguments",
       {0, "", "call\tnil", "call\t1000"},
       nullptr,
       nullptr},
      {"a call hook's event in a program with an upvalue",
       {Bit(Construct::kHook), "print(function () local a = %t end ~= nil)\n", "hook\tcall",
        "hook\treturn"},
       nullptr,
       nullptr},
      {"a call hook's call of the layer's own where 4.0's sees the next event",
       {Bit(Construct::kHook), "", "hook\treturn", "hook\tcall"},
       "error-path-at-call-hook",
       nullptr},
      {"a line hook's line at an operand before a function over lines",
       {Bit(Construct::kHook), "x = 1\nif nil / (function (a)\nend) then\nend\n", "hook\t2",
        "hook\t4"},
       "operand-before-function-line",
       nullptr},
      {"a line hook's line at an operand before a function on its line",
       {Bit(Construct::kHook), "x = 1\nif nil / f(a) then\nend\n", "hook\t2", "hook\t4"},
       nullptr,
       nullptr},
      {"a call hook's event before an error's message",
       {Bit(Construct::kHook), "", "error: invalid key for `next'", "hook\tcall"},
       "error-path-at-call-hook",
       nullptr},
      {"a call hook's name of the handler",
       {Bit(Construct::kHook), "", "hook name\tf\tglobal", "hook name\t_ERRORMESSAGE\tglobal"},
       "error-path-at-call-hook",
       nullptr},
      {"an error's message against a line of the program without hooks",
       {0, "", "error: invalid key for `next'", "hook\tcall"},
       nullptr,
       nullptr},
      {"a call hook's event in a program without an upvalue",
       {Bit(Construct::kHook), "print(function () local a = t end ~= nil)\n", "hook\tcall",
        "hook\treturn"},
       nullptr,
       nullptr},
      {"getinfo's line in a program with an operation over lines",
       {Bit(Construct::kMultiLineOperation), "", "info\t4\tnil", "info\t2\tnil"},
       "operation-lines",
       nullptr},
      {"getinfo's line elsewhere", {0, "", "info\t4\tnil", "info\t2\tnil"}, nullptr, nullptr},
      {"a recursion of chunks' frames",
       {Bit(Construct::kChunkRecursion), "", "  653:  function `dofile' [C]",
        "  389:  function `dofile' [C]"},
       "chunk-recursion-depth",
       "chunk-recursion-depth"},
      {"frames apart in a program without a recursion of chunks",
       {0, "", "  653:  function `dofile' [C]", "  389:  function `dofile' [C]"},
       nullptr,
       nullptr},
      {"a precompiled chunk of 4.0's version",
       {Bit(Construct::kPrecompiledText), "", "E\tunexpected end of file in `Lua@'",
        "E\tprecompiled chunk `Lua@' cannot be run"},
       "precompiled-version",
       "precompiled-version"},
      {"a table index refused at nil",
       {0, "", "error: attempt to index field `n' (a number value)", "error: table index is nil"},
       "nil-index-refused",
       "nil-index-refused"},
      {"a traceback naming a function by another of its globals",
       {0, "", "   1:  function `f' at line 1 [file `test']",
        "   1:  function `A' at line 1 [file `test']"},
       "function-name-order",
       "function-name-order"},
      {"a traceback naming another kind of function",
       {0, "", "   1:  function `f' at line 1 [file `test']",
        "   1:  method `f' at line 1 [file `test']"},
       nullptr,
       nullptr},
      {"an int past its range, 4.0's lowest against the layer's highest",
       {0, "", "error: -2147483648 is not a valid tag", "error: 2147483647 is not a valid tag"},
       "clamped-integer-answers",
       "clamped-integer-answers"},
      {"two wrong arguments named in the other order",
       {0, "", "error: bad argument #2 to `copytagmethods' (number expected, got nil)",
        "error: bad argument #1 to `copytagmethods' (number expected, got string)"},
       nullptr,
       nullptr},
      {"the same argument with another complaint",
       {0, "", "error: bad argument #2 to `copytagmethods' (number expected, got nil)",
        "error: bad argument #2 to `copytagmethods' (number expected, got string)"},
       nullptr,
       nullptr},
      {"the real 4.0 killed by a signal",
       {0, "", "<killed by signal 11>", "v\t1"},
       "real-crash",
       "real-crash"},
      {"the layer killed by a signal", {0, "", "v\t1", "<killed by signal 11>"}, nullptr, nullptr},
      {"4.0's message for next's key",
       {0, "", "error: invalid key for `next'", "error: invalid key to 'next'"},
       nullptr,
       nullptr},
  };
  // Excuse returns the row that excuses the difference, or null. Comparing ids, with none standing
  // for null, makes a failure print both names.
  for (const Case& c : cases) {
    const KnownDifference* byAll = all.Excuse(c.difference);
    const KnownDifference* byKept = kept.Excuse(c.difference);
    EXPECT_EQ(byAll ? std::string(byAll->id) : "none", c.byAll ? c.byAll : "none") << c.what;
    EXPECT_EQ(byKept ? std::string(byKept->id) : "none", c.byKept ? c.byKept : "none") << c.what;
  }
  // Both addresses in this line, after a table and after a userdata, become ADDR, so addresses
  // that change between runs compare equal.
  EXPECT_EQ(all.Mask("t\ttable: 0x55d0a1b2c3d4\tuserdata(6): 0x7f00"),
            "t\ttable: ADDR\tuserdata(6): ADDR");
}

// A difference a row keeps to its line leaves the lines after it compared.
TEST(Compare, GoesOnPastALineOnlyItsRowExcuses) {
  const KnownTable known(KnownDifferences(), false);
  RunResult real{"a\nerror: attempt to concat global `x' (a nil value)\nb\nc\n"};
  RunResult ours{"a\nerror: attempt to concat a nil value\nb\nd\n"};
  Verdict v = Compare(known, "", 0, real, ours);
  EXPECT_EQ(v.kind, Verdict::Kind::kDifferent);
  EXPECT_EQ(v.line, 4);
  // The signature joins 4.0's line and the layer's line with " | ".
  EXPECT_EQ(v.signature, "c | d");
  ASSERT_EQ(v.excused.size(), 1u);
  EXPECT_STREQ(v.excused[0].row->id, "messages-name-less");
  // Each excused line is kept with its row and its 1-based line, even when a later line makes the
  // verdict different.
  EXPECT_EQ(v.excused[0].line, 2);

  ours.output = "a\nerror: attempt to concat a nil value\nb\nc\n";
  EXPECT_EQ(Compare(known, "", 0, real, ours).kind, Verdict::Kind::kExcused);
  ours.end = RunResult::End::kTimedOut;
  // How a run ends counts as well as its output: a layer run that timed out differs even with the
  // same text, and its answer reads <timed out>.
  v = Compare(known, "", 0, real, ours);
  EXPECT_EQ(v.kind, Verdict::Kind::kDifferent);
  EXPECT_EQ(v.first.ours, "<timed out>");
}

// --- the generator
// --------------------------------------------------------------------------------

TEST(Generator, ASeedNamesOneProgramAndSeedsApartDiffer) {
  // The same seed must render the same text twice and nearby seeds must give different programs,
  // so a reported seed reproduces its program.
  const KnownTable known(KnownDifferences(), true);
  const std::string one = Render(GenerateProgram(7, known));
  EXPECT_EQ(one, Render(GenerateProgram(7, known)));
  EXPECT_NE(one, Render(GenerateProgram(8, known)));
  EXPECT_NE(Render(GenerateProgram(8, known)), Render(GenerateProgram(9, known)));
}

// What a row withholds is never written while the row stands; without the table, it is.
TEST(Generator, WritesWhatTheTableWithholdsOnlyWithoutTheRow) {
  const KnownTable known(KnownDifferences(), true);
  // An empty table withholds nothing and is used for comparison.
  const KnownTable none(std::span<const KnownDifference>{}, true);
  Constructs withheld = 0;
  for (const KnownDifference& row : KnownDifferences()) {
    // Collects one bit for each construct that any row withholds.
    if (row.withheld != Construct::kNone) withheld |= Bit(row.withheld);
  }
  // Without a withheld construct, the check below would pass over an empty mask and prove nothing.
  ASSERT_NE(withheld, 0u);
  Constructs written = 0, writtenFree = 0;
  // ConstructsOf reports the constructs a generated program holds; the bits are gathered over 300
  // seeds with each table.
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    written |= ConstructsOf(GenerateProgram(seed, known));
    writtenFree |= ConstructsOf(GenerateProgram(seed, none));
  }
  EXPECT_EQ(written & withheld, 0u);
  // Some withheld construct has to show up once the table is gone, so the generator does write
  // these constructs and only the table keeps them out.
  EXPECT_NE(writtenFree & withheld, 0u);
}

// Every program reads as 4.0 (our layer refuses what 4.0 refuses, with 4.0's words).
TEST(Generator, WritesProgramsThatLoad) {
  const KnownTable known(KnownDifferences(), true);
  testsupport::TempDir scratch;
  // Our layer runs these programs; no real 4.0 is needed to see whether they load.
  const Runner ours = OurRunner(kSelf, scratch.path().string(), 60);
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    const RunResult r = ours(Render(GenerateProgram(seed, known, 6)));
    // Each of seeds 1 to 12 must end with kExited rather than another ending, such as a timeout.
    EXPECT_EQ(r.end, RunResult::End::kExited) << "seed " << seed;
    // No syntax error of the program itself (one of a chunk it runs names that chunk).
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
      // A syntax error of the generated program ends its line naming file `test'. One raised by a
      // chunk the program runs names that chunk instead, and is allowed.
      EXPECT_FALSE(line.find("last token read") != std::string::npos &&
                   line.ends_with("in file `test'"))
          << "seed " << seed << ": " << line;
    }
  }
}

// Over a few hundred seeds the programs hold every form of 4.0's grammar, every function of its
// library (the names the real 4.0 answers for its globals, but those a game keeps out), every
// tag method event on tags of every type, hooks, the debug library, files, errors and handlers,
// and methods and hooks set in the middle of a loop.
TEST(Generator, WritesEveryFormOverTheSeeds) {
  const KnownTable known(KnownDifferences(), true);
  // Each line with the line after it: a form is written within two lines.
  std::vector<std::string> windows;
  // Windows come from 200 seeds. A line is paired only with the line after it, and an empty line
  // never starts a window, so a form split over two lines is still matched.
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    std::istringstream in(Render(GenerateProgram(seed, known)));
    std::string previous;
    for (std::string line; std::getline(in, line); previous = line) {
      if (!previous.empty()) windows.push_back(previous + "\n" + line);
    }
  }
  // The plain find of word is a cheap filter before the regex; a form counts as written once any
  // window holds both.
  const auto written = [&](const std::string& word, const std::string& pattern) {
    const std::regex form(pattern);
    for (const std::string& w : windows) {
      if (w.find(word) != std::string::npos && std::regex_search(w, form)) return true;
    }
    return false;
  };
  struct Form {
    const char* what;
    const char* word;  // a text the form holds
    const char* pattern;
  };
  // Each form pairs a text it must hold with a pattern for its shape; for example, a numeric for
  // counts as one with a step only with three comma-separated parts before do.
  const Form forms[] = {
      {"while", "while", R"(\bwhile .* do\b)"},
      {"repeat", "until", R"(\buntil\b)"},
      {"numeric for with a step", "for", R"(\bfor [a-z_0-9]+ = [^,\n]+, [^,\n]+, [^\n]+ do\b)"},
      {"table for", "for", R"(\bfor [a-z_0-9]+, [a-z_0-9]+ in )"},
      {"elseif", "elseif", R"(\belseif .* then\b)"},
      {"else", "else", R"((^|\n) *else\n)"},
      {"a block of its own", "do", R"((^|\n) *do\n)"},
      {"local of several names", "local", R"(\blocal [a-z_0-9]+, [a-z_0-9]+ = )"},
      {"assignment of several targets", ", ", R"((^|\n) *[a-z_0-9.]+, [a-z_0-9.\[\]]+ = )"},
      {"break", "break", R"(\bbreak\b)"},
      {"return of several values", "return", R"(\breturn [^\n,]+, )"},
      {"function of a field", "function", R"((^|\n) *function [A-Za-z_0-9]+\.[a-z]+\()"},
      {"method", "function", R"((^|\n) *function [A-Za-z_0-9]+:[a-z]+\()"},
      {"method call", ":", R"([a-z]:[a-z]+\()"},
      {"call with a text", "'", R"([a-z]'[^']*')"},
      {"call with a constructor", "{", R"([a-z]\{)"},
      {"upvalue", "%", R"(%[a-z])"},
      {"varargs", "...", R"(\.\.\.)"},
      {"arg", "arg", R"(\barg\b)"},
      {"not", "not", R"(\bnot )"},
      {"unary minus of a name", "-", R"(- ?[a-z(])"},
      {"power", "^", R"(\^)"},
      {"concatenation", "..", R"( \.\. )"},
      {"order", "<=", R"( <= )"},
      {"inequality", "~=", R"( ~= )"},
      {"and, or", " or ", R"( and .* or )"},
      {"long text", "[[", R"(\[\[)"},
      {"constructor of both parts", ";", R"(\{[^{}\n]*;[^{}\n]*\})"},
      {"text escapes", "\\", R"('[^'\n]*\\[0-9][^'\n]*')"},
      {"call with a handler", "call(", R"(call\(.*, 'x', )"},
      {"error", "error(", R"(\berror\()"},
      {"error message handler", "_ERRORMESSAGE", R"(_ERRORMESSAGE = )"},
      {"line hook", "setlinehook", R"(setlinehook\(function)"},
      {"call hook", "setcallhook", R"(setcallhook\(function)"},
      {"a method set in a loop's round", "settagmethod",
       R"(if [a-z_0-9]+ == [0-9] then\n *settagmethod\()"},
      {"a hook set in a loop's round", "hook",
       R"(if [a-z_0-9]+ == [0-9] then\n *set(line|call)hook\()"},
      {"seek from the end", "seek", R"(seek\([^,\n]+, 'end')"},
      {"seek from where it is", "seek", R"(seek\([^,\n]+, 'cur')"},
      {"read a number", "read", R"(read\(.*'\*n')"},
      {"read a word", "read", R"(read\(.*'\*w')"},
      {"read all", "read", R"(read\(.*'\*a')"},
      {"read a line", "read", R"(read\(.*'\*l')"},
  };
  // Each form must appear in at least one window over the 200 seeds.
  for (const Form& form : forms) EXPECT_TRUE(written(form.word, form.pattern)) << form.what;
  // The real 4.0's global functions, but those the game keeps out (execute, exit, tmpname,
  // debug), the stand-alone interpreter's getargs and _ALERT, which every run sets.
  for (const char* name : {"_ERRORMESSAGE",
                           "abs",
                           "acos",
                           "appendto",
                           "ascii",
                           "asin",
                           "assert",
                           "atan",
                           "atan2",
                           "call",
                           "ceil",
                           "clock",
                           "closefile",
                           "collectgarbage",
                           "copytagmethods",
                           "cos",
                           "date",
                           "deg",
                           "dofile",
                           "dostring",
                           "error",
                           "exp",
                           "floor",
                           "flush",
                           "foreach",
                           "foreachi",
                           "foreachvar",
                           "format",
                           "frexp",
                           "gcinfo",
                           "getenv",
                           "getglobal",
                           "getinfo",
                           "getlocal",
                           "getn",
                           "gettagmethod",
                           "globals",
                           "gsub",
                           "ldexp",
                           "log",
                           "log10",
                           "max",
                           "min",
                           "mod",
                           "newtag",
                           "next",
                           "nextvar",
                           "openfile",
                           "print",
                           "rad",
                           "random",
                           "randomseed",
                           "rawget",
                           "rawgetglobal",
                           "rawgettable",
                           "rawset",
                           "rawsetglobal",
                           "rawsettable",
                           "read",
                           "readfrom",
                           "remove",
                           "rename",
                           "seek",
                           "setcallhook",
                           "setglobal",
                           "setlinehook",
                           "setlocal",
                           "setlocale",
                           "settag",
                           "settagmethod",
                           "sin",
                           "sort",
                           "sqrt",
                           "strbyte",
                           "strchar",
                           "strfind",
                           "strlen",
                           "strlower",
                           "strrep",
                           "strsub",
                           "strupper",
                           "tag",
                           "tan",
                           "tinsert",
                           "tonumber",
                           "tostring",
                           "tremove",
                           "type",
                           "write",
                           "writeto"}) {
    // A name counts only with the window's start or a non-identifier character before it, and a
    // non-identifier character after it. So read is not matched inside readfrom; each of the two
    // needs its own call.
    EXPECT_TRUE(written(name, std::string(R"((^|[^a-z_0-9]))") + name + R"([^a-z_0-9])")) << name;
  }
  for (const char* event : {"add", "sub", "mul", "div", "pow", "unm", "lt", "concat", "index",
                            "gettable", "settable", "getglobal", "setglobal", "function", "gc"}) {
    // Each event must be written as the quoted second argument of a settagmethod call.
    EXPECT_TRUE(written("settagmethod", std::string(R"(settagmethod\([^,\n]+, ')") + event + "'"))
        << event;
  }
  // A tag of each type: a table's own, nil's, userdata's, a number's, a text's, a function's,
  // the tables', a file's.
  for (const char* tag :
       {"T", "tag(nil)", "0", "tag(1)", "tag('')", "tag(print)", "tag({})", "tag(_STDOUT)"}) {
    // The tag expression is matched literally as settagmethod's first argument. Here the word
    // carries the whole check, and the pattern only repeats settagmethod.
    const std::string call = std::string("settagmethod(") + tag + ", '";
    EXPECT_TRUE(written(call, "settagmethod")) << tag;
  }
}

// --- cutting down
// ---------------------------------------------------------------------------------

TEST(Reduce, KeepsTheStatementAndTheExpressionThatShowTheDifference) {
  // A program tree: blocks of statements, statements of text and nested nodes, and expressions
  // that may hold other expressions. The strrep call sits inside an if, inside a sum, beside a
  // second argument.
  Node program = Block({
      Statement({Text("x = 1")}),
      Statement({Text("if x then"),
                 Block({Statement({Text("y = 2")}),
                        Statement({Text("print("),
                                   List({Expression({Text("1 + "),
                                                     Expression({Text("strrep('a', 2)")}, {"nil"})},
                                                    {"nil"}),
                                         Expression({Text("'b'")}, {"nil"})}),
                                   Text(")")})}),
                 Text("end")}),
      Statement({Text("z = 3")}),
  });
  // Marks part 1 of the if statement, its block, as the body, so the cut can keep that body
  // without the if around it.
  program.parts[1].body = 1;
  int tries = 0;
  // The predicate holds while strrep is still in the rendered text. The empty braces take the
  // defaults for the third argument, and tries receives the number of attempts.
  const Node cut = Reduce(
      program, [](const Node& n) { return Render(n).find("strrep") != std::string::npos; }, {},
      &tries);
  // Every statement without strrep is gone: the if gives way to its body's print, the sum gives
  // way to its strrep operand, and the second argument is dropped.
  EXPECT_EQ(Render(cut), "print(strrep('a', 2))\n");
  EXPECT_GT(tries, 0);
}

// --- a planted difference
// -------------------------------------------------------------------------

// Our layer on both sides, one of them answering "nul" wherever nil was printed: the run finds
// it, cuts it down to a few statements that print nil, and reports both answers.
TEST(Campaign, FindsCutsDownAndReportsAPlantedDifference) {
  testsupport::TempDir scratch;
  const Runner real = OurRunner(kSelf, scratch.path().string(), 60);
  // Changes the i of every nil in the output to u. After each hit the search resumes three
  // characters on, past that word.
  const Runner planted = [&](const std::string& source) {
    RunResult r = real(source);
    for (std::size_t at = r.output.find("nil"); at != std::string::npos;
         at = r.output.find("nil", at + 3)) {
      r.output[at + 1] = 'u';
    }
    return r;
  };
  const KnownTable known(KnownDifferences(), true);
  CampaignOptions options;
  // Starts from seed 1 and covers 40 seeds over four jobs, stopping at the first finding, with
  // limits.tries at 120.
  options.from = 1;
  options.count = 40;
  options.jobs = 4;
  options.sections = 3;
  options.stopAtFirst = true;
  options.limits.tries = 120;
  const CampaignResult result = RunCampaign(options, known, real, planted, nullptr);
  // Findings are kept in a map, and the one first by key is checked.
  ASSERT_GE(result.findings.size(), 1u);
  const Finding& f = result.findings.begin()->second;
  // The cut program must be three lines at most while still showing nil against nul.
  EXPECT_LE(f.lines, 3) << f.program;
  EXPECT_NE(f.real.find("nil"), std::string::npos);
  EXPECT_NE(f.ours.find("nul"), std::string::npos);
  // In the signature, 4.0's answer comes before " | " and the planted answer after it.
  EXPECT_LT(f.signature.find("nil"), f.signature.find(" | "));
  EXPECT_GT(f.signature.find("nul"), f.signature.find(" | "));
  std::ostringstream report;
  WriteReport(result, report);
  // The report names the seed, labels 4.0's answers and includes the cut program, so a finding can
  // be reproduced from the report alone.
  EXPECT_NE(report.str().find("seed " + std::to_string(f.seed)), std::string::npos);
  EXPECT_NE(report.str().find("-- 4.0 answers\n"), std::string::npos);
  EXPECT_NE(report.str().find(f.program), std::string::npos) << report.str();

  // A row that names the difference excuses it, and the run finds nothing.
  std::vector<KnownDifference> rows(KnownDifferences().begin(), KnownDifferences().end());
  // A row being fixed, its phrase stating both answers as CheckRows requires, that excuses any
  // difference where 4.0 printed nil and the layer printed nul.
  rows.push_back({"planted", Basis::kBeingFixed, "4.0 prints nil, the layer nul", Construct::kNone,
                  nullptr, Construct::kNone,
                  [](const FirstDifference& d) {
                    return d.real.find("nil") != std::string::npos &&
                           d.ours.find("nul") != std::string::npos;
                  },
                  true});
  const KnownTable excused(rows, true);
  options.stopAtFirst = false;
  options.count = 3;
  options.showBeingFixed = true;
  options.reduce = false;  // cut down as a difference is, which the run above showed
  // Three seeds, with no stop at the first, so every excused run is counted.
  const CampaignResult quiet = RunCampaign(options, excused, real, planted, nullptr);
  EXPECT_TRUE(quiet.findings.empty());
  // excusedBy counts, for each row id, the runs that row excused.
  EXPECT_GT(quiet.excusedBy.count("planted"), 0u);
  // Shown as being fixed, with the line it excused.
  ASSERT_EQ(quiet.beingFixed.count("planted"), 1u);
  // With showBeingFixed set, an excused difference of a row being fixed is still kept, one per
  // row, with the line where it was excused and the layer's answer.
  const Finding& shown = quiet.beingFixed.at("planted");
  EXPECT_GT(shown.line, 0);
  EXPECT_NE(shown.ours.find("nul"), std::string::npos);
}

}  // namespace
