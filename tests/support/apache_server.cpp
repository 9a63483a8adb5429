/*
 * Runs a private Apache for one fixture: the constructor lays out the folder tree, and the
 * service's callback writes the configuration once a port is known and returns the command line to
 * start. The configuration, logs and served files stay under the one temporary folder, which the
 * log readers and the document root share.
 */
#include "support/apache_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace orvalis::testing {

namespace {
constexpr const char* kModules = "/usr/lib/apache2/modules";
}  // namespace

ApacheServer::ApacheServer() {
    // The configuration points into these folders, and Apache does not create a missing log folder
    // itself, so they come first.
    for (const char* sub : {"www", "logs", "run"}) std::filesystem::create_directories(folder_.File(sub));
    // Its workers (nobody, when the test runs as root) must reach the document root.
    ::chmod(folder_.Path().c_str(), 0755);
    ::chmod(DocumentRoot().c_str(), 0755);
    if (::access("/usr/sbin/apache2", X_OK) != 0)
        throw std::runtime_error("apache2 is not installed (scripts/packages.txt lists it)");
    // The port reaches the configuration only through this callback. -DFOREGROUND keeps Apache
    // from detaching, so the process started here remains the server.
    service_ = std::make_unique<LoopbackService>(
        "apache2", 1,
        [&](const std::vector<int>& ports) {
            folder_.Write("httpd.conf", Config(ports[0]));
            // The binary itself, not apache2ctl: nothing of /etc/apache2 (envvars, the site) is read.
            return std::vector<std::string>{"/usr/sbin/apache2", "-f", folder_.File("httpd.conf"), "-DFOREGROUND"};
        },
        folder_.File("logs/apache2.out"));
}

std::string ApacheServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(Port()) + path;
}

// Both files are needed: errors met before ErrorLog is opened, such as a bad directive, go to the
// process's own output.
std::string ApacheServer::Log() const { return folder_.Read("logs/apache2.out") + folder_.Read("logs/error.log"); }

// The limits depend on each other: 2 processes of 16 threads give the 32 workers. Access is denied
// for the whole file system and granted again for www alone.
std::string ApacheServer::Config(int port) const {
    const std::string& d = folder_.Path();
    const std::string modules = kModules;
    std::string text =
        "ServerRoot \"" + d + "\"\n"
        "ServerName 127.0.0.1\n"
        // UseCanonicalName Off (the default): self-referencing redirects name the host and port
        // of the request's Host line.
        "UseCanonicalName Off\n"
        "Listen 127.0.0.1:" + std::to_string(port) + "\n"
        "PidFile \"" + d + "/run/apache2.pid\"\n"
        "DefaultRuntimeDir \"" + d + "/run\"\n"
        "ErrorLog \"" + d + "/logs/error.log\"\n"
        "LogLevel info\n"
        "LoadModule mpm_event_module " + modules + "/mod_mpm_event.so\n"
        "LoadModule authz_core_module " + modules + "/mod_authz_core.so\n"
        "LoadModule dir_module " + modules + "/mod_dir.so\n"
        "LoadModule mime_module " + modules + "/mod_mime.so\n"
        "StartServers 1\n"
        "ServerLimit 2\n"
        "ThreadsPerChild 16\n"
        "MaxRequestWorkers 32\n"
        "TypesConfig /etc/mime.types\n"
        "LogFormat \"%r %>s %B \\\"%{Range}i\\\" \\\"%{If-Range}i\\\" \\\"%{Host}i\\\"\" ranges\n"
        "CustomLog \"" + d + "/logs/access.log\" ranges\n"
        "DocumentRoot \"" + d + "/www\"\n"
        "DirectoryIndex index.html\n"
        "<Directory />\n"
        "    Require all denied\n"
        "</Directory>\n"
        "<Directory \"" + d + "/www\">\n"
        "    Require all granted\n"
        "</Directory>\n";
    // Only a server started as root can switch its workers to another account.
    if (::geteuid() == 0) text += "User " + ServerAccountUser() + "\nGroup " + ServerAccountGroup() + "\n";
    return text;
}

}  // namespace orvalis::testing
