#pragma once
// Running helper programs from test fixtures: an argument vector, never a shell.
#include <sys/types.h>

#include <string>
#include <vector>

namespace orvalis::testing {

// Runs `argv` to its end, its output appended to `logPath` ("/dev/null" to drop it); true when
// it exited with status 0.
bool RunToEnd(const std::vector<std::string>& argv, const std::string& logPath);

// Starts `argv` in a session of its own (so stopping it reaches everything it forks), its
// output appended to `logPath`. The process id, or -1.
pid_t StartInSession(const std::vector<std::string>& argv, const std::string& logPath);

// Stops the session led by `pid`: TERM, a grace period, then KILL; reaps the leader.
void StopSession(pid_t pid);

// True when the process has exited (and is reaped now).
bool HasExited(pid_t pid);

}  // namespace orvalis::testing
