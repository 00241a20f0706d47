// lua40_diff: random 4.0 programs run under our layer and under the real 4.0, compared as text.
//   lua40_diff --lua40 PATH [--seeds N] [--from S] [--jobs J] [--sections K] [--no-reduce]
//              [--being-fixed-differ | --show-being-fixed] [--report FILE] [--timeout SECONDS]
//   lua40_diff --print SEED        the program of a seed
//   lua40_diff --check-table       the known differences' table against README
//   lua40_diff --ours FILE         FILE run under our layer (what the runs call)
// Fails (1) on a difference that the table of known differences does not excuse; prints each
// class of difference once, cut down, with both answers.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/lua40_diff/campaign.h"
#include "tools/lua40_diff/generator.h"
#include "tools/lua40_diff/known_differences.h"
#include "tools/lua40_diff/runners.h"

namespace {

constexpr char kUsage[] =
    "usage: lua40_diff --lua40 PATH [--seeds N] [--from S] [--jobs J] [--sections K]\n"
    "                  [--no-reduce] [--being-fixed-differ | --show-being-fixed] [--report FILE]\n"
    "                  [--timeout SECONDS]\n"
    "       lua40_diff --print SEED | --check-table | --ours FILE\n"
    "\n"
    "Runs the programs of seeds S to S+N-1 (default 1 and 100) under our 4.0 layer and under the\n"
    "real 4.0 (PATH), J at a time (default: the processors), and compares their answers. A\n"
    "difference that the known differences' table does not excuse is cut down and printed with\n"
    "both answers, once a class, and the run fails. --being-fixed-differ counts the differences\n"
    "being fixed as differences; --show-being-fixed cuts down, for each row of a difference being\n"
    "fixed, the first program it excuses; --no-reduce prints them whole.\n";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::uint64_t Number(const char* text) { return std::strtoull(text, nullptr, 10); }

}  // namespace

int main(int argc, char** argv) {
  using namespace lua40diff;
  if (argc == 3 && std::string(argv[1]) == "--ours") return RunInOurLayer(ReadAll(argv[2]));

  CampaignOptions options;
  options.jobs = static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  std::string lua40, report;
  bool withBeingFixed = true;
  double timeout = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--check-table") {
      const auto problems = CheckRows(KnownDifferences(), ReadAll(QZR_README));
      for (const std::string& p : problems) std::cerr << p << "\n";
      std::cout << KnownDifferences().size() << " rows, " << problems.size() << " refused\n";
      return problems.empty() ? 0 : 1;
    } else if (arg == "--print" && value) {
      KnownTable known(KnownDifferences(), true);
      std::cout << Render(GenerateProgram(Number(argv[++i]), known, options.sections));
      return 0;
    } else if (arg == "--lua40" && value) {
      lua40 = argv[++i];
    } else if (arg == "--seeds" && value) {
      options.count = Number(argv[++i]);
    } else if (arg == "--from" && value) {
      options.from = Number(argv[++i]);
    } else if (arg == "--jobs" && value) {
      options.jobs = static_cast<int>(Number(argv[++i]));
    } else if (arg == "--sections" && value) {
      options.sections = static_cast<int>(Number(argv[++i]));
    } else if (arg == "--timeout" && value) {
      timeout = std::strtod(argv[++i], nullptr);
    } else if (arg == "--report" && value) {
      report = argv[++i];
    } else if (arg == "--no-reduce") {
      options.reduce = false;
    } else if (arg == "--being-fixed-differ") {
      withBeingFixed = false;
    } else if (arg == "--show-being-fixed") {
      options.showBeingFixed = true;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (lua40.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  const auto problems = CheckRows(KnownDifferences(), ReadAll(QZR_README));
  if (!problems.empty()) {
    for (const std::string& p : problems) std::cerr << "lua40_diff: " << p << "\n";
    return 2;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/lua40_diff-XXXXXX";
  if (mkdtemp(scratch.data()) == nullptr) {
    std::cerr << "lua40_diff: no scratch folder\n";
    return 2;
  }
  // Our side runs a copy of this program, so that a build that replaces it during a long run
  // changes nothing of the run.
  const std::string self = scratch + "/lua40_diff";
  std::error_code failed;
  std::filesystem::copy_file("/proc/self/exe", self, failed);
  if (failed) {
    std::cerr << "lua40_diff: cannot copy itself to " << self << ": " << failed.message() << "\n";
    return 2;
  }
  KnownTable known(KnownDifferences(), withBeingFixed);
  const CampaignResult result = RunCampaign(options, known, RealRunner(lua40, scratch, timeout),
                                            OurRunner(self, scratch, timeout), &std::cerr);
  std::filesystem::remove_all(scratch);
  WriteReport(result, std::cout);
  if (!report.empty()) {
    std::ofstream out(report);
    WriteReport(result, out);
  }
  return result.findings.empty() ? 0 : 1;
}
