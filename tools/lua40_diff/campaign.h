#pragma once
// A run over a range of seeds: each seed's program on both sides, side by side on several
// threads; a difference the table excuses is counted under its row, and the first program of
// each class of difference it does not excuse is cut down and kept with both answers.
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tools/lua40_diff/compare.h"
#include "tools/lua40_diff/known_differences.h"
#include "tools/lua40_diff/reduce.h"
#include "tools/lua40_diff/runners.h"

namespace lua40diff {

struct CampaignOptions {
  std::uint64_t from = 1;
  std::uint64_t count = 100;
  int jobs = 1;
  int sections = 12;
  bool reduce = true;
  ReduceLimits limits;
  bool stopAtFirst = false;  // end at the first difference no row excuses
};

struct Finding {
  std::uint64_t seed = 0;
  int programs = 0;        // programs that showed this class
  Verdict verdict;         // of the program as generated
  std::string program;     // cut down (or whole when not cut)
  std::string real, ours;  // the answers to `program`
  int lines = 0;           // the cut-down program's statements
};

struct CampaignResult {
  std::uint64_t programs = 0, same = 0, excused = 0, different = 0;
  struct Excused {
    int programs = 0;
    std::uint64_t firstSeed = 0;
  };
  std::map<std::string, Excused> excusedBy;  // by row id
  std::map<std::string, Finding> findings;   // by class (signature)
};

CampaignResult RunCampaign(const CampaignOptions& options, const KnownTable& known,
                           const Runner& real, const Runner& ours, std::ostream* progress);

// The findings as a developer reads them: each class with its seed, the cut-down program and
// both answers; then the counts of what the table excused.
void WriteReport(const CampaignResult& result, std::ostream& out);

}  // namespace lua40diff
