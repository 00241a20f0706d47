/*
 * Builds the name in one pass: the working directory (for a relative path) and then the path are
 * split into parts, with "." and ".." folded in as each part is added. The parts are then joined
 * with '\' and upper-cased. Example: "a/../b" from working directory /w gives "\W\B".
 */
#include "platform/debugger/full_path.h"

#include <cctype>
#include <filesystem>
#include <vector>

namespace platform {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

void AddParts(std::string_view path, std::vector<std::string_view>& parts) {
  std::size_t start = 0;
  // The <= lets the last part, which has no separator after it, be taken; a trailing separator or
  // an empty path yields an empty part, which is skipped.
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();  // ".." above the root stays at the root
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
}

}  // namespace

std::optional<std::string> FullPath(std::string_view path) {
  std::vector<std::string_view> parts;
  // The parts are views into base and path, so base must stay alive until they are joined below.
  std::string base;
  if (path.empty() || !IsSeparator(path.front())) {
    std::error_code error;
    // On failure current_path returns an empty path, so a relative path is then resolved from the
    // root.
    base = std::filesystem::current_path(error).string();
    AddParts(base, parts);
  }
  AddParts(path, parts);
  std::string full;
  for (const std::string_view part : parts) full.append(1, '\\').append(part);
  // When every part folds away, as for "/" or "..", the result is the root "\".
  if (full.empty()) full = "\\";
  if (full.size() > kMaxFullPath) return std::nullopt;
  for (char& c : full) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return full;
}

}  // namespace platform
