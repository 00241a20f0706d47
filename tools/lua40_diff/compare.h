#pragma once
// Two answers to one program, compared as text line by line after the table's masks; the first
// line where they part is the difference, and its class (both lines with their numbers blanked)
// is what a cut-down program must keep.
#include <string>
#include <vector>

#include "tools/lua40_diff/known_differences.h"
#include "tools/lua40_diff/runners.h"

namespace lua40diff {

// A line where the answers part that a row of the table excused.
struct Excused {
  const KnownDifference* row;
  int line;               // from 1
  std::string signature;  // as a difference's
};

struct Verdict {
  enum class Kind { kSame, kExcused, kDifferent };
  Kind kind = Kind::kSame;
  FirstDifference first;
  int line = 0;                                // the first differing line no row excused, from 1
  const KnownDifference* excusedBy = nullptr;  // the row that ended the comparison
  std::vector<Excused> excused;  // each excused line, in order (the one that ended it last)
  std::string signature;         // the class: both lines, numbers blanked
};

// An answer as the comparison reads it: the output, and a last line when the run did not end by
// itself ("<timed out>", "<killed by signal N>").
std::string AnswerText(const RunResult& result);

Verdict Compare(const KnownTable& known, const std::string& program, Constructs constructs,
                const RunResult& real, const RunResult& ours);

}  // namespace lua40diff
