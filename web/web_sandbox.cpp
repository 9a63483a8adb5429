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

extern char** environ;

namespace orvalis::platform {

namespace {

long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

}  // namespace

SandboxProbe::SandboxProbe(const SandboxTools& tools) : trialMs_(tools.trialMs) {
    // The engine obeys its switch whatever the program asks: any value but "0" turns it off.
    if (const char* off = std::getenv(kEngineSandboxOff); off && std::strcmp(off, "0") != 0) {
        result_ = {false, std::string(kEngineSandboxOff) + " is set"};
        finished_ = true;
        return;
    }
    if (::access(tools.bubblewrap.c_str(), X_OK) != 0) {
        result_ = {false, "bubblewrap is not installed"};
        finished_ = true;
        return;
    }
    if (::access(tools.dbusProxy.c_str(), X_OK) != 0) {
        result_ = {false, "xdg-dbus-proxy is not installed"};
        finished_ = true;
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        result_ = {false, "bubblewrap cannot start here"};
        finished_ = true;
        return;
    }
    // The namespaces and mounts the engine asks bubblewrap for its web process (as an ordinary
    // user bubblewrap adds a user namespace by itself), around a command that does nothing.
    // The trial keeps the pipe's write end until it has ended, so its end is seen on the pipe.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    const char* bwrap = tools.bubblewrap.c_str();
    const char* argv[] = {bwrap,       "--die-with-parent", "--unshare-pid", "--unshare-uts", "--unshare-net",
                          "--ro-bind", "/",                 "/",             "--proc",        "/proc",
                          "--dev",     "/dev",              "--tmpfs",       "/tmp",          "--",
                          "/bin/true", nullptr};
    int spawned = ::posix_spawn(&pid_, bwrap, &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        pid_ = -1;
        ::close(fds[0]);
        result_ = {false, "bubblewrap cannot start here"};
        finished_ = true;
        return;
    }
    done_ = fds[0];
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

}  // namespace orvalis::platform
