#pragma once
// Real proxies and an origin web server for download tests, each started on a free 127.0.0.1
// port in a private temporary folder and stopped (with everything it forked) when the object
// goes. Servers start on demand, so a test pays only for the ones it uses.
//
//   origin          nginx serving the files written with WriteFile (absolute-URI requests too)
//   Tinyproxy       HTTP proxy, open
//   TinyproxyAuth   HTTP proxy that wants Basic credentials kProxyUser / kProxyPass
//   Microsocks      SOCKS5, no authentication
//   MicrosocksAuth  SOCKS5, RFC 1929 kSocksUser / kSocksPass only
//   Dante           SOCKS4 and SOCKS5 without authentication (no SOCKS4a)
//   DanteAuth       SOCKS5, RFC 1929 kSocksUser / kSocksPass only; needs root and a private
//                   mount namespace (its user database is our own passwd/shadow pair)
//   PerlSocks       IO::Socket::Socks: SOCKS4, SOCKS4a and SOCKS5 without authentication
//   PerlSocksAuth   the same; SOCKS4/4a want user id kSocksUser, SOCKS5 kSocksUser/kSocksPass
//
// The proxies let clients reach loopback addresses only.
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <sys/types.h>

#include "support/temp_folder.h"

namespace orvalis::testing {

enum class ProxyServer {
    Tinyproxy,
    TinyproxyAuth,
    Microsocks,
    MicrosocksAuth,
    Dante,
    DanteAuth,
    PerlSocks,
    PerlSocksAuth,
};

class ProxyServers {
public:
    // Throwaway credentials of the test proxies.
    static constexpr const char* kSocksUser = "tuser";
    static constexpr const char* kSocksPass = "tpass";
    static constexpr const char* kProxyUser = "puser";
    static constexpr const char* kProxyPass = "ppass";

    ProxyServers();
    ~ProxyServers();
    ProxyServers(const ProxyServers&) = delete;
    ProxyServers& operator=(const ProxyServers&) = delete;

    // Puts a file into the origin server's root.
    void WriteFile(const std::string& name, const std::string& bytes);
    // The origin server's root folder (for WriteServedFile).
    std::string OriginRoot() const { return Path("www"); }
    // Starts nginx (once) and gives its port; 0 when it could not be started.
    int StartOrigin();
    // Starts the proxy (once) and gives its port; 0 when it could not be started.
    int Start(ProxyServer which);
    // The ports tinyproxy lets CONNECT reach (its ConnectPort lines), for tinyproxies started
    // after this call; without it tinyproxy tunnels to any port.
    void AllowConnectPorts(std::vector<int> ports) { connectPorts_ = std::move(ports); }
    // Whether this machine can run the server at all (DanteAuth needs root and unshare).
    static bool CanRun(ProxyServer which);
    // The server's own output and log, for failure messages.
    std::string Log(ProxyServer which) const;
    std::string OriginLog() const;
    // Stops one server now (the others keep running).
    void Stop(ProxyServer which);

    static const char* Name(ProxyServer which);

private:
    struct Running {
        pid_t pid = -1;
        int port = 0;
    };

    int Launch(const std::string& name, const std::string& configName,
               const std::function<std::string(int port)>& configure,
               const std::function<std::vector<std::string>(int port)>& command);
    void StopProcess(const std::string& name);
    std::string Path(const std::string& name) const { return folder_.File(name); }

    TempFolder folder_;
    std::map<std::string, Running> running_;
    std::vector<int> connectPorts_;
};

// A free TCP port on 127.0.0.1 below the kernel's ephemeral range, so outgoing connections
// of the proxies cannot take it between the pick and the server's bind.
int PickFreeLoopbackPort();

// True when something accepts TCP connections on 127.0.0.1:port.
bool LoopbackPortAccepts(int port);

}  // namespace orvalis::testing
