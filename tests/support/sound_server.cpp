#include "support/sound_server.h"

#include <unistd.h>

#include <optional>
#include <stdexcept>

#include "support/child_process.h"
#include "support/run_command.h"

namespace orvalis::testing {

SoundServer::SoundServer() {
    if (!HaveProgram("pulseaudio") || !HaveProgram("pactl"))
        throw std::runtime_error("pulseaudio is not installed (scripts/packages.txt lists it)");
    // Its own home and runtime folders: nothing of the user's sound set-up is read or touched.
    // No session bus: a sound server claims its name there, so a second one (another test
    // running beside this one) would refuse to start.
    const std::string& d = folder_.Path();
    pid_ = StartInSession({"env", "-u", "DBUS_SESSION_BUS_ADDRESS", "-u", "DISPLAY", "HOME=" + d,
                           "XDG_CONFIG_HOME=" + d, "XDG_RUNTIME_DIR=" + d, "pulseaudio", "-n", "--daemonize=no",
                           "--exit-idle-time=-1", "--disable-shm=yes", "--use-pid-file=no", "--log-target=stderr",
                           "-L", "module-native-protocol-unix socket=" + folder_.File("native") + " auth-anonymous=1"},
                          folder_.File("pulseaudio.log"));
    // Ready once it answers on its socket.
    for (int i = 0; i < 200; ++i) {
        if (pid_ > 0 && HasExited(pid_)) break;
        if (Control({"info"})) return;
        ::usleep(50000);
    }
    if (pid_ > 0 && !HasExited(pid_)) StopSession(pid_);
    throw std::runtime_error("pulseaudio did not start: " + Log());
}

SoundServer::~SoundServer() {
    if (pid_ > 0) StopSession(pid_);
}

std::optional<std::string> SoundServer::Control(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{"pactl", "--server=" + Address()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    CommandResult r = RunCommand(argv);
    if (r.exitStatus != 0) return std::nullopt;
    return r.out;
}

int SoundServer::PlugMicrophone() {
    std::optional<std::string> index = Control({"load-module", "module-null-sink", "sink_name=speakers", "rate=16000"});
    return index && !index->empty() ? std::stoi(*index) : -1;
}

bool SoundServer::Unplug(int module) {
    return module >= 0 && Control({"unload-module", std::to_string(module)});
}

pid_t SoundServer::Say(const std::string& wav) const {
    return StartInSession({"paplay", "--server=" + Address(), "--device=speakers", wav}, folder_.File("paplay.log"));
}

bool SoundServer::Recording() const {
    std::optional<std::string> streams = Control({"list", "source-outputs"});
    return streams && streams->find("Corked: no") != std::string::npos;
}

}  // namespace orvalis::testing
