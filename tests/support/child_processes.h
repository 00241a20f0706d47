#pragma once
// Runs one body in each of several child processes at once, as games started side by side:
// what a lock or a file name must keep apart across processes, not only across threads.
#include <functional>

namespace testsupport {

// Forks `count` children, each running `body` with its number and ending with 0 when it answers
// true; true when every child ended so. Call it while this process runs no other thread.
bool RunInChildren(int count, const std::function<bool(int)>& body);

// Runs `body` in one child process, which the system ends when it has not ended by itself after
// `seconds`: a step that would wait for ever (an open of a FIFO, a lock no one lets go) fails
// there instead of hanging the tests. True when the child ended by itself and `body` answered
// true. The bound is only a failure's, never a measure: a passing step takes a small part of it.
bool RunInChildWithin(unsigned seconds, const std::function<bool()>& body);
inline constexpr unsigned kHangSeconds = 30;

}  // namespace testsupport
