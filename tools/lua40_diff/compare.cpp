/*
 * Turns two runs into text and compares them line by line after the table's masks. AnswerText
 * appends a closing line for a run that timed out or was killed. At the first line pair that still
 * differs, Compare asks the table for a row that excuses it. A row marked line-only excuses just
 * that line and the walk goes on; any other row, or none, ends the walk with that line as the
 * verdict.
 */
#include "tools/lua40_diff/compare.h"

#include <sstream>
#include <vector>

namespace lua40diff {

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      // A final line without a newline gets a suffix, so output ending in "a" differs from output
      // ending in "a\n".
      lines.push_back(text.substr(at) + "\\ no newline at end");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The class of a line: its numbers blanked, cut after 120 characters.
std::string Class(const std::string& line) { return BlankNumbers(line).substr(0, 120); }

}  // namespace

std::string AnswerText(const RunResult& result) {
  if (result.end == RunResult::End::kExited) return result.output;
  std::string text = result.output;
  // Adding the missing newline keeps the trailer on a line of its own.
  if (!text.empty() && text.back() != '\n') text += '\n';
  if (result.end == RunResult::End::kTimedOut) return text + "<timed out>\n";
  return text + "<killed by signal " + std::to_string(result.code) + ">\n";
}

Verdict Compare(const KnownTable& known, const std::string& program, Constructs constructs,
                const RunResult& real, const RunResult& ours) {
  const std::vector<std::string> a = Lines(AnswerText(real));
  const std::vector<std::string> b = Lines(AnswerText(ours));
  Verdict verdict;
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::string x = i < a.size() ? known.Mask(a[i]) : "<end>";
    const std::string y = i < b.size() ? known.Mask(b[i]) : "<end>";
    if (x == y) continue;
    FirstDifference first{constructs, program, x, y};
    const KnownDifference* row = known.Excuse(first);
    const int line = static_cast<int>(i) + 1;
    std::string signature = Class(x) + " | " + Class(y);
    if (row) verdict.excused.push_back({row, line, signature});
    // A line-only row records this line and keeps comparing, so a later difference can still
    // decide the verdict.
    if (row && row->lineOnly) continue;
    verdict.line = line;
    verdict.first = std::move(first);
    verdict.signature = std::move(signature);
    verdict.excusedBy = row;
    verdict.kind = row ? Verdict::Kind::kExcused : Verdict::Kind::kDifferent;
    return verdict;
  }
  // When every differing line was excused only line by line, the verdict is excused and its line
  // stays 0.
  if (!verdict.excused.empty()) verdict.kind = Verdict::Kind::kExcused;
  return verdict;
}

}  // namespace lua40diff
