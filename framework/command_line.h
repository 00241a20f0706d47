#pragma once
// Splitting a command line into arguments, the way the program's entry receives it.
#include <string>
#include <string_view>
#include <vector>

// The most arguments the entry keeps; further ones are dropped.
inline constexpr std::size_t kMaxCommandLineArguments = 256;

// Blanks and tabs separate arguments; an argument that begins with a double quote runs to the
// next one; inside an unquoted argument quotes are dropped; there is no escape character.
std::vector<std::string> SplitCommandLine(std::string_view line,
                                          std::size_t maxArguments = kMaxCommandLineArguments);

// Joins arguments into one line that SplitCommandLine turns back into them: an argument that is
// empty or holds a blank or tab is quoted.
std::string JoinCommandLine(const std::vector<std::string>& arguments);
