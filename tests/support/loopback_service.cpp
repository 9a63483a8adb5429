/*
 * Starts a server program on free ports and waits until they all accept connections, and prepares
 * files and accounts for such servers. An attempt picks ports, lets the caller's callback write
 * the configuration for them, and polls both the process and the ports. Only a program that exits
 * early leads to another attempt with newly picked ports; the other failures end in an exception
 * carrying the log.
 */
#include "support/loopback_service.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "support/child_process.h"
#include "support/proxy_servers.h"

namespace orvalis::testing {

namespace {

constexpr int kAttempts = 4;
// A slow, shared machine needs headroom; a server that answers at all answers well within it.
constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kPoll = std::chrono::milliseconds(10);
// 2026-01-01 00:00:00 UTC.
constexpr time_t kServedFileTime = 1767225600;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A port drawn twice is dropped and another is drawn, so the ports of one server differ from each
// other.
std::vector<int> PickPorts(int count) {
    std::vector<int> ports;
    while (static_cast<int>(ports.size()) < count) {
        const int port = PickFreeLoopbackPort();
        if (port == 0) throw std::runtime_error("no free loopback port");
        if (std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(port);
    }
    return ports;
}

// The result points to storage that the next passwd lookup may overwrite, so callers use or copy
// it at once.
const passwd* ServerAccount() {
    const passwd* account = ::getpwnam("nobody");
    if (!account) throw std::runtime_error("no account \"nobody\" to run test servers as");
    return account;
}

}  // namespace

LoopbackService::LoopbackService(const std::string& name, int portCount, const Prepare& prepare,
                                 const std::string& logPath) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::vector<int> ports = PickPorts(portCount);
        const pid_t pid = StartInSession(prepare(ports), logPath);
        if (pid < 0) break;
        const auto limit = std::chrono::steady_clock::now() + kStartLimit;
        bool exited = false;
        // The exit is checked before the ports, so a port answered by some other process does not
        // count once the program is seen to have exited.
        while (std::chrono::steady_clock::now() < limit && !(exited = HasExited(pid))) {
            if (std::all_of(ports.begin(), ports.end(), LoopbackPortAccepts)) {
                // Stored only on success: the destructor does not run when the constructor throws,
                // so a failed attempt has to end its own processes below.
                pid_ = pid;
                ports_ = ports;
                return;
            }
            std::this_thread::sleep_for(kPoll);
        }
        // Whatever it forked goes with it, whether the leader is still there or not.
        if (exited) ::kill(-pid, SIGKILL);
        else StopSession(pid);
        if (!exited) break;  // it ran but never answered: another port would not help
    }
    throw std::runtime_error(name + " did not start:\n" + ReadAll(logPath));
}

LoopbackService::~LoopbackService() { StopSession(pid_); }

void WriteServedFile(const std::string& root, const std::string& name, const std::string& bytes) {
    namespace fs = std::filesystem;
    const fs::path path = fs::path(root) / name;
    fs::create_directories(path.parent_path());
    // Opens the folders from the file's own up to `root`, by comparing path lengths: for root
    // "/t/www" and name "a/b.txt" these are "/t/www/a" and "/t/www", while "/t" is shorter and
    // ends the loop.
    for (fs::path folder = path.parent_path(); folder.string().size() >= root.size(); folder = folder.parent_path()) {
        ::chmod(folder.c_str(), 0755);
        // The parent of "/" is "/" itself, so without this a root of "/" would loop forever.
        if (folder == folder.parent_path()) break;
    }
    {
        // The block closes the stream before the file is dated; data flushed later would set the
        // modification time to now.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out) throw std::runtime_error("cannot write " + path.string());
    }
    ::chmod(path.c_str(), 0644);
    const struct timespec times[2] = {{kServedFileTime, 0}, {kServedFileTime, 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("cannot date " + path.string());
}

void GiveToServerAccount(const std::string& folder) {
    if (::geteuid() != 0) return;
    const passwd* account = ServerAccount();
    if (::chown(folder.c_str(), account->pw_uid, account->pw_gid) != 0)
        throw std::runtime_error("cannot give " + folder + " to nobody");
}

std::string ServerAccountUser() { return ServerAccount()->pw_name; }

// Looked up by the account's group id, because the name of that group differs between systems
// ("nogroup" or "nobody").
std::string ServerAccountGroup() {
    const group* g = ::getgrgid(ServerAccount()->pw_gid);
    if (!g) throw std::runtime_error("the account \"nobody\" has no group");
    return g->gr_name;
}

}  // namespace orvalis::testing
