#pragma once
// The owner's events of one connection, raised between the connection's steps, never from
// inside one: a step posts what it has to tell and goes on to its end; the connection then
// delivers the posted events in order, before it runs its next step. A handler may call any
// member (its events are delivered before that call returns) and may destroy the connection.
#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace orvalis::engine {

class EventQueue {
public:
    using Event = std::function<void()>;
    // Asked at delivery: false when a handler run in between made the event moot (it ended
    // the download the event was to report on).
    using Condition = std::function<bool()>;

    void Post(Event raise, Condition stillWanted = {}) { pending_.emplace_back(std::move(raise), std::move(stillWanted)); }

    // Delivers what is posted, and what the handlers post meanwhile, until nothing is left or
    // `alive` turns false (a handler destroyed the connection, and this queue with it).
    void Deliver(std::shared_ptr<bool> alive) {
        while (!pending_.empty()) {
            auto [raise, stillWanted] = std::move(pending_.front());
            pending_.pop_front();
            if (stillWanted && !stillWanted()) continue;
            raise();
            if (!*alive) return;
        }
    }

    void Clear() { pending_.clear(); }

private:
    std::deque<std::pair<Event, Condition>> pending_;
};

}  // namespace orvalis::engine
