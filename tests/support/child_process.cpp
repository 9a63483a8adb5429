/*
 * Forks helper programs with empty input and their output appended to a log. RunToEnd blocks for
 * the exit status, while StartInSession returns at once and leaves reaping to HasExited or
 * StopSession.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace orvalis::testing {

namespace {
pid_t Fork(const std::vector<std::string>& argv, const std::string& logPath, bool ownSession) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Close-on-exec drops these originals in the new program, while the dup2 copies do not inherit
    // the flag and stay open.
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (log < 0 || null < 0) {
        if (log >= 0) ::close(log);
        if (null >= 0) ::close(null);
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Makes the child's process group id equal its pid, which the negative pid in StopSession
        // relies on.
        if (ownSession) ::setsid();
        ::dup2(null, STDIN_FILENO);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(log);
    ::close(null);
    return pid;
}
}  // namespace

bool RunToEnd(const std::vector<std::string>& argv, const std::string& logPath) {
    const pid_t pid = Fork(argv, logPath, false);
    if (pid < 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

pid_t StartInSession(const std::vector<std::string>& argv, const std::string& logPath) {
    return Fork(argv, logPath, true);
}

bool HasExited(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

void StopSession(pid_t pid) {
    // Negated, -1 from a failed start would signal process 1, and 0 would signal the caller's own
    // group.
    if (pid <= 0) return;
    ::kill(-pid, SIGTERM);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool gone = false;
    // Once gone is true, HasExited has already reaped the leader, so the final waitpid is skipped.
    while (!(gone = HasExited(pid)) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(-pid, SIGKILL);
    if (!gone) ::waitpid(pid, nullptr, 0);
}

}  // namespace orvalis::testing
