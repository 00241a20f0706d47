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
  // Cut down, for each row of a difference being fixed, the first program it excuses: what the
  // fix must change, shown as a difference is.
  bool showBeingFixed = false;
};

struct Finding {
  std::uint64_t seed = 0;
  int programs = 0;        // programs that showed this class
  std::string signature;   // the class of its line
  int line = 0;            // that line in the cut-down program's answers, from 1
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
  std::map<std::string, Excused> excusedBy;   // by row id
  std::map<std::string, Finding> findings;    // by class (signature)
  std::map<std::string, Finding> beingFixed;  // by row id (showBeingFixed)
};

CampaignResult RunCampaign(const CampaignOptions& options, const KnownTable& known,
                           const Runner& real, const Runner& ours, std::ostream* progress);

// The findings as a developer reads them: each class with its seed, the cut-down program and
// both answers; then what the table excused, each row's count (and, shown, its cut-down program).
void WriteReport(const CampaignResult& result, std::ostream& out);

}  // namespace lua40diff
