#pragma once
// The speech recogniser: the microphone (or a WAV file) through GStreamer into our speech front
// end (an embedding every 80 ms), endpointing that finds isolated utterances, the command
// classifier, and PocketSphinx's second opinion on the same samples. Each utterance taken for a
// command arrives on the main loop as the command word, spelled as the command tables write it;
// nothing else is delivered.
#include <functional>
#include <memory>
#include <string>

#include "core/speech_recognizer.h"
#include "voice/recognizer/audio_source.h"
#include "voice/recognizer/model_files.h"

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;
typedef struct _GstBuffer GstBuffer;
typedef struct _GstPad GstPad;

namespace orvalis::voice {

// The files the recogniser reads, all in the program folder's voice/ folder.
struct CommandModelFiles {
    std::string melModel;        // melspectrogram.onnx
    std::string embeddingModel;  // embedding_model.onnx
    std::string classifier;      // classifier.bin
    ModelFiles secondOpinion;    // PocketSphinx's acoustic model and the command words' model
};
CommandModelFiles ProgramCommandModel(const std::string& programFolder);

class CommandRecognizer : public platform::SpeechRecognizer {
public:
    CommandRecognizer(CommandModelFiles files, AudioSource source = {});
    ~CommandRecognizer() override;
    CommandRecognizer(const CommandRecognizer&) = delete;
    CommandRecognizer& operator=(const CommandRecognizer&) = delete;

    void SetPhraseHandler(PhraseHandler handler) override { onPhrase_ = std::move(handler); }
    void SetFailureHandler(FailureHandler handler) override { onFailure_ = std::move(handler); }
    std::string Activate() override;
    void Deactivate() override;
    bool Active() const override { return active_; }

    // A file source has been read to its end and its last command delivered.
    void SetEndHandler(std::function<void()> handler) { onEnd_ = std::move(handler); }
    // For tuning: every utterance's top scores and the second opinion with the classifier's
    // score of it ("back 0.930 other 0.050 save 0.010 | heard back 0.930"), with the time of
    // its first speech frame in seconds from the start.
    using ScoresHandler = std::function<void(double start, const std::string& scores)>;
    void SetScoresHandler(ScoresHandler handler) { onScores_ = std::move(handler); }

private:
    struct Listener;
    std::string Build();
    std::string BuildPipeline(const std::string& sourceElement);
    void Teardown();
    static int OnBusMessage(GstBus* bus, GstMessage* message, void* self);
    static void OnSample(GstElement* sink, GstBuffer* buffer, GstPad* pad, void* listener);
    void HandleMessage(GstMessage* message);
    void Fail(const std::string& what);

    CommandModelFiles files_;
    AudioSource source_;
    std::unique_ptr<Listener> listener_;  // models and stream state; used on the streaming thread
    GstElement* pipeline_ = nullptr;
    unsigned busWatch_ = 0;
    bool active_ = false;
    bool fromSoundServer_ = false;
    PhraseHandler onPhrase_;
    FailureHandler onFailure_;
    std::function<void()> onEnd_;
    ScoresHandler onScores_;
};

}  // namespace orvalis::voice
