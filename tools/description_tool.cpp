/*
 * Runs a one-input, one-output tool from the command line. It answers --help, checks the argument
 * count and the face size, and reads the whole input file into a string. It then passes that
 * string to the tool's build function and writes the bytes that function returns to the output
 * path. ReadStatements is a line reader that build functions can use to walk a description one
 * statement at a time.
 */
#include "tools/description_tool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/output_file.h"

int RunDescriptionTool(const DescriptionTool& tool, int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n%s", tool.usage, tool.help);
    return 0;
  }
  // Three arguments always work; a fourth, the face size, is accepted only when the tool takes
  // one.
  if (argc != 3 && !(argc == 4 && tool.faceSize)) {
    std::fprintf(stderr, "%s(%s --help describes %s)\n", tool.usage, tool.name, tool.input);
    return 2;
  }
  // strtol gives 0 for a word that is not a number, so "abc" fails the range check below just as
  // "0" does.
  const long side = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 768;
  if (side < 1 || side > 1024) {
    std::fprintf(stderr, "%s: face size %s is not 1 to 1024\n", tool.name, argv[3]);
    return 2;
  }
  // A folder opens as a stream that reads nothing: it would pass as an empty description.
  std::error_code code;
  std::ifstream in;
  if (!std::filesystem::is_directory(argv[1], code)) in.open(argv[1], std::ios::binary);
  if (!in.is_open()) {
    std::fprintf(stderr, "%s: cannot read %s\n", tool.name, argv[1]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string bytes;
  std::string error;
  if (!tool.build(text.str(), static_cast<std::uint32_t>(side), bytes, error)) {
    std::fprintf(stderr, "%s: %s: %s\n", tool.name, argv[1], error.c_str());
    return 1;
  }
  if (bytes.empty() || !WriteOutputFile(argv[2], bytes, &error)) {
    std::fprintf(
        stderr, "%s: %s\n", tool.name,
        bytes.empty() ? ("nothing to write to " + std::string(argv[2])).c_str() : error.c_str());
    return 1;
  }
  return 0;
}

bool ReadStatements(
    const std::string& text,
    const std::function<bool(const std::string& keyword, std::istream& words)>& statement,
    std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // The comment is cut before the words are split, so a line holding only "# note" becomes blank
    // and is skipped when no keyword can be read.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword)) continue;
    std::string extra;
    // The leftover-word check runs only after statement answers true; a word the statement left
    // unread fails the line.
    if (!statement(keyword, words) || (words >> extra)) {
      error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
      return false;
    }
  }
  return true;
}
