#pragma once
// A folder made read-only for the duration of a test, for real: its mode loses every write
// bit, and when the test runs as root (as CI does) this thread also gives up, while the guard
// lives, the capabilities that let root write anyway (CAP_DAC_OVERRIDE, CAP_FOWNER). They
// leave only the effective set, so the destructor can take them back.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace orvalis::testing {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path) : path_(std::move(path)) {
        struct stat st {};
        if (::stat(path_.c_str(), &st) == 0) mode_ = st.st_mode & 07777;
        ::chmod(path_.c_str(), 0555);
        if (::geteuid() == 0 && Get(caps_)) {
            __user_cap_data_struct dropped[2] = {caps_[0], caps_[1]};
            for (int cap : {CAP_DAC_OVERRIDE, CAP_FOWNER}) dropped[cap / 32].effective &= ~(1u << (cap % 32));
            dropped_ = Set(dropped);
        }
    }
    ~ReadOnlyFolder() {
        if (dropped_) Set(caps_);
        ::chmod(path_.c_str(), mode_);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // True when a new file really cannot be made in the folder.
    bool Effective() const {
        std::string probe = path_ + "/.write-probe";
        int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) return true;
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }

private:
    static bool Get(__user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static bool Set(__user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    std::string path_;
    mode_t mode_ = 0755;
    __user_cap_data_struct caps_[2] = {};
    bool dropped_ = false;
};

}  // namespace orvalis::testing
