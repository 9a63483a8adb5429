#pragma once
// An X display of a test's own (Xvfb), for a program that would otherwise leave something on
// the display every test shares: a session bus started on demand for the display, the
// accessibility bus's address on its root window. All of it ends with the display, when the
// test ends, whatever order the tests run in.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

namespace orvalis::testing {

class OwnDisplay {
public:
    explicit OwnDisplay(const char* screen = "1280x1024x24") {
        for (int tries = 0; tries < 5 && name_.empty(); ++tries) Start(screen);
    }
    ~OwnDisplay() { Stop(); }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    // ":N", or empty when no display could be started.
    const std::string& Name() const { return name_; }

private:
    // A display number of our own, locked (as scripts/own-display does) from before its server
    // starts until that server has wholly exited: a number handed on while its old server was
    // still shutting down lost its socket file to that server's clean-up.
    bool LockNumber() {
        ::mkdir("/tmp/orvalis-displays", 01777);
        ::chmod("/tmp/orvalis-displays", 01777);
        std::mt19937 random(std::random_device{}());
        for (int tries = 0; tries < 200; ++tries) {
            const int n = 100 + static_cast<int>(random() % 3900);
            const std::string n_text = std::to_string(n);
            if (::access(("/tmp/.X" + n_text + "-lock").c_str(), F_OK) == 0) continue;
            if (::access(("/tmp/.X11-unix/X" + n_text).c_str(), F_OK) == 0) continue;
            const int fd = ::open(("/tmp/orvalis-displays/" + n_text + ".lock").c_str(),
                                  O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0) continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                continue;
            }
            lock_ = fd;
            number_ = n_text;
            return true;
        }
        return false;
    }

    void Start(const char* screen) {
        if (!LockNumber()) return;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            Stop();
            return;
        }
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
            const std::string display = ":" + number_;
            ::execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // Xvfb writes the number once it accepts clients, and the pipe ends with it otherwise.
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty())
            name_ = ":" + number;
        else
            Stop();
    }

    void Stop() {
        if (pid_ > 0) {
            ::kill(-pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        if (lock_ >= 0) ::close(lock_);
        lock_ = -1;
    }

    pid_t pid_ = -1;
    int lock_ = -1;
    std::string number_;
    std::string name_;
};

}  // namespace orvalis::testing
