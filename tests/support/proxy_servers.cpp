/*
 * Runs real servers as child processes and keeps a table of them by name. A start request supplies
 * a function that builds the command line for a port and, where the server needs one, a function
 * that makes its configuration; Launch picks the port, calls them and waits until the port accepts
 * a connection. Only a server that gets this far enters running_, which later starts, stops and
 * the destructor go by. Configurations, output and logs lie in one temporary folder under names
 * derived from the server's name, and a failed start comes back as port 0.
 */
#include "support/proxy_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "support/child_process.h"

namespace orvalis::testing {

namespace {

// Servers get this long to start listening; a slow, shared machine needs headroom.
constexpr auto kStartLimit = std::chrono::seconds(15);
constexpr auto kPoll = std::chrono::milliseconds(20);

sockaddr_in LoopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Tries the bind and gives the port back at once, so the answer holds only for that moment. A
// socket that cannot be made counts as a port that is not free.
bool BindsOnLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address = LoopbackAddress(port);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

// A file that does not exist gives an empty string; the log functions rely on this for servers
// that write no log of their own.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::string& path, const std::string& text, mode_t mode = 0644) {
    {
        // The inner block closes the stream, so the text has left its buffer before the mode is
        // set and before a server is started to read the file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    ::chmod(path.c_str(), mode);
}

// SHA-512 crypt of `password` for a shadow file, made by openssl so no crypt library is
// needed at link time.
std::string ShadowHash(const std::string& password) {
    // The password stands between single quotes in a shell command, so it must not contain a
    // single quote itself.
    std::string command = "openssl passwd -6 -salt orvalissalt '" + password + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "*";
    std::array<char, 256> line{};
    std::string hash;
    // One line is enough: the prefix "$6$orvalissalt$" has 15 characters and the SHA-512 part 86,
    // which makes 101 of the 255 that fit.
    if (std::fgets(line.data(), static_cast<int>(line.size()), pipe)) hash = line.data();
    ::pclose(pipe);
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
    // No password hashes to "*", so when openssl fails the account exists but its login is
    // refused.
    return hash.empty() ? "*" : hash;
}

// A forking SOCKS4 / SOCKS4a / SOCKS5 CONNECT server on IO::Socket::Socks, which (unlike dante
// and microsocks) also speaks SOCKS4a. Arguments: PORT [USER PASS].
constexpr const char* kPerlSocks = R"PERL(
use strict;
use warnings;
use IO::Socket::Socks qw(:constants $SOCKS_ERROR);
use IO::Socket::IP;
use IO::Select;
use Socket qw(SHUT_WR);
use POSIX qw(WNOHANG);

my ($port, $user, $pass) = @ARGV;
$SIG{CHLD} = sub { 1 while waitpid(-1, WNOHANG) > 0 };
$SIG{TERM} = $SIG{INT} = sub { exit 0 };
my $server = IO::Socket::Socks->new(
    ProxyAddr => '127.0.0.1', ProxyPort => $port, Listen => 32, ReuseAddr => 1,
    Blocking => 0, SocksVersion => [4, 5], SocksResolve => 1,
    (defined $user ? (RequireAuth => 1,
        UserAuth => sub { @_ == 1 ? $_[0] eq $user : ($_[0] eq $user && $_[1] eq $pass) }) : ()),
) or die "listen: $SOCKS_ERROR\n";
my $select = IO::Select->new($server);
while (1) {
    next unless $select->can_read(1);
    my $client = $server->accept() or next;
    my $pid = fork();
    if (!defined $pid || $pid) { close $client; next; }
    close $server;
    $SIG{CHLD} = 'DEFAULT';
    alarm 30;
    exit 0 unless $client->ready();
    my ($command, $host, $dport) = @{ $client->command() };
    my $v4 = $client->version() == 4;
    my $up = $command == CMD_CONNECT
        ? IO::Socket::IP->new(PeerHost => $host, PeerPort => $dport, Timeout => 10) : undef;
    if (!$up) {
        $client->command_reply($v4 ? REQUEST_FAILED : REPLY_CONN_REFUSED, '0.0.0.0', 0);
        exit 0;
    }
    $client->command_reply($v4 ? REQUEST_GRANTED : REPLY_SUCCESS, $up->sockhost, $up->sockport);
    alarm 0;
    my %other = ($client => $up, $up => $client);
    my $both = IO::Select->new($client, $up);
    while ($both->count) {
        for my $from ($both->can_read) {
            my $n = sysread($from, my $buffer, 65536);
            if (!$n) { $both->remove($from); shutdown($other{$from}, SHUT_WR); next; }
            for (my $done = 0; $done < $n;) {
                my $w = syswrite($other{$from}, $buffer, $n - $done, $done);
                exit 0 unless defined $w;
                $done += $w;
            }
        }
    }
    exit 0;
}
)PERL";

// Writes the log and pid file names from `name`; the log name must stay in step with the one Log()
// reads.
std::string TinyproxyConfig(const std::string& folder, const std::string& name, int port, bool auth,
                            const std::vector<int>& connectPorts) {
    std::string text = "Port " + std::to_string(port) +
                       "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 60\nMaxClients 16\n"
                       "DisableViaHeader Yes\nLogLevel Info\n"
                       "LogFile \"" + folder + "/" + name + ".log\"\n"
                       "PidFile \"" + folder + "/" + name + ".pid\"\n";
    if (auth) text += std::string("BasicAuth ") + ProxyServers::kProxyUser + " " + ProxyServers::kProxyPass + "\n";
    // One line for each port; an empty list writes none, which leaves CONNECT unrestricted.
    for (int connectPort : connectPorts) text += "ConnectPort " + std::to_string(connectPort) + "\n";
    return text;
}

// `method` goes into the socksmethod line: "none" for the open server, "username" for the one that
// checks a login.
std::string DanteConfig(const std::string& folder, const std::string& name, int port, const char* method) {
    std::string text = "logoutput: " + folder + "/" + name + ".log\n"
                       "internal: 127.0.0.1 port = " + std::to_string(port) + "\n"
                       "external: 127.0.0.1\n"
                       "clientmethod: none\n"
                       "socksmethod: " + method + "\n";
    // Only root can switch to another user, so the user lines are left out for an ordinary
    // account.
    if (::geteuid() == 0) text += "user.privileged: root\nuser.unprivileged: nobody\n";
    // Dante applies two sets of rules: the client rule admits the TCP connection, the socks rule
    // then judges the request. The second allows just CONNECT, and just to loopback targets.
    text += "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 log: error }\n"
            "socks pass {\n  from: 127.0.0.0/8 to: 127.0.0.0/8\n  command: connect\n  log: error\n}\n";
    return text;
}

}  // namespace

int PickFreeLoopbackPort() {
    // A fresh seed makes it unlikely that test processes running side by side try the same ports
    // in the same order.
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> range(20000, 31999);
    for (int i = 0; i < 500; ++i) {
        const int port = range(random);
        // The port must be bindable and must also have nobody answering on it. It is not reserved
        // afterwards, so callers have to cope with losing it before their server binds.
        if (BindsOnLoopback(port) && !LoopbackPortAccepts(port)) return port;
    }
    // After 500 misses the result is 0, which Launch takes as a failed start.
    return 0;
}

bool LoopbackPortAccepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address = LoopbackAddress(port);
    // This is a real connection, closed again without sending a byte, so the server being probed
    // sees a client that comes and goes. On loopback a port without a listener refuses at once.
    const bool accepts = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepts;
}

ProxyServers::ProxyServers() {
    // WriteFile needs www before any server runs, and nginx needs tmp because its temporary paths
    // lie one level below it.
    std::filesystem::create_directories(Path("www"));
    std::filesystem::create_directories(Path("tmp"));
    // The servers' unprivileged helpers (dante's "nobody") must reach their logs and files.
    ::chmod(folder_.Path().c_str(), 0755);
}

ProxyServers::~ProxyServers() {
    // The body runs before the members are destroyed, so the servers are stopped while folder_ is
    // still there.
    for (auto& [name, server] : running_) StopSession(server.pid);
}

// The name is the key in running_ and the stem of the server's files, so two servers must not
// share one, nor may a proxy be called "nginx", which the origin uses.
const char* ProxyServers::Name(ProxyServer which) {
    switch (which) {
        case ProxyServer::Tinyproxy: return "tinyproxy";
        case ProxyServer::TinyproxyAuth: return "tinyproxy-auth";
        case ProxyServer::Microsocks: return "microsocks";
        case ProxyServer::MicrosocksAuth: return "microsocks-auth";
        case ProxyServer::Dante: return "dante";
        case ProxyServer::DanteAuth: return "dante-auth";
        case ProxyServer::PerlSocks: return "perl-socks";
        case ProxyServer::PerlSocksAuth: return "perl-socks-auth";
    }
    return "unknown";
}

void ProxyServers::WriteFile(const std::string& name, const std::string& bytes) {
    // The stream makes no folders: a name such as "a/b.bin" needs www/a to exist already. Files
    // may be added while nginx runs, since it opens them per request.
    WriteText(Path("www/" + name), bytes);
}

bool ProxyServers::CanRun(ProxyServer which) {
    if (which != ProxyServer::DanteAuth) return true;
    if (::geteuid() != 0) return false;
    // Being root is not enough, as a container may still forbid mounts; so a private mount
    // namespace is really made once, with `true` as the program in it.
    return RunToEnd({"unshare", "--mount", "--propagation", "private", "true"}, "/dev/null");
}

// Makes up to three attempts, each with a new port and a configuration rewritten for it.
// `configure` may be null when `configName` is empty, because it is then not called.
int ProxyServers::Launch(const std::string& name, const std::string& configName,
                         const std::function<std::string(int port)>& configure,
                         const std::function<std::vector<std::string>(int port)>& command) {
    // A server already in the table is not started again or checked for life; settings changed
    // since its start take effect only after a Stop.
    if (auto found = running_.find(name); found != running_.end()) return found->second.port;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int port = PickFreeLoopbackPort();
        if (port == 0) return 0;
        if (!configName.empty()) WriteText(Path(configName), configure(port));
        const pid_t pid = StartInSession(command(port), Path(name + ".out"));
        if (pid < 0) return 0;
        const auto limit = std::chrono::steady_clock::now() + kStartLimit;
        bool ready = false;
        bool died = false;
        while (std::chrono::steady_clock::now() < limit) {
            if (HasExited(pid)) {
                died = true;  // port taken after all, or a bad configuration: try another port
                break;
            }
            // Something accepting on the port is not proof that it is our server: another process
            // may have taken the port while ours is about to give up. Looking for an exit once
            // more after the connection tells the two apart.
            if (LoopbackPortAccepts(port)) {
                ready = !HasExited(pid);
                died = !ready;
                break;
            }
            std::this_thread::sleep_for(kPoll);
        }
        if (ready) {
            // Recorded only now, so a failed attempt leaves no entry and a later call tries
            // afresh.
            running_[name] = Running{pid, port};
            return port;
        }
        // A server that ran out of time is still alive and gets the normal stop. One that died may
        // have left helpers in its process group, and the negative pid addresses that whole group.
        if (!died) StopSession(pid);
        else ::kill(-pid, SIGKILL);
    }
    return 0;
}

int ProxyServers::StartOrigin() {
    const std::string dir = folder_.Path();
    return Launch(
        "nginx", "nginx.conf",
        [&](int port) {
            // In the foreground and without a master process, the pid that was started is the
            // server itself. The temporary paths are set because the built-in ones may lie in
            // system folders the test cannot write to.
            return "daemon off;\nmaster_process off;\n"
                   "pid " + dir + "/nginx.pid;\n"
                   "error_log " + dir + "/nginx-error.log info;\n"
                   "events { worker_connections 256; }\n"
                   "http {\n"
                   "  access_log " + dir + "/nginx-access.log;\n"
                   "  client_body_temp_path " + dir + "/tmp/body;\n"
                   "  proxy_temp_path " + dir + "/tmp/proxy;\n"
                   "  fastcgi_temp_path " + dir + "/tmp/fastcgi;\n"
                   "  uwsgi_temp_path " + dir + "/tmp/uwsgi;\n"
                   "  scgi_temp_path " + dir + "/tmp/scgi;\n"
                   "  default_type application/octet-stream;\n"
                   "  server { listen 127.0.0.1:" + std::to_string(port) + "; root " + dir + "/www; }\n"
                   "}\n";
        },
        [&](int) {
            // nginx opens an error log before it has read its configuration; `-e` puts that one in
            // the folder as well.
            return std::vector<std::string>{"nginx", "-p", dir, "-c", dir + "/nginx.conf", "-e",
                                            dir + "/nginx-error.log"};
        });
}

// The functions handed to Launch capture local variables by reference. That works because Launch
// calls them before it returns and does not keep them.
int ProxyServers::Start(ProxyServer which) {
    if (!CanRun(which)) return 0;
    const std::string dir = folder_.Path();
    const std::string name = Name(which);
    const std::string conf = name + ".conf";
    switch (which) {
        case ProxyServer::Tinyproxy:
        case ProxyServer::TinyproxyAuth: {
            const bool auth = which == ProxyServer::TinyproxyAuth;
            // `-d` keeps tinyproxy in the foreground, so the recorded pid stays the server's.
            // connectPorts_ is read when the configuration is written, not later.
            return Launch(
                name, conf, [&](int port) { return TinyproxyConfig(dir, name, port, auth, connectPorts_); },
                [&](int) { return std::vector<std::string>{"tinyproxy", "-d", "-c", Path(conf)}; });
        }
        case ProxyServer::Microsocks:
        case ProxyServer::MicrosocksAuth: {
            const bool auth = which == ProxyServer::MicrosocksAuth;
            // The settings are all on the command line, hence the empty configuration name and the
            // null function.
            return Launch(name, "", nullptr, [&](int port) {
                std::vector<std::string> argv{"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port)};
                if (auth) argv.insert(argv.end(), {"-u", kSocksUser, "-P", kSocksPass});
                return argv;
            });
        }
        case ProxyServer::Dante:
            // Without `-D` danted stays in the foreground, as Launch needs to watch and stop it.
            return Launch(
                name, conf, [&](int port) { return DanteConfig(dir, name, port, "none"); },
                [&](int) {
                    return std::vector<std::string>{"danted", "-f", Path(conf), "-p", Path(name + ".pid")};
                });
        case ProxyServer::DanteAuth: {
            // dante checks RFC 1929 logins against the system's user database; in a private
            // mount namespace our own passwd/shadow pair stands in for it, so no real account
            // is ever created.
            const std::string users = Path("dante-users");
            std::filesystem::create_directories(users);
            // Root and nobody must be listed too: the configuration names them as dante's users,
            // and this file hides the system's own.
            WriteText(users + "/passwd",
                      "root:x:0:0:root:/root:/bin/sh\n"
                      "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n" +
                          std::string(kSocksUser) + ":x:64999:65534:test:/nonexistent:/usr/sbin/nologin\n");
            WriteText(users + "/shadow",
                      "root:*:19000::::::\nnobody:*:19000::::::\n" + std::string(kSocksUser) + ":" +
                          ShadowHash(kSocksPass) + ":19000::::::\n",
                      0600);
            return Launch(
                name, conf, [&](int port) { return DanteConfig(dir, name, port, "username"); },
                [&](int) {
                    // The word after the script becomes $0, so `users` is $1; `shift` drops it and
                    // "$@" is the danted command. Passing paths as arguments avoids quoting them
                    // in the script. `exec` puts danted in the shell's place, so the pid Launch
                    // watches is danted's.
                    return std::vector<std::string>{
                        "unshare", "--mount", "--propagation", "private", "sh", "-c",
                        "mount --bind \"$1/passwd\" /etc/passwd && mount --bind \"$1/shadow\" /etc/shadow"
                        " && shift && exec \"$@\"",
                        "sh", users, "danted", "-f", Path(conf), "-p", Path(name + ".pid")};
                });
        }
        case ProxyServer::PerlSocks:
        case ProxyServer::PerlSocksAuth: {
            const bool auth = which == ProxyServer::PerlSocksAuth;
            // Both Perl variants share this script; whether a user and password follow the port
            // decides if a login is wanted.
            WriteText(Path("socks.pl"), kPerlSocks);
            return Launch(name, "", nullptr, [&](int port) {
                std::vector<std::string> argv{"perl", Path("socks.pl"), std::to_string(port)};
                if (auth) argv.insert(argv.end(), {kSocksUser, kSocksPass});
                return argv;
            });
        }
    }
    // Reached only with a value that is not one of the enumerators.
    return 0;
}

void ProxyServers::StopProcess(const std::string& name) {
    auto found = running_.find(name);
    if (found == running_.end()) return;
    StopSession(found->second.pid);
    // Without the erase, the next start would find the old entry and hand out the port of a
    // stopped server.
    running_.erase(found);
}

void ProxyServers::Stop(ProxyServer which) { StopProcess(Name(which)); }

std::string ProxyServers::Log(ProxyServer which) const {
    const std::string name = Name(which);
    // The first file takes what the process printed, the second is the log that tinyproxy and
    // dante are configured to write. Both can still be read after the server has stopped.
    return ReadAll(Path(name + ".out")) + ReadAll(Path(name + ".log"));
}

std::string ProxyServers::OriginLog() const {
    // The access log is not part of this; it stays in nginx-access.log in the folder.
    return ReadAll(Path("nginx.out")) + ReadAll(Path("nginx-error.log"));
}

}  // namespace orvalis::testing
