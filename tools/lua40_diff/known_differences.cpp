#include "tools/lua40_diff/known_differences.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <string_view>
#include <vector>

namespace lua40diff {

namespace {

bool StartsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }
bool BothStartWith(const FirstDifference& d, const char* prefix) {
  return StartsWith(d.real, prefix) && StartsWith(d.ours, prefix);
}
bool EitherStartsWith(const FirstDifference& d, const char* prefix) {
  return StartsWith(d.real, prefix) || StartsWith(d.ours, prefix);
}

// An address as the C library prints a pointer: the same object is elsewhere in every run.
std::string MaskAddresses(const std::string& line) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t found = line.find(": 0x", at);
    if (found == std::string::npos) break;
    std::size_t end = found + 4;
    while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end]))) ++end;
    out.append(line, at, found - at);
    out.append(": ADDR");
    at = end;
  }
  out.append(line, at, std::string::npos);
  return out;
}

// The program's lines, the first at [0].
std::vector<std::string_view> LinesOf(const std::string& program) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < program.size();) {
    const std::size_t end = std::min(program.find('\n', at), program.size());
    lines.push_back(std::string_view(program).substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The text of the first line after line `number` (1 for the first) that holds any, from its
// first; empty when none does (a program cut down keeps the lines of what it took out, blank).
std::string_view NextText(const std::vector<std::string_view>& lines, long number) {
  for (long at = std::max(number, 0L); at < long(lines.size()); ++at) {
    const std::size_t start = lines[at].find_first_not_of(" \t");
    if (start != std::string_view::npos) return lines[at].substr(start);
  }
  return {};
}

// Line `number` (1 for the first) is a `for` loop's own line, or the line of its last statement:
// one that a loop opened above and the next line's `end` closes.
bool IsForLoopLine(const std::string& program, long number) {
  const std::vector<std::string_view> lines = LinesOf(program);
  const auto isFor = [&](long n) {
    return n >= 1 && n <= long(lines.size()) && lines[n - 1].find("for ") != std::string::npos;
  };
  if (isFor(number)) return true;
  if (number < 1 || NextText(lines, number).substr(0, 3) != "end") return false;
  for (long line = number - 1; line >= 1; --line) {
    if (isFor(line)) return true;
  }
  return false;
}

// Line `number` (1 for the first) ends in a local or a constant that the next line's operator,
// '.' or '=' takes: 4.0 reads that operand with an instruction of the line's own, 5.1 with none.
bool IsOperandBeforeOperatorLine(const std::string& program, long number) {
  const std::vector<std::string_view> lines = LinesOf(program);
  if (number < 1 || number > long(lines.size())) return false;
  const std::string_view line = lines[number - 1];
  const std::size_t last = line.find_last_not_of(" \t");
  if (last == std::string_view::npos) return false;
  const char end = line[last];
  if (!std::isalnum(static_cast<unsigned char>(end)) && end != '_' && end != '\'' && end != '"') {
    return false;
  }
  const std::string_view next = NextText(lines, number);
  return (!next.empty() &&
          std::string_view("+-*/^.<>=~").find(next[0]) != std::string_view::npos) ||
         next.substr(0, 4) == "and " || next.substr(0, 3) == "or ";
}

bool Always(const FirstDifference&) { return true; }

// The line a line hook's answer names ("hook", then the line's number); 0 for another answer.
long HookLine(const std::string& answer) {
  static const std::regex hook("^hook\t([0-9]+)");
  std::smatch m;
  return std::regex_search(answer, m, hook) ? std::stol(m[1]) : 0;
}

bool HookLineAtFor(const FirstDifference& d) {
  return IsForLoopLine(d.program, HookLine(d.real)) || IsForLoopLine(d.program, HookLine(d.ours));
}

// Line `number` (1 for the first) tests a text written there: 5.1 takes it for true with no
// instruction, 4.0 tests it with one.
bool IsTextConditionLine(const std::string& program, long number) {
  const std::vector<std::string_view> lines = LinesOf(program);
  if (number < 1 || number > long(lines.size())) return false;
  static const std::regex condition(
      "\\b((if|elseif|while) +('[^']*'|\"[^\"]*\") +(then|do)\\b|until +('[^']*'|\"[^\"]*\")( "
      "|$))");
  const std::string line(lines[number - 1]);
  return std::regex_search(line, condition);
}

// 4.0's line hook stops at a line whose operand the next line's operator takes, or whose
// condition is a text written there; the layer's does not.
bool HookLineOfConstantOperand(const FirstDifference& d) {
  const long line = HookLine(d.real);
  return IsOperandBeforeOperatorLine(d.program, line) || IsTextConditionLine(d.program, line);
}

// 4.0 names the variable of a concatenation or an index of a text, and orders the types of an
// order error as written; the layer names no variable and may give 5.1's order.
bool NamesLess(const FirstDifference& d) {
  static const std::regex named(
      "(global|local|field|upvalue|method|constant) `[^']*' \\(a ([a-z]+) value\\)");
  const std::string plain = std::regex_replace(d.real, named, "a $2 value");
  if (plain == d.ours && plain != d.real) return true;
  static const std::regex order("attempt to compare ([a-z]+) with ([a-z]+)");
  const std::string swapped = std::regex_replace(d.real, order, "attempt to compare $2 with $1");
  if (swapped == d.ours && swapped != d.real) return true;
  // A traceback's frame of an io function handed on names no function.
  static const std::regex ioFrame("function `[a-z]+' \\[C\\]");
  return std::regex_replace(d.real, ioFrame, "C") == d.ours;
}

constexpr KnownDifference kRows[] = {
    // --- kept, named in README -------------------------------------------------------------------
    {"hashed-walk-order", Basis::kReadme, "the order is Lua 5.1's, not Lua 4.0's",
     Construct::kHashedWalkInOrder},
    // 4.0 names a function in a message by a global that holds it, the first its walk of the
    // globals meets: a function under two names is named as the table's order falls.
    {"function-name-order", Basis::kReadme,
     "where a script walks a table's hashed keys (`for k, v in t`, `next`, `foreach`), the "
     "order is Lua 5.1's",
     Construct::kNone, nullptr, Construct::kNone,
     [](const FirstDifference& d) {
       static const std::regex named("(function|to) `[^']*'");
       return std::regex_replace(d.real, named, "$1 `'") ==
                  std::regex_replace(d.ours, named, "$1 `'") &&
              std::regex_search(d.real, named);
     },
     true},
    {"globals-table-tag", Basis::kReadme, "The table of globals keeps out of the table tag",
     Construct::kGlobalsTableOperand},
    {"messages-name-less", Basis::kReadme, "Some error messages name less than 4.0's",
     Construct::kNone, nullptr, Construct::kNone, NamesLess, true},
    {"upvalue-is-the-local", Basis::kReadme,
     "A `%` upvalue of a local that nothing assigns after its declaration is that local itself",
     Construct::kSetlocalOfUpvalue},
    {"line-hook-for-line", Basis::kReadme,
     "A line hook sees the line of a `for` loop's last statement once more as the loop starts",
     Construct::kNone, nullptr, Construct::kHook, HookLineAtFor},
    {"line-hook-operand-line", Basis::kReadme,
     "a line hook misses a line that holds nothing but a local or a constant before an operator",
     Construct::kNone, nullptr, Construct::kHook, HookLineOfConstantOperand},
    {"error-message-chain", Basis::kReadme,
     "An error raised inside `_ERRORMESSAGE` reaches `_ERRORMESSAGE` again",
     Construct::kRaisingErrorMessage},
    {"setlocal-other-type", Basis::kReadme,
     "A local that the debug library's `setlocal` gives a value of another type escapes that",
     Construct::kSetlocalOfOtherType},
    {"nesting-bound", Basis::kReadme, "Nesting is bounded", Construct::kDeepNesting},
    {"stack-filling-lists", Basis::kReadme, "Lists that fill 4.0's whole stack are refused by 5.1",
     Construct::kStackFillingList},
    {"inside-the-game", Basis::kReadme,
     "A script is the game's data, so the 4.0 library keeps it inside the game",
     Construct::kOutsideTheGame},
    {"clamped-integers", Basis::kReadme,
     "Where 4.0's library turned a number out of range into an `int` or a `long`",
     Construct::kOutOfRangeInteger},
    {"recursion-depth", Basis::kReadme,
     "a recursion of scripts ends in \"stack overflow\" after about 20,000 calls",
     Construct::kDeepRecursion},
    {"nil-index-read-twice", Basis::kReadme, "and that variable is read a second time",
     Construct::kNone, nullptr, Construct::kNone,
     [](const FirstDifference& d) {
       return d.real.find("table index is nil") != std::string::npos &&
              StartsWith(d.ours, "tm getglobal");
     }},
    {"nan-key", Basis::kReadme, "A table is not written at NaN", Construct::kNanKey},
    // A key that a program computes (mod(1, 0)) is NaN where no construct shows it.
    {"nan-key-refused", Basis::kReadme, "`t[0/0] = v` raises \"table index is NaN\"",
     Construct::kNone, nullptr, Construct::kNone,
     [](const FirstDifference& d) {
       return d.ours.find("table index is NaN") != std::string::npos &&
              d.real.find("table index is NaN") == std::string::npos;
     }},
    {"nil-index-of-field", Basis::kReadme,
     "`a.b[k]` or `f()[k]`, which are refused as \"table index is nil\"",
     Construct::kNilKeyOfField},
    {"nil-index-refused", Basis::kReadme,
     "`a.b[k]` or `f()[k]`, which are refused as \"table index is nil\"", Construct::kNone, nullptr,
     Construct::kNone,
     [](const FirstDifference& d) {
       return d.ours.find("table index is nil") != std::string::npos &&
              d.real.find("table index is nil") == std::string::npos;
     }},
    {"closed-file-tag", Basis::kReadme, "A closed file has the io library's second tag",
     Construct::kClosedFileMethods},
    {"random-sequence", Basis::kReadme,
     "`random` draws from the engine's own generator, not from the C library's `rand`",
     Construct::kRandomDraws},
    {"collector", Basis::kReadme, "The collector is 5.1's", Construct::kMemoryCounts},
    // An int past its range: 4.0's C took its lowest value, the layer clamps.
    {"clamped-integer-answers", Basis::kReadme, "the number is clamped to the range",
     Construct::kNone, nullptr, Construct::kNone,
     [](const FirstDifference& d) {
       static const std::regex low("-2147483648");
       return d.real.find("-2147483648") != std::string::npos &&
              std::regex_replace(d.real, low, "2147483647") == d.ours;
     },
     true},
    {"read-out-of-memory", Basis::kReadme, "`read(-1)` reads nothing where 4.0 ran out of memory",
     Construct::kNone, nullptr, Construct::kNone,
     [](const FirstDifference& d) {
       return d.real.find("not enough memory") != std::string::npos;
     }},
    {"call-count-overflow", Basis::kReadme, "past the room 4.0's fixed stack had left",
     Construct::kNone, nullptr, Construct::kLargeCount, Always},
    // --- the real 4.0's own faults ---------------------------------------------------------------
    {"real-crash", Basis::kRealFault,
     "4.0 is killed by a signal (rawgettable at nil, call's n past an int)", Construct::kNone,
     nullptr, Construct::kNone,
     [](const FirstDifference& d) { return StartsWith(d.real, "<killed by signal"); }},
    {"real-raw-extra-argument", Basis::kRealFault,
     "4.0's rawget and rawset take their key from the top of the stack: an argument more is "
     "taken for the key, or crashes it",
     Construct::kRawExtraArgument},
    // --- what 4.0 takes from its host ------------------------------------------------------------
    {"addresses", Basis::kHost,
     "a table's, a function's or a userdata's address is where the C library's allocator put it",
     Construct::kNone, MaskAddresses},
    {"address-texts", Basis::kHost,
     "tostring of a table, a function or a userdata holds its address (a text of another length, "
     "order and value in every run)",
     Construct::kAddressInText},
    {"time-values", Basis::kHost, "clock and date read the host's clocks", Construct::kTimeValues},
    // 4.0's chunk recursion ends after 334 levels, the layer's after 198: the depth a recursion
    // prints, its traceback's frames and its message part there.
    {"chunk-recursion-depth", Basis::kReadme,
     "one through `dostring`, `dofile` or `call` after 198 of them", Construct::kNone, nullptr,
     Construct::kChunkRecursion,
     [](const FirstDifference& d) {
       static const std::regex frame("^ *[0-9]+:  ");
       if (BothStartWith(d, "dofile") || BothStartWith(d, "dostring")) return true;
       if (std::regex_search(d.real, frame) && std::regex_search(d.ours, frame)) return true;
       return d.real.find("stack overflow") != std::string::npos ||
              d.ours.find("stack overflow") != std::string::npos;
     }},
    {"precompiled-version", Basis::kReadme,
     "one of version 4.0 with \"precompiled chunk `...' cannot be run\"", Construct::kNone, nullptr,
     Construct::kPrecompiledText,
     [](const FirstDifference& d) {
       return d.ours.find("cannot be run") != std::string::npos &&
              (d.real.find("unexpected end of file") != std::string::npos ||
               d.real.find("virtual machine mismatch") != std::string::npos);
     },
     true},
    // --- open: the layer differs, and no README bullet keeps it (the lead removes a row when its
    // fix lands)
    // -----------------------------------------------------------------------------------
    {"operation-lines", Basis::kBeingFixed,
     "4.0 names another line than the layer for an operation or a call written over several "
     "lines: in a traceback, an error's position, getinfo's currentline",
     Construct::kNone, nullptr, Construct::kNone,
     [](const FirstDifference& d) {
       if (BlankNumbers(d.real) != BlankNumbers(d.ours)) return false;
       if (d.real.find(" at line ") != std::string::npos) return true;
       return (d.constructs & Bit(Construct::kMultiLineOperation)) != 0 &&
              StartsWith(d.real, "info\t");
     },
     true},
    {"error-path-at-call-hook", Basis::kBeingFixed,
     "4.0 runs the call hook for _ERRORMESSAGE next after the function that raised, named by "
     "the call that failed or by another of its globals, where the layer's call hook sees a C "
     "function of its own first and names _ERRORMESSAGE by its global",
     Construct::kNone, nullptr, Construct::kHook,
     [](const FirstDifference& d) {
       if (!EitherStartsWith(d, "hook")) return false;
       // The layer's own C function: a call event where 4.0's hook sees the next one.
       return EitherStartsWith(d, "error:") || BothStartWith(d, "hook name\t") ||
              (StartsWith(d.ours, "hook\tcall") && StartsWith(d.real, "hook\t"));
     }},
    {"operand-before-function-line", Basis::kBeingFixed,
     "4.0 runs a line hook at a line holding an operand and an operator whose other operand is a "
     "function written over the lines below, the layer does not",
     Construct::kNone, nullptr, Construct::kHook,
     [](const FirstDifference& d) {
       static const std::regex operand(
           "[A-Za-z0-9_'\"] *([-+*/^<>=~]+|\\.\\.|and|or) *\\(? *function *\\(");
       const std::vector<std::string_view> lines = LinesOf(d.program);
       const long line = HookLine(d.real);
       return line >= 1 && line <= long(lines.size()) &&
              std::regex_search(std::string(lines[line - 1]), operand);
     }},

};

std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// README's section of what the engine does not do, up to the next heading.
std::string NotDoneSection(const std::string& readme) {
  const std::size_t start = readme.find("\n## What it does not do");
  if (start == std::string::npos) return "";
  const std::size_t end = readme.find("\n## ", start + 1);
  return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::span<const KnownDifference> KnownDifferences() { return kRows; }

std::string BlankNumbers(const std::string& line) {
  std::string out;
  for (char c : line) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      if (out.empty() || out.back() != '#') out.push_back('#');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::vector<std::string> CheckRows(std::span<const KnownDifference> rows,
                                   const std::string& readme) {
  std::vector<std::string> problems;
  const std::string section = Squeezed(NotDoneSection(readme));
  for (const KnownDifference& row : rows) {
    const std::string id = row.id ? row.id : "(no id)";
    const std::string rests = row.rests_on ? row.rests_on : "";
    const int actions =
        (row.withheld != Construct::kNone) + (row.mask != nullptr) + (row.excuses != nullptr);
    if (actions != 1) problems.push_back(id + ": a row withholds, masks or excuses, one of them");
    if (row.excuses == nullptr && row.needs != Construct::kNone) {
      problems.push_back(id + ": a construct it needs but nothing it excuses");
    }
    switch (row.basis) {
      case Basis::kReadme:
        if (Squeezed(rests).size() < 12 || section.find(Squeezed(rests)) == std::string::npos) {
          problems.push_back(id + ": README's \"What it does not do\" holds no bullet saying \"" +
                             rests + "\"");
        }
        break;
      case Basis::kHost:
        if (rests.empty())
          problems.push_back(id + ": says nothing of what 4.0 takes from its host");
        if (row.excuses != nullptr) {
          problems.push_back(id + ": a difference of the host may only be withheld or masked");
        }
        break;
      case Basis::kRealFault:
        if (rests.empty() || row.mask != nullptr) {
          problems.push_back(id + ": a fault of the real 4.0 says what, and withholds or excuses");
        }
        break;
      case Basis::kBeingFixed:
        if (rests.rfind("4.0 ", 0) != 0 || rests.find("the layer") == std::string::npos) {
          problems.push_back(id +
                             ": an open difference says what 4.0 does and what the layer does "
                             "(\"4.0 ..., the layer ...\")");
        }
        break;
    }
  }
  return problems;
}

KnownTable::KnownTable(std::span<const KnownDifference> rows, bool withBeingFixed) {
  for (const KnownDifference& row : rows) {
    if (withBeingFixed || row.basis != Basis::kBeingFixed) m_Rows.push_back(&row);
  }
  // A row that names a difference by its line alone is asked first, one that excuses whatever a
  // program holding its construct shows last: it must not take a line that a narrower row names.
  std::stable_partition(m_Rows.begin(), m_Rows.end(),
                        [](const KnownDifference* row) { return row->excuses != Always; });
  std::stable_partition(m_Rows.begin(), m_Rows.end(),
                        [](const KnownDifference* row) { return row->lineOnly; });
}

bool KnownTable::Withholds(Construct c) const {
  for (const KnownDifference* row : m_Rows) {
    if (c != Construct::kNone && row->withheld == c) return true;
  }
  return false;
}

std::string KnownTable::Mask(const std::string& line) const {
  std::string out = line;
  for (const KnownDifference* row : m_Rows) {
    if (row->mask) out = row->mask(out);
  }
  return out;
}

const KnownDifference* KnownTable::Excuse(const FirstDifference& difference) const {
  for (const KnownDifference* row : m_Rows) {
    if (!row->excuses) continue;
    if (row->needs != Construct::kNone && (difference.constructs & Bit(row->needs)) == 0) continue;
    if (row->excuses(difference)) return row;
  }
  return nullptr;
}

}  // namespace lua40diff
