#pragma once
// A loopback TLS server that plays a script on each connection, in a thread of its own, for
// what a real server does not do on demand: a reply cut into TLS records of chosen sizes, and
// a close with or without the close_notify alert. Its certificate is a test certificate.
#include <mutex>
#include <string>
#include <vector>

#include "support/accept_loop.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace orvalis::testing {

struct TlsPeerScript {
    // Sent after the request has been read, each string in one TLS record of its own.
    std::vector<std::string> records;
    // true: close_notify, then the close; false: the socket closes without it.
    bool closeNotify = true;
    // Before ending, wait until the client has closed its side (the server holds the
    // connection open after its last record).
    bool waitForClient = false;
    // Milliseconds to wait after the last record before ending: the client has read
    // everything by then, and sees the end on its own, after the data.
    int pauseBeforeEndMs = 0;
};

class TlsScriptedPeer {
public:
    TlsScriptedPeer(const std::string& certificateFile, const std::string& keyFile, TlsPeerScript script);
    ~TlsScriptedPeer();
    TlsScriptedPeer(const TlsScriptedPeer&) = delete;
    TlsScriptedPeer& operator=(const TlsScriptedPeer&) = delete;

    int Port() const { return loop_.Port(); }
    std::string Url(const std::string& path) const;
    std::vector<std::string> Requests() const;

    // A reply header and body cut into records: the header in records of 1, 2, 3... bytes,
    // the body in records whose sizes run through 1 to `largest` and back.
    static std::vector<std::string> CutIntoRecords(const std::string& reply, std::size_t largest);

private:
    void Play(int fd);

    TlsPeerScript script_;
    SSL_CTX* context_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    AcceptLoop loop_{"scripted TLS peer"};  // last: its thread uses the members above
};

}  // namespace orvalis::testing
