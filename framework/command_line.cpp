/*
 * Splits a line into arguments and joins arguments back into a line, with one set of rules for
 * both: blanks and tabs separate arguments, a leading double quote groups, and no escapes exist.
 */
#include "framework/command_line.h"

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line, std::size_t maxArguments) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  const std::size_t n = line.size();
  auto skipBlanks = [&] {
    while (i < n && IsBlank(line[i])) ++i;
  };

  skipBlanks();
  // Once maxArguments are taken, the rest of the line is ignored.
  while (i < n && arguments.size() < maxArguments) {
    std::string argument;
    if (line[i] == '"') {
      ++i;
      while (i < n && line[i] != '"') argument += line[i++];
      if (i < n) ++i;  // the closing quote ends the argument, whatever follows it
    } else {
      // For example a"b c" gives "ab" and then c, because only a blank or tab ends an unquoted
      // argument.
      for (; i < n && !IsBlank(line[i]); ++i) {
        if (line[i] != '"') argument += line[i];
      }
    }
    arguments.push_back(std::move(argument));
    skipBlanks();
  }
  return arguments;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    // An empty argument is written as "" so the split reads it back as an argument of length zero.
    const bool quote = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
    if (quote) line += '"';
    line += argument;
    if (quote) line += '"';
  }
  return line;
}
