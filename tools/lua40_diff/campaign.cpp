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
  if (n > at + radius) out += "    ...\n";
  return out;
}

}  // namespace

CampaignResult RunCampaign(const CampaignOptions& options, const KnownTable& known,
                           const Runner& real, const Runner& ours, std::ostream* progress) {
  CampaignResult result;
  std::mutex lock;
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> stop{false};

  auto judge = [&](const Node& program) {
    const std::string text = Render(program);
    return Compare(known, text, ConstructsOf(program), real(text), ours(text));
  };

  auto worker = [&]() {
    while (!stop) {
      const std::uint64_t i = next++;
      if (i >= options.count) break;
      const std::uint64_t seed = options.from + i;
      Node program = GenerateProgram(seed, known, options.sections);
      const Verdict verdict = judge(program);
      bool mine = false;
      {
        std::lock_guard<std::mutex> guard(lock);
        ++result.programs;
        // Each row that excused a line of the program, or ended its comparison, counts it once.
        std::vector<const KnownDifference*> rows = verdict.lineExcuses;
        if (verdict.excusedBy) rows.push_back(verdict.excusedBy);
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (const KnownDifference* r : rows) {
          auto& row = result.excusedBy[r->id];
          if (row.programs++ == 0 || seed < row.firstSeed) row.firstSeed = seed;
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
            if (added) {
              mine = true;  // this thread cuts it down: its seed is the one reported
              it->second.seed = seed;
              it->second.verdict = verdict;
            }
            if (progress) {
              *progress << "seed " << seed << ": " << (added ? "new " : "") << verdict.signature
                        << "\n";
            }
            if (options.stopAtFirst) stop = true;
            break;
          }
        }
      }
      if (!mine) continue;
      // The first program of a class is cut down, keeping the class and no row's excuse.
      Node cut = program;
      if (options.reduce) {
        auto keeps = [&](const Node& candidate) {
          const Verdict v = judge(candidate);
          return v.kind == Verdict::Kind::kDifferent && v.signature == verdict.signature;
        };
        cut = Reduce(std::move(program), keeps, options.limits);
      }
      const std::string text = Render(cut);
      const RunResult a = real(text);
      const RunResult b = ours(text);
      const Verdict last = Compare(known, text, ConstructsOf(cut), a, b);
      std::lock_guard<std::mutex> guard(lock);
      Finding& finding = result.findings[verdict.signature];
      finding.program = text;
      finding.real = AnswerText(a);
      finding.ours = AnswerText(b);
      finding.lines = CountStatements(cut);
      if (last.kind == Verdict::Kind::kDifferent) finding.verdict.line = last.line;
    }
  };

  std::vector<std::thread> threads;
  for (int j = 0; j < std::max(1, options.jobs); ++j) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();
  return result;
}

void WriteReport(const CampaignResult& result, std::ostream& out) {
  out << result.programs << " programs: " << result.same << " the same, " << result.excused
      << " excused by the table, " << result.different << " different in " << result.findings.size()
      << " classes\n";
  for (const auto& [signature, f] : result.findings) {
    out << "\n== difference (seed " << f.seed << ", " << f.programs << " programs): " << signature
        << "\n-- program, cut down to " << f.lines << " statements\n"
        << f.program << "-- 4.0 answers\n"
        << Around(f.real, f.verdict.line, 6) << "-- ours answers\n"
        << Around(f.ours, f.verdict.line, 6);
  }
  if (!result.excusedBy.empty()) out << "\nexcused by the table:\n";
  for (const auto& [id, e] : result.excusedBy) {
    out << "  " << id << ": " << e.programs << " programs, first seed " << e.firstSeed << "\n";
  }
}

}  // namespace lua40diff
