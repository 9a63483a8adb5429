#pragma once
// PocketSphinx alone in a GStreamer pipeline, from the desktop's microphone or from a WAV file,
// its bus watched on the main loop so every final phrase arrives there as one text. The
// browser's recogniser before the command recogniser; kept to compare with it
// (orvalis-listen --sphinx, the voice benchmark).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/speech_recognizer.h"
#include "voice/recognizer/audio_source.h"
#include "voice/recognizer/model_files.h"
#include "voice/recognizer/recogniser_settings.h"

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace orvalis::voice {

class GstRecognizer : public platform::SpeechRecognizer {
public:
    GstRecognizer(ModelFiles model, AudioSource source = {});
    ~GstRecognizer() override;
    GstRecognizer(const GstRecognizer&) = delete;
    GstRecognizer& operator=(const GstRecognizer&) = delete;

    void SetPhraseHandler(PhraseHandler handler) override { onPhrase_ = std::move(handler); }
    void SetFailureHandler(FailureHandler handler) override { onFailure_ = std::move(handler); }
    std::string Activate() override;
    void Deactivate() override;
    bool Active() const override { return active_; }

    // A file source has been read to its end and its last phrase delivered.
    void SetEndHandler(std::function<void()> handler) { onEnd_ = std::move(handler); }

    // A decoder setting tried instead of (or besides) the built-in table; for measuring.
    void OverrideSetting(const RecogniserSetting& setting) { overrides_.push_back(setting); }

private:
    std::string Build();
    std::string BuildPipeline(const std::string& sourceElement);
    void Configure();
    void TuneDecoder();
    void Teardown();
    static int OnBusMessage(GstBus* bus, GstMessage* message, void* self);
    void HandleMessage(GstMessage* message);
    void Fail(const std::string& what);

    ModelFiles model_;
    AudioSource source_;
    GstElement* pipeline_ = nullptr;
    GstElement* asr_ = nullptr;
    unsigned busWatch_ = 0;
    bool active_ = false;
    bool fromSoundServer_ = false;
    PhraseHandler onPhrase_;
    FailureHandler onFailure_;
    std::function<void()> onEnd_;
    std::vector<RecogniserSetting> overrides_;
};

}  // namespace orvalis::voice
