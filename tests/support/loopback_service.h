#pragma once
// A server program started by a test on free 127.0.0.1 ports: the one place where the test
// servers that configure themselves from a file (Apache, lighttpd, squid) are started in a
// session of their own and waited for until every port answers. Stopped, with everything it
// forked, when the object goes.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace orvalis::testing {

class LoopbackService {
public:
    // `prepare` gets the ports picked for this attempt, writes the program's configuration for
    // them and gives its command line. A start fails when the program exits before all ports
    // answer (another process took a port, a bad configuration); then other ports are tried.
    // Throws std::runtime_error with what the program printed when no attempt answers.
    using Prepare = std::function<std::vector<std::string>(const std::vector<int>& ports)>;
    LoopbackService(const std::string& name, int portCount, const Prepare& prepare, const std::string& logPath);
    ~LoopbackService();
    LoopbackService(const LoopbackService&) = delete;
    LoopbackService& operator=(const LoopbackService&) = delete;

    const std::vector<int>& Ports() const { return ports_; }
    int Port(std::size_t index = 0) const { return ports_.at(index); }

private:
    std::vector<int> ports_;
    pid_t pid_ = -1;
};

// Writes `bytes` to `root`/`name` (its folders made as needed, readable by all, so a server's
// unprivileged worker can serve it), modified at a fixed time well in the past: servers give
// such a file strong validators (an ETag Apache does not weaken, a Last-Modified older than
// the reply), the same in every run.
void WriteServedFile(const std::string& root, const std::string& name, const std::string& bytes);

// The account an unprivileged server process runs as when the test runs as root ("nobody");
// makes `folder` that account's, so that the process can write its logs there. Does nothing
// when the test does not run as root.
void GiveToServerAccount(const std::string& folder);
// "nobody" and its group's name, for the servers' User and Group settings.
std::string ServerAccountUser();
std::string ServerAccountGroup();

}  // namespace orvalis::testing
