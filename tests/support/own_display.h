#pragma once
// An X display of a test's own (Xvfb), for a program that would otherwise leave something on
// the display every test shares: a session bus started on demand for the display, the
// accessibility bus's address on its root window. All of it ends with the display, when the
// test ends, whatever order the tests run in.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace orvalis::testing {

class OwnDisplay {
public:
    explicit OwnDisplay(const char* screen = "1280x1024x24") {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            // The server ends with the test process too, whatever way that ends.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // Xvfb writes its display number to descriptor 3, which must stay open across exec.
            if (fds[1] == 3)
                ::fcntl(3, F_SETFD, 0);
            else
                ::dup2(fds[1], 3);
            // -noreset: what a client leaves on the display stays when it disconnects, as on a
            // user's display (a server that resets with its last client would forget it).
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // Xvfb writes the number once it accepts clients, and the pipe ends with it otherwise.
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~OwnDisplay() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    // ":N", or empty when no display could be started.
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace orvalis::testing
