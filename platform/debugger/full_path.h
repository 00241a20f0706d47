#pragma once
// The absolute-path service the script debugger link names scripts by: a path made absolute
// from the working directory, with '\' as its separator, "." and ".." folded away and every
// letter in capitals, so that one file always gets one name whichever way it was written.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The longest full path a 260-byte field holds.
inline constexpr std::size_t kMaxFullPath = 259;

// Both '/' and '\' separate; a path starting with either is absolute already. Empty when the
// result is longer than kMaxFullPath.
std::optional<std::string> FullPath(std::string_view path);

}  // namespace platform
