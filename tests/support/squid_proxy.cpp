/*
 * Writes a password file and a configuration into a temporary folder and runs squid on them
 * through LoopbackService. The service passes two ports to the callback, which writes squid.conf
 * for them and returns the command line. ports[0] becomes the open port and ports[1] the login
 * port, the order in which OpenPort and LoginPort read them back.
 */
#include "support/squid_proxy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "support/child_process.h"

namespace orvalis::testing {

namespace {
constexpr const char* kSquid = "/usr/sbin/squid";
constexpr const char* kNcsaAuth = "/usr/lib/squid/basic_ncsa_auth";
}  // namespace

SquidProxy::SquidProxy() {
    std::filesystem::create_directories(folder_.File("logs"));
    ::chmod(folder_.Path().c_str(), 0755);
    // mkdtemp makes the folder for its owner alone, hence the 0755 above. Started as root, squid
    // changes to the account named in cache_effective_user, which must be able to write its logs
    // here.
    GiveToServerAccount(folder_.File("logs"));
    for (const char* program : {kSquid, kNcsaAuth})
        if (::access(program, X_OK) != 0)
            throw std::runtime_error(std::string(program) + " is missing (scripts/packages.txt lists squid)");
    // An htpasswd file as Apache's tool writes it (MD5, "$apr1$"), which basic_ncsa_auth reads.
    if (!RunToEnd({"htpasswd", "-c", "-b", "-m", folder_.File("htpasswd"), kUser, kPassword}, folder_.File("squid.out")))
        throw std::runtime_error("htpasswd failed (apache2-utils): " + folder_.Read("squid.out"));
    ::chmod(folder_.File("htpasswd").c_str(), 0644);
    service_ = std::make_unique<LoopbackService>(
        "squid", 2,
        [&](const std::vector<int>& ports) {
            folder_.Write("squid.conf", Config(ports[0], ports[1]));
            return std::vector<std::string>{kSquid, "-N", "-d", "1", "-n", "orvalis" + std::to_string(ports[0]),
                                            "-f", folder_.File("squid.conf")};
        },
        folder_.File("squid.out"));
}

std::string SquidProxy::Log() const { return folder_.Read("squid.out") + folder_.Read("logs/cache.log"); }

// squid tries http_access lines from the top and the first match decides. On the login port a
// request with a valid login stops at "allow login_port logged_in"; the deny after it must stay
// above "allow loopback_client", which would otherwise let clients in without a login.
std::string SquidProxy::Config(int openPort, int loginPort) const {
    const std::string& d = folder_.Path();
    std::string text =
        "http_port 127.0.0.1:" + std::to_string(openPort) + " name=open\n"
        "http_port 127.0.0.1:" + std::to_string(loginPort) + " name=login\n"
        "visible_hostname orvalis-test-squid\n"
        "pid_filename " + d + "/logs/squid.pid\n"
        "cache_log " + d + "/logs/cache.log\n"
        "access_log stdio:" + d + "/logs/access.log\n"
        "cache_store_log none\n"
        "coredump_dir " + d + "/logs\n"
        "netdb_filename none\n"
        "pinger_enable off\n"
        "icp_port 0\n"
        "htcp_port 0\n"
        // Every request reaches the server: what is tested is the path, not squid's store.
        "cache deny all\n"
        // Stopping at the end of the test does not wait for clients.
        "shutdown_lifetime 0 seconds\n"
        "auth_param basic program " + std::string(kNcsaAuth) + " " + d + "/htpasswd\n"
        "auth_param basic children 2 startup=1\n"
        "auth_param basic realm orvalis-test\n"
        "acl login_port myportname login\n"
        "acl logged_in proxy_auth REQUIRED\n"
        "acl loopback_client src 127.0.0.0/8\n"
        "acl loopback_server dst 127.0.0.0/8\n"
        "http_access deny !loopback_client\n"
        "http_access deny !loopback_server\n"
        "http_access allow login_port logged_in\n"
        "http_access deny login_port\n"
        "http_access allow loopback_client\n"
        "http_access deny all\n";
    // squid changes its account only when started as root.
    if (::geteuid() == 0) text += "cache_effective_user " + ServerAccountUser() + "\n";
    return text;
}

}  // namespace orvalis::testing
