#include "engine/tls_context.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/stat.h>

#include <map>
#include <memory>

namespace orvalis::engine::tls_context {

namespace {

// Records are read ahead into a buffer of this size: several records per receive call.
constexpr long kReadBuffer = 64 * 1024;

struct BuiltContext {
    SSL_CTX* context = nullptr;
    // What the trust file was when it was read: a file changed since gets a new context.
    int64_t size = -1;
    int64_t modifiedNs = -1;
};

std::map<std::string, BuiltContext>& Contexts() {
    static auto* contexts = new std::map<std::string, BuiltContext>();
    return *contexts;
}

// One session per peer, offered once: TLS 1.3 tickets are meant for one use (RFC 8446
// appendix C.4), and each resumed handshake brings new ones.
std::map<std::string, SSL_SESSION*>& Sessions() {
    static auto* sessions = new std::map<std::string, SSL_SESSION*>();
    return *sessions;
}

int built = 0;

int PeerIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, [](void*, void* data, CRYPTO_EX_DATA*, int, long, void*) {
        delete static_cast<std::string*>(data);
    });
    return index;
}

// OpenSSL hands over each session the server grants; it is kept for the peer the connection
// was filed under (returning 1 keeps OpenSSL's reference for the map).
int KeepSession(SSL* ssl, SSL_SESSION* session) {
    const auto* peer = static_cast<const std::string*>(SSL_get_ex_data(ssl, PeerIndex()));
    if (!peer || !SSL_SESSION_is_resumable(session)) return 0;
    SSL_SESSION*& slot = Sessions()[*peer];
    if (slot) SSL_SESSION_free(slot);
    slot = session;
    return 1;
}

void FileState(const std::string& path, int64_t& size, int64_t& modifiedNs) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        size = modifiedNs = -1;
        return;
    }
    size = st.st_size;
    modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

SSL_CTX* Build(const std::string& extraTrustFile, std::string& reason) {
    ERR_clear_error();
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) {
        reason = "the TLS library cannot be set up";
        return nullptr;
    }
    // TLS 1.0 and 1.1 are deprecated (RFC 8996); never fall back below 1.2.
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    // A write the socket takes only in part goes on later from wherever the rest then lies.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_read_ahead(ctx, 1);
    SSL_CTX_set_default_read_buffer_len(ctx, kReadBuffer);
    // Sessions are kept here, per peer, not in OpenSSL's own cache (which a client never looks
    // up by itself).
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(ctx, &KeepSession);
    if (SSL_CTX_set_default_verify_paths(ctx) != 1) {
        reason = "the system's trusted certificates cannot be read";
        SSL_CTX_free(ctx);
        return nullptr;
    }
    if (!extraTrustFile.empty() && SSL_CTX_load_verify_locations(ctx, extraTrustFile.c_str(), nullptr) != 1) {
        reason = "the trusted certificate file " + extraTrustFile + " cannot be read";
        SSL_CTX_free(ctx);
        return nullptr;
    }
    ++built;
    return ctx;
}

}  // namespace

SSL_CTX* ClientContext(const std::string& extraTrustFile, std::string& reason) {
    int64_t size = -1, modifiedNs = -1;
    FileState(extraTrustFile, size, modifiedNs);
    BuiltContext& entry = Contexts()[extraTrustFile];
    if (entry.context && entry.size == size && entry.modifiedNs == modifiedNs) return entry.context;
    SSL_CTX* context = Build(extraTrustFile, reason);
    if (!context) return nullptr;  // an unreadable file stays a failure until it can be read
    // Connections still running hold their own reference to the old context.
    if (entry.context) SSL_CTX_free(entry.context);
    entry = {context, size, modifiedNs};
    // Sessions of the old trust setting are not offered under the new one.
    const std::string suffix = "|" + extraTrustFile;
    for (auto it = Sessions().begin(); it != Sessions().end();) {
        if (it->first.size() >= suffix.size() && it->first.compare(it->first.size() - suffix.size(), suffix.size(), suffix) == 0) {
            SSL_SESSION_free(it->second);
            it = Sessions().erase(it);
        } else {
            ++it;
        }
    }
    return context;
}

void ResumeAndKeepSessions(SSL* ssl, const std::string& peer) {
    SSL_set_ex_data(ssl, PeerIndex(), new std::string(peer));
    const auto it = Sessions().find(peer);
    if (it == Sessions().end()) return;
    SSL_SESSION* session = it->second;
    Sessions().erase(it);
    SSL_set_session(ssl, session);  // takes its own reference
    SSL_SESSION_free(session);
}

std::string PeerKey(const std::string& host, int32_t port, const std::string& extraTrustFile) {
    return host + ":" + std::to_string(port) + "|" + extraTrustFile;
}

int ContextsBuilt() { return built; }

}  // namespace orvalis::engine::tls_context
