/*
 * Carries one output stream from Open through Write and Close to Settle. A non-empty temp_ marks a
 * body that still waits for its final name, so Settle has work only then. Close must come before
 * Settle: closing flushes the buffered bytes, and a failure there still has to count against the
 * download.
 */
#include "tools/orvalis-get/body_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/orvalis-get/output_file.h"

namespace orvalis::engine::tools {

bool BodyOutput::Open(const std::optional<std::string>& file) {
    if (!file) {
        out_ = stdout;
        return true;
    }
    file_ = *file;
    struct stat st {};
    // lstat does not follow links, so a symbolic link counts as not regular and is opened directly
    // instead of being renamed over.
    const bool exists = ::lstat(file_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        out_ = std::fopen(file_.c_str(), "wb");
    else
        out_ = OpenBeside(file_, exists ? &st : nullptr, temp_);
    if (!out_) std::fprintf(stderr, "orvalis-get: cannot write %s: %s\n", file_.c_str(), std::strerror(errno));
    return out_ != nullptr;
}

void BodyOutput::SayWriteFailed(const char* why) {
    writeFailed_ = true;
    std::fprintf(stderr, "\norvalis-get: writing the output failed: %s\n", why);
}

void BodyOutput::Write(const uint8_t* data, std::size_t length) {
    if (out_ && length && std::fwrite(data, 1, length, out_) != length && !writeFailed_) {
        // Copied at once, before a later library call can change errno.
        const int error = errno;
        SayWriteFailed(error == ENOSPC ? "the disk is full" : std::strerror(error));
    }
}

void BodyOutput::Close() {
    if (out_ && out_ != stdout && std::fclose(out_) != 0 && !writeFailed_) SayWriteFailed(std::strerror(errno));
    if (out_ == stdout) std::fflush(stdout);
    out_ = nullptr;
}

bool BodyOutput::Settle(bool succeeded) {
    if (temp_.empty()) return true;
    bool renamed = false;
    if (succeeded) {
        renamed = std::rename(temp_.c_str(), file_.c_str()) == 0;
        if (!renamed) std::fprintf(stderr, "orvalis-get: cannot write %s: %s\n", file_.c_str(), std::strerror(errno));
    }
    // Reached after a failed download as well as a failed rename. Only the latter returns false:
    // the former did what was asked.
    if (!renamed) ::unlink(temp_.c_str());
    temp_.clear();
    return renamed || !succeeded;
}

}  // namespace orvalis::engine::tools
