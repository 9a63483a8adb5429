#pragma once
// The speech recogniser: the microphone (or a WAV file) through GStreamer into our speech front
// end (an embedding every 80 ms), endpointing that finds isolated utterances, the command
// classifier, and PocketSphinx's second opinion on the same samples. Each utterance taken for a
// command arrives on the main loop as the command word, spelled as the command tables write it;
// nothing else is delivered.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "voice/recognizer/capture_pipeline.h"
#include "voice/recognizer/model_files.h"

typedef struct _GstBuffer GstBuffer;
typedef struct _GstPad GstPad;

namespace orvalis::voice {

// The files the recogniser reads, all in the program folder's voice/ folder.
struct CommandModelFiles {
    std::string melModel;        // melspectrogram.onnx
    std::string embeddingModel;  // embedding_model.onnx
    std::string classifier;      // classifier.bin
    ModelFiles secondOpinion;    // PocketSphinx's acoustic model and the command words' model
    std::string userVoice{};     // the user's own renderings of the words (MyVoice.bin); "" for none
};
CommandModelFiles ProgramCommandModel(const std::string& programFolder);

class CommandRecognizer : public CaptureRecognizer {
public:
    CommandRecognizer(CommandModelFiles files, AudioSource source = {});
    ~CommandRecognizer() override;

    // For tuning: every utterance's top scores and the second opinion with the classifier's
    // score of it ("back 0.930 other 0.050 save 0.010 | heard back 0.930"), with the time of
    // its first speech frame in seconds from the start.
    using ScoresHandler = std::function<void(double start, const std::string& scores)>;
    void SetScoresHandler(ScoresHandler handler) { onScores_ = std::move(handler); }

    // Teaching: while a handler is set, each utterance heard is handed to it (its features, on
    // the main loop) and no command is delivered. Set it before Activate.
    using UtteranceHandler = std::function<void(const std::vector<float>& features)>;
    void SetUtteranceHandler(UtteranceHandler handler) { onUtterance_ = std::move(handler); }

    // The user's templates (files.userVoice) are read at each activation; a file that cannot
    // be read leaves the classifier alone and says why here ("" when read, or none).
    const std::string& UserVoiceFault() const { return userVoiceFault_; }
    // That fault, for status panel 1.
    std::string ListeningNotice() const override;

private:
    struct Listener;
    std::string Prepare() override;
    std::string LoadListener();
    void Attach(GstElement* pipeline) override;
    void Starting() override;
    void OnElementMessage(GstMessage* message) override;
    void Released() override;
    static void OnSample(GstElement* sink, GstBuffer* buffer, GstPad* pad, void* listener);

    CommandModelFiles files_;
    std::unique_ptr<Listener> listener_;  // models and stream state; used on the streaming thread
    ScoresHandler onScores_;
    UtteranceHandler onUtterance_;
    std::string userVoiceFault_;
};

}  // namespace orvalis::voice
