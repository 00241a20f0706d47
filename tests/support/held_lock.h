#pragma once
// Another game that holds a mapped lock (the log's line lock) in a process of its own.
#include <sys/types.h>

#include <filesystem>

#include "platform/files/mapped_lock.h"

namespace testsupport {

// Forks a child that holds the mapped lock in the file at `path` and stops there, as a game
// stopped in a debugger while it holds it: its id once it has stopped, or -1. Continued
// (SIGCONT), it lets the lock go and ends; ended (SIGKILL), it dies holding it. The caller waits
// for it either way.
pid_t HoldMappedLockStopped(const std::filesystem::path& path);

// Forks a child that waits for the mapped lock in the file at `path`, which `holder` holds, and
// stops it once it holds its place in the queue, as a game stopped in a debugger while it waits:
// its id, or -1. Its own wait would last a minute. The caller ends it and waits for it.
pid_t WaitForMappedLockStopped(const std::filesystem::path& path,
                               const platform::MappedLock& holder);

}  // namespace testsupport
