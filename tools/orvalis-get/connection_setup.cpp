/*
 * Copies the parsed options onto the connection before the fetch starts. SetDownloadType has to
 * run before ApplyOptions, which reads the type back to decide whether the connection itself
 * writes to a file. An optional setting that was not given makes no call, so the connection keeps
 * what it had.
 */
#include "tools/orvalis-get/connection_setup.h"

namespace orvalis::engine::tools {

namespace {

// USER:PASS; without a colon the whole text is the user name and the password is empty.
void ApplyLogin(DataConnection& c, const std::string& user) {
    // Only the first colon splits: "ann:x:y" gives user "ann" and password "x:y".
    const std::size_t colon = user.find(':');
    c.SetHttpUser(user.substr(0, colon));
    c.SetHttpPass(colon == std::string::npos ? "" : user.substr(colon + 1));
    c.SetUseHttpAuthorization(true);
}

void ApplyProxy(DataConnection& c, const ProxySettings& p) {
    c.SetProxyType(p.ProxyType);
    c.SetProxyHostname(p.ProxyHostname);
    c.SetProxyPort(p.ProxyPort);
    c.SetProxyUsername(p.ProxyUsername);
    c.SetProxyPassword(p.ProxyPassword);
    c.SetProxyUseRemoteDNS(p.ProxyUseRemoteDNS);
    c.SetProxyAuthentication(p.ProxyAuthentication);
}

}  // namespace

void SetDownloadType(DataConnection& c, const GetOptions& options) {
    if (options.memory) c.SetDownloadType(1);
    // Comes second, so type 2 wins when both options are set.
    if (options.stream) c.SetDownloadType(2);
}

void ApplyOptions(DataConnection& c, const GetOptions& options, const std::string& fileName) {
    if (options.output && c.DownloadType() == 0) {
        c.SetUseTempFile(false);
        c.SetFilename(fileName);
    }
    // Tests presence, not value, so a given 0 also turns resuming on. PrepareFilePart sets a
    // resume point too, but GetDownload uses a part only without resumeFrom, so the two do not
    // collide.
    if (options.resumeFrom) {
        c.SetResumeFrom(*options.resumeFrom);
        c.SetUseResume(true);
    }
    if (options.maxDownload) c.SetMaxDownload(*options.maxDownload);
    if (options.noRedirect) c.SetAutoRedirect(false);
    if (options.user) ApplyLogin(c, *options.user);
    if (options.packetSize) c.SetPacketSize(*options.packetSize);
    if (options.caFile) c.SetCaFile(*options.caFile);
    if (options.proxy) ApplyProxy(c, *options.proxy);
}

}  // namespace orvalis::engine::tools
