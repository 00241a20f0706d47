/*
 * Runs a range of generated programs through both runners on several worker threads, then writes
 * the report. Each worker takes the next seed from a shared atomic counter, generates and judges
 * the program, and tallies the verdict into the shared result under one mutex. The first program
 * of each unexcused class, or of each being-fixed row, is cut down after the lock is released. The
 * cut-down program is then stored back under the lock. WriteReport only reads a finished result.
 */
#include "tools/lua40_diff/campaign.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <sstream>
#include <thread>

#include "tools/lua40_diff/generator.h"

namespace lua40diff {

namespace {

// The lines of an answer around its line `at` (from 1), marked, at most `radius` each side.
std::string Around(const std::string& text, int at, int radius) {
  std::istringstream in(text);
  std::string line, out;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (n < at - radius || n > at + radius) continue;
    out += (n == at ? "  > " : "    ") + line + "\n";
  }
  // The ellipsis appears only when the answer ran past the window, so a short answer shows no
  // trailing mark.
  if (n > at + radius) out += "    ...\n";
  return out;
}

// What a cut-down program must keep: a difference no row excuses of the class, or (`row`) a line
// of the class that the row excuses.
struct Keep {
  std::string signature;
  const KnownDifference* row = nullptr;
  // Where the verdict shows it: the line, or 0.
  int In(const Verdict& v) const {
    // With no row, only an unexcused difference of the same class counts; with a row, only an
    // excused line of that same row and class counts.
    if (row == nullptr) {
      return v.kind == Verdict::Kind::kDifferent && v.signature == signature ? v.line : 0;
    }
    for (const Excused& e : v.excused) {
      if (e.row == row && e.signature == signature) return e.line;
    }
    return 0;
  }
};

void WriteFinding(const std::string& heading, const Finding& f, std::ostream& out) {
  out << "\n== " << heading << " (seed " << f.seed << ", " << f.programs
      << " programs): " << f.signature << "\n-- program, cut down to " << f.lines << " statements\n"
      << f.program << "-- 4.0 answers\n"
      << Around(f.real, f.line, 6) << "-- ours answers\n"
      << Around(f.ours, f.line, 6);
}

}  // namespace

CampaignResult RunCampaign(const CampaignOptions& options, const KnownTable& known,
                           const Runner& real, const Runner& ours, std::ostream* progress) {
  CampaignResult result;
  std::mutex lock;
  // Each fetch hands out one index, so every seed in the range is judged exactly once whatever the
  // number of threads.
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> stop{false};

  // The judge renders once and feeds the same text to both runners and to the table, so both sides
  // answer the identical program.
  auto judge = [&](const Node& program) {
    const std::string text = Render(program);
    return Compare(known, text, ConstructsOf(program), real(text), ours(text));
  };

  // Cuts the program down keeping what `keep` names, and answers it with both answers.
  auto cut = [&](Node program, const Keep& keep, std::uint64_t seed) {
    if (options.reduce) {
      // A candidate is kept only if it still shows the same class, or the same excused row, at
      // some line.
      program = Reduce(
          std::move(program), [&](const Node& candidate) { return keep.In(judge(candidate)) > 0; },
          options.limits);
    }
    Finding f;
    f.seed = seed;
    f.signature = keep.signature;
    f.program = Render(program);
    const RunResult a = real(f.program);
    const RunResult b = ours(f.program);
    f.real = AnswerText(a);
    f.ours = AnswerText(b);
    // The line is found again on the cut-down program's own answers, because reduction moves where
    // the class shows.
    f.line = keep.In(Compare(known, f.program, ConstructsOf(program), a, b));
    f.lines = CountStatements(program);
    return f;
  };

  auto worker = [&]() {
    while (!stop) {
      const std::uint64_t i = next++;
      // Threads keep incrementing past the count, so an index beyond it only ends that thread.
      if (i >= options.count) break;
      const std::uint64_t seed = options.from + i;
      Node program = GenerateProgram(seed, known, options.sections);
      const Verdict verdict = judge(program);
      // Cutting runs outside the lock, so a long reduction never blocks the other threads'
      // tallies.
      std::vector<std::pair<std::string, Keep>> mine;  // what this thread cuts down, by key
      {
        std::lock_guard<std::mutex> guard(lock);
        ++result.programs;
        // Each row that excused a line of the program counts it once.
        std::vector<const KnownDifference*> rows;
        for (const Excused& e : verdict.excused) {
          // A row that excuses several lines of one program still counts that program once.
          if (std::find(rows.begin(), rows.end(), e.row) != rows.end()) continue;
          rows.push_back(e.row);
          auto& row = result.excusedBy[e.row->id];
          // Seeds finish out of order across threads, so the smallest seed wins. The first count
          // sets the seed outright, since the default 0 would otherwise always be the minimum.
          if (row.programs++ == 0 || seed < row.firstSeed) row.firstSeed = seed;
          if (options.showBeingFixed && e.row->basis == Basis::kBeingFixed) {
            auto [it, added] = result.beingFixed.try_emplace(e.row->id);
            ++it->second.programs;
            // try_emplace adds the entry only for the first program a row excuses, so only that
            // program is cut down.
            if (added) mine.push_back({e.row->id, Keep{e.signature, e.row}});
          }
        }
        switch (verdict.kind) {
          case Verdict::Kind::kSame:
            ++result.same;
            break;
          case Verdict::Kind::kExcused:
            ++result.excused;
            break;
          case Verdict::Kind::kDifferent: {
            ++result.different;
            auto [it, added] = result.findings.try_emplace(verdict.signature);
            ++it->second.programs;
            if (added) mine.push_back({"", Keep{verdict.signature, nullptr}});
            if (progress) {
              *progress << "seed " << seed << ": " << (added ? "new " : "") << verdict.signature
                        << "\n";
            }
            // Other threads finish the program they are judging, so a few more programs may be
            // counted after the stop.
            if (options.stopAtFirst) stop = true;
            break;
          }
        }
      }
      for (const auto& [key, keep] : mine) {
        Finding f = cut(program, keep, seed);
        std::lock_guard<std::mutex> guard(lock);
        // An empty key marks a difference class; any other key is a being-fixed row id, whose
        // entry was made under the lock earlier.
        Finding& into = key.empty() ? result.findings[keep.signature] : result.beingFixed[key];
        // The count is taken from the stored entry because other threads kept adding to it while
        // this program was cut down.
        f.programs = into.programs;
        into = std::move(f);
      }
    }
  };

  std::vector<std::thread> threads;
  // A jobs value of zero or below still runs one worker.
  for (int j = 0; j < std::max(1, options.jobs); ++j) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();
  return result;
}

void WriteReport(const CampaignResult& result, std::ostream& out) {
  out << result.programs << " programs: " << result.same << " the same, " << result.excused
      << " excused by the table, " << result.different << " different in " << result.findings.size()
      << " classes\n";
  for (const auto& [signature, f] : result.findings) WriteFinding("difference", f, out);
  for (const auto& [id, f] : result.beingFixed) WriteFinding("being fixed, " + id, f, out);
  if (!result.excusedBy.empty()) out << "\nexcused by the table:\n";
  for (const auto& [id, e] : result.excusedBy) {
    out << "  " << id << ": " << e.programs << " programs, first seed " << e.firstSeed << "\n";
  }
}

}  // namespace lua40diff
