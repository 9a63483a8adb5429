/*
 * Chains an optional address lookup and a connect, each started from the step before it, and hands
 * the resulting socket to the receiver's callback.
 */
#include "engine/tcp_stage.h"

#include "engine/connector.h"

namespace orvalis::engine {

TcpStage::TcpStage() = default;

TcpStage::~TcpStage() = default;

void TcpStage::Cancel() {
    connector_.reset();
    originLookup_.reset();
    originAddress_.reset();
    running_ = false;
}

void TcpStage::Start(std::optional<std::string> originHost, Target target, Done done) {
    Cancel();
    target_ = std::move(target);
    done_ = std::move(done);
    running_ = true;
    if (!originHost) {
        Connect();
        return;
    }
    originLookup_ = std::make_unique<HostLookup>();
    originLookup_->Start(*originHost, [this](std::optional<Ipv4Address> address) {
        // A lookup without an address does not stop the connect; OriginAddress() just stays empty.
        originAddress_ = address;
        Connect();
    });
}

void TcpStage::Connect() {
    const auto [host, port] = target_();
    connector_ = std::make_unique<Connector>();
    connector_->Start(host, port, [this](int socket) {
        // Cleared before the callback, because no member may be touched after it.
        running_ = false;
        const Done done = done_;  // the receiver may destroy this object
        done(socket);
    });
}

}  // namespace orvalis::engine
