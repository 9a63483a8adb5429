/*
 * Runs lighttpd out of a temporary folder for as long as the object lives. The constructor lays
 * out the folders, then hands LoopbackService a callback that writes the configuration for the
 * picked port and returns the command line. service_ is declared after folder_, so the server is
 * stopped before the folder object goes.
 */
#include "support/lighttpd_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace orvalis::testing {

LighttpdServer::LighttpdServer() {
    for (const char* sub : {"www", "logs"}) std::filesystem::create_directories(folder_.File(sub));
    ::chmod(folder_.Path().c_str(), 0755);
    ::chmod(DocumentRoot().c_str(), 0755);
    // lighttpd opens its logs after giving up root.
    GiveToServerAccount(folder_.File("logs"));
    // Checked before the first attempt, so that a missing program is named as such and not
    // reported as a failed start.
    if (::access("/usr/sbin/lighttpd", X_OK) != 0)
        throw std::runtime_error("lighttpd is not installed (scripts/packages.txt lists it)");
    service_ = std::make_unique<LoopbackService>(
        "lighttpd", 1,
        [&](const std::vector<int>& ports) {
            // Written anew for each attempt, as the port may differ; -D keeps lighttpd in the
            // foreground, so the pid being watched is the server's own.
            folder_.Write("lighttpd.conf", Config(ports[0]));
            return std::vector<std::string>{"/usr/sbin/lighttpd", "-D", "-f", folder_.File("lighttpd.conf")};
        },
        folder_.File("lighttpd.out"));
}

std::string LighttpdServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(Port()) + path;
}

std::string LighttpdServer::Log() const { return folder_.Read("lighttpd.out") + folder_.Read("logs/error.log"); }

std::string LighttpdServer::Config(int port) const {
    const std::string& d = folder_.Path();
    std::string text =
        "server.bind = \"127.0.0.1\"\n"
        "server.port = " + std::to_string(port) + "\n"
        "server.document-root = \"" + d + "/www\"\n"
        "server.pid-file = \"" + d + "/logs/lighttpd.pid\"\n"
        "server.errorlog = \"" + d + "/logs/error.log\"\n"
        "server.modules = ( \"mod_accesslog\" )\n"
        "accesslog.filename = \"" + d + "/logs/access.log\"\n"
        "index-file.names = ( \"index.html\" )\n"
        "mimetype.assign = ( \".html\" => \"text/html\", \"\" => \"application/octet-stream\" )\n";
    // Only root can change to another account, so other users get no such settings.
    if (::geteuid() == 0)
        text += "server.username = \"" + ServerAccountUser() + "\"\nserver.groupname = \"" + ServerAccountGroup() + "\"\n";
    return text;
}

}  // namespace orvalis::testing
