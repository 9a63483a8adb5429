#pragma once
// A real PulseAudio sound server of the test's own: no configuration read, one socket in a
// temporary folder (PULSE_SERVER=Address()), and the sources a test gives it: none, as on a
// machine without a microphone, or one standing in for a microphone (the monitor of a sink
// nothing plays to: silence at the pace of a real device), which the test may unplug while it
// is recorded from.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace orvalis::testing {

class SoundServer {
public:
    SoundServer();  // throws std::runtime_error when pulseaudio cannot be started
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // The address for PULSE_SERVER.
    std::string Address() const { return "unix:" + folder_.File("native"); }
    // Plugs in a microphone; its module's index, or -1.
    int PlugMicrophone();
    // Unplugs what PlugMicrophone gave.
    bool Unplug(int module);
    // Says `wav` into the microphone PlugMicrophone gave (it plays to the sink the microphone
    // records): the player's process, which ends when the recording has been played.
    pid_t Say(const std::string& wav) const;
    // Some program records from it, its stream running (not corked, as a paused one is).
    bool Recording() const;
    std::string Log() const { return folder_.Read("pulseaudio.log"); }

private:
    // pactl on this server: its output, or none when it failed.
    std::optional<std::string> Control(const std::vector<std::string>& arguments) const;

    TempFolder folder_;
    pid_t pid_ = -1;
};

}  // namespace orvalis::testing
