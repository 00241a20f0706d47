#pragma once
// Runs one body in each of several child processes at once, as games started side by side:
// what a lock or a file name must keep apart across processes, not only across threads.
#include <functional>

namespace testsupport {

// Forks `count` children, each running `body` with its number and ending with 0 when it answers
// true; true when every child ended so. Call it while this process runs no other thread.
bool RunInChildren(int count, const std::function<bool(int)>& body);

}  // namespace testsupport
