#pragma once
// Whether the web engine's page sandbox can start on this machine.
//
// The engine runs every page in a web process inside bubblewrap (mount, PID, UTS and network
// namespaces of its own, a seccomp filter, D-Bus reached only through xdg-dbus-proxy). It
// starts both helpers from fixed paths and ends the whole program when it cannot start them,
// and a bubblewrap that starts but cannot make its namespaces (no user namespaces, a
// container that forbids them) leaves every page a crashed process. So before the engine
// starts its first process, the program starts bubblewrap once itself, the way the engine
// will, and runs pages unsandboxed only when that fails.
#include <sys/types.h>

#include <string>

namespace orvalis::web {

// The helpers, at the paths the engine's Debian build starts them from.
inline constexpr char kBubblewrap[] = "/usr/bin/bwrap";
inline constexpr char kDbusProxy[] = "/usr/bin/xdg-dbus-proxy";
// The engine's own switch that turns its sandbox off whatever the program asks.
inline constexpr char kEngineSandboxOff[] = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";

// What the trial starts, and how long it may take.
struct SandboxTools {
    std::string bubblewrap = kBubblewrap;
    std::string dbusProxy = kDbusProxy;
    int trialMs = 5000;
};

struct SandboxCheck {
    bool usable = false;
    // Why not, in a few words for the status bar; empty when usable.
    std::string reason;
};

// One trial start of bubblewrap. It begins when the probe is made and runs beside whatever the
// program does meanwhile (it costs start-up nothing when the window is built in between);
// Result waits for its end.
class SandboxProbe {
public:
    explicit SandboxProbe(const SandboxTools& tools = {});
    ~SandboxProbe();
    SandboxProbe(const SandboxProbe&) = delete;
    SandboxProbe& operator=(const SandboxProbe&) = delete;

    // The answer, the same at every call. Waits for the trial, at most a few seconds (a trial
    // that hangs counts as failed and is ended).
    const SandboxCheck& Result();

private:
    void Finish();

    int trialMs_;
    pid_t pid_ = -1;
    int done_ = -1;  // read end of a pipe the trial holds open until it has ended
    bool finished_ = false;
    SandboxCheck result_;
};

}  // namespace orvalis::web
