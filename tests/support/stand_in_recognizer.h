#pragma once
// A recogniser whose phrases the test supplies, delivered where the real one delivers them:
// through the phrase handler, and only while active.
#include <memory>
#include <string>
#include <vector>

#include "core/speech_recognizer.h"

namespace orvalis::testing {

class StandInRecognizer : public core::SpeechRecognizer {
public:
    struct Log {
        int created = 0, activations = 0, deactivations = 0;
        // Set by the test: what Activate reports (empty: it listens).
        std::string activateFailure;
        StandInRecognizer* live = nullptr;
    };
    explicit StandInRecognizer(Log& log) : log_(log) {
        ++log_.created;
        log_.live = this;
    }
    ~StandInRecognizer() override { log_.live = nullptr; }

    void SetPhraseHandler(PhraseHandler h) override { phrase_ = std::move(h); }
    void SetFailureHandler(FailureHandler h) override { failure_ = std::move(h); }
    std::string Activate() override {
        ++log_.activations;
        if (!log_.activateFailure.empty()) return log_.activateFailure;
        active_ = true;
        return "";
    }
    void Deactivate() override {
        ++log_.deactivations;
        active_ = false;
    }
    bool Active() const override { return active_; }

    // A phrase heard; dropped while inactive, as the real recogniser drops it.
    void Hear(const std::string& phrase) {
        if (active_ && phrase_) phrase_(phrase);
    }
    // The microphone went away while listening.
    void Lose(const std::string& what) {
        active_ = false;
        if (failure_) failure_(what);
    }

    // A factory for the main window's start-up context.
    static auto Factory(Log& log) {
        return [&log]() -> std::unique_ptr<core::SpeechRecognizer> { return std::make_unique<StandInRecognizer>(log); };
    }

private:
    Log& log_;
    bool active_ = false;
    PhraseHandler phrase_;
    FailureHandler failure_;
};

}  // namespace orvalis::testing
