#include "web/web_sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

extern char** environ;

namespace orvalis::web {

namespace {

long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Why no trial can run at all; nothing when one can.
std::optional<std::string> WhyNoTrial(const SandboxTools& tools) {
    // The engine obeys its switch whatever the program asks: any value but "0" turns it off.
    if (const char* off = std::getenv(kEngineSandboxOff); off && std::strcmp(off, "0") != 0)
        return std::string(kEngineSandboxOff) + " is set";
    if (::access(tools.bubblewrap.c_str(), X_OK) != 0) return "bubblewrap is not installed";
    if (::access(tools.dbusProxy.c_str(), X_OK) != 0) return "xdg-dbus-proxy is not installed";
    return std::nullopt;
}

// Starts bubblewrap with the namespaces and mounts the engine asks of it for its web process
// (as an ordinary user bubblewrap adds a user namespace by itself), around a command that
// does nothing. The trial keeps a pipe's write end until it has ended, so its end is seen on
// the read end, which `done` takes. -1 when it cannot start.
pid_t StartTrial(const std::string& bubblewrap, int& done) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    const char* bwrap = bubblewrap.c_str();
    const char* argv[] = {bwrap,       "--die-with-parent", "--unshare-pid", "--unshare-uts", "--unshare-net",
                          "--ro-bind", "/",                 "/",             "--proc",        "/proc",
                          "--dev",     "/dev",              "--tmpfs",       "/tmp",          "--",
                          "/bin/true", nullptr};
    pid_t pid = -1;
    int spawned = ::posix_spawn(&pid, bwrap, &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return -1;
    }
    done = fds[0];
    return pid;
}

}  // namespace

SandboxProbe::SandboxProbe(const SandboxTools& tools) : trialMs_(tools.trialMs) {
    std::optional<std::string> why = WhyNoTrial(tools);
    if (!why && (pid_ = StartTrial(tools.bubblewrap, done_)) < 0) why = "bubblewrap cannot start here";
    if (why) {
        result_ = {false, *why};
        finished_ = true;
    }
}

SandboxProbe::~SandboxProbe() {
    if (!finished_) Finish();
}

const SandboxCheck& SandboxProbe::Result() {
    if (!finished_) Finish();
    return result_;
}

void SandboxProbe::Finish() {
    finished_ = true;
    bool ended = false;
    const long long deadline = NowMs() + trialMs_;
    for (long long left = trialMs_; left > 0; left = deadline - NowMs()) {
        pollfd p{done_, POLLIN, 0};
        int n = ::poll(&p, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        char c;
        if (::read(done_, &c, 1) <= 0) {  // every holder has closed it: the trial is ending
            ended = true;
            break;
        }
    }
    ::close(done_);
    done_ = -1;
    if (!ended) ::kill(pid_, SIGKILL);  // a trial that hangs counts as failed
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (ended && got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        result_ = {true, ""};
    else
        result_ = {false, "bubblewrap cannot start here"};
}

}  // namespace orvalis::web
