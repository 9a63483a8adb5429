#pragma once
// Starting other programs: always from an argument vector, never through a shell, so nothing
// in an argument can change what is run.
#include <string>
#include <vector>

namespace orvalis::desktop {

// The full path of `program` found on $PATH (read at each call), or `program` itself when it
// is an executable path; empty when there is none.
std::string FindProgram(const std::string& program);

// Starts `argv` as a new process and does not wait for it (it is reaped by the system, never
// left behind as a zombie). argv[0] is looked up with FindProgram. False when it could not be
// started; `error` then says why.
bool StartProcess(const std::vector<std::string>& argv, std::string* error = nullptr);

// Runs `argv` to its end, its output discarded. True when it exited with status 0.
bool RunProcess(const std::vector<std::string>& argv);

}  // namespace orvalis::desktop
