#include "tools/lua40_diff/known_differences.h"

#include <algorithm>
#include <cctype>
#include <regex>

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

// The line of the program that the number names holds a `for` loop's head.
bool IsForLine(const std::string& program, long number) {
  long line = 1;
  std::size_t at = 0;
  while (line < number && at != std::string::npos) {
    at = program.find('\n', at);
    if (at != std::string::npos) ++at;
    ++line;
  }
  if (at == std::string::npos) return false;
  const std::string text = program.substr(at, program.find('\n', at) - at);
  return text.find("for ") != std::string::npos;
}

bool Always(const FirstDifference&) { return true; }

// A line hook's line: "hook", then the line's number.
bool HookLineAtFor(const FirstDifference& d) {
  const std::regex hook("^hook\t([0-9]+)");
  for (const std::string* line : {&d.real, &d.ours}) {
    std::smatch m;
    if (std::regex_search(*line, m, hook) && IsForLine(d.program, std::stol(m[1]))) return true;
  }
  return false;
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
     "A line hook sees a `for` loop's own line once more as the loop starts and at each round",
     Construct::kNone, nullptr, Construct::kHook, HookLineAtFor},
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
    // --- being fixed (the lead removes a row when its fix lands) ---------------------------------
    {"fixing-constructor-keys", Basis::kBeingFixed,
     "h-translator: a constructor naming a key twice keeps another value than 4.0",
     Construct::kNone, nullptr, Construct::kDuplicateKey, Always},
    {"fixing-operation-lines", Basis::kBeingFixed,
     "h-translator: the line of an operation or a call written over several lines",
     Construct::kNone, nullptr, Construct::kNone,
     [](const FirstDifference& d) {
       return BlankNumbers(d.real) == BlankNumbers(d.ours) &&
              d.real.find(" at line ") != std::string::npos;
     },
     true},
    {"fixing-arithmetic-numeric-text", Basis::kBeingFixed,
     "h-runtime: an arithmetic tag method gets a numeric text where 4.0 gives the number",
     Construct::kNone, nullptr, Construct::kArithmeticMethod,
     [](const FirstDifference& d) { return BothStartWith(d, "tm "); }},
    {"fixing-debug-at-hooks", Basis::kBeingFixed,
     "h-runtime: the debug library at hooks (getlocal at a hook, getinfo's names at return "
     "events, the events and lines a hook sees)",
     Construct::kNone, nullptr, Construct::kHook,
     [](const FirstDifference& d) { return EitherStartsWith(d, "hook"); }},
    {"fixing-getinfo-nups", Basis::kBeingFixed, "h-runtime: getinfo's nups", Construct::kNone,
     nullptr, Construct::kDebugLibrary,
     [](const FirstDifference& d) { return BothStartWith(d, "info nups"); }},
    {"fixing-debug-levels", Basis::kBeingFixed, "h-runtime: debug levels out of range",
     Construct::kNone, nullptr, Construct::kDebugLibrary,
     [](const FirstDifference& d) {
       return EitherStartsWith(d, "info") || EitherStartsWith(d, "getlocal") ||
              EitherStartsWith(d, "setlocal") || EitherStartsWith(d, "getinfo") ||
              d.real.find("level out of range") != std::string::npos;
     }},
    {"fixing-next-message", Basis::kBeingFixed, "h-runtime: \"invalid key for `next'\"",
     Construct::kNone, nullptr, Construct::kNone,
     [](const FirstDifference& d) {
       return d.real.find("invalid key for `next'") != std::string::npos &&
              d.ours.find("invalid key to 'next'") != std::string::npos;
     },
     true},
    {"fixing-precompiled-text", Basis::kBeingFixed, "h-runtime: dostring('\\27Lua')",
     Construct::kNone, nullptr, Construct::kPrecompiledText,
     [](const FirstDifference& d) {
       return d.ours.find("invalid control char") != std::string::npos ||
              d.real.find("in `Lua") != std::string::npos ||
              d.real.find("unexpected end of file") != std::string::npos;
     }},
    {"fixing-chunk-recursion", Basis::kBeingFixed,
     "h-runtime: the message of a dostring or dofile recursion's depth", Construct::kNone, nullptr,
     Construct::kChunkRecursion,
     [](const FirstDifference& d) {
       // The message, or the depth the recursion reached (what the chunks count, printed).
       if (BothStartWith(d, "dofile") || BothStartWith(d, "dostring")) return true;
       for (const std::string* line : {&d.real, &d.ours}) {
         if (line->find("stack overflow") != std::string::npos ||
             line->find("syntax") != std::string::npos) {
           return true;
         }
       }
       return false;
     }},
    {"fixing-close-standard-file", Basis::kBeingFixed,
     "h-library: closefile of _OUTPUT or a standard file", Construct::kNone, nullptr,
     Construct::kCloseStandardFile, Always},
    {"fixing-read-at-end", Basis::kBeingFixed, "h-library: read at the end of a file",
     Construct::kNone, nullptr, Construct::kReadFormats,
     [](const FirstDifference& d) {
       return BothStartWith(d, "io") || BothStartWith(d, "lib") ||
              d.real.find("to `read' (invalid format)") != std::string::npos;
     }},
    // Found by these runs, not among the differences being fixed when they were found: each
    // is written, cut down, in the team's notes, for the engineer of its layer.
    {"found-success-value", Basis::kBeingFixed,
     "h-library: the value a library function answers for success (dofile, dostring, "
     "closefile, writeto()) prints as userdata(0): (nil) where 4.0 prints an address",
     Construct::kNone, nullptr, Construct::kNone,
     [](const FirstDifference& d) {
       static const std::regex nil("userdata\\(0\\): \\(nil\\)");
       return std::regex_replace(d.ours, nil, "userdata(0): ADDR") == d.real;
     },
     true},
    {"found-argument-check-order", Basis::kBeingFixed,
     "h-library: 4.0 checks some functions' arguments in another order (call its mode before "
     "its table, copytagmethods its second tag before its first), so that of two wrong "
     "arguments it names the other",
     Construct::kNone, nullptr, Construct::kNone,
     [](const FirstDifference& d) {
       static const std::regex argument("bad argument #([0-9]+) to `([^']*)'");
       std::smatch a, b;
       return std::regex_search(d.real, a, argument) && std::regex_search(d.ours, b, argument) &&
              a[2] == b[2] && a[1] != b[1];
     },
     true},
    {"found-for-check-order", Basis::kBeingFixed,
     "h-translator: 4.0 checks a `for' loop's step before its initial value and limit",
     Construct::kNone, nullptr, Construct::kNone,
     [](const FirstDifference& d) {
       return d.real.find("`for' step must be a number") != std::string::npos &&
              d.ours.find("`for' ") != std::string::npos;
     },
     true},
    {"found-upvalue-getglobal", Basis::kBeingFixed,
     "h-translator: a `%` upvalue of a global is read through the global's getglobal tag "
     "method in 4.0",
     Construct::kNone, nullptr, Construct::kNone,
     [](const FirstDifference& d) {
       return StartsWith(d.real, "tm getglobal") && !StartsWith(d.ours, "tm getglobal");
     }},
    {"found-walk-of-tagged-table", Basis::kBeingFixed,
     "h-runtime: a walk over a table whose tag got a settable method during the walk meets a "
     "userdata key",
     Construct::kNone, nullptr, Construct::kNone,
     [](const FirstDifference& d) {
       return BothStartWith(d, "walk") && d.ours.find("userdata=") != std::string::npos &&
              d.real.find("userdata=") == std::string::npos;
     }},
    {"found-call-count-overflow", Basis::kBeingFixed,
     "h-runtime: call of a table whose n is a thousand overflows 4.0's stack, the layer calls",
     Construct::kNone, nullptr, Construct::kLargeCount, Always},
    {"found-hidden-local-name", Basis::kBeingFixed,
     "h-translator: an error message names a hidden local of the translation (`_L40b')",
     Construct::kNone, nullptr, Construct::kNone,
     [](const FirstDifference& d) {
       static const std::regex hidden("`_L[0-9]+[a-z]*'");
       return std::regex_search(d.ours, hidden);
     },
     true},
    {"found-errormessage-getglobal", Basis::kBeingFixed,
     "h-runtime: the error path reads _ERRORMESSAGE through a getglobal tag method",
     Construct::kNone, nullptr, Construct::kNone,
     [](const FirstDifference& d) { return StartsWith(d.ours, "tm getglobal '_ERRORMESSAGE'"); }},
    {"fixing-format-zero-byte", Basis::kBeingFixed, "h-library: format with a zero byte",
     Construct::kNone, nullptr, Construct::kFormatZeroByte, Always},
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
        if (rests.rfind("h-", 0) != 0 || rests.find(": ") == std::string::npos) {
          problems.push_back(id + ": a difference being fixed names its branch (\"h-name: what\")");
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
