#pragma once
// The peers of the download table: nginx, Apache, lighttpd and python's http.server serving the
// same files, and the paths to them (directly, squid open and with its login, tinyproxy, dante
// with a SOCKS5 login, microsocks). Each is started when a case first needs it and kept for the
// rest of the executable; a start that failed is not tried again, and its reason fails the
// cases that need it.
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "engine/data_connection.h"
#include "support/apache_server.h"
#include "support/lighttpd_server.h"
#include "support/proxy_servers.h"
#include "support/python_file_server.h"
#include "support/squid_proxy.h"

namespace orvalis::testing {

enum class Server { Nginx, Apache2, Lighttpd, PythonHttpServer };
enum class Path { Direct, Squid, SquidLogin, Tinyproxy, DanteSocks5Login, Microsocks };

const char* Name(Server s);
const char* Name(Path p);
void PrintTo(Server s, std::ostream* out);
void PrintTo(Path p, std::ostream* out);

// What every server serves, byte for byte: /small.bin, /one.bin (1 MiB), /sub/index.html.
const std::string& SmallBytes();
const std::string& MebibyteBytes();
const std::string& IndexBytes();

// Whether a resumed request gets only the rest of the file. python's http.server knows no
// ranges; lighttpd serves ranges to HTTP/1.1 requests only, so it sends an HTTP/1.0 client
// the whole file, except through squid, which asks it in HTTP/1.1 and passes the part on.
bool SendsTheRest(Server s, Path p);

// A path's proxy as the connection's settings take it.
struct Hop {
    int32_t type = 0;  // ProxyType: 0 none, 1 HTTP, 3 SOCKS5
    int port = 0;
    std::string user;
    std::string pass;
    int32_t authentication = 0;

    void Apply(engine::DataConnection& c) const;
    // The same as orvalis-get's --proxy address, the login %-escaped ("sq%20pass%3A42").
    std::string Address() const;
};

class Peers {
public:
    // The server's port, or 0 with the reason in `why`.
    int ServerPort(Server s, std::string& why);
    // The proxy of the path (type 0 for none); nothing, with the reason in `why`, when it is
    // not there.
    std::optional<Hop> HopOf(Path p, std::string& why);
    SquidProxy* Squid(std::string& why);
    // What the server and the proxy printed, for a failing case.
    std::string Logs(Server s, Path p) const;

private:
    template <class T>
    T* Start(std::unique_ptr<T>& slot, std::string& why);
    std::optional<Hop> ProxyHop(ProxyServer which, Hop hop, std::string& why);

    ProxyServers proxies_;  // nginx, tinyproxy, dante, microsocks
    bool nginxWritten_ = false;
    std::unique_ptr<ApacheServer> apache_;
    std::unique_ptr<LighttpdServer> lighttpd_;
    std::unique_ptr<PythonFileServer> python_;
    std::unique_ptr<SquidProxy> squid_;
    std::map<const void*, std::string> failures_;
};

// One set of peers for the whole executable, stopped after its last test.
Peers* SharedPeers();

}  // namespace orvalis::testing
