#pragma once
// A syntax error of a 4.0 chunk: what went wrong, the last token read and its line, as 4.0
// reports them.
#include <string>

namespace lua40 {

struct SyntaxError {
  std::string message;  // "`=' expected"
  std::string token;    // the last token read, as written
  int line = 0;
};

}  // namespace lua40
