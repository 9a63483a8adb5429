#pragma once
// The stages of one connection (connection_stage.h) in their order, and which one is pending.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/connection_stage.h"

namespace orvalis::engine {

class StageChain {
public:
    void Clear() {
        stages_.clear();
        current_ = 0;
    }
    void Add(std::unique_ptr<ConnectionStage> stage) { stages_.push_back(std::move(stage)); }
    // A stage is not done yet: the notifications go to it.
    bool Pending() const { return current_ < stages_.size(); }
    ConnectionStage& Current() { return *stages_[current_]; }
    const ConnectionStage& Current() const { return *stages_[current_]; }
    // Moves past the current stage, which is done; false when no stage is left.
    bool Advance() { return ++current_ < stages_.size(); }

private:
    std::vector<std::unique_ptr<ConnectionStage>> stages_;
    std::size_t current_ = 0;
};

}  // namespace orvalis::engine
