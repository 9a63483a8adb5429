#pragma once
// Where a memory or stream download's body goes, written by this tool: to -o FILE, else
// standard output. A regular FILE (or a new one) is written under a temporary name beside it
// and takes FILE's name only when the download has succeeded, so a failed download leaves
// what FILE held untouched; a device or a pipe (-o /dev/null) is written directly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace orvalis::engine::tools {

class BodyOutput {
public:
    BodyOutput() = default;
    BodyOutput(const BodyOutput&) = delete;
    BodyOutput& operator=(const BodyOutput&) = delete;

    // False, with the reason on standard error, when `file` cannot be written.
    bool Open(const std::optional<std::string>& file);
    // A failed write is said once; the download goes on and ends as failed (WriteFailed).
    void Write(const uint8_t* data, std::size_t length);
    void Close();
    bool WriteFailed() const { return writeFailed_; }
    // The temporary file takes FILE's name when the download `succeeded`, else goes. False
    // when that rename failed (said on standard error).
    bool Settle(bool succeeded);

private:
    void SayWriteFailed(const char* why);

    FILE* out_ = nullptr;
    std::string file_;
    std::string temp_;  // where the body is written until the download succeeds
    bool writeFailed_ = false;
};

}  // namespace orvalis::engine::tools
